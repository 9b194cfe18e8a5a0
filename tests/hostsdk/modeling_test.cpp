// The host's modeling commands on real geometry: weld, untriangulate, align normals, Phong normals.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "c4d.h"
#include "c4d_polygonobject.h"
#include "kirvo_host.h"
#include "Meshes.h"

namespace {

// A fresh host for each test, without failures still to come.
class ModelingCommands : public ::testing::Test
{
protected:
	void SetUp() override
	{
		kirvo::host::Reset();
		kirvo::host::ResetModelingCommandCounts();
	}
	void TearDown() override
	{
		kirvo::host::Reset();
		kirvo::host::ResetModelingCommandCounts();
	}
};

Bool Command(Int32 id, BaseObject* op, BaseContainer* bc = nullptr)
{
	ModelingCommandData md;
	md.op = op;
	md.bc = bc;
	return SendModelingCommand(id, md);
}

// The coordinates' bits, zeros of both signs alike.
std::tuple<UInt64, UInt64, UInt64> Exact(const Vector& v)
{
	auto bits = [](Float f) {
		UInt64 b;
		std::memcpy(&b, &f, sizeof b);
		return (b << 1) == 0 ? 0 : b;
	};
	return {bits(v.x), bits(v.y), bits(v.z)};
}

// The weld with unused points removed, worked out the plain way: a point merges into the first point
// with exactly its coordinates or, with a tolerance, into the lowest kept point closer than it.
void ReferenceWeld(std::vector<Vector>& points, std::vector<CPolygon>& polys, Float tolerance)
{
	std::vector<Vector> kept;
	std::vector<Int32> number(points.size());
	std::map<std::tuple<UInt64, UInt64, UInt64>, Int32> first;
	for (size_t i = 0; i < points.size(); ++i)
	{
		Int32 found = -1;
		if (tolerance > 0)
		{
			for (size_t k = 0; k < kept.size() && found < 0; ++k)
				if ((kept[k] - points[i]).GetSquaredLength() < tolerance * tolerance)
					found = Int32(k);
		}
		else
		{
			auto at = first.find(Exact(points[i]));
			found = at == first.end() ? -1 : at->second;
		}
		if (found < 0)
		{
			found = Int32(kept.size());
			first.emplace(Exact(points[i]), found);
			kept.push_back(points[i]);
		}
		number[i] = found;
	}
	std::vector<Int32> used(kept.size(), -1);
	for (CPolygon& p : polys)
		for (Int32 k = 0; k < 4; ++k)
			used[size_t(p[k] = number[size_t(p[k])])] = 0;
	points.clear();
	for (size_t k = 0; k < kept.size(); ++k)
		if (used[k] == 0)
		{
			used[k] = Int32(points.size());
			points.push_back(kept[k]);
		}
	for (CPolygon& p : polys)
		for (Int32 k = 0; k < 4; ++k)
			p[k] = used[size_t(p[k])];
}

} // namespace

TEST_F(ModelingCommands, OptimizeWeldsWithinTheToleranceAndKeepsTheFirstPoint)
{
	// Two triangles; point 3 is 0.005 from point 1, point 4 equals point 2; point 5 is unused.
	const std::vector<Vector> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1.005, 0, 0}, {1, 1, 0}, {9, 9, 9}};
	struct Case
	{
		Float tolerance;
		Bool unused;
		Int32 points;
		CPolygon second;
	};
	for (const Case& c : {Case{0.0, true, 4, CPolygon(1, 3, 2)}, Case{0.01, true, 3, CPolygon(1, 1, 2)},
						  Case{0.0, false, 5, CPolygon(1, 3, 2)}})
	{
		BaseObject* op = MakeMesh(points, {CPolygon(0, 1, 2), CPolygon(1, 3, 4)});
		BaseContainer bc;
		bc.SetBool(MDATA_OPTIMIZE_POINTS, true);
		bc.SetBool(MDATA_OPTIMIZE_UNUSEDPOINTS, c.unused);
		bc.SetBool(MDATA_OPTIMIZE_POLYGONS, false);
		bc.SetFloat(MDATA_OPTIMIZE_TOLERANCE, c.tolerance);
		ASSERT_TRUE(Command(MCOMMAND_OPTIMIZE, op, &bc));
		EXPECT_EQ(PolygonMesh::GetPointCount(op), c.points);
		EXPECT_EQ(PolygonMesh::GetPointR(op)[1], Vector(1, 0, 0));
		EXPECT_EQ(Polygons(op)[1], c.second);
		BaseObject::Free(op);
	}

	// Degenerate polygons go with their UVW entries.
	BaseObject* op = MakeMesh(points, {CPolygon(0, 1, 2), CPolygon(1, 3, 2), CPolygon(0, 1, 2)});
	BaseContainer bc;
	bc.SetBool(MDATA_OPTIMIZE_POLYGONS, true);
	bc.SetFloat(MDATA_OPTIMIZE_TOLERANCE, 0.01);
	ASSERT_TRUE(Command(MCOMMAND_OPTIMIZE, op, &bc));
	EXPECT_EQ(PolygonMesh::GetPolygonCount(op), 2);
	UVWTag* uvw = PolygonMesh::GetUVWTag(op);
	ASSERT_EQ(uvw->GetDataCount(), 2);
	EXPECT_EQ(uvw->GetSlow(1).a, Vector(2, 0, 0));
	BaseObject::Free(op);
}

