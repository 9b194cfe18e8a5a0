/*
 * Implements ValueVariant, a tagged value that holds small kinds (numbers, time, vector, GUID,
 * string) inside its payload bytes and larger ones (matrix, memory block, file path, container,
 * link, custom data) through an owned heap pointer. Custom types come from a fixed table whose
 * entries become usable only after CompleteCustomDataType supplies their handlers, and links work
 * only through handlers the document model registers; both lookups first call
 * EnsureModelRegistered. Changing kind frees the old payload through Release, and copies that need
 * a new payload build it before the old one is released. Write puts the tag before the payload and
 * Read reverses it, keeping custom chunks it cannot decode as raw bytes that Write emits again.
 */
#include "c4d_gedata.h"

#include <cmath>
#include <cstring>

#include "c4d_basecontainer.h"
#include "c4d_customdata.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

// --- custom table --------------------------------------------------------------------------------

namespace {
// One row per custom id: level is the chunk level Write uses, copyTakesTranslation says whether
// the copy handler gets the alias translation, and complete is set only once
// CompleteCustomDataType has stored the handlers.
struct CustomTypeEntry {
  Int32 id;
  Int32 level;
  bool copyTakesTranslation;
  bool complete;
  CustomDataHandlers handlers;
};

// The custom table, with the date-time type added.
CustomTypeEntry g_customTypes[] = {
    {kCustomColorGradient, 1, false, false, {}},  {kCustomSplineCurve, 9, false, false, {}},
    {kCustomLinkList, 2, true, false, {}},        {kCustomDateTime, 0, false, false, {}},
    {kCustomBlendLayers, 2, true, false, {}},     {kCustomPreview, 7, true, false, {}},
    {kCustomReflectanceLayers, 11, true, false, {}}, {kCustomColorProfile, 2, false, false, {}},
    {kCustomUnitScale, 0, false, false, {}},
};
// Linear lookup; EnsureModelRegistered runs first so handlers the document model registers are in
// place before any entry is inspected.
CustomTypeEntry* FindType(Int32 id) {
  EnsureModelRegistered();
  for (CustomTypeEntry& e : g_customTypes) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// Known but uncompleted ids count as missing here, so every caller that needs handlers treats them
// as unusable.
const CustomTypeEntry* CompleteType(Int32 id) {
  const CustomTypeEntry* e = FindType(id);
  return (e != nullptr && e->complete) ? e : nullptr;
}

LinkHandlers g_linkTable;

// The link operations, registered by the document model on first use.
const LinkHandlers& Links() {
  EnsureModelRegistered();
  return g_linkTable;
}

// Defaults returned by reference from the As accessors when the tag does not match; as function
// statics they stay valid however long the caller keeps the reference.
const Vector3& ZeroVector() {
  static const Vector3 v;
  return v;
}
const Matrix4x3& UnitMatrix() {
  static const Matrix4x3 m;
  return m;
}
const Utf16String& EmptyString() {
  static const Utf16String s;
  return s;
}
const FilePath& EmptyPath() {
  static const FilePath p;
  return p;
}
const TimeValue& ZeroTime() {
  static const TimeValue t;
  return t;
}

// Equal fields short-circuit; otherwise the floored cross products decide, so 1/2 and 2/4 match
// because 1*4 and 2*2 are both 4.
bool TimesEqual(const TimeValue& a, const TimeValue& b) {
  if (a.GetNumerator() == b.GetNumerator() && a.GetDenominator() == b.GetDenominator()) return true;
  return std::floor(a.GetNumerator() * b.GetDenominator()) == std::floor(b.GetNumerator() * a.GetDenominator());
}

// An empty source yields a block with no bytes; on failure nothing stays allocated and null is
// returned.
MemoryBlock* CopyBlock(const MemoryBlock& source) {
  MemoryBlock* block = NewObject<MemoryBlock>();
  if (block == nullptr) return nullptr;
  if (source.size > 0 && source.bytes != nullptr) {
    block->bytes = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(source.size)));
    if (block->bytes == nullptr) {
      DeleteObject(block);
      return nullptr;
    }
    std::memcpy(block->bytes, source.bytes, static_cast<size_t>(source.size));
    block->size = source.size;
  }
  return block;
}

