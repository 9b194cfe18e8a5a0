// Kirvo host layer: bitmaps (TIFF pictures through libtiff) and icons.
//
// Host decisions:
// - A BaseBitmap holds 8-bit RGBA pixels (colour not multiplied by alpha), top row first.
//   Init(Filename) reads TIFF files only (any TIFF libtiff reads as RGBA; unassociated alpha keeps
//   its colour as stored); answers IMAGERESULT_OK (1), IMAGERESULT_NOTEXISTING (-1) when the file
//   is missing, IMAGERESULT_WRONGTYPE (-2) when it is not a readable TIFF (a strip or tile that
//   cannot be read or decoded included), or
//   IMAGERESULT_OUTOFMEMORY (-3). libtiff's own warnings and errors are silenced. A picture wider
//   or higher than 16384 pixels is WRONGTYPE; one of more than 2^24 pixels, or one whose pixels
//   cannot be allocated, is OUTOFMEMORY (Init(w, h) too; a side above 16384 there is PARAM). A
//   failed Init leaves the bitmap as it was.
// - Save() writes an uncompressed RGBA TIFF (used to make the plug-in's icons and in tests).
// - GetPixel outside the picture answers black (0, 0, 0); SetPixel outside does nothing.
// - GetClonePart(x, y, w, h) answers nullptr when the rectangle is empty or not fully inside.
// - AutoBitmap(name) loads <plug-in folder>/res/<name>; nullptr when that fails. The bitmap belongs
//   to the host (freed at shut-down / host reset); it remembers the file name (GetSourceName).
// - RegisterIcon(id, bmp, x, y, w, h) always copies the rectangle (w or h -1: to the picture's
//   edge) out of the bitmap; the caller keeps its bitmap. It answers false for a nullptr bitmap, a
//   rectangle outside the picture, an id already registered, or an id refused by a test
//   (kirvo_host.h RefuseIcon).
// - GetIcon(id) answers, in this order: the icon of RegisterIcon; the icon given when a plug-in of
//   the id registered (a copy the host made); the host's own icon of its object types Onull 5140,
//   Oinstance 5126, Opolygon 5100, Olight 5102 and Ocamera 5103 (16 x 16 pieces of the strip named
//   "host_icons"). GetIcon(id, IconData*) answers the same icon as a picture and the rectangle in
//   it: the whole picture RegisterIcon was given with the rectangle cut from it, a plug-in's icon
//   whole, the host's strip with the icon's piece. Only the host's own icons carry
//   ICONDATAFLAGS_APPLYCOLORPROFILE.
#pragma once

#include <vector>

#include "ge_sys.h"
#include "c4d_string.h"

enum : Int32
{
  IMAGERESULT_OK = 1,
  IMAGERESULT_NOTEXISTING = -1,
  IMAGERESULT_WRONGTYPE = -2,
  IMAGERESULT_OUTOFMEMORY = -3,
  IMAGERESULT_PARAM = -4,
};

enum : Int32
{
  ICONFLAG_NONE = 0,
  ICONFLAG_COPY = 1,
};

enum : Int32
{
  ICONDATAFLAGS_NONE = 0,
  ICONDATAFLAGS_APPLYCOLORPROFILE = 1,  // draw the icon through the display's colour profile
};

class BaseBitmap;

// An icon as a rectangle of a picture (the picture belongs to the host).
struct IconData
{
  const BaseBitmap* bmp = nullptr;
  Int32 x = 0, y = 0, w = 0, h = 0;
  Int32 flags = ICONDATAFLAGS_NONE;
};

class KIRVO_API BaseBitmap
{
public:
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bmp);

  BaseBitmap() = default;
  Int32 Init(const Filename& name);
  Int32 Init(Int32 w, Int32 h);  // black, opaque
  Bool Save(const Filename& name) const;

  Int32 GetBw() const { return _w; }
  Int32 GetBh() const { return _h; }
  void GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const;
  UChar GetAlpha(Int32 x, Int32 y) const;
  void SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b, Int32 a = 255);
  BaseBitmap* GetClone() const;
  BaseBitmap* GetClonePart(Int32 x, Int32 y, Int32 w, Int32 h) const;
  // Copies a rectangle into dst at (0, 0), re-initialising dst to w x h. False when outside or when
  // memory runs short (dst is then unchanged).
  Bool CopyPartTo(BaseBitmap* dst, Int32 x, Int32 y, Int32 w, Int32 h) const;
  const String& GetSourceName() const { return _source; }
  void SetSourceName(const String& s) { _source = s; }

private:
  Int32 _w = 0, _h = 0;
  std::vector<UChar> _rgba;
  String _source;
};

KIRVO_API BaseBitmap* AutoBitmap(const String& fileName);
KIRVO_API Bool RegisterIcon(Int32 id, BaseBitmap* bmp, Int32 x = 0, Int32 y = 0, Int32 w = -1, Int32 h = -1,
                            Int32 flags = ICONFLAG_COPY);
KIRVO_API Bool UnregisterIcon(Int32 id);
// The icon (owned by the host) or nullptr; see above.
KIRVO_API const BaseBitmap* GetIcon(Int32 id);
// The icon as a rectangle of a picture; false (data unchanged) when there is none.
KIRVO_API Bool GetIcon(Int32 id, IconData* data);
