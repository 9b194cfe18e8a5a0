// Cancel test and progress display of the import, and the finite-number guard of the builders.
#pragma once

#include <cmath>
#include <memory>

#include "c4d.h"
#include "c4d_basematerial.h"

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

// Sets x to 0 when it is not a finite number; answers 1 when it was not, else 0.
inline Int64 ZeroNotFinite(Float64& x)
{
	if (std::isfinite(x))
		return 0;
	x = 0.0;
	return 1;
}
// The same for each component; answers how many there were.
inline Int64 ZeroNotFinite(Vector& v)
{
	return ZeroNotFinite(v.x) + ZeroNotFinite(v.y) + ZeroNotFinite(v.z);
}
// Tells once how many values of a kind were set to 0, as
// "Warning: <owner>: <count> <what> values are not numbers, 0 used"; nothing for a count of 0.
void WarnZeroed(const String& owner, Int64 count, const char* what);

// Frees a new object, tag or shader that is owned until it is handed to the document or to its object.
struct FreeNewNode
{
	void operator()(BaseObject* op) const { BaseObject::Free(op); }
	void operator()(BaseTag* tag) const { BaseTag::Free(tag); }
	void operator()(BaseShader* shader) const { BaseShader::Free(shader); }
};
template <class Node>
using NewNode = std::unique_ptr<Node, FreeNewNode>;

// Runs the steps that put a new object (or material) into the document. When memory runs short
// before it is in a document, it is freed and the failure goes on.
template <class Node, class Steps>
Int32 PlaceNewObject(Node* op, Steps&& steps)
{
	try
	{
		return steps();
	}
	catch (...)
	{
		if (!op->GetDocument())
			Node::Free(op);
		throw;
	}
}
