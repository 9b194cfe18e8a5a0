// The shader node (unit c4d_baseshader): a texture, noise, gradient, layer, variation or
// reflectance shader that a material or another shader links through a parameter. Its parameters
// are ordinary entries of its data container; its child shaders (the shaders its parameters link)
// live in its own child list. A variation shader (type 1033825) carries VariationShaderData.
//
// Builders allocate shaders with BaseShader::Allocate(type), set their parameters, place a
// material-level shader with BaseList2D::InsertShader (front) and a child with
// GeListNode::AppendUnder (end), and link it from the parameter that uses it.
//
// Written, a shader is its BaseList2D part, chunk 110064 (level 5 for type 1012161, 6 for 1012166,
// else 0) with Int32 type, Int32 0 and String name, and, with children, chunk 110100 holding one
// chunk 5707 per child.
#pragma once

#include "c4d_baselist.h"

namespace scenelib {

constexpr Int32 kShaderClass = 5707;
constexpr Int32 kBitmapShaderType = 5833;
constexpr Int32 kLayerShaderType = 1011123;
constexpr Int32 kVariationShaderType = 1033825;
constexpr Int32 kShaderParamFileName = 1000;  // the file name of a bitmap shader

class BaseShader : public BaseList4D {
 public:
  BaseShader() : BaseShader(kBitmapShaderType) {}
  explicit BaseShader(Int32 type);
  ~BaseShader() override;

  // A shader of the type; a variation shader gets its data with its defaults (a shader whose data
  // cannot be made stays without it). Null when memory runs out.
  static BaseShader* Allocate(Int32 type);
  static void Free(BaseShader* shader);

  Bool IsOfType(Int32 id) const override;
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Int32 TypeId() const override;
  Int32 ClassId() const override { return kShaderClass; }
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  Int32 ListChunkId() const override { return StoredType(); }
  // A shader of the same type (its own data with defaults), copied with re-bound links, and unless
  // copy flag 4 is set its children duplicated under it.
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;

  Int32 StoredType() const { return BaseList2D::TypeId(); }
  // Bitmap shaders (5833) only: entry 1000.
  void SetFileName(const FilePath& name);
  FilePath FileName() const;
  Bool HasFileName() const;

  BaseShader* NextShader() const { return static_cast<BaseShader*>(Next()); }
  BaseShader* FirstChildShader() const { return static_cast<BaseShader*>(FirstChild()); }
  BaseShader* LastChildShader() const { return static_cast<BaseShader*>(LastChild()); }
  BaseShader* ParentShader() const;

 private:
  Bool ReadPluginChunk(HyperFile* file, Int32 level);
  Bool ReadChildren(HyperFile* file);
};

// Whether b's settings match a's: every entry of a's container is looked up in b's (sub-containers
// and linked shaders compared the same way, each shader once); entries only b has are not looked
// at. False when b is missing.
Bool CompareShaderSettings(const BaseShader* a, const BaseShader* b);

}  // namespace scenelib
