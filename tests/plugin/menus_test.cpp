// Insertion of the plug-in's submenu into the host's pipeline menu.
#include "plugin_fixture.h"

#include "KIRVO_import_c4d_Menus.h"

namespace {

// Submenu builds a menu resource in the host's layout: one subtitle entry, then one command entry
// per string in the given order. Tests use it to assemble their own editor menus.
BaseContainer Submenu(const char* title, std::initializer_list<const char*> commands)
{
	BaseContainer bc;
	bc.InsData(MENURESOURCE_SUBTITLE, GeData(String(title)));
	for (const char* command : commands)
		bc.InsData(MENURESOURCE_COMMAND, GeData(String(command)));
	return bc;
}

// These are the two console lines that a successful insertion prints. Tests compare the whole
// console against them, so any extra line, such as an image failure, makes the comparison fail.
const std::vector<std::string> kMenuLines = {
	"! Kirvo use enhanced menus",
	"! -------------------------------------",
};

class MenusTest : public PluginTest
{
protected:
	// Setting the template alone changes nothing visible. RebuildMenus makes the host build
	// M_EDITOR from it, and that built resource is what BuildMenus edits.
	void SetEditorMenu(const BaseContainer& editor)
	{
		kirvo::host::SetMenuTemplate("M_EDITOR", editor);
		kirvo::host::RebuildMenus();
	}

	static BaseContainer* Pipeline()
	{
		GeData* entry = FindEditorSubmenu(String("IDS_EDITOR_PIPELINE"));
		return entry ? entry->GetContainer() : nullptr;
	}

	// The inserted submenu (kind 5) of the pipeline menu, its index in *index.
	static const BaseContainer* Inserted(Int32* index = nullptr)
	{
		// A null pipeline stops the loop at once, so Inserted returns null both when there is no
		// pipeline menu and when nothing was inserted.
		BaseContainer* pipeline = Pipeline();
		for (Int32 i = 0; pipeline && i < pipeline->GetCount(); ++i)
		{
			if (pipeline->GetIndexId(i) == MENURESOURCE_SUBMENU_INSERTED)
			{
				if (index)
					*index = i;
				return pipeline->GetIndexData(i)->GetContainer();
			}
		}
		return nullptr;
	}

	static std::vector<std::string> Entries(const BaseContainer& bc)
	{
		std::vector<std::string> out;
		for (Int32 i = 0; i < bc.GetCount(); ++i)
		{
			const GeData* d = bc.GetIndexData(i);
			// Each entry becomes "id value": strings as their text, anything else as an Int32. The
			// expected list in the first test shows this form.
			std::string value = d->GetType() == DA_STRING ? d->GetString().GetUtf8() : std::to_string(d->GetInt32());
			out.push_back(std::to_string(bc.GetIndexId(i)) + " " + value);
		}
		return out;
	}
};

} // namespace

TEST_F(MenusTest, InsertsSubmenuBehindPluginsEntry)
{
	// The default menu lists IDM_PLUGINS inside the pipeline menu, so the submenu must come
	// directly after it.
	kirvo::host::RebuildMenus();  // the host's default editor menu
	BuildMenus();

	Int32 index = -1;
	const BaseContainer* submenu = Inserted(&index);
	ASSERT_NE(submenu, nullptr);
	const BaseContainer* pipeline = Pipeline();
	// Requiring index > 0 also makes the index - 1 lookups below valid.
	ASSERT_GT(index, 0);
	EXPECT_EQ(pipeline->GetIndexId(index - 1), MENURESOURCE_COMMAND);
	EXPECT_EQ(pipeline->GetIndexData(index - 1)->GetString().GetUtf8(), "IDM_PLUGINS");
	const std::vector<std::string> expected = {
		"4 Kirvo",
		"7 1051411",
		"3 PLUGIN_CMD_1027288",
		"2 1",
		"3 PLUGIN_CMD_1027293",
		"3 PLUGIN_CMD_1027292",
		"2 1",
		"3 PLUGIN_CMD_1028635",
	};
	EXPECT_EQ(Entries(*submenu), expected);
	EXPECT_EQ(Console(), kMenuLines);
	// A successful insertion causes exactly one menu update; the test without a pipeline menu
	// expects zero.
	EXPECT_EQ(kirvo::host::GetMenuUpdateCount(), 1);
	const BaseBitmap* logo = GetIcon(1051411);
	ASSERT_NE(logo, nullptr);
	// The logo is registered under the same id that the submenu lists right after its title, at 50
	// by 50 pixels.
	EXPECT_EQ(logo->GetBw(), 50);
	EXPECT_EQ(logo->GetBh(), 50);

	// The host rebuilds its menus before each build: the submenu appears once again, with its icon.
	kirvo::host::ClearConsole();
	// The rebuild drops the inserted submenu, so the second build must add it again exactly once
	// and print the same two lines.
	kirvo::host::RebuildMenus();
	BuildMenus();
	EXPECT_EQ(Entries(*Inserted()), expected);
	EXPECT_EQ(Console(), kMenuLines);
}

