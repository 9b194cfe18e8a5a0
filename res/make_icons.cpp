// Draws the plug-in's icons and writes them as RGBA TIFF files.
// Usage: make_icons <output folder>

#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Colour channels run from 0 to 1; Write clamps each stored value to that range and scales it by
// 255, so kTeal's red 0.09 becomes lround(22.95) = 23 in the file.
struct Rgb
{
	double r, g, b;
};

const Rgb kTeal{0.09, 0.52, 0.60};
const Rgb kDarkTeal{0.05, 0.30, 0.36};
const Rgb kWhite{1.0, 1.0, 1.0};
const Rgb kRed{0.86, 0.16, 0.14};
const Rgb kGrey{0.45, 0.47, 0.50};
const Rgb kOrange{0.95, 0.58, 0.12};
const Rgb kGreen{0.18, 0.65, 0.28};

// A point in pixel coordinates; y grows downward, because Draw samples row y at y and Write sends
// row 0 first with top-left orientation.
struct Pt
{
	double x, y;
};

using Shape = std::function<bool(double, double)>;

// Straight-alpha RGBA canvas; shapes are sampled 4x4 per pixel.
class Canvas
{
public:
	// px holds width*height*4 doubles, row-major, with channel 3 as alpha; all start at zero, so
	// every pixel begins fully transparent.
	Canvas(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h * 4, 0.0) {}

	// Every pixel is tested at 16 sample points, and the fraction inside, times opacity, becomes
	// the alpha blended over what is there. For example, 6 of 16 hits at opacity 1 blend with
	// alpha 0.375. The offset moves the shape right and down by testing x - offsetX.
	void Draw(const Shape& inside, const Rgb& c, int offsetX = 0, int offsetY = 0, double opacity = 1.0)
	{
		for (int y = 0; y < height; ++y)
		{
			for (int x = 0; x < width; ++x)
			{
				int hits = 0;
				for (int sy = 0; sy < 4; ++sy)
					for (int sx = 0; sx < 4; ++sx)
						if (inside(x - offsetX + (sx + 0.5) / 4.0, y - offsetY + (sy + 0.5) / 4.0))
							++hits;
				// Pixels with no hits are not blended, so earlier drawing there stays exactly as
				// it was.
				if (hits)
					Blend(x, y, c, opacity * hits / 16.0);
			}
		}
	}

	// Returns false when the file cannot be opened or a scanline write fails. Rows stop at the
	// first failure, but the file is still closed.
	bool Write(const std::string& path) const
	{
		TIFF* tif = TIFFOpen(path.c_str(), "w");
		if (!tif)
			return false;
		// Unassociated alpha declares the fourth sample as straight alpha, matching Blend, which
		// keeps colours unmultiplied by alpha.
		const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
		TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
		TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
		TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
		TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
		TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
		TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
		TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
		TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
		TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
		// The whole image goes into one strip.
		TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
		std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
		bool ok = true;
		for (int y = 0; y < height && ok; ++y)
		{
			for (int i = 0; i < width * 4; ++i)
			{
				double v = px[static_cast<size_t>(y) * width * 4 + i];
				// Clamps, then rounds to the nearest byte: 0.5 gives lround(127.5) = 128.
				row[i] = static_cast<uint8_t>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255.0));
			}
			ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) >= 0;
		}
		TIFFClose(tif);
		return ok;
	}

private:
	// Straight-alpha "over": alpha is a + dstA(1 - a), and the colour is the alpha-weighted mix
	// divided by that alpha. Over a transparent pixel, teal at a = 0.5 keeps red 0.09 rather than
	// darkening. Over opaque white, red becomes (0.09*0.5 + 1*1*0.5)/1 = 0.545.
	void Blend(int x, int y, const Rgb& c, double a)
	{
		double* p = &px[(static_cast<size_t>(y) * width + x) * 4];
		double outA = a + p[3] * (1.0 - a);
		// outA reaches zero only when both the new and the existing alpha are zero; returning here
		// avoids dividing by it.
		if (outA <= 0.0)
			return;
		const double src[3] = {c.r, c.g, c.b};
		for (int i = 0; i < 3; ++i)
			p[i] = (src[i] * a + p[i] * p[3] * (1.0 - a)) / outA;
		p[3] = outA;
	}

	int width;
	int height;
	std::vector<double> px;
};

// Shapes in pixel coordinates.
Shape Capsule(Pt a, Pt b, double radius)
{
	// Projects the sample onto segment a→b and clamps t to [0,1], then tests the distance to that
	// nearest point. With a = (0,0), b = (10,0) and sample (12,1), t = 1.2 clamps to 1, giving a
	// distance² of 5. Equal end points make len2 zero and a disc at a.
	return [=](double x, double y) {
		double dx = b.x - a.x, dy = b.y - a.y;
		double len2 = dx * dx + dy * dy;
		double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
		t = std::fmin(1.0, std::fmax(0.0, t));
		double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
		return ex * ex + ey * ey <= radius * radius;
	};
}

