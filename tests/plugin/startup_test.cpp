// Start-up chain, banner and plug-in messages.
#include <functional>

#include "plugin_fixture.h"

#include "KIRVO_import_c4d_Main.h"

namespace {

// The exact console output of a start that succeeds. The failing cases expect only their own error
// lines, so the banner comes only after the last registration has gone through.
const std::vector<std::string> kBanner = {
	"! =====================================",
	"! Kirvo importer for Cinema4D v2.60",
	"!",
	std::string("! Initial build 2023 by ") + KIRVO_MAKER_URL,
	"! =====================================",
};

// Every id of the chain, in registration order.
const std::vector<Int32> kAllIds = {1027290, 1028593, 1028663, 1028680, 1027288, 1027289,
									1027293, 1027292, 1028635, 1027287, 1027291, 1028632};

// Ids in the order the host lists them, so equality with kAllIds checks the order as well as the
// set.
std::vector<Int32> RegisteredIds()
{
	std::vector<Int32> ids;
	for (const kirvo::host::PluginInfo& info : kirvo::host::GetRegisteredPlugins())
		ids.push_back(info.id);
	return ids;
}

// The first count ids of kAllIds, which are the ones a start that fails at step count has
// registered. count must not exceed its 12 entries; FirstIds(4) gives the four tag ids.
std::vector<Int32> FirstIds(size_t count)
{
	return std::vector<Int32>(kAllIds.begin(), kAllIds.begin() + static_cast<long>(count));
}

// One broken start. breakIt damages the host or folder before OnPluginStart, lines is the whole
// expected console, and registeredBefore is how many leading ids of kAllIds must still be
// registered.
struct FailingStart
{
	const char* name;
	std::function<void(PluginTest&)> breakIt;
	std::vector<std::string> lines;
	size_t registeredBefore;
};

// Gives the case lambdas, which only receive a PluginTest&, a public way to call
// UseEmptyPluginFolder through a static_cast. The cast holds because the loop passes *this of this
// fixture.
class StartupTest : public PluginTest
{
public:
	void EmptyFolder() { UseEmptyPluginFolder(); }
};

// Blanks one resource string, so the start step that loads it fails; 16001, for instance, makes
// the loader command report IDS_IMPORTNAME.
void EmptyString(Int32 id)
{
	kirvo::host::SetResourceString(id, "");
}

} // namespace

TEST_F(StartupTest, FullStartRegistersEverythingThenPrintsBanner)
{
	// ASSERT ends the test here, since every later check reads registrations that a failed start
	// may not have made.
	ASSERT_TRUE(OnPluginStart());
	EXPECT_EQ(Console(), kBanner);
	EXPECT_EQ(RegisteredIds(), kAllIds);

	struct Expected
	{
		Int32 id;
		PLUGINTYPE type;
		Int32 info;
		const char* icon;
		const char* description;
	};
	// Per plug-in: type, info flags, icon file and description name. An empty icon or description
	// means the plug-in registers without one.
	const Expected expected[] = {
		{1027290, PLUGINTYPE::TAG, 1, "Kirvo_tag.tif", "tkirvotag"},
		{1028593, PLUGINTYPE::TAG, 0x30000000, "", "tnewnulltag"},
		{1028663, PLUGINTYPE::TAG, 1, "Kirvo_nosort.tif", "tsorttag"},
		{1028680, PLUGINTYPE::TAG, 1, "Kirvo_noupdate.tif", "tupdatetag"},
		{1027288, PLUGINTYPE::COMMAND, 0x20000000, "Kirvo_window.tif", ""},
		{1027289, PLUGINTYPE::COMMAND, 0x20000000, "", ""},
		{1027293, PLUGINTYPE::COMMAND, 0x20000000, "Kirvo_sort.tif", ""},
		{1027292, PLUGINTYPE::COMMAND, 0x20000000, "Kirvo_delnull.tif", ""},
		{1028635, PLUGINTYPE::COMMAND, 0x20000000, "Kirvo_update.tif", ""},
		{1027287, PLUGINTYPE::SCENELOADER, 0, "", ""},
		{1027291, PLUGINTYPE::MESSAGE, 1, "", ""},
		{1028632, PLUGINTYPE::NODE, 0x40000000, "", ""},
	};
	for (const Expected& e : expected)
	{
		SCOPED_TRACE(e.id);
		const kirvo::host::PluginInfo* info = kirvo::host::FindPlugin(e.id);
		ASSERT_NE(info, nullptr);
		EXPECT_EQ(info->type, e.type);
		EXPECT_EQ(info->info, e.info);
		// Only the file name is compared, so the test does not depend on where the plug-in folder
		// lies.
		EXPECT_EQ(std::filesystem::path(info->icon).filename().string(), e.icon);
		EXPECT_EQ(info->description, e.description);
		EXPECT_EQ(info->disklevel, 0);
	}
	// Both import commands share name and help text; the node has its fixed name.
	EXPECT_EQ(kirvo::host::FindPlugin(1027289)->name, kirvo::host::FindPlugin(1027288)->name);
	EXPECT_EQ(kirvo::host::FindPlugin(1027289)->help, kirvo::host::FindPlugin(1027288)->help);
	EXPECT_EQ(kirvo::host::FindPlugin(1028632)->name, "Kirvo AcObject Node");
	EXPECT_EQ(kirvo::host::FindPlugin(1027291)->name, "");
	// The two 16 x 16 icons cut from Kirvo_type.tif.
	for (Int32 id : {1033710, 1033711})
	{
		// These icons are looked up by their own ids, not through a plug-in, and both must exist
		// at 16 by 16 pixels.
		const BaseBitmap* icon = GetIcon(id);
		ASSERT_NE(icon, nullptr) << id;
		EXPECT_EQ(icon->GetBw(), 16);
		EXPECT_EQ(icon->GetBh(), 16);
	}
}

