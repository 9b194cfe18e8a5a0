// Cameras: names and numbers, camera sets, focal lengths, roll, target nulls and tags, order, the
// view's camera, the cameras setting and updates.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "c4d_basedraw.h"
#include "import_fixture.h"

#include "KIRVO_import_c4d_Camera.h"

namespace {

// Degrees are turned into radians with this, as the focal length function and the rotation checks
// both work in radians.
constexpr double kPi = 3.14159265358979323846;

// The field of view is given in degrees, and a set of -1 puts the camera in no camera set. Unless
// given, each camera stands at (1, 2, 3), looks at (4, 5, 6) and has no roll.
sw::Camera MakeCamera(const std::string& name, int32_t number, double fov, int32_t set, sw::Vec at = {1, 2, 3},
					  sw::Vec target = {4, 5, 6}, double roll = 0)
{
	sw::Camera c;
	c.name = name;
	c.number = number;
	c.fieldOfView = fov;
	c.cameraSet = set;
	c.position = at;
	c.target = target;
	c.roll = roll;
	return c;
}

// Two cameras go into "Set A" and "Free" stands in no set. "Cam" carries number 3, so its object
// is expected as "Cam :: 3", while "ACCamera_0" with number 0 keeps its bare name.
sw::Scene CameraScene220()
{
	sw::Scene s = SmallScene();
	s.version = sw::kV220;
	s.cameraSets = {"Set A"};
	s.cameras = {MakeCamera("ACCamera_0", 0, 90, 0), MakeCamera("Cam", 3, 60, 0, {1, 1, 1}, {2, 2, 2}, 10),
				 MakeCamera("Free", 0, 45, -1)};
	return s;
}

class CameraTest : public ImportTest
{
};

TEST(CameraFocalLength, FromTheFieldOfView)
{
	// The expected values follow 36 / (2 tan(fov / 2)). For 90 degrees tan(45°) is 1, giving 36 /
	// 2 = 18. For 60 degrees tan(30°) is 0.57735, giving 31.1769.
	EXPECT_NEAR(FocalLengthFromFieldOfView(90 * kPi / 180), 18.0, 1e-9);
	EXPECT_NEAR(FocalLengthFromFieldOfView(60 * kPi / 180), 36.0 / (2.0 * std::tan(kPi / 6)), 1e-9);
	EXPECT_NEAR(FocalLengthFromFieldOfView(60 * kPi / 180), 31.1769, 1e-4);
	// Fields of view that give no divisor fall back to 36 and say so.
	for (double fov : {0.0, 1e-12, 2 * kPi, std::nan(""), HUGE_VAL})
	{
		// The flag starts true, so only the function itself can make it false.
		Bool usable = true;
		EXPECT_EQ(FocalLengthFromFieldOfView(fov, &usable), 36.0) << fov;
		EXPECT_FALSE(usable) << fov;
	}
}

TEST_F(CameraTest, Version220CamerasUnderTheirSetsInFileOrder)
{
	ASSERT_TRUE(Import(Write(CameraScene220())));
	BaseObject* cameras = Find("Scene/Cameras");
	ASSERT_NE(cameras, nullptr);
	// The Cameras null is expected to carry tag 1028663 with its value 1000 set to true.
	ASSERT_NE(cameras->GetTag(1028663), nullptr);
	EXPECT_TRUE(cameras->GetTag(1028663)->GetDataInstance()->GetBool(1000));
	// File order is kept, with the set's null first and each target directly after its own camera.
	EXPECT_EQ(Children(cameras), (std::vector<std::string>{"Set A", "Free", "Free :: Target"}));
	EXPECT_EQ(Children(Find("Scene/Cameras/Set A")),
			  (std::vector<std::string>{"ACCamera_0", "ACCamera_0 :: Target", "Cam :: 3", "Cam :: 3 :: Target"}));

	struct Expected
	{
		const char* path;
		double focal;
		Vector position, target, rotation;
	} const expected[] = {
		{"Scene/Cameras/Set A/ACCamera_0", 18.0, Vector(1, 2, 3), Vector(4, 5, 6), Vector(0, 0, 0)},
		{"Scene/Cameras/Set A/Cam :: 3", 36.0 / (2.0 * std::tan(kPi / 6)), Vector(1, 1, 1), Vector(2, 2, 2),
		 Vector(0, 0, -10 * kPi / 180)},
		{"Scene/Cameras/Free", 36.0 / (2.0 * std::tan(kPi / 8)), Vector(1, 2, 3), Vector(4, 5, 6), Vector(0, 0, 0)},
	};
	for (const Expected& e : expected)
	{
		BaseObject* cam = Find(e.path);
		ASSERT_NE(cam, nullptr) << e.path;
		EXPECT_EQ(cam->GetType(), Ocamera) << e.path;
		const BaseContainer* bc = cam->GetDataInstance();
		// Every camera is expected to have projection 0 and an aperture of 36, whatever its field
		// of view.
		EXPECT_EQ(bc->GetInt32(CAMERA_PROJECTION, -1), 0);
		EXPECT_NEAR(bc->GetFloat(CAMERA_FOCUS), e.focal, 1e-9) << e.path;
		EXPECT_EQ(bc->GetFloat(CAMERA_APERTURE), 36.0);
		EXPECT_NEAR((cam->GetRelPos() - e.position).GetLength(), 0.0, 1e-9) << e.path;
		EXPECT_NEAR((cam->GetRelRot() - e.rotation).GetLength(), 0.0, 1e-9) << e.path;
		BaseObject* target = TargetOf(cam);
		ASSERT_NE(target, nullptr) << e.path;
		EXPECT_EQ(target->GetName().GetUtf8(), cam->GetName().GetUtf8() + " :: Target");
		// A target is a null placed under the same parent as its camera, not under the camera
		// itself.
		EXPECT_EQ(target->GetUp(), cam->GetUp());
		EXPECT_EQ(target->GetType(), Onull);
		EXPECT_NEAR((target->GetRelPos() - e.target).GetLength(), 0.0, 1e-9) << e.path;
	}

	// The stored name "ACCamera_0" takes over the perspective view.
	BaseDraw* view = GetActiveDocument()->GetActiveBaseDraw();
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(view->GetSceneCamera(GetActiveDocument()), Find("Scene/Cameras/Set A/ACCamera_0"));
}

// The host's tree print shows where each camera and its target stand, and its focal length.
TEST_F(CameraTest, TheTreePrintShowsWhereCamerasStand)
{
	ASSERT_TRUE(Import(Write(CameraScene220())));
	// Positions and focal lengths are printed to three decimals. 31.177 and 43.456 are the 60 and
	// 45 degree focal lengths from above.
	const std::map<std::string, std::string> expected = {
		{"ACCamera_0", "[position: (1.000, 2.000, 3.000)] [target: (4.000, 5.000, 6.000)] [focal length: 18.000]"},
		{"Cam :: 3", "[position: (1.000, 1.000, 1.000)] [target: (2.000, 2.000, 2.000)] [focal length: 31.177]"},
		{"Free", "[position: (1.000, 2.000, 3.000)] [target: (4.000, 5.000, 6.000)] [focal length: 43.456]"},
	};
	EXPECT_EQ(TreePlaces("Camera"), expected);
}

TEST_F(CameraTest, Version213CamerasKeepTheirNamesWithoutSetsOrRoll)
{
	sw::Scene s = SmallScene();
	s.version = sw::kV213;
	sw::Camera a = MakeCamera("View 1", 0, 90, -1);
	// In this version the camera and its target are placed by indices into the scene's points,
	// here 1 and 6.
	a.positionPoint = 1;
	a.targetPoint = 6;
	sw::Camera b = MakeCamera("View 2", 0, 60, -1);
	s.cameras = {a, b};
	ASSERT_TRUE(Import(Write(s)));
	EXPECT_EQ(Children(Find("Scene/Cameras")), (std::vector<std::string>{"View 1", "View 1 :: Target", "View 2", "View 2 :: Target"}));
	BaseObject* cam = Find("Scene/Cameras/View 1");
	ASSERT_NE(cam, nullptr);
	EXPECT_NEAR(cam->GetDataInstance()->GetFloat(CAMERA_FOCUS), 18.0, 1e-9);
	// Version 2.13 cameras take no roll, so the rotation stays zero.
	EXPECT_EQ(cam->GetRelRot(), Vector(0, 0, 0));
	// Positions come from the scene's points: point 1 is (4, 0, 0), point 6 is (0, 3, 0.3).
	const BaseObject* target = TargetOf(cam);
	ASSERT_NE(target, nullptr);
	EXPECT_NEAR(cam->GetRelPos().x, 4.0, 1e-9);
	EXPECT_NEAR(target->GetRelPos().y, 3.0, 1e-9);
	// No camera named "ACCamera_0": the view keeps the editor camera.
	EXPECT_EQ(GetActiveDocument()->GetActiveBaseDraw()->GetSceneCamera(GetActiveDocument()), nullptr);
}

TEST_F(CameraTest, TheViewKeepsItsCameraWhenLockedOrNotPerspective)
{
	// Variant 0 locks the view and variant 1 sets its projection to 2. In both, a fresh document
	// is made active first, so the import goes into it and its view.
	for (int variant = 0; variant < 2; ++variant)
	{
		SCOPED_TRACE(variant);
		BaseDocument* doc = BaseDocument::Alloc();
		ASSERT_NE(doc, nullptr);
		InsertBaseDocument(doc);
		SetActiveDocument(doc);
		BaseDraw* view = doc->GetActiveBaseDraw();
		if (variant == 0)
			view->SetViewLocked(true);
		else
			view->GetDataInstance()->SetInt32(BASEDRAW_DATA_PROJECTION, 2);
		ASSERT_TRUE(Import(Write(CameraScene220(), "Scene" + std::to_string(variant))));
		EXPECT_EQ(view->GetSceneCamera(doc), nullptr);
	}
}

TEST_F(CameraTest, CamerasSettingOffMakesNoCamerasNull)
{
	// With option 12302 given as 0, no Cameras null is made and the view does not take
	// "ACCamera_0".
	ASSERT_TRUE(Import(Write(CameraScene220()), {{12302, GeData(Int32(0))}}));
	EXPECT_EQ(Find("Scene/Cameras"), nullptr);
	EXPECT_EQ(GetActiveDocument()->GetActiveBaseDraw()->GetSceneCamera(GetActiveDocument()), nullptr);
}

TEST_F(CameraTest, AnUpdateLeavesAProtectedCamerasNullAlone)
{
	const std::string path = Write(CameraScene220());
	ASSERT_TRUE(Import(path));
	BaseObject* cameras = Find("Scene/Cameras");
	ASSERT_NE(cameras, nullptr);
	// Tag 1028680 is added to the Cameras null before the update. The update, run with the third
	// argument 2, must then leave all of the null's children as they were.
	ASSERT_NE(cameras->MakeTag(1028680), nullptr);
	ASSERT_TRUE(Import(path, {}, 2));
	EXPECT_EQ(Children(Find("Scene/Cameras")), (std::vector<std::string>{"Set A", "Free", "Free :: Target"}));
	EXPECT_EQ(Children(Find("Scene/Cameras/Set A")).size(), 4u);
}

TEST_F(CameraTest, AnUpdateKeepsTheCamerasInFileOrderBesideTheirTargets)
{
	const std::string path = Write(CameraScene220());
	ASSERT_TRUE(Import(path));
	const std::vector<std::string> cameras = Children(Find("Scene/Cameras"));
	const std::vector<std::string> set = Children(Find("Scene/Cameras/Set A"));
	ASSERT_TRUE(Import(path, {}, 2));
	// The update makes the cameras again, and they must come back in the same order as after the
	// first import.
	EXPECT_EQ(Children(Find("Scene/Cameras")), cameras);
	EXPECT_EQ(Children(Find("Scene/Cameras/Set A")), set);
}

TEST_F(CameraTest, AnUpdateRecordsTheCamerasItMakesAgainAsNew)
{
	// An update deletes the earlier cameras and makes them again under the nulls it keeps: undoing
	// the update must take the new ones away, as it does for every other object the run makes.
	const std::string path = Write(CameraScene220());
	ASSERT_TRUE(Import(path));
	// The serial of every object in the document is collected before the update. The walk goes
	// through the siblings of each level and recurses into their children.
	std::set<Int64> before;
	std::function<void(BaseObject*)> collect = [&](BaseObject* op) {
		for (; op; op = op->GetNext())
		{
			before.insert(op->GetSerial());
			collect(op->GetDown());
		}
	};
	collect(GetActiveDocument()->GetFirstObject());
	kirvo::host::ClearUndoLog();
	ASSERT_TRUE(Import(path, {}, 2));

	// "add" records of type new are counted per node, so a node that was recorded twice shows up
	// as 2.
	std::map<Int64, Int32> recordedNew;
	for (const kirvo::host::UndoRecord& r : kirvo::host::GetUndoLog())
		if (r.op == "add" && r.type == UNDOTYPE_NEW)
			++recordedNew[r.node];
	Int32 cameras = 0;
	std::function<void(BaseObject*)> check = [&](BaseObject* op) {
		for (; op; op = op->GetNext())
		{
			cameras += op->GetType() == Ocamera ? 1 : 0;
			// A new object below an object the update kept is recorded once, as new.
			if (!before.count(op->GetSerial()) && op->GetUp() && before.count(op->GetUp()->GetSerial()))
			{
				EXPECT_EQ(recordedNew[op->GetSerial()], 1) << op->GetName().GetUtf8();
			}
			check(op->GetDown());
		}
	};
	check(GetActiveDocument()->GetFirstObject());
	EXPECT_EQ(cameras, 3);
	// The view is given the new "ACCamera_0": undo must give it back the camera it showed.
	Int32 viewRecords = 0;
	for (const kirvo::host::UndoRecord& r : kirvo::host::GetUndoLog())
		viewRecords += r.op == "add" && r.nodeType == KIRVO_TYPE_BASEDRAW && r.type == UNDOTYPE_CHANGE_SMALL ? 1 : 0;
	EXPECT_EQ(viewRecords, 1);
}

TEST_F(CameraTest, SameNamedCamerasKeepATargetEachThroughAnUpdate)
{
	// Three cameras of one name look at three points; an update must not aim them all at one
	// target null and leave the others behind.
	sw::Scene s = SmallScene();
	s.version = sw::kV220;
	s.cameras = {MakeCamera("A", 0, 60, -1, {0, 0, 0}, {1, 0, 0}), MakeCamera("A", 0, 60, -1, {0, 0, 0}, {2, 0, 0}),
				 MakeCamera("A", 0, 60, -1, {0, 0, 0}, {3, 0, 0})};
	const std::string path = Write(s);
	// Each camera must have a target object of its own. The x positions are sorted because
	// same-named cameras cannot be told apart by order.
	auto targets = [&] {
		std::vector<double> xs;
		std::set<BaseObject*> distinct;
		for (BaseObject* op = Find("Scene/Cameras")->GetDown(); op; op = op->GetNext())
		{
			if (op->GetType() != Ocamera)
				continue;
			BaseObject* target = TargetOf(op);
			EXPECT_NE(target, nullptr);
			if (!target)
				continue;
			distinct.insert(target);
			xs.push_back(target->GetRelPos().x);
		}
		// If two cameras shared one target, the set would hold fewer entries than the list.
		EXPECT_EQ(distinct.size(), xs.size());
		std::sort(xs.begin(), xs.end());
		return xs;
	};
	const std::vector<std::string> names = {"A", "A", "A", "A :: Target", "A :: Target", "A :: Target"};
	// The names are sorted, as all three cameras and all three targets have the same name.
	auto children = [&] {
		std::vector<std::string> c = Children(Find("Scene/Cameras"));
		std::sort(c.begin(), c.end());
		return c;
	};
	ASSERT_TRUE(Import(path));
	EXPECT_EQ(children(), names);
	EXPECT_EQ(targets(), (std::vector<double>{1, 2, 3}));
	ASSERT_TRUE(Import(path, {}, 2));
	EXPECT_EQ(children(), names);
	EXPECT_EQ(targets(), (std::vector<double>{1, 2, 3}));
}

TEST_F(CameraTest, AFieldOfViewWithoutFocalLengthIsWarnedAndNeutral)
{
	sw::Scene s = CameraScene220();
	// A field of view of 0 gives no focal length, so the camera gets 36 and the console gets a
	// warning.
	s.cameras = {MakeCamera("Flat", 0, 0, -1)};
	ASSERT_TRUE(Import(Write(s)));
	BaseObject* cam = Find("Scene/Cameras/Flat");
	ASSERT_NE(cam, nullptr);
	EXPECT_EQ(cam->GetDataInstance()->GetFloat(CAMERA_FOCUS), 36.0);
	EXPECT_TRUE(ConsoleHas("Warning: Camera Flat: field of view 0 degrees gives no focal length, 36 used"));
}

} // namespace

// Without the text that ends a target's name the run ends with the missing-text code instead of
// naming the targets without it.
TEST_F(CameraTest, AMissingTargetNameTextEndsTheRunWithItsCode)
{
	const std::string path = Write(CameraScene220());
	// With string 13005 removed, the import must fail, and its last prompt must show string 10022.
	kirvo::host::RemoveResourceString(13005);
	kirvo::host::ClearPromptLog();
	EXPECT_FALSE(Import(path));
	const auto prompts = kirvo::host::GetPromptLog();
	ASSERT_FALSE(prompts.empty());
	EXPECT_EQ(prompts.back().text, GeLoadString(10022).GetUtf8());
	// Nothing of the cameras is left behind by the failed run.
	EXPECT_EQ(Find("Scene/Cameras"), nullptr);
	// Loading the resource folder again brings back string 13005.
	ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
}