void FreeBlock(MemoryBlock* block) {
  if (block == nullptr) return;
  FreeMemory(block->bytes);
  DeleteObject(block);
}

// Type id and level travel with the copied bytes so the record can be written back under them.
RawCustomData* CopyRaw(const RawCustomData& source) {
  RawCustomData* raw = NewObject<RawCustomData>();
  if (raw == nullptr) return nullptr;
  raw->typeId = source.typeId;
  raw->level = source.level;
  if (source.size > 0 && source.bytes != nullptr) {
    raw->bytes = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(source.size)));
    if (raw->bytes == nullptr) {
      DeleteObject(raw);
      return nullptr;
    }
    std::memcpy(raw->bytes, source.bytes, static_cast<size_t>(source.size));
    raw->size = source.size;
  }
  return raw;
}

void FreeRaw(RawCustomData* raw) {
  if (raw == nullptr) return;
  FreeMemory(raw->bytes);
  DeleteObject(raw);
}
}  // namespace

// Only ids already in the table can be completed, and allocate, free, copy, compare and write are
// required; read may be missing, in which case ReadCustom keeps the chunk as raw bytes. Calling
// again replaces the handlers.
Bool CompleteCustomDataType(Int32 typeId, const CustomDataHandlers& handlers) {
  CustomTypeEntry* e = FindType(typeId);
  if (e == nullptr || handlers.allocate == nullptr || handlers.free == nullptr || handlers.copy == nullptr ||
      handlers.compare == nullptr || handlers.write == nullptr) {
    return false;
  }
  e->handlers = handlers;
  e->complete = true;
  return true;
}

Bool IsKnownCustomDataType(Int32 typeId) { return FindType(typeId) != nullptr; }
Bool IsCustomDataTypeComplete(Int32 typeId) { return CompleteType(typeId) != nullptr; }
// -1 for an id outside the table; a known id reports its level even before it is complete.
Int32 CustomDataChunkLevel(Int32 typeId) {
  const CustomTypeEntry* e = FindType(typeId);
  return e != nullptr ? e->level : -1;
}
const CustomDataHandlers* CustomDataTypeHandlers(Int32 typeId) {
  const CustomTypeEntry* e = CompleteType(typeId);
  return e != nullptr ? &e->handlers : nullptr;
}

void RegisterLinkHandlers(const LinkHandlers& handlers) {
  EnsureModelRegistered();  // a later first registration never replaces an explicit one
  g_linkTable = handlers;
}
const LinkHandlers& GetLinkHandlers() { return Links(); }

const ValueVariant& EmptyValue() {
  static const ValueVariant empty;
  return empty;
}

// --- construction ----------------------------------------------------------------------------------

ValueVariant::ValueVariant(const ValueVariant& other) { other.CopyTo(*this, nullptr); }

// The pointer is stored as is; Release never frees it.
ValueVariant::ValueVariant(void* pointer) {
  tag_ = kTagPointer;
  payload_.p = pointer;
}

ValueVariant::ValueVariant(Int64 value) { StoreInt64(value); }

ValueVariant::ValueVariant(const Matrix4x3& m) {
  // If the matrix cannot be allocated the variant holds nothing.
  if (InitType(kTagMatrix)) *static_cast<Matrix4x3*>(payload_.p) = m;
}

ValueVariant::ValueVariant(const char* text) {
  Utf16String s(text, kEncodingCodeTable);
  StoreString(s);
}

ValueVariant::ValueVariant(const TimeValue& time) {
  tag_ = kTagTime;
  new (payload_.bytes) TimeValue(time);
}

ValueVariant::ValueVariant(const ValueContainer& container) {
  // Cloned without alias translation; a failed clone stores nothing.
  ValueContainer* copy = container.Clone(nullptr);
  if (copy != nullptr) {
    tag_ = kTagContainer;
    payload_.p = copy;
  }
}

ValueVariant::ValueVariant(const MemoryBlock& block) {
  MemoryBlock* copy = CopyBlock(block);
  if (copy != nullptr) {
    tag_ = kTagMemory;
    payload_.p = copy;
  }
}

ValueVariant::ValueVariant(const GuidValue& guid) {
  tag_ = kTagGuid;
  new (payload_.bytes) GuidValue(guid);
}

