/*
 * Stores pixels and reads and writes them as JPEG or BMP files. A DrawPort holds one packed pixel
 * array whose kind (grey or RGB, with 8-bit, 16-bit or float components) is fixed when it is made,
 * and converts lines to and from 8-bit grey or RGB when a caller asks for another format. A
 * BaseBitmap owns at most one store, up to four extra single-channel bitmaps with a preferred flag
 * each, and possibly an encoded byte copy; Init and SetEncodedData both begin with Clear, so each
 * replaces the other. The JPEG coder drives libjpeg with an error exit that jumps back to the
 * caller, file-backed source and destination managers, and a byte budget shared across decodes.
 * The BMP coder handles only uncompressed 24-bit pictures, and RegisterBitmaps publishes the
 * bitmap operations as services.
 */
#include "c4d_basebitmap.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "c4d_apphooks.h"
#include "c4d_basefile.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

// --- pixel stores ------------------------------------------------------------------------------------

DrawPort::DrawPort(Kind kind, BaseBitmap* owner, Int32 depth, Int32 mode)
    : kind_(kind), owner_(owner), depth_(depth), mode_(mode == 4 ? 2 : mode) {}

// The pixel array belongs to the store and is freed with it.
DrawPort::~DrawPort() { FreeMemory(pixels_); }

// Bytes per pixel of each kind; kRgbW, for example, is three 16-bit components, so 6. kRgbB32
// keeps four bytes, but the 8-bit conversion paths read and write only the first three. The
// fallback 1 answers any kind outside the switch.
Int32 DrawPort::BytesPerPixel() const {
  switch (kind_) {
    case kGreyB8: return 1;
    case kGreyW: return 2;
    case kGreyF: return 4;
    case kRgbB24: return 3;
    case kRgbB32: return 4;
    case kRgbW: return 6;
    case kRgbF: return 12;
  }
  return 1;
}

// Gives the format in which a line can be copied unchanged. kRgbB24 and kRgbB32 both report
// kPixelRgb8, so GetLine and SetLine must also test the kind to tell the 4-byte layout from the
// 3-byte one. A result of 0 means no format matches.
Int32 DrawPort::FormatCode() const {
  switch (kind_) {
    case kGreyB8: return kPixelGrey8;
    case kGreyW: return kPixelGrey16;
    case kGreyF: return kPixelGreyFloat;
    case kRgbB24:
    case kRgbB32: return kPixelRgb8;
    case kRgbW: return kPixelRgb16;
    case kRgbF: return kPixelRgbFloat;
  }
  return 0;
}

// The new zeroed array is obtained before the old one is freed, so on any failure the old pixels
// and size stay. Example: 1000 x 1000 of kRgbF is 12,000,000 bytes, and that total is compared
// with kBitmapMaxStoreBytes before anything is allocated.
Int32 DrawPort::Allocate(Int32 width, Int32 height) {
  if (width <= 0 || height <= 0) return kImageFailed;
  // In 64 bits and capped: a size whose bytes would not fit is refused, not wrapped.
  const Int64 bytes = static_cast<Int64>(width) * height * BytesPerPixel();
  if (bytes > kBitmapMaxStoreBytes) return kImageFailed;
  UInt8* fresh = static_cast<UInt8*>(AllocateMemoryCleared(static_cast<UInt64>(bytes)));
  if (fresh == nullptr) return kImageFailed;
  FreeMemory(pixels_);
  pixels_ = fresh;
  width_ = width;
  height_ = height;
  return kImageOk;
}

namespace {
// One component of a pixel as an 8-bit value, and back.
UInt8 To8(const UInt8* p, DrawPort::Kind kind, Int32 c) {
  // Component c starts at byte 2c in 16-bit kinds and at byte 4c in float kinds. A 16-bit value
  // keeps its high byte (65535 gives 255, 256 gives 1). A float is clamped to 0..1 and rounded
  // (0.5 gives 128), and NaN fails the f > 0 test, so it gives 0. 8-bit kinds index the bytes
  // directly.
  switch (kind) {
    case DrawPort::kGreyW:
    case DrawPort::kRgbW: {
      UInt16 v;
      std::memcpy(&v, p + 2 * c, 2);
      return static_cast<UInt8>(v >> 8);
    }
    case DrawPort::kGreyF:
    case DrawPort::kRgbF: {
      Float32 f;
      std::memcpy(&f, p + 4 * c, 4);
      if (!(f > 0.0f)) return 0;
      if (f >= 1.0f) return 255;
      return static_cast<UInt8>(f * 255.0f + 0.5f);
    }
    default: return p[c];
  }
}

// The inverse of To8. An 8-bit v becomes v x 257 in 16 bits, so 255 maps to 65535 and 1 maps to
// 257, and it becomes v / 255 as a float. Either way To8 gives back the same v.
void From8(UInt8* p, DrawPort::Kind kind, Int32 c, UInt8 v) {
  switch (kind) {
    case DrawPort::kGreyW:
    case DrawPort::kRgbW: {
      const UInt16 w = static_cast<UInt16>(v * 257);
      std::memcpy(p + 2 * c, &w, 2);
      return;
    }
    case DrawPort::kGreyF:
    case DrawPort::kRgbF: {
      const Float32 f = v / 255.0f;
      std::memcpy(p + 4 * c, &f, 4);
      return;
    }
    default: p[c] = v;
  }
}
}  // namespace

// Copies count pixels from (x, y). Neither the row nor the range is checked here. In the store's
// own format, except for kRgbB32, the bytes are copied as they are; otherwise only 8-bit grey or
// 8-bit RGB is produced, and any other format gives false. RGB to grey is the truncated mean, so
// (10, 20, 31) gives 20; grey to RGB repeats the one component three times.
Bool DrawPort::GetLine(Int32 x, Int32 y, Int32 count, UInt8* destination, Int32 format) const {
  const Int32 bpp = BytesPerPixel();
  const UInt8* row = Row(y) + static_cast<Int64>(x) * bpp;
  if (format == FormatCode() && kind_ != kRgbB32) {
    std::memcpy(destination, row, static_cast<size_t>(count) * static_cast<size_t>(bpp));
    return true;
  }
  if (format != kPixelGrey8 && format != kPixelRgb8) return false;
  for (Int32 i = 0; i < count; ++i) {
    const UInt8* p = row + static_cast<Int64>(i) * bpp;
    if (format == kPixelGrey8) {
      destination[i] = IsGrey() ? To8(p, kind_, 0)
                                : static_cast<UInt8>((To8(p, kind_, 0) + To8(p, kind_, 1) + To8(p, kind_, 2)) / 3);
    } else {
      for (Int32 c = 0; c < 3; ++c) destination[3 * i + c] = To8(p, kind_, IsGrey() ? 0 : c);
    }
  }
  return true;
}

