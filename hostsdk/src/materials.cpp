// Materials, channels, shaders, texture tags, the document's material list and its view.
#include "host_state.h"
#include "c4d_basedraw.h"
#include "c4d_basematerial.h"

#include <map>
#include <unordered_map>

using namespace kirvo::internal;

namespace {

// Container id under which the view keeps its camera link. SetSceneCamera writes it and
// GetSceneCamera reads it back through a dynamic_cast, so a link to anything that is not a
// BaseObject reads as nullptr.
constexpr Int32 kSceneCameraKey = 1;  // the view's link to its scene camera

// The type that AllocMaterialOfType creates. It only passes the type id on to BaseMaterial.
class HostMaterial : public BaseMaterial
{
public:
  explicit HostMaterial(Int32 type) : BaseMaterial(type) {}
};

// The type that BaseShader::Alloc creates. It only passes the type id on to BaseShader.
class HostShader : public BaseShader
{
public:
  explicit HostShader(Int32 type) : BaseShader(type) {}
};

// Copies the shaders below `from` to below `to`, in order; old serial -> copy.
void CloneShaders(const GeListNode* from, GeListNode* to, std::map<Int64, BaseList2D*>& copies)
{
  // Last copy inserted at this level. The first copy goes under `to` and each later one after its
  // predecessor, so the copies keep the source order.
  GeListNode* pred = nullptr;
  for (const GeListNode* n = from->GetDown(); n; n = n->GetNext()) {
    const BaseShader* s = static_cast<const BaseShader*>(n);
    BaseShader* c = BaseShader::Alloc(s->GetType());
    // A shader whose allocation fails is skipped with its whole subtree. Its serial never enters
    // `copies`, so links to it keep their original target.
    if (!c) continue;
    try {
      c->SetName(s->GetName());
      c->SetData(s->GetData(), false);
    } catch (...) {
      // The copy is not in any tree yet, so nothing else would free it.
      BaseShader::Free(c);
      throw;
    }
    if (pred) c->InsertAfter(pred);
    else c->InsertUnder(to);
    pred = c;
    // Keyed by the source's serial, the value that GetLinkSerial reads from a DA_ALIASLINK, so
    // Relink can find the copy.
    copies[s->GetSerial()] = c;
    // Copies this shader's children before moving to its next sibling, so the whole tree is copied
    // depth first.
    CloneShaders(s, c, copies);
  }
}

// Points links of a container at the copies.
void Relink(BaseContainer* bc, const std::map<Int64, BaseList2D*>& copies)
{
  // Only the container's own entries are checked. A link whose serial is not in `copies`, such as
  // one to another material, keeps its target.
  for (Int32 i = 0; i < bc->GetCount(); ++i) {
    GeData* d = bc->GetIndexData(i);
    if (d && d->GetType() == DA_ALIASLINK) {
      auto it = copies.find(d->GetLinkSerial());
      if (it != copies.end()) d->SetLink(it->second);
    }
  }
}

// Walks every copied shader depth first. Example: copy B of a shader that linked to shader A is
// made to link to A's copy.
void RelinkTree(GeListNode* node, const std::map<Int64, BaseList2D*>& copies)
{
  for (GeListNode* n = node->GetDown(); n; n = n->GetNext()) {
    Relink(static_cast<BaseShader*>(n)->GetDataInstance(), copies);
    RelinkTree(n, copies);
  }
}

}  // namespace

// ---- shaders ---------------------------------------------------------------------------------------------
BaseShader* BaseShader::Alloc(Int32 type)
{
  // A type of zero or below never allocates. GeAllocationShouldFail lets a test inject an
  // allocation failure here.
  if (type <= 0 || GeAllocationShouldFail()) return nullptr;
  BaseShader* s = new HostShader(type);
  try {
    s->SetName(String("Shader"));
  } catch (...) {
    // If naming throws, the new shader is freed before the exception goes on.
    delete s;
    throw;
  }
  return s;
}

// Takes the pointer by reference so the caller's copy is set to nullptr.
void BaseShader::Free(BaseShader*& shader)
{
  delete shader;
  shader = nullptr;
}

// Destroying a shader frees its children with it.
BaseShader::~BaseShader() { FreeChildren(); }

void BaseShader::InsertShader(BaseShader* child, BaseShader* pred)
{
  if (!child) return;
  // pred is used only when it is a direct child of this shader. Otherwise InsertUnder decides
  // where the child goes.
  if (pred && pred->GetUp() == this) child->InsertAfter(pred);
  else child->InsertUnder(this);
}