Shape Disc(Pt c, double radius)
{
	return [=](double x, double y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= radius * radius; };
}

// Both radii are inclusive, so the band includes its inner and outer edge.
Shape Ring(Pt c, double outer, double inner)
{
	return [=](double x, double y) {
		double d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
		return d2 <= outer * outer && d2 >= inner * inner;
	};
}

// Part of a ring between two angles (radians, clockwise from +x on screen).
Shape Arc(Pt c, double outer, double inner, double from, double to)
{
	Shape ring = Ring(c, outer, inner);
	return [=](double x, double y) {
		if (!ring(x, y))
			return false;
		// atan2 answers in (-π, π]. An angle below `from` is moved up a full turn, so a range that
		// passes π still matches; it needs from ≤ to.
		double a = std::atan2(y - c.y, x - c.x);
		if (a < from)
			a += 2.0 * M_PI;
		return a >= from && a <= to;
	};
}

Shape RoundRect(double x0, double y0, double x1, double y1, double r)
{
	// Clamps the sample into the rectangle shrunk by r. Along straight sides the clamp returns the
	// sample itself, so only the corners test against a circle of radius r.
	return [=](double x, double y) {
		if (x < x0 || x > x1 || y < y0 || y > y1)
			return false;
		double cx = std::fmin(std::fmax(x, x0 + r), x1 - r);
		double cy = std::fmin(std::fmax(y, y0 + r), y1 - r);
		return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
	};
}