// Mirror of GetLine. RGB written into a grey store becomes the truncated mean of its three
// components, and grey written into an RGB store fills all three. In a kRgbB32 store the fourth
// byte of each pixel is left as it was.
Bool DrawPort::SetLine(Int32 x, Int32 y, Int32 count, const UInt8* source, Int32 format) {
  const Int32 bpp = BytesPerPixel();
  UInt8* row = Row(y) + static_cast<Int64>(x) * bpp;
  if (format == FormatCode() && kind_ != kRgbB32) {
    std::memcpy(row, source, static_cast<size_t>(count) * static_cast<size_t>(bpp));
    return true;
  }
  if (format != kPixelGrey8 && format != kPixelRgb8) return false;
  for (Int32 i = 0; i < count; ++i) {
    UInt8* p = row + static_cast<Int64>(i) * bpp;
    if (IsGrey()) {
      const UInt8 v = format == kPixelGrey8
                          ? source[i]
                          : static_cast<UInt8>((source[3 * i] + source[3 * i + 1] + source[3 * i + 2]) / 3);
      From8(p, kind_, 0, v);
    } else {
      for (Int32 c = 0; c < 3; ++c) From8(p, kind_, c, format == kPixelGrey8 ? source[i] : source[3 * i + c]);
    }
  }
  return true;
}

// Copies the whole array only between stores of the same kind and the same size, and answers false
// otherwise. When this store has no array yet, nothing is copied, but the answer is still true.
Bool DrawPort::CopyPixelsTo(DrawPort* destination) const {
  if (destination == nullptr || destination->kind_ != kind_ || destination->width_ != width_ ||
      destination->height_ != height_) {
    return false;
  }
  if (pixels_ != nullptr) {
    std::memcpy(destination->pixels_, pixels_, static_cast<size_t>(static_cast<Int64>(width_) * height_ * BytesPerPixel()));
  }
  return true;
}

// --- BaseBitmap ------------------------------------------------------------------------------------------

void BaseBitmap::Clear() {
  // Frees the extra channels, the store and the encoded bytes, and zeroes the format, which leaves
  // the bitmap empty. Init and SetEncodedData both start here, so a bitmap holds pixels or encoded
  // bytes but never both.
  for (Int32 i = 0; i < 4; ++i) {
    if (channels_[i] != nullptr) DeleteObject(channels_[i]);
    preferred_[i] = false;
  }
  DeleteObject(store_);
  format_ = 0;
  FreeMemory(encoded_);
  encodedSize_ = 0;
}

Int32 BaseBitmap::Init(Int32 width, Int32 height, Int32 depth, Int32 flags) {
  // Turns the flags into a mode: flag 2 gives mode 3, otherwise flag 1 gives mode 1 (grey),
  // otherwise the mode is 2. Example: flags 3 contains flag 2, so the mode is 3.
  const Int32 mode = (flags & 2) != 0 ? 3 : ((flags & 1) != 0 ? 1 : 2);
  return Init(width, height, depth, mode, 0);
}

Int32 BaseBitmap::Init(Int32 width, Int32 height, Int32 depth, Int32 mode, Int32 reserved) {
  (void)reserved;
  // Clearing comes first, so a failing Init leaves an empty bitmap rather than the old picture.
  Clear();
  // A side of 0 or less becomes 1 instead of failing. A side beyond kBitmapMaxSide fails with
  // kImageBadSize.
  if (width <= 0) width = 1;
  if (height <= 0) height = 1;
  if (width > kBitmapMaxSide || height > kBitmapMaxSide) return kImageBadSize;
  // An unknown depth is reported and treated as 16. That depth is valid only in grey mode; in RGB
  // mode it reaches the fallback below.
  if (!((depth >= 1 && depth <= 32) || depth == 48 || depth == 96)) {
    ReportAssertion(485, "c4d_basebitmap");
    depth = 16;
  }
  DrawPort::Kind kind = DrawPort::kRgbB24;
  Int32 storeDepth = depth;
  // Mode 1 is grey and accepts only depths 8, 16 and 32, each with its own kind; any other depth
  // fails. Every other mode is RGB.
  if (mode == 1) {
    if (depth == 8) {
      kind = DrawPort::kGreyB8;
    } else if (depth == 16) {
      kind = DrawPort::kGreyW;
    } else if (depth == 32) {
      kind = DrawPort::kGreyF;
    } else {
      return kImageFailed;
    }
  } else if (depth == 24) {
    kind = DrawPort::kRgbB24;
  } else if (depth == 32) {
    kind = DrawPort::kRgbB32;
  } else if (depth == 48) {
    kind = DrawPort::kRgbW;
  } else if (depth == 96) {
    kind = DrawPort::kRgbF;
  } else {
    // An unsupported RGB depth, for example 8, is reported, and the store is made as 24-bit RGB
    // and records depth 24 instead of the depth asked for.
    ReportAssertion(209, "c4d_drawport");
    storeDepth = 24;
  }
  // The store is attached only after its pixels are allocated. On failure it is deleted, and the
  // bitmap stays as Clear left it.
  DrawPort* store = NewObject<DrawPort>(kind, this, storeDepth, mode);
  if (store == nullptr) return kImageFailed;
  if (store->Allocate(width, height) != kImageOk) {
    DeleteObject(store);
    return kImageFailed;
  }
  store_ = store;
  // A non-zero format_ marks a bitmap that has pixels; SetRawLine refuses rows while it is 0.
  format_ = store->FormatCode();
  return kImageOk;
}

// Keeps a private copy of an encoded file's bytes in place of pixels. A null pointer or a size of
// 0 or less leaves the bitmap cleared and answers kImageNoData.
Int32 BaseBitmap::SetEncodedData(const void* bytes, Int64 size) {
  Clear();
  if (bytes == nullptr || size <= 0) return kImageNoData;
  encoded_ = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(size)));
  if (encoded_ == nullptr) return kImageFailed;
  std::memcpy(encoded_, bytes, static_cast<size_t>(size));
  encodedSize_ = size;
  return kImageOk;
}

namespace {
// True when count pixels from (x, y) all lie in one row of the store. The end test is done in 64
// bits, so x + count cannot wrap. With width 100 and x 90, a count of 10 ends at pixel 99 and
// passes, while a count of 11 fails.
bool LineInside(const DrawPort* store, Int32 x, Int32 y, Int32 count) {
  return store != nullptr && count > 0 && x >= 0 && y >= 0 && x < store->Width() && y < store->Height() &&
         static_cast<Int64>(x) + count - 1 < store->Width();
}
}  // namespace

