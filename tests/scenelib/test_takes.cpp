// The take system's overrides: storing, finding up the take tree, deleting, applying them when a
// take is entered and restoring them when it is left, and the override groups.
#include <gtest/gtest.h>

#include <string>

#include "c4d_basedocument.h"
#include "c4d_baseobject.h"
#include "c4d_noderegistry.h"
#include "c4d_renderdata.h"
#include "test_shape.h"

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
