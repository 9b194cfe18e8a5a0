/*
 * Implements materials as nodes that can be read from and written to a hyper file. BaseMaterial
 * holds a preview bitmap and optional extra preview bytes, and for plug-in materials a raw data
 * chunk. Material adds channel flags, fourteen empty channels and a reflectance layer set.
 * Construction fills the data container from the default tables in table order. Reading a standard
 * material applies version upgrades after its chunk. Writing one exports its reflectance layers
 * into legacy channels before the base write and restores them after it.
 */
#include "c4d_basematerial.h"

#include <cmath>

#include "c4d_baseshader.h"
#include "c4d_hyperfile.h"
#include "c4d_materialreflections.h"
#include "c4d_noderegistry.h"
#include "c4d_pluginnode.h"

namespace scenelib {

namespace {

// Selects which container setter SetDefaults calls for a row.
enum ParamType : Int8 { kInt, kFloat, kBool, kVector, kLink, kString };

// One default entry: the parameter id, its kind and its value.
struct MaterialDefault {
  Int32 id;
  ParamType type;
  Float64 x = 0.0, y = 0.0, z = 0.0;  // a vector's components; the value of the others in x
  // Read only for kString rows; every other row leaves it null.
  const char* text = nullptr;
};

// The entries every material sets first (22 rows).
const MaterialDefault kBaseMaterialDefaults[] = {
    {1100, kBool, 1}, {1101, kBool, 1}, {1102, kFloat, 1.0}, {1112, kFloat, 1.0},
    {1115, kFloat, 1.0}, {1116, kFloat, 1.0}, {1114, kFloat, 1.0}, {1113, kFloat, 1.0},
    {1108, kBool, 1}, {1109, kBool, 1}, {1110, kFloat, 10.0}, {1111, kFloat, 100.0},
    {1118, kInt, 0}, {1180, kBool, 0}, {1117, kBool, 0}, {1119, kInt, 128},
    {1103, kFloat, 0.65}, {1105, kFloat, 1.0}, {1106, kBool, 0}, {1107, kBool, 0},
    {500, kInt, 0}, {501, kBool, 0},
};

// The standard material's entries after them, in the order a file carries them (132 rows).
const MaterialDefault kMaterialDefaults[] = {
    {8000, kLink}, {8002, kLink}, {8003, kLink}, {8004, kLink}, {8005, kLink}, {8006, kLink}, {8007, kLink},
    {8008, kLink}, {8009, kLink}, {8001, kLink}, {8012, kLink}, {3300, kFloat, 1.0}, {3302, kBool, 0},
    {3303, kBool, 0}, {3304, kBool, 0}, {3306, kBool, 0}, {3305, kInt, 0}, {2100, kVector, 0.8, 0.8, 0.8},
    {2101, kFloat, 1.0}, {2102, kFloat, 1.0}, {2103, kInt, 0}, {2110, kInt, 0}, {1135, kFloat, 0.5},
    {1138, kFloat, 1.0}, {1136, kFloat, 0.0}, {2200, kFloat, 1.0}, {2201, kFloat, 1.0}, {2202, kInt, 0},
    {2300, kVector, 1, 1, 1}, {2301, kFloat, 1.0}, {2302, kFloat, 1.0}, {2303, kInt, 0},
    {2400, kVector, 1, 1, 1}, {2401, kFloat, 1.0}, {2402, kFloat, 1.0}, {2403, kInt, 0},
    {2500, kVector, 1, 1, 1}, {2501, kFloat, 0.0}, {2502, kFloat, 1.0}, {2503, kInt, 0},
    {2600, kVector, 1, 1, 1}, {2601, kFloat, 1.0}, {2602, kFloat, 1.0}, {2603, kInt, 3},
    {2700, kVector, 1, 1, 1}, {2701, kFloat, 1.0}, {2900, kVector, 1, 1, 1}, {3100, kVector, 1, 1, 1},
    {3101, kFloat, 1.0}, {3102, kFloat, 1.0}, {3103, kInt, 0}, {3200, kVector, 1, 1, 1}, {3201, kFloat, 1.0},
    {8020, kFloat, 0.0}, {1122, kInt, 5}, {1123, kInt, 128}, {1121, kFloat, 0.5}, {8100, kInt, 0},
    {8021, kFloat, 0.0}, {8101, kFloat, 0.5}, {8102, kFloat, 0.0}, {1132, kInt, 5}, {1133, kInt, 128},
    {1131, kFloat, 0.5}, {8022, kBool, 0}, {8110, kBool, 1}, {1000, kBool, 1}, {1001, kBool, 0},
    {1002, kBool, 0}, {1003, kBool, 1}, {2404, kFloat, 1.0}, {1004, kBool, 0}, {1005, kFloat, 1.0},
    {2405, kVector, 1, 1, 1}, {2406, kFloat, 100.0}, {2407, kBool, 1}, {2408, kVector, 0, 0, 0},
    {1006, kFloat, 1.0}, {1007, kFloat, 1.0}, {1028, kBool, 1}, {1008, kFloat, 1000.0}, {1009, kFloat, 0.2},
    {10110, kFloat, 0.0}, {10111, kInt, 8}, {1010, kBool, 1}, {1011, kVector, 0.1, 0.1, 0.1}, {1012, kBool, 1},
    {1027, kBool, 0}, {1016, kFloat, 0.5}, {1017, kFloat, 0.2}, {1137, kFloat, 0.0}, {1139, kFloat, 0.0},
    {1018, kInt, 0}, {1019, kFloat, 1.0}, {1020, kFloat, 5.0}, {1021, kFloat, 10.0}, {1022, kFloat, 0.0},
    {1023, kFloat, 1.0}, {1024, kBool, 1}, {1025, kFloat, 1.0}, {1026, kFloat, 5.0}, {3202, kBool, 0},
    {3203, kInt, 4}, {3205, kBool, 1}, {3206, kBool, 1}, {3207, kBool, 0}, {3208, kBool, 0}, {3209, kBool, 1},
    {3211, kBool, 1}, {3212, kBool, 0}, {3213, kBool, 0}, {3210, kInt, 1}, {3220, kInt, 0}, {3221, kFloat, 8.0},
    {3222, kFloat, 8.0}, {3223, kString, 0, 0, 0, "0 (GPU support not available)"}, {1014, kBool, 0},
    {1013, kBool, 1}, {2050, kBool, 1}, {2051, kBool, 1}, {2052, kBool, 1}, {2053, kBool, 1}, {2055, kBool, 1},
    {2057, kBool, 1}, {2059, kBool, 1}, {2060, kBool, 1}, {2063, kBool, 1}, {2058, kBool, 1}, {2064, kBool, 1},
    {3224, kInt, 256}, {3225, kLink}, {3226, kInt, 64},
};

// Sets the rows in array order, so the container receives its entries in table order. For example,
// {2100, kVector, 0.8, 0.8, 0.8} becomes SetVector(2100, Vector3(0.8, 0.8, 0.8)), and {1119, kInt,
// 128} becomes SetInt32(1119, 128). The count must match the array, which is why callers pass the
// sizeof ratio.
void SetDefaults(ValueContainer* c, const MaterialDefault* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const MaterialDefault& d = rows[i];
    switch (d.type) {
      // The cast truncates toward zero, so integer rows must hold whole numbers in x.
      case kInt: c->SetInt32(d.id, static_cast<Int32>(d.x)); break;
      case kFloat: c->SetFloat(d.id, d.x); break;
      // Any nonzero x gives true, so {1100, kBool, 1} stores true.
      case kBool: c->SetBool(d.id, d.x != 0.0); break;
      case kVector: c->SetVector(d.id, Vector3(d.x, d.y, d.z)); break;
      // Link rows start with no target.
      case kLink: c->SetLink(d.id, nullptr); break;
      case kString: c->SetString(d.id, Utf16String(d.text, kEncodingCodeTable)); break;
    }
  }
}

struct PluginName {
  Int32 id;
  const char* name;
};
// Searched linearly by MaterialTypeName; the first matching id wins.
const PluginName kPluginMaterialNames[] = {
    {8803, "Fog"},       {8808, "Terrain"},     {1011014, "Sketch Mat"}, {1011117, "Danel"},
    {1011118, "Banji"},  {1011119, "Banzi"},    {1011120, "Cheen"},      {1011121, "Mabel"},
    {1011122, "Nukei"},  {1017730, "Hair Mat"}, {1028461, "Grass"},
};

// The room that the reflectance stack takes in a new material's container: its seven entries and
// the two layers of the default stack with one added layer, of about 124 entries each.
constexpr Int32 kReflectanceRoom = 7 + 3 * 124;

// Set on a material whose preview has neither encoded bytes nor a usable pixel size.
constexpr UInt32 kFlagNoPreview = 0x20;
// Passed as the JPEG quality setting for every preview image written.
constexpr Int32 kJpegQuality = 100;

// Linear search of kChannelFlags that returns the stored index, not id minus 2000. For example,
// 2002 gives 1 and 2001 gives 12, because 2001 is stored second to last. Any id that is not a flag
// gives -1.
Int32 FlagIndexOf(Int32 parameterId) {
  for (Int32 i = 0; i < kChannelCount; ++i) {
    if (kChannelFlags[i].parameterId == parameterId) return i;
  }
  return -1;
}

// Returns a new buffer of size bytes, or null for a null source, a size of zero or less, or a
// failed allocation. Callers tell failure from emptiness by checking the source size, and free the
// copy with FreeMemory.
UInt8* CopyBytes(const UInt8* bytes, Int64 size) {
  if (bytes == nullptr || size <= 0) return nullptr;
  auto* copy = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(size)));
  if (copy != nullptr) std::memcpy(copy, bytes, static_cast<size_t>(size));
  return copy;
}

}  // namespace

