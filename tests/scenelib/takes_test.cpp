// The take system's overrides: storing, finding up the take tree, deleting, applying them when a
// take is entered and restoring them when it is left, and the override groups with the tags they give
// their members; an object's tags written and read back.
#include <gtest/gtest.h>

#include <string>

#include "c4d_basedocument.h"
#include "c4d_baseobject.h"
#include "c4d_noderegistry.h"
#include "c4d_renderdata.h"
#include "test_shape.h"
#include "test_util.h"

using namespace scenelib;

namespace {
Utf16String S(const char* text) { return Utf16String(text, kEncodingUtf8); }

Int32 ReadInt(BaseList2D* node, Int32 id) {
  ValueVariant v;
  node->GetParameterValue(ParameterId(id), &v);
  return v.AsInt32();
}

struct Doc {
  Doc() : doc(BaseDocument::Allocate()) {}
  ~Doc() { BaseDocument::Destroy(doc); }
  BaseDocument* doc;
};
}  // namespace

// Entering a take gives every kind of overridden node the take's value (an ancestor's where the
// take has none); leaving gives back the node's own value.
TEST(TakeOverrides, EnteringAppliesAndLeavingRestoresForEveryNodeKind) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  TakeData* takes = d.doc->TakeAccess();
  PluginNode* parent = takes->AddTake(S("P"), nullptr);
  PluginNode* child = takes->AddTake(S("C"), nullptr);
  takes->InsertTake(child, parent, kTakeInsertUnder);
  ASSERT_EQ(parent->FirstChild(), child);
  BaseObject* object = BaseObject::Allocate(kObjectNull);
  ASSERT_TRUE(d.doc->InsertObject(object, nullptr, nullptr));
  GeListNode* layer = AllocateRegisteredNode(kFamilyLayer, kFamilyLayer);
  ASSERT_TRUE(d.doc->InsertLayer(layer, nullptr, nullptr));
  GeListNode* material = AllocateRegisteredNode(kFamilyMaterial, 5703);
  ASSERT_TRUE(d.doc->AddMaterial(material, nullptr));
  BaseList2D* nodes[] = {object, static_cast<BaseList2D*>(layer), static_cast<BaseList2D*>(material),
                         d.doc->FirstRenderData()};
  const Int32 id = 880001;
  for (BaseList2D* node : nodes) {
    node->SetParameterValue(ParameterId(id), ValueVariant(Int32(1)));
    ASSERT_NE(Take::AddOverrideParameter(takes, parent, node, ParameterId(id), ValueVariant(Int32(5)), ValueVariant(Int32(1)), 0),
              nullptr);
  }
  // The child overrides the object only.
  ASSERT_NE(Take::AddOverrideParameter(takes, child, object, ParameterId(id), ValueVariant(Int32(9)), ValueVariant(Int32(1)), 0),
            nullptr);
  ASSERT_TRUE(takes->SetCurrentTake(child));
  EXPECT_EQ(ReadInt(object, id), 9);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(ReadInt(nodes[i], id), 5) << i;
  ASSERT_TRUE(takes->SetCurrentTake(nullptr));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadInt(nodes[i], id), 1) << i;
  // An override added to the current take reaches its node at once; asked again, the same one.
  ASSERT_TRUE(takes->SetCurrentTake(parent));
  PluginNode* o = Take::AddOverrideParameter(takes, parent, object, ParameterId(id + 1), ValueVariant(Int32(3)),
                                             ValueVariant(Int32(0)), 0);
  EXPECT_EQ(ReadInt(object, id + 1), 3);
  EXPECT_EQ(Take::AddOverrideParameter(takes, parent, object, ParameterId(id + 1), ValueVariant(Int32(4)), ValueVariant(), 0), o);
  EXPECT_EQ(ReadInt(object, id + 1), 3);
}

