// Shared set-up of the import tests: a fresh host with the plug-in registered, scenes written by the
// test writer into a temporary folder, and a scripted import through the import command.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "c4d_polygonobject.h"
#include "kirvo_host.h"
#include "kirvo_host_check.h"
#include "SceneWriter.h"

namespace sw = scenewriter;

class ImportTest : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Writes the scene as <name>.KIRVO in the test's folder; answers the path.
	std::string Write(const sw::Scene& scene, const std::string& name = "Scene");
	// Imports through the import command. settings: preset keys (Int32, Float or String values);
	// mode 0 new, 1 active, 2 update, -1 the dialog's proposal; instances: what the user does in the
	// instance dialog (MarkInstances). After the run, whether it succeeded or not, the active
	// document must pass the whole-document check (see checkDocument).
	bool Import(const std::string& path, const std::map<Int32, GeData>& settings = {}, Int32 mode = 1,
				const std::string& instances = "");
	// Two updates in a row with the file and settings, each of which must leave the tree as it was.
	void ExpectUpdatesKeepTheTree(const std::string& path, const std::map<Int32, GeData>& settings = {});

	// The active document as lines: indent, type, name, tags other than variable ones, layer, counts.
	static std::vector<std::string> Tree(const BaseDocument* doc = nullptr);
	static BaseObject* Find(const std::string& path, const BaseDocument* doc = nullptr);
	static std::vector<std::string> Console() { return kirvo::host::GetConsole(); }
	static bool ConsoleHas(const std::string& line);
	// The status bar's percent entries ("bar:<p>") of the host's status history from entry `from` on.
	static std::vector<std::string> StatusBars(size_t from = 0);

	std::string folder;
	// Whether Import() checks the active document after each run (kirvo::host::CheckDocument with
	// checkOptions), failing the test with the faults listed; off in tests whose documents hold what
	// the check refuses on purpose.
	bool checkDocument = true;
	kirvo::host::CheckOptions checkOptions;
	// Called by Import() in every dialog it drives, before the scripted user acts there: a test
	// runs code while a dialog is open (the dialog stays open until the hook returns).
	std::function<void(GeDialog&)> whileDialogOpen;
};

// The names of an object's children, in order.
std::vector<std::string> Children(BaseObject* op);
// What the host's tree print shows after the names of the objects of a type ("Light", "Camera"):
// name -> the text from "[position: " on.
std::map<std::string, std::string> TreePlaces(const std::string& type);
// The UVW corners of an object's UVW tag, four per polygon (none without the tag).
std::vector<Vector> UvCorners(BaseObject* op);
// The object that a target tag on op looks at, or nullptr.
BaseObject* TargetOf(BaseObject* op);
// Drives the open instance dialog as a user would, with the host program's driver: "" confirms it
// as it opens, "cancel" leaves it to the answer; "all" (every row as instances), "objects", "none"
// and "Name=i|o|k,..." (i instances, o objects, k instances kept unchanged) as kirvo-host's
// --instances.
void MarkInstances(GeDialog& dialog, const std::string& instances);

// Scene helpers.
Int32 AddElement(sw::Scene& s, Int32 layer, Int32 cls, Int32 story, const std::string& name);
// A box of 8 points and 6 quads (with UVWs) for an element and shader.
void AddBox(sw::Scene& s, Int32 element, Int32 shader, sw::Vec lo, sw::Vec hi);
// A triangle of 3 points (with UVWs) at x .. x + 1 for an element and shader.
void AddTriangle(sw::Scene& s, Int32 element, Int32 shader, double x);
// One shader M, class C and story S, and n elements E, each a triangle on a layer of its own (L0, L1, ...).
sw::Scene LayerPerElementScene(Int32 n);

// Where an instance element is placed: position, heading, its size and its definition's, mirrored.
struct Placement
{
	Vector position;
	double angleDegrees;
	Vector size;        // x, y, z
	Vector definition;  // x, y, z
	bool mirrored;
};
// Turned and scaled; mirrored with a definition size of its own; turned past half a turn.
extern const std::vector<Placement> kPlacements;
// The matrix under which a placement puts its definition's points.
Matrix PlacementMatrix(const Placement& p);
// An instance element of the definition with that placement, without polygons. Answers its index.
Int32 AddPlacement(sw::Scene& s, Int32 layer, const std::string& name, const std::string& definitionName, const Placement& p);
// An instance element of the definition with that placement, holding a box that spans lo to hi in
// the definition's own space (its points written where the placement puts them). Answers its index.
Int32 AddPlacedBox(sw::Scene& s, Int32 layer, Int32 shader, const std::string& name, const std::string& definitionName,
				   const Placement& p, sw::Vec lo, sw::Vec hi);
// Two shaders (Brick, Glass), two layers (Walls, Windows), one story and class, three elements.
sw::Scene SmallScene();
// Two shaders (Wood, Brick), one class and story, two layers (Interior, Walls) and a wall of Brick on
// Walls: the room that instance scenes furnish with Wood on Interior.
sw::Scene RoomWithAWall();
