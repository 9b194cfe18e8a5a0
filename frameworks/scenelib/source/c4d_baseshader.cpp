/*
 * Builds, saves, loads, copies and compares shader nodes. Allocate gives a shader an empty
 * RootShader child list, and for a type with registered plug-in data it attaches that data and
 * runs its defaults. WriteChunks writes the base part, then a plug-in chunk with the type and
 * name, then one chunk per child. ReadChunk sends those chunks back to ReadPluginChunk and
 * ReadChildren. CompareShaderSettings walks two data containers side by side and follows links
 * into other shaders, recording each one it visits so that cycles end. The factory registered at
 * the end turns a request for the generic shader class into a bitmap shader.
 */
#include "c4d_baseshader.h"

#include "c4d_hyperfile.h"
#include "c4d_noderegistry.h"
#include "c4d_pluginnode.h"

namespace scenelib {

namespace {

constexpr Int32 kShaderParamA = 1001068;
constexpr Int32 kShaderParamB = 1001069;

// The chunk level of a shader's plug-in chunk by its type.
Int32 PluginChunkLevel(Int32 type) { return type == 1012161 ? 5 : (type == 1012166 ? 6 : 0); }

// Makes the plug-in data of a shader type (the variation shader's) and runs its defaults; null with
// `known` false for a type without data.
NodeData* MakeShaderData(BaseShader* shader, Int32 type, Bool* known) {
  NodeData* data = CreateRegisteredNodeData(kDataShaderPlugin, shader, type, known);
  // The owner is set only when data was made. When the result is null, known stays as the registry
  // left it, and ReadPluginChunk uses it to tell a type without data from a type whose data could
  // not be made.
  if (data != nullptr) data->SetOwner(shader);
  return data;
}

}  // namespace

// Stores the type, gives the shader its own child list and seeds two float parameters with 0.0.
// Allocate checks the child list afterwards, because the list may be missing if it could not be
// made.
BaseShader::BaseShader(Int32 type) {
  SetTypeId(type);
  SetChildList(NewObject<RootShader>());
  DataContainer().SetFloat(kShaderParamA, 0.0);
  DataContainer().SetFloat(kShaderParamB, 0.0);
}

BaseShader::~BaseShader() = default;

BaseShader* BaseShader::Allocate(Int32 type) {
  BaseShader* shader = NewObject<BaseShader>(type);
  if (shader == nullptr) return nullptr;
  if (shader->ChildList() == nullptr) {  // the child list could not be made
    DeleteObject(shader);
    return nullptr;
  }
  // The known flag is not looked at here, so a type whose data fails to allocate is treated like a
  // type that has no data.
  Bool known = false;
  NodeData* data = MakeShaderData(shader, type, &known);
  if (data != nullptr) {
    shader->AttachData(data);
    data->InitDefaults();
  }
  return shader;
}

void BaseShader::Free(BaseShader* shader) { DeleteObject(shader); }

// A shader stored under the generic class id reports its plug-in id instead. Any other stored type
// is reported unchanged.
Int32 BaseShader::TypeId() const { return StoredType() == kShaderClass ? PluginId() : StoredType(); }

// A single shader answers true for several ids: 0, its reported type, the generic shader class,
// its stored type and the named-node class.
Bool BaseShader::IsOfType(Int32 id) const {
  return id == 0 || id == TypeId() || id == kShaderClass || id == StoredType() || id == kClassNamedNode;
}

BaseShader* BaseShader::ParentShader() const {
  GeListNode* parent = Parent();
  // The static cast depends on a node that reports the shader class being a BaseShader.
  return (parent != nullptr && parent->IsOfType(kShaderClass)) ? static_cast<BaseShader*>(parent) : nullptr;
}

// For any type other than the bitmap shader this does nothing. FileName then returns an empty
// path, so HasFileName is false.
void BaseShader::SetFileName(const FilePath& name) {
  if (TypeId() == kBitmapShaderType) DataContainer().SetFilePath(kShaderParamFileName, name);
}

FilePath BaseShader::FileName() const {
  return TypeId() == kBitmapShaderType ? DataContainer().GetFilePath(kShaderParamFileName) : FilePath();
}

Bool BaseShader::HasFileName() const { return TypeId() == kBitmapShaderType && !FileName().IsEmpty(); }

// --- writing, copying ----------------------------------------------------------------------------------

Bool BaseShader::WriteChunks(HyperFile* file) {
  if (!BaseList4D::WriteChunks(file)) return false;
  // Every write is chained with ||, so the first failure stops the rest and returns false.
  if (!file->WriteChunkStart(kChunkPluginData, PluginChunkLevel(TypeId())) || !file->WriteInt32(TypeId()) ||
      !file->WriteInt32(0) || !file->WriteString(NodeName()) || !file->WriteChunkEnd()) {
    return false;
  }
  // A shader without children writes no list chunk at all.
  if (FirstChild() == nullptr) return true;
  if (!file->WriteChunkStart(kChunkList, 0)) return false;
  for (GeListNode* child = FirstChild(); child != nullptr; child = child->Next()) {
    // Each child writes itself as a shader-class chunk. The first failure abandons the list
    // without closing it.
    if (!child->WriteAsChunk(file, kShaderClass)) return false;
  }
  return file->WriteChunkEnd();
}

Bool BaseShader::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseShader*>(destination);
  if (d == nullptr) return false;
  // The type is set before the base copy, so the destination reports the same TypeId as the
  // source.
  d->SetTypeId(TypeId());
  return BaseList4D::CopyInto(destination, flags, translation);
}