TEST(TakeOverrides, FindUpDeleteAndTheMainTakesRepeat) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  TakeData* takes = d.doc->TakeAccess();
  PluginNode* main = takes->GetMainTake();
  PluginNode* a = takes->AddTake(S("A"), nullptr);
  PluginNode* b = takes->AddTake(S("B"), nullptr);
  RenderData* rd = d.doc->FirstRenderData();
  const ParameterId id(5008);
  PluginNode* om = takes->FindOrAddOverride(main, rd, id, ValueVariant(320.0));
  PluginNode* oa = takes->FindOrAddOverride(a, rd, id, ValueVariant(640.0));
  PluginNode* ob = takes->FindOrAddOverride(b, rd, id, ValueVariant(800.0));
  ASSERT_TRUE(om != nullptr && oa != nullptr && ob != nullptr);
  PluginNode* from = nullptr;
  EXPECT_EQ(takes->FindOverrideUp(oa, id, &from), om);
  EXPECT_EQ(from, main);
  EXPECT_EQ(takes->FindOverrideUp(om, id, &from), nullptr);  // the main take has no parent
  EXPECT_EQ(from, nullptr);
  EXPECT_EQ(takes->FindOverrideFrom(a, rd, id, &from), oa);
  EXPECT_EQ(from, a);
  EXPECT_EQ(takes->FindOverrideFrom(a, rd, ParameterId(5009), &from), nullptr);
  EXPECT_EQ(Take::FindOverride(takes, a, rd), oa);
  GeListNodeArray overrides;
  EXPECT_TRUE(Take::GetOverrides(a, &overrides));
  EXPECT_EQ(overrides.Count(), 1);
  // B still overrides the parameter: the main take keeps its override.
  takes->DeleteOverride(a, rd, id);
  EXPECT_EQ(takes->FindOverrideNode(a, rd), nullptr);
  EXPECT_EQ(takes->FindOverrideNode(main, rd), om);
  // The last take below the main take lets go of it: so does the main take.
  takes->DeleteOverride(b, rd, id);
  EXPECT_EQ(takes->FindOverrideNode(b, rd), nullptr);
  EXPECT_EQ(takes->FindOverrideNode(main, rd), nullptr);
  // Parameters of kinds that cannot be overridden.
  for (Int32 type : {1, 8, 11, 12, 14}) {
    EXPECT_EQ(takes->FindOrAddOverride(a, rd, ParameterId(ParameterIdLevel(5008, type)), ValueVariant(1.0)), nullptr) << type;
  }
}

// A new override is linked to the take's first group that holds its node; a redirected one gets
// flag 512 and is linked both ways with the other override.
TEST(TakeOverrides, GroupsAndTheSecondOverride) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  TakeData* takes = d.doc->TakeAccess();
  PluginNode* t = takes->AddTake(S("T"), nullptr);
  BaseObject* member = BaseObject::Allocate(kObjectNull);
  BaseObject* other = BaseObject::Allocate(kObjectNull);
  ASSERT_TRUE(d.doc->InsertObject(member, nullptr, nullptr) && d.doc->InsertObject(other, nullptr, nullptr));
  GeListNode* empty = Take::Data(t)->AddOverrideGroup();
  GeListNode* group = Take::Data(t)->AddOverrideGroup();
  ASSERT_TRUE(empty != nullptr && group != nullptr);
  EXPECT_EQ(OverrideGroup::OwningTake(group), t);
  EXPECT_TRUE(OverrideGroup::AddMember(group, member));
  EXPECT_TRUE(OverrideGroup::Contains(group, member));
  EXPECT_FALSE(OverrideGroup::Contains(empty, member));
  GeListNodeArray groups;
  EXPECT_TRUE(Take::GetOverrideGroups(t, &groups));
  EXPECT_EQ(groups.Count(), 2);

  PluginNode* first = takes->FindOrAddOverride(t, other, ParameterId(1), ValueVariant(Int32(1)));
  OverrideRequest r;
  r.document = d.doc;
  r.take = t;
  r.node = member;
  r.id = ParameterId(2);
  r.value = ValueVariant(Int32(2));
  r.second = first;
  PluginNode* second = takes->FindOrAddOverride(r);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->DataContainer().GetLink(kOverrideGroupKey), group);
  EXPECT_EQ(first->DataContainer().GetLink(kOverrideGroupKey), nullptr);
  EXPECT_TRUE(second->TestFlags(kOverrideFlagRedirected));
  EXPECT_FALSE(first->TestFlags(kOverrideFlagRedirected));
  EXPECT_EQ(second->DataContainer().GetLink(kOverridePartnerKey), first);
  EXPECT_EQ(first->DataContainer().GetLink(kOverridePartnerKey), second);

  // Modes reach the members only while the group's take is active; 2 gives the member its own.
  OverrideGroup::SetPrimaryMode(group, 1);
  EXPECT_FALSE(member->TestBit(kGroupPrimaryBit));
  ASSERT_TRUE(takes->SetCurrentTake(t));
  EXPECT_TRUE(member->TestBit(kGroupPrimaryBit));
  EXPECT_FALSE(member->TestBit(kGroupSecondaryBit));
  OverrideGroup::SetSecondaryMode(group, 0);
  EXPECT_TRUE(member->TestBit(kGroupSecondaryBit));
  OverrideGroup::SetPrimaryMode(group, 2);
  EXPECT_FALSE(member->TestBit(kGroupPrimaryBit));
  ASSERT_TRUE(takes->SetCurrentTake(nullptr));
  EXPECT_FALSE(member->TestBit(kGroupSecondaryBit));
  EXPECT_EQ(OverrideGroup::SecondaryModeOf(group), 0);
}

