/*
 * Handlers and helpers for the core's small custom data types. RegisterCoreCustomDataTypes gathers
 * each type's allocate, free, copy, compare, write and read functions into a CustomDataHandlers
 * set and completes that set in the variant's table. Colour profile data owns a byte buffer that
 * is either read from a file or built by BuildBuiltInProfile, whose ProfileWriter lays down the
 * tag data first and the header and tag table last. Each type's write and read must keep the same
 * field order, since the file holds the values one after another. GUID reading and writing and an
 * RGB-to-HSV conversion sit alongside.
 */
#include "c4d_customdata.h"

#include <cstring>

#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_previewdata.h"

namespace scenelib {

// Each block fills one handler set and completes its type. The profile and preview allocators are
// wrapped in lambdas so that the slot gets a function returning void*.
void RegisterCoreCustomDataTypes() {
  CustomDataHandlers unit;
  unit.allocate = &UnitScaleData::TypeNew;
  unit.free = &UnitScaleData::TypeFree;
  unit.copy = &UnitScaleData::TypeCopy;
  unit.compare = &UnitScaleData::TypeCompare;
  unit.write = &UnitScaleData::TypeWrite;
  unit.read = &UnitScaleData::TypeRead;
  CompleteCustomDataType(kCustomUnitScale, unit);

  CustomDataHandlers profile;
  profile.allocate = []() -> void* { return ColorProfileData::Allocate(); };
  profile.free = &ColorProfileData::Free;
  profile.copy = &ColorProfileData::Copy;
  profile.compare = &ColorProfileData::Compare;
  profile.write = &ColorProfileData::Write;
  profile.read = &ColorProfileData::Read;
  CompleteCustomDataType(kCustomColorProfile, profile);

  CustomDataHandlers date;
  date.allocate = &DateTimeHandlers::TypeNew;
  date.free = &DateTimeHandlers::TypeFree;
  date.copy = &DateTimeHandlers::TypeCopy;
  date.compare = &DateTimeHandlers::TypeCompare;
  date.write = &DateTimeHandlers::TypeWrite;
  date.read = &DateTimeHandlers::TypeRead;
  CompleteCustomDataType(kCustomDateTime, date);

  CustomDataHandlers preview;
  preview.allocate = []() -> void* { return PreviewData::Allocate(); };
  preview.free = &PreviewData::Free;
  preview.copy = &PreviewData::Copy;
  preview.compare = &PreviewData::Compare;
  preview.write = &PreviewData::Write;
  preview.read = &PreviewData::Read;
  CompleteCustomDataType(kCustomPreview, preview);

  RegisterDocumentModelTypes();
}

// --- UnitScaleData -----------------------------------------------------------------------------------

UnitScaleData* UnitScaleData::Allocate() { return NewObject<UnitScaleData>(); }

Bool UnitScaleData::Set(UnitScaleData* object, Float64 scale, Int32 unitCode) {
  if (object == nullptr) return false;
  object->scale = scale;
  object->unitCode = unitCode;
  return true;
}

void UnitScaleData::Free(UnitScaleData*& object) { DeleteObject(object); }

void* UnitScaleData::TypeNew() { return Allocate(); }

void UnitScaleData::TypeFree(void* object) {
  auto* u = static_cast<UnitScaleData*>(object);
  DeleteObject(u);
}

// Plain member-wise assignment; the alias translation is not used.
Bool UnitScaleData::TypeCopy(const void* source, void* destination, AliasTranslation*) {
  if (source == nullptr || destination == nullptr) return false;
  *static_cast<UnitScaleData*>(destination) = *static_cast<const UnitScaleData*>(source);
  return true;
}

// A missing object counts as different (1), while the profile and date comparers answer 0 for it.
// There is no ordering here, only 0 or 1.
Int32 UnitScaleData::TypeCompare(const void* a, const void* b) {
  if (a == nullptr || b == nullptr) return 1;
  const auto* x = static_cast<const UnitScaleData*>(a);
  const auto* y = static_cast<const UnitScaleData*>(b);
  return (x->scale == y->scale && x->unitCode == y->unitCode) ? 0 : 1;
}

// Scale, then unit code; TypeRead takes them in the same order, and both stop at the first failing
// call.
Bool UnitScaleData::TypeWrite(const void* object, HyperFile* file) {
  if (object == nullptr || file == nullptr) return false;
  const auto* u = static_cast<const UnitScaleData*>(object);
  return file->WriteFloat(u->scale) && file->WriteInt32(u->unitCode);
}

// The level argument is ignored; if reading the unit code fails, the scale may already be
// overwritten.
Bool UnitScaleData::TypeRead(void* object, HyperFile* file, Int32) {
  auto* u = static_cast<UnitScaleData*>(object);
  if (u == nullptr || file == nullptr) return false;
  return file->ReadFloat(&u->scale) && file->ReadInt32(&u->unitCode);
}

// --- ColorProfileData ----------------------------------------------------------------------------------

namespace {
// The caller's buffer must be large enough for every byte written, since pos_ is never checked
// against a size.
class ProfileWriter {
 public:
  explicit ProfileWriter(UInt8* out) : out_(out) {}
  void U32(UInt32 v) {
    out_[pos_++] = static_cast<UInt8>(v >> 24);
    out_[pos_++] = static_cast<UInt8>(v >> 16);
    out_[pos_++] = static_cast<UInt8>(v >> 8);
    out_[pos_++] = static_cast<UInt8>(v);
  }
  void S32(Int32 v) { U32(static_cast<UInt32>(v)); }
  void U16(UInt16 v) {
    out_[pos_++] = static_cast<UInt8>(v >> 8);
    out_[pos_++] = static_cast<UInt8>(v);
  }
  // Packs the first four characters of s into one big-endian word, so Sig("mluc") writes those
  // four bytes in order; s needs at least four characters.
  void Sig(const char* s) { U32((UInt32(UInt8(s[0])) << 24) | (UInt32(UInt8(s[1])) << 16) | (UInt32(UInt8(s[2])) << 8) | UInt8(s[3])); }
  void Zero(Int32 n) {
    for (Int32 i = 0; i < n; ++i) out_[pos_++] = 0;
  }
  // Pads with zeros up to the next multiple of 4, e.g. pos_ 182 becomes 184.
  void Align() {
    while (pos_ % 4 != 0) out_[pos_++] = 0;
  }
  // Public so that BuildBuiltInProfile can jump ahead to the tag data area and later back to 0 for
  // the header.
  Int32 pos_ = 0;
  UInt8* out_;
};

struct TagSpec {
  const char* sig;
  int kind;  // 0 desc, 1 cprt, 2 wtpt, 3 chad, 4..6 r/b/g XYZ, 7 TRC, 8 chrm
};

// One text record: a 16-byte block of signature, zeros, record count and record size, then a
// 12-byte record with language, country, byte length and offset 28 (16 + 12, where the text
// begins). After that, each byte of text is widened to a 16-bit unit, terminating zero included; a
// 14-character text gives 15 units and length 30.
void Mluc(ProfileWriter& w, const char* text) {
  const Int32 units = static_cast<Int32>(std::strlen(text)) + 1;  // with the terminating zero
  w.Sig("mluc");
  w.Zero(4);
  w.U32(1);
  w.U32(12);
  w.U16(('e' << 8) | 'n');
  w.U16(('U' << 8) | 'S');
  w.U32(static_cast<UInt32>(units * 2));
  w.U32(28);
  for (Int32 i = 0; i < units; ++i) w.U16(static_cast<UInt16>(static_cast<UInt8>(text[i])));
}

// Type signature, four zero bytes, then the three signed 32-bit values as given.
void Xyz(ProfileWriter& w, Int32 x, Int32 y, Int32 z) {
  w.Sig("XYZ ");
  w.Zero(4);
  w.S32(x);
  w.S32(y);
  w.S32(z);
}

// With srgb the curve uses function code 3 and five parameters; otherwise it uses code 0 and one
// parameter.
void Para(ProfileWriter& w, bool srgb) {
  w.Sig("para");
  w.Zero(4);
  w.U16(srgb ? 3 : 0);
  w.Zero(2);
  if (srgb) {
    w.S32(0x26666);
    w.S32(0xF2A7);
    w.S32(0xD59);
    w.S32(0x13D0);
    w.S32(0xA5B);
  } else {
    w.S32(0x10000);
  }
}
}  // namespace

// Selectors 372 and 376 choose the gray tag set, and 376 and 620 the linear curve; any other
// selector gives sRGB. The tag data is written first, then the writer goes back to write the
// header with the total size and the table with each tag's offset and size.
Int32 BuildBuiltInProfile(Int32 selector, UInt8* out, const char** nameOut) {
  const bool gray = selector == 372 || selector == 376;
  const bool linear = selector == 376 || selector == 620;
  const char* name = selector == 372   ? "Grey Gamma 2.2"
                     : selector == 376 ? "Linear Color Space (Gray)"
                     : selector == 620 ? "Linear Color Space"
                                       : "sRGB IEC61966-2.1";
  if (nameOut != nullptr) *nameOut = name;
  static const TagSpec kRgb[] = {{"desc", 0}, {"cprt", 1}, {"wtpt", 2}, {"chad", 3}, {"rXYZ", 4}, {"bXYZ", 5},
                                 {"gXYZ", 6}, {"rTRC", 7}, {"gTRC", 7}, {"bTRC", 7}, {"chrm", 8}};
  static const TagSpec kGray[] = {{"desc", 0}, {"cprt", 1}, {"wtpt", 2}, {"kTRC", 7}};
  const TagSpec* tags = gray ? kGray : kRgb;
  // Must match the lengths of the two arrays; offsets and sizes are sized for the larger set of
  // 11.
  const Int32 tagCount = gray ? 4 : 11;

  ProfileWriter w(out);
  // Tag data first (after the header and the table), recording offsets and sizes.
  Int32 offsets[11];
  Int32 sizes[11];
  // The header is 128 bytes, followed by a 4-byte count and 12 bytes per table entry: 180 bytes
  // for the gray set, 264 for the RGB set.
  w.pos_ = 128 + 4 + 12 * tagCount;
  for (Int32 t = 0; t < tagCount; ++t) {
    // Every tag starts on a 4-byte boundary. Padding is not counted in the previous tag's size,
    // because sizes are taken before the next Align.
    w.Align();
    offsets[t] = w.pos_;
    switch (tags[t].kind) {
      case 0: Mluc(w, name); break;
      case 1: Mluc(w, "No copyright, use freely"); break;
      case 2:
        if (gray) {
          Xyz(w, 0xF33D, 0x10000, 0x11698);
        } else {
          Xyz(w, 0xF6D6, 0x10000, 0xD32D);
        }
        break;
      case 3: {
        w.Sig("sf32");
        w.Zero(4);
        const Int32 m[9] = {0x10C4A, 0x5E3, -0xCD6, 0x79B, 0xFD87, -0x45E, -0x25D, 0x3D8, 0xC094};
        for (Int32 v : m) w.S32(v);
        break;
      }
      case 4: Xyz(w, 0x6F94, 0x38EE, 0x390); break;
      case 5: Xyz(w, 0x249D, 0xF83, 0xB6BE); break;
      case 6: Xyz(w, 0x62A5, 0xB790, 0x18DE); break;
      // The three RGB curve tags each get their own copy of the same data rather than sharing one
      // offset.
      case 7: Para(w, !linear); break;
      case 8:
        w.Sig("chrm");
        w.Zero(4);
        w.U16(3);
        w.U16(0);
        w.U32(0xA3D7);
        w.U32(0x547B);
        w.U32(0x4CCD);
        w.U32(0x999A);
        w.U32(0x2666);
        w.U32(0xF5C);
        break;
    }
    sizes[t] = w.pos_ - offsets[t];
  }
  // pos_ now marks the end of the last tag, which is the profile's length.
  const Int32 total = w.pos_;
  // Header.
  w.pos_ = 0;
  w.U32(static_cast<UInt32>(total));
  w.Sig("lcms");
  w.U32(0x04200000);
  w.Sig("mntr");
  w.Sig(gray ? "GRAY" : "RGB ");
  w.Sig("XYZ ");
  w.U16(2010);
  w.U16(2);
  w.U16(24);
  w.U16(12);
  w.U16(0);
  w.U16(0);
  w.Sig("acsp");
  w.Sig("MSFT");
  w.Zero(4 + 4 + 4 + 8 + 4);  // flags, manufacturer, model, attributes, rendering intent
  w.S32(0xF6D6);
  w.S32(0x10000);
  w.S32(0xD32D);
  w.Sig("lcms");
  w.Zero(16 + 28);  // profile id, reserved
  // Tag table.
  w.U32(static_cast<UInt32>(tagCount));
  for (Int32 t = 0; t < tagCount; ++t) {
    w.Sig(tags[t].sig);
    w.U32(static_cast<UInt32>(offsets[t]));
    w.U32(static_cast<UInt32>(sizes[t]));
  }
  return total;
}

ColorProfileData* ColorProfileData::Allocate() { return NewObject<ColorProfileData>(); }

// Releases the byte buffer and then the object; a null object is ignored.
void ColorProfileData::Free(void* object) {
  auto* p = static_cast<ColorProfileData*>(object);
  if (p == nullptr) return;
  p->flag = 0;
  FreeMemory(p->bytes);
  DeleteObject(p);
}

// The old bytes are released before the new profile is built. The name is set even when the
// allocation that follows fails, which leaves bytes null and size 0. The 664-byte stack buffer
// must hold the largest profile BuildBuiltInProfile produces.
void ColorProfileData::SetBuiltInProfile(ColorProfileData* object, Int32 selector) {
  if (object == nullptr) return;
  FreeMemory(object->bytes);
  object->size = 0;
  UInt8 buffer[664];
  const char* name = nullptr;
  const Int32 size = BuildBuiltInProfile(selector, buffer, &name);
  object->name.SetFromText(name, -1, kEncodingCodeTable);
  object->bytes = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(size)));
  if (object->bytes == nullptr) return;  // the profile stays without bytes
  std::memcpy(object->bytes, buffer, static_cast<size_t>(size));
  object->size = size;
}