TEST_F(ModelingCommands, WeldsOfLargeMeshesMatchThePlainWay)
{
	// Bumpy grids of triangles with points copied per corner, as imports fill objects, twice in a row;
	// zeros of both signs, not-a-number coordinates of two kinds and points a little apart.
	const Float nan1 = std::nan("1"), nan2 = std::nan("2");
	struct Case
	{
		int side;
		Float tolerance;
		Float jitter;
		int variants;  // copies of a point per corner differ in y by up to this many steps
	};
	for (const Case& c : {Case{48, 0.0, 0.0, 1}, Case{60, 0.0, 0.0, 1}, Case{40, 0.0, 0.0, 5}, Case{14, 0.01, 0.004, 1},
						  Case{14, 0.3, 0.1, 3}})
	{
		std::vector<Vector> grid;
		for (int j = 0; j <= c.side; ++j)
			for (int i = 0; i <= c.side; ++i)
			{
				// Rows repeat every seven points: points of other places with the same coordinates.
				const int n = int(grid.size());
				Vector v((i % 7) * 0.5 + c.jitter * ((n * 7) % 3 - 1), 0.05 * ((i * 7 + j * 13) % 11), j * 0.5);
				if (n % 3 == 0)
					v.y = (n / 3) % 2 ? -0.0 : 0.0;
				if (n % 97 == 0)
					v.x = (n / 97) % 2 ? nan1 : nan2;
				grid.push_back(v);
			}
		std::vector<Vector> points;
		std::vector<CPolygon> polys;
		for (int j = 0; j < c.side; ++j)
			for (int i = 0; i < c.side; ++i)
			{
				const int a = j * (c.side + 1) + i;
				for (const std::array<int, 3>& t : {std::array<int, 3>{a, a + 1, a + c.side + 2}, std::array<int, 3>{a, a + c.side + 2, a + c.side + 1}})
				{
					const Int32 at = Int32(points.size());
					for (int k : t)
					{
						Vector v = grid[size_t(k)];
						if (c.variants > 1)
							v.y += 0.001 * Float(points.size() % size_t(c.variants));
						points.push_back(v);
					}
					polys.push_back(CPolygon(at, at + 1, at + 2));
				}
			}
		for (int round = 0; round < 2; ++round)
		{
			BaseObject* op = MakeMesh(points, polys);
			BaseContainer bc;
			bc.SetFloat(MDATA_OPTIMIZE_TOLERANCE, c.tolerance);
			ASSERT_TRUE(Command(MCOMMAND_OPTIMIZE, op, &bc));
			std::vector<Vector> wantPoints = points;
			std::vector<CPolygon> wantPolys = polys;
			ReferenceWeld(wantPoints, wantPolys, c.tolerance);
			ASSERT_EQ(PolygonMesh::GetPointCount(op), Int32(wantPoints.size())) << c.side << " " << c.tolerance;
			for (size_t i = 0; i < wantPoints.size(); ++i)
				ASSERT_EQ(Exact(PolygonMesh::GetPointR(op)[i]), Exact(wantPoints[i])) << i;
			EXPECT_EQ(Polygons(op), wantPolys);
			for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
			{
				if (VariableTag* v = dynamic_cast<VariableTag*>(t))
				{
					EXPECT_EQ(v->GetReservedBytes(), v->GetDataBytes()) << t->GetType();
				}
			}
			BaseObject::Free(op);
		}
	}
}

// Points far beyond the tolerance's reach (where no other coordinate lies within it) and points
// with coordinates that are not numbers or infinite: the weld keeps each distinct one and merges
// copies of the far ones, and takes no longer for them than for ordinary points (a file of such
// points must not keep the import busy for hours).
TEST_F(ModelingCommands, ToleranceWeldOfFarAndNonFinitePointsStaysQuick)
{
	const Int32 n = 20000;
	auto weld = [&](const std::function<Vector(Int32)>& point, Int32* kept) {
		std::vector<Vector> points;
		std::vector<CPolygon> polys;
		for (Int32 i = 0; i < n; ++i)
		{
			points.push_back(point(i));
			points.push_back(point(i));  // a copy, welded
			points.push_back(point(i) + Vector(0, 0, 0));
			polys.push_back(CPolygon(3 * i, 3 * i + 1, 3 * i + 2));
		}
		BaseObject* op = MakeMesh(points, polys);
		BaseContainer bc;
		bc.SetFloat(MDATA_OPTIMIZE_TOLERANCE, 0.01);
		const auto started = std::chrono::steady_clock::now();
		EXPECT_TRUE(Command(MCOMMAND_OPTIMIZE, op, &bc));
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
		*kept = PolygonMesh::GetPointCount(op);
		BaseObject::Free(op);
		return seconds;
	};
	Int32 kept = 0;
	const double ordinary = weld([](Int32 i) { return Vector(i % 200, i / 200, 0.5); }, &kept);
	EXPECT_EQ(kept, n);
	const Float far = 1e17;  // a step of 64 is four steps of its Float64 values
	const double farAway = weld([&](Int32 i) { return Vector(far + 64.0 * (i % 200), far + 64.0 * (i / 200), far); }, &kept);
	EXPECT_EQ(kept, n);
	UInt64 nanBits = 0x7ff8000000000000ULL;
	const double notNumbers = weld(
		[&](Int32 i) {
			Float v;
			const UInt64 bits = nanBits + UInt64(i);
			std::memcpy(&v, &bits, sizeof v);
			return Vector(v, i % 2 ? std::numeric_limits<Float>::infinity() : v, v);
		},
		&kept);
	// Coordinates that are not numbers are within the tolerance of nothing, not even of themselves.
	EXPECT_EQ(kept, 3 * n);
	EXPECT_LT(farAway, 10 * ordinary + 1.0) << farAway << " s, ordinary points " << ordinary << " s";
	EXPECT_LT(notNumbers, 10 * ordinary + 1.0) << notNumbers << " s, ordinary points " << ordinary << " s";
}