// A take is never moved into its own subtree: a reference inside it is dropped and the take stays
// under the main take (at its end for mode 0).
TEST(TakeOverrides, InsertTakeIgnoresAReferenceInsideTheMovedTake) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  TakeData* takes = d.doc->TakeAccess();
  PluginNode* main = takes->GetMainTake();
  PluginNode* a = takes->AddTake(S("A"), nullptr);
  PluginNode* b = takes->AddTake(S("B"), nullptr);
  PluginNode* inner = takes->AddTake(S("I"), nullptr);
  takes->InsertTake(inner, a, kTakeInsertUnder);
  for (Int32 mode : {kTakeInsertAfter, kTakeInsertBefore, kTakeInsertUnder}) {
    takes->InsertTake(a, inner, mode);
    EXPECT_EQ(Take::Parent(a), main) << mode;
    if (mode == kTakeInsertAfter) {
      EXPECT_EQ(main->LastChild(), a);
    }
    EXPECT_EQ(Take::Parent(inner), a) << mode;
    takes->InsertTake(a, b, kTakeInsertBefore);
  }
}

namespace {
BaseTag* NewTag(Int32 type) { return static_cast<BaseTag*>(AllocateRegisteredNode(kFamilyTag, type)); }

Int32 TagCount(const BaseObject* object) {
  Int32 n = 0;
  for (GeListNode* t = object->FirstTag(); t != nullptr; t = t->Next()) ++n;
  return n;
}

// A document with a take "T" whose override group holds an object.
class OverrideGroupTags : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(d.doc, nullptr);
    takes = d.doc->TakeAccess();
    take = takes->AddTake(S("T"), nullptr);
    member = BaseObject::Allocate(kObjectNull);
    ASSERT_TRUE(d.doc->InsertObject(member, nullptr, nullptr));
    group = static_cast<BaseObject*>(Take::Data(take)->AddOverrideGroup());
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(OverrideGroup::AddMember(group, member));
  }
  Doc d;
  TakeData* takes = nullptr;
  PluginNode* take = nullptr;
  BaseObject* member = nullptr;
  BaseObject* group = nullptr;
};
}  // namespace