ValueVariant::ValueVariant(const BaseLink& link) {
  // Without the model's duplicate handler no link can be held.
  if (Links().duplicate == nullptr) return;
  BaseLink* copy = Links().duplicate(&link, nullptr);
  if (copy != nullptr) {
    tag_ = kTagLink;
    payload_.p = copy;
  }
}

Bool ValueVariant::InitType(Int32 tag) {
  Release();
  // Ids 3, 7, 12 and 400006001 are folded into the vector, string and Int32 tags, so the tag
  // stored is the folded one.
  if (tag == 3) tag = kTagVector;
  if (tag == 7 || tag == 12) tag = kTagString;
  if (tag == 400006001) tag = kTagInt32;
  tag_ = tag;
  // Inline kinds are constructed in the payload bytes and always succeed; heap kinds are allocated
  // below and fail when allocation does.
  payload_.p = nullptr;
  switch (tag) {
    case kTagEmpty:
    case kTagPointer:
    // A raw custom tag gets no record here; StoreRawCustomData builds one with CopyRaw.
    case kTagRawCustom: return true;
    case kTagInt32: payload_.i32 = 0; return true;
    case kTagFloat: payload_.f = 0.0; return true;
    case kTagInt64: payload_.i64 = 0; return true;
    case kTagTime: new (payload_.bytes) TimeValue(); return true;
    case kTagVector: new (payload_.bytes) Vector3(); return true;
    case kTagGuid: new (payload_.bytes) GuidValue(); return true;
    case kTagString: new (payload_.bytes) Utf16String(); return true;
    case kTagMatrix: payload_.p = NewObject<Matrix4x3>(); break;
    case kTagMemory: payload_.p = NewObject<MemoryBlock>(); break;
    case kTagFilePath: payload_.p = NewObject<FilePath>(); break;
    case kTagContainer: payload_.p = NewObject<ValueContainer>(); break;
    case kTagLink: payload_.p = Links().make != nullptr ? Links().make() : nullptr; break;
    default:
      // A custom id without completed handlers allocates nothing, so the check below empties the
      // variant and returns false.
      if (tag >= kFirstCustomTypeId) {
        const CustomTypeEntry* e = CompleteType(tag);
        payload_.p = e != nullptr ? e->handlers.allocate() : nullptr;
        break;
      }
      return true;  // a tag that names no kind: no payload
  }
  // A heap kind whose allocation failed leaves the variant empty instead of tagged with a null
  // payload.
  if (payload_.p == nullptr) {
    tag_ = kTagEmpty;
    return false;
  }
  return true;
}

void ValueVariant::Release() {
  // The pointer is taken before the switch; DeleteObject receives this local by reference.
  void* p = payload_.p;
  switch (tag_) {
    case kTagEmpty:
    case kTagPointer:
    case kTagInt32:
    case kTagFloat:
    case kTagInt64:
    case kTagTime:
    case kTagVector:
    case kTagGuid: break;  // nothing owned
    // A string lives in the payload bytes, so only its destructor runs.
    case kTagString: Inside<Utf16String>()->~Utf16String(); break;
    case kTagMatrix: DeleteObject(reinterpret_cast<Matrix4x3*&>(p)); break;
    case kTagFilePath: DeleteObject(reinterpret_cast<FilePath*&>(p)); break;
    case kTagContainer: DeleteObject(reinterpret_cast<ValueContainer*&>(p)); break;
    case kTagMemory: FreeBlock(static_cast<MemoryBlock*>(p)); break;
    case kTagRawCustom: FreeRaw(static_cast<RawCustomData*>(p)); break;
    case kTagLink:
      if (p != nullptr && Links().destroy != nullptr) Links().destroy(static_cast<BaseLink*>(p));
      break;
    default:
      // Custom payloads go back through the type's own free handler.
      if (tag_ >= kFirstCustomTypeId && p != nullptr) {
        const CustomTypeEntry* e = CompleteType(tag_);
        if (e != nullptr) e->handlers.free(p);
      }
      break;
  }
  // The variant always ends empty, so a second Release frees nothing.
  tag_ = kTagEmpty;
  payload_.p = nullptr;
}

// --- copy ------------------------------------------------------------------------------------------