// Flag index: parameter id and default; the stored order is the written order.
const ChannelFlagSpec kChannelFlags[kChannelCount] = {
    {2000, true},  {2002, false}, {2003, false}, {2004, true},  {2005, false}, {2006, false}, {2007, false},
    {2008, false}, {2009, false}, {2010, false}, {2011, false}, {2012, false}, {2001, false}, {2013, false},
};

// Ids missing from the table fall back to "Mat"; 5705 itself, for example, gives "Mat".
const char* MaterialTypeName(Int32 pluginId) {
  for (const PluginName& p : kPluginMaterialNames) {
    if (p.id == pluginId) return p.name;
  }
  return "Mat";
}

// --- channels --------------------------------------------------------------------------------------------

Bool BaseChannel::WriteChunks(HyperFile* file) { return file->WriteChunkStart(kChannelType, 0) && file->WriteChunkEnd(); }

// Claims ids 5704 to 5707 without reading them, so the caller skips their contents. Any other id
// returns false and is left to the caller.
Bool BaseChannel::ReadChunk(HyperFile*, Int32 id, Int32) {
  return id == 5704 || (id >= 5705 && id <= 5707);  // the old channel chunk's values are dropped
}

// --- BaseMaterial --------------------------------------------------------------------------------------------

BaseMaterial::BaseMaterial(Int32 type, Int32 pluginId) {
  SetTypeId(type);
  SetPluginId(pluginId);
  // Every material gets these 22 entries first, so a subclass's defaults follow them in container
  // order.
  SetDefaults(&DataContainer(), kBaseMaterialDefaults, sizeof kBaseMaterialDefaults / sizeof kBaseMaterialDefaults[0]);
}

