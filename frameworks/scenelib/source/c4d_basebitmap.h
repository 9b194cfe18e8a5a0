// Bitmaps (unit c4d_basebitmap): the scene document's image, a pixel store of a size, depth and
// colour mode with up to four extra channels, or an encoded image (the bytes of an image file)
// held unchanged. Documents and materials own a preview bitmap; the hyper-file writes and reads
// images through it. Format 1104 is JPEG (libjpeg-turbo), 1102 a minimal BMP coder.
//
// Result codes: 1 success, -1 file not opened for reading, -2 unsupported size or component count,
// -3 unsupported format, coder error or no memory, -4 file not opened for writing or in error
// after writing, -6 no data given, -7 image too large for the format.
#pragma once

#include "c4d_basecontainer.h"
#include "c4d_filename.h"

namespace scenelib {

class BaseBitmap;

constexpr Int32 kImageFormatBmp = 1102;
constexpr Int32 kImageFormatJpeg = 1104;
constexpr Int32 kJpegQualityKey = 10021;
constexpr Int32 kBitmapMaxSide = 128000;
// The largest pixel store made (bytes); larger ones count as no memory, without trying.
constexpr Int64 kBitmapMaxStoreBytes = Int64(1) << 30;

enum BitmapResult : Int32 {
  kImageOk = 1,
  kImageNotOpened = -1,
  kImageBadSize = -2,
  kImageFailed = -3,
  kImageNotWritten = -4,
  kImageNoData = -6,
  kImageTooLarge = -7,
};

// Pixel format codes of the line transfers.
enum PixelFormat : Int32 {
  kPixelGrey8 = 2,
  kPixelRgb8 = 4,
  kPixelGrey16 = 18,
  kPixelRgb16 = 20,
  kPixelGreyFloat = 34,
  kPixelRgbFloat = 36,
};

// The pixel memory of one kind: grey or colour, 8-bit, 16-bit or float components (the 32-bit
// colour kind keeps a fourth, unused byte per pixel).
class DrawPort {
 public:
  enum Kind : Int32 { kGreyB8, kGreyW, kGreyF, kRgbB24, kRgbB32, kRgbW, kRgbF };
  DrawPort(Kind kind, BaseBitmap* owner, Int32 depth, Int32 mode);
  DrawPort(const DrawPort&) = delete;
  DrawPort& operator=(const DrawPort&) = delete;
  ~DrawPort();
  // Width x height pixels, zero-filled: 1, or -3 when the size is too large or memory fails.
  Int32 Allocate(Int32 width, Int32 height);
  Int32 Width() const { return width_; }
  Int32 Height() const { return height_; }
  Int32 Depth() const { return depth_; }
  Int32 Mode() const { return mode_; }
  Kind GetKind() const { return kind_; }
  Bool IsGrey() const { return kind_ <= kGreyF; }
  Int32 FormatCode() const;
  Int32 BytesPerPixel() const;
  UInt8* Row(Int32 y) const { return pixels_ + static_cast<Int64>(y) * width_ * BytesPerPixel(); }
  // count pixels of row y from column x into or out of the caller's bytes in the format: 2 grey
  // (1 byte), 4 colour (3 bytes) or the store's own code (its own layout); false for another.
  Bool GetLine(Int32 x, Int32 y, Int32 count, UInt8* destination, Int32 format) const;
  Bool SetLine(Int32 x, Int32 y, Int32 count, const UInt8* source, Int32 format);
  Bool CopyPixelsTo(DrawPort* destination) const;  // same kind and size only

 private:
  Kind kind_;
  BaseBitmap* owner_;
  Int32 depth_;
  Int32 mode_;
  Int32 width_ = 0;
  Int32 height_ = 0;
  UInt8* pixels_ = nullptr;
};

class BaseBitmap {
 public:
  BaseBitmap() = default;
  BaseBitmap(const BaseBitmap&) = delete;
  BaseBitmap& operator=(const BaseBitmap&) = delete;
  virtual ~BaseBitmap() { Clear(); }

  // flags bit 1 (2): mode 3, else bit 0 (1): mode 1 (grey), else mode 2.
  virtual Int32 Init(Int32 width, Int32 height, Int32 depth, Int32 flags);
  // 1; -2 a side above 128000 (sides of 0 or less become 1); -3 no store for the mode and depth
  // (grey other than 8, 16, 32) or no memory. Depths other than 1 to 32, 48 and 96 count as 16.
  virtual Int32 Init(Int32 width, Int32 height, Int32 depth, Int32 mode, Int32 reserved);
  virtual Bool SetExtraChannelPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 value);
  virtual void GetExtraChannelPixel(BaseBitmap* channel, Int32 x, Int32 y, UInt16* value) const;
  virtual Bool GetPixelLine(Int32 x, Int32 y, Int32 count, UInt8* destination, Int32 bytesPerPixel, Int32 format,
                            Int32 option1, Int32 option2) const;
  virtual Bool SetExtraChannelLine(Int32 x, Int32 y, Int32 count, const UInt8* source, Int32 bytesPerPixel,
                                   BaseBitmap* channel);
  virtual Bool GetExtraChannelLine(Int32 x, Int32 y, Int32 count, UInt8* destination, Int32 bytesPerPixel,
                                   BaseBitmap* channel) const;
  virtual BaseBitmap* AddExtraChannel(Bool preferred);
  virtual void RemoveExtraChannel(BaseBitmap* channel);
  virtual BaseBitmap* PreferredExtraChannel() const;
  virtual Int32 ExtraChannelCount() const;
  virtual BaseBitmap* ExtraChannelAt(Int32 index) const;