// The shader and its children are copied with one translation, so that the copy's links to its
// own children point to the copied children.
GeListNode* BaseShader::Duplicate(Int32 flags, AliasTranslation* translation) {
  BaseShader* copy = Allocate(TypeId());
  if (copy == nullptr) return nullptr;
  // If the copy fails, the partly filled copy is deleted so that no incomplete node is returned.
  if (!CopyWithChildren(copy, flags, translation)) {
    DeleteObject(copy);
    return nullptr;
  }
  return copy;
}

// --- reading ---------------------------------------------------------------------------------------------

Bool BaseShader::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  // The base class handles the chunk first, and only ids it declines reach the two handlers below.
  // Their return values are not passed on: the chunk counts as handled, and any problem shows only
  // through an error the handler left in the file.
  if (BaseList4D::ReadChunk(file, id, level)) return true;
  if (id == kChunkPluginData) {
    ReadPluginChunk(file, level);
    return true;
  }
  if (id == kChunkList) {
    ReadChildren(file);
    return true;
  }
  return false;
}

// The data of a known type is made anew with its defaults; the entries read with the node record
// keep their order and win over the defaults, and defaults the file lacks follow them.
Bool BaseShader::ReadPluginChunk(HyperFile* file, Int32 level) {
  Int32 type = 0;
  if (!ReadPluginDataHead(file, &type)) return false;
  // The type is stored even when no data follows, so TypeId matches the file.
  SetTypeId(type);
  Bool known = false;
  NodeData* data = MakeShaderData(this, type, &known);
  if (data != nullptr) {
    AttachData(data);
    ValueContainer read;
    DataContainer().CopyTo(&read, nullptr);
    DataContainer().RemoveAll();
    if (!data->InitDefaults()) {
      file->SetError(kHfErrorBadData);
      return false;
    }
    ValueContainer defaults;
    DataContainer().CopyTo(&defaults, nullptr);
    // Example: entries read as {A=1, C=3} with defaults {A=0, B=0} end as {A=1, C=3, B=0}.
    read.CopyTo(&DataContainer(), nullptr);
    ValueContainerIterator it(&defaults);
    Int32 key = 0;
    const ValueVariant* value = nullptr;
    while (it.Next(&key, &value)) {
      if (DataContainer().FindValue(key) == nullptr) DataContainer().AppendValue(key, *value);
    }
    // A false result from ReadData is accepted as long as the file records no error. Only a
    // recorded error fails the chunk.
    if (!data->ReadData(file, kChunkPluginData, level) && file->GetError() != 0) return false;
    return true;
  }
  // Data was expected for this type but could not be made, which is taken as memory running out.
  if (known) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  if (file->IsFileVersionBelow11600()) return true;  // the loop passes over the rest
  UInt8* bytes = nullptr;
  Int64 size = 0;
  // The rest of the chunk is read as one block and handed, together with its level, to
  // TakeRawChunk.
  if (!file->ReadChunkAsBlock(&bytes, &size, true)) return false;
  TakeRawChunk(bytes, size, level);
  return true;
}