// Releases only the two extra preview buffers; the preview bitmap and the base state are released
// by their own destructors.
BaseMaterial::~BaseMaterial() {
  FreeMemory(extraData_);
  FreeMemory(tailData_);
}

// Type 5703 builds a Material, and 5705 builds a plug-in material with plug-in id -1. Any other
// type is stored as 5705 with the type as plug-in id. For example, Allocate(1028461) stores type
// 5705 and plug-in id 1028461, and TypeId then reports 1028461.
BaseMaterial* BaseMaterial::Allocate(Int32 type) {
  if (type == kStandardMaterialType) return NewObject<Material>();
  if (type == kPluginMaterialType) return NewObject<BaseMaterial>(kPluginMaterialType, -1);
  return NewObject<BaseMaterial>(kPluginMaterialType, type);
}

// A null holder does nothing; otherwise the material it points to is deleted.
void BaseMaterial::Destroy(BaseMaterial** holder) {
  if (holder != nullptr) DeleteObject(*holder);
}

void Material::Destroy(Material** holder) {
  if (holder != nullptr) DeleteObject(*holder);
}

// Plug-in materials report their plug-in id, which lets Duplicate pass TypeId to Allocate and
// rebuild the same kind. A 5705 material with plug-in id -1 reports -1, and Allocate(-1) again
// gives plug-in id -1.
Int32 BaseMaterial::TypeId() const { return StoredType() == kPluginMaterialType ? PluginId() : StoredType(); }

// A plug-in material with id 1028461 matches both 1028461 and 5705, as well as 0, the material
// class 5702 and the named node class.
Bool BaseMaterial::IsOfType(Int32 id) const {
  return id == 0 || id == TypeId() || id == kMaterialClass || id == StoredType() || id == kClassNamedNode;
}

