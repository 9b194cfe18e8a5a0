// The dialog stand-ins: where their inputs live, the earlier import they propose, the presets and
// the scales that confirming leaves.
#include <cmath>

#include "import_fixture.h"

#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_Main.h"

namespace {

const BaseContainer* Preset(Int32 id)
{
	const BaseContainer* world = GetWorldPluginData(1027288);
	return world ? world->GetContainerInstance(id) : nullptr;
}

Int32 CountRoots(const char* name)
{
	Int32 n = 0;
	for (BaseObject* op = GetActiveDocument()->GetFirstObject(); op; op = op->GetNext())
		n += op->GetName().GetUtf8() == name ? 1 : 0;
	return n;
}

} // namespace

TEST_F(ImportTest, DialogInputsLiveApartFromThePresets)
{
	// Ids below 1010 belong to the dialog's presets; one stored at 1004 neither steers the run nor
	// is overwritten by it.
	BaseContainer stored;
	stored.SetString(11401, String("kept"));
	stored.SetInt32(1, 0);
	stored.SetInt32(3, 0);
	BaseContainer world;
	world.SetContainer(1004, stored);
	SetWorldPluginData(1027288, world, false);
	ASSERT_NE(GetActiveDocument(), nullptr);
	const Int32 documents = kirvo::host::GetDocumentCount();
	ASSERT_TRUE(Import(Write(SmallScene(), "Apart")));
	EXPECT_EQ(kirvo::host::GetDocumentCount(), documents);
	const BaseContainer* after = Preset(1004);
	ASSERT_NE(after, nullptr);
	EXPECT_EQ(after->GetString(11401).GetUtf8(), "kept");
	EXPECT_EQ(after->GetInt32(1, -1), 0);
	EXPECT_EQ(after->GetInt32(3, -1), 0);
	EXPECT_EQ(after->GetCount(), 3);
}

TEST_F(ImportTest, DialogProposesTheEarlierImportNamedAfterTheFile)
{
	const std::string path = Write(SmallScene(), "House");
	ASSERT_TRUE(Import(path, {{12603, GeData(Int32(0))}}));
	// The earlier root is found through an untagged null; its stored options become preset 1001.
	BaseObject* root = Find("House");
	ASSERT_NE(root, nullptr);
	BaseObject* group = BaseObject::Alloc(Onull);
	group->SetName(String("Group"));
	GetActiveDocument()->InsertObject(group, nullptr, nullptr);
	root->Remove();
	GetActiveDocument()->InsertObject(root, group, nullptr);
	EXPECT_EQ(cDialog::FindEarlierRoot(GetActiveDocument(), String("House")), root);

	// No run mode given: the proposal (update) is taken, with the earlier options (sort off).
	ASSERT_TRUE(Import(path, {}, -1));
	EXPECT_EQ(CountRoots("House"), 0);
	EXPECT_EQ(group->GetDown(), root);
	EXPECT_EQ(root->GetNext(), nullptr);
	const BaseContainer* earlier = Preset(1001);
	ASSERT_NE(earlier, nullptr);
	EXPECT_TRUE(earlier->GetBool(11403));
	EXPECT_EQ(earlier->GetInt32(11402), 1001);
	EXPECT_FALSE(earlier->GetBool(12603, true));
	ASSERT_NE(Preset(1002), nullptr);
	EXPECT_FALSE(Preset(1002)->GetBool(12603, true));

	// Into the active document instead: a second root, and no preset 1001 any more.
	ASSERT_TRUE(Import(path, {}, 1));
	EXPECT_EQ(CountRoots("House"), 1);
	EXPECT_EQ(Preset(1001), nullptr);
}

TEST_F(ImportTest, ScaleFromUnitIsTakenOnConfirm)
{
	// Unit amount 1 in centimetres (index 2) for a file in metres: scale 100; the preset keeps the
	// scale as typed.
	ASSERT_TRUE(Import(Write(SmallScene(), "Unit"), {{12407, GeData(Int32(1))}, {12408, GeData(Float(1.0))}, {12409, GeData(Int32(2))}}));
	BaseTag* tag = Find("Unit")->GetTag(ID_KIRVO_TAG);
	ASSERT_NE(tag, nullptr);
	EXPECT_NEAR(tag->GetDataInstance()->GetFloat(30507), 100.0, 1e-9);
	ASSERT_NE(Preset(1002), nullptr);
	EXPECT_EQ(Preset(1002)->GetFloat(12405), 1.0);

	struct Case
	{
		Float64 amount;
		Int32 index;
		Float64 unitFactor;
		Float64 scale;
	};
	const Case cases[] = {
		{1.0, 2, 1.0, 100.0},		  {1.0, 2, 0.001, 100000.0}, {2.0, 8, 1.0, 1.0 / 0.6096}, {1.0, 0, 1.0, 0.001},
		{1.0, 12, 0.5, 2.0},		  {0.0, 1, 1.0, 1.0},		  {1.0, 1, 0.0, 1.0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.amount) + " " + std::to_string(c.index) + " " + std::to_string(c.unitFactor));
		EXPECT_NEAR(cDialog::UnitScale(c.amount, c.index, c.unitFactor), c.scale, c.scale * 1e-12);
	}
}
