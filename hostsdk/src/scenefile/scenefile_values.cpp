// The host's decoding of values, containers, parameter ids and custom data types from a parsed
// scene file tree (c4d_scenefile.h).
#include <cinttypes>
#include <cstdio>
#include <new>

#include "c4d_scenefile.h"
#include "c4d_scenefile_material.h"

namespace scenefile {

namespace {
// Formats up to two 64-bit integers into a message; snprintf cuts off anything past the 199
// characters the buffer leaves room for.
std::string Text(const char* fmt, int64_t a, int64_t b = 0) {
  char text[200];
  std::snprintf(text, sizeof text, fmt, a, b);
  return text;
}
// Limit on how many container decodes may be open at once on one thread; DecodeContainerImpl
// refuses a chunk when this many are already open.
constexpr int kMaxContainerDepth = 128;
// Per-thread count of containers being decoded, so threads decoding at the same time each have
// their own limit.
thread_local int g_depth = 0;

// Raises the per-thread depth for its lifetime and lowers it on destruction, so every return path
// and a thrown bad_alloc leave the count balanced.
struct DepthGuard {
  DepthGuard() { ++g_depth; }
  ~DepthGuard() { --g_depth; }
};
}  // namespace

// Records only the first failure: once error_ reports failed, later calls change nothing, and a
// null error_ records nothing. It always returns false so callers can write return Fail(...).
// Every failure is stored as kTypeMismatch, out-of-memory ones included, with the message prefixed
// by its offset, e.g. "offset 42: ...".
bool ValueCursor::Fail(uint64_t offset, const std::string& text) {
  if (error_ != nullptr && !error_->failed()) {
    error_->kind = ErrorKind::kTypeMismatch;
    error_->offset = offset;
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "offset %" PRIu64 ": ", offset);
    error_->message = prefix + text;
  }
  return false;
}

// Returns the next value only if it has the requested type, and then advances past it; on a
// mismatch the index stays put and nullptr comes back. Past the last value the error points at
// end_, the offset the cursor was built with.
const Value* ValueCursor::Take(uint8_t type, const char* what) {
  if (AtEnd()) {
    Fail(end_, std::string("expected ") + what + " (" + TypeName(type) + ") but the chunk ends");
    return nullptr;
  }
  const Value& v = values_[index_];
  if (v.type != type) {
    Fail(v.offset, std::string("expected ") + what + " (" + TypeName(type) + ") but found " + TypeName(v.type));
    return nullptr;
  }
  ++index_;
  return &v;
}

bool ValueCursor::TakeInt32(int32_t* out, const char* what) {
  const Value* v = Take(kInt32, what);
  if (v == nullptr) return false;
  *out = static_cast<int32_t>(v->integer);
  return true;
}

bool DecodeContainerImpl(const Value& chunk, SceneContainer* container, Error* error);
CustomValueDecoder FindCustomValueDecoder(int32_t typeId);  // scenefile_document.cpp
bool DecodeCustomDataImpl(int32_t typeId, const Value& chunk, SceneValue* value, Error* error);

// Turns an allocation failure while copying bytes, text or nested containers into an ordinary
// decode error, placed at the value the cursor stopped on, or at end_ when none remains.
bool ValueCursor::TakeValue(SceneValue* value) {
  try {
    return TakeValueImpl(value);
  } catch (const std::bad_alloc&) {
    return Fail(Peek() != nullptr ? Peek()->offset : end_, "out of memory");
  }
}