namespace {

// The multiplicative inverse of an odd number modulo 2^64.
UInt64 Inverse(UInt64 a)
{
	UInt64 x = a;
	for (int k = 0; k < 6; ++k)
		x *= 2 - a * x;
	return x;
}

} // namespace

// Points made to share the welds' hashes, which a file can hold: the hashes are no secret. For the
// exact weld, points whose hashes agree in their top 40 bits (one slot at every table size); for the
// tolerance weld (0.01), far points whose cells agree in slot and tag (one chain). Each pair of made
// points are followed by a copy of each (for the tolerance weld, 0.003 away), which finds its point in
// that slot or chain: the weld keeps the made points, and takes no longer for them than for ordinary
// points.
TEST_F(ModelingCommands, WeldOfPointsMadeToHashAlikeStaysQuick)
{
	constexpr UInt64 kX = 0x9E3779B97F4A7C15ULL, kY = 0xC2B2AE3D27D4EB4FULL, kZ = 0x165667B19E3779F9ULL;
	auto bitsOf = [](Float v) {
		UInt64 b;
		std::memcpy(&b, &v, sizeof b);
		return b;
	};
	auto floatOf = [](UInt64 b) {
		Float v;
		std::memcpy(&v, &b, sizeof v);
		return v;
	};
	// x ^ (x >> s) undone.
	auto unshift = [](UInt64 v, int s) {
		UInt64 x = v;
		for (int k = 0; k < 64 / s + 1; ++k)
			x = v ^ (x >> s);
		return x;
	};
	// Each false when no coordinate makes the point: not a number, or a cell number too large or too
	// small for a far cell (one told by the coordinate's bits).
	auto exactPoint = [&](UInt64 count, Vector& v) {
		const Float x = 2.0 + Float(count);
		const UInt64 hash = UInt64(0x123456789AULL) << 24 | (count & 0xFFFFFF);
		const UInt64 mixed = unshift(hash * Inverse(kY), 29);
		v = Vector(x, 0.0, floatOf((mixed ^ bitsOf(x) * kX ^ bitsOf(0.0) * kY) * Inverse(kZ)));
		return std::isfinite(v.z) && v.z != 0.0;
	};
	auto nearPoint = [&](UInt64 count, Vector& v) {
		const Int64 cx = Int64(count) + 1;
		UInt64 h = UInt64(0xA5) << 56 | (count & 0xFFFFFF) << 32 | 0x12345678ULL;
		h = unshift(h, 33) * Inverse(0xc4ceb9fe1a85ec53ULL);
		h = unshift(h, 33) * Inverse(0xff51afd7ed558ccdULL);
		h = unshift(h, 33);
		const UInt64 cz = (h ^ UInt64(cx) * kX) * Inverse(kZ);
		if (cz >> 62 != 0 || (cz >> 52) < 60 || (cz >> 52) >= 1022)
			return false;
		v = Vector(Float(cx) * 0.02 + 0.005, 0.005, floatOf(cz | UInt64(1) << 62));
		return true;
	};
	auto made = [&](Bool near, Int32 n) {
		std::vector<Vector> points;
		Vector v;
		for (UInt64 count = 0; Int32(points.size()) < n; ++count)
			if (near ? nearPoint(count, v) : exactPoint(count, v))
				points.push_back(v);
		return points;
	};
	// The distinct points, then a copy of each; triangles (2i, 2i + 1, copy of 2i) and (copy of 2i + 1,
	// 2i, 2i + 1).
	auto weld = [&](const std::vector<Vector>& distinct, Float tolerance, Int32* kept) {
		const Int32 n = Int32(distinct.size());
		std::vector<Vector> points = distinct;
		for (const Vector& v : distinct)
			points.push_back(v + Vector(tolerance > 0 ? 0.003 : 0.0, 0, 0));
		std::vector<CPolygon> polys;
		for (Int32 i = 0; i + 1 < n; i += 2)
		{
			polys.push_back(CPolygon(i, i + 1, n + i));
			polys.push_back(CPolygon(n + i + 1, i, i + 1));
		}
		BaseObject* op = MakeMesh(points, polys);
		BaseContainer bc;
		bc.SetBool(MDATA_OPTIMIZE_POLYGONS, false);
		bc.SetFloat(MDATA_OPTIMIZE_TOLERANCE, tolerance);
		const auto started = std::chrono::steady_clock::now();
		EXPECT_TRUE(Command(MCOMMAND_OPTIMIZE, op, &bc));
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
		*kept = PolygonMesh::GetPointCount(op);
		const std::vector<CPolygon> welded = Polygons(op);
		for (size_t i = 0; i < welded.size(); ++i)
		{
			const Int32 first = Int32(i / 2 * 2);
			const CPolygon want = i % 2 == 0 ? CPolygon(first, first + 1, first) : CPolygon(first + 1, first, first + 1);
			if (!(welded[i] == want))
			{
				ADD_FAILURE() << "polygon " << i;
				break;
			}
		}
		for (Int32 k = 0; k < *kept && k < n; ++k)
			if (!(PolygonMesh::GetPointR(op)[k] == distinct[size_t(k)]))
			{
				ADD_FAILURE() << "point " << k;
				break;
			}
		BaseObject::Free(op);
		return seconds;
	};
	auto ordinary = [](Int32 n) {
		std::vector<Vector> points;
		for (Int32 i = 0; i < n; ++i)
			points.push_back(Vector(i % 400, i / 400, 0.5));
		return points;
	};
	struct Case
	{
		const char* what;
		Float tolerance;
		Int32 points;
	};
	for (const Case& c : {Case{"exact", 0.0, 12000}, Case{"tolerance", 0.01, 16000}})
	{
		// The quickest of three runs each: a busy machine slows single runs by several times.
		Int32 kept = 0;
		const std::vector<Vector> ordinaryPoints = ordinary(c.points), madePoints = made(c.tolerance > 0, c.points);
		double plain = 1e9, alike = 1e9;
		for (Int32 run = 0; run < 3; ++run)
		{
			plain = std::min(plain, weld(ordinaryPoints, c.tolerance, &kept));
			EXPECT_EQ(kept, c.points);
			alike = std::min(alike, weld(madePoints, c.tolerance, &kept));
			EXPECT_EQ(kept, c.points) << c.what;
		}
		EXPECT_LT(alike, 20 * plain + 2.0) << c.what << " weld: " << alike << " s, ordinary points " << plain << " s";
	}
}