TEST_F(StartupTest, FailingStepStopsTheChainWithItsLines)
{
	// Listed in chain order; registeredBefore counts the ids done before the failing step. The two
	// loader commands 1027288 and 1027289 report the same 'LoaderCommand' line, so refusing
	// 1027289 leaves five ids (four tags plus 1027288). The image and string faults of that step
	// leave four.
	const FailingStart cases[] = {
		{"refused tag 1027290", [](PluginTest&) { kirvo::host::RefuseRegistration(1027290); },
		 {"Kirvo failed to register 'KirvoTag'"}, 0},
		{"empty string 15000", [](PluginTest&) { EmptyString(15000); }, {"Kirvo failed to register 'KirvoTag'"}, 0},
		{"empty string 15001", [](PluginTest&) { EmptyString(15001); }, {"Kirvo failed to register 'NewNullTag'"}, 1},
		{"empty string 15002", [](PluginTest&) { EmptyString(15002); }, {"Kirvo failed to register 'SortTag'"}, 2},
		{"empty string 15003", [](PluginTest&) { EmptyString(15003); }, {"Kirvo failed to register 'UpdateTag'"}, 3},
		{"missing Kirvo_type.tif", [](PluginTest& t) { static_cast<StartupTest&>(t).EmptyFolder(); },
		 {"Kirvo failed to load image: Kirvo_type.tif", "Kirvo failed to register 'LoaderCommand'"}, 4},
		{"empty string 16003", [](PluginTest&) { EmptyString(16003); },
		 {"Kirvo failed to load str: IDS_STATUSCLICK", "Kirvo failed to register 'LoaderCommand'"}, 4},
		{"empty string 16001", [](PluginTest&) { EmptyString(16001); },
		 {"Kirvo failed to load str: IDS_IMPORTNAME", "Kirvo failed to register 'LoaderCommand'"}, 4},
		// 1027289 is not attempted when 1027288 fails.
		{"refused 1027288", [](PluginTest&) { kirvo::host::RefuseRegistration(1027288); },
		 {"Kirvo failed to register 'LoaderCommand'"}, 4},
		{"refused 1027289", [](PluginTest&) { kirvo::host::RefuseRegistration(1027289); },
		 {"Kirvo failed to register 'LoaderCommand'"}, 5},
		{"empty string 18001", [](PluginTest&) { EmptyString(18001); },
		 {"Kirvo failed to load str: IDS_SORTERSTATUS", "Kirvo failed to register 'Sorter'"}, 6},
		{"empty string 18000", [](PluginTest&) { EmptyString(18000); },
		 {"Kirvo failed to load str: IDS_SORTERNAME", "Kirvo failed to register 'Sorter'"}, 6},
		{"empty string 19001", [](PluginTest&) { EmptyString(19001); },
		 {"Kirvo failed to load str: IDS_CLEANERSTATUS", "Kirvo failed to register 'Cleaner'"}, 7},
		{"empty string 19000", [](PluginTest&) { EmptyString(19000); },
		 {"Kirvo failed to load str: IDS_CLEANERNAME", "Kirvo failed to register 'Cleaner'"}, 7},
		{"empty string 21001", [](PluginTest&) { EmptyString(21001); },
		 {"Kirvo failed to load str: IDS_UPDATERSTATUS", "Kirvo failed to register 'Updater'"}, 8},
		{"empty string 21000", [](PluginTest&) { EmptyString(21000); },
		 {"Kirvo failed to load str: IDS_UPDATERNAME", "Kirvo failed to register 'Updater'"}, 8},
		{"empty string 16004", [](PluginTest&) { EmptyString(16004); },
		 {"Kirvo failed to register 'LoaderDirect'"}, 9},
		{"refused 1027291", [](PluginTest&) { kirvo::host::RefuseRegistration(1027291); },
		 {"Kirvo failed to register 'ReceiveMessage'"}, 10},
		{"refused 1028632", [](PluginTest&) { kirvo::host::RefuseRegistration(1028632); },
		 {"Kirvo failed to register 'ObjNode'"}, 11},
	};
	for (const FailingStart& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Tearing down and setting up again gives each case a fresh host and folder. Otherwise a
		// refused id or a blanked string from an earlier case would still break the start.
		TearDown();
		SetUp();
		c.breakIt(*this);
		// EXPECT rather than ASSERT, so a wrong case is reported with its trace and the loop
		// carries on.
		EXPECT_FALSE(OnPluginStart());
		EXPECT_EQ(Console(), c.lines);
		EXPECT_EQ(RegisteredIds(), FirstIds(c.registeredBefore));
	}
}