// Entering the group's take copies the group's tags onto each member object (after the member's
// own) and records them per member and tag type; entering again adds nothing; leaving takes the
// copies off and the records go, while the member's own tag and the group's tags stay.
TEST_F(OverrideGroupTags, AppliedAndRecordedOnEnterRemovedOnLeave) {
  GeListNode* layer = AllocateRegisteredNode(kFamilyLayer, kFamilyLayer);
  ASSERT_TRUE(d.doc->InsertLayer(layer, nullptr, nullptr));
  ASSERT_TRUE(member->AppendTag(NewTag(5612)));
  BaseTag* tags[3] = {NewTag(5612), NewTag(5613), NewTag(5612)};
  for (BaseTag* tag : tags) ASSERT_TRUE(group->AppendTag(tag));
  // A layer gets no tags and the group listing itself gets no copies of its own tags.
  ASSERT_TRUE(OverrideGroup::AddMember(group, static_cast<BaseList2D*>(layer)) && OverrideGroup::AddMember(group, group));

  ASSERT_TRUE(takes->SetCurrentTake(take));
  ASSERT_EQ(takes->GetCurrentTake(), take);
  ASSERT_EQ(TagCount(member), 4);
  EXPECT_EQ(TagCount(group), 3);
  const auto* record = static_cast<BaseList2D*>(group->FirstChild());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Next(), nullptr);  // one record: the member's
  EXPECT_EQ(record->TypeId(), kGroupRecordType);
  EXPECT_EQ(record->DataContainer().GetLink(kGroupRecordMemberKey), member);
  const ValueContainer* of5612 = record->DataContainer().GetContainer(5612);
  const ValueContainer* of5613 = record->DataContainer().GetContainer(5613);
  ASSERT_TRUE(of5612 != nullptr && of5613 != nullptr);
  EXPECT_EQ(of5612->KeyAt(0), kGroupRecordCountKey);
  EXPECT_EQ(of5612->GetInt32(kGroupRecordCountKey), 2);
  EXPECT_EQ(of5613->GetInt32(kGroupRecordCountKey), 1);
  // The copies follow the member's own tag in the group's order; each is linked beside its source.
  GeListNode* copy = member->FirstTag()->Next();
  const struct { const ValueContainer* entries; Int32 i; BaseTag* source; } expected[3] = {
      {of5612, 0, tags[0]}, {of5613, 0, tags[1]}, {of5612, 1, tags[2]}};
  for (const auto& e : expected) {
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, e.source);
    EXPECT_EQ(copy->TypeId(), e.source->TypeId());
    EXPECT_EQ(e.entries->GetLink(kGroupRecordGroupTagKey + e.i), e.source);
    EXPECT_EQ(e.entries->GetLink(kGroupRecordMemberTagKey + e.i), copy);
    copy = copy->Next();
  }
  EXPECT_TRUE(OverrideGroup::ApplyTags(group));
  EXPECT_EQ(TagCount(member), 4);
  EXPECT_EQ(of5612->GetInt32(kGroupRecordCountKey), 2);

  ASSERT_TRUE(takes->SetCurrentTake(nullptr));
  EXPECT_EQ(TagCount(member), 1);
  EXPECT_EQ(member->FirstTag()->TypeId(), 5612);
  EXPECT_EQ(group->FirstChild(), nullptr);
  EXPECT_EQ(TagCount(group), 3);
}

// The forwarders act on an override group only: on another object, a take or nothing they answer
// false, null, mode 2 and change nothing.
TEST_F(OverrideGroupTags, ForwardersAnswerOnlyForAGroup) {
  BaseTag* tag = NewTag(5613);
  ASSERT_TRUE(group->AppendTag(NewTag(5612)) && group->AppendTag(tag));
  EXPECT_TRUE(OverrideGroup::ContainsNode(group, member));
  EXPECT_EQ(OverrideGroup::OwningTakeOf(group), take);
  EXPECT_EQ(OverrideGroup::FirstTagOfType(group, 5613), tag);
  EXPECT_EQ(OverrideGroup::FirstTagOfType(group, 5614), nullptr);
  EXPECT_EQ(OverrideGroup::PrimaryModeOf(group), 2);
  OverrideGroup::SetPrimaryModeOf(group, 1);
  OverrideGroup::SetSecondaryModeOf(group, 0);
  EXPECT_EQ(OverrideGroup::PrimaryModeOf(group), 1);
  EXPECT_EQ(OverrideGroup::SecondaryModeOf(group), 0);

  // An object with object data that is no group, even with a member list, mode entries and tags.
  BaseObject* plain = BaseObject::Allocate(kObjectCamera);
  ASSERT_TRUE(d.doc->InsertObject(plain, nullptr, nullptr));
  plain->DataContainer().SetValue(kGroupMembersKey, ValueVariant::OfType(kCustomLinkList));
  ASSERT_TRUE(OverrideGroup::AddMember(plain, member));
  plain->DataContainer().SetInt32(kGroupPrimaryModeKey, 1);
  ASSERT_TRUE(plain->AppendTag(NewTag(5613)));
  for (GeListNode* node : {static_cast<GeListNode*>(plain), static_cast<GeListNode*>(take), static_cast<GeListNode*>(nullptr)}) {
    EXPECT_FALSE(OverrideGroup::ContainsNode(node, member));
    EXPECT_EQ(OverrideGroup::OwningTakeOf(node), nullptr);
    EXPECT_EQ(OverrideGroup::FirstTagOfType(node, 5613), nullptr);
    OverrideGroup::SetPrimaryModeOf(node, 0);
    OverrideGroup::SetSecondaryModeOf(node, 0);
    EXPECT_EQ(OverrideGroup::PrimaryModeOf(node), 2);
    EXPECT_EQ(OverrideGroup::SecondaryModeOf(node), 2);
    EXPECT_FALSE(OverrideGroup::ApplyTags(node));
  }
  EXPECT_EQ(plain->DataContainer().GetInt32(kGroupPrimaryModeKey), 1);
  EXPECT_EQ(plain->DataContainer().FindValue(kGroupSecondaryModeKey), nullptr);
  EXPECT_EQ(TagCount(member), 0);
  // A record holds at most 1000 entries of one tag type.
  BaseTag* copy = NewTag(5613);
  ASSERT_TRUE(member->AppendTag(copy));
  for (Int32 i = 0; i < 1000; ++i) ASSERT_TRUE(OverrideGroup::RecordTag(group, member, tag, copy)) << i;
  EXPECT_FALSE(OverrideGroup::RecordTag(group, member, tag, copy));
  EXPECT_FALSE(OverrideGroup::RecordTag(plain, member, tag, copy));
}