TEST_F(ModelingCommands, UntriangulateMergesFlatPairsIntoQuads)
{
	// Square split along its diagonal; a third triangle folded up by 90 degrees on the far edge.
	const std::vector<Vector> points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 1}};
	for (const Bool useAngle : {true, false})
	{
		BaseObject* op = MakeMesh(points, {CPolygon(0, 2, 1), CPolygon(0, 3, 2), CPolygon(2, 3, 4)});
		BaseContainer bc;
		bc.SetBool(MDATA_UNTRIANGULATE_ANGLE, useAngle);
		bc.SetFloat(MDATA_UNTRIANGULATE_ANGLE_RAD, 0.1 * PI / 180);
		ASSERT_TRUE(Command(MCOMMAND_UNTRIANGULATE, op, &bc));
		const std::vector<CPolygon> polys = Polygons(op);
		ASSERT_EQ(polys.size(), 2u);
		// The first triangle takes its first shared edge (c-a, with the second triangle).
		EXPECT_EQ(polys[0], CPolygon(1, 0, 3, 2));
		UVWStruct q = PolygonMesh::GetUVWTag(op)->GetSlow(0);
		EXPECT_EQ(q.a, Vector(0, 2, 0));
		EXPECT_EQ(q.b, Vector(0, 0, 0));
		EXPECT_EQ(q.c, Vector(1, 1, 0));
		EXPECT_EQ(q.d, Vector(0, 1, 0));
		EXPECT_TRUE(polys[1].IsTriangle());
		BaseObject::Free(op);
	}

	// Two such squares and two lone triangles, one between the halves of the first square, one
	// after it: the quads and the lone triangles close up in order, each with its own UV corners.
	const std::vector<Vector> two = {{0, 0, 0}, {1, 0, 0},  {1, 0, 1},  {0, 0, 1},  {5, 0, 0},  {6, 0, 0},  {6, 0, 1},
									 {5, 0, 1}, {10, 0, 0}, {11, 0, 0}, {10, 0, 1}, {20, 0, 0}, {21, 0, 0}, {20, 0, 1}};
	for (const Bool useAngle : {true, false})
	{
		BaseObject* op = MakeMesh(two, {CPolygon(0, 2, 1), CPolygon(8, 10, 9), CPolygon(0, 3, 2), CPolygon(11, 13, 12),
										CPolygon(4, 6, 5), CPolygon(4, 7, 6)});
		BaseContainer bc;
		bc.SetBool(MDATA_UNTRIANGULATE_ANGLE, useAngle);
		bc.SetFloat(MDATA_UNTRIANGULATE_ANGLE_RAD, 0.1 * PI / 180);
		ASSERT_TRUE(Command(MCOMMAND_UNTRIANGULATE, op, &bc));
		EXPECT_EQ(Polygons(op), (std::vector<CPolygon>{CPolygon(1, 0, 3, 2), CPolygon(8, 10, 9), CPolygon(11, 13, 12), CPolygon(5, 4, 7, 6)}));
		UVWTag* uvw = PolygonMesh::GetUVWTag(op);
		ASSERT_EQ(uvw->GetDataCount(), 4);
		auto lone = [](Float i) { return UVWStruct(Vector(i, 0, 0), Vector(i, 1, 0), Vector(i, 2, 0), Vector(i, 3, 0)); };
		const UVWStruct want[4] = {UVWStruct(Vector(0, 2, 0), Vector(0, 0, 0), Vector(2, 1, 0), Vector(0, 1, 0)), lone(1), lone(3),
								   UVWStruct(Vector(4, 2, 0), Vector(4, 0, 0), Vector(5, 1, 0), Vector(4, 1, 0))};
		for (Int32 i = 0; i < 4; ++i)
			for (Int32 k = 0; k < 4; ++k)
				EXPECT_EQ(uvw->GetSlow(i)[k], want[i][k]) << i << " " << k;
		BaseObject::Free(op);
	}
}

