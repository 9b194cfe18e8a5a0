/*
 * Implements the import test fixture and the scene builders its tests share. SetUp resets the
 * host, loads the plug-in's resources, starts the plug-in and gives each test a temporary folder
 * of its own. Write puts a scene file there, and Import stores the settings as the last confirmed
 * preset before it runs the import command, with a dialog driver and queued answers playing the
 * user. Tree, Find and the free helpers read the resulting document back as text or objects.
 * AddElement, AddTriangle, AddBox and the placement functions append points, polygons and UVWs to
 * a scene and keep its indices consistent.
 */
#include "import_fixture.h"

#include <algorithm>
#include <string>

#include <unistd.h>

#include "KIRVO_import_c4d_Camera.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_DlgInstance.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "instance_driver.h"
#include "kirvo_host_dialog.h"
#include "kirvo_host_tree.h"

void ImportTest::SetUp()
{
	kirvo::host::Reset();
	kirvo::host::ResetModelingCommandCounts();
	kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
	// ASSERT ends SetUp at the first failure in loading resources or starting the plug-in, so the
	// test body never runs against a half-registered plug-in.
	ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
	ASSERT_TRUE(OnPluginStart());
	// The plug-in must accept the message with id 1 and no data, sent after start; otherwise
	// set-up stops here.
	ASSERT_TRUE(OnPluginMessage(1, nullptr));
	const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
	// The folder name joins the suite name and the test name, with every character that is not a
	// letter or digit turned into '_'; e.g. suite ImportTest and test Layers/0 give
	// kirvo_import_ImportTest_Layers_0.
	std::string name = std::string("kirvo_import_") + info->test_suite_name() + "_" + info->name();
	for (char& c : name)
	{
		if (!std::isalnum(static_cast<unsigned char>(c)))
			c = '_';
	}
	// The process id keeps the same test, run in parallel processes, out of one shared folder;
	// remove_all first clears anything an earlier run with the same folder name left behind.
	folder = (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))).string();
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder);
	// The run's material files go to the user's documents folder: the test's own.
	kirvo::host::SetHomeFolder(folder + "/home");
	// The console is cleared last, which drops what start-up printed, so ConsoleHas sees only
	// lines from the test itself.
	kirvo::host::ClearConsole();
}

void ImportTest::TearDown()
{
	// The host is reset before the folder goes. Setting KIRVO_KEEP_TEST_FILES to any value keeps
	// the files, and a failed removal is ignored instead of failing the test.
	kirvo::host::Reset();
	std::error_code ignored;
	if (!getenv("KIRVO_KEEP_TEST_FILES")) std::filesystem::remove_all(folder, ignored);
}

std::string ImportTest::Write(const sw::Scene& scene, const std::string& name)
{
	// EXPECT rather than ASSERT: a failed write is recorded but the path is still returned, so the
	// Import that follows reports its own failure.
	const std::string path = folder + "/" + name + ".KIRVO";
	EXPECT_TRUE(sw::WriteSceneFile(scene, path));
	return path;
}

void MarkInstances(GeDialog& dialog, const std::string& instances)
{
	// Neither "" nor "cancel" marks any rows; the dialog is left to the second answer that Import
	// queues, which is a cancel only for "cancel".
	if (instances.empty() || instances == "cancel")
		return;
	std::string error;
	EXPECT_TRUE(kirvo::hostprogram::MarkInstanceRows(dialog, instances, &error)) << instances << ": " << error;
}