void ValueVariant::CopyTo(ValueVariant& destination, AliasTranslation* translation) const {
  if (&destination == this) return;  // a value copied onto itself keeps it
  if (PlainBits(tag_) && PlainBits(destination.tag_)) {  // nothing owned on either side
    destination.tag_ = tag_;
    destination.payload_ = payload_;
    return;
  }
  // Same kind: the destination's existing object is reused in place. Links are excluded and always
  // go through the duplicate handler below.
  if (tag_ == destination.tag_ && tag_ != kTagLink) {
    void* dst = destination.payload_.p;
    const void* src = payload_.p;
    switch (tag_) {
      case kTagEmpty: return;
      case kTagPointer:
      case kTagInt32:
      case kTagFloat:
      case kTagInt64:
      case kTagTime:
      case kTagGuid:
      case kTagVector: destination.payload_ = payload_; return;  // plain bits
      case kTagMatrix: *static_cast<Matrix4x3*>(dst) = *static_cast<const Matrix4x3*>(src); return;
      case kTagString:
        // A text that could not be copied whole leaves the destination empty.
        if (destination.Inside<Utf16String>()->Assign(*Inside<Utf16String>()).Length() != Inside<Utf16String>()->Length()) {
          destination.Release();
        }
        return;
      case kTagFilePath: static_cast<FilePath*>(dst)->Assign(*static_cast<const FilePath*>(src)); return;
      default: break;  // memory, container, raw and custom: below
    }
    // Custom data is copied into the destination's existing object, with the translation only when
    // the table marks the type as taking it; any failure empties the destination rather than
    // leaving a half copy.
    if (tag_ >= kFirstCustomTypeId) {
      const CustomTypeEntry* e = CompleteType(tag_);
      if (e == nullptr || src == nullptr || dst == nullptr ||
          !e->handlers.copy(src, dst, e->copyTakesTranslation ? translation : nullptr)) {
        destination.Release();
      }
      return;
    }
    // Memory, container and raw custom data are never copied in place and fall through to a fresh
    // copy.
    if (tag_ != kTagMemory && tag_ != kTagContainer && tag_ != kTagRawCustom) return;  // tags without payload
  }
  // A new payload first, then the destination's old one is released (no free before the copy).
  ValueVariant fresh;
  // Each case fills fresh only on success; when copying fails fresh stays empty and the
  // destination ends empty below.
  switch (tag_) {
    case kTagEmpty: break;
    case kTagPointer:
    case kTagInt32:
    case kTagFloat:
    case kTagInt64:
    case kTagTime:
    case kTagGuid:
    case kTagVector:
      fresh.tag_ = tag_;
      fresh.payload_ = payload_;
      break;
    case kTagMatrix:
      if (fresh.InitType(tag_)) std::memcpy(fresh.payload_.p, payload_.p, sizeof(Matrix4x3));
      break;
    case kTagMemory:
      if (MemoryBlock* b = CopyBlock(*static_cast<const MemoryBlock*>(payload_.p))) {
        fresh.tag_ = kTagMemory;
        fresh.payload_.p = b;
      }
      break;
    case kTagString:
      new (fresh.payload_.bytes) Utf16String(*Inside<Utf16String>());
      fresh.tag_ = kTagString;
      // A string copy shorter than its source counts as failed.
      if (fresh.Inside<Utf16String>()->Length() != Inside<Utf16String>()->Length()) fresh.Release();
      break;
    case kTagFilePath:
      if (FilePath* f = NewObject<FilePath>(*static_cast<const FilePath*>(payload_.p))) {
        fresh.tag_ = kTagFilePath;
        fresh.payload_.p = f;
      }
      break;
    case kTagContainer:
      // Unlike the container constructor, the clone here receives the caller's translation.
      if (ValueContainer* c = static_cast<const ValueContainer*>(payload_.p)->Clone(translation)) {
        fresh.tag_ = kTagContainer;
        fresh.payload_.p = c;
      }
      break;
    case kTagLink:
      if (payload_.p != nullptr && Links().duplicate != nullptr) {
        if (BaseLink* l = Links().duplicate(static_cast<const BaseLink*>(payload_.p), translation)) {
          fresh.tag_ = kTagLink;
          fresh.payload_.p = l;
        }
      }
      break;
    case kTagRawCustom:
      if (RawCustomData* r = CopyRaw(*static_cast<const RawCustomData*>(payload_.p))) {
        fresh.tag_ = kTagRawCustom;
        fresh.payload_.p = r;
      }
      break;
    default:
      if (tag_ >= kFirstCustomTypeId) {
        const CustomTypeEntry* e = CompleteType(tag_);
        if (e != nullptr && payload_.p != nullptr && fresh.InitType(tag_) &&
            !e->handlers.copy(payload_.p, fresh.payload_.p, e->copyTakesTranslation ? translation : nullptr)) {
          fresh.Release();
        }
      }
      break;  // any other tag: the destination stays empty
  }
  // Only now is the old payload freed, so a source held inside the destination's container was
  // still intact while copied. Ownership moves over and fresh is emptied so it frees nothing.
  destination.Release();
  destination.tag_ = fresh.tag_;
  destination.payload_ = fresh.payload_;
  fresh.tag_ = kTagEmpty;
  fresh.payload_.p = nullptr;
}