// Writes in this order: the base list chunks, then a plug-in data chunk for plug-in materials
// only, then the preview chunk at ChunkLevel 3. The preview chunk holds the name, three JPEG
// images (the preview, then two empty ones), a false bool, the extra preview flag and, when that
// flag is set, the extra memory and the tail block.
Bool BaseMaterial::WriteChunks(HyperFile* file) {
  if (file == nullptr) return false;
  // Runs before the base write, so the no-preview flag is stored with the base chunks. It needs
  // both an empty encoding and a zero width or height.
  if (preview_.EncodedSize() < 1 && (preview_.PixelWidth() < 1 || preview_.PixelHeight() < 1)) SetFlags(kFlagNoPreview);
  if (!BaseList2D::WriteChunks(file)) return false;
  if (ListChunkId() == kPluginMaterialType) {
    // The plug-in chunk carries the plug-in id, a 0, the type name and the raw block; the raw size
    // is written as 0 when there is no raw data.
    if (!file->WriteChunkStart(kChunkPluginData, RawLevel()) || !file->WriteInt32(PluginId()) || !file->WriteInt32(0) ||
        !file->WriteString(Utf16String(MaterialTypeName(PluginId()), kEncodingCodeTable)) ||
        !file->WriteBlock(RawData(), RawData() != nullptr ? RawSize() : 0, true) || !file->WriteChunkEnd()) {
      return false;
    }
  }
  ValueContainer settings;
  settings.SetInt32(kJpegQualityKey, kJpegQuality);
  if (!file->WriteChunkStart(kChunkMaterialPreview, ChunkLevel()) || !file->WriteString(NodeName()) ||
      !file->WriteImage(&preview_, kImageFormatJpeg, &settings, 0) || !file->WriteImage(nullptr, kImageFormatJpeg, &settings, 0) ||
      !file->WriteImage(nullptr, kImageFormatJpeg, &settings, 0) || !file->WriteBool(false)) {
    return false;
  }
  // This layout must match the level > 2 branch of ReadPreviewChunk: the flag, then the memory,
  // then a block that fills the rest of the chunk. From here on, only WriteChunkEnd decides the
  // result.
  file->WriteBool(extraPreview_);
  if (extraPreview_) {
    file->WriteMemory(extraData_, extraData_ != nullptr ? extraSize_ : 0);
    file->WriteBlock(tailData_, tailData_ != nullptr ? tailSize_ : 0, true);
  }
  return file->WriteChunkEnd();
}

// The preview is copied unless kCopyNoPreview is set, then the base list data is copied. A plug-in
// material copies its stored type, plug-in id and raw chunk, then returns before the extra preview
// step. Otherwise, when this material has extra preview data, the destination's buffers are
// replaced with fresh copies. When it has none, the destination's extra state is left as it was.
Bool BaseMaterial::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseMaterial*>(destination);
  if (d == nullptr) return false;
  if ((flags & kCopyNoPreview) == 0 && !preview_.CopyInto(&d->preview_)) return false;
  if (!BaseList2D::CopyInto(destination, flags, translation)) return false;
  if (ListChunkId() == kPluginMaterialType) {
    d->SetTypeId(StoredType());
    d->SetPluginId(PluginId());
    return d->CopyRawChunkFrom(*this);
  }
  if (extraPreview_) {
    d->extraPreview_ = true;
    // The destination's old buffers are released before being overwritten, so they are not lost.
    FreeMemory(d->extraData_);
    FreeMemory(d->tailData_);
    d->extraData_ = CopyBytes(extraData_, extraSize_);
    d->extraSize_ = d->extraData_ != nullptr ? extraSize_ : 0;
    d->tailData_ = CopyBytes(tailData_, tailSize_);
    d->tailSize_ = d->tailData_ != nullptr ? tailSize_ : 0;
    // Only a non-empty source that failed to copy is an error. For example, with extraSize_ 40 and
    // a failed allocation, the destination gets null and size 0, and the call returns false. Empty
    // sources leave null buffers and still succeed.
    if ((extraSize_ > 0 && d->extraData_ == nullptr) || (tailSize_ > 0 && d->tailData_ == nullptr)) return false;
  }
  return true;
}

