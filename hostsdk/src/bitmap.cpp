// Bitmaps through libtiff, and icons.
#include "c4d_basebitmap.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>
#include <tiffio.h>

#include "host_state.h"

using namespace kirvo::internal;

namespace {
// Largest picture side and pixel count (64 MiB of RGBA); larger pictures are refused before any
// allocation.
constexpr Int32 kMaxSide = 16384;
// 2^24 = 16777216 pixels, at 4 bytes each. A 16384 by 16384 picture passes the side check but
// fails this one.
constexpr std::size_t kMaxPixels = std::size_t(1) << 24;

// Removes libtiff's warning and error handlers, so failures show only through return values. It
// runs once, guarded by the static flag.
void SilenceTiff()
{
  static bool done = false;
  if (done) return;
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  done = true;
}
}  // namespace

BaseBitmap* BaseBitmap::Alloc()
{
  if (GeAllocationShouldFail()) return nullptr;
  // Returns null instead of throwing when memory runs out.
  return new (std::nothrow) BaseBitmap();
}

void BaseBitmap::Free(BaseBitmap*& bmp)
{
  delete bmp;
  bmp = nullptr;
}

// Bad sizes give IMAGERESULT_PARAM and too many pixels give IMAGERESULT_OUTOFMEMORY. On any
// failure the old picture is kept, because the new pixels are built in a local vector and swapped
// in only on success.
Int32 BaseBitmap::Init(Int32 w, Int32 h)
{
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return IMAGERESULT_PARAM;
  if (std::size_t(w) * std::size_t(h) > kMaxPixels) return IMAGERESULT_OUTOFMEMORY;
  std::vector<UChar> rgba;
  try {
    rgba.assign(std::size_t(w) * std::size_t(h) * 4, 0);
  } catch (const std::bad_alloc&) {
    return IMAGERESULT_OUTOFMEMORY;
  }
  // Every fourth byte is alpha, so the fresh bitmap is opaque black.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  _w = w;
  _h = h;
  _rgba.swap(rgba);
  return IMAGERESULT_OK;
}

// The source name is stored only on success. A missing or non-regular path gives
// IMAGERESULT_NOTEXISTING, and a file libtiff cannot open or read gives IMAGERESULT_WRONGTYPE.
Int32 BaseBitmap::Init(const Filename& name)
{
  SilenceTiff();
  std::string path;
  String source;
  try {
    path = name.GetUtf8();
    source = name.GetFileString();
  } catch (const std::bad_alloc&) {
    return IMAGERESULT_OUTOFMEMORY;
  }
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return IMAGERESULT_NOTEXISTING;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return IMAGERESULT_WRONGTYPE;
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  // Zero or oversized sides are treated as a wrong file type, while a sides-valid picture with too
  // many pixels counts as out of memory.
  if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide)) {
    TIFFClose(tif);
    return IMAGERESULT_WRONGTYPE;
  }
  if (std::size_t(w) * h > kMaxPixels) {
    TIFFClose(tif);
    return IMAGERESULT_OUTOFMEMORY;
  }
  std::vector<uint32_t> raster;
  std::vector<UChar> rgba;
  try {
    raster.resize(std::size_t(w) * h);
    rgba.resize(std::size_t(w) * h * 4);
  } catch (const std::bad_alloc&) {
    TIFFClose(tif);
    return IMAGERESULT_OUTOFMEMORY;
  }
  // The RGBA reader multiplies the colour of unassociated alpha into it; the bitmap holds the
  // colour as it is (as SetPixel and Save take it), so such alpha is read as if it were associated.
  uint16_t extraCount = 0;
  uint16_t* extraKinds = nullptr;
  // The rewrite is applied only when there is exactly one extra sample and it is unassociated
  // alpha.
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount == 1 &&
      extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
    uint16_t associated = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &associated);
  }
  // Stop at the first strip or tile that cannot be read: a picture with rows missing is not loaded.
  int ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1);
  TIFFClose(tif);
  if (!ok) return IMAGERESULT_WRONGTYPE;
  // Unpacks each 32-bit raster word into four bytes in R, G, B, A order.
  for (std::size_t i = 0; i < raster.size(); ++i) {
    uint32_t p = raster[i];
    rgba[i * 4 + 0] = UChar(TIFFGetR(p));
    rgba[i * 4 + 1] = UChar(TIFFGetG(p));
    rgba[i * 4 + 2] = UChar(TIFFGetB(p));
    rgba[i * 4 + 3] = UChar(TIFFGetA(p));
  }
  _w = Int32(w);
  _h = Int32(h);
  _rgba.swap(rgba);
  _source = std::move(source);
  return IMAGERESULT_OK;
}

