// Peak memory of the import against the size of the file, over a table of generated files of at
// least 1 MB that are each dense in one way: plain triangles (the baseline), one polygon of very
// many corners, many shaders with internal materials, many shaders with library materials, many
// elements of one triangle each. Each import runs in a child process of its own; the child takes
// the host's own memory after its start as the baseline (resetting the peak there), imports, and
// reports the peak growth over that baseline. The table prints growth / file size per kind, the
// worst of them (target <= 20) and each kind against the plain triangles of the same run.
//
// A second table gives what one record of a kind costs the import, the figures behind the reader's
// charges: files of many records of one kind, each carrying a large embedded file so that the
// reader's share admits them, less a file of the embedded file alone, measured in the same run.
//
//   kirvo_memory_bench [--folder DIR] [--runs N]
//   kirvo_memory_bench --child-write KIND FILE | --child-import FILE
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "kirvo_host.h"
#include "kirvo_host_dialog.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "SceneWriter.h"

namespace sw = scenewriter;

namespace {

// One element, one story, one class, one layer.
sw::Scene Frame()
{
	sw::Scene s;
	s.realsAreDoubles = false;
	s.classes = {{1, "Wall"}};
	s.stories = {{0, "Ground", {0, 3}}};
	s.layers = {"Layer"};
	sw::Element e;
	e.name = "Element";
	s.elements.push_back(e);
	s.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
	s.boundingBox[3] = s.boundingBox[5] = 1;
	return s;
}

void AddTriangle(sw::Scene& s, int shader, int element, int a, int b, int c)
{
	sw::Polygon p;
	p.shader = shader;
	p.element = element;
	p.points = {a, b, c};
	s.polygons.push_back(std::move(p));
	sw::Uvw u;
	u.corners = {{0, 0}, {1, 0}, {1, 1}};
	s.uvws.push_back(std::move(u));
}

sw::Scene Triangles()
{
	sw::Scene s = Frame();
	s.shaders = {{"Shader", 0, 0, {0.5, 0.5, 0.5}}};
	const int side = 120;
	s.points.clear();
	for (int j = 0; j <= side; ++j)
		for (int i = 0; i <= side; ++i)
			s.points.push_back({double(i), 0.0, double(j)});
	for (int j = 0; j < side; ++j)
		for (int i = 0; i < side; ++i)
		{
			const int a = j * (side + 1) + i;
			AddTriangle(s, 0, 0, a, a + 1, a + side + 2);
			AddTriangle(s, 0, 0, a, a + side + 2, a + side + 1);
		}
	for (int k = 0; k < 2; ++k)  // about 1.3 MB
	{
		const size_t n = s.polygons.size();
		for (size_t i = 0; i < n; ++i)
		{
			s.polygons.push_back(s.polygons[i]);
			s.uvws.push_back(s.uvws[i]);
		}
	}
	return s;
}

// Records of six corners (four triangles each) on a grid of points.
sw::Scene Hexagons()
{
	sw::Scene s = Triangles();
	const size_t n = s.polygons.size() / 3;
	std::vector<sw::Polygon> polygons;
	std::vector<sw::Uvw> uvws;
	for (size_t i = 0; i < n; ++i)
	{
		sw::Polygon p = s.polygons[i];
		p.points = {p.points[0], p.points[1], p.points[2], p.points[0], p.points[1], p.points[2]};
		polygons.push_back(p);
		sw::Uvw u;
		u.corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}, {0, 0.5}};
		uvws.push_back(u);
	}
	s.polygons = polygons;
	s.uvws = uvws;
	return s;
}

sw::Scene OnePolygon()
{
	sw::Scene s = Frame();
	s.shaders = {{"Shader", 0, 0, {0.5, 0.5, 0.5}}};
	sw::Polygon p;
	sw::Uvw u;
	const int corners = 1000000;
	p.points.reserve(corners);
	u.corners.reserve(corners);
	for (int i = 0; i < corners; ++i)
	{
		p.points.push_back(i % 4);
		u.corners.push_back({double(i % 2), double((i / 2) % 2)});
	}
	s.polygons.push_back(std::move(p));
	s.uvws.push_back(std::move(u));
	return s;
}

