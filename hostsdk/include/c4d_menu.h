// Kirvo host layer: menu resources.
//
// A menu resource is a BaseContainer whose entries carry the entry kind as key:
//   1 MENURESOURCE_SUBMENU (container), 2 MENURESOURCE_SEPARATOR (Int32 1),
//   3 MENURESOURCE_COMMAND (String "PLUGIN_CMD_<id>" or a host resource name such as "IDM_PLUGINS"),
//   4 MENURESOURCE_SUBTITLE (String), 5 MENURESOURCE_SUBMENU_INSERTED (container; the kind a
//   plug-in uses to insert its submenu), 7 MENURESOURCE_SUBTITLE_ICONID (Int32).
//
// Host decisions:
// - The host's menu resources are rebuilt from their templates before each menu-building message
//   (1001188), so an inserted submenu appears once. Default template "M_EDITOR" (tests replace
//   it with kirvo::host::SetMenuTemplate):
//     1 { 4 "IDS_EDITOR_FILE",     3 "IDM_NEW", 3 "IDM_OPEN", 2 1, 3 "IDM_CLOSE" }
//     1 { 4 "IDS_EDITOR_EDIT",     3 "IDM_UNDO", 3 "IDM_REDO" }
//     1 { 4 "IDS_EDITOR_PIPELINE", 3 "IDM_PLUGINS", 2 1, 3 "IDM_SCRIPTS" }
//     1 { 4 "IDS_EDITOR_PLUGINS",  3 "IDM_PLUGINS" }
//     1 { 4 "IDS_EDITOR_HELP",     3 "IDM_HELP" }
// - GetMenuResource(name) answers the host's own container (changes stay until the next rebuild),
//   nullptr for an unknown name.
// - SearchPluginMenuResource(identifier) walks "M_EDITOR" depth first, entries in order, and
//   answers the first submenu entry (kind 1 or 5) whose container holds the title (kind 4)
//   `identifier`; nullptr when there is none.
// - UpdateMenus() is counted (kirvo::host::GetMenuUpdateCount).
#pragma once

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"

enum : Int32
{
  MENURESOURCE_SUBMENU = 1,
  MENURESOURCE_SEPARATOR = 2,
  MENURESOURCE_COMMAND = 3,
  MENURESOURCE_SUBTITLE = 4,
  MENURESOURCE_SUBMENU_INSERTED = 5,
  MENURESOURCE_SUBTITLE_ICONID = 7,
};

KIRVO_API BaseContainer* GetMenuResource(const String& name);
KIRVO_API GeData* SearchPluginMenuResource(const String& identifier = String("IDS_EDITOR_PLUGINS"));
KIRVO_API void UpdateMenus();