TEST_F(MenusTest, NoPipelineMenuInsertsNothing)
{
	BaseContainer editor;
	editor.InsData(MENURESOURCE_SUBMENU, GeData(Submenu("IDS_EDITOR_FILE", {"IDM_NEW"})));
	editor.InsData(MENURESOURCE_SUBMENU, GeData(Submenu("IDS_EDITOR_PLUGINS", {"IDM_PLUGINS"})));
	SetEditorMenu(editor);
	// A full copy of the resource is kept so that equality after the build covers every entry, not
	// only the pipeline menu.
	const BaseContainer before = *GetMenuResource(String("M_EDITOR"));

	BuildMenus();
	EXPECT_TRUE(*GetMenuResource(String("M_EDITOR")) == before);
	EXPECT_TRUE(Console().empty());
	EXPECT_EQ(kirvo::host::GetMenuUpdateCount(), 0);
}

TEST_F(MenusTest, KirvoTitleBeforePluginsEntryInsertsNothing)
{
	BaseContainer editor;
	editor.InsData(MENURESOURCE_SUBMENU, GeData(Submenu("IDS_EDITOR_PIPELINE", {})));
	BaseContainer* pipeline = editor.GetIndexData(0)->GetContainer();
	// A Kirvo subtitle placed ahead of IDM_PLUGINS makes the build leave the menu unchanged and
	// print nothing.
	pipeline->InsData(MENURESOURCE_SUBTITLE, GeData(String("Kirvo")));
	pipeline->InsData(MENURESOURCE_COMMAND, GeData(String("IDM_PLUGINS")));
	SetEditorMenu(editor);
	const BaseContainer before = *GetMenuResource(String("M_EDITOR"));

	BuildMenus();
	EXPECT_TRUE(*GetMenuResource(String("M_EDITOR")) == before);
	EXPECT_TRUE(Console().empty());
}

TEST_F(MenusTest, MissingLogoInsertsSubmenuWithoutIcon)
{
	// The empty folder has no logo image, so the rebuild and build below run without one.
	UseEmptyPluginFolder();
	kirvo::host::RebuildMenus();
	BuildMenus();

	const BaseContainer* submenu = Inserted();
	ASSERT_NE(submenu, nullptr);
	EXPECT_FALSE(submenu->HasData(MENURESOURCE_SUBTITLE_ICONID));
	// Seven entries: the eight of the first test's expected list minus the icon entry.
	EXPECT_EQ(submenu->GetCount(), 7);
	std::vector<std::string> expected = {"Kirvo failed to load image: Kirvo_logo.tif"};
	expected.insert(expected.end(), kMenuLines.begin(), kMenuLines.end());
	EXPECT_EQ(Console(), expected);
}

TEST_F(MenusTest, PipelineWithoutPluginsEntryUsesHostPluginMenu)
{
	// Without "IDM_PLUGINS" the submenu goes behind the host's plug-in menu entry, which is not
	// an entry of the pipeline menu: the host then appends it.
	BaseContainer editor;
	editor.InsData(MENURESOURCE_SUBMENU, GeData(Submenu("IDS_EDITOR_PIPELINE", {"IDM_SCRIPTS"})));
	editor.InsData(MENURESOURCE_SUBMENU, GeData(Submenu("IDS_EDITOR_PLUGINS", {"IDM_PLUGINS"})));
	SetEditorMenu(editor);

	BuildMenus();
	Int32 index = -1;
	ASSERT_NE(Inserted(&index), nullptr);
	// The host appends the submenu, so it lands at the last index, count - 1.
	EXPECT_EQ(index, Pipeline()->GetCount() - 1);
	EXPECT_EQ(Console(), kMenuLines);
}

TEST_F(MenusTest, BuildingAgainWithoutARebuildKeepsOneSubmenu)
{
	// The host's default menu (behind "IDM_PLUGINS") and a pipeline menu without that entry (the
	// submenu goes behind the host's plug-in menu entry).
	BaseContainer noPluginsEntry;
	noPluginsEntry.InsData(MENURESOURCE_SUBMENU, GeData(Submenu("IDS_EDITOR_PIPELINE", {"IDM_SCRIPTS"})));
	noPluginsEntry.InsData(MENURESOURCE_SUBMENU, GeData(Submenu("IDS_EDITOR_PLUGINS", {"IDM_PLUGINS"})));
	// Both layouts run in one test. Each round resets the host and reloads the strings itself,
	// because the fixture's SetUp runs only once.
	for (const bool hostDefault : {true, false})
	{
		kirvo::host::Reset();
		kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
		if (hostDefault)
			kirvo::host::RebuildMenus();
		else
			SetEditorMenu(noPluginsEntry);
		BuildMenus();
		// Two further builds with no rebuild between them must leave the pipeline equal to this
		// copy, print nothing new, and add no menu update.
		const BaseContainer once = *Pipeline();
		BuildMenus();
		BuildMenus();
		EXPECT_TRUE(*Pipeline() == once) << hostDefault;
		EXPECT_EQ(Console(), kMenuLines) << hostDefault;
		EXPECT_EQ(kirvo::host::GetMenuUpdateCount(), 1) << hostDefault;
	}
}
