// Kirvo host layer: materials, their channels and shaders, texture tags.
//
// Host decisions, tested in tests/materials:
// - BaseMaterial::Alloc(type) knows the standard material 5703 (Mmaterial) and the grass material
//   1028461 (Mgrass); other types answer nullptr. Default name "Mat". A standard material has the
//   channels 0 to 13 (CHANNEL_COLOR 0, CHANNEL_BUMP 6, CHANNEL_ALPHA 7, ...); each channel keeps its
//   own data container. GetChannel() of any other id, or of a grass material, answers nullptr. A new colour channel holds BASECHANNEL_COLOR_EX
//   1000 = (0.8, 0.8, 0.8).
// - Material parameters are keys of the material's data container (no ids of its own).
// - Shaders: BaseShader::Alloc(type) makes any type > 0 (5833 bitmap, 1011128 normal, ...); a
//   shader's parameters are keys of its data container. InsertShader() puts a shader first below
//   its owner (material or shader); links to shaders are ordinary links (GeData::SetLink).
// - BaseMaterial::Update(preview, rttm) is recorded: GetUpdateCount() counts the calls.
// - GetClone() copies name, data, channels and the shader tree (links to the owner's own shaders
//   point at the copies).
// - Documents keep their materials in a list head (BaseDocument::InsertMaterial: first without
//   pred); SearchMaterial() answers the first material of that name (exact).
// - TextureTag (type 5616): TextureTag::Alloc() makes one; its material is a link in
//   TEXTURETAG_MATERIAL 1010; its own placement lives in its container: TEXTURETAG_POSITION 1020,
//   TEXTURETAG_SIZE 1021 (default (1, 1, 1)), TEXTURETAG_ROTATION 1022 (HPB, radians). The tiles
//   are TEXTURETAG_TILESX 1002 and TEXTURETAG_TILESY 1003, the projection TEXTURETAG_PROJECTION
//   1004 (Int32). A 5616 tag made by BaseObject::MakeTag is a plain host tag with the same keys.
// - Grass tag (type 1028463, Tgrass): the host's own tag plug-in. BaseTag::Alloc(Tgrass) makes a host
//   tag named "Grass" whose container holds the grass material as a link in GRASSTAG_MATERIAL 2000
//   (empty in a new tag). The id is the host's: a plug-in's registration of it is refused.
// - FindTagPlugin(id): true for the grass tag and for a tag plug-in registered under that id.
#pragma once

#include "c4d_baselist.h"
#include "c4d_basetag.h"

class BaseDocument;

enum : Int32
{
  Mmaterial = 5703,
  Mgrass = 1028461,
  Mbase = 5702,
  Xbitmap = 5833,
  Xnormal = 1011128,
  Ttexture = 5616,
  Tgrass = 1028463,
  GRASSTAG_MATERIAL = 2000,

  CHANNEL_COLOR = 0,
  CHANNEL_LUMINANCE = 1,
  CHANNEL_TRANSPARENCY = 2,
  CHANNEL_REFLECTION = 3,
  CHANNEL_ENVIRONMENT = 4,
  CHANNEL_FOG = 5,
  CHANNEL_BUMP = 6,
  CHANNEL_ALPHA = 7,
  CHANNEL_SPECULAR = 8,
  CHANNEL_SPECULARCOLOR = 9,
  CHANNEL_GLOW = 10,
  CHANNEL_DISPLACEMENT = 11,
  CHANNEL_DIFFUSION = 12,
  CHANNEL_NORMAL = 13,
  CHANNEL_COUNT = 14,

  BASECHANNEL_COLOR_EX = 1000,
  BASECHANNEL_TEXTURE = 1002,
  BASECHANNEL_SUGGESTEDFOLDER = 1017,

  TEXTURETAG_TILESX = 1002,
  TEXTURETAG_TILESY = 1003,
  TEXTURETAG_PROJECTION = 1004,
  TEXTURETAG_MATERIAL = 1010,
  TEXTURETAG_POSITION = 1020,
  TEXTURETAG_SIZE = 1021,
  TEXTURETAG_ROTATION = 1022,

  BITMAPSHADER_FILENAME = 1000,
};

class KIRVO_API BaseShader : public BaseList2D
{
public:
  static BaseShader* Alloc(Int32 type);
  static void Free(BaseShader*& shader);
  ~BaseShader() override;

  BaseShader* GetNext() const { return static_cast<BaseShader*>(GeListNode::GetNext()); }
  BaseShader* GetDown() const { return static_cast<BaseShader*>(GeListNode::GetDown()); }
  // Puts `child` first below this shader (behind pred when given).
  void InsertShader(BaseShader* child, BaseShader* pred = nullptr);

protected:
  explicit BaseShader(Int32 type) : BaseList2D(type) {}
};

class KIRVO_API BaseChannel
{
public:
  BaseContainer GetData() const { return _bc; }
  void SetData(const BaseContainer& bc) { _bc.SetId(bc.GetId()); for (Int32 i = 0; i < bc.GetCount(); ++i) _bc.SetData(bc.GetIndexId(i), *bc.GetIndexData(i)); }
  BaseContainer* GetDataInstance() { return &_bc; }

private:
  BaseContainer _bc;
};

class KIRVO_API BaseMaterial : public BaseList2D
{
public:
  static BaseMaterial* Alloc(Int32 type);
  static void Free(BaseMaterial*& mat);
  ~BaseMaterial() override;

  BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(GeListNode::GetNext()); }
  BaseMaterial* GetPred() const { return static_cast<BaseMaterial*>(GeListNode::GetPred()); }
  BaseDocument* GetDocument() const override;

  // nullptr when the material has no such channel.
  BaseChannel* GetChannel(Int32 id);
  void Update(Bool preview, Bool rttm);
  Int32 GetUpdateCount() const { return _updates; }

  // The shader tree below the material.
  BaseShader* GetFirstShader() const;
  void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);

  BaseMaterial* GetClone() const;

protected:
  explicit BaseMaterial(Int32 type);

private:
  GeListHead* _shaders = nullptr;
  BaseChannel _channels[CHANNEL_COUNT];
  Int32 _updates = 0;
};

class KIRVO_API TextureTag : public BaseTag
{
public:
  static TextureTag* Alloc();

  void SetMaterial(BaseMaterial* mat);
  BaseMaterial* GetMaterial() const;
  Vector GetPos() const;
  void SetPos(const Vector& v);
  Vector GetScale() const;
  void SetScale(const Vector& v);
  Vector GetRot() const;
  void SetRot(const Vector& v);

protected:
  TextureTag();
};

KIRVO_API Bool FindTagPlugin(Int32 id);