// Two flat triangles on one edge whose outline bends inwards at a corner of that edge: a quad is read
// along its other diagonal, so joined they would cover another surface. They stay triangles; moved
// out so that the outline is convex, they are joined.
TEST_F(ModelingCommands, UntriangulateJoinsNoPairIntoAQuadThatBendsInwards)
{
	for (const Float wx : {4.0, 2.0})
	{
		const std::vector<Vector> points = {{0, 0, 0}, {1, 0, 1}, {0, 0, 2}, {wx, 0, 3}};
		BaseObject* op = MakeMesh(points, {CPolygon(0, 1, 2), CPolygon(3, 2, 1)});
		BaseContainer bc;
		bc.SetBool(MDATA_UNTRIANGULATE_ANGLE, true);
		bc.SetFloat(MDATA_UNTRIANGULATE_ANGLE_RAD, 0.1 * PI / 180);
		ASSERT_TRUE(Command(MCOMMAND_UNTRIANGULATE, op, &bc));
		if (wx == 4.0)
			EXPECT_EQ(Polygons(op), (std::vector<CPolygon>{CPolygon(0, 1, 2), CPolygon(3, 2, 1)}));
		else
			EXPECT_EQ(Polygons(op), (std::vector<CPolygon>{CPolygon(0, 1, 3, 2)}));
		BaseObject::Free(op);
	}
}

// Phong normals tell untriangulate the pairs of the polygons they walked; untriangulate must give
// what it gives on its own, whatever happened to the object in between.
TEST_F(ModelingCommands, UntriangulateAfterPhongNormalsMatchesItsOwnWay)
{
	// A grid of squares split along a diagonal, the middle column's second halves `gap` lone
	// triangles later: pairs within what Phong normals hand on, or one beyond it.
	auto mesh = [](Int32 gap, std::vector<Vector>& points, std::vector<CPolygon>& polys) {
		std::vector<CPolygon> later;
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 3; ++j)
				points.push_back(Vector(i, 0, j));
		for (int i = 0; i < 3; ++i)
			for (int j = 0; j < 2; ++j)
			{
				const Int32 a = i * 3 + j, b = a + 3, c = a + 4, d = a + 1;
				polys.push_back(CPolygon(a, c, b));
				(i == 1 ? later : polys).push_back(CPolygon(a, d, c));
			}
		for (Int32 k = 0; k < gap; ++k)
		{
			const Int32 base = Int32(points.size());
			points.insert(points.end(), {Vector(10 + k, 0, 0), Vector(11 + k, 0, 0), Vector(10 + k, 0, 1)});
			polys.push_back(CPolygon(base, base + 2, base + 1));
		}
		polys.insert(polys.end(), later.begin(), later.end());
	};
	auto pointTag = [](BaseObject* op) { return dynamic_cast<VariableTag*>(op->GetTag(Tpoint)); };
	// What happens between the two commands.
	const std::vector<std::pair<std::string, std::function<void(BaseObject*)>>> between = {
		{"nothing", [](BaseObject*) {}},
		{"a polygon turned", [](BaseObject* op) { PolygonMesh::GetPolygonW(op)[0] = CPolygon(0, 3, 4); }},
		{"points welded", [](BaseObject* op) { ASSERT_TRUE(Command(MCOMMAND_OPTIMIZE, op)); }},
		{"points cut", [&](BaseObject* op) { ASSERT_TRUE(pointTag(op)->Resize(4)); }},
	};
	struct Result
	{
		Bool ok = false;
		std::vector<CPolygon> polys;
		std::vector<UVWStruct> uvw;
	};
	for (const auto& [gap, useAngle] : std::vector<std::pair<Int32, Bool>>{{10, true}, {10, false}, {70, true}, {70, false}})
	{
		std::vector<Vector> points;
		std::vector<CPolygon> polys;
		mesh(gap, points, polys);
		for (const auto& step : between)
		{
			const std::string what = std::to_string(gap) + " " + std::to_string(useAngle) + " " + step.first;
			auto run = [&](Bool phongFirst) {
				BaseObject* op = MakeMesh(points, polys);
				if (phongFirst)
				{
					EXPECT_TRUE(Command(MCOMMAND_PHONGTONORMALS, op)) << what;
					// The pairs are kept with the polygons only when every partner lies near enough (the
					// point count alone is kept otherwise).
					Int bytes = 0;
					const VariableTag* polygonTag = dynamic_cast<VariableTag*>(op->GetTag(Tpolygon));
					EXPECT_NE(polygonTag->GetDerived(&bytes), nullptr) << what;
					EXPECT_EQ(bytes > Int(sizeof(Int32)), gap < 63) << what;
				}
				step.second(op);
				BaseContainer bc;
				bc.SetBool(MDATA_UNTRIANGULATE_ANGLE, useAngle);
				bc.SetFloat(MDATA_UNTRIANGULATE_ANGLE_RAD, 0.1 * PI / 180);
				Result r;
				r.ok = Command(MCOMMAND_UNTRIANGULATE, op, &bc);
				r.polys = Polygons(op);
				for (Int32 i = 0; i < PolygonMesh::GetUVWTag(op)->GetDataCount(); ++i)
					r.uvw.push_back(PolygonMesh::GetUVWTag(op)->GetSlow(i));
				BaseObject::Free(op);
				return r;
			};
			const Result alone = run(false), after = run(true);
			// Invalid corners are refused; otherwise all six squares merge.
			EXPECT_EQ(alone.ok, step.first != "points cut") << what;
			if (step.first == "nothing")
			{
				EXPECT_EQ(alone.polys.size(), polys.size() - 6) << what;
			}
			EXPECT_EQ(after.ok, alone.ok) << what;
			EXPECT_EQ(after.polys, alone.polys) << what;
			EXPECT_EQ(after.uvw, alone.uvw) << what;
		}
	}
}