// Bounds-checked entry to the store's GetLine. bytesPerPixel and both options are unused, so the
// layout of destination follows from format alone.
Bool BaseBitmap::GetPixelLine(Int32 x, Int32 y, Int32 count, UInt8* destination, Int32 bytesPerPixel, Int32 format,
                              Int32 option1, Int32 option2) const {
  (void)bytesPerPixel;
  (void)option1;
  (void)option2;
  if (destination == nullptr || !LineInside(store_, x, y, count)) return false;
  return store_->GetLine(x, y, count, destination, format);
}

Bool BaseBitmap::SetPixelLine(Int32 x, Int32 y, Int32 count, const UInt8* source, Int32 bytesPerPixel, Int32 format) {
  (void)bytesPerPixel;
  if (source == nullptr || !LineInside(store_, x, y, count)) return false;
  return store_->SetLine(x, y, count, source, format);
}

// Writes one whole row of a decoder's raw bytes. The row must carry the store's own bits per
// pixel, except that 24-bit rows are also accepted for a 32-bit RGB store and are spread into its
// 4-byte pixels. The bytes are passed on as 8-bit grey or RGB, which for an 8-bit grey or 24-bit
// RGB store is a straight copy.
Bool BaseBitmap::SetRawLine(Int32 y, const UInt8* source, Int32 bitsPerPixel) {
  if (store_ == nullptr || source == nullptr || store_->Width() <= 0 || y < 0 || y >= store_->Height() || format_ == 0) {
    return false;
  }
  const bool wide = !store_->IsGrey() && store_->Depth() == 32 && bitsPerPixel == 24;
  if (bitsPerPixel != store_->Depth() && !wide) return false;
  return store_->SetLine(0, y, store_->Width(), source, store_->IsGrey() ? kPixelGrey8 : kPixelRgb8);
}

// A 16-bit channel takes and gives its own 16-bit component; the others 8-bit values.
Bool BaseBitmap::SetExtraChannelPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 value) {
  // The value is clamped before it is stored. In a 16-bit channel, -5 becomes 0 and 70000 becomes
  // 65535; in any other channel, 300 becomes 255.
  if (channel == nullptr || !LineInside(channel->store_, x, y, 1)) return false;
  if (channel->store_->GetKind() == DrawPort::kGreyW) {
    const UInt16 w = static_cast<UInt16>(value < 0 ? 0 : (value > 65535 ? 65535 : value));
    UInt8 bytes[2];
    std::memcpy(bytes, &w, 2);
    return channel->store_->SetLine(x, y, 1, bytes, kPixelGrey16);
  }
  const UInt8 v = static_cast<UInt8>(value < 0 ? 0 : (value > 255 ? 255 : value));
  return channel->store_->SetLine(x, y, 1, &v, kPixelGrey8);
}

// The output is set to 0 first, so a missing channel or an out-of-range pixel reads as 0.
void BaseBitmap::GetExtraChannelPixel(BaseBitmap* channel, Int32 x, Int32 y, UInt16* value) const {
  if (value == nullptr) return;
  *value = 0;
  if (channel == nullptr || !LineInside(channel->store_, x, y, 1)) return;
  if (channel->store_->GetKind() == DrawPort::kGreyW) {
    UInt8 bytes[2];
    if (channel->store_->GetLine(x, y, 1, bytes, kPixelGrey16)) std::memcpy(value, bytes, 2);
    return;
  }
  UInt8 v = 0;
  if (channel->store_->GetLine(x, y, 1, &v, kPixelGrey8)) *value = v;
}

Bool BaseBitmap::SetExtraChannelLine(Int32 x, Int32 y, Int32 count, const UInt8* source, Int32 bytesPerPixel,
                                     BaseBitmap* channel) {
  // The range check happens inside the channel's own SetPixelLine, against the channel's size.
  return channel != nullptr && channel->SetPixelLine(x, y, count, source, bytesPerPixel, kPixelGrey8);
}

Bool BaseBitmap::GetExtraChannelLine(Int32 x, Int32 y, Int32 count, UInt8* destination, Int32 bytesPerPixel,
                                     BaseBitmap* channel) const {
  // This bitmap must have a store, even though the pixels are read from the channel.
  if (store_ == nullptr || channel == nullptr) return false;
  return channel->GetPixelLine(x, y, count, destination, bytesPerPixel, kPixelGrey8, 0, 0);
}

// Fills the first free of the four channel places with a grey bitmap of the main store's size. The
// channel's depth follows the store's component width: 16 for 48-bit RGB or 16-bit grey, 32 for
// 96-bit RGB or 32-bit grey, and 8 otherwise. The answer is null when there is no store, when all
// four places are taken, or when the channel cannot be made.
BaseBitmap* BaseBitmap::AddExtraChannel(Bool preferred) {
  if (store_ == nullptr) return nullptr;
  for (Int32 i = 0; i < 4; ++i) {
    if (channels_[i] != nullptr) continue;
    const Int32 d = store_->Depth();
    const bool grey = store_->IsGrey();
    const Int32 depth = ((!grey && d == 48) || (grey && d == 16)) ? 16 : (((!grey && d == 96) || (grey && d == 32)) ? 32 : 8);
    BaseBitmap* channel = NewObject<BaseBitmap>();
    if (channel == nullptr) return nullptr;
    if (channel->Init(store_->Width(), store_->Height(), depth, 1, 0) != kImageOk) {
      DeleteObject(channel);
      return nullptr;
    }
    channels_[i] = channel;
    preferred_[i] = preferred;
    return channel;
  }
  return nullptr;
}

// Deletes the channel from every place that holds it and clears that place's preferred flag. A
// null channel is ignored.
void BaseBitmap::RemoveExtraChannel(BaseBitmap* channel) {
  for (Int32 i = 0; i < 4; ++i) {
    if (channel != nullptr && channels_[i] == channel) {
      DeleteObject(channels_[i]);
      preferred_[i] = false;
    }
  }
}

// Answers the first channel marked preferred, otherwise the first channel of any kind, otherwise
// null.
BaseBitmap* BaseBitmap::PreferredExtraChannel() const {
  for (Int32 i = 0; i < 4; ++i) {
    if (channels_[i] != nullptr && preferred_[i]) return channels_[i];
  }
  for (BaseBitmap* c : channels_) {
    if (c != nullptr) return c;
  }
  return nullptr;
}

Int32 BaseBitmap::ExtraChannelCount() const {
  Int32 n = 0;
  for (BaseBitmap* c : channels_) n += c != nullptr ? 1 : 0;
  return n;
}