// Reads a type tag and then the payload that tag calls for, copying it into the matching
// SceneValue field. The tag and its offset are stored before the payload, so they stay set even
// when the payload fails.
bool ValueCursor::TakeValueImpl(SceneValue* value) {
  const Value* tagValue = Take(kInt32, "a value's type tag");
  if (tagValue == nullptr) return false;
  const int32_t tag = static_cast<int32_t>(tagValue->integer);
  value->tag = tag;
  value->offset = tagValue->offset;
  const Value* v = nullptr;
  switch (tag) {
    // These tags carry no payload after the tag.
    case 0:
    case 14:
    case 256: return true;
    case 15:
      if ((v = Take(kInt32, "an Int32 value")) == nullptr) return false;
      value->integer = v->integer;
      return true;
    case 26:
      if ((v = Take(kInt64, "an Int64 value")) == nullptr) return false;
      value->integer = v->integer;
      return true;
    case 19:
      if ((v = Take(kFloat, "a Float value")) == nullptr) return false;
      value->numbers = v->numbers();
      return true;
    case 22:
      if ((v = Take(kTime, "a time value")) == nullptr) return false;
      value->numbers = v->numbers();
      return true;
    case 23:
      if ((v = Take(kVector, "a vector value")) == nullptr) return false;
      value->numbers = v->numbers();
      return true;
    case 25:
      if ((v = Take(kMatrix, "a matrix value")) == nullptr) return false;
      value->numbers = v->numbers();
      return true;
    case 128:
    // Both tags accept either a large-memory value or an ordinary memory value, chosen by peeking
    // at the next value's type; only the error wording differs for 133.
    case 133: {
      const Value* p = Peek();
      if (p != nullptr && p->type == kLargeMemory) {
        v = Take(kLargeMemory, "a memory value");
      } else {
        v = Take(kMemory, tag == 133 ? "a link's memory block" : "a memory value");
      }
      if (v == nullptr) return false;
      value->bytes = v->bytes().ToVector();
      return true;
    }
    case 130:
      if ((v = Take(kString, "a string value")) == nullptr) return false;
      value->text = v->text();
      return true;
    case 131:
      if ((v = Take(kFilePath, "a file name value")) == nullptr) return false;
      value->text = v->text();
      return true;
    case 132: {
      // A nested container recurses through DecodeContainerImpl, which shares the per-thread depth
      // count, so deep nesting stops at kMaxContainerDepth; the new container is attached only
      // after it decodes fully.
      if ((v = Take(kChunkStart, "a container chunk")) == nullptr) return false;
      auto sub = std::make_shared<SceneContainer>();
      if (!DecodeContainerImpl(*v, sub.get(), error_)) return false;
      value->container = std::move(sub);
      return true;
    }
    default:
      // Tags from 1000000 up name custom data types. Their payload is a chunk whose id must be 0,
      // and its level and raw children are stored before type-specific decoding, so the raw form
      // stays in the value even for type ids no decoder handles.
      if (tag >= 1000000) {
        if ((v = Take(kChunkStart, "a custom value's chunk")) == nullptr) return false;
        if (v->integer != 0) return Fail(v->offset, Text("custom value chunk id %" PRId64 " is not 0", v->integer));
        value->customLevel = v->level();
        value->customContent = v->children();
        return DecodeCustomDataImpl(tag, *v, value, error_);
      }
      return Fail(tagValue->offset, Text("value type tag %" PRId64 " is not known", tag));
  }
}

// Public entry point: a bad_alloc anywhere in the container's decoding becomes an error at the
// chunk's start offset.
bool DecodeContainer(const Value& chunk, SceneContainer* container, Error* error) {
  try {
    return DecodeContainerImpl(chunk, container, error);
  } catch (const std::bad_alloc&) {
    ValueCursor fail(chunk.children(), chunk.offset, error);
    return fail.Fail(chunk.offset, "out of memory");
  }
}

