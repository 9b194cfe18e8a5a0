// The alias translation holder, as far as the hyper-file writer needs it now:
// a holder of one TransArray (GeToolDynArray, initial capacity 1, growth by doubling).
// The document model gives the table its link records.
#pragma once

#include "private_ge_mtools.h"

namespace scenelib {

class TransArray : public GeToolDynArray {
 public:
  TransArray() : GeToolDynArray(1, 0) {}
};

struct AliasTranslation {
  TransArray* table = nullptr;

  AliasTranslation() = default;
  AliasTranslation(const AliasTranslation&) = delete;
  AliasTranslation& operator=(const AliasTranslation&) = delete;
  ~AliasTranslation() { DeleteObject(table); }

  // Puts a new empty table into the holder (replacing an old one); false when it cannot be had.
  static Bool Create(AliasTranslation* holder) {
    if (holder == nullptr) return false;
    DeleteObject(holder->table);
    holder->table = NewObject<TransArray>();
    return holder->table != nullptr;
  }
};

}  // namespace scenelib
