// Selections of element numbers.
#include "c4d_baseselect.h"

#include "c4d_general.h"

BaseSelect* BaseSelect::Alloc() { return GeAllocationShouldFail() ? nullptr : new BaseSelect(); }

void BaseSelect::Free(BaseSelect*& sel)
{
  delete sel;
  sel = nullptr;
}

Bool BaseSelect::Select(Int32 num)
{
  // Selecting a number that is already selected changes nothing; every call answers true.
  _set.insert(num);
  return true;
}

Bool BaseSelect::Deselect(Int32 num)
{
  _set.erase(num);
  return true;
}

Bool BaseSelect::DeselectAll()
{
  _set.clear();
  return true;
}

Bool BaseSelect::SelectAll(Int32 min, Int32 max)
{
  // The range is inclusive. The Int64 counter also ends when max is the largest Int32, and a min
  // above max selects nothing.
  for (Int64 i = min; i <= Int64(max); ++i) _set.insert(Int32(i));
  return true;
}

Bool BaseSelect::Toggle(Int32 num)
{
  // erase reports whether the number was present; it is inserted only when it was not.
  if (!_set.erase(num)) _set.insert(num);
  return true;
}

Bool BaseSelect::IsSelected(Int32 num) const { return _set.count(num) != 0; }

Bool BaseSelect::CopyTo(BaseSelect* dest) const
{
  if (!dest) return false;
  // Replaces the destination's whole selection.
  dest->_set = _set;
  return true;
}