// --- compare ---------------------------------------------------------------------------------------

Bool ValueVariant::Equals(const ValueVariant& b) const {
  switch (tag_) {
    case kTagPointer: return b.tag_ == kTagPointer && b.payload_.p == payload_.p;
    case kTagInt32:
      // Int32 and Float compare across kinds by widening: Int32 5 equals Float 5.0.
      return (b.tag_ == kTagInt32 && b.payload_.i32 == payload_.i32) ||
             (b.tag_ == kTagFloat && b.payload_.f == static_cast<Float64>(payload_.i32));
    case kTagFloat:
      return (b.tag_ == kTagFloat && b.payload_.f == payload_.f) ||
             (b.tag_ == kTagInt32 && static_cast<Float64>(b.payload_.i32) == payload_.f);
    case kTagTime:
      return b.tag_ == kTagTime && TimesEqual(*Inside<TimeValue>(), *b.Inside<TimeValue>());
    case kTagVector: return b.tag_ == kTagVector && *Inside<Vector3>() == *b.Inside<Vector3>();
    case kTagMatrix:
      return b.tag_ == kTagMatrix && *static_cast<Matrix4x3*>(payload_.p) == *static_cast<Matrix4x3*>(b.payload_.p);
    case kTagInt64: return b.tag_ == kTagInt64 && b.payload_.i64 == payload_.i64;
    case kTagMemory:
      return b.tag_ == kTagMemory && static_cast<MemoryBlock*>(payload_.p)->size == static_cast<MemoryBlock*>(b.payload_.p)->size;
    case kTagString:
      return b.tag_ == kTagString && StringsEqual(*Inside<Utf16String>(), *b.Inside<Utf16String>());
    case kTagFilePath:
      // File paths compare by text ignoring case, regardless of any memory attachment.
      return b.tag_ == kTagFilePath && static_cast<FilePath*>(payload_.p)->Text().EqualsIgnoringCase(
                                           static_cast<FilePath*>(b.payload_.p)->Text());
    case kTagContainer:
      return b.tag_ == kTagContainer && static_cast<ValueContainer*>(payload_.p)->Equals(*static_cast<ValueContainer*>(b.payload_.p));
    // Two links are equal when they resolve to the same node, which includes two that resolve to
    // none.
    case kTagLink: return b.tag_ == kTagLink && LinkedNode() == b.LinkedNode();
    default:
      if (tag_ >= kFirstCustomTypeId && b.tag_ == tag_) {
        const CustomTypeEntry* e = CompleteType(tag_);
        // Same-id custom values are equal when the compare handler returns 0; an incomplete type
        // compares unequal.
        return e != nullptr && e->handlers.compare(payload_.p, b.payload_.p) == 0;
      }
      return false;  // empty, GUID, raw records, ids outside the table
  }
}

// --- accessors and setters -------------------------------------------------------------------------

Int32 ValueVariant::AsInt32() const {
  if (tag_ == kTagInt32) return payload_.i32;
  if (tag_ == kTagFloat) {
    const Float64 f = payload_.f;
    // NaN fails f == f and maps to 0; out-of-range values saturate, and the rest truncate toward
    // zero, so 2.9 gives 2 and -2.9 gives -2.
    if (!(f == f)) return 0;
    if (f >= 2147483647.0) return INT32_MAX;
    if (f <= -2147483648.0) return INT32_MIN;
    return static_cast<Int32>(f);
  }
  return 0;
}