TEST_F(StartupTest, MissingIconsOtherThanTypeAreNotReported)
{
	// Only Kirvo_type.tif may stop the start; the other pictures are optional.
	UseEmptyPluginFolder();
	// Only the type image is put back, so the start can succeed while every other icon file is
	// missing.
	std::filesystem::copy_file(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res/Kirvo_type.tif", emptyFolder + "/res/Kirvo_type.tif");
	ASSERT_TRUE(OnPluginStart());
	EXPECT_EQ(Console(), kBanner);
	// A missing optional icon leaves an empty icon path instead of writing a console line.
	EXPECT_EQ(kirvo::host::FindPlugin(1027290)->icon, "");
	EXPECT_EQ(kirvo::host::FindPlugin(1027288)->icon, "");
}

TEST_F(StartupTest, MessageAnswers)
{
	Int32 value = -1;
	// Message 0 writes its answer through the pointer and returns true.
	EXPECT_TRUE(OnPluginMessage(0, &value));
	EXPECT_EQ(value, 10100);

	value = -1;
	// An unknown message id returns false, leaves the value untouched, and neither prints nor
	// updates menus.
	EXPECT_FALSE(OnPluginMessage(12345, &value));
	EXPECT_EQ(value, -1);
	EXPECT_TRUE(Console().empty());
	EXPECT_EQ(kirvo::host::GetMenuUpdateCount(), 0);

	// Message 1 initialises the resources from the plug-in folder.
	EXPECT_TRUE(OnPluginMessage(1, nullptr));
	EXPECT_FALSE(GeLoadString(16001).IsEmpty());
	UseEmptyPluginFolder();
	// With the empty folder the same message fails, so its result depends on the resources found
	// in the plug-in folder.
	EXPECT_FALSE(OnPluginMessage(1, nullptr));

	// The loader hand-over has nothing to act on.
	EXPECT_FALSE(OnPluginMessage(1054062, nullptr));
	EXPECT_FALSE(OnPluginMessage(1027289, nullptr));
}

TEST_F(StartupTest, MenuMessageBuildsTheMenus)
{
	kirvo::host::RebuildMenus();
	// The menu message must cause exactly one menu update.
	EXPECT_TRUE(OnPluginMessage(1001188, nullptr));
	EXPECT_EQ(kirvo::host::GetMenuUpdateCount(), 1);
}