// The index counts only occupied places. With channels in places 1 and 3, index 1 answers the
// channel in place 3.
BaseBitmap* BaseBitmap::ExtraChannelAt(Int32 index) const {
  for (BaseBitmap* c : channels_) {
    if (c != nullptr && index-- == 0) return c;
  }
  return nullptr;
}

// Encoded bytes take precedence: a bitmap that holds them copies only those. An empty bitmap
// empties the destination. Otherwise the destination is re-made with the same size, depth and mode
// and the pixels are copied. Each channel is then copied into the same place through CopyInto, and
// the preferred flags of all four places are carried over.
Bool BaseBitmap::CopyInto(BaseBitmap* destination) const {
  if (destination == nullptr) return false;
  if (destination == this) return true;
  if (encoded_ != nullptr && encodedSize_ > 0) return destination->SetEncodedData(encoded_, encodedSize_) == kImageOk;
  if (store_ == nullptr) {
    destination->Clear();
    return true;
  }
  if (destination->Init(store_->Width(), store_->Height(), store_->Depth(), store_->Mode(), 0) != kImageOk ||
      !store_->CopyPixelsTo(destination->store_)) {
    return false;
  }
  for (Int32 i = 0; i < 4; ++i) {
    destination->preferred_[i] = preferred_[i];
    if (channels_[i] == nullptr) continue;
    if (destination->channels_[i] == nullptr) destination->channels_[i] = NewObject<BaseBitmap>();
    if (destination->channels_[i] == nullptr || !channels_[i]->CopyInto(destination->channels_[i])) return false;
  }
  return true;
}

// Makes a fresh bitmap and fills it through CopyInto; if the copy fails, the new bitmap is handed
// to DeleteObject.
BaseBitmap* BaseBitmap::Clone() const {
  BaseBitmap* copy = NewObject<BaseBitmap>();
  if (copy != nullptr && !CopyInto(copy)) DeleteObject(copy);
  return copy;
}

namespace {
// Row y of the destination from the nearest source rows and columns, through the destination's
// own layout when the kinds match, else through 8-bit components.
bool ScaleStore(const DrawPort* source, DrawPort* destination) {
  const Int32 sw = source->Width();
  const Int32 sh = source->Height();
  const Int32 dw = destination->Width();
  const Int32 dh = destination->Height();
  const bool same = source->GetKind() == destination->GetKind();
  // A format of -1 marks the same-kind path, which moves whole pixels in the store's own size.
  // Otherwise lines pass through 8-bit grey (1 byte) or 8-bit RGB (3 bytes), as the destination's
  // kind decides.
  const Int32 format = same ? -1 : (destination->IsGrey() ? kPixelGrey8 : kPixelRgb8);
  const Int32 bpp = same ? source->BytesPerPixel() : (format == kPixelGrey8 ? 1 : 3);
  UInt8* row = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(sw) * static_cast<UInt64>(bpp)));
  UInt8* out = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(dw) * static_cast<UInt64>(bpp)));
  // Both line buffers are freed at the end, whether or not the loop ran.
  bool ok = row != nullptr && out != nullptr;
  for (Int32 y = 0; ok && y < dh; ++y) {
    // Nearest-neighbour mapping by integer division. With 4 source rows and 10 destination rows,
    // destination row 7 reads source row 7 x 4 / 10 = 2; columns are mapped the same way.
    const Int32 sy = static_cast<Int32>(static_cast<Int64>(y) * sh / dh);
    if (same) {
      std::memcpy(row, source->Row(sy), static_cast<size_t>(sw) * static_cast<size_t>(bpp));
    } else {
      ok = source->GetLine(0, sy, sw, row, format);
    }
    for (Int32 x = 0; ok && x < dw; ++x) {
      const Int64 sx = static_cast<Int64>(x) * sw / dw;
      std::memcpy(out + static_cast<Int64>(x) * bpp, row + sx * bpp, static_cast<size_t>(bpp));
    }
    if (!ok) break;
    if (same) {
      std::memcpy(destination->Row(y), out, static_cast<size_t>(dw) * static_cast<size_t>(bpp));
    } else {
      ok = destination->SetLine(0, y, dw, out, format);
    }
  }
  FreeMemory(row);
  FreeMemory(out);
  return ok;
}
}  // namespace

// Reads one pixel as 8-bit RGB. The output pointers may be null, and on failure every output gets
// 0.
Bool BaseBitmap::GetPixel(Int32 x, Int32 y, UInt8* r, UInt8* g, UInt8* b) const {
  UInt8 c[3] = {0, 0, 0};
  const Bool ok = GetPixelLine(x, y, 1, c, 3, kPixelRgb8, 0, 0);
  if (r != nullptr) *r = c[0];
  if (g != nullptr) *g = c[1];
  if (b != nullptr) *b = c[2];
  return ok;
}

// Each component is clamped to 0..255, so (-3, 128, 400) is stored as (0, 128, 255). SetPixelLine
// then converts the pixel for the store's kind.
Bool BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b) {
  auto clamp = [](Int32 v) { return static_cast<UInt8>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  const UInt8 c[3] = {clamp(r), clamp(g), clamp(b)};
  return SetPixelLine(x, y, 1, c, 3, kPixelRgb8);
}

// Scales each component to 0..1; a pixel that cannot be read gives the zero vector.
Vector3 BaseBitmap::GetPixelVector(Int32 x, Int32 y) const {
  UInt8 r = 0;
  UInt8 g = 0;
  UInt8 b = 0;
  GetPixel(x, y, &r, &g, &b);
  return Vector3(r / 255.0, g / 255.0, b / 255.0);
}

// Copies the width x height block at (x, y) to the destination's top-left corner as 8-bit RGB. The
// source must have depth 24 or more, and the block must lie inside it, checked on its first and
// last rows. Unless destinationReady is set, the destination is re-made as 24-bit RGB of the
// block's size; either way it must be at least that large. The source's preferred or first extra
// channel goes into the destination's preferred channel when the destination is ready, otherwise
// into a newly added preferred channel.
Bool BaseBitmap::CopyRegionInto(BaseBitmap* destination, Int32 x, Int32 y, Int32 width, Int32 height,
                                Bool destinationReady) const {
  if (destination == nullptr || destination == this || store_ == nullptr || store_->Depth() < 24 || width <= 0 ||
      height <= 0 || !LineInside(store_, x, y, width) || !LineInside(store_, x, y + height - 1, width)) {
    return false;
  }
  if (!destinationReady && destination->Init(width, height, 24, 2, 0) != kImageOk) return false;
  if (destination->PixelWidth() < width || destination->PixelHeight() < height) return false;
  UInt8* row = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(width) * 3));
  if (row == nullptr) return false;
  bool ok = true;
  for (Int32 i = 0; ok && i < height; ++i) {
    ok = GetPixelLine(x, y + i, width, row, 3, kPixelRgb8, 0, 0) && destination->SetPixelLine(0, i, width, row, 3, kPixelRgb8);
  }
  const BaseBitmap* alpha = PreferredExtraChannel();
  if (ok && alpha != nullptr) {
    BaseBitmap* target = destinationReady ? destination->PreferredExtraChannel() : destination->AddExtraChannel(true);
    ok = target != nullptr;
    for (Int32 i = 0; ok && i < height; ++i) {
      ok = GetExtraChannelLine(x, y + i, width, row, 1, const_cast<BaseBitmap*>(alpha)) &&
           destination->SetExtraChannelLine(0, i, width, row, 1, target);
    }
  }
  FreeMemory(row);
  return ok;
}