// Shaders of one triangle each: plain colours, with internal descriptions (internal materials) or
// with material blocks that ask for the library's materials.
sw::Scene Shaders(int mode)
{
	sw::Scene s = Frame();
	s.wantedMaterialMode = mode == 4 ? 3 : mode;
	const bool library = mode >= 3;
	const int count = mode == 1 ? 12000 : mode == 4 ? 400 : 8000;
	for (int i = 0; i < count; ++i)
	{
		s.shaders.push_back({"Shader " + std::to_string(i), 0, 0, {0.5, 0.5, 0.5}});
		if (mode == 1)
		{
			AddTriangle(s, i, 0, 0, 1, 2);
			continue;
		}
		sw::InternalShader in;
		in.hasPlacement = true;
		for (double& x : in.placement)
			x = 0.25;
		s.internalShaders.push_back(in);
		if (library)
		{
			sw::Param main;
			main.name = "C4D_VER_MAIN";
			main.kind = 1;
			main.number = 21;
			sw::Param colour;
			colour.name = "C4D_CHCOL_COLOR_1";
			colour.kind = 8;
			colour.countA = 3;
			colour.countB = 1;
			colour.numbers = {0.5, 0.25, 0.75};
			s.materialBlocks.push_back({main, colour});
		}
		AddTriangle(s, i, 0, 0, 1, 2);
	}
	return s;
}

sw::Scene Cameras()
{
	sw::Scene s = Frame();
	s.realsAreDoubles = true;
	s.shaders = {{"Shader", 0, 0, {0.5, 0.5, 0.5}}};
	AddTriangle(s, 0, 0, 0, 1, 2);
	s.cameraSets = {"Set"};
	for (int i = 0; i < 20000; ++i)
	{
		sw::Camera c;
		c.name = "C" + std::to_string(i);
		c.number = i;
		c.position = {double(i), 1.0, 0.0};
		c.target = {double(i), 0.0, 5.0};
		c.cameraSet = 0;
		s.cameras.push_back(c);
	}
	return s;
}

sw::Scene Elements()
{
	sw::Scene s = Frame();
	s.shaders = {{"Shader", 0, 0, {0.5, 0.5, 0.5}}};
	s.elements.clear();
	const int count = 25000;
	for (int i = 0; i < count; ++i)
	{
		sw::Element e;
		e.name = "E" + std::to_string(i);
		s.elements.push_back(e);
		AddTriangle(s, 0, i, 0, 1, 2);
	}
	return s;
}

// Records of one kind for the cost table: a grid of points with triangles or six-corner records
// (with or without UVWs), cameras, lights without or with a parameter block like the sample's.
// "reference" is the frame with its embedded file alone.
struct CostKind
{
	const char* name;
	int count;
	const char* per;  // what one record is
	bool noUvw;       // imported with the UVW option off
};

const CostKind kCostKinds[] = {{"reference", 0, "", false},
							   {"cost triangles", 120000, "triangle (half a point each)", false},
							   {"cost triangles", 120000, "triangle, imported without UVW tags", true},
							   {"cost hexagons", 60000, "six-corner record: 4 polygons (a point each)", false},
							   {"cost cameras", 20000, "camera", false},
							   {"cost plain lights", 10000, "light without a block", false},
							   {"cost mapped lights", 2000, "light with the sample's block of 19 records", false}};

sw::Scene CostScene(const std::string& kind)
{
	int count = 0;
	for (const CostKind& k : kCostKinds)
		count = kind == k.name ? k.count : count;
	sw::Scene s = Frame();
	s.realsAreDoubles = true;
	s.shaders = {{"Shader", 0, 0, {0.5, 0.5, 0.5}}};
	s.textures = {{"padding", "padding.bin", std::string(8 << 20, 'x'), {}}};
	AddTriangle(s, 0, 0, 0, 1, 2);
	if (kind == "cost triangles" || kind == "cost hexagons")
	{
		// A grid of distinct triangles, two a cell; a six-corner record takes the cell's four corners.
		const bool hexagons = kind == "cost hexagons";
		const int cells = hexagons ? count : count / 2;
		const int side = int(std::ceil(std::sqrt(double(cells))));
		s.points.clear();
		for (int j = 0; j <= side; ++j)
			for (int i = 0; i <= side; ++i)
				s.points.push_back({double(i), 0.0, double(j)});
		s.polygons.clear();
		s.uvws.clear();
		for (int c = 0; c < cells; ++c)
		{
			const int a = (c / side) * (side + 1) + c % side;
			if (hexagons)
			{
				sw::Polygon p;
				p.points = {a, a + 1, a + side + 2, a + side + 1, a, a + side + 2};
				s.polygons.push_back(p);
				sw::Uvw u;
				u.corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}, {0, 0.5}};
				s.uvws.push_back(u);
				continue;
			}
			AddTriangle(s, 0, 0, a, a + 1, a + side + 2);
			AddTriangle(s, 0, 0, a, a + side + 2, a + side + 1);
		}
	}
	else if (kind == "cost cameras")
	{
		s.cameras = Cameras().cameras;
		s.cameraSets = {"Set"};
		s.cameras.resize(size_t(count));
	}
	else if (kind == "cost plain lights" || kind == "cost mapped lights")
	{
		sw::ParamBlock block = sw::SampleLampBlock();
		for (sw::Param& p : block)
		{
			if (p.name == "C4D_GEN_Type")
				p.text = "Spot";
		}
		for (int i = 0; i < count; ++i)
		{
			sw::Light l;
			l.name = "Lamp";
			l.number = i;
			l.kind = 2;
			l.position = {double(i % 100), 3.0, double(i / 100)};
			l.target = {double(i % 100), 0.0, double(i / 100)};
			if (kind == "cost mapped lights")
				l.params = block;
			s.lights.push_back(l);
		}
	}
	return s;
}

