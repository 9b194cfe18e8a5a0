// A tiny plug-in for the host layer's loader tests: registers one command and answers messages.
#include "c4d.h"

namespace {
class TestCommand : public CommandData
{
public:
  // Prints a line, asks a yes/no question, prints which answer came back, and reports success
  // whatever the answer.
  Bool Execute(BaseDocument*) override
  {
    GePrint(String("test command ran"));
    Int32 a = MessageDialog(GEMB_YESNO, String("Continue?"));
    GePrint(String(a == GEMB_R_YES ? "answer yes" : "answer no"));
    return true;
  }
};
}  // namespace

Bool OnPluginStart()
{
  GePrint(String("test plug-in start"));
  // Start succeeds only if registering the command under id 1000001 succeeds.
  return RegisterCommandPlugin(1000001, String("Test Command"), 0, AutoBitmap(String("test_icon.tif")),
                               String("help"), new TestCommand());
}

void OnPluginEnd() { GePrint(String("test plug-in end")); }

Bool OnPluginMessage(Int32 id, void* data)
{
  switch (id) {
    case C4DPL_VERSION_QUERY:
      // The version number is written only through a non-null pointer; the query is answered
      // either way.
      if (data) *static_cast<Int32*>(data) = 10100;
      return true;
    case C4DPL_INIT_SYS:
      GePrint(String("test plug-in resources"));
      return true;
    case C4DPL_BUILDMENU:
      GePrint(String("test plug-in menus"));
      return true;
    default:
      // Any other message is reported as not handled.
      return false;
  }
}