// The children are read aside and then moved, in order, into the shader's own child list.
Bool BaseShader::ReadChildren(HyperFile* file) {
  // Children are read into a temporary list owned by this shader, so a failed read leaves the
  // current children untouched.
  RootShader read;
  read.SetOwner(this);
  if (!read.ReadChunkLoop(file, true) || file->GetError() != 0) {
    // A loop failure that set no error of its own is recorded as bad data, so the caller sees a
    // reason.
    if (file->GetError() == 0) file->SetError(kHfErrorBadData);
    return false;
  }
  if (ChildList() == nullptr) {
    SetChildList(NewObject<RootShader>());
    if (ChildList() == nullptr) {
      file->SetError(kHfErrorOutOfMemory);
      return false;
    }
  }
  // Taking First on each pass empties the temporary list. The children land after any children
  // already present.
  while (GeListNode* child = read.First()) {
    child->Detach();
    child->AppendUnder(this);
  }
  return true;
}

// --- settings comparison -------------------------------------------------------------------------------------

namespace {

bool CompareContainers(const ValueContainer& a, const ValueContainer& b, GeTempDynArray<BaseList2D>* visited);

// Returns false when b holds no link, or when the two targets differ and either one is not a
// shader. If a has no target, the result is true when b has one; otherwise the two target goals
// decide. If a has a target, a missing target in b or an already visited target counts as a match;
// otherwise the two targets' containers are compared recursively.
bool CompareLinks(const ValueVariant& a, const ValueVariant& b, GeTempDynArray<BaseList2D>* visited) {
  if (b.TypeTag() != kTagLink) return false;
  const BaseList2D* p = a.LinkedNode();
  const BaseList2D* q = b.LinkedNode();
  if (p != q && ((p != nullptr && !p->IsOfType(kShaderClass)) || (q != nullptr && !q->IsOfType(kShaderClass)))) {
    return false;
  }
  if (p == nullptr) {
    if (q != nullptr) return true;
    const BaseLink* la = a.AsLink();
    const BaseLink* lb = b.AsLink();
    if (la == nullptr || lb == nullptr) return true;
    return la->TargetGoal() == lb->TargetGoal();
  }
  if (q == nullptr || visited->IndexOf(p) >= 0) return true;
  // Recording p before recursing ends cycles: a shader that links back to itself matches on the
  // second visit.
  visited->Append(const_cast<BaseList2D*>(p));
  return CompareContainers(p->DataContainer(), q->DataContainer(), visited);
}

// Each key of a is looked up in b. Nested containers recurse, links go through CompareLinks, and
// every other value must pass Equals.
bool CompareContainers(const ValueContainer& a, const ValueContainer& b, GeTempDynArray<BaseList2D>* visited) {
  ValueContainerIterator it(&a);
  Int32 key = 0;
  const ValueVariant* va = nullptr;
  while (it.Next(&key, &va)) {
    const ValueVariant& vb = b.GetValue(key);  // a missing key reads as the empty value
    if (const ValueContainer* sa = va->AsContainer()) {
      const ValueContainer* sb = vb.AsContainer();
      if (sb == nullptr || !CompareContainers(*sa, *sb, visited)) return false;
      continue;
    }
    if (va->TypeTag() == kTagLink) {
      if (!CompareLinks(*va, vb, visited)) return false;
      continue;
    }
    if (!va->Equals(vb)) return false;
  }
  return true;
}

}  // namespace

Bool CompareShaderSettings(const BaseShader* a, const BaseShader* b) {
  // A null a also gives false. The visited list is new for each call, so comparisons share no
  // state.
  if (a == nullptr || b == nullptr) return false;
  GeTempDynArray<BaseList2D> visited;
  return CompareContainers(a->DataContainer(), b->DataContainer(), &visited);
}

// --- registration ----------------------------------------------------------------------------------------------

namespace {
GeListNode* NewShaderNode(Int32 type) { return BaseShader::Allocate(type == kShaderClass ? kBitmapShaderType : type); }
void RegisterShaders() { RegisterNodeClass(kFamilyShader, kShaderClass, &NewShaderNode); }
// Built during static initialization with RegisterShaders, which registers the factory under the
// shader family.
const ModelRegistration kShaders(&RegisterShaders);
}  // namespace

}  // namespace scenelib
