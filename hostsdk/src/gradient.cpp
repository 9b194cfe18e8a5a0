/*
 * Keeps a gradient as a list of knots in insertion order, and the get, set and remove calls index
 * into that list. Each knot also carries a serial number from _nextIndex, which InsertKnot assigns
 * and SetKnot preserves. Alloc honours the simulated failures of GeAllocationShouldFail.
 */
#include "c4d_gradient.h"

#include <new>

#include "c4d_general.h"

Gradient* Gradient::Alloc()
{
  if (GeAllocationShouldFail()) return nullptr;
  return new (std::nothrow) Gradient();
}

void Gradient::Free(Gradient*& gradient)
{
  delete gradient;
  gradient = nullptr;
}

CustomDataType* Gradient::Clone() const { return new Gradient(*this); }

Bool Gradient::IsEqual(const CustomDataType& other) const
{
  const Gradient* o = dynamic_cast<const Gradient*>(&other);
  // Knots are compared in list order, so the same knots in another order differ; the serial index
  // is not compared.
  if (!o || o->_knots.size() != _knots.size()) return false;
  for (size_t i = 0; i < _knots.size(); ++i) {
    const GradientKnot& a = _knots[i];
    const GradientKnot& b = o->_knots[i];
    if (a.col != b.col || a.brightness != b.brightness || a.pos != b.pos || a.bias != b.bias ||
        a.interpolation != b.interpolation)
      return false;
  }
  return true;
}

GradientKnot Gradient::GetKnot(Int32 index) const
{
  if (index < 0 || index >= GetKnotCount()) return GradientKnot();
  return _knots[size_t(index)];
}

Int32 Gradient::InsertKnot(const GradientKnot& knot)
{
  GradientKnot stored = knot;
  stored.index = _nextIndex++;
  _knots.push_back(stored);
  return GetKnotCount() - 1;
}

Bool Gradient::SetKnot(Int32 index, const GradientKnot& knot)
{
  if (index < 0 || index >= GetKnotCount()) return false;
  const Int32 kept = _knots[size_t(index)].index;
  _knots[size_t(index)] = knot;
  _knots[size_t(index)].index = kept;
  return true;
}

Bool Gradient::RemoveKnot(Int32 index)
{
  if (index < 0 || index >= GetKnotCount()) return false;
  _knots.erase(_knots.begin() + index);
  return true;
}

void Gradient::FlushKnots()
{
  _knots.clear();
}