bool ImportTest::Import(const std::string& path, const std::map<Int32, GeData>& settings, Int32 mode, const std::string& instances)
{
	// The settings as the preset of the last import, which the options dialog opens with.
	BaseContainer world;
	// The whole world container is read and written back, so presets other than the last-confirmed
	// one survive and only that entry is replaced.
	GetWorldPluginDataCopy(KIRVO_PRESETS_WORLD_ID, world);
	BaseContainer preset;
	preset.SetString(PRESET_NAME, String("Last import"));
	preset.SetInt32(PRESET_ID, PRESET_LAST_CONFIRMED);
	preset.SetBool(PRESET_LISTED, true);
	// The preset holds only its name, id, listed flag and the given keys, so settings from an
	// earlier last import do not carry over.
	for (const auto& kv : settings)
		preset.SetData(kv.first, kv.second);
	world.SetContainer(PRESET_LAST_CONFIRMED, preset);
	SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, world, false);
	// The run mode is chosen in the options dialog as a user would. A new or active import then takes
	// the given settings again: a proposed update has shown the earlier import's settings.
	kirvo::host::SetDialogDriver([mode, instances, hook = whileDialogOpen](GeDialog& dialog) {
		if (hook)
			hook(dialog);
		// Only the instance dialog has its rows marked. Only cDialog, the options dialog, gets the
		// run-mode clicks below, and mode -1 leaves its proposed mode untouched.
		if (dynamic_cast<cDlgInstance*>(&dialog))
			MarkInstances(dialog, instances);
		if (!dynamic_cast<cDialog*>(&dialog) || mode < 0)
			return;
		if (mode == 2)
		{
			// Refused when the document holds no earlier import: the dialog keeps the active document.
			kirvo::host::ClickGadget(dialog, GADGET_MODE_UPDATE);
			return;
		}
		// Mode 0 clicks the new-document gadget and mode 1 the active-document one, and the click
		// must succeed.
		EXPECT_TRUE(kirvo::host::ClickGadget(dialog, mode == 0 ? GADGET_MODE_NEW : GADGET_MODE_ACTIVE)) << "run mode " << mode;
		kirvo::host::DialogGadget presets;
		// ASSERT inside the lambda only returns from the lambda: a missing presets gadget fails
		// the test, but the dialog carries on.
		ASSERT_TRUE(kirvo::host::FindDialogGadget(dialog, GADGET_PRESETS, &presets));
		for (const kirvo::host::DialogGadget& entry : presets.children)
		{
			// Each entry labelled "Last import" is selected in turn, which reloads the preset
			// written above after the mode click.
			if (entry.label == "Last import")
			{
				EXPECT_TRUE(kirvo::host::ChangeGadget(dialog, GADGET_PRESETS, GeData(entry.id)));
			}
		}
	});
	// Answers left over from an earlier Import are dropped, then one file and two dialog answers
	// are queued.
	kirvo::host::ClearAnswers();
	kirvo::host::PushFile(path);
	kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::DialogOk, std::string(), 0});
	kirvo::host::PushAnswer(kirvo::host::Answer{
		instances == "cancel" ? kirvo::host::AnswerKind::DialogCancel : kirvo::host::AnswerKind::DialogOk, std::string(), 0});
	const bool ok = cCommandPluginKIRVO::RunCommand(GetActiveDocument());
	// Clearing again drops answers the run did not use. Removing the driver keeps its captured
	// mode and instances out of later dialogs.
	kirvo::host::ClearAnswers();
	kirvo::host::SetDialogDriver(nullptr);
	if (checkDocument)
	{
		// An empty vector means the check found no faults; otherwise each fault is printed with
		// the imported path.
		EXPECT_EQ(kirvo::host::CheckDocument(GetActiveDocument(), checkOptions), std::vector<std::string>())
			<< "the document after the import of " << path;
	}
	return ok;
}

namespace {

// Appends one line per object in the sibling chain from op, each followed depth-first by its
// children indented two more spaces. E.g. a child polygon "Wall" on layer Walls with 8 points and
// 6 polygons, and no other tags, gives '  Polygon "Wall" @Walls 8/6'.
void TreeLines(const BaseObject* op, int depth, std::vector<std::string>& out)
{
	for (; op; op = op->GetNext())
	{
		std::string line(size_t(depth) * 2, ' ');
		switch (op->GetType())
		{
			case Onull: line += "Null"; break;
			case Opolygon: line += "Polygon"; break;
			case Oinstance: line += "Instance"; break;
			// Object types other than null, polygon and instance print as their number.
			default: line += std::to_string(op->GetType()); break;
		}
		line += " \"" + op->GetName().GetUtf8() + "\"";
		for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
		{
			const Int32 type = t->GetType();
			// Point, polygon, UVW, phong and normal tags are left out, so the line lists only the
			// other tag types, by number.
			if (type == Tpoint || type == Tpolygon || type == Tuvw || type == Tphong || type == Tnormal)
				continue;
			line += " #" + std::to_string(type);
		}
		if (LayerObject* l = op->GetLayerObject())
			line += " @" + l->GetName().GetUtf8();
		if (op->GetType() == Opolygon)
			line += " " + std::to_string(PolygonMesh::GetPointCount(op)) + "/" + std::to_string(PolygonMesh::GetPolygonCount(op));
		out.push_back(line);
		TreeLines(op->GetDown(), depth + 1, out);
	}
}

} // namespace