TEST_F(ModelingCommands, AlignNormalsMakesNeighboursAgree)
{
	// Two quads sharing the edge 1-2, the second wound the other way; a separate triangle stays.
	const std::vector<Vector> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
	BaseObject* op = MakeMesh(points, {CPolygon(0, 1, 2, 3), CPolygon(1, 2, 5, 4), CPolygon(6, 8, 7)});
	ASSERT_TRUE(Command(MCOMMAND_ALIGNNORMALS, op));
	const std::vector<CPolygon> polys = Polygons(op);
	EXPECT_EQ(polys[0], CPolygon(0, 1, 2, 3));
	EXPECT_EQ(polys[1], CPolygon(1, 4, 5, 2));
	EXPECT_EQ(polys[2], CPolygon(6, 8, 7));
	EXPECT_EQ(PolygonMesh::GetUVWTag(op)->GetSlow(1).b, Vector(1, 3, 0));
	BaseObject::Free(op);
}

TEST_F(ModelingCommands, PhongNormalsFollowTheAngle)
{
	// A unit cube (eight shared points, six outward quads).
	std::vector<Vector> points;
	for (int i = 0; i < 8; ++i)
		points.push_back(Vector((i & 1) ? 1 : 0, (i & 2) ? 1 : 0, (i & 4) ? 1 : 0));
	const std::vector<CPolygon> faces = {CPolygon(0, 2, 3, 1), CPolygon(4, 5, 7, 6), CPolygon(0, 1, 5, 4),
										 CPolygon(2, 6, 7, 3), CPolygon(0, 4, 6, 2), CPolygon(1, 3, 7, 5)};
	for (const Float angle : {30.0, 180.0})
	{
		BaseObject* op = MakeMesh(points, faces);
		BaseTag* phong = op->MakeTag(Tphong);
		phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, true);
		phong->GetDataInstance()->SetFloat(PHONGTAG_PHONG_ANGLE, angle * PI / 180);
		ASSERT_TRUE(Command(MCOMMAND_PHONGTONORMALS, op));
		NormalTag* normals = PolygonMesh::GetNormalTag(op);
		ASSERT_NE(normals, nullptr);
		// Corner 0 of the first face (point 0): the face normal, or the corner's diagonal.
		const Vector n = normals->GetSlow(0).a;
		if (angle < 90)
			EXPECT_LT((n - Vector(0, 0, -1)).GetLength(), 1e-12);
		else
			EXPECT_LT((n - Vector(-1, -1, -1) / std::sqrt(3.0)).GetLength(), 1e-12);
		BaseObject::Free(op);
	}

	// A normal is a sum from zero: a face normal's -0.0 is stored as 0.0.
	BaseObject* op = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, -1}}, {CPolygon(0, 1, 2)});
	ASSERT_TRUE(Command(MCOMMAND_PHONGTONORMALS, op));
	const Vector n = PolygonMesh::GetNormalTag(op)->GetSlow(0).a;
	EXPECT_EQ(n, Vector(0, 1, 0));
	EXPECT_FALSE(std::signbit(n.x));
	EXPECT_FALSE(std::signbit(n.z));
	BaseObject::Free(op);
}

// Two triangles on the edge (0,0,0)-(0,0,1), the second folded by `fold` radians against the
// first, at `scale`: untriangulate merges them and Phong normals share their corners on that edge
// exactly when the fold is within the limit, also just inside and outside it and for lengths far
// from 1.
TEST_F(ModelingCommands, AngleLimitsHoldAtTheirEdge)
{
	struct Case
	{
		Float limit, factor;
		Bool within;
	};
	const Float untri = 0.1 * PI / 180, phong = 30 * PI / 180;
	const Case cases[] = {
		{untri, 0.999, true},  {untri, 1 - 1e-7, true},  {untri, 1 + 1e-7, false}, {untri, 1.001, false}, {untri, 0.0, true},
		{phong, 0.999, true},  {phong, 1 - 1e-9, true},  {phong, 1 + 1e-9, false}, {phong, 1.001, false}, {phong, 4.0, false},
		{untri, 1200.0, false}, {1.2, 0.999, true},      {1.2, 1.001, false},
	};
	for (const Float scale : {1.0, 1e-60, 1e40})
	{
		for (const Case& c : cases)
		{
			const Float fold = c.limit * c.factor;
			const std::vector<Vector> points = {
				{0, 0, 0}, {0, 0, scale}, {scale, 0, 0}, {-std::cos(fold) * scale, std::sin(fold) * scale, 0}};
			const std::vector<CPolygon> pair = {CPolygon(0, 1, 2), CPolygon(1, 0, 3)};
			const std::string what = std::to_string(scale) + " " + std::to_string(c.limit) + " " + std::to_string(c.factor);

			BaseObject* op = MakeMesh(points, pair);
			BaseContainer bc;
			bc.SetBool(MDATA_UNTRIANGULATE_ANGLE, true);
			bc.SetFloat(MDATA_UNTRIANGULATE_ANGLE_RAD, c.limit);
			ASSERT_TRUE(Command(MCOMMAND_UNTRIANGULATE, op, &bc)) << what;
			EXPECT_EQ(PolygonMesh::GetPolygonCount(op), c.within ? 1 : 2) << what;
			BaseObject::Free(op);

			op = MakeMesh(points, pair);
			BaseTag* tag = op->MakeTag(Tphong);
			tag->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, true);
			tag->GetDataInstance()->SetFloat(PHONGTAG_PHONG_ANGLE, c.limit);
			ASSERT_TRUE(Command(MCOMMAND_PHONGTONORMALS, op)) << what;
			// Point 0 is corner a of the first triangle and corner b of the second.
			NormalTag* normals = PolygonMesh::GetNormalTag(op);
			ASSERT_NE(normals, nullptr);
			const Vector first = normals->GetSlow(0).a, second = normals->GetSlow(1).b;
			EXPECT_EQ(first == second, c.within) << what;
			if (c.within)
				EXPECT_LT((first - Vector(std::sin(fold / 2), std::cos(fold / 2), 0)).GetLength(), 1e-9) << what;
			else
				EXPECT_EQ(first, Vector(0, 1, 0)) << what;
			BaseObject::Free(op);
		}
	}
}