// Resamples into the destination's existing store, whose size and kind stay as they are. Only an
// equal size and kind with level 256 takes the plain copy. Channels follow place by place: a place
// that is empty here is emptied there, and a missing destination channel is made as 8-bit grey at
// the destination's size and then scaled into recursively.
Bool BaseBitmap::ScaleInto(BaseBitmap* destination, Int32 level) const {
  if (destination == nullptr || destination == this || store_ == nullptr || destination->store_ == nullptr) return false;
  DrawPort* target = destination->store_;
  const bool sameSize = target->Width() == store_->Width() && target->Height() == store_->Height();
  if (sameSize && level == 256 && store_->GetKind() == target->GetKind()) {
    if (!store_->CopyPixelsTo(target)) return false;
  } else if (!ScaleStore(store_, target)) {
    return false;
  }
  for (Int32 i = 0; i < 4; ++i) {
    if (channels_[i] == nullptr) {
      DeleteObject(destination->channels_[i]);
      destination->preferred_[i] = false;
      continue;
    }
    if (destination->channels_[i] == nullptr) {
      BaseBitmap* channel = NewObject<BaseBitmap>();
      if (channel == nullptr || channel->Init(target->Width(), target->Height(), 8, 1, 0) != kImageOk) {
        DeleteObject(channel);
        return false;
      }
      destination->channels_[i] = channel;
      destination->preferred_[i] = preferred_[i];
    }
    if (!channels_[i]->ScaleInto(destination->channels_[i], level)) return false;
  }
  return true;
}

// --- JPEG ---------------------------------------------------------------------------------------------------

namespace {
// Number of bytes moved per file call by the JPEG source and destination.
constexpr size_t kJpegBuffer = 4096;

// libjpeg's standard error manager with its exit replaced: the message is formatted and dropped,
// and control returns to the coder through the jump buffer.
struct JpegError {
  // base must stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts
  // that pointer to the whole struct to reach jump.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// Never returns into libjpeg. The longjmp lands in the setjmp of Compress or Decompress with value
// 1, which then destroys the coder and answers kImageFailed.
void JpegErrorExit(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings, such as an early end of data, are formatted and dropped, so decoding goes on.
void JpegOutputMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
}

// base comes first for the same cast as in JpegError. buffer comes from libjpeg's image pool,
// which jpeg_destroy_compress releases.
struct JpegDestination {
  jpeg_destination_mgr base;
  BaseFile* file;
  JOCTET* buffer;
};

// Called by jpeg_start_compress; gives libjpeg the whole empty buffer to fill.
void DestinationInit(j_compress_ptr info) {
  auto* d = reinterpret_cast<JpegDestination*>(info->dest);
  d->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegBuffer));
  d->base.next_output_byte = d->buffer;
  d->base.free_in_buffer = kJpegBuffer;
}

// Called when the buffer is full. It writes all kJpegBuffer bytes, as libjpeg expects whatever
// free_in_buffer says, then hands the buffer back; a failed write takes the error exit.
boolean DestinationEmpty(j_compress_ptr info) {
  auto* d = reinterpret_cast<JpegDestination*>(info->dest);
  if (!d->file->WriteBytes(d->buffer, static_cast<Int64>(kJpegBuffer))) ERREXIT(info, JERR_FILE_WRITE);
  d->base.next_output_byte = d->buffer;
  d->base.free_in_buffer = kJpegBuffer;
  return TRUE;
}

// Called by jpeg_finish_compress; writes only the bytes used, for example 1000 when free_in_buffer
// is 3096.
void DestinationTerm(j_compress_ptr info) {
  auto* d = reinterpret_cast<JpegDestination*>(info->dest);
  const size_t n = kJpegBuffer - d->base.free_in_buffer;
  if (n > 0 && !d->file->WriteBytes(d->buffer, static_cast<Int64>(n))) ERREXIT(info, JERR_FILE_WRITE);
}

// started tells SourceFill whether any data has been seen yet, which decides between the
// empty-input error and the end-of-image warning.
struct JpegSource {
  jpeg_source_mgr base;
  BaseFile* file;
  JOCTET* buffer;
  bool started;
};

void SourceInit(j_decompress_ptr info) { reinterpret_cast<JpegSource*>(info->src)->started = false; }

// Refills the buffer from the file; a short read of n bytes simply gives a shorter buffer. If
// nothing is read at the very start, the error exit is taken. Later, the missing rest is replaced
// by an end-of-image marker, so the decoder finishes with the data it has.
boolean SourceFill(j_decompress_ptr info) {
  auto* s = reinterpret_cast<JpegSource*>(info->src);
  const Int64 n = s->file->ReadBytes(s->buffer, static_cast<Int64>(kJpegBuffer), true);
  if (n <= 0) {
    if (!s->started) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    s->buffer[0] = 0xFF;  // an end-of-image marker in place of the missing data
    s->buffer[1] = JPEG_EOI;
    s->base.next_input_byte = s->buffer;
    s->base.bytes_in_buffer = 2;
  } else {
    s->base.next_input_byte = s->buffer;
    s->base.bytes_in_buffer = static_cast<size_t>(n);
  }
  s->started = true;
  return TRUE;
}

// Skips count bytes, refilling as often as needed. Skipping 4200 with 100 bytes in the buffer uses
// up those 100, then all 4096 of one refill, then 4 bytes of the next refill.
void SourceSkip(j_decompress_ptr info, long count) {
  auto* s = reinterpret_cast<JpegSource*>(info->src);
  if (count <= 0) return;
  while (count > static_cast<long>(s->base.bytes_in_buffer)) {
    count -= static_cast<long>(s->base.bytes_in_buffer);
    SourceFill(info);
  }
  s->base.next_input_byte += count;
  s->base.bytes_in_buffer -= static_cast<size_t>(count);
}

void SourceTerm(j_decompress_ptr info) { (void)info; }

