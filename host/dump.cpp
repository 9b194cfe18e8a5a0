#include "dump.h"

#include <cstring>

#include "c4d_scenefile.h"
#include "output.h"

namespace kirvo {
namespace hostprogram {

bool DumpFile(const std::string& path)
{
  scenefile::Document file;
  scenefile::Error error;
  if (!scenefile::LoadSceneFile(path, &file, &error, 0)) {
    ErrorLine("kirvo-host: %s: %s\n", path.c_str(), error.message.c_str());
    return false;
  }
  scenefile::SceneDocumentTree tree;
  const bool document = file.header.ident == scenefile::kIdentDocument;
  if (document && !scenefile::DecodeSceneDocument(file, &tree, &error)) {
    ErrorLine("kirvo-host: %s: %s\n", path.c_str(), error.message.c_str());
    return false;
  }
  // A tree that does not reach the output (a full disk, for one) is no dump.
  const std::string text = scenefile::DumpSceneFile(file, document ? &tree : nullptr);
  if (!WriteRaw(text)) {
    if (ClaimOutputReport())
      ErrorLine("kirvo-host: %s: the tree could not be written: %s\n", path.c_str(), std::strerror(OutputError()));
    return false;
  }
  return true;
}

}  // namespace hostprogram
}  // namespace kirvo