// The copy is rebuilt through Allocate(TypeId()), so it is the same class. If the copy fails it is
// deleted, so the caller gets either null or a complete duplicate.
GeListNode* BaseMaterial::Duplicate(Int32 flags, AliasTranslation* translation) {
  BaseMaterial* copy = Allocate(TypeId());
  if (copy == nullptr) return nullptr;
  if (!CopyIntoWithLinks(copy, flags, translation)) {
    DeleteObject(copy);
    return nullptr;
  }
  return copy;
}

// The base class reads first. The plug-in and preview chunk ids are then claimed whatever their
// readers return.
Bool BaseMaterial::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  if (id == kChunkPluginData) {
    ReadPluginChunk(file, level);
    return true;
  }
  if (id == kChunkMaterialPreview) {
    ReadPreviewChunk(file, level);
    return true;
  }
  return false;
}

// Reads the plug-in header first; files older than 11600 end there. Newer files pass the rest of
// the chunk as one block, with its size and the chunk level, to TakeRawChunk.
Bool BaseMaterial::ReadPluginChunk(HyperFile* file, Int32 level) {
  Int32 plugin = 0;
  if (!ReadPluginDataHead(file, &plugin)) return false;
  if (file->IsFileVersionBelow11600()) return true;
  UInt8* bytes = nullptr;
  Int64 size = 0;
  if (!file->ReadChunkAsBlock(&bytes, &size, true)) return false;
  TakeRawChunk(bytes, size, level);
  return true;
}

// Mirrors the writer. The stored name replaces the node name only for files below 7500 and only
// when the node has none. Of the three images, only the first is decoded into preview_; the other
// two are read and freed. The trailing fields depend on the level: old files with level > 0 carry
// a container, level 2 and up carry a bool, and above 2 come the extra preview fields. The
// container and the bool are both read and discarded.
Bool BaseMaterial::ReadPreviewChunk(HyperFile* file, Int32 level) {
  Utf16String name;
  if (!file->ReadString(&name)) return false;
  if (file->IsFileVersionBelow7500() && !NodeName().HasText()) SetNodeName(name);
  Int64 sizes[3] = {0, 0, 0};
  for (Int32 i = 0; i < 3; ++i) {
    UInt8* bytes = nullptr;
    if (!file->ReadImageBytes(&bytes, &sizes[i])) return false;
    if (i == 0 && bytes != nullptr) {
      // If setting the encoding or decoding it fails, the bytes are freed and the file is marked
      // as holding bad data.
      const Int32 set = preview_.SetEncodedData(bytes, sizes[i]);
      if (set != kImageOk || DecodeEncodedJpeg(&preview_, file->DecodedImageBytes()) != kImageOk) {
        FreeMemory(bytes);
        file->SetError(kHfErrorBadData);
        return false;
      }
    }
    FreeMemory(bytes);
  }
  if (file->IsFileVersionBelow7500() && level > 0) {
    ValueContainer dropped;
    if (!file->ReadContainer(&dropped, true)) return false;
  }
  if (level >= 2) {
    Bool dropped = false;
    if (!file->ReadBool(&dropped)) return false;
  }
  if (level > 2) {
    if (!file->ReadBool(&extraPreview_)) return false;
    if (extraPreview_) {
      // Releases buffers from any earlier read and zeroes the sizes before the new reads fill
      // them.
      FreeMemory(extraData_);
      FreeMemory(tailData_);
      extraSize_ = tailSize_ = 0;
      if (!file->ReadMemory(&extraData_, &extraSize_) || !file->ReadChunkAsBlock(&tailData_, &tailSize_, true)) return false;
      return true;  // the tail took the rest of the chunk
    }
  }
  return true;
}

// --- Material -------------------------------------------------------------------------------------------------

Material::Material() : BaseMaterial(-1, -1) {
  // The base constructor runs with -1 and -1, and the type is then set to 5703. The reflections
  // object exists before the defaults are written but is attached only after them.
  reflections_ = NewObject<MaterialReflections>();
  SetTypeId(kStandardMaterialType);
  // Flags start from the spec table, so stored indices 0 (id 2000) and 3 (id 2004) begin true.
  for (Int32 i = 0; i < kChannelCount; ++i) flags_[i] = kChannelFlags[i].value;
  // One block and an index of the right size from the start (a failure here only costs growth).
  DataContainer().Reserve(DataContainer().Count() + static_cast<Int32>(sizeof kMaterialDefaults / sizeof kMaterialDefaults[0]) +
                          kReflectanceRoom);
  // These 132 entries follow the 22 base entries, in the order a file carries them.
  SetDefaults(&DataContainer(), kMaterialDefaults, sizeof kMaterialDefaults / sizeof kMaterialDefaults[0]);
  // Attaching after the defaults puts the reflectance entries after every table entry in the
  // container.
  if (reflections_ != nullptr) reflections_->Attach(this);
}