Float64 ValueVariant::AsFloat() const {
  if (tag_ == kTagFloat) return payload_.f;
  // Int32 widens exactly; any other kind reads as 0.0.
  if (tag_ == kTagInt32) return payload_.i32;
  return 0.0;
}

// A reference into the payload is invalidated by the next store or release of this variant.
const Vector3& ValueVariant::AsVector() const {
  return tag_ == kTagVector ? *Inside<Vector3>() : ZeroVector();
}
const Matrix4x3& ValueVariant::AsMatrix() const {
  return tag_ == kTagMatrix ? *static_cast<Matrix4x3*>(payload_.p) : UnitMatrix();
}
const Utf16String& ValueVariant::AsString() const {
  return tag_ == kTagString ? *Inside<Utf16String>() : EmptyString();
}
const FilePath& ValueVariant::AsFilePath() const {
  return tag_ == kTagFilePath ? *static_cast<FilePath*>(payload_.p) : EmptyPath();
}
const TimeValue& ValueVariant::AsTime() const {
  return tag_ == kTagTime ? *Inside<TimeValue>() : ZeroTime();
}

BaseList2D* ValueVariant::LinkedNode() const {
  // Null when the variant is no link, holds none, or the model registered no target handler.
  if (tag_ != kTagLink || payload_.p == nullptr || Links().target == nullptr) return nullptr;
  return Links().target(static_cast<BaseLink*>(payload_.p));
}

// Gives handlers the place of the value: the union for numeric kinds, the payload bytes for kinds
// held inside, the heap object otherwise; a tag other than the held one gives null.
void* ValueVariant::PayloadOfType(Int32 tag) const {
  if (tag != tag_) return nullptr;
  switch (tag_) {
    case kTagEmpty: return nullptr;
    case kTagInt32:
    case kTagFloat:
    case kTagInt64: return const_cast<Payload*>(&payload_);
    default: return HeldInside(tag_) ? const_cast<unsigned char*>(payload_.bytes) : payload_.p;
  }
}

void ValueVariant::StoreInt32(Int32 value) {
  if (tag_ != kTagInt32) Release();
  tag_ = kTagInt32;
  // The full pointer width is cleared first so no bytes of an earlier value remain beside the
  // 32-bit one.
  payload_.p = nullptr;
  payload_.i32 = value;
}

void ValueVariant::StoreFloat(Float64 value) {
  if (tag_ != kTagFloat) Release();
  tag_ = kTagFloat;
  payload_.f = value;
}

void ValueVariant::StoreInt64(Int64 value) {
  if (tag_ != kTagInt64) Release();
  tag_ = kTagInt64;
  payload_.i64 = value;
}

void ValueVariant::StoreVector(const Vector3& value) {
  const Vector3 v = value;  // value may live in what the release frees
  if (tag_ != kTagVector) {
    Release();
    tag_ = kTagVector;
  }
  new (payload_.bytes) Vector3(v);
}

void ValueVariant::StoreString(const Utf16String& value) {
  // Same kind: assigned in place; a shorter result signals failed allocation and empties the
  // variant.
  if (tag_ == kTagString) {
    const Int32 length = value.Length();
    if (Inside<Utf16String>()->Assign(value).Length() != length) Release();  // no memory: empty
    return;
  }
  ValueVariant fresh;  // the copy before the release: value may live in this
  new (fresh.payload_.bytes) Utf16String(value);
  fresh.tag_ = kTagString;
  if (fresh.Inside<Utf16String>()->Length() != value.Length()) fresh.Release();  // no memory: empty
  // Swap puts the copy in place and hands the old value to fresh.
  Swap(fresh);
}

void ValueVariant::StoreFilePath(const FilePath& value) {
  if (tag_ == kTagFilePath) {
    // Assign on the held path shares a write target's slot or copies a read source's fields, as
    // FilePath::Assign does.
    static_cast<FilePath*>(payload_.p)->Assign(value);
    return;
  }
  // Allocated before Release since value may live inside this; if allocation fails the variant is
  // left empty.
  FilePath* copy = NewObject<FilePath>(value);
  Release();
  if (copy == nullptr) return;
  tag_ = kTagFilePath;
  payload_.p = copy;
}