// A progressive or non-interleaved picture is decoded scan by scan over the whole picture, so a
// small file of many empty scans would keep the decoder busy for minutes. Coders write about ten;
// a picture of more scans than this is refused.
constexpr int kJpegMostScans = 100;

// Installed as the progress monitor, which libjpeg calls repeatedly while decoding. Once the input
// is past scan 100, it takes the error exit with the bad-progression error, which ends as
// kImageFailed.
void DecodeProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kJpegMostScans) ERREXIT4(info, JERR_BAD_PROGRESSION, d->Ss, d->Se, d->Ah, d->Al);
}

// The compression proper: only plain locals, since the error exit jumps out of libjpeg.
Int32 Compress(BaseFile* file, BaseBitmap* bitmap, Int32 quality, bool grey) {
  jpeg_compress_struct info;
  JpegError error;
  JpegDestination destination;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = &JpegErrorExit;
  error.base.output_message = &JpegOutputMessage;
  // setjmp is armed before jpeg_create_compress, so every later libjpeg error, including a failed
  // write, returns here.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return kImageFailed;
  }
  jpeg_create_compress(&info);
  destination.base.init_destination = &DestinationInit;
  destination.base.empty_output_buffer = &DestinationEmpty;
  destination.base.term_destination = &DestinationTerm;
  destination.file = file;
  destination.buffer = nullptr;
  info.dest = &destination.base;
  // The picture takes the bitmap's size. A grey picture has one component per pixel; any other has
  // three.
  info.image_width = static_cast<JDIMENSION>(bitmap->PixelWidth());
  info.image_height = static_cast<JDIMENSION>(bitmap->PixelHeight());
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.dct_method = JDCT_FLOAT;
  const JDIMENSION rowBytes = info.image_width * static_cast<JDIMENSION>(info.input_components);
  // One row buffer from libjpeg's image pool, freed with the coder. It holds width x components
  // bytes, for example 640 x 3 = 1920.
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, rowBytes, 1);
  if (row == nullptr) {
    jpeg_destroy_compress(&info);
    return kImageFailed;
  }
  jpeg_start_compress(&info, TRUE);
  // Rows are fetched already converted to 8-bit grey or RGB, so a store of any kind can be
  // written. The grey choice comes from JpgSaver's flag 16.
  while (info.next_scanline < info.image_height) {
    const Int32 y = static_cast<Int32>(info.next_scanline);
    if (grey) {
      bitmap->GetPixelLine(0, y, bitmap->PixelWidth(), row[0], 1, kPixelGrey8, 0, 0);
    } else {
      bitmap->GetPixelLine(0, y, bitmap->PixelWidth(), row[0], 3, kPixelRgb8, 1, 0);
    }
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return kImageOk;
}

// decodedBytes, when given, is the sum of the stores decoded before; the picture must fit beside it.
Int32 Decompress(BaseFile* file, BaseBitmap* bitmap, Int64* decodedBytes) {
  jpeg_decompress_struct info;
  JpegError error;
  jpeg_progress_mgr progress;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = &JpegErrorExit;
  error.base.output_message = &JpegOutputMessage;
  // Every libjpeg error after this point returns here, including a corrupt header, the scan limit
  // and the memory limit. By then the bitmap may already have gone through Init, and LoadJpeg
  // clears it.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return kImageFailed;
  }
  jpeg_create_decompress(&info);
  // Installs DecodeProgress, so libjpeg calls it while it decodes.
  progress.progress_monitor = &DecodeProgress;
  info.progress = &progress;
  // The source and its buffer live in libjpeg's permanent pool, so jpeg_destroy_decompress
  // releases them on every exit path.
  auto* source = static_cast<JpegSource*>(
      (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegSource)));
  source->base.init_source = &SourceInit;
  source->base.fill_input_buffer = &SourceFill;
  source->base.skip_input_data = &SourceSkip;
  source->base.resync_to_restart = &jpeg_resync_to_restart;
  source->base.term_source = &SourceTerm;
  // An empty buffer makes libjpeg call SourceFill for the first bytes.
  source->base.bytes_in_buffer = 0;
  source->base.next_input_byte = nullptr;
  source->file = file;
  source->started = false;
  source->buffer = static_cast<JOCTET*>(
      (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, kJpegBuffer));
  info.src = &source->base;
  // With TRUE, a file that holds no picture takes the error exit instead of returning.
  jpeg_read_header(&info, TRUE);
  // Computes the output size and component count before any pixel memory is committed.
  jpeg_calc_output_dimensions(&info);
  const int components = info.output_components;
  // Only grey (1) or RGB (3) output is stored; for example, a CMYK file's 4 components give
  // kImageBadSize.
  if (components != 1 && components != 3) {
    jpeg_destroy_decompress(&info);
    return kImageBadSize;
  }
  // The bytes this picture will take, for example 2000 x 1500 x 3 = 9,000,000. The check below
  // subtracts from the cap instead of adding to the running total.
  const Int64 storeBytes = static_cast<Int64>(info.output_width) * info.output_height * components;
  if (decodedBytes != nullptr && storeBytes > kBitmapMaxStoreBytes - *decodedBytes) {
    jpeg_destroy_decompress(&info);
    return kImageFailed;
  }
  // components x 8 gives depth 8 in mode 1 (kGreyB8) or depth 24 in mode 2 (kRgbB24), which
  // matches the raw rows that SetRawLine receives.
  if (bitmap->Init(static_cast<Int32>(info.output_width), static_cast<Int32>(info.output_height), components * 8,
                   components == 1 ? 1 : 2, 0) != kImageOk) {
    jpeg_destroy_decompress(&info);
    return kImageFailed;
  }
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             info.output_width * static_cast<JDIMENSION>(components), 1);
  // A progressive or non-interleaved picture keeps all its coefficients until the last scan, up to
  // twice the store's size: that memory counts against the same budget and must fit beside the
  // stores and this picture's own. Past it the decoder ends with its no-backing-store error.
  const Int64 left = kBitmapMaxStoreBytes - (decodedBytes != nullptr ? *decodedBytes : 0) - storeBytes;
  info.mem->max_memory_to_use = static_cast<long>(left > 0 ? left : 1);  // 0 would mean no limit
  jpeg_start_decompress(&info);
  // One scanline per call. It is written at the row libjpeg reports before the read advances that
  // row.
  while (info.output_scanline < info.output_height) {
    const Int32 y = static_cast<Int32>(info.output_scanline);
    jpeg_read_scanlines(&info, row, 1);
    bitmap->SetRawLine(y, row[0], components * 8);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // The budget is charged only after a complete decode.
  if (decodedBytes != nullptr) *decodedBytes += storeBytes;
  return kImageOk;
}