TEST_F(ModelingCommands, CommandsRefuseBadMeshes)
{
	// A corner outside the points: alone, or behind valid polygons that share edges (met only after
	// the edges of those were counted), negative, or the fourth corner of a quad.
	const std::vector<Vector> square = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
	const std::vector<std::vector<CPolygon>> bad = {
		{CPolygon(0, 1, 4)},
		{CPolygon(0, 2, 1), CPolygon(0, 3, 2), CPolygon(2, 3, 7)},
		{CPolygon(0, 2, 1), CPolygon(0, 3, 2), CPolygon(-1, 1, 2)},
		{CPolygon(0, 2, 1), CPolygon(0, 1, 2, 4)},
	};
	for (size_t b = 0; b < bad.size(); ++b)
	{
		BaseObject* op = MakeMesh(square, bad[b]);
		for (Int32 id : {MCOMMAND_OPTIMIZE, MCOMMAND_UNTRIANGULATE, MCOMMAND_ALIGNNORMALS, MCOMMAND_PHONGTONORMALS})
			EXPECT_FALSE(Command(id, op)) << b << " " << id;
		EXPECT_EQ(Polygons(op), bad[b]) << b;
		EXPECT_EQ(PolygonMesh::GetPointCount(op), 4) << b;
		EXPECT_EQ(PolygonMesh::GetNormalTag(op), nullptr) << b;
		EXPECT_EQ(PolygonMesh::GetUVWTag(op)->GetSlow(0).b, Vector(0, 1, 0)) << b;
		BaseObject::Free(op);
	}
	// Corners found within the points by a command that succeeded are tested again once the points
	// are fewer.
	const Int32 commands[] = {MCOMMAND_OPTIMIZE, MCOMMAND_UNTRIANGULATE, MCOMMAND_ALIGNNORMALS, MCOMMAND_PHONGTONORMALS};
	for (Int32 first : commands)
		for (Int32 id : commands)
		{
			BaseObject* op = MakeMesh(square, {CPolygon(0, 2, 1), CPolygon(0, 3, 2)});
			ASSERT_TRUE(Command(first, op)) << first;
			ASSERT_TRUE(dynamic_cast<VariableTag*>(op->GetTag(Tpoint))->Resize(2));
			EXPECT_FALSE(Command(id, op)) << first << " " << id;
			BaseObject::Free(op);
		}
	BaseObject* null = BaseObject::Alloc(Onull);
	EXPECT_FALSE(Command(MCOMMAND_OPTIMIZE, null));
	BaseObject::Free(null);
}

TEST_F(ModelingCommands, UvwTagsKeepFloat32Corners)
{
	UVWTag* uvw = UVWTag::Alloc(1);
	ASSERT_NE(uvw, nullptr);
	EXPECT_EQ(uvw->GetDataBytes(), 48);
	uvw->SetSlow(0, UVWStruct(Vector(0.1, -0.8, 0), Vector(1e300, -1e300, 0), Vector(0.5, 2, 0), Vector()));
	const UVWStruct s = uvw->GetSlow(0);
	// Rounded once; finite values beyond the Float32 range stay finite.
	EXPECT_EQ(s.a, Vector(Float32(0.1), Float32(-0.8), 0));
	const Float64 largest = std::numeric_limits<Float32>::max();
	EXPECT_EQ(s.b, Vector(largest, -largest, 0));
	EXPECT_EQ(s.c, Vector(0.5, 2, 0));
	EXPECT_EQ(uvw->GetSlow(1), UVWStruct());  // outside: zero
	BaseTag* tag = uvw;
	BaseTag::Free(tag);
}

TEST_F(ModelingCommands, NormalTablesFollowThePolygonsAndShrink)
{
	// A strip of three quads folded at 90 degrees, the middle one degenerate after a weld.
	const std::vector<Vector> points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 0}};
	BaseObject* op = MakeMesh(points, {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 5, 2), CPolygon(4, 7, 6, 5)});
	ASSERT_TRUE(Command(MCOMMAND_PHONGTONORMALS, op));
	NormalTag* normals = PolygonMesh::GetNormalTag(op);
	ASSERT_NE(normals, nullptr);
	std::vector<UVWStruct> before;
	for (Int32 i = 0; i < 3; ++i)
		before.push_back(normals->GetSlow(i));
	const Int64 bytesBefore = normals->GetDataBytes();
	// Without an angle limit corners around a point share one normal: fewer table entries than corners.
	EXPECT_LT(normals->Table().Count(), 1 + 12);
	EXPECT_EQ(before[0].c, before[1].d);

	// The weld makes the third quad degenerate; it goes with its normals and their table entries.
	BaseContainer bc;
	bc.SetBool(MDATA_OPTIMIZE_POLYGONS, true);
	ASSERT_TRUE(Command(MCOMMAND_OPTIMIZE, op, &bc));
	ASSERT_EQ(PolygonMesh::GetPolygonCount(op), 2);
	ASSERT_EQ(normals->GetDataCount(), 2);
	EXPECT_EQ(normals->GetSlow(0), before[0]);
	EXPECT_EQ(normals->GetSlow(1), before[1]);
	EXPECT_LT(normals->GetDataBytes(), bytesBefore);
	// Every variable tag holds no more room than its entries need.
	for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
	{
		if (VariableTag* v = dynamic_cast<VariableTag*>(t))
		{
			EXPECT_EQ(v->GetReservedBytes(), v->GetDataBytes()) << t->GetType();
		}
	}
	BaseObject::Free(op);
}