void ImportTest::ExpectUpdatesKeepTheTree(const std::string& path, const std::map<Int32, GeData>& settings)
{
	const std::vector<std::string> before = Tree();
	// The tree taken before the updates is the reference for both runs; SCOPED_TRACE labels a
	// failure 0 or 1, and a failed import ends the check.
	for (int update = 0; update < 2; ++update)
	{
		SCOPED_TRACE(update);
		ASSERT_TRUE(Import(path, settings, 2));
		EXPECT_EQ(Tree(), before);
	}
}

std::vector<std::string> ImportTest::Tree(const BaseDocument* doc)
{
	std::vector<std::string> out;
	// A null doc means the document active at the time of the call.
	if (!doc)
		doc = GetActiveDocument();
	TreeLines(doc->GetFirstObject(), 0, out);
	return out;
}

BaseObject* ImportTest::Find(const std::string& path, const BaseDocument* doc)
{
	if (!doc)
		doc = GetActiveDocument();
	// Parts are separated by '/', and each part takes the first object of that name among the
	// current siblings; e.g. "Walls/Wall A" finds the top-level Walls, then its first child named
	// Wall A. A later sibling with the same name is never searched.
	BaseObject* op = doc->GetFirstObject();
	BaseObject* found = nullptr;
	size_t start = 0;
	while (true)
	{
		const size_t slash = path.find('/', start);
		const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
		found = nullptr;
		for (; op; op = op->GetNext())
		{
			if (op->GetName().GetUtf8() == part)
			{
				found = op;
				break;
			}
		}
		// Returns nullptr as soon as a part matches nothing, and otherwise returns the match once
		// the last part (no further '/') has been found.
		if (!found || slash == std::string::npos)
			return found;
		op = found->GetDown();
		start = slash + 1;
	}
}

bool ImportTest::ConsoleHas(const std::string& line)
{
	const std::vector<std::string> c = Console();
	// Only an exact whole-line match counts, never a substring.
	return std::find(c.begin(), c.end(), line) != c.end();
}

std::vector<std::string> ImportTest::StatusBars(size_t from)
{
	const std::vector<std::string> history = kirvo::host::GetStatusHistory();
	std::vector<std::string> out;
	for (size_t i = from; i < history.size(); ++i)
	{
		// rfind at position 0 only tests whether the entry starts with "bar:". Entries before from
		// are skipped, so a test can note the history size before an import and then see only the
		// new entries.
		if (history[i].rfind("bar:", 0) == 0)
			out.push_back(history[i]);
	}
	return out;
}

std::vector<std::string> Children(BaseObject* op)
{
	std::vector<std::string> names;
	// A null op yields an empty list.
	for (BaseObject* c = op ? op->GetDown() : nullptr; c; c = c->GetNext())
		names.push_back(c->GetName().GetUtf8());
	return names;
}

std::map<std::string, std::string> TreePlaces(const std::string& type)
{
	std::map<std::string, std::string> places;
	const std::string head = type + " \"";
	for (const std::string& line : kirvo::host::DumpDocument(GetActiveDocument()))
	{
		const size_t at = line.find_first_not_of(' ');
		const size_t place = line.find(" [position: ");
		// A line counts only if its first non-space text is the type, a space and a quote, and it
		// contains " [position: ". E.g. for type Light, `  Light "Key" [position: (1, 2, 3)]` maps
		// Key to "[position: (1, 2, 3)]". A later line with the same name overwrites the earlier
		// one.
		if (line.compare(at, head.size(), head) != 0 || place == std::string::npos)
			continue;
		const size_t name = at + head.size();
		places[line.substr(name, line.find('"', name) - name)] = line.substr(place + 1);
	}
	return places;
}

