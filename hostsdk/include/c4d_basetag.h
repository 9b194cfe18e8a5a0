// Kirvo host layer: tags.
//
// Host decisions:
// - BaseTag::Alloc(type): a type registered by a plug-in (RegisterTagPlugin) gets that plug-in's
//   TagData from its allocator, whose Init(tag) runs at once (Init answering false, or an allocator
//   answering nullptr, makes Alloc answer nullptr); any other type id > 0 is a host tag that only
//   carries its data container (5612, 5616, 5676, ...; a 5600, 5604, 5671 or 5711 tag made here holds
//   no entries: VariableTag::Alloc makes those with data). Type ids <= 0: nullptr.
// - Default tag names: the registered plug-in's name, "Grass" for the host's grass tag (c4d_basematerial.h),
//   else "Tag".
// - A tag's data container is its parameter store; plug-in tags' Init writes their defaults there.
#pragma once

#include "c4d_baselist.h"

class BaseObject;
class TagData;

class KIRVO_API BaseTag : public BaseList2D
{
public:
  static BaseTag* Alloc(Int32 type);
  static void Free(BaseTag*& tag);
  ~BaseTag() override;

  BaseTag* GetNext() const { return static_cast<BaseTag*>(GeListNode::GetNext()); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(GeListNode::GetPred()); }
  // The object the tag sits on (nullptr when not on an object).
  BaseObject* GetObject() const;
  BaseDocument* GetDocument() const override;
  // Clone with data container and, for plug-in tags, fresh node data (Init runs, then the container
  // is copied over).
  BaseTag* GetClone() const;
  // Calls the plug-in's Execute (EXECUTIONRESULT_OK for host tags).
  Int32 Execute(BaseDocument* doc, BaseObject* op);

protected:
  explicit BaseTag(Int32 type) : BaseList2D(type) {}
};