const char* const kKinds[] = {"triangles", "hexagons", "one polygon", "plain materials", "internal materials", "library materials",
							  "library documents", "elements", "cameras"};

sw::Scene Make(const std::string& kind)
{
	if (kind == "reference" || kind.compare(0, 5, "cost ") == 0)
		return CostScene(kind);
	if (kind == "hexagons")
		return Hexagons();
	if (kind == "one polygon")
		return OnePolygon();
	if (kind == "plain materials")
		return Shaders(1);
	if (kind == "internal materials")
		return Shaders(2);
	if (kind == "library materials")
		return Shaders(3);
	if (kind == "library documents")
	{
		// Fewer library materials on a mesh: the file is read, the library writes and the host
		// loads its material files. An embedded file, as exported scenes carry their images, leaves
		// the import's share room for the library's materials beside the mesh.
		sw::Scene s = Shaders(4);
		sw::Texture image;
		image.name = "image.bmp";
		image.path = "image.bmp";
		image.bytes = std::string(size_t(4) << 20, 'x');
		s.textures.push_back(image);
		const sw::Scene mesh = Triangles();
		const int base = int(s.points.size());
		for (const sw::Vec& p : mesh.points)
			s.points.push_back(p);
		for (size_t i = 0; i < mesh.polygons.size(); ++i)
		{
			sw::Polygon p = mesh.polygons[i];
			for (int32_t& c : p.points)
				c += base;
			p.shader = int(i % s.shaders.size());
			s.polygons.push_back(p);
			s.uvws.push_back(mesh.uvws[i]);
		}
		return s;
	}
	if (kind == "elements")
		return Elements();
	if (kind == "cameras")
		return Cameras();
	return Triangles();
}

long StatusKb(const char* key)
{
	std::ifstream in("/proc/self/status");
	std::string line;
	const std::string prefix = std::string(key) + ":";
	while (std::getline(in, line))
		if (line.compare(0, prefix.size(), prefix) == 0)
			return std::atol(line.c_str() + prefix.size());
	return -1;
}

int ChildImport(const std::string& file, bool noUvw)
{
	kirvo::host::Reset();
	kirvo::host::SetHomeFolder((std::filesystem::temp_directory_path() / "kirvo_memory_bench").string());
	kirvo::host::SetPluginPath(KIRVO_BENCH_PLUGIN_DIR);
	kirvo::host::LoadResourceFolder(std::string(KIRVO_BENCH_PLUGIN_DIR) + "/res");
	OnPluginStart();
	OnPluginMessage(1, nullptr);
	kirvo::host::PushFile(file);
	// The options dialog confirmed as it opens: an import into the active document.
	kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::DialogOk, std::string(), 0});
	kirvo::host::SetConsoleEcho(nullptr);
	if (noUvw)
	{
		// The user turns the UVW option off in the options dialog.
		kirvo::host::SetDialogDriver([](GeDialog& dialog) {
			if (dynamic_cast<cDialog*>(&dialog))
				kirvo::host::ChangeGadget(dialog, SETTING_USE_UVW, GeData(false));
		});
	}
	// The host's own memory is the baseline: the peak starts again from here.
	std::ofstream("/proc/self/clear_refs") << "5";
	const long baseline = StatusKb("VmRSS");
	const bool ok = cCommandPluginKIRVO::RunCommand(GetActiveDocument());
	const long peak = StatusKb("VmHWM");
	std::string error;
	for (const auto& p : kirvo::host::GetPromptLog())
		if (p.kind == "box")
			error = p.text;
	std::printf("%ld %ld %d %s\n", baseline, peak, ok ? 1 : 0, error.c_str());
	return 0;
}

struct Result
{
	long baselineKb = 0, peakKb = 0;
	bool ok = false;
	std::string error;
};

