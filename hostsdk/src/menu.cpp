// Menu resources, rebuilt from their templates before each menu-building message.
#include "c4d_menu.h"

#include "host_state.h"

using namespace kirvo::internal;

namespace {

// InsData adds each entry even when its id repeats, so a submenu holds its title followed by all
// its commands in order.
BaseContainer Sub(const char* title, std::initializer_list<std::pair<Int32, GeData>> entries)
{
  BaseContainer bc;
  bc.InsData(MENURESOURCE_SUBTITLE, GeData(String(title)));
  for (const auto& e : entries) bc.InsData(e.first, e.second);
  return bc;
}

// The M_EDITOR template: five submenus, with IDM_PLUGINS appearing in two of them.
BaseContainer DefaultEditorMenu()
{
  BaseContainer m;
  auto cmd = [](const char* s) { return std::make_pair(Int32(MENURESOURCE_COMMAND), GeData(String(s))); };
  auto sep = std::make_pair(Int32(MENURESOURCE_SEPARATOR), GeData(Int32(1)));
  m.InsData(MENURESOURCE_SUBMENU, GeData(Sub("IDS_EDITOR_FILE", {cmd("IDM_NEW"), cmd("IDM_OPEN"), sep, cmd("IDM_CLOSE")})));
  m.InsData(MENURESOURCE_SUBMENU, GeData(Sub("IDS_EDITOR_EDIT", {cmd("IDM_UNDO"), cmd("IDM_REDO")})));
  m.InsData(MENURESOURCE_SUBMENU, GeData(Sub("IDS_EDITOR_PIPELINE", {cmd("IDM_PLUGINS"), sep, cmd("IDM_SCRIPTS")})));
  m.InsData(MENURESOURCE_SUBMENU, GeData(Sub("IDS_EDITOR_PLUGINS", {cmd("IDM_PLUGINS")})));
  m.InsData(MENURESOURCE_SUBMENU, GeData(Sub("IDS_EDITOR_HELP", {cmd("IDM_HELP")})));
  return m;
}

// Depth first, with a parent checked before its children. It returns the GeData that holds the
// submenu, so the caller can change it in place.
GeData* SearchIn(BaseContainer* bc, const String& id)
{
  for (Int32 i = 0; i < bc->GetCount(); ++i) {
    Int32 kind = bc->GetIndexId(i);
    GeData* d = bc->GetIndexData(i);
    if ((kind == MENURESOURCE_SUBMENU || kind == MENURESOURCE_SUBMENU_INSERTED) && d->GetContainer()) {
      BaseContainer* sub = d->GetContainer();
      if (sub->GetString(MENURESOURCE_SUBTITLE) == id) return d;
      if (GeData* r = SearchIn(sub, id)) return r;
    }
  }
  return nullptr;
}

// Writes two spaces per depth, then the entry id and its value. A container entry prints "{", then
// its entries one level deeper, then "}" at its own depth.
void Dump(const BaseContainer& bc, int depth, std::vector<std::string>& out)
{
  for (Int32 i = 0; i < bc.GetCount(); ++i) {
    Int32 kind = bc.GetIndexId(i);
    const GeData* d = bc.GetIndexData(i);
    std::string line(std::size_t(depth) * 2, ' ');
    line += std::to_string(kind) + " ";
    switch (d->GetType()) {
      case DA_STRING: line += "\"" + d->GetString().GetUtf8() + "\""; break;
      case DA_LONG: line += std::to_string(d->GetInt32()); break;
      case DA_CONTAINER: line += "{"; break;
      default: line += "?"; break;
    }
    out.push_back(line);
    if (d->GetContainer()) {
      Dump(*d->GetContainer(), depth + 1, out);
      out.push_back(std::string(std::size_t(depth) * 2, ' ') + "}");
    }
  }
}

}  // namespace

namespace kirvo {
namespace internal {
// Leaves only the M_EDITOR template, copies it into the live menus and sets the update count back
// to zero.
void ResetMenus()
{
  HostState& s = State();
  s.menuTemplates.clear();
  s.menuTemplates["M_EDITOR"] = DefaultEditorMenu();
  s.menus = s.menuTemplates;
  s.menuUpdateCount = 0;
}
}  // namespace internal
}  // namespace kirvo

// The defaults are built on first use; once SetMenuTemplate has added a template they are not
// built again.
static void EnsureMenus()
{
  HostState& s = State();
  if (s.menuTemplates.empty()) ResetMenus();
}

// Points into the live menus, which RebuildMenus and ResetMenus overwrite.
BaseContainer* GetMenuResource(const String& name)
{
  EnsureMenus();
  auto& m = State().menus;
  auto it = m.find(name.GetUtf8());
  return it == m.end() ? nullptr : &it->second;
}

GeData* SearchPluginMenuResource(const String& identifier)
{
  BaseContainer* ed = GetMenuResource(String("M_EDITOR"));
  return ed ? SearchIn(ed, identifier) : nullptr;
}

// Only counts the calls; GetMenuUpdateCount reads the count.
void UpdateMenus() { State().menuUpdateCount++; }

// The change reaches GetMenuResource only after RebuildMenus.
void kirvo::host::SetMenuTemplate(const std::string& name, const BaseContainer& bc)
{
  EnsureMenus();
  State().menuTemplates[name] = bc;
}

void kirvo::host::RebuildMenus()
{
  EnsureMenus();
  HostState& s = State();
  // Changes made to the live menus since the last rebuild are lost.
  s.menus = s.menuTemplates;
}

std::vector<std::string> kirvo::host::DumpMenu(const std::string& name)
{
  std::vector<std::string> out;
  BaseContainer* bc = GetMenuResource(String(name));
  // An unknown menu gives an empty dump.
  if (bc) Dump(*bc, 0, out);
  return out;
}

Int32 kirvo::host::GetMenuUpdateCount() { return State().menuUpdateCount; }
