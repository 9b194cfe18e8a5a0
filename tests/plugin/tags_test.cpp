// The plug-in's tags and nodes as the host allocates them: defaults, descriptions and enabling.
#include <fstream>

#include "plugin_fixture.h"

#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_ObjNode.h"
#include "KIRVO_import_c4d_Tag_Kirvo.h"
#include "KIRVO_import_c4d_Tag_NoSort.h"

namespace {

// Every test here starts with the whole chain registered and the descriptions loaded. An ASSERT in
// SetUp ends the test early if either step fails.
class TagsTest : public PluginTest
{
protected:
	void SetUp() override
	{
		PluginTest::SetUp();
		ASSERT_TRUE(OnPluginStart());
		ASSERT_TRUE(OnPluginMessage(1, nullptr));  // descriptions
	}
};

} // namespace

TEST_F(TagsTest, FreshKirvoTagHoldsItsDefaults)
{
	BaseTag* tag = BaseTag::Alloc(1027290);
	ASSERT_NE(tag, nullptr);
	const BaseContainer* bc = tag->GetDataInstance();
	// The Int32 keys hold the setting plus the offset of their cycle.
	EXPECT_EQ(bc->GetInt32(30208), 30290);
	EXPECT_EQ(bc->GetInt32(30302), 30396);
	EXPECT_EQ(bc->GetInt32(30511), 30582);
	EXPECT_EQ(bc->GetFilename(30304).GetUtf8(), "tex");
	// This is π/6, 30 degrees in radians; the value at 30611 is 0.1 degrees in radians.
	EXPECT_DOUBLE_EQ(bc->GetFloat(30408), 0.5235987755982988);
	EXPECT_DOUBLE_EQ(bc->GetFloat(30611), 0.0017453292519943296);
	EXPECT_DOUBLE_EQ(bc->GetFloat(30606), 0.01);
	EXPECT_TRUE(bc->GetBool(30204));
	EXPECT_FALSE(bc->GetBool(30202));
	EXPECT_TRUE(bc->GetBool(30703));
	// The fallback true means this passes only if false is really stored, not if the key is
	// missing.
	EXPECT_FALSE(bc->GetBool(30708, true));
	for (Int32 key : {30705, 30706, 30707})
	{
		ASSERT_TRUE(bc->HasData(key)) << key;
		// The fallback 1.0 together with HasData shows that the zero is a stored value.
		EXPECT_EQ(bc->GetFloat(key, 1.0), 0.0);
	}
	// Keys without a default stay absent until the first store.
	for (Int32 key : {30102, 30104, 30106, 30108, 30209, 30211, 30212})
		EXPECT_FALSE(bc->HasData(key)) << key;
	BaseTag::Free(tag);
}

TEST_F(TagsTest, KirvoTagDescriptionIsReadOnly)
{
	BaseTag* tag = BaseTag::Alloc(1027290);
	ASSERT_NE(tag, nullptr);
	NodeData* data = tag->GetNodeData();
	ASSERT_NE(data, nullptr);
	Description description;
	Int32 flags = 0;
	// The call must set DESCFLAGS_DESC_LOADED in flags and name the description after the tag's
	// description resource.
	EXPECT_TRUE(data->GetDDescription(tag, &description, flags));
	EXPECT_EQ(flags & DESCFLAGS_DESC_LOADED, DESCFLAGS_DESC_LOADED);
	EXPECT_EQ(description.GetName().GetUtf8(), "tkirvotag");
	const Description::Element* title = description.FindElement(30002);
	ASSERT_NE(title, nullptr);
	EXPECT_EQ(title->type, DTYPE_STATICTEXT);
	EXPECT_EQ(title->data.GetString(DESC_NAME).GetUtf8(), "Kirvo importer for Cinema4D v2.60");
	const Description::Element* subtitle = description.FindElement(30003);
	ASSERT_NE(subtitle, nullptr);
	EXPECT_EQ(subtitle->type, DTYPE_STATICTEXT);
	EXPECT_FALSE(subtitle->data.GetString(DESC_NAME).IsEmpty());
	// GetDEnabling returns false for these keys, so they cannot be edited.
	for (Int32 key : {30202, 30507, 30705})
		EXPECT_FALSE(data->GetDEnabling(tag, DescID(key), GeData(), 0, nullptr)) << key;
	BaseTag::Free(tag);
}

TEST_F(TagsTest, SortTagKeepsChildrenUnsortedByDefault)
{
	BaseTag* tag = BaseTag::Alloc(1028663);
	ASSERT_NE(tag, nullptr);
	// Key 1000 defaults to true and is part of the sort tag's description.
	EXPECT_TRUE(tag->GetDataInstance()->GetBool(1000));
	Description description;
	Int32 flags = 0;
	EXPECT_TRUE(tag->GetNodeData()->GetDDescription(tag, &description, flags));
	EXPECT_EQ(flags & DESCFLAGS_DESC_LOADED, DESCFLAGS_DESC_LOADED);
	EXPECT_NE(description.FindElement(1000), nullptr);
	BaseTag::Free(tag);
}

TEST_F(TagsTest, MarkerTagsExecuteAsOk)
{
	for (Int32 id : {1027290, 1028593, 1028663, 1028680})
	{
		BaseTag* tag = BaseTag::Alloc(id);
		ASSERT_NE(tag, nullptr) << id;
		// The tags run with no document or object, so their Execute must not use either.
		EXPECT_EQ(tag->Execute(nullptr, nullptr), EXECUTIONRESULT_OK) << id;
		BaseTag::Free(tag);
	}
}

TEST_F(TagsTest, DescriptionsFailWithoutTheirResource)
{
	// Resources of an empty folder: no descriptions can be loaded.
	BaseTag* kirvo = BaseTag::Alloc(1027290);
	BaseTag* sort = BaseTag::Alloc(1028663);
	ASSERT_NE(kirvo, nullptr);
	ASSERT_NE(sort, nullptr);
	// The tags are allocated while the full resources are loaded. Only then is the folder emptied,
	// and message 1 reloads from a folder holding one string file.
	UseEmptyPluginFolder();
	std::filesystem::create_directories(emptyFolder + "/res/strings_en-US");
	std::ofstream(emptyFolder + "/res/strings_en-US/c4d_strings.str") << "15000 \"Kirvo\"\n";
	ASSERT_TRUE(OnPluginMessage(1, nullptr));
	Description description;
	Int32 flags = 0;
	EXPECT_FALSE(kirvo->GetNodeData()->GetDDescription(kirvo, &description, flags));
	EXPECT_FALSE(sort->GetNodeData()->GetDDescription(sort, &description, flags));
	// Neither failing call may set DESCFLAGS_DESC_LOADED, so flags stays at the 0 it began with,
	// even though both calls share it.
	EXPECT_EQ(flags, 0);
	BaseTag::Free(kirvo);
	BaseTag::Free(sort);
}

TEST_F(TagsTest, ObjectNodesOfTheInstanceTree)
{
	// The tree items are list nodes of the plug-in's node type.
	GeListNode* root = AllocListNode(1028632);
	ASSERT_NE(root, nullptr);
	GeListNode* row = AllocListNode(1028632);
	ASSERT_NE(row, nullptr);
	row->InsertUnderLast(root);
	EXPECT_EQ(root->GetType(), 1028632);
	EXPECT_NE(dynamic_cast<cObjectNode*>(row->GetNodeData()), nullptr);
	EXPECT_EQ(row->GetUp(), root);
	// The check after this expects FreeListNode to null the caller's pointer as well as free the
	// tree.
	FreeListNode(root);
	EXPECT_EQ(root, nullptr);
}