// Deletes the reflections object created in the constructor.
Material::~Material() { DeleteObject(reflections_); }

// An out-of-range index reads false instead of touching the array.
Bool Material::ChannelFlag(Int32 index) const { return index >= 0 && index < kChannelCount && flags_[index]; }

void Material::SetChannelFlag(Int32 index, Bool value) {
  if (index >= 0 && index < kChannelCount) flags_[index] = value;
}

// For example, kind 5 gives channels_[5], kind -1 gives channels_[13], and kinds 0, 13 or 99 give
// channels_[0].
BaseChannel* Material::Channel(Int32 kind) {
  if (kind >= 1 && kind <= 12) return &channels_[kind];
  if (kind == -1) return &channels_[13];
  return &channels_[0];
}

// Only the first level decides; the hexadecimal range is 524288 to 589823.
Bool Material::IsReflectanceParameterId(const ParameterId& id) {
  const Int32 first = id.LevelAt(0).id;
  return (first >= 32768 && first <= 33024) || (first >= 0x80000 && first <= 0x8FFFF);
}

// Flag ids are answered from flags_ as 1 or 0. With a null value, even a flag id falls through to
// the base.
Bool Material::GetParameterValue(const ParameterId& id, ValueVariant* value) {
  const Int32 index = FlagIndexOf(id.LevelAt(0).id);
  if (index >= 0 && value != nullptr) {
    value->StoreInt32(flags_[index] ? 1 : 0);
    return true;
  }
  return BaseMaterial::GetParameterValue(id, value);
}

// Any nonzero Int32 sets a flag. A reflectance id is forwarded to the reflections object and then
// also stored by the base, whose result is returned.
Bool Material::SetParameterValue(const ParameterId& id, const ValueVariant& value) {
  const Int32 index = FlagIndexOf(id.LevelAt(0).id);
  if (index >= 0) {
    flags_[index] = value.AsInt32() != 0;
    return true;
  }
  if (IsReflectanceParameterId(id) && reflections_ != nullptr) reflections_->SetParameter(id, value);
  return BaseMaterial::SetParameterValue(id, value);
}

// The flags are copied before the base copy, so they are already changed in the destination even
// when the base copy fails.
Bool Material::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<Material*>(destination);
  if (d == nullptr) return false;
  for (Int32 i = 0; i < kChannelCount; ++i) d->flags_[i] = flags_[i];
  return BaseMaterial::CopyInto(destination, flags, translation);
}

// The reflectance layers are translated into the legacy channels for the write and back after it,
// whether the write succeeded or not.
Bool Material::WriteChunks(HyperFile* file) {
  if (file == nullptr) return false;
  const Int32 format = file->SaveVersionIndex();
  // Save version indices 1 and 2 are treated as legacy here: the layer set entry is removed, and
  // no export or restore runs. Other formats export the layers into the legacy channels first.
  const bool legacyFormat = format == 1 || format == 2;
  if (legacyFormat) {
    DataContainer().RemoveValue(kReflectanceLayerSet);
  } else if (reflections_ != nullptr) {
    reflections_->ExportLegacyChannels();
  }
  bool ok = BaseMaterial::WriteChunks(file) && file->WriteChunkStart(kStandardMaterialType, 0);
  // Inside chunk 5703, each of the 14 channels writes its flag and then its empty chunk, in stored
  // order. The loop stops at the first failed write.
  for (Int32 i = 0; ok && i < kChannelCount; ++i) ok = file->WriteBool(flags_[i]) && channels_[i].WriteChunks(file);
  ok = ok && file->WriteChunkEnd();
  if (!legacyFormat && reflections_ != nullptr) reflections_->RestoreAfterExport();
  return ok;
}