// A source without bytes cannot be copied and answers false. The destination's buffer is reused
// when it is at least as large; otherwise it is replaced, and if that allocation fails the
// destination is left with no bytes and size 0, its name and flag unchanged.
Bool ColorProfileData::Copy(const void* source, void* destination, AliasTranslation*) {
  const auto* s = static_cast<const ColorProfileData*>(source);
  auto* d = static_cast<ColorProfileData*>(destination);
  if (s == nullptr || d == nullptr || s->size <= 0 || s->bytes == nullptr) return false;
  if (s == d) return true;
  if (d->size < s->size || d->bytes == nullptr) {
    FreeMemory(d->bytes);
    d->size = 0;
    d->bytes = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(s->size)));
    if (d->bytes == nullptr) return false;
  }
  // After a reuse the buffer may be longer than size; only the first size bytes count.
  d->size = s->size;
  d->name.Assign(s->name);
  d->flag = s->flag;
  std::memcpy(d->bytes, s->bytes, static_cast<size_t>(s->size));
  return true;
}

// Orders by size first, then byte by byte. Missing objects and two profiles of size 0 or less
// compare equal; name and flag take no part.
Int32 ColorProfileData::Compare(const void* a, const void* b) {
  const auto* x = static_cast<const ColorProfileData*>(a);
  const auto* y = static_cast<const ColorProfileData*>(b);
  if (x == nullptr || y == nullptr) return 0;
  if (x->size != y->size) return x->size < y->size ? -1 : 1;
  if (x->size <= 0) return 0;
  const int c = std::memcmp(x->bytes, y->bytes, static_cast<size_t>(x->size));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The flag, then the bytes as one memory block; a profile without bytes writes an empty block.
Bool ColorProfileData::Write(const void* object, HyperFile* file) {
  const auto* p = static_cast<const ColorProfileData*>(object);
  if (p == nullptr || file == nullptr) return false;
  file->WriteInt32(p->flag);
  file->WriteMemory(p->bytes, p->bytes != nullptr ? p->size : 0);
  return true;  // a failed write shows in the HyperFile's error state
}

Bool ColorProfileData::Read(void* object, HyperFile* file, Int32 level) {
  auto* p = static_cast<ColorProfileData*>(object);
  if (p == nullptr || file == nullptr) return false;
  // Level 0 reads nothing, level 1 only the bytes, level 2 and up the flag first. The old buffer
  // is replaced only after the new block has been read, and the profile then owns that block. The
  // name is not stored, so it keeps its value.
  if (level > 1 && !file->ReadInt32(&p->flag)) return false;
  if (level > 0) {
    UInt8* bytes = nullptr;
    Int64 size = 0;
    if (!file->ReadMemory(&bytes, &size)) return false;
    FreeMemory(p->bytes);
    p->bytes = bytes;
    p->size = size;
  }
  return true;
}

// --- DateTimeData ------------------------------------------------------------------------------------------

void* DateTimeHandlers::TypeNew() { return NewObject<DateTimeData>(); }

void DateTimeHandlers::TypeFree(void* object) {
  auto* d = static_cast<DateTimeData*>(object);
  DeleteObject(d);
}

// Member-wise assignment of the whole date.
Bool DateTimeHandlers::TypeCopy(const void* source, void* destination, AliasTranslation*) {
  if (source == nullptr || destination == nullptr) return false;
  *static_cast<DateTimeData*>(destination) = *static_cast<const DateTimeData*>(source);
  return true;
}

// Equality only: 0 when equal or when either side is missing, else 1.
Int32 DateTimeHandlers::TypeCompare(const void* a, const void* b) {
  if (a == nullptr || b == nullptr) return 0;
  return *static_cast<const DateTimeData*>(a) == *static_cast<const DateTimeData*>(b) ? 0 : 1;
}

// Six Int32 fields from year down to second; TypeRead expects exactly this order.
Bool DateTimeHandlers::TypeWrite(const void* object, HyperFile* file) {
  const auto* d = static_cast<const DateTimeData*>(object);
  if (d == nullptr || file == nullptr) return false;
  return file->WriteInt32(d->year) && file->WriteInt32(d->month) && file->WriteInt32(d->day) &&
         file->WriteInt32(d->hour) && file->WriteInt32(d->minute) && file->WriteInt32(d->second);
}

// --- GUID ----------------------------------------------------------------------------------------------------

Bool DateTimeHandlers::TypeRead(void* object, HyperFile* file, Int32) {
  auto* d = static_cast<DateTimeData*>(object);
  if (d == nullptr || file == nullptr) return false;
  return file->ReadInt32(&d->year) && file->ReadInt32(&d->month) && file->ReadInt32(&d->day) &&
         file->ReadInt32(&d->hour) && file->ReadInt32(&d->minute) && file->ReadInt32(&d->second);
}

// The version byte is read and discarded. At most 16 bytes of the block are copied, so a shorter
// block leaves the remaining guid bytes as they were. With a null guid the data is still read, so
// the file position stays correct, and the block is freed in either case.
Bool ReadGuid(GuidValue* guid, HyperFile* file) {
  if (file == nullptr) return false;
  UInt8 version = 0;
  UInt8* bytes = nullptr;
  Int64 size = 0;
  if (!file->ReadUInt8(&version) || !file->ReadMemory(&bytes, &size)) return false;
  if (guid != nullptr && bytes != nullptr) std::memcpy(guid->bytes, bytes, static_cast<size_t>(size < 16 ? size : 16));
  FreeMemory(bytes);
  return true;
}

Bool WriteGuid(const GuidValue& guid, HyperFile* file) {
  if (file == nullptr) return false;
  return file->WriteUInt8(1) && file->WriteMemory(guid.bytes, 16);
}

// --- colour conversion ----------------------------------------------------------------------------------------------

void RgbToHsv(Vector3* hsv, const Vector3& rgb) {
  if (hsv == nullptr) return;
  const Float64 r = rgb.x;
  const Float64 g = rgb.y;
  const Float64 b = rgb.z;
  Float64 max = r > g ? r : g;
  if (b > max) max = b;
  Float64 min = r < g ? r : g;
  if (b < min) min = b;
  // A zero, negative or NaN maximum gives black (0, 0, 0).
  if (!(max > 0.0)) {
    *hsv = Vector3(0, 0, 0);
    return;
  }
  const Float64 s = 1.0 - min / max;
  // Nearly grey colours get hue and saturation 0, and the value is taken from min, not max; (0.5,
  // 0.5, 0.5) gives (0, 0, 0.5).
  if (s < 0.001) {
    *hsv = Vector3(0, 0, min);
    return;
  }
  const Float64 d = max - min;
  // The hue is worked out in sixths: the offset within the sector of the largest component, plus
  // 0, 2 or 4. For example, (0, 0, 1) gives 4 / 6 = 0.667, and (1, 0, 0.5) gives -0.5 / 6, which
  // wraps to 0.917.
  Float64 h;
  if (r == max) {
    h = (g - b) / d;
  } else if (g == max) {
    h = (b - r) / d + 2.0;
  } else {
    h = (r - g) / d + 4.0;
  }
  h /= 6.0;
  if (h < 0.0) h += 1.0;
  *hsv = Vector3(h, s, max);
}

}  // namespace scenelib