std::vector<Vector> UvCorners(BaseObject* op)
{
	std::vector<Vector> corners;
	const UVWTag* uvw = op ? static_cast<const UVWTag*>(op->GetTag(Tuvw)) : nullptr;
	// Each polygon's UVW entry adds its a, b, c and d corners, so a triangle also yields four.
	for (Int32 i = 0; uvw && i < uvw->GetDataCount(); ++i)
	{
		const UVWStruct s = uvw->GetSlow(i);
		corners.insert(corners.end(), {s.a, s.b, s.c, s.d});
	}
	return corners;
}

BaseObject* TargetOf(BaseObject* op)
{
	BaseTag* tag = op ? op->GetTag(TARGET_TAG) : nullptr;
	// A null op, a missing target tag or a link that is not an object each give nullptr.
	return tag ? dynamic_cast<BaseObject*>(tag->GetDataInstance()->GetLink(TARGET_TAG_LINK)) : nullptr;
}

Int32 AddElement(sw::Scene& s, Int32 layer, Int32 cls, Int32 story, const std::string& name)
{
	sw::Element e;
	e.layer = layer;
	e.cls = cls;
	e.story = story;
	e.name = name;
	s.elements.push_back(e);
	// The returned index is what polygons store as their element.
	return Int32(s.elements.size() - 1);
}

void AddTriangle(sw::Scene& s, Int32 element, Int32 shader, double x)
{
	// The polygon's indices are offset by the point count taken before the insert, so triangles
	// never share points; e.g. on a scene with 8 points, the triangle uses points 8, 9 and 10. One
	// UVW entry is pushed per polygon, which keeps uvws parallel to polygons.
	const Int32 base = Int32(s.points.size());
	s.points.insert(s.points.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
	s.polygons.push_back({shader, element, {base, base + 1, base + 2}, {}});
	s.uvws.push_back(sw::Uvw{{{0, 0}, {1, 0}, {0, 1}}, {}});
}

sw::Scene LayerPerElementScene(Int32 n)
{
	sw::Scene s;
	s.shaders = {{"M", 0, 0, {}}};
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	for (Int32 i = 0; i < n; ++i)
	{
		s.layers.push_back("L" + std::to_string(i));
		// Element i sits on layer i, with its triangle at x = 2i; e.g. n = 3 gives triangles
		// spanning x 0..1, 2..3 and 4..5, which never overlap.
		AddTriangle(s, AddElement(s, i, 0, 0, "E"), 0, i * 2.0);
	}
	return s;
}

void AddBox(sw::Scene& s, Int32 element, Int32 shader, sw::Vec lo, sw::Vec hi)
{
	const Int32 base = Int32(s.points.size());
	for (int i = 0; i < 8; ++i)
		s.points.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
	// Each face lists four corner indices, offset by base; face 0 (0, 2, 3, 1) uses only corners
	// with z = lo.
	static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
	for (int f = 0; f < 6; ++f)
	{
		sw::Polygon p;
		p.shader = shader;
		p.element = element;
		for (int c = 0; c < 4; ++c)
			p.points.push_back(base + faces[f][c]);
		s.polygons.push_back(p);
		s.uvws.push_back(sw::Uvw{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}});
	}
}

sw::Scene RoomWithAWall()
{
	sw::Scene s;
	s.shaders = {{"Wood", 0, 0, {}}, {"Brick", 0, 0, {}}};
	s.classes = {{4, "Furniture"}};
	s.stories = {{0, "Ground", {0, 3}}};
	s.layers = {"Interior", "Walls"};
	// The wall is element 0, on layer 1 (Walls) with shader 1 (Brick), spanning 4 by 3 by 0.3.
	AddBox(s, AddElement(s, 1, 0, 0, "Wall"), 1, {0, 0, 0}, {4, 3, 0.3});
	return s;
}