Bool BaseBitmap::Save(const Filename& name) const
{
  SilenceTiff();
  // An empty bitmap is never written.
  if (_w <= 0 || _h <= 0) return false;
  TIFF* tif = TIFFOpen(name.GetUtf8().c_str(), "w");
  if (!tif) return false;
  // The tags describe uncompressed 8-bit RGBA in one strip, top row first, with alpha marked
  // unassociated. Init therefore reads such a file back unchanged.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(_w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(_h));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(_h));
  bool ok = true;
  // Each row is copied into a scratch buffer because TIFFWriteScanline takes a writable buffer and
  // this method is const.
  std::vector<UChar> row(std::size_t(_w) * 4);
  for (Int32 y = 0; y < _h && ok; ++y) {
    std::copy(_rgba.begin() + std::ptrdiff_t(std::size_t(y) * _w * 4), _rgba.begin() + std::ptrdiff_t(std::size_t(y + 1) * _w * 4), row.begin());
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) ok = false;
  }
  TIFFClose(tif);
  return ok;
}

// Channels come back as 0..255 in UInt16. Outside the picture all three are 0. Any output pointer
// may be null.
void BaseBitmap::GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const
{
  bool in = x >= 0 && y >= 0 && x < _w && y < _h;
  std::size_t i = in ? (std::size_t(y) * _w + x) * 4 : 0;
  if (r) *r = in ? _rgba[i] : 0;
  if (g) *g = in ? _rgba[i + 1] : 0;
  if (b) *b = in ? _rgba[i + 2] : 0;
}

UChar BaseBitmap::GetAlpha(Int32 x, Int32 y) const
{
  if (x < 0 || y < 0 || x >= _w || y >= _h) return 0;
  return _rgba[(std::size_t(y) * _w + x) * 4 + 3];
}

void BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b, Int32 a)
{
  if (x < 0 || y < 0 || x >= _w || y >= _h) return;
  std::size_t i = (std::size_t(y) * _w + x) * 4;
  // Each channel is clamped, so 300 becomes 255 and -5 becomes 0. Pixels outside the picture are
  // ignored.
  auto clamp = [](Int32 v) { return UChar(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  _rgba[i] = clamp(r);
  _rgba[i + 1] = clamp(g);
  _rgba[i + 2] = clamp(b);
  _rgba[i + 3] = clamp(a);
}

BaseBitmap* BaseBitmap::GetClone() const
{
  if (GeAllocationShouldFail()) return nullptr;
  try {
    return new BaseBitmap(*this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Bool BaseBitmap::CopyPartTo(BaseBitmap* dst, Int32 x, Int32 y, Int32 w, Int32 h) const
{
  // The bounds are written as x > _w - w so that x + w cannot overflow. With _w 100 and x 90, w 10
  // is accepted and w 11 is refused.
  if (!dst || w <= 0 || h <= 0 || x < 0 || y < 0 || x > _w - w || y > _h - h) return false;
  // The copy is built in tmp, so dst is left untouched on any failure. On success dst also takes
  // the source name.
  BaseBitmap tmp;
  if (tmp.Init(w, h) != IMAGERESULT_OK) return false;  // memory short: nothing to copy into
  for (Int32 j = 0; j < h; ++j)
    for (Int32 i = 0; i < w; ++i) {
      std::size_t s = (std::size_t(y + j) * _w + (x + i)) * 4, d = (std::size_t(j) * w + i) * 4;
      for (int k = 0; k < 4; ++k) tmp._rgba[d + k] = _rgba[s + k];
    }
  try {
    tmp._source = _source;
  } catch (const std::bad_alloc&) {
    return false;
  }
  *dst = std::move(tmp);
  return true;
}

BaseBitmap* BaseBitmap::GetClonePart(Int32 x, Int32 y, Int32 w, Int32 h) const
{
  // The range is checked before allocating, so a bad range costs no allocation. If the copy fails,
  // Free deletes the bitmap and nulls b, so null is returned.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x > _w - w || y > _h - h) return nullptr;
  BaseBitmap* b = BaseBitmap::Alloc();
  if (b && !CopyPartTo(b, x, y, w, h)) BaseBitmap::Free(b);
  return b;
}

// Loads plugin path/res/fileName. The host state owns the bitmap and the caller gets a borrowed
// pointer. Each call loads and keeps a new bitmap, even for a name already loaded.
BaseBitmap* AutoBitmap(const String& fileName)
{
  try {
    Filename path = GeGetPluginPath() + Filename("res") + Filename(fileName);
    std::unique_ptr<BaseBitmap> b(new BaseBitmap());
    if (b->Init(path) != IMAGERESULT_OK) return nullptr;
    b->SetSourceName(fileName);
    State().autoBitmaps.push_back(std::move(b));
    return State().autoBitmaps.back().get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Bool RegisterIcon(Int32 id, BaseBitmap* bmp, Int32 x, Int32 y, Int32 w, Int32 h, Int32)
{
  HostState& s = State();
  // An id that is already registered, or that is listed in refusedIcons, is refused.
  if (!bmp || s.icons.count(id) || x < 0 || y < 0) return false;
  if (std::find(s.refusedIcons.begin(), s.refusedIcons.end(), id) != s.refusedIcons.end()) return false;
  // A negative size reaches the bitmap's right or bottom edge. With a 64-wide strip and x 16, a w
  // of -1 becomes 48.
  if (w < 0) w = bmp->GetBw() - x;
  if (h < 0) h = bmp->GetBh() - y;
  try {
    RegisteredIcon icon;
    icon.part.reset(new BaseBitmap());
    // The icon keeps its own copy of the part and of the whole strip with the offset, so the
    // caller's bitmap may be freed afterwards.
    if (!bmp->CopyPartTo(icon.part.get(), x, y, w, h)) return false;
    icon.strip.reset(new BaseBitmap(*bmp));
    icon.x = x;
    icon.y = y;
    s.icons[id] = std::move(icon);
  } catch (const std::bad_alloc&) {
    return false;  // memory short: no icon, as the host answers
  }
  return true;
}

// Answers true only when the id was registered.
Bool UnregisterIcon(Int32 id) { return State().icons.erase(id) > 0; }

namespace {

constexpr Int32 kHostIconSize = 16;
const Int32 kHostIconIds[] = {5140, 5126, 5100, 5102, 5103};

// The host's own icons: one strip, and each piece of it (made once, kept for the process).
struct HostIcons
{
  BaseBitmap strip;
  BaseBitmap pieces[sizeof kHostIconIds / sizeof kHostIconIds[0]];

  // Builds a strip of 80 by 16 pixels for the five ids, then copies each 16 by 16 square into its
  // piece.
  HostIcons()
  {
    const Int32 n = Int32(sizeof kHostIconIds / sizeof kHostIconIds[0]);
    strip.Init(kHostIconSize * n, kHostIconSize);
    for (Int32 i = 0; i < n; ++i)
      for (Int32 y = 0; y < kHostIconSize; ++y)
        for (Int32 x = 0; x < kHostIconSize; ++x) {
          // A framed square, a different shade per icon.
          const bool frame = x == 0 || y == 0 || x == kHostIconSize - 1 || y == kHostIconSize - 1;
          // The inner shade is 40 + 40 times the index: index 0 gives 40 and index 4 gives 200.
          // Blue is 255 minus that, and the frame is grey 230.
          const Int32 v = frame ? 230 : 40 + 40 * i;
          strip.SetPixel(i * kHostIconSize + x, y, v, v, frame ? v : 255 - v, 255);
        }
    strip.SetSourceName(String("host_icons"));
    for (Int32 i = 0; i < n; ++i) strip.CopyPartTo(&pieces[i], i * kHostIconSize, 0, kHostIconSize, kHostIconSize);
  }

  static const HostIcons& Get()
  {
    // Built on the first call and then kept for the rest of the process.
    static const HostIcons icons;
    return icons;
  }
};

Int32 HostIconIndex(Int32 id)
{
  for (Int32 i = 0; i < Int32(sizeof kHostIconIds / sizeof kHostIconIds[0]); ++i)
    if (kHostIconIds[i] == id) return i;
  return -1;
}

// Returns the icon of the first plugin with this id that has one, else null.
const BaseBitmap* PluginIcon(Int32 id)
{
  for (const auto& p : State().plugins)
    if (p->info.id == id && p->icon) return p->icon.get();
  return nullptr;
}

}  // namespace

// Looks first in registered icons, then in plugin icons, then in the host's own; an unknown id
// gives null.
const BaseBitmap* GetIcon(Int32 id)
{
  auto& ic = State().icons;
  auto it = ic.find(id);
  if (it != ic.end()) return it->second.part.get();
  if (const BaseBitmap* b = PluginIcon(id)) return b;
  const Int32 host = HostIconIndex(id);
  return host >= 0 ? &HostIcons::Get().pieces[host] : nullptr;
}

// Describes the icon as a bitmap plus a rectangle in it. Registered icons point into their strip
// at the stored offset. A plugin icon is its whole bitmap. A host icon starts at index times 16,
// so the second id starts at x 16. With a null data the call only tells whether the icon exists.
Bool GetIcon(Int32 id, IconData* data)
{
  IconData d;
  auto& ic = State().icons;
  auto it = ic.find(id);
  const Int32 host = HostIconIndex(id);
  if (it != ic.end()) {
    d.bmp = it->second.strip.get();
    d.x = it->second.x;
    d.y = it->second.y;
    d.w = it->second.part->GetBw();
    d.h = it->second.part->GetBh();
  } else if (const BaseBitmap* b = PluginIcon(id)) {
    d.bmp = b;
    d.w = b->GetBw();
    d.h = b->GetBh();
  } else if (host >= 0) {
    d.bmp = &HostIcons::Get().strip;
    d.x = host * kHostIconSize;
    d.w = d.h = kHostIconSize;
    d.flags = ICONDATAFLAGS_APPLYCOLORPROFILE;
  } else {
    return false;
  }
  if (data) *data = d;
  return true;
}
