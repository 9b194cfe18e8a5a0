/*
 * Handles preview data records through static functions that take untyped record pointers. These
 * cover allocating, freeing, copying, comparing, writing and reading by chunk level, and
 * ValueContainer::UpdatePreviewData builds on them. The owned link and bitmap go through the link
 * handler and bitmap service tables. Any table entry may be null, in which case the pointer is
 * dropped rather than destroyed or duplicated. CopySettings holds the settings shared by Copy and
 * UpdatePreviewData, so only Copy carries the link, bitmap, stamps and source pointers.
 */
#include "c4d_previewdata.h"

#include <cmath>

#include "c4d_basecontainer.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"

namespace scenelib {

namespace {
void DropLinkAndBitmap(PreviewData* p) {
  const LinkHandlers& links = GetLinkHandlers();
  // The pointers are cleared even when no destroy handler exists.
  if (p->link != nullptr && links.destroy != nullptr) links.destroy(p->link);
  p->link = nullptr;
  const BitmapServices& bitmaps = GetBitmapServices();
  if (p->bitmap != nullptr && bitmaps.destroy != nullptr) bitmaps.destroy(p->bitmap);
  p->bitmap = nullptr;
}

bool TimesEqual(const TimeValue& a, const TimeValue& b) {
  // Equal parts match at once. Otherwise the fractions are cross-multiplied: for 1/2 and 2/4, both
  // 1*4 and 2*2 give 4, so the times count as equal.
  if (a.GetNumerator() == b.GetNumerator() && a.GetDenominator() == b.GetDenominator()) return true;
  return std::floor(a.GetNumerator() * b.GetDenominator()) == std::floor(b.GetNumerator() * a.GetDenominator());
}

// The settings that UpdatePreviewData and Copy share.
void CopySettings(const PreviewData& s, PreviewData& d) {
  d.flag = s.flag;
  d.previewKind = s.previewKind;
  d.previewMode = s.previewMode;
  d.text.Assign(s.text);
  d.factor = s.factor;
  d.matrixSet = s.matrixSet;
  d.matrix = s.matrix;
  d.time = s.time;
  d.extraNumber = s.extraNumber;
  d.extraVector = s.extraVector;
  d.regionA = s.regionA;
  d.regionB = s.regionB;
  d.regionC = s.regionC;
  d.regionD = s.regionD;
  d.regionSet = s.regionSet;
  // The cache pointer is never carried over; the destination starts without a cache.
  d.cachePointer = nullptr;
}
}  // namespace

PreviewData* PreviewData::Allocate() { return NewObject<PreviewData>(); }

void PreviewData::Free(void* record) {
  auto* p = static_cast<PreviewData*>(record);
  if (p == nullptr) return;
  DropLinkAndBitmap(p);
  DeleteObject(p);
}

Bool PreviewData::Copy(const void* source, void* destination, AliasTranslation* translation) {
  const auto* s = static_cast<const PreviewData*>(source);
  auto* d = static_cast<PreviewData*>(destination);
  if (s == nullptr || d == nullptr) return false;
  // Copying a record onto itself would destroy the link before duplicating it, so that case
  // returns at once.
  if (s == d) return true;
  // The destination's own link and bitmap are destroyed first. If a duplicate or clone handler is
  // missing, the destination ends with null.
  DropLinkAndBitmap(d);
  const LinkHandlers& links = GetLinkHandlers();
  if (s->link != nullptr && links.duplicate != nullptr) d->link = links.duplicate(s->link, translation);
  const BitmapServices& bitmaps = GetBitmapServices();
  if (s->bitmap != nullptr && bitmaps.clone != nullptr) d->bitmap = bitmaps.clone(s->bitmap);
  CopySettings(*s, *d);
  // Stamps and the four source pointers are copied only here, not by UpdatePreviewData.
  d->sourceStamp = s->sourceStamp;
  d->extraId = s->extraId;
  d->itemId = s->itemId;
  d->cacheStamp = s->cacheStamp;
  d->objectSource = s->objectSource;
  d->nodeSource = s->nodeSource;
  d->materialSource = s->materialSource;
  d->bitmapSource = s->bitmapSource;
  return true;
}

Int32 PreviewData::Compare(const void* a, const void* b) {
  const auto* x = static_cast<const PreviewData*>(a);
  const auto* y = static_cast<const PreviewData*>(b);
  // A null record always compares unequal.
  if (x == nullptr || y == nullptr) return 1;
  const LinkHandlers& links = GetLinkHandlers();
  // Links are compared by the node they point to, not by the link objects themselves.
  auto target = [&](const BaseLink* l) -> const void* {
    return (l != nullptr && links.target != nullptr) ? static_cast<const void*>(links.target(l)) : nullptr;
  };
  const bool equal =
      x->sourceStamp == y->sourceStamp && x->objectSource == y->objectSource && x->nodeSource == y->nodeSource &&
      x->materialSource == y->materialSource && x->bitmapSource == y->bitmapSource &&
      x->previewKind == y->previewKind && x->flag == y->flag && x->previewMode == y->previewMode &&
      x->matrix == y->matrix && x->matrixSet == y->matrixSet && StringsEqual(x->text, y->text) &&
      (x->link == nullptr) == (y->link == nullptr) && (x->link == nullptr || target(x->link) == target(y->link)) &&
      x->factor == y->factor && TimesEqual(x->time, y->time) && x->extraNumber == y->extraNumber &&
      x->extraVector == y->extraVector && (x->cachePointer == nullptr) == (y->cachePointer == nullptr) &&
      x->cacheStamp == y->cacheStamp && x->regionA == y->regionA && x->regionB == y->regionB &&
      x->regionC == y->regionC && x->regionD == y->regionD && x->regionSet == y->regionSet &&
      x->extraId == y->extraId && x->itemId == y->itemId;
  // Gives only 0 for equal and 1 otherwise, with no order.
  return equal ? 0 : 1;
}

Bool PreviewData::Write(const void* record, HyperFile* file) {
  const auto* p = static_cast<const PreviewData*>(record);
  if (p == nullptr || file == nullptr) return false;
  // Always writes the full layout, whose order Read follows level by level.
  file->WriteBool(p->flag);
  file->WriteInt32(p->previewKind);
  file->WriteInt32(p->previewMode);
  file->WriteMatrix(p->matrix);
  file->WriteBool(p->matrixSet);
  file->WriteString(p->text);
  file->WriteFloat(p->factor);
  file->WriteFloat(p->extraNumber);
  file->WriteVector(p->extraVector);
  file->WriteFloat(p->regionA);
  file->WriteFloat(p->regionB);
  file->WriteFloat(p->regionC);
  file->WriteFloat(p->regionD);
  file->WriteBool(p->regionSet);
  // This constant fills the slot that a level 7 Read takes into `constant` and drops.
  file->WriteBool(true);
  file->WriteInt32(p->extraId);
  file->WriteInt32(p->itemId);
  return true;  // a failed write shows in the HyperFile's error state
}

Bool PreviewData::Read(void* record, HyperFile* file, Int32 level) {
  auto* p = static_cast<PreviewData*>(record);
  if (p == nullptr || file == nullptr) return false;
  if (!file->ReadBool(&p->flag) || !file->ReadInt32(&p->previewKind)) return false;
  if (level >= 1 && !file->ReadInt32(&p->previewMode)) return false;
  if (level >= 2 && !file->ReadMatrix(&p->matrix)) return false;
  if (level >= 3 && !file->ReadBool(&p->matrixSet)) return false;
  if (level >= 4) {
    if (!file->ReadString(&p->text)) return false;
  } else {
    // Files below level 4 replace the kind just read with the fixed kind 1006.
    p->previewKind = 1006;
  }
  if (level >= 5 && !file->ReadFloat(&p->factor)) return false;
  if (level >= 6 && (!file->ReadFloat(&p->extraNumber) || !file->ReadVector(&p->extraVector))) return false;
  if (level >= 7) {
    Bool constant = false;
    if (!file->ReadFloat(&p->regionA) || !file->ReadFloat(&p->regionB) || !file->ReadFloat(&p->regionC) ||
        !file->ReadFloat(&p->regionD) || !file->ReadBool(&p->regionSet) || !file->ReadBool(&constant)) {
      return false;
    }
  }
  // The item id is never read back; it keeps whatever value the record already holds.
  if (level >= 8 && !file->ReadInt32(&p->extraId)) return false;
  return true;
}

Bool ValueContainer::UpdatePreviewData(const ValueVariant& value, Int32 key) {
  // Both the record held at the key and the variant's payload must be preview data of
  // kCustomPreview.
  auto* held = static_cast<PreviewData*>(GetCustomData(key, kCustomPreview));
  const auto* given = static_cast<const PreviewData*>(value.PayloadOfType(kCustomPreview));
  if (held == nullptr || given == nullptr) return false;
  // Only the shared settings are copied, leaving the held record's link, bitmap, stamps and
  // sources as they are.
  if (held != given) CopySettings(*given, *held);
  return true;
}

}  // namespace scenelib