// Runs this program again with the arguments and reads the last line it prints.
std::string RunSelf(const std::string& self, const std::string& arguments)
{
	std::fflush(stdout);
	std::string last;
	if (std::FILE* child = popen(("'" + self + "' " + arguments).c_str(), "r"))
	{
		char line[2048];
		while (std::fgets(line, sizeof line, child))
			last = line;
		pclose(child);
	}
	return last;
}

Result Import(const std::string& self, const std::string& file, bool noUvw = false)
{
	Result r;
	int ok = 0;
	char text[1024] = {};
	const std::string line = RunSelf(self, std::string(noUvw ? "--child-import-no-uvw" : "--child-import") + " '" + file + "'");
	if (std::sscanf(line.c_str(), "%ld %ld %d %1023[^\n]", &r.baselineKb, &r.peakKb, &ok, text) >= 3)
	{
		r.ok = ok != 0;
		r.error = text;
	}
	return r;
}

} // namespace

int main(int argc, char** argv)
{
	const std::string first = argc >= 2 ? argv[1] : "";
	if (first == "--child-write" && argc >= 4)
		return sw::WriteSceneFile(Make(argv[2]), argv[3]) ? 0 : 1;
	if ((first == "--child-import" || first == "--child-import-no-uvw") && argc >= 3)
		return ChildImport(argv[2], first == "--child-import-no-uvw");
	std::string folder = (std::filesystem::temp_directory_path() / "kirvo_memory_bench").string();
	int runs = 3;
	for (int i = 1; i + 1 < argc; i += 2)
	{
		const std::string a = argv[i];
		if (a == "--folder")
			folder = argv[i + 1];
		else if (a == "--runs")
			runs = std::max(1, std::atoi(argv[i + 1]));
	}
	std::filesystem::create_directories(folder);
	std::printf("%-20s %10s %12s %12s %8s %10s  %s\n", "kind", "file MB", "baseline MB", "growth MB", "ratio",
				"/triangles", "result");
	double worst = 0, triangles = 0;
	for (const char* kind : kKinds)
	{
		std::string name = kind;
		std::replace(name.begin(), name.end(), ' ', '_');
		const std::string file = folder + "/" + name + ".KIRVO";
		RunSelf(argv[0], "--child-write '" + std::string(kind) + "' '" + file + "'");
		const double size = double(std::filesystem::file_size(file));
		std::vector<double> growth;
		Result r;
		for (int run = 0; run < runs; ++run)
		{
			r = Import(argv[0], file);
			growth.push_back(double(r.peakKb - r.baselineKb) * 1024.0);
		}
		std::sort(growth.begin(), growth.end());
		const double median = growth[growth.size() / 2];
		const double ratio = median / size;
		if (triangles == 0)
			triangles = ratio;
		worst = std::max(worst, ratio);
		std::printf("%-20s %10.2f %12.1f %12.1f %8.1f %10.2f  %s\n", kind, size / 1048576.0, r.baselineKb / 1024.0,
					median / 1048576.0, ratio, ratio / triangles, r.ok ? "imported" : r.error.c_str());
		std::filesystem::remove(file);
	}
	std::printf("worst growth / file size: %.1f (target <= 20)\n", worst);

	// What one record costs: the growth beyond the reference file's, per record.
	std::printf("\n%-20s %8s %12s %12s  %s\n", "kind", "records", "growth MB", "per record", "record");
	double reference = 0;
	for (const CostKind& kind : kCostKinds)
	{
		std::string name = kind.name;
		std::replace(name.begin(), name.end(), ' ', '_');
		const std::string file = folder + "/" + name + ".KIRVO";
		RunSelf(argv[0], "--child-write '" + std::string(kind.name) + "' '" + file + "'");
		std::vector<double> growth;
		Result r;
		for (int run = 0; run < runs; ++run)
		{
			r = Import(argv[0], file, kind.noUvw);
			growth.push_back(double(r.peakKb - r.baselineKb) * 1024.0);
		}
		std::sort(growth.begin(), growth.end());
		const double median = growth[growth.size() / 2];
		std::filesystem::remove(file);
		if (kind.count == 0)
		{
			reference = median;
			std::printf("%-20s %8d %12.1f %12s  %s\n", kind.name, 0, median / 1048576.0, "",
						r.ok ? "the embedded file alone" : r.error.c_str());
			continue;
		}
		if (!r.ok)
		{
			std::printf("%-20s %8d %12s %12s  refused: %s\n", kind.name, kind.count, "", "", r.error.c_str());
			continue;
		}
		std::printf("%-20s %8d %12.1f %10.0f B  %s\n", kind.name, kind.count, (median - reference) / 1048576.0,
					(median - reference) / kind.count, kind.per);
	}
	return 0;
}
