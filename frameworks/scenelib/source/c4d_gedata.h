// The value variant (unit c4d_gedata) and the registry of custom data types.
#pragma once

#include <new>

#include "c4d_aliastrans.h"
#include "c4d_filename.h"
#include "c4d_guid.h"
#include "c4d_string.h"
#include "c4d_time.h"
#include "c4d_types.h"

namespace scenelib {

class HyperFile;
class ValueContainer;
class BaseLink;     // document model
class BaseList2D;   // document model

enum ValueTag : Int32 {
  kTagEmpty = 0,
  kTagPointer = 14,
  kTagInt32 = 15,
  kTagFloat = 19,
  kTagTime = 22,
  kTagVector = 23,
  kTagMatrix = 25,
  kTagInt64 = 26,
  kTagMemory = 128,
  kTagString = 130,
  kTagFilePath = 131,
  kTagContainer = 132,
  kTagLink = 133,
  kTagGuid = 256,
  kTagRawCustom = 257,
  kFirstCustomTypeId = 1000000,
};

// Custom data type ids of the value variant.
enum CustomTypeId : Int32 {
  kCustomColorGradient = 1000481,    // document model
  kCustomSplineCurve = 1009060,      // document model
  kCustomLinkList = 1009290,
  kCustomDateTime = 1009398,
  kCustomBlendLayers = 1011131,      // document model
  kCustomPreview = 1011153,
  kCustomReflectanceLayers = 1031184,  // document model
  kCustomColorProfile = 200000266,
  kCustomUnitScale = 200000275,
};

// The six handlers of a custom data type. Objects are opaque to the variant.
struct CustomDataHandlers {
  void* (*allocate)() = nullptr;
  void (*free)(void* object) = nullptr;
  Bool (*copy)(const void* source, void* destination, AliasTranslation* translation) = nullptr;
  Int32 (*compare)(const void* a, const void* b) = nullptr;  // 0 = equal
  Bool (*write)(const void* object, HyperFile* file) = nullptr;
  Bool (*read)(void* object, HyperFile* file, Int32 level) = nullptr;  // the reading side
};

// Registration point: the custom table declares every type id with its chunk level and whether
// its copy takes the alias translation; the handlers of the types of the document model (gradient,
// spline, link list, blend and reflectance layers) are supplied by the model through
// CompleteCustomDataType. A type without handlers cannot be made (InitType gives an empty value).
Bool CompleteCustomDataType(Int32 typeId, const CustomDataHandlers& handlers);
Bool IsKnownCustomDataType(Int32 typeId);           // declared in the table
Bool IsCustomDataTypeComplete(Int32 typeId);        // declared and with handlers
Int32 CustomDataChunkLevel(Int32 typeId);           // -1 for an id outside the table
const CustomDataHandlers* CustomDataTypeHandlers(Int32 typeId);  // null when not complete

// Registration point for links (tag 133): the document model supplies the operations.
struct LinkHandlers {
  BaseLink* (*make)() = nullptr;                                            // new, unlinked
  BaseLink* (*duplicate)(const BaseLink* link, AliasTranslation* translation) = nullptr;
  void (*destroy)(BaseLink* link) = nullptr;                                // destroys and frees
  Bool (*setTarget)(BaseLink* link, BaseList2D* node) = nullptr;
  BaseList2D* (*target)(const BaseLink* link) = nullptr;
  Bool (*write)(const BaseLink* link, HyperFile* file) = nullptr;
  Bool (*read)(BaseLink* link, HyperFile* file) = nullptr;  // the link's block, bound through the file
  // Optional: the bytes of the link's memory block (those that write puts after the block's head)
  // at `out` when they fit `capacity`, and their count; 0 when they do not fit (write then
  // writes the link). The container writer puts them straight into the file's buffer.
  Int64 (*encode)(const BaseLink* link, HyperFile* file, UInt8* out, Int64 capacity) = nullptr;
};
void RegisterLinkHandlers(const LinkHandlers& handlers);
const LinkHandlers& GetLinkHandlers();

// Tag 128: a memory block (Int64 size, owned bytes).
struct MemoryBlock {
  Int64 size = 0;
  UInt8* bytes = nullptr;
};

// Tag 257: a custom value of a type outside the table, as it stood in a file.
struct RawCustomData {
  Int32 typeId = 0;
  Int32 level = -1;  // -1: the bytes were dropped
  Int64 size = 0;
  UInt8* bytes = nullptr;  // the chunk's content through its end marker
};

// A tagged value. Numbers, vectors, times, GUIDs and texts live inside the value itself (a text's
// units in a buffer of their own); matrices, file names, memory blocks, containers, links and
// custom objects in an object that the value owns. Every kind may be moved bit by bit to another
// address (Swap, the container's storage): no payload points into the value.
class ValueVariant {
 public:
  ValueVariant() = default;
  ValueVariant(const ValueVariant& other);
  explicit ValueVariant(Int32 value) { StoreInt32(value); }
  explicit ValueVariant(Float64 value) { StoreFloat(value); }
  explicit ValueVariant(void* pointer);
  explicit ValueVariant(Int64 value);
  explicit ValueVariant(const Vector3& v) { StoreVector(v); }
  explicit ValueVariant(const Matrix4x3& m);
  explicit ValueVariant(const char* text);
  explicit ValueVariant(const Utf16String& text) { StoreString(text); }
  explicit ValueVariant(const FilePath& path) { StoreFilePath(path); }
  explicit ValueVariant(const TimeValue& time);
  explicit ValueVariant(const ValueContainer& container);
  explicit ValueVariant(const MemoryBlock& block);
  explicit ValueVariant(const GuidValue& guid);
  explicit ValueVariant(const BaseLink& link);
  ValueVariant(Int32 typeId, const void* customObject) { StoreCustomData(typeId, customObject); }
  static ValueVariant OfType(Int32 tag) {  // ValueVariant::ValueVariant(Int32 type)
    ValueVariant v;
    v.InitType(tag);
    return v;
  }
  ~ValueVariant() { Release(); }
  ValueVariant& operator=(const ValueVariant& other) { return Assign(other); }