// Expects chunk 132 with level at least 1, holding an Int32 container id followed by key/value
// pairs until the chunk ends. Entries keep file order, and duplicate keys are all kept. A chunk
// with no children fails because the id is required.
bool DecodeContainerImpl(const Value& chunk, SceneContainer* container, Error* error) {
  // This cursor only reports errors at the chunk's start; the decoding cursor below ends at
  // endOffset, so running out of values is reported at the chunk's end.
  ValueCursor fail(chunk.children(), chunk.offset, error);
  if (chunk.type != kChunkStart || chunk.integer != 132) {
    return fail.Fail(chunk.offset, "a container must be chunk 132");
  }
  // The check runs before the guard increments, so at most kMaxContainerDepth containers can be
  // open at once; the guard undoes its increment when this call returns.
  if (g_depth >= kMaxContainerDepth) return fail.Fail(chunk.offset, "containers nested too deep");
  DepthGuard guard;
  if (chunk.level() < 1) return fail.Fail(chunk.offset, Text("container chunk level %" PRId64 " is below 1", chunk.level()));
  ValueCursor cursor(chunk.children(), chunk.endOffset(), error);
  int32_t id = -1;
  if (!cursor.TakeInt32(&id, "the container id")) return false;
  container->id = id;
  while (!cursor.AtEnd()) {
    int32_t key = 0;
    // Each entry is a key followed by a full tagged value; a chunk that stops right after a key
    // fails in TakeValue.
    if (!cursor.TakeInt32(&key, "an entry key")) return false;
    SceneValue value;
    if (!cursor.TakeValue(&value)) return false;
    container->entries.emplace_back(key, std::move(value));
  }
  return true;
}

// Fills levels with the id and data type of each level of a parameter id chunk (id 1), plus a
// qualifier from chunk level 2. levels is cleared only after the chunk passes the type check, and
// a level of 0 or less yields an empty id with success.
bool DecodeParameterId(const Value& chunk, std::vector<ParameterIdLevel>* levels, Error* error) {
  ValueCursor cursor(chunk.children(), chunk.endOffset(), error);
  try {
  if (chunk.type != kChunkStart || chunk.integer != 1) return cursor.Fail(chunk.offset, "a parameter id must be chunk 1");
  levels->clear();
  if (chunk.level() <= 0) return true;
  int32_t depth = 0;
  if (!cursor.TakeInt32(&depth, "the parameter id's depth")) return false;
  // Values per level: from level 2 each id and data type is followed by a qualifier.
  const size_t perLevel = chunk.level() >= 2 ? 3 : 2;
  // Rejects a negative or oversized depth before the loop, using the children count as a bound.
  // Example: chunk level 2 with 7 children: depth 2 needs 6 and passes, depth 3 needs 9 and fails.
  // The bound counts the depth value itself, so a depth that passes can still run out of values in
  // the loop, which then fails in TakeInt32.
  if (depth < 0 || static_cast<size_t>(depth) * perLevel > chunk.children().size()) {
    return cursor.Fail(chunk.offset, Text("parameter id depth %" PRId64 " exceeds the %" PRId64 " values of its chunk", depth,
                                          static_cast<int64_t>(chunk.children().size())));
  }
  for (int32_t i = 0; i < depth; ++i) {
    ParameterIdLevel level;
    if (!cursor.TakeInt32(&level.id, "a level id") || !cursor.TakeInt32(&level.dataType, "a level data type")) return false;
    if (chunk.level() >= 2 && !cursor.TakeInt32(&level.qualifier, "a level qualifier")) return false;
    levels->push_back(level);
  }
  return true;
  } catch (const std::bad_alloc&) {
    return cursor.Fail(chunk.offset, "out of memory");
  }
}

// Public entry point for custom data; a bad_alloc is reported at the chunk's start offset.
bool DecodeCustomData(int32_t typeId, const Value& chunk, SceneValue* value, Error* error) {
  try {
    return DecodeCustomDataImpl(typeId, chunk, value, error);
  } catch (const std::bad_alloc&) {
    ValueCursor c(chunk.children(), chunk.offset, error);
    return c.Fail(chunk.offset, "out of memory");
  }
}