// Opens the file and decodes it. Any failure clears the bitmap, so no half-filled picture remains.
Int32 LoadJpeg(const FilePath& name, BaseBitmap* bitmap, Int64* decodedBytes) {
  if (bitmap == nullptr) return kImageFailed;
  BaseFile file;
  if (!file.Open(name, kFileModeRead, kByteOrderBigEndian)) return kImageNotOpened;
  const Int32 result = Decompress(&file, bitmap, decodedBytes);
  if (result != kImageOk) bitmap->Clear();
  file.Close();
  return result;
}
}  // namespace

// Needs the start-of-image marker FF D8. It then walks the following segments: each position
// checked must begin with FF, and the first two segments are skipped by their big-endian lengths.
// An end-of-image marker, the third FF, or fewer than 4 bytes left accepts. Example: FF E0 00 10
// at position 2 moves the walk to 2 + 16 + 2 = 20.
Bool JpgLoader::Identify(const FilePath& name, const UInt8* bytes, Int32 count) {
  (void)name;
  if (bytes == nullptr || count < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  Int32 at = 2;
  for (Int32 markers = 1; count - at >= 4; ++markers) {
    if (bytes[at] != 0xFF) return false;
    if (bytes[at + 1] == 0xD9 || markers >= 3) return true;
    at += ((bytes[at + 2] << 8) | bytes[at + 3]) + 2;
  }
  return true;
}

Int32 JpgLoader::Load(const FilePath& name, BaseBitmap* bitmap, Int32 flags) {
  (void)flags;
  // No running total is passed, so only this picture's own size counts against
  // kBitmapMaxStoreBytes.
  return LoadJpeg(name, bitmap, nullptr);
}

Int32 JpgSaver::Save(const FilePath& name, BaseBitmap* bitmap, const ValueContainer* settings, Int32 flags) {
  if (bitmap == nullptr || bitmap->PixelWidth() <= 0) return kImageFailed;
  if (bitmap->PixelWidth() > MaxDimension() || bitmap->PixelHeight() > MaxDimension()) return kImageTooLarge;
  BaseFile file;
  if (!file.Open(name, kFileModeWrite, kByteOrderBigEndian)) return kImageNotWritten;
  // Quality is 95 unless the settings hold kJpegQualityKey, and it is clamped to 0..100, so 120
  // becomes 100. A write error recorded by the file, or a failed Close, turns success into
  // kImageNotWritten.
  Int32 quality = 95;
  if (settings != nullptr && settings->FindValue(kJpegQualityKey) != nullptr) quality = settings->GetInt32(kJpegQualityKey);
  if (quality < 0) quality = 0;
  if (quality > 100) quality = 100;
  Int32 result = Compress(&file, bitmap, quality, (flags & 16) != 0);
  if (result == kImageOk && file.GetError() != 0) result = kImageNotWritten;
  if (!file.Close() && result == kImageOk) result = kImageNotWritten;
  return result;
}

Int32 DecodeEncodedJpeg(BaseBitmap* bitmap, Int64* decodedBytes) {
  if (bitmap == nullptr || bitmap->EncodedData() == nullptr) return kImageNoData;
  // The loader clears the bitmap before it fills it: decode from a copy of the bytes.
  const Int64 size = bitmap->EncodedSize();
  UInt8* bytes = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(size)));
  if (bytes == nullptr) return kImageFailed;
  std::memcpy(bytes, bitmap->EncodedData(), static_cast<size_t>(size));
  MemoryFileSlot slot;
  FilePath source;
  // The copy is read through a memory-backed path; slot and bytes stay alive until LoadJpeg
  // returns.
  source.SetMemoryReadSource(&slot, bytes, size);
  const Int32 result = LoadJpeg(source, bitmap, decodedBytes);
  FreeMemory(bytes);
  return result;
}

// --- BMP -----------------------------------------------------------------------------------------------------

namespace {
// The 14-byte file header plus the 40-byte info header; this is the only layout written or read.
constexpr Int32 kBmpHeader = 54;
// Little-endian byte order: PutLe(p, 54, 4) writes 36 00 00 00, and GetLe reads those bytes back
// as 54.
void PutLe(UInt8* p, UInt32 v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<UInt8>(v >> (8 * i));
}
UInt32 GetLe(const UInt8* p, int n) {
  UInt32 v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
}  // namespace

Bool BmpLoader::Identify(const FilePath& name, const UInt8* bytes, Int32 count) {
  (void)name;
  // Only the two-byte BM signature is tested here; Load checks the rest.
  return bytes != nullptr && count >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

Int32 BmpLoader::Load(const FilePath& name, BaseBitmap* bitmap, Int32 flags) {
  (void)flags;
  if (bitmap == nullptr) return kImageFailed;
  BaseFile file;
  if (!file.Open(name, kFileModeRead, kByteOrderLittleEndian)) return kImageNotOpened;
  UInt8 header[kBmpHeader];
  if (file.ReadBytes(header, kBmpHeader, true) != kBmpHeader || header[0] != 'B' || header[1] != 'M') return kImageFailed;
  // Header fields at their BMP offsets: pixel-data offset at 10, width at 18, height at 22, bits
  // per pixel at 28, compression at 30.
  const UInt32 offset = GetLe(header + 10, 4);
  const Int32 width = static_cast<Int32>(GetLe(header + 18, 4));
  const Int32 rawHeight = static_cast<Int32>(GetLe(header + 22, 4));
  const UInt32 bits = GetLe(header + 28, 2);
  const UInt32 compression = GetLe(header + 30, 4);
  // A negative height marks rows stored top to bottom. Its magnitude is taken in 64 bits, so
  // negating the most negative Int32 cannot overflow.
  const bool topDown = rawHeight < 0;
  const Int64 height = topDown ? -static_cast<Int64>(rawHeight) : rawHeight;
  // Only uncompressed 24-bit pictures are read; any other bit count or compression fails.
  if (bits != 24 || compression != 0) return kImageFailed;
  if (width <= 0 || height <= 0 || width > 32000 || height > 32000) return kImageBadSize;
  // Each row is padded to a multiple of 4 bytes, so width 5 gives 15 bytes, padded to 16.
  const Int64 stride = (static_cast<Int64>(width) * 3 + 3) / 4 * 4;
  if (offset < static_cast<UInt32>(kBmpHeader) || file.GetLength() < static_cast<Int64>(offset) + stride * height) {
    return kImageFailed;  // the rows the header announces are not all there
  }
  if (bitmap->Init(width, static_cast<Int32>(height), 24, 2, 0) != kImageOk) return kImageFailed;
  UInt8* row = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(stride)));
  if (row == nullptr) {
    bitmap->Clear();
    return kImageFailed;
  }
  Int32 result = kImageOk;
  UInt8 skip[kBmpHeader];
  // Skips any bytes between the header and the pixel data, in chunks no larger than the header; a
  // short read fails.
  for (Int64 left = static_cast<Int64>(offset) - kBmpHeader; left > 0 && result == kImageOk;) {
    const Int64 n = left < kBmpHeader ? left : kBmpHeader;
    if (file.ReadBytes(skip, n) != n) result = kImageFailed;
    left -= n;
  }
  for (Int64 r = 0; r < height && result == kImageOk; ++r) {
    if (file.ReadBytes(row, stride) != stride) {
      result = kImageFailed;
      break;
    }
    for (Int32 x = 0; x < width; ++x) {  // stored blue, green, red
      const UInt8 b = row[3 * x];
      row[3 * x] = row[3 * x + 2];
      row[3 * x + 2] = b;
    }
    // A bottom-up file stores the last row first: with height 4, file row 0 lands on y 3.
    const Int32 y = static_cast<Int32>(topDown ? r : height - 1 - r);
    bitmap->SetPixelLine(0, y, width, row, 3, kPixelRgb8);
  }
  FreeMemory(row);
  // A read failure leaves an empty bitmap rather than a partial one.
  if (result != kImageOk) bitmap->Clear();
  return result;
}