  // Frees the extra channels, the pixel store and the encoded data.
  void Clear();
  // Clears, then keeps a copy of the bytes: 1, -6 no bytes, -3 no memory.
  Int32 SetEncodedData(const void* bytes, Int64 size);
  const UInt8* EncodedData() const { return encoded_; }
  Int64 EncodedSize() const { return encodedSize_; }
  Int32 PixelWidth() const { return store_ != nullptr ? store_->Width() : 0; }
  Int32 PixelHeight() const { return store_ != nullptr ? store_->Height() : 0; }
  Int32 PixelDepth() const { return store_ != nullptr ? store_->Depth() : 0; }
  Int32 PixelFormat() const { return format_; }
  DrawPort* Store() const { return store_; }
  // Encoded data, else the pixel store and extra channels, copied; false when memory fails.
  Bool CopyInto(BaseBitmap* destination) const;
  BaseBitmap* Clone() const;  // null when memory fails
  // The whole row y from bytes of 8 bits per component (bits per pixel must be the store's depth,
  // or 24 for a 32-bit colour store).
  Bool SetRawLine(Int32 y, const UInt8* source, Int32 bitsPerPixel);
  Bool SetPixelLine(Int32 x, Int32 y, Int32 count, const UInt8* source, Int32 bytesPerPixel, Int32 format);
  // One pixel as 8-bit components, with the bounds of the line transfers; false outside.
  Bool GetPixel(Int32 x, Int32 y, UInt8* r, UInt8* g, UInt8* b) const;
  Bool SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
  // One pixel with its components divided by 255; (0, 0, 0) outside.
  Vector3 GetPixelVector(Int32 x, Int32 y) const;
  // The rectangle (x, y, width, height) of a bitmap of at least 24 bits per pixel into a 24-bit
  // colour destination (made width x height unless ready), and its preferred extra channel into
  // an 8-bit grey channel of the destination (the destination's preferred one when ready).
  Bool CopyRegionInto(BaseBitmap* destination, Int32 x, Int32 y, Int32 width, Int32 height, Bool destinationReady) const;
  // Copies when the sizes match at level 256, else scales the pixels into the destination's store
  // (nearest pixel); each extra channel likewise, a missing destination channel made as 8-bit grey
  // at the destination's size, a destination channel without a source channel freed.
  Bool ScaleInto(BaseBitmap* destination, Int32 level) const;

 private:
  DrawPort* store_ = nullptr;
  Int32 format_ = 0;
  BaseBitmap* channels_[4] = {nullptr, nullptr, nullptr, nullptr};
  Bool preferred_[4] = {false, false, false, false};
  UInt8* encoded_ = nullptr;
  Int64 encodedSize_ = 0;
};

class BitmapLoaderData {
 public:
  virtual ~BitmapLoaderData() = default;
  virtual Bool Identify(const FilePath& name, const UInt8* bytes, Int32 count) = 0;
  virtual Int32 Load(const FilePath& name, BaseBitmap* bitmap, Int32 flags) = 0;
  virtual Int32 FormatId() const = 0;
};

class BitmapSaverData {
 public:
  virtual ~BitmapSaverData() = default;
  virtual Int32 Save(const FilePath& name, BaseBitmap* bitmap, const ValueContainer* settings, Int32 flags) = 0;
  virtual Int32 MaxDimension() const = 0;
};

class JpgLoader : public BitmapLoaderData {
 public:
  // Starts with FF D8; then, while 4 bytes remain, every marker begins with FF; true at an
  // end-of-image marker, at the third marker or when fewer than 4 bytes remain.
  Bool Identify(const FilePath& name, const UInt8* bytes, Int32 count) override;
  // A JPEG that ends before its last row is finished with an end-of-image marker and loads.
  Int32 Load(const FilePath& name, BaseBitmap* bitmap, Int32 flags) override;
  Int32 FormatId() const override { return kImageFormatJpeg; }
};

class JpgSaver : public BitmapSaverData {
 public:
  // Quality from key 10021 of the settings (95 without), baseline tables, floating-point DCT;
  // flags bit 4 (16) saves one grey component.
  Int32 Save(const FilePath& name, BaseBitmap* bitmap, const ValueContainer* settings, Int32 flags) override;
  Int32 MaxDimension() const override { return 65000; }
};

// BMP: 24-bit uncompressed rows, bottom-up, each padded to four bytes; loads 24-bit files.
class BmpLoader : public BitmapLoaderData {
 public:
  Bool Identify(const FilePath& name, const UInt8* bytes, Int32 count) override;
  Int32 Load(const FilePath& name, BaseBitmap* bitmap, Int32 flags) override;
  Int32 FormatId() const override { return kImageFormatBmp; }
};

class BmpSaver : public BitmapSaverData {
 public:
  Int32 Save(const FilePath& name, BaseBitmap* bitmap, const ValueContainer* settings, Int32 flags) override;
  Int32 MaxDimension() const override { return 32000; }
};

// The coder of the format (1104 JPEG, 1102 BMP): -3 for another format or when it cannot be made.
Int32 SaveBitmapFile(BaseBitmap* bitmap, const FilePath& name, Int32 format, const ValueContainer* settings, Int32 flags);
Int32 LoadBitmapFile(BaseBitmap* bitmap, const FilePath& name, Int32 format, void* unused, Int32 flags);
// Decodes the bitmap's encoded JPEG bytes into its pixels (the document's and materials' preview).
// decodedBytes sums the pixel stores of the images decoded from one file: a picture that would
// take the sum past kBitmapMaxStoreBytes is refused (-3) before its store is made, so that a small
// file whose previews each claim a huge picture cannot take memory without bound. The decoder's
// buffers of a whole picture (progressive and non-interleaved JPEG) must fit in what is left too.
Int32 DecodeEncodedJpeg(BaseBitmap* bitmap, Int64* decodedBytes);

}  // namespace scenelib
