/*
 * Adds a submenu with the plug-in's commands to the host's main menu. BuildMenus looks in
 * "M_EDITOR" for the submenu titled IDS_EDITOR_PIPELINE and hands its container to
 * InsertIntoPipelineMenu. That function returns early when the menu already holds this plug-in's
 * submenu or title. Otherwise it picks an entry to insert after: the IDM_PLUGINS command or,
 * failing that, what SearchPluginMenuResource returns. InsertPluginSubmenu then builds and inserts
 * the submenu. The icon is registered on the first build only, and later builds reuse it.
 */
#include "KIRVO_import_c4d_Menus.h"

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

namespace {

const char* const kMenuTitle = "Kirvo";
const char* const kLogoImage = "Kirvo_logo.tif";
constexpr Int32 kLogoSize = 50;

// Menu resources name a command by this prefix followed by its decimal id; id 5, for example,
// gives "PLUGIN_CMD_5".
String CommandEntry(Int32 id)
{
	return String("PLUGIN_CMD_") + StringFromInt(id);
}

// Registers the menu icon once; later menu builds reuse it.
Bool RegisterMenuIcon()
{
	// An icon already known under this id comes from an earlier call, so no bitmap is loaded
	// again.
	if (GetIcon(ID_KIRVO_MENU_ICON))
		return true;
	BaseBitmap* bitmap = BaseBitmap::Alloc();
	if (!bitmap)
		return false;
	// If the image fails to load, RegisterIcon is not called. The icon is registered with
	// ICONFLAG_COPY, so the bitmap is freed on every path once it has been allocated.
	Bool registered = bitmap->Init(KirvoResourceFile(kLogoImage)) == IMAGERESULT_OK &&
					  RegisterIcon(ID_KIRVO_MENU_ICON, bitmap, 0, 0, kLogoSize, kLogoSize, ICONFLAG_COPY);
	BaseBitmap::Free(bitmap);
	return registered;
}

} // namespace

void BuildMenus()
{
	// Without a pipeline submenu in the editor menu, nothing is inserted.
	GeData* pipeline = FindEditorSubmenu(String("IDS_EDITOR_PIPELINE"));
	if (!pipeline)
		return;
	InsertIntoPipelineMenu(pipeline->GetContainer());
}

GeData* FindEditorSubmenu(const String& name)
{
	BaseContainer* editor = GetMenuResource(String("M_EDITOR"));
	if (!editor)
		return nullptr;
	// Only the top-level submenu entries of "M_EDITOR" are checked, and each is matched by its
	// subtitle.
	for (Int32 i = 0; i < editor->GetCount(); ++i)
	{
		if (editor->GetIndexId(i) != MENURESOURCE_SUBMENU)
			continue;
		GeData* entry = editor->GetIndexData(i);
		const BaseContainer* submenu = entry ? entry->GetContainer() : nullptr;
		if (submenu && IsSameString(submenu->GetString(MENURESOURCE_SUBTITLE), name))
			return entry;
	}
	return nullptr;
}

void InsertIntoPipelineMenu(BaseContainer* menu)
{
	if (!menu)
		return;
	// The host may send its menu-building message again without rebuilding its menus: a menu
	// that already holds the submenu of an earlier build keeps that one and gets no second.
	for (Int32 i = 0; i < menu->GetCount(); ++i)
	{
		const Int32 kind = menu->GetIndexId(i);
		if (kind != MENURESOURCE_SUBMENU && kind != MENURESOURCE_SUBMENU_INSERTED)
			continue;
		const GeData* entry = menu->GetIndexData(i);
		const BaseContainer* submenu = entry ? entry->GetContainer() : nullptr;
		if (submenu && IsSameString(submenu->GetString(MENURESOURCE_SUBTITLE), String(kMenuTitle)))
			return;
	}
	// A plain string entry that is the title also counts as present. The new submenu goes after
	// the first IDM_PLUGINS command that comes before such a title.
	for (Int32 i = 0; i < menu->GetCount(); ++i)
	{
		const Int32 kind = menu->GetIndexId(i);
		const GeData* entry = menu->GetIndexData(i);
		if (!entry || entry->GetType() != DA_STRING)
			continue;
		if (kind == MENURESOURCE_SUBTITLE && IsSameString(entry->GetString(), String(kMenuTitle)))
			return;
		if (kind == MENURESOURCE_COMMAND && IsSameString(entry->GetString(), String("IDM_PLUGINS")))
		{
			InsertPluginSubmenu(menu, entry);
			return;
		}
	}
	// Used when the menu has no IDM_PLUGINS command. If the search returns nullptr,
	// InsertPluginSubmenu does nothing.
	InsertPluginSubmenu(menu, SearchPluginMenuResource(String("IDS_EDITOR_PLUGINS")));
}

void InsertPluginSubmenu(BaseContainer* menu, const GeData* after)
{
	// Without a menu or an entry to insert after, the menu is left unchanged.
	if (!menu || !after)
		return;
	BaseContainer submenu;
	submenu.InsData(MENURESOURCE_SUBTITLE, GeData(String(kMenuTitle)));
	// A failed icon does not stop the insertion; the submenu is still added, without an icon.
	if (RegisterMenuIcon())
		submenu.InsData(MENURESOURCE_SUBTITLE_ICONID, GeData(ID_KIRVO_MENU_ICON));
	else
		ConsolePrintf("Kirvo failed to load image: %s", kLogoImage);
	submenu.InsData(MENURESOURCE_COMMAND, GeData(CommandEntry(ID_IMPORT_COMMAND)));
	submenu.InsData(MENURESOURCE_SEPARATOR, GeData(Int32(1)));
	submenu.InsData(MENURESOURCE_COMMAND, GeData(CommandEntry(ID_SORTER_COMMAND)));
	submenu.InsData(MENURESOURCE_COMMAND, GeData(CommandEntry(ID_CLEANER_COMMAND)));
	submenu.InsData(MENURESOURCE_SEPARATOR, GeData(Int32(1)));
	submenu.InsData(MENURESOURCE_COMMAND, GeData(CommandEntry(ID_UPDATER_COMMAND)));
	// It is inserted as MENURESOURCE_SUBMENU_INSERTED, one of the two kinds the first loop of
	// InsertIntoPipelineMenu checks, so a repeated build finds it.
	menu->InsDataAfter(MENURESOURCE_SUBMENU_INSERTED, GeData(submenu), after);
	ConsolePrintf("! Kirvo use enhanced menus");
	ConsolePrintf("! -------------------------------------");
	// Asks the host to rebuild its menus so the new submenu shows.
	UpdateMenus();
}