Bool ValueVariant::StoreCustomData(Int32 typeId, const void* object) {
  const CustomTypeEntry* e = CompleteType(typeId);
  // An unknown or incomplete id, a null object or a failed copy all leave the variant empty and
  // return false.
  if (e == nullptr || object == nullptr) {
    Release();
    return false;
  }
  ValueVariant fresh;
  // The copy handler gets no translation here.
  if (!fresh.InitType(typeId) || !e->handlers.copy(object, fresh.payload_.p, nullptr)) {
    Release();
    return false;
  }
  Release();
  tag_ = fresh.tag_;
  payload_ = fresh.payload_;
  fresh.tag_ = kTagEmpty;
  fresh.payload_.p = nullptr;
  return true;
}

// The bytes are copied, so the caller keeps its buffer; when CopyRaw fails the variant ends empty.
Bool ValueVariant::StoreRawCustomData(Int32 typeId, Int32 level, const void* bytes, Int64 size) {
  RawCustomData source;
  source.typeId = typeId;
  source.level = level;
  source.size = size;
  source.bytes = static_cast<UInt8*>(const_cast<void*>(bytes));
  RawCustomData* raw = CopyRaw(source);
  Release();
  if (raw == nullptr) return false;
  tag_ = kTagRawCustom;
  payload_.p = raw;
  return true;
}

// --- write -----------------------------------------------------------------------------------------

Bool ValueVariant::Write(HyperFile* file) const {
  if (file == nullptr) return false;
  // A raw record goes out under its own type id and level, so a custom chunk that could not be
  // decoded is written back as it was kept; level -1 writes only the chunk end.
  if (tag_ == kTagRawCustom) {
    const RawCustomData* raw = static_cast<const RawCustomData*>(payload_.p);
    if (!file->WriteInt32(raw->typeId) || !file->WriteChunkStart(0, raw->level)) return false;
    if (raw->level == -1) return file->WriteChunkEnd();
    return file->WriteBlock(raw->size > 0 ? raw->bytes : nullptr, raw->size, false);
  }
  // Every other kind writes its tag first; Read switches on this tag.
  if (!file->WriteInt32(tag_)) return false;
  switch (tag_) {
    case kTagInt32: return file->WriteInt32(payload_.i32);
    case kTagFloat: return file->WriteFloat(payload_.f);
    case kTagTime: return file->WriteTime(*Inside<TimeValue>());
    case kTagVector: return file->WriteVector(*Inside<Vector3>());
    case kTagMatrix: return file->WriteMatrix(*static_cast<Matrix4x3*>(payload_.p));
    case kTagInt64: return file->WriteInt64(payload_.i64);
    case kTagMemory: {
      const MemoryBlock* b = static_cast<const MemoryBlock*>(payload_.p);
      return file->WriteMemory(b->bytes, b->size);
    }
    case kTagString: return file->WriteString(*Inside<Utf16String>());
    case kTagFilePath: return file->WriteFilePath(*static_cast<FilePath*>(payload_.p));
    case kTagContainer:
      // A container variant without a container writes the tag alone and succeeds.
      return payload_.p == nullptr || file->WriteContainer(*static_cast<ValueContainer*>(payload_.p));
    case kTagLink:
      // Without the model's write handler a link cannot be written and Write fails.
      return Links().write != nullptr && Links().write(static_cast<const BaseLink*>(payload_.p), file);
    default:
      if (tag_ >= kFirstCustomTypeId) {
        const CustomTypeEntry* e = CompleteType(tag_);
        if (e == nullptr) return false;
        // Custom data is framed in a chunk at the table's level, with the handler writing the
        // body.
        if (!file->WriteChunkStart(0, e->level)) return false;
        if (!e->handlers.write(payload_.p, file)) return false;
        return file->WriteChunkEnd();
      }
      return true;  // 0, 14, 256 and tags without a kind: the tag alone
  }
}

}  // namespace scenelib

// --- read ------------------------------------------------------------------------------------------