  Bool InitType(Int32 tag);
  void Release();
  ValueVariant& Assign(const ValueVariant& other) {
    other.CopyTo(*this, nullptr);
    return *this;
  }
  // Deep copy into the destination. Copying a value onto itself keeps it.
  void CopyTo(ValueVariant& destination, AliasTranslation* translation) const;
  Bool Equals(const ValueVariant& other) const;
  static Bool Differs(const ValueVariant& a, const ValueVariant& b) { return !a.Equals(b); }
  void Swap(ValueVariant& other) {
    const Int32 t = tag_;
    const Payload p = payload_;
    tag_ = other.tag_;
    payload_ = other.payload_;
    other.tag_ = t;
    other.payload_ = p;
  }
  Int32 TypeTag() const { return tag_ == kTagRawCustom ? 0 : tag_; }
  Int32 RawTag() const { return tag_; }
  Bool IsEmpty() const { return tag_ == kTagEmpty; }
  Bool Write(HyperFile* file) const;
  // Reads a tagged value as Write wrote it. Custom types with a read handler are read into a new
  // object; other custom values are kept as raw bytes and written back unchanged. False (with the
  // file's error set) on a bad or truncated value; the value is then empty.
  Bool Read(HyperFile* file);

  // Accessors (the default for another kind).
  Bool AsBool() const { return tag_ == kTagInt32 && payload_.i32 != 0; }
  Int32 AsInt32() const;
  Int64 AsInt64() const { return tag_ == kTagInt64 ? payload_.i64 : 0; }
  Float64 AsFloat() const;
  const Vector3& AsVector() const;
  const Matrix4x3& AsMatrix() const;
  const Utf16String& AsString() const;
  const FilePath& AsFilePath() const;
  const TimeValue& AsTime() const;
  ValueContainer* AsContainer() const { return tag_ == kTagContainer ? static_cast<ValueContainer*>(payload_.p) : nullptr; }
  BaseLink* AsLink() const { return tag_ == kTagLink ? static_cast<BaseLink*>(payload_.p) : nullptr; }
  BaseList2D* LinkedNode() const;
  const MemoryBlock* AsMemory() const { return tag_ == kTagMemory ? static_cast<MemoryBlock*>(payload_.p) : nullptr; }
  const GuidValue* AsGuid() const { return tag_ == kTagGuid ? Inside<GuidValue>() : nullptr; }
  const RawCustomData* AsRawCustom() const {
    return tag_ == kTagRawCustom ? static_cast<RawCustomData*>(payload_.p) : nullptr;
  }
  void* AsPointer() const { return tag_ == kTagPointer ? payload_.p : nullptr; }
  void* PayloadOfType(Int32 tag) const;

  // Setters (reuse the held object when the kind is the same).
  void StoreInt32(Int32 value);
  void StoreFloat(Float64 value);
  void StoreInt64(Int64 value);
  void StoreVector(const Vector3& value);
  void StoreString(const Utf16String& value);
  void StoreFilePath(const FilePath& value);
  // On an empty value: the type's default object, then its copy handler from the given object.
  Bool StoreCustomData(Int32 typeId, const void* object);
  // The reading side's record of a custom type outside the table (copies the bytes).
  Bool StoreRawCustomData(Int32 typeId, Int32 level, const void* bytes, Int64 size);

 private:
  friend class HyperFile;  // the container writer encodes the numbers of its entries in place
  friend class ValueContainer;  // keeps an entry's key in the holder word
  union Payload {
    void* p;
    Int32 i32;
    Int64 i64;
    Float64 f;
    alignas(8) unsigned char bytes[24];  // a Vector3, TimeValue, GuidValue or Utf16String
  };
  // The kinds whose payload is plain bits, owning nothing.
  static bool PlainBits(Int32 tag) {
    return tag == kTagInt32 || tag == kTagFloat || tag == kTagEmpty || tag == kTagVector || tag == kTagInt64 ||
           tag == kTagTime || tag == kTagGuid || tag == kTagPointer;
  }
  // The kinds held inside the payload.
  static bool HeldInside(Int32 tag) {
    return tag == kTagVector || tag == kTagTime || tag == kTagGuid || tag == kTagString;
  }
  template <typename T>
  T* Inside() {
    static_assert(sizeof(T) <= sizeof(Payload) && alignof(T) <= alignof(Payload), "payload too small");
    return std::launder(reinterpret_cast<T*>(payload_.bytes));
  }
  template <typename T>
  const T* Inside() const {
    static_assert(sizeof(T) <= sizeof(Payload) && alignof(T) <= alignof(Payload), "payload too small");
    return std::launder(reinterpret_cast<const T*>(payload_.bytes));
  }

  Int32 tag_ = kTagEmpty;
  // Four bytes that the value's holder may use (a container keeps the entry's key here); the
  // value's own operations, copies and swaps included, never read or change them.
  Int32 holderWord_ = 0;
  Payload payload_ = {nullptr};
};

// The shared defaults of the accessors.
const ValueVariant& EmptyValue();

}  // namespace scenelib
