// Kirvo host layer: a set of selected element numbers (list view lines, points, polygons).
//
// Host decisions: numbers are any Int32 (negative ones too); Alloc() answers nullptr when a host
// allocation failure is injected.
#pragma once

#include <set>
#include <vector>

#include "ge_sys.h"

class KIRVO_API BaseSelect
{
public:
  static BaseSelect* Alloc();
  static void Free(BaseSelect*& sel);

  BaseSelect() = default;
  Bool Select(Int32 num);
  Bool Deselect(Int32 num);
  Bool DeselectAll();
  // Selects min to max, both included (nothing when min > max).
  Bool SelectAll(Int32 min, Int32 max);
  Bool Toggle(Int32 num);
  Bool IsSelected(Int32 num) const;
  Int32 GetCount() const { return Int32(_set.size()); }
  // The selected numbers in ascending order.
  std::vector<Int32> GetAll() const { return std::vector<Int32>(_set.begin(), _set.end()); }
  Bool CopyTo(BaseSelect* dest) const;

private:
  std::set<Int32> _set;
};
