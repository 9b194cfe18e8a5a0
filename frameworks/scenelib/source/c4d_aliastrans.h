// The alias translation holder: one translation table (TransArray, c4d_smart_link.h) that re-binds
// links while a file is read or nodes are copied.
#pragma once

#include "c4d_types.h"

namespace scenelib {

class TransArray;

struct AliasTranslation {
  TransArray* table = nullptr;

  AliasTranslation() = default;
  AliasTranslation(const AliasTranslation&) = delete;
  AliasTranslation& operator=(const AliasTranslation&) = delete;
  // Frees every entry and the table.
  ~AliasTranslation();

  // Puts a new empty table into the holder (replacing an old one); false when it cannot be had.
  static Bool Create(AliasTranslation* holder);
  // Moves links whose targets were not copied back to those targets (when keepOutsideLinks is
  // true), then frees the entries.
  void Resolve(Bool keepOutsideLinks);
};

}  // namespace scenelib