// For the node record, the constructor's reflectance entries and every key from 0x80000 to 0x8FFFF
// are removed before the base reads it, so the file's own entries take their place in the order
// the file gives. Keys are gathered first and removed afterwards, so the container is not changed
// while the iterator walks it.
Bool Material::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (id == kChunkNodeRecord) {
    // The reflectance entries of the constructor make way for the file's, which then keep their order.
    static const Int32 kAttached[] = {kReflectanceLayerSet, kReflectanceLayersAdded, kReflectanceReserved,
                                      kReflectanceBrightnessFactor, kSpecularBrightnessFactor, kReflectanceReserved2,
                                      kReflectanceMode};
    for (Int32 key : kAttached) DataContainer().RemoveValue(key);
    GeTempDynArray<void> keys;
    ValueContainerIterator it(&DataContainer());
    Int32 key = 0;
    while (it.Next(&key, nullptr)) {
      // Each key is kept in the pointer array as an intptr_t cast to void*.
      if (key >= 0x80000 && key <= 0x8FFFF) keys.Append(reinterpret_cast<void*>(static_cast<intptr_t>(key)));
    }
    for (Int32 i = 0; i < keys.Count(); ++i) DataContainer().RemoveValue(static_cast<Int32>(reinterpret_cast<intptr_t>(keys.At(i))));
    const Bool handled = BaseMaterial::ReadChunk(file, id, level);
    // A record that leaves the material without a name falls back to "Mat", and a missing layer
    // set is reattached.
    if (!NodeName().HasText()) SetNodeName(Utf16String("Mat", kEncodingCodeTable));
    if (reflections_ != nullptr && reflections_->LayerSet() == nullptr) reflections_->Attach(this);
    return handled;
  }
  if (BaseMaterial::ReadChunk(file, id, level)) return true;
  // Apart from the node record, only chunk 5703 is handled here, and only after the base has
  // declined it.
  if (id != kStandardMaterialType) return false;
  const Int32 version = file->FileVersion();
  if (version >= 7500) {
    // Files from 7500 to 9399 carry 13 flag and channel pairs, while later files carry 14. For
    // example, version 9000 reads 13 pairs, and files before 7500 read none.
    const Int32 pairs = version <= 9399 ? 13 : kChannelCount;
    for (Int32 i = 0; i < pairs; ++i) {
      Bool flag = false;
      Int32 marker = 0;
      Int32 chunk = 0;
      Int32 chunkLevel = 0;
      // A failed read or a wrong marker ends the loop but still returns true. The flags read so
      // far are kept, because flag i is stored only after its chunk is skipped.
      if (!file->ReadBool(&flag) || !file->ReadMarker(&marker)) return true;
      if (marker != kHfChunkStart) {
        file->SetError(kHfErrorValueType);
        return true;
      }
      if (!file->ReadChunkHeader(&chunk, &chunkLevel) || !file->SkipToChunkEnd()) return true;
      flags_[i] = flag;
    }
  }
  ValueContainer& c = DataContainer();
  // Upgrades run for each threshold the file is older than. Here 1009 is scaled down, so 20.0
  // becomes 0.2.
  if (version < 7802) c.SetFloat(1009, c.GetFloat(1009) * 0.01);
  if (version < 8080) c.SetBool(1028, false);
  if (version < 8620) c.SetInt32(3210, 0);
  if (version < 8650) {
    // An old 3203 value is replaced by its whole log2, clamped to 1 to 12. For example, 256 gives
    // 8, 8192 gives 13 and then 12, and 0 or a missing value (1.0, log2 of 0) gives 1.
    const Float64 old = c.GetFloat(3203, 1.0);
    Int32 v = old > 0.0 ? static_cast<Int32>(std::log2(old)) : 1;
    c.SetInt32(3203, v < 1 ? 1 : (v > 12 ? 12 : v));
  }
  // Only a 1117 value that is not stored as Int32 is reset.
  if (version < 10881 && c.GetValue(1117).TypeTag() != kTagInt32) c.SetBool(1117, false);
  if (version < 11002) c.SetBool(1107, true);
  // A 1118 value of 2 or 3 turns 1180 on.
  if (version < 14001 && (c.GetInt32(1118) == 2 || c.GetInt32(1118) == 3)) c.SetBool(1180, true);
  // Import pass 1 runs only for files before 16000. Pass 2 runs for every version, after the mode
  // and 2110 upgrades.
  if (version < 16000 && reflections_ != nullptr) reflections_->ImportLegacyChannels(1, version);
  if (version < 16027) c.SetInt32(kReflectanceMode, 0);
  if (version < 15809 && c.GetInt32(1134) == 2) c.SetInt32(2110, 1);
  if (reflections_ != nullptr) reflections_->ImportLegacyChannels(2, version);
  return true;
}

// --- reflectance forwarding ------------------------------------------------------------------------------------------