const std::vector<Placement> kPlacements = {
	{{1, 0, 2}, 30, {2, 1.5, 0.5}, {1, 1, 1}, false},
	{{5, 1, -3}, -75, {1.2, 0.8, 0.9}, {0.6, 0.8, 0.3}, true},
	{{-2, 0.5, 4}, 200, {0.5, 2, 3}, {1, 1, 1}, false},
};

Matrix PlacementMatrix(const Placement& p)
{
	// A temporary null object is used, so its rotation and scale handling produce the matrix; it
	// is freed before returning.
	BaseObject* op = BaseObject::Alloc(Onull);
	op->SetRelPos(p.position);
	// The angle in degrees becomes the first rotation component in radians; e.g. 30 becomes PI/6.
	op->SetRelRot(Vector(p.angleDegrees * PI / 180.0, 0, 0));
	const Vector ratio(p.size.x / p.definition.x, p.size.y / p.definition.y, p.size.z / p.definition.z);
	// Scale is size divided by definition size on each axis, with x negated when mirrored; e.g.
	// the second placement gives (1.2/0.6, 0.8/0.8, 0.9/0.3) = (2, 1, 3), and so (-2, 1, 3).
	op->SetRelScale(Vector(p.mirrored ? -ratio.x : ratio.x, ratio.y, ratio.z));
	const Matrix m = op->GetMl();
	BaseObject::Free(op);
	return m;
}

Int32 AddPlacement(sw::Scene& s, Int32 layer, const std::string& name, const std::string& definitionName, const Placement& p)
{
	const Int32 e = AddElement(s, layer, 0, 0, name);
	sw::Element& el = s.elements[size_t(e)];
	el.isInstance = true;
	el.definitionName = definitionName;
	el.position[0] = p.position.x;  // stored x, z, y
	el.position[1] = p.position.z;
	el.position[2] = p.position.y;
	el.angle = p.angleDegrees;
	el.sizeX = p.size.x;
	el.sizeY = p.size.y;
	el.sizeZ = p.size.z;
	el.definitionSizeX = p.definition.x;
	el.definitionSizeY = p.definition.y;
	el.definitionSizeZ = p.definition.z;
	el.mirrored = p.mirrored;
	return e;
}

Int32 AddPlacedBox(sw::Scene& s, Int32 layer, Int32 shader, const std::string& name, const std::string& definitionName,
				   const Placement& p, sw::Vec lo, sw::Vec hi)
{
	const Int32 e = AddPlacement(s, layer, name, definitionName, p);
	// The index of the first new point is taken before AddBox, so only the box's eight points are
	// moved through the placement matrix.
	const size_t first = s.points.size();
	AddBox(s, e, shader, lo, hi);
	const Matrix m = PlacementMatrix(p);
	for (size_t i = first; i < s.points.size(); ++i)
	{
		const Vector w = m * Vector(s.points[i].x, s.points[i].y, s.points[i].z);
		s.points[i] = {w.x, w.y, w.z};
	}
	return e;
}

sw::Scene SmallScene()
{
	sw::Scene s;
	s.shaders = {{"Brick", 0, 0, {0.6, 0.2, 0.1}}, {"Glass", 0, 0, {0.8, 0.9, 1.0}}};
	s.classes = {{1, "Wall"}};
	s.stories = {{0, "Ground", {0, 3}}};
	s.layers = {"Walls", "Windows"};
	AddBox(s, AddElement(s, 0, 0, 0, "Wall A"), 0, {0, 0, 0}, {4, 3, 0.3});
	AddBox(s, AddElement(s, 0, 0, 0, "Wall B"), 0, {0, 0, 2}, {4, 3, 2.3});
	AddBox(s, AddElement(s, 1, 0, 0, "Window"), 1, {1, 1, 0}, {2, 2, 0.1});
	// Indices 3 to 5 are set to (4, 3, 2.3), the far corner of the two walls, which span x 0..4, y
	// 0..3 and z 0..2.3.
	s.boundingBox[3] = 4;
	s.boundingBox[4] = 3;
	s.boundingBox[5] = 2.3;
	return s;
}
