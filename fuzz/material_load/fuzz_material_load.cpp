// libFuzzer target: the host's load of a scene file as a materials-only document must refuse a
// damaged file with a reason and leave nothing behind, or give a document whose materials can be
// walked, cloned and freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "c4d.h"
#include "c4d_basematerial.h"
#include "kirvo_host.h"

namespace {
// The shaders of a tree (its depth is capped by the reader).
size_t CountShaders(const GeListNode* first)
{
  size_t n = 0;
  for (const GeListNode* s = first; s; s = s->GetNext()) n += 1 + CountShaders(s->GetDown());
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::string why;
  BaseDocument* doc = kirvo::host::LoadMaterialDocument(data, size, &why);
  if (!doc) {
    if (why.empty()) std::abort();
    return 0;
  }
  size_t shaders = 0;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) {
    shaders += CountShaders(m->GetFirstShader());
    for (Int32 i = 0; i < m->GetDataInstance()->GetCount(); ++i) {
      const GeData* d = m->GetDataInstance()->GetIndexData(i);
      if (d->GetType() == DA_ALIASLINK) (void)d->GetLink();
    }
    BaseMaterial* copy = m->GetClone();
    if (copy) BaseMaterial::Free(copy);
  }
  if (shaders > size) std::abort();  // every shader takes bytes of the file
  BaseDocument::Free(doc);
  return 0;
}