ReflectionLayer* Material::NewReflectanceLayer() { return reflections_ != nullptr ? reflections_->AddLayer() : nullptr; }
ReflectionLayer* Material::FindTransparencyLayer() { return reflections_ != nullptr ? reflections_->FindTransparencyLayer() : nullptr; }
// These forwarders return null or 0, or do nothing, when the material has no reflections object.
Int32 Material::ReflectanceLayerCount() { return reflections_ != nullptr ? reflections_->LayerCount() : 0; }
void Material::RemoveReflectanceLayers() {
  if (reflections_ != nullptr) reflections_->RemoveLayersButOne();
}
ReflectionLayer* Material::FindReflectanceLayerByNumber(Int32 number) {
  return reflections_ != nullptr ? reflections_->FindLayerByNumber(number) : nullptr;
}
ReflectionLayer* Material::ReflectanceLayerAt(Int32 n) { return reflections_ != nullptr ? reflections_->LayerAt(n) : nullptr; }
void Material::RemoveReflectanceLayerByNumber(Int32 number) {
  if (reflections_ != nullptr) reflections_->RemoveLayerByNumber(number);
}
void Material::RemoveReflectanceLayerAt(Int32 n) {
  if (reflections_ != nullptr) reflections_->RemoveLayerAt(n);
}
void Material::CollectReflectanceLinks(GeTempDynArray<BaseList2D>* nodes) {
  if (reflections_ != nullptr) reflections_->CollectLinks(nodes);
}
void Material::PickLegacyLayers(Int32* reflection, Int32* specular) {
  if (reflections_ != nullptr) reflections_->PickLegacyLayers(reflection, specular);
}

// --- helpers on any named node -----------------------------------------------------------------------------------

BaseList2D* LinkedNodeAt(BaseList2D* node, Int32 id) { return node != nullptr ? node->DataContainer().GetLink(id) : nullptr; }

// An existing shader link is returned as it is, without its file name being changed. Otherwise a
// new bitmap shader gets the name, is appended to the node's shader list and is linked at the id.
// If SetLink returns null, the shader is freed again.
BaseShader* AttachBitmapShader(BaseList2D* node, Int32 id, const FilePath& name) {
  if (node == nullptr) return nullptr;
  BaseList2D* linked = LinkedNodeAt(node, id);
  if (linked != nullptr && linked->IsOfType(kShaderClass)) return static_cast<BaseShader*>(linked);
  BaseShader* shader = BaseShader::Allocate(kBitmapShaderType);
  if (shader == nullptr) return nullptr;
  shader->SetFileName(name);
  node->AppendShader(shader);
  if (node->DataContainer().SetLink(id, shader) == nullptr) {
    BaseShader::Free(shader);  // also takes it out of the list
    return nullptr;
  }
  return shader;
}

// The link goes through SetParameterById, so the node's own SetParameterValue handling applies to
// the id. A failure at any step, including setting the link target, frees the new shader and
// returns null.
BaseShader* AttachNewShader(BaseList2D* node, Int32 id, Int32 shaderType) {
  if (node == nullptr) return nullptr;
  BaseList2D* linked = LinkedNodeAt(node, id);
  if (linked != nullptr && linked->IsOfType(kShaderClass)) return static_cast<BaseShader*>(linked);
  BaseShader* shader = BaseShader::Allocate(shaderType);
  if (shader == nullptr) return nullptr;
  node->AppendShader(shader);
  ValueVariant link = ValueVariant::OfType(kTagLink);
  const LinkHandlers& links = GetLinkHandlers();
  if (link.AsLink() == nullptr || links.setTarget == nullptr || !links.setTarget(link.AsLink(), shader) ||
      !node->SetParameterById(id, link)) {
    BaseShader::Free(shader);
    return nullptr;
  }
  return shader;
}

// --- registration ----------------------------------------------------------------------------------------------------

namespace {
GeListNode* NewMaterialNode(Int32 type) { return BaseMaterial::Allocate(type); }
// One factory serves all three types, and Allocate picks the class from the type passed in.
void RegisterMaterials() {
  RegisterNodeClass(kFamilyMaterial, kStandardMaterialType, &NewMaterialNode);
  RegisterNodeClass(kFamilyMaterial, kPluginMaterialType, &NewMaterialNode);
  RegisterNodeClass(kFamilyMaterial, kAnyType, &NewMaterialNode);
}
// Registration is hooked to this namespace-scope object, which is given RegisterMaterials.
const ModelRegistration kMaterials(&RegisterMaterials);
}  // namespace

}  // namespace scenelib
