// Internal: dialog state of the host and the parsed dialog resources (not installed).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ge_sys.h"

class GeUserArea;
class BaseContainer;

namespace kirvo {
namespace internal {

// Drops the tests' dialog driver (part of the host reset).
void ResetDialogs();

// Empties a user area's drawing list (a tree view's frame before it is painted again).
void ClearUserAreaDrawing(GeUserArea& area);

// Delivers one core message to every open dialog (CoreMessage), in the order they opened.
void DeliverCoreMessageToDialogs(Int32 id, const BaseContainer& msg);

// One gadget statement of a dialog resource (format in c4d_gui.h).
struct ResourceGadget
{
  std::string kind;  // the statement word: GROUP, STATICTEXT, ...
  Int32 id = 0;
  std::string text;
  Int32 cols = 0, rows = 0;
  Int32 width = 0, height = 0;
  Int32 flags = 0;        // BFH_* | BFV_*
  Int32 customType = 0;   // CUSTOMGUI
  bool disabled = false;
  bool arrows = false;    // EDITNUMBER ARROWS
  std::vector<std::pair<Int32, std::string>> entries;  // CHILD lines
  std::vector<ResourceGadget> children;                // GROUP and RADIOGROUP content
};

struct DialogResource
{
  Int32 id = 0;
  std::string name;
  std::string title;
  bool hasTitle = false;
  std::vector<ResourceGadget> gadgets;
};

// Finds dialog resource `id` in the loaded resource folder and parses it. False when there is none
// (nothing printed) or its file is malformed (one "Resource error: " console line).
bool LoadDialogResourceFile(Int32 id, DialogResource* out);

// Parses one dialog resource text; false with the line number and reason when malformed.
bool ParseDialogResource(const std::string& text, DialogResource* out, int* errorLine, std::string* reason);

}  // namespace internal
}  // namespace kirvo
