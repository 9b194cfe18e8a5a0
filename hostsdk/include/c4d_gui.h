// Kirvo host layer: dialogs (scripted, headless).
//
// Host decisions (beyond DESIGN.md):
// - A modal dialog's Open() takes a dialog answer from the FRONT of the scripted answer queue
//   (kirvo_host.h: DialogOk/Ok fit as "confirm", DialogCancel/Cancel as "cancel"). With no fitting
//   answer at the front it fails at once: answers false without calling CreateLayout().
// - With an answer: CreateLayout() and InitValues() run (false from either: Open answers false),
//   then Command(IDC_OK or IDC_CANCEL, empty container), then AskClose(); Open answers true exactly
//   when the answer was "confirm" and AskClose() did not refuse (refusing: Open answers false).
//   GetResult() gives the same.
// - Every Open is recorded (kirvo_host.h GetPromptLog, kind "dialog").
// The gadget model (ids, kinds, values) comes with the dialog issue.
#pragma once

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"

enum : Int32
{
  IDC_OK = 1,
  IDC_CANCEL = 2,
};

class KIRVO_API GeDialog
{
public:
  GeDialog();
  virtual ~GeDialog();
  virtual Bool CreateLayout();
  virtual Bool InitValues();
  virtual Bool Command(Int32 id, const BaseContainer& msg);
  // Answer true to refuse closing.
  virtual Bool AskClose();
  void SetTitle(const String& title) { _title = title; }
  const String& GetTitle() const { return _title; }

protected:
  String _title;
};

class KIRVO_API GeModalDialog : public GeDialog
{
public:
  Bool Open(Int32 xpos = -1, Int32 ypos = -1, Int32 defaultw = 0, Int32 defaulth = 0);
  Bool GetResult() const { return _result; }

private:
  Bool _result = false;
};