TEST_F(ModelingCommands, CompactedNormalTablesKeepWhatCornersUse)
{
	// Two polygons' corners into a table of four entries (entry 0 the zero normal); some corners
	// point outside the table.
	struct Case
	{
		std::vector<Int32> corners;
		std::vector<Int32> after;
		Int32 tableAfter;
	};
	for (const Case& c : {Case{{1, 2, 3, 3, 3, 2, 1, 1}, {1, 2, 3, 3, 3, 2, 1, 1}, 4},
						  Case{{1, 2, 3, 3, 3, 2, 1, 9}, {1, 2, 3, 3, 3, 2, 1, 0}, 4},
						  Case{{3, 3, 3, 3, 1, -4, 1, 1}, {2, 2, 2, 2, 1, 0, 1, 1}, 3}})
	{
		NormalTag* normals = NormalTag::Alloc(2);
		ASSERT_NE(normals, nullptr);
		ASSERT_TRUE(normals->Table().Resize(4, true));
		for (Int32 i = 1; i < 4; ++i)
			normals->Table().As<Vector>()[i] = Vector(i, 0, 0);
		for (size_t k = 0; k < c.corners.size(); ++k)
			normals->Storage().As<Int32>()[k] = c.corners[k];
		ASSERT_TRUE(normals->CompactTable());
		EXPECT_EQ(std::vector<Int32>(normals->Storage().As<Int32>(), normals->Storage().As<Int32>() + 8), c.after);
		ASSERT_EQ(normals->Table().Count(), c.tableAfter);
		for (size_t k = 0; k < c.corners.size(); ++k)
		{
			const Int32 was = c.corners[k];
			const Vector expected = was > 0 && was < 4 ? Vector(was, 0, 0) : Vector();
			EXPECT_EQ(normals->GetSlow(Int32(k / 4))[Int32(k % 4)], expected) << k;
		}
		BaseTag* tag = normals;
		BaseTag::Free(tag);
	}
}

TEST_F(ModelingCommands, CommandsShortOfMemoryChangeNothing)
{
	std::vector<Vector> points;
	for (int i = 0; i < 8; ++i)
		points.push_back(Vector((i & 1) ? 1 : 0, (i & 2) ? 1 : 0, (i & 4) ? 1 : 0));
	BaseObject* op = MakeMesh(points, {CPolygon(0, 2, 3, 1), CPolygon(4, 5, 7, 6), CPolygon(0, 1, 5, 4)});
	ASSERT_TRUE(Command(MCOMMAND_PHONGTONORMALS, op));
	NormalTag* normals = PolygonMesh::GetNormalTag(op);
	const UVWStruct first = normals->GetSlow(0);
	const Int64 bytes = normals->GetDataBytes();
	// The new table cannot be had: the command answers false and the old normals stay.
	kirvo::host::FailAllocations(0, 1);
	EXPECT_FALSE(Command(MCOMMAND_PHONGTONORMALS, op));
	kirvo::host::FailAllocations(0, 0);
	EXPECT_EQ(normals->GetSlow(0), first);
	EXPECT_EQ(normals->GetDataBytes(), bytes);
	BaseObject::Free(op);

	// An object without normals yet: a command that runs short leaves it without a normal tag,
	// not with one that has no entries for its polygons.
	BaseObject* bare = MakeMesh(points, {CPolygon(0, 2, 3, 1), CPolygon(4, 5, 7, 6), CPolygon(0, 1, 5, 4)});
	Int32 failed = 0;
	for (Int32 after = 0;; ++after)
	{
		kirvo::host::FailAllocations(after, 1);
		const bool ok = Command(MCOMMAND_PHONGTONORMALS, bare);
		const bool spent = kirvo::host::PendingAllocationFailures() < 1;
		kirvo::host::FailAllocations(0, 0);
		if (!spent)
		{
			EXPECT_TRUE(ok);
			break;
		}
		if (ok)
			bare->KillTag(Tnormal);
		else
			++failed;
		EXPECT_EQ(PolygonMesh::GetNormalTag(bare), nullptr) << "allocation " << after;
	}
	EXPECT_GT(failed, 0);
	EXPECT_EQ(PolygonMesh::GetNormalTag(bare)->GetDataCount(), 3);
	BaseObject::Free(bare);
}

TEST_F(ModelingCommands, StoragesGrowingAndShrinkingInTurnKeepTheirRecords)
{
	// Blocks of large storages that shrink below half are kept for later storages of about their
	// size: storages of several sizes in turn, each filled, cut down and read back, must keep their
	// records through the reuse and hold no more room than they use.
	for (const Int count : {Int(40000), Int(24000), Int(40000), Int(24000), Int(48000), Int(20000), Int(40000), Int(1000)})
	{
		TagStorage storage(sizeof(Vector));
		ASSERT_TRUE(storage.Resize(count, false)) << count;
		for (Int i = 0; i < count; ++i)
			storage.As<Vector>()[i] = Vector(Float(i), Float(count), 1.0);
		const Int kept = count / 5;
		ASSERT_TRUE(storage.Resize(kept, false));
		EXPECT_EQ(storage.ReservedBytes(), kept * Int(sizeof(Vector)));
		for (Int i = 0; i < kept; ++i)
			ASSERT_EQ(storage.As<Vector>()[i], Vector(Float(i), Float(count), 1.0)) << count << " " << i;
	}
}