Shape Polygon(std::vector<Pt> pts)
{
	// Even-odd crossing test with a ray toward +x. Horizontal edges fail the first condition, so
	// the division never sees equal y values. Either winding order works.
	return [pts](double x, double y) {
		bool in = false;
		for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
		{
			if ((pts[i].y > y) != (pts[j].y > y) &&
				x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
				in = !in;
		}
		return in;
	};
}

// Union and Minus keep their shapes by value and evaluate them at every sample; Union skips b
// wherever a already holds.
Shape Union(Shape a, Shape b)
{
	return [=](double x, double y) { return a(x, y) || b(x, y); };
}

Shape Minus(Shape a, Shape b)
{
	return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

// The letter K inside the box (x, y, size), stroke width w.
Shape LetterK(double x, double y, double size, double w)
{
	// Coordinates are fractions of the box, and r is half the stroke. LetterK(11, 6, 20, 3.2)
	// gives a stem from (16.6, 9.6) to (16.6, 22.4) with radius 1.6.
	double r = w / 2.0;
	Shape stem = Capsule({x + size * 0.28, y + size * 0.18}, {x + size * 0.28, y + size * 0.82}, r);
	Shape upper = Capsule({x + size * 0.30, y + size * 0.54}, {x + size * 0.74, y + size * 0.18}, r);
	Shape lower = Capsule({x + size * 0.44, y + size * 0.44}, {x + size * 0.76, y + size * 0.82}, r);
	return Union(stem, Union(upper, lower));
}

// A red "not" slash across the icon.
void DrawSlash(Canvas& c, double size)
{
	// The white capsule is drawn first and the narrower red one on top, leaving a white rim. At
	// size 32 the radii are 2.24 and 1.44, so the rim is 0.8 px.
	c.Draw(Capsule({size * 0.14, size * 0.86}, {size * 0.86, size * 0.14}, size * 0.07), kWhite);
	c.Draw(Capsule({size * 0.14, size * 0.86}, {size * 0.86, size * 0.14}, size * 0.045), kRed);
}

Canvas TagIcon()
{
	Canvas c(32, 32);
	// Later draws cover earlier ones: the inner teal polygon leaves about 1.5 px of the dark
	// outline showing.
	Shape tag = Polygon({{3, 10}, {11, 3}, {29, 3}, {29, 29}, {11, 29}, {3, 22}});
	c.Draw(tag, kDarkTeal);
	c.Draw(Polygon({{4.5, 10.7}, {11.6, 4.5}, {27.5, 4.5}, {27.5, 27.5}, {11.6, 27.5}, {4.5, 21.3}}), kTeal);
	c.Draw(Disc({8.5, 16}, 1.8), kWhite);
	c.Draw(LetterK(11, 6, 20, 3.2), kWhite);
	return c;
}

// Bars of rising length: the sort symbol.
Shape SortBars(double size)
{
	// All bars start at 0.12*size; at size 32 they end at x = 13.44, 19.84 and 27.52.
	Shape s = RoundRect(size * 0.12, size * 0.16, size * 0.42, size * 0.28, 1.0);
	s = Union(s, RoundRect(size * 0.12, size * 0.40, size * 0.62, size * 0.52, 1.0));
	s = Union(s, RoundRect(size * 0.12, size * 0.64, size * 0.86, size * 0.76, 1.0));
	return s;
}

Canvas SortIcon()
{
	Canvas c(32, 32);
	c.Draw(SortBars(32), kTeal);
	c.Draw(Capsule({27, 4}, {27, 16}, 1.2), kDarkTeal);
	c.Draw(Polygon({{23, 13}, {31, 13}, {27, 19}}), kDarkTeal);
	return c;
}

Canvas NoSortIcon()
{
	Canvas c(32, 32);
	c.Draw(SortBars(32), kGrey);
	DrawSlash(c, 32);
	return c;
}

Shape CircularArrows(Pt centre, double outer, double inner)
{
	// With y downward, negative angles lie above the centre: a is the upper arc and b the lower.
	Shape a = Arc(centre, outer, inner, -M_PI * 0.95, -M_PI * 0.15);
	Shape b = Arc(centre, outer, inner, M_PI * 0.05, M_PI * 0.85);
	double mid = (outer + inner) / 2.0;
	// Each head is a triangle whose base spans ±w across the band at the mid radius; its tip lies
	// 1.4w ahead along the tangent (-sin, cos), which points clockwise on screen. For radii 12 and
	// 8, mid is 10, w is 5.2 and the tip is 7.28 px ahead.
	auto head = [&](double angle, double dir) {
		Pt p{centre.x + mid * std::cos(angle), centre.y + mid * std::sin(angle)};
		Pt t{-std::sin(angle) * dir, std::cos(angle) * dir};
		Pt n{std::cos(angle), std::sin(angle)};
		double w = (outer - inner) * 1.3;
		return Polygon({{p.x + n.x * w, p.y + n.y * w},
						{p.x - n.x * w, p.y - n.y * w},
						{p.x + t.x * w * 1.4, p.y + t.y * w * 1.4}});
	};
	// The heads sit at the arcs' clockwise ends, -0.15π and 0.85π, so both arrows turn clockwise.
	return Union(Union(a, b), Union(head(-M_PI * 0.15, 1.0), head(M_PI * 0.85, 1.0)));
}

Canvas NoUpdateIcon()
{
	Canvas c(32, 32);
	c.Draw(CircularArrows({16, 16}, 12, 8), kGrey);
	DrawSlash(c, 32);
	return c;
}

Canvas UpdateIcon()
{
	Canvas c(32, 32);
	c.Draw(CircularArrows({16, 16}, 12.5, 8.5), kGreen);
	c.Draw(Disc({16, 16}, 4.0), kTeal);
	return c;
}

// A document page with a folded corner.
Shape Page(double x0, double y0, double x1, double y1, double fold)
{
	// The top-right corner is cut diagonally by `fold` pixels in each direction.
	return Polygon({{x0, y0}, {x1 - fold, y0}, {x1, y0 + fold}, {x1, y1}, {x0, y1}});
}

// A 32x16 strip of two 16 px cells, shifted by ox: the first cell is teal, the second grey.
Canvas TypeIcons()
{
	Canvas c(32, 16);
	for (int i = 0; i < 2; ++i)
	{
		double ox = i * 16.0;
		c.Draw(Page(ox + 2, 1, ox + 14, 15, 4), kDarkTeal);
		c.Draw(Page(ox + 3, 2, ox + 13, 14, 3.4), i == 0 ? kTeal : kGrey);
		c.Draw(LetterK(ox + 2.5, 3, 11, 1.8), kWhite);
	}
	return c;
}

Canvas WindowIcon()
{
	Canvas c(32, 32);
	c.Draw(RoundRect(2, 4, 30, 28, 3), kDarkTeal);
	c.Draw(RoundRect(4, 10, 28, 26, 1.5), kWhite);
	c.Draw(Disc({6.5, 7}, 1.2), kWhite);
	c.Draw(Disc({10.5, 7}, 1.2), kWhite);
	// Arrow into the window.
	c.Draw(Capsule({16, 11.5}, {16, 19}, 1.6), kTeal);
	c.Draw(Polygon({{11, 17.5}, {21, 17.5}, {16, 24}}), kTeal);
	return c;
}

Canvas DelNullIcon()
{
	Canvas c(32, 32);
	// Null object: a ring with axis crosses.
	c.Draw(Ring({14, 16}, 9.5, 7.5), kGrey);
	c.Draw(Capsule({14, 4}, {14, 28}, 0.9), kGrey);
	c.Draw(Capsule({2, 16}, {26, 16}, 0.9), kGrey);
	// The white disc is 1 px wider than the red badge, separating it from the grey ring behind.
	c.Draw(Disc({23, 23}, 7.5), kWhite);
	c.Draw(Disc({23, 23}, 6.5), kRed);
	c.Draw(Capsule({20, 20}, {26, 26}, 1.2), kWhite);
	c.Draw(Capsule({20, 26}, {26, 20}, 1.2), kWhite);
	return c;
}

Canvas LogoIcon()
{
	Canvas c(50, 50);
	// A house outline with the K inside.
	Shape house = Polygon({{25, 3}, {47, 21}, {42, 21}, {42, 47}, {8, 47}, {8, 21}, {3, 21}});
	c.Draw(house, kDarkTeal);
	Shape inner = Polygon({{25, 7}, {42, 21}, {39, 21}, {39, 44}, {11, 44}, {11, 21}, {8, 21}});
	c.Draw(inner, kTeal);
	c.Draw(LetterK(12, 17, 27, 4.2), kWhite);
	c.Draw(Minus(Disc({38, 12}, 3.2), Disc({38, 12}, 1.6)), kOrange);
	return c;
}

Canvas NameIcon()
{
	// The word KIRVO in strokes, for the header of the options dialog.
	Canvas c(150, 40);
	const double top = 7, bottom = 33, w = 4.2, r = w / 2.0;
	Shape k = LetterK(2, 4, 32, w);
	Shape i = Capsule({38, top}, {38, bottom}, r);
	Shape rStem = Capsule({50, top}, {50, bottom}, r);
	// The arc keeps the right half of a circle of radius 6.5 around (57, 13.5), spanning y 7..20
	// to meet rTop and rMid. The polygon removes everything left of x = 57.
	Shape rBowl = Minus(Arc({57, 13.5}, 6.5 + r, 6.5 - r, -1.5708, 1.5708), Polygon({{0, 0}, {57, 0}, {57, 40}, {0, 40}}));
	Shape rTop = Capsule({50, top}, {57, top}, r);
	Shape rMid = Capsule({50, 20}, {57, 20}, r);
	Shape rLeg = Capsule({56, 20}, {64, bottom}, r);
	Shape v = Union(Capsule({72, top}, {81, bottom}, r), Capsule({90, top}, {81, bottom}, r));
	Shape o = Ring({108, 20}, 13 + r, 13 - r);
	Shape word = Union(Union(Union(k, i), Union(Union(rStem, rBowl), Union(rTop, Union(rMid, rLeg)))), Union(v, o));
	c.Draw(word, kDarkTeal);
	return c;
}

Canvas WarningIcon()
{
	// A warning triangle with an exclamation mark, for the instance dialog.
	Canvas c(32, 32);
	c.Draw(Polygon({{16, 2}, {31, 29}, {1, 29}}), kDarkTeal);
	c.Draw(Polygon({{16, 6}, {28, 27}, {4, 27}}), kOrange);
	c.Draw(Capsule({16, 12}, {16, 20}, 1.7), kWhite);
	c.Draw(Disc({16, 24}, 1.8), kWhite);
	return c;
}

struct Icon
{
	const char* name;
	Canvas (*draw)();
};

// Files are written in this order, and main stops at the first failure, so entries after it are
// not written.
const Icon kIcons[] = {
	{"Kirvo_tag.tif", TagIcon},
	{"Kirvo_nosort.tif", NoSortIcon},
	{"Kirvo_noupdate.tif", NoUpdateIcon},
	{"Kirvo_type.tif", TypeIcons},
	{"Kirvo_window.tif", WindowIcon},
	{"Kirvo_sort.tif", SortIcon},
	{"Kirvo_delnull.tif", DelNullIcon},
	{"Kirvo_update.tif", UpdateIcon},
	{"Kirvo_logo.tif", LogoIcon},
	{"Kirvo_name.tif", NameIcon},
	{"Kirvo_warning.tif", WarningIcon},
};

} // namespace

int main(int argc, char** argv)
{
	// Exit codes: 2 for a wrong argument count, 1 for a file that could not be written, 0 when
	// every icon was written.
	if (argc != 2)
	{
		std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
		return 2;
	}
	std::string folder = argv[1];
	for (const Icon& icon : kIcons)
	{
		// The separator is always appended, whether or not the folder already ends with one.
		std::string path = folder + "/" + icon.name;
		if (!icon.draw().Write(path))
		{
			std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
			return 1;
		}
	}
	return 0;
}
