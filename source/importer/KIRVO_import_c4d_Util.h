// Cancel test and progress display of the import, and the finite-number guard of the builders.
#pragma once

#include "c4d.h"

// Polls the keyboard; on Esc asks whether to cancel. True when the user confirmed the cancel.
Bool IsImportCancelled();
// Status bar percent of current against total, truncated; a total of 0 or less shows 0.
void SetProgressPercent(Int32 current, Int32 total);

// A number from the scene file on its way into the document: anything not finite becomes 0 with
// the line "Warning: <owner>: <what> is not a number, 0 used" (owner such as "Camera Front").
Float64 FiniteOrZero(Float64 value, const String& owner, const char* what);
// The same for each component.
Vector FiniteOrZero(const Vector& value, const String& owner, const char* what);
// A position less the scene's centre (the centre offset), guarded the same way: far apart finite
// values can differ by more than the largest number.
Vector LessCentre(const Vector& position, const Vector& centre, const String& owner, const char* what);
// Puts each point component that is not finite at 0 and tells their number once, as
// "Warning: <owner>: <n> point values are not numbers, 0 used".
void ZeroPointsNotFinite(Vector* points, Int32 count, const String& owner);