// Decodes the built-in custom types field by field in a fixed order, with the chunk level deciding
// which optional fields are present. A missing field or one of the wrong type fails the whole
// value, and each built-in result is stored in value only after all its reads succeed. Other type
// ids go to a registered decoder or to the material decoder.
bool DecodeCustomDataImpl(int32_t typeId, const Value& chunk, SceneValue* value, Error* error) {
  ValueCursor c(chunk.children(), chunk.endOffset(), error);
  const int32_t level = chunk.level();
  // Float values hold their data as numbers; only the first is used.
  auto takeFloat = [&](double* out, const char* what) {
    const Value* v = c.Take(kFloat, what);
    if (v == nullptr) return false;
    *out = v->number(0);
    return true;
  };
  // Any nonzero stored integer reads as true.
  auto takeBool = [&](bool* out, const char* what) {
    const Value* v = c.Take(kBool, what);
    if (v == nullptr) return false;
    *out = v->integer != 0;
    return true;
  };
  switch (typeId) {
    case kCustomUnitScale: {
      UnitScale u;
      if (!takeFloat(&u.scale, "the unit scale") || !c.TakeInt32(&u.unitCode, "the unit code")) return false;
      value->unitScale = u;
      return true;
    }
    case kCustomColorProfile: {
      ColorProfile p;
      // From level 2 a flag comes before the bytes; at level 0 an empty profile is stored.
      if (level > 1 && !c.TakeInt32(&p.flag, "the colour profile's flag")) return false;
      if (level > 0) {
        const Value* m = c.Take(kMemory, "the colour profile's bytes");
        if (m == nullptr) return false;
        p.bytes = m->bytes().ToVector();
      }
      value->colorProfile = std::move(p);
      return true;
    }
    case kCustomDateTime: {
      DateTime d;
      if (!c.TakeInt32(&d.year, "the year") || !c.TakeInt32(&d.month, "the month") || !c.TakeInt32(&d.day, "the day") ||
          !c.TakeInt32(&d.hour, "the hour") || !c.TakeInt32(&d.minute, "the minute") ||
          !c.TakeInt32(&d.second, "the second")) {
        return false;
      }
      value->dateTime = d;
      return true;
    }
    case kCustomPreview: {
      Preview p;
      if (!takeBool(&p.flag, "the preview flag") || !c.TakeInt32(&p.kind, "the preview kind")) return false;
      // Each higher level appends fields after those of the lower levels, so these checks run in
      // ascending order to follow the file layout.
      if (level >= 1 && !c.TakeInt32(&p.mode, "the preview mode")) return false;
      if (level >= 2) {
        const Value* m = c.Take(kMatrix, "the preview matrix");
        if (m == nullptr) return false;
        // Only the first 12 numbers of the matrix value are copied.
        for (int i = 0; i < 12; ++i) p.matrix[i] = m->number(static_cast<size_t>(i));
      }
      if (level >= 3 && !takeBool(&p.matrixSet, "the matrix-set flag")) return false;
      if (level >= 4) {
        const Value* t = c.Take(kString, "the preview text");
        if (t == nullptr) return false;
        p.text = t->text();
      } else {
        // Below level 4 there is no text, and the kind read earlier is replaced by 1006.
        p.kind = 1006;
      }
      if (level >= 5 && !takeFloat(&p.factor, "the preview factor")) return false;
      if (level >= 6) {
        if (!takeFloat(&p.extraNumber, "the extra number")) return false;
        const Value* v = c.Take(kVector, "the extra vector");
        if (v == nullptr) return false;
        for (int i = 0; i < 3; ++i) p.extraVector[i] = v->number(static_cast<size_t>(i));
      }
      if (level >= 7) {
        // Reads as many floats as p.region has elements.
        for (double& r : p.region) {
          if (!takeFloat(&r, "a region value")) return false;
        }
        // The constant flag must be present and be a bool, but its value is not kept.
        bool constant = false;
        if (!takeBool(&p.regionSet, "the region-set flag") || !takeBool(&constant, "the constant flag")) return false;
      }
      if (level >= 8 && !c.TakeInt32(&p.extraId, "the extra id")) return false;
      value->preview = std::move(p);
      return true;
    }
    default: {
      // A decoder registered for this type id takes priority over the material decoder.
      const CustomValueDecoder decoder = FindCustomValueDecoder(typeId);
      if (decoder != nullptr) return decoder(chunk, value, error);
      return DecodeMaterialCustomData(typeId, chunk, value, error);  // others kept as read in customContent
    }
  }
}

}  // namespace scenefile