// An object's tags are written with it and read back in their order; an object without tags
// writes no tag chunk. A take whose group was read back can still be entered.
TEST(ObjectTags, WrittenAndReadBack) {
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  BaseObject* tagged = BaseObject::Allocate(kObjectNull);
  BaseObject* bare = BaseObject::Allocate(kObjectNull);
  ASSERT_TRUE(doc->InsertObject(tagged, nullptr, nullptr) && doc->InsertObject(bare, nullptr, nullptr));
  BaseTag* first = NewTag(5612);
  first->SetNodeName(S("first"));
  ASSERT_TRUE(tagged->AppendTag(first) && tagged->AppendTag(NewTag(5613)));
  PluginNode* take = doc->TakeAccess()->AddTake(S("T"), nullptr);
  auto* group = static_cast<BaseObject*>(Take::Data(take)->AddOverrideGroup());
  ASSERT_TRUE(group != nullptr && group->AppendTag(NewTag(5614)) && OverrideGroup::AddMember(group, bare));
  GeListNode* notATag = BaseObject::Allocate(kObjectNull);
  EXPECT_FALSE(tagged->AppendTag(notATag));
  FreeNode(notATag);
  const std::string path = dir.File("tags.c4d");
  ASSERT_TRUE(WriteDocumentFile(doc, testutil::Path(path)));
  BaseDocument::Destroy(doc);
  Int32 error = 0;
  BaseDocument* read = LoadDocumentFile(testutil::Path(path), 3, &error);
  ASSERT_NE(read, nullptr) << error;
  auto* object = static_cast<BaseObject*>(read->FirstObject());
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(TagCount(object), 2);
  EXPECT_EQ(object->FirstTag()->TypeId(), 5612);
  EXPECT_EQ(testutil::ToU16(object->FirstTag()->NodeName()), u"first");
  EXPECT_EQ(object->FirstTag()->Next()->TypeId(), 5613);
  EXPECT_EQ(object->FindTag(5613), object->FirstTag()->Next());
  ASSERT_NE(object->Next(), nullptr);
  EXPECT_EQ(static_cast<BaseObject*>(object->Next())->FirstTag(), nullptr);
  TakeData* takes = read->TakeAccess();
  PluginNode* readTake = static_cast<PluginNode*>(takes->GetMainTake()->FirstChild());
  ASSERT_NE(readTake, nullptr);
  GeListNode* readGroup = Take::Data(readTake)->FirstOverrideGroup();
  ASSERT_NE(readGroup, nullptr);
  EXPECT_TRUE(takes->SetCurrentTake(readTake));
  EXPECT_EQ(takes->GetCurrentTake(), readTake);
  BaseDocument::Destroy(read);
}
