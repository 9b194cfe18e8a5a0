// The link list data type (custom type 1009290): an ordered list of links to nodes, each with a
// container of per-entry settings and an Int32 of flags. Render data and takes keep one.
#pragma once

#include "c4d_basecontainer.h"
#include "c4d_customtype.h"
#include "c4d_smart_link.h"

namespace scenelib {

class BaseDocument;

struct LinkListEntry {
  BaseLink link;
  ValueContainer data;
  Int32 flags = 0;
  UInt8 mark = 0;  // copied and compared, never stored in a file
};

class LinkListData : public CustomDataType<LinkListData> {
 public:
  static constexpr Int32 kTypeId = kCustomLinkList;
  LinkListData() = default;
  LinkListData(const LinkListData&) = delete;
  LinkListData& operator=(const LinkListData&) = delete;
  ~LinkListData() { Clear(); }

  static LinkListData* Allocate();
  static void Free(LinkListData*& list);
  // The entries in order: flags, the link (re-bound through the translation), container, mark.
  Bool CopyFrom(const LinkListData& source, AliasTranslation* translation);
  // Equal flags, targets, containers and marks, entry by entry.
  Bool Equals(const LinkListData& other) const;
  // Int32 count of live entries (whose target exists), their flags and links, then their containers.
  static Bool TypeWrite(const void* list, HyperFile* file);
  // The mirror; the containers are read only from level 2 on. The count is checked first.
  static Bool TypeRead(void* list, HyperFile* file, Int32 level);

  void Clear();
  // Exactly n entries (new ones empty); false when memory fails (the list is then unchanged).
  Bool Resize(Int64 n);
  Int32 GetCount() const { return static_cast<Int32>(count_); }
  LinkListEntry* EntryAt(Int64 index) const { return (index >= 0 && index < count_) ? &entries_[index] : nullptr; }
  BaseList2D* GetObjectAt(BaseDocument* document, Int32 index) const;
  Int32 FindObjectIndex(BaseDocument* document, BaseList2D* node) const;
  // Appends an entry linking the node; false when memory fails.
  Bool InsertObject(BaseList2D* node, Int32 flags);

 private:
  Bool Reserve(Int64 capacity);
  LinkListEntry* entries_ = nullptr;
  Int64 count_ = 0;
  Int64 capacity_ = 0;
};

}  // namespace scenelib
