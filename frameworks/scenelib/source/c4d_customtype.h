// The handlers of a custom data type of the document model, derived from the type's own
// operations. A type T derives from CustomDataType<T> and provides:
//   static T* Allocate();                                  null when memory runs out
//   static void Free(T*& object);
//   Bool CopyFrom(const T& source, AliasTranslation* tr);  false when memory runs out
//   Bool Equals(const T& other) const;
//   static Bool TypeWrite(const void* object, HyperFile* file);
//   static Bool TypeRead(void* object, HyperFile* file, Int32 level);
// and gets TypeNew, TypeFree, TypeCopy, TypeCompare and Register, which completes the type in
// the value variant's table.
#pragma once

#include "c4d_gedata.h"

namespace scenelib {

template <typename T>
class CustomDataType {
 public:
  static void* TypeNew() { return T::Allocate(); }
  static void TypeFree(void* object) {
    T* t = static_cast<T*>(object);
    T::Free(t);
  }
  // False when either side is missing; otherwise the destination becomes a copy of the source.
  static Bool TypeCopy(const void* source, void* destination, AliasTranslation* translation) {
    if (source == nullptr || destination == nullptr) return false;
    return static_cast<T*>(destination)->CopyFrom(*static_cast<const T*>(source), translation);
  }
  // 0 when both exist and are equal, else 1.
  static Int32 TypeCompare(const void* a, const void* b) {
    if (a == nullptr || b == nullptr) return 1;
    return static_cast<const T*>(a)->Equals(*static_cast<const T*>(b)) ? 0 : 1;
  }
  static Bool Register() {
    CustomDataHandlers h;
    h.allocate = &TypeNew;
    h.free = &TypeFree;
    h.copy = &TypeCopy;
    h.compare = &TypeCompare;
    h.write = &T::TypeWrite;
    h.read = &T::TypeRead;
    return CompleteCustomDataType(T::kTypeId, h);
  }
};

}  // namespace scenelib
