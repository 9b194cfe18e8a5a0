// Scripted modal dialogs.
#include "c4d_gui.h"

#include "host_state.h"

using kirvo::host::Answer;
using kirvo::host::AnswerKind;

GeDialog::GeDialog() = default;
GeDialog::~GeDialog() = default;
Bool GeDialog::CreateLayout() { return true; }
Bool GeDialog::InitValues() { return true; }
Bool GeDialog::Command(Int32, const BaseContainer&) { return true; }
Bool GeDialog::AskClose() { return false; }

Bool GeModalDialog::Open(Int32, Int32, Int32, Int32)
{
  _result = false;
  Answer a;
  bool scripted = kirvo::internal::TakeAnswer(
    [](const Answer& x) {
      return x.kind == AnswerKind::DialogOk || x.kind == AnswerKind::Ok || x.kind == AnswerKind::DialogCancel ||
             x.kind == AnswerKind::Cancel;
    },
    &a);
  kirvo::host::PromptRecord r;
  r.kind = "dialog";
  r.text = _title.GetUtf8();
  r.scripted = scripted;
  if (scripted && CreateLayout() && InitValues()) {
    r.text = _title.GetUtf8();
    bool confirm = a.kind == AnswerKind::DialogOk || a.kind == AnswerKind::Ok;
    Command(confirm ? IDC_OK : IDC_CANCEL, BaseContainer());
    bool refused = AskClose();
    _result = confirm && !refused;
  }
  r.answer = _result ? 1 : 0;
  kirvo::internal::RecordPrompt(r);
  return _result;
}
