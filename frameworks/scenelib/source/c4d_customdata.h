// Small custom data types (unit scale, colour profile, GUID writing) and the date-time type:
// the custom data types of the scene document core, with their handlers.
#pragma once

#include "c4d_gedata.h"
#include "c4d_guid.h"
#include "c4d_string.h"
#include "c4d_time.h"

namespace scenelib {

class HyperFile;

// Completes the core's own custom types in the variant's table (called on first use), then those of
// the document model (RegisterDocumentModelTypes).
void RegisterCoreCustomDataTypes();
void RegisterDocumentModelTypes();

struct UnitScaleData {
  Float64 scale = 1.0;
  Int32 unitCode = 3;

  static UnitScaleData* Allocate();
  static Bool Set(UnitScaleData* object, Float64 scale, Int32 unitCode);
  static void Free(UnitScaleData*& object);
  static void* TypeNew();
  static void TypeFree(void* object);
  static Bool TypeCopy(const void* source, void* destination, AliasTranslation* translation);
  static Int32 TypeCompare(const void* a, const void* b);
  static Bool TypeWrite(const void* object, HyperFile* file);
  static Bool TypeRead(void* object, HyperFile* file, Int32 level);
};

struct ColorProfileData {
  UInt8* bytes = nullptr;
  Int64 size = 0;
  Utf16String name;  // in memory only
  Int32 flag = 0;

  static ColorProfileData* Allocate();
  static void Free(void* object);
  static void SetBuiltInProfile(ColorProfileData* object, Int32 selector);
  static Bool Copy(const void* source, void* destination, AliasTranslation* translation);
  static Int32 Compare(const void* a, const void* b);
  static Bool Write(const void* object, HyperFile* file);
  static Bool Read(void* object, HyperFile* file, Int32 level);  // flag from level 2, bytes from 1
};

// The bytes of a built-in profile (372, 376, 620, otherwise the 664-byte sRGB profile) into a
// buffer of at least 664 bytes; returns the size and sets the description text.
Int32 BuildBuiltInProfile(Int32 selector, UInt8* out, const char** name);

// DateTimeData as custom type 1009398.
struct DateTimeHandlers {
  static void* TypeNew();
  static void TypeFree(void* object);
  static Bool TypeCopy(const void* source, void* destination, AliasTranslation* translation);
  static Int32 TypeCompare(const void* a, const void* b);
  static Bool TypeWrite(const void* object, HyperFile* file);
  static Bool TypeRead(void* object, HyperFile* file, Int32 level);
};

// UInt8 1 (layout version), then the 16 bytes as a memory block.
Bool WriteGuid(const GuidValue& guid, HyperFile* file);
// A UInt8 (the layout version, not used) and a memory block, of which at most 16 bytes are taken.
Bool ReadGuid(GuidValue* guid, HyperFile* file);

// Red, green, blue to hue (a fraction of a turn), saturation and value.
void RgbToHsv(Vector3* hsv, const Vector3& rgb);

}  // namespace scenelib
