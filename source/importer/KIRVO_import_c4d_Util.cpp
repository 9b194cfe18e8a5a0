/*
 * Helpers used while an import runs: an Esc poll that asks before cancelling, a status bar
 * percentage, and guards that turn numbers that are not finite into 0 and print a console warning
 * naming the owner and the value.
 */
#include "KIRVO_import_c4d_Util.h"

#include <cmath>

#include "KIRVO_import_c4d_Ids.h"
#include "mirc4d_Console.h"

namespace {

constexpr Int32 IDS_CANCEL_QUESTION = 14000;
constexpr Int32 kQuestionYesNo = GEMB_YESNO | GEMB_ICONQUESTION;

} // namespace

// Reads a single keyboard event. The CANCELED lines are printed before the question is asked, so
// they appear even when the user answers No.
Bool IsImportCancelled()
{
	BaseContainer event;
	if (!GetInputEvent(BFM_INPUT_KEYBOARD, event))
		return false;
	if (event.GetInt32(BFM_INPUT_CHANNEL) != KEY_ESC)
		return false;
	ConsolePrintf("%s", KIRVO_LINE);
	ConsolePrintf("CANCELED");
	ConsolePrintf("%s", KIRVO_LINE);
	if (MessageDialog(kQuestionYesNo, GeLoadString(IDS_CANCEL_QUESTION)) != GEMB_R_YES)
		return false;
	EventAdd(EVENT_NONE);
	return true;
}

void SetProgressPercent(Int32 current, Int32 total)
{
	Int32 percent = 0;
	if (total > 0)
	{
		// Computed in Float64 so the product cannot overflow Int32. For example, 3 of 8 gives
		// 37.5, shown as 37. A current above the total is capped at 100, and a negative current
		// shows 0.
		Float64 value = static_cast<Float64>(current) / static_cast<Float64>(total) * 100.0;
		if (value >= 100.0)
			percent = 100;
		else if (value > 0.0)
			percent = static_cast<Int32>(value);
	}
	StatusSetBar(percent);
}

Float64 FiniteOrZero(Float64 value, const String& owner, const char* what)
{
	if (std::isfinite(value))
		return value;
	ConsolePrintString(String("Warning: ") + owner + String(": ") + String(what) + String(" is not a number, 0 used"));
	return 0.0;
}

Vector FiniteOrZero(const Vector& value, const String& owner, const char* what)
{
	// Each component is checked and warned about separately, so one vector can print up to three
	// warning lines.
	return Vector(FiniteOrZero(value.x, owner, what), FiniteOrZero(value.y, owner, what), FiniteOrZero(value.z, owner, what));
}

Vector LessCentre(const Vector& position, const Vector& centre, const String& owner, const char* what)
{
	// Subtracts first and guards afterwards. For example, an x of 1e308 less a centre x of -1e308
	// overflows to infinity and becomes 0.
	return FiniteOrZero(position - centre, owner, what);
}

void WarnZeroed(const String& owner, Int64 count, const char* what)
{
	// A negative count prints nothing either.
	if (count > 0)
		ConsolePrintString(String("Warning: ") + owner + String(": ") + String::IntToString(count) + String(" ") +
						   String(what) + String(" values are not numbers, 0 used"));
}
