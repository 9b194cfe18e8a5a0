// The plug-in's own submenu in the host's main menu.
#pragma once

#include "c4d.h"

constexpr Int32 ID_KIRVO_MENU_ICON = 1051411;

void BuildMenus();
// The entry of "M_EDITOR" whose submenu has the given title, or nullptr.
GeData* FindEditorSubmenu(const String& name);
void InsertIntoPipelineMenu(BaseContainer* menu);
void InsertPluginSubmenu(BaseContainer* menu, const GeData* after);