// ---- materials ------------------------------------------------------------------------------------------
BaseMaterial::BaseMaterial(Int32 type) : BaseList2D(type)
{
  _shaders = new GeListHead();
  _shaders->SetMain(this);
  // The list of shaders goes when the material cannot be set up for want of memory.
  try {
    // Every new material starts with a color channel of 0.8 grey.
    _channels[CHANNEL_COLOR].GetDataInstance()->SetVector(BASECHANNEL_COLOR_EX, Vector(0.8, 0.8, 0.8));
  } catch (...) {
    // A constructor that throws never runs the destructor, so the list is freed here by hand.
    delete _shaders;
    _shaders = nullptr;
    throw;
  }
}

BaseMaterial::~BaseMaterial() { delete _shaders; }

BaseMaterial* BaseMaterial::Alloc(Int32 type)
{
  // The public Alloc accepts only these two types. AllocMaterialOfType accepts any type id.
  if (type != Mmaterial && type != Mgrass) return nullptr;
  return kirvo::internal::AllocMaterialOfType(type);
}

BaseMaterial* kirvo::internal::AllocMaterialOfType(Int32 type)
{
  if (GeAllocationShouldFail()) return nullptr;
  BaseMaterial* m = new HostMaterial(type);
  try {
    m->SetName(String("Mat"));
  } catch (...) {
    delete m;
    throw;
  }
  return m;
}

void BaseMaterial::Free(BaseMaterial*& mat)
{
  delete mat;
  mat = nullptr;
}

BaseDocument* BaseMaterial::GetDocument() const
{
  GeListHead* head = GetListHead();
  return head ? head->GetDocument() : nullptr;
}

BaseChannel* BaseMaterial::GetChannel(Int32 id)
{
  // Only Mmaterial has channels, so an Mgrass material answers nullptr for every id. Valid ids run
  // from 0 to CHANNEL_COUNT - 1.
  if (id < 0 || id >= CHANNEL_COUNT || GetType() != Mmaterial) return nullptr;
  return &_channels[id];
}

// Only counts the calls; both arguments are ignored.
void BaseMaterial::Update(Bool, Bool) { ++_updates; }

BaseShader* BaseMaterial::GetFirstShader() const { return static_cast<BaseShader*>(_shaders->GetFirst()); }

void BaseMaterial::InsertShader(BaseShader* shader, BaseShader* pred)
{
  if (!shader) return;
  // pred must be a top-level shader of this material, with no parent and in _shaders. Otherwise,
  // for example when pred is a child shader, the new shader goes first.
  if (pred && pred->GetUp() == nullptr && pred->GetListHead() == _shaders) shader->InsertAfter(pred);
  else _shaders->InsertFirst(shader);
}

BaseMaterial* BaseMaterial::GetClone() const
{
  // The clone is made through Alloc, so a material of any type other than Mmaterial or Mgrass
  // gives nullptr.
  BaseMaterial* c = BaseMaterial::Alloc(GetType());
  if (!c) return nullptr;
  // A copy cut short by an exception goes with its shaders.
  try {
    c->SetName(GetName());
    c->SetData(GetData(), false);
    for (Int32 i = 0; i < CHANNEL_COUNT; ++i) c->_channels[i] = _channels[i];
    std::map<Int64, BaseList2D*> copies;
    // The shaders are copied first, so that `copies` is complete before any link in the material's
    // data or in its shaders is redirected.
    CloneShaders(_shaders, c->_shaders, copies);
    Relink(c->GetDataInstance(), copies);
    RelinkTree(c->_shaders, copies);
  } catch (...) {
    BaseMaterial::Free(c);
    throw;
  }
  return c;
}

// ---- texture tags -----------------------------------------------------------------------------------------
TextureTag::TextureTag() : BaseTag(Ttexture)
{
  // A new tag is named "Tag" and has a unit size.
  SetName(String("Tag"));
  GetDataInstance()->SetVector(TEXTURETAG_SIZE, Vector(1.0, 1.0, 1.0));
}

TextureTag* TextureTag::Alloc() { return GeAllocationShouldFail() ? nullptr : new TextureTag(); }

void TextureTag::SetMaterial(BaseMaterial* mat) { GetDataInstance()->SetLink(TEXTURETAG_MATERIAL, mat); }

BaseMaterial* TextureTag::GetMaterial() const
{
  // A link to anything other than a material reads as nullptr.
  return dynamic_cast<BaseMaterial*>(GetDataInstance()->GetLink(TEXTURETAG_MATERIAL));
}

Vector TextureTag::GetPos() const { return GetDataInstance()->GetVector(TEXTURETAG_POSITION); }
void TextureTag::SetPos(const Vector& v) { GetDataInstance()->SetVector(TEXTURETAG_POSITION, v); }
// An unset size reads as 1,1,1, while an unset position or rotation gets GetVector's default.
Vector TextureTag::GetScale() const { return GetDataInstance()->GetVector(TEXTURETAG_SIZE, Vector(1.0, 1.0, 1.0)); }
void TextureTag::SetScale(const Vector& v) { GetDataInstance()->SetVector(TEXTURETAG_SIZE, v); }
Vector TextureTag::GetRot() const { return GetDataInstance()->GetVector(TEXTURETAG_ROTATION); }
void TextureTag::SetRot(const Vector& v) { GetDataInstance()->SetVector(TEXTURETAG_ROTATION, v); }