namespace scenelib {

namespace {
// Reads one custom value whose tag is already consumed; the chunk header supplies the level the
// data was written at.
bool ReadCustom(ValueVariant* value, Int32 tag, HyperFile* file) {
  Int32 marker = 0;
  Int32 chunkId = 0;
  Int32 level = 0;
  if (!file->ReadMarker(&marker)) return false;
  // Custom data must start with a chunk; anything else is a value type error.
  if (marker != kHfChunkStart) {
    file->SetError(kHfErrorValueType);
    return false;
  }
  if (!file->ReadChunkHeader(&chunkId, &level)) return false;
  const CustomDataHandlers* handlers = CustomDataTypeHandlers(tag);
  // Without completed handlers or a read handler the body is kept as raw bytes with tag and level
  // for Write to emit again; the temporary buffer is freed once StoreRawCustomData has copied it.
  if (handlers == nullptr || handlers->read == nullptr) {
    UInt8* bytes = nullptr;
    Int64 size = 0;
    if (!file->ReadChunkAsBlock(&bytes, &size, false)) return false;
    const bool ok = value->StoreRawCustomData(tag, level, bytes, size);
    FreeMemory(bytes);
    if (!ok) file->SetError(kHfErrorOutOfMemory);
    return ok;
  }
  // Nesting is entered before the handler runs and left on every path after it.
  if (!file->EnterNesting()) return false;
  bool ok = value->InitType(tag);
  if (!ok) file->SetError(kHfErrorOutOfMemory);
  // PayloadOfType gives the handler the object InitType just allocated.
  ok = ok && handlers->read(value->PayloadOfType(tag), file, level);
  file->LeaveNesting();
  if (!ok) {
    file->SetError(kHfErrorBadData);  // keeps an error the handler recorded first
    return false;
  }
  // Whatever the handler left unread in the chunk is skipped, so the next value starts in the
  // right place.
  return file->SkipToChunkEnd();
}
}  // namespace

Bool ValueVariant::Read(HyperFile* file) {
  // Released first, so a failed read always leaves the variant empty.
  Release();
  if (file == nullptr) return false;
  Int32 tag = 0;
  if (!file->ReadInt32(&tag)) return false;
  bool ok = true;
  switch (tag) {
    case kTagEmpty:
    case kTagPointer: return true;  // a bare pointer is never stored in a file
    case kTagGuid:  // the tag alone stands for a cleared GUID
      ok = InitType(kTagGuid);
      break;
    // Each kind is initialised before its payload is read in place; a failed InitType skips the
    // read.
    case kTagInt32: ok = InitType(tag) && file->ReadInt32(&payload_.i32); break;
    case kTagFloat: ok = InitType(tag) && file->ReadFloat(&payload_.f); break;
    case kTagInt64: ok = InitType(tag) && file->ReadInt64(&payload_.i64); break;
    case kTagTime: ok = InitType(tag) && file->ReadTime(Inside<TimeValue>()); break;
    case kTagVector: ok = InitType(tag) && file->ReadVector(Inside<Vector3>()); break;
    case kTagMatrix: ok = InitType(tag) && file->ReadMatrix(static_cast<Matrix4x3*>(payload_.p)); break;
    case kTagString: ok = InitType(tag) && file->ReadString(Inside<Utf16String>()); break;
    case kTagFilePath: ok = InitType(tag) && file->ReadFilePath(static_cast<FilePath*>(payload_.p)); break;
    case kTagMemory: {
      ok = InitType(tag);
      MemoryBlock* block = static_cast<MemoryBlock*>(payload_.p);
      ok = ok && file->ReadMemory(&block->bytes, &block->size);
      break;
    }
    case kTagContainer:
      ok = InitType(kTagContainer) && file->ReadContainer(static_cast<ValueContainer*>(payload_.p), true);
      break;
    case kTagLink:
      // Without the read handler, or when no link can be made, the stored data is still consumed
      // so the file stays in step, then dropped.
      if (Links().read == nullptr || !InitType(kTagLink)) {
        UInt8* bytes = nullptr;
        Int64 size = 0;
        ok = file->ReadMemory(&bytes, &size);  // without the document model the link is dropped
        FreeMemory(bytes);
        Release();
        return ok;
      }
      ok = Links().read(static_cast<BaseLink*>(payload_.p), file);
      break;
    default:
      if (tag >= kFirstCustomTypeId) {
        ok = ReadCustom(this, tag, file);
        break;
      }
      // An id below the custom range that names no kind cannot be skipped, so the read fails with
      // a value type error.
      file->SetError(kHfErrorValueType);
      ok = false;
      break;
  }
  if (!ok) {
    if (file->GetError() == 0) file->SetError(kHfErrorOutOfMemory);  // only an allocation fails silently
    Release();
  }
  return ok;
}

}  // namespace scenelib
