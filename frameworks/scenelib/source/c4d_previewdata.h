// The preview data type (custom data type 1011153, chunk level 7).
#pragma once

#include "c4d_gedata.h"

namespace scenelib {

class BaseBitmap;
class HyperFile;

struct PreviewData {
  BaseLink* link = nullptr;       // owned
  BaseBitmap* bitmap = nullptr;   // owned (the material library never sets one)
  Int32 sourceStamp = -1;
  Int32 extraId = -1;
  Int32 itemId = -1;
  Bool flag = false;
  Bool matrixSet = false;
  Matrix4x3 matrix;
  Int32 previewMode = 2000;
  Float64 factor = 1.0;
  TimeValue time;
  Float64 extraNumber = 0.0;
  Vector3 extraVector{1.0, 1.0, 1.0};
  void* cachePointer = nullptr;   // not owned, not written
  Int32 cacheStamp = -1;
  Bool regionSet = false;
  Float64 regionA = 0.0;
  Float64 regionB = 0.0;
  Float64 regionC = 1.0;
  Float64 regionD = 1.0;
  void* objectSource = nullptr;   // the four sources: not owned, not written
  void* nodeSource = nullptr;
  void* materialSource = nullptr;
  void* bitmapSource = nullptr;
  Int32 previewKind = 999;
  Utf16String text;

  static PreviewData* Allocate();
  static void Free(void* record);
  static Bool Copy(const void* source, void* destination, AliasTranslation* translation);
  static Int32 Compare(const void* a, const void* b);
  static Bool Write(const void* record, HyperFile* file);
  // The fields by the chunk's level (a level 7 chunk carries the extra id and item id unread).
  static Bool Read(void* record, HyperFile* file, Int32 level);
  static void SetPreviewKind(PreviewData* record, Int32 kind) {
    if (record != nullptr) record->previewKind = kind;
  }
  static void SetPreviewMode(PreviewData* record, Int32 mode) {
    if (record != nullptr) record->previewMode = mode;
  }
  static void SetItemId(PreviewData* record, Int32 id) {
    if (record != nullptr) record->itemId = id;
  }
};

}  // namespace scenelib