Int32 BmpSaver::Save(const FilePath& name, BaseBitmap* bitmap, const ValueContainer* settings, Int32 flags) {
  (void)settings;
  (void)flags;
  // Writes a 54-byte header and then rows of blue, green, red from the bottom up. The header holds
  // file size at 2, data offset at 10, info-header size 40 at 14, width and height at 18 and 22,
  // one plane at 26, 24 bits at 28 and image size at 34; compression at 30 stays 0.
  if (bitmap == nullptr || bitmap->PixelWidth() <= 0) return kImageFailed;
  const Int32 width = bitmap->PixelWidth();
  const Int32 height = bitmap->PixelHeight();
  if (width > MaxDimension() || height > MaxDimension()) return kImageTooLarge;
  // Width 10 gives 30 bytes padded to 32, so a 10 x 2 picture makes a file of 54 + 64 = 118 bytes.
  const Int64 stride = (static_cast<Int64>(width) * 3 + 3) / 4 * 4;
  const Int64 size = kBmpHeader + stride * height;
  UInt8 header[kBmpHeader] = {};
  header[0] = 'B';
  header[1] = 'M';
  PutLe(header + 2, static_cast<UInt32>(size), 4);
  PutLe(header + 10, kBmpHeader, 4);
  PutLe(header + 14, 40, 4);
  PutLe(header + 18, static_cast<UInt32>(width), 4);
  PutLe(header + 22, static_cast<UInt32>(height), 4);
  PutLe(header + 26, 1, 2);
  PutLe(header + 28, 24, 2);
  PutLe(header + 34, static_cast<UInt32>(stride * height), 4);
  PutLe(header + 38, 2835, 4);  // 72 dots per inch
  PutLe(header + 42, 2835, 4);
  // The row buffer is zeroed once, and GetPixelLine fills only its first width x 3 bytes, so the
  // padding stays 0 in every row.
  UInt8* row = static_cast<UInt8*>(AllocateMemoryCleared(static_cast<UInt64>(stride)));
  if (row == nullptr) return kImageFailed;
  BaseFile file;
  if (!file.Open(name, kFileModeWrite, kByteOrderLittleEndian)) {
    FreeMemory(row);
    return kImageNotWritten;
  }
  bool ok = file.WriteBytes(header, kBmpHeader);
  // The file's first row is the picture's bottom row.
  for (Int32 r = height - 1; r >= 0 && ok; --r) {
    bitmap->GetPixelLine(0, r, width, row, 3, kPixelRgb8, 1, 0);
    for (Int32 x = 0; x < width; ++x) {
      const UInt8 red = row[3 * x];
      row[3 * x] = row[3 * x + 2];
      row[3 * x + 2] = red;
    }
    ok = file.WriteBytes(row, stride);
  }
  FreeMemory(row);
  // Close is evaluated first, so the file is closed even after a failed write.
  ok = file.Close() && ok && file.GetError() == 0;
  return ok ? kImageOk : kImageNotWritten;
}

// Only kImageFormatJpeg and kImageFormatBmp have a saver; any other format gives kImageFailed. The
// saver exists only for this call.
Int32 SaveBitmapFile(BaseBitmap* bitmap, const FilePath& name, Int32 format, const ValueContainer* settings, Int32 flags) {
  BitmapSaverData* saver = nullptr;
  if (format == kImageFormatJpeg) saver = NewObject<JpgSaver>();
  if (format == kImageFormatBmp) saver = NewObject<BmpSaver>();
  if (saver == nullptr) return kImageFailed;
  const Int32 result = saver->Save(name, bitmap, settings, flags);
  DeleteObject(saver);
  return result;
}

// Loaders are chosen the same way as savers; an unknown format gives kImageFailed.
Int32 LoadBitmapFile(BaseBitmap* bitmap, const FilePath& name, Int32 format, void* unused, Int32 flags) {
  (void)unused;
  BitmapLoaderData* loader = nullptr;
  if (format == kImageFormatJpeg) loader = NewObject<JpgLoader>();
  if (format == kImageFormatBmp) loader = NewObject<BmpLoader>();
  if (loader == nullptr) return kImageFailed;
  const Int32 result = loader->Load(name, bitmap, flags);
  DeleteObject(loader);
  return result;
}

namespace {
// Publishes the bitmap operations as lambdas that keep no state, each forwarding to BaseBitmap or
// to SaveBitmapFile.
void RegisterBitmaps() {
  BitmapServices s;
  s.encodedData = [](const BaseBitmap* b, Int64* length) -> const void* {
    *length = b->EncodedSize();
    return b->EncodedData();
  };
  s.pixelWidth = [](const BaseBitmap* b) { return b->PixelWidth(); };
  s.saveBitmap = [](BaseBitmap* b, const FilePath& target, Int32 format, const ValueContainer* settings, Int32 flags) {
    return SaveBitmapFile(b, target, format, settings, flags);
  };
  s.clone = [](const BaseBitmap* b) { return b->Clone(); };
  s.destroy = [](BaseBitmap* b) { DeleteObject(b); };
  RegisterBitmapServices(s);
}
// A namespace-scope object, so RegisterBitmaps is handed over during static initialisation.
const ModelRegistration kBitmaps(&RegisterBitmaps);
}  // namespace

}  // namespace scenelib