Bool FindTagPlugin(Int32 id)
{
  // The grass tag counts as a tag plugin without any registry entry.
  if (id == Tgrass) return true;
  const kirvo::host::PluginInfo* info = kirvo::host::FindPlugin(id);
  return info && info->type == PLUGINTYPE::TAG;
}

// ---- the document's materials and view ------------------------------------------------------------------------
DocumentExtras::DocumentExtras()
{
  materials = new GeListHead();
  try {
    view = new BaseDraw();
  } catch (...) {
    // The view failed, and the destructor will not run for a throwing constructor, so the
    // materials list is freed here.
    delete materials;
    materials = nullptr;
    throw;
  }
}

DocumentExtras::~DocumentExtras()
{
  delete materials;
  delete view;
}

GeListHead* BaseDocument::GetMaterialRoot() const
{
  // The owner is set on first use; const_cast is needed because this method is const.
  if (_extras.materials && !_extras.materials->GetMain())
    _extras.materials->SetMain(const_cast<BaseDocument*>(this));
  return _extras.materials;
}

BaseMaterial* BaseDocument::GetFirstMaterial() const
{
  GeListHead* head = GetMaterialRoot();
  return head ? static_cast<BaseMaterial*>(head->GetFirst()) : nullptr;
}

void BaseDocument::InsertMaterial(BaseMaterial* mat, BaseMaterial* pred)
{
  GeListHead* head = GetMaterialRoot();
  if (!mat || !head) return;
  // pred must be a different material in this document's list. Otherwise mat goes first.
  if (pred && pred != mat && pred->GetListHead() == head) mat->InsertAfter(pred);
  else head->InsertFirst(mat);
}

BaseMaterial* BaseDocument::SearchMaterial(const String& name) const
{
  // Compares names exactly and returns the first match in list order when names repeat.
  for (BaseMaterial* m = GetFirstMaterial(); m; m = m->GetNext())
    if (m->GetName() == name) return m;
  return nullptr;
}

void BaseDocument::ForceCreateBaseDraw()
{
  // A view is created only when none exists.
  if (!_extras.view) _extras.view = new BaseDraw();
}

// ---- the view -------------------------------------------------------------------------------------------------
BaseDraw::BaseDraw() : BaseList2D(KIRVO_TYPE_BASEDRAW)
{
  SetName(String("Perspective"));
  GetDataInstance()->SetInt32(BASEDRAW_DATA_PROJECTION, 0);
}

BaseDraw::~BaseDraw() = default;

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument*) const
{
  return dynamic_cast<BaseObject*>(GetDataInstance()->GetLink(kSceneCameraKey));
}

void BaseDraw::SetSceneCamera(BaseObject* op) { GetDataInstance()->SetLink(kSceneCameraKey, op); }

namespace kirvo {
namespace host {

std::vector<std::string> DumpMaterials(const BaseDocument* doc)
{
  std::vector<std::string> out;
  if (!doc) return out;
  // Tag counts per linked material. A tag without a material counts under the nullptr key, which
  // no listed material matches.
  std::unordered_map<const BaseList2D*, int> uses, grassUses;
  // Depth first without recursion: a deep tree costs no stack.
  for (const BaseObject* op = doc->GetFirstObject(); op;) {
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) {
      if (t->GetType() == Ttexture) ++uses[static_cast<TextureTag*>(t)->GetMaterial()];
      if (t->GetType() == Tgrass) ++grassUses[t->GetDataInstance()->GetLink(GRASSTAG_MATERIAL)];
    }
    // Goes down to the first child. Without one, climbs until some ancestor has a next sibling; at
    // the last node op becomes nullptr. Example: A with only child B: A, then B, then up to A,
    // then nullptr.
    if (op->GetDown()) {
      op = op->GetDown();
      continue;
    }
    while (op && !op->GetNext()) op = op->GetUp();
    if (op) op = op->GetNext();
  }
  // One line per material, in list order. The grass part appears only when some grass tag links
  // the material, e.g. "material \"Mat\" [texture tags: 2, grass tags: 1]".
  for (const BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) {
    const auto it = uses.find(m);
    const auto grass = grassUses.find(m);
    out.push_back("material \"" + m->GetName().GetUtf8() + "\" [texture tags: " +
                  std::to_string(it == uses.end() ? 0 : it->second) +
                  (grass == grassUses.end() ? std::string() : ", grass tags: " + std::to_string(grass->second)) + "]");
  }
  return out;
}

}  // namespace host
}  // namespace kirvo
