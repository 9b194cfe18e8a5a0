// The document's sky, key defaults and visits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "c4d_baseobject.h"
#include "c4d_noderegistry.h"
#include "test_shape.h"

using namespace scenelib;

namespace {
// Converts a UTF-8 literal to the library's string, for naming nodes.
Utf16String S(const char* text) { return Utf16String(text, kEncodingUtf8); }
// Converts a node name back to UTF-8 so it can be compared with literals.
std::string Str(const Utf16String& s) { return testutil::Utf8(testutil::ToU16(s)); }
}  // namespace

TEST(Document, CreateSkyLinksTheObjectAndItsMaterial) {
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  // CreateSky inserts the sky object as the document's first object and adds a sky material that
  // belongs to the document.
  BaseObject* sky = doc->CreateSky();
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->TypeId(), kObjectSky);
  EXPECT_EQ(Str(sky->NodeName()), "Sky");
  EXPECT_EQ(doc->FirstObject(), sky);
  auto* material = static_cast<BaseMaterial*>(doc->FirstMaterial());
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->TypeId(), kSkyMaterialType);
  EXPECT_EQ(material->Document(), doc);
  // The link runs both ways: material id 3001 points to the sky, and the sky's attached data
  // points back to the material.
  EXPECT_EQ(material->DataContainer().GetLink(3001), sky);
  EXPECT_EQ(static_cast<SkyObjectData*>(sky->AttachedData())->Material().GetTarget(), material);
  const ValueContainer& m = material->DataContainer();
  EXPECT_TRUE(m.GetBool(1101));
  EXPECT_EQ(m.GetFloat(1112), 1.0);
  // Reading these ids with a default unlike the expected value shows the material stores them
  // explicitly.
  EXPECT_FALSE(m.GetBool(1100, true));
  EXPECT_EQ(m.GetFloat(1102, 5.0), 0.0);
  EXPECT_FALSE(m.GetBool(1109, true));
  EXPECT_FALSE(m.GetBool(1108, true));
  EXPECT_TRUE(m.GetBool(501));
  EXPECT_TRUE(material->TestBit(63));
  // The object keeps the material's 1101 from before it was switched on.
  BaseMaterial* fresh = BaseMaterial::Allocate(kSkyMaterialType);
  ASSERT_NE(fresh, nullptr);
  ASSERT_NE(sky->DataContainer().FindValue(1101), nullptr);
  // The defaults 9 and 8 differ, so the values can only match if both containers hold 1101.
  EXPECT_EQ(sky->DataContainer().GetInt32(1101, 9), fresh->DataContainer().GetInt32(1101, 8));
  DeleteObject(fresh);
  BaseDocument::Destroy(doc);
}

TEST(Document, KeyDefaultsGoIntoAKeyAndBack) {
  BaseDocument doc;
  KeySettings key;
  Bool changed = false;
  // The first transfer into a new key reports a change and fills in three values and fifteen
  // flags; a second transfer reports none.
  doc.KeyDefaultsToKey(&key, &changed);
  EXPECT_TRUE(changed);
  const Int32 values[3] = {1, 1, 0};
  const Bool flags[15] = {false, false, true, false, true, false, false, false, false, false, false, false, false, true, false};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(key.values[i], values[i]) << i;
  for (int i = 0; i < 15; ++i) EXPECT_EQ(key.flags[i], flags[i]) << i;
  doc.KeyDefaultsToKey(&key, &changed);
  EXPECT_FALSE(changed);
  key.values[2] = 7;
  key.flags[14] = true;
  // With false, loading from the key leaves values[2] at 0; with true, it takes 7 and flags[14].
  doc.KeyDefaultsFromKey(&key, false);
  KeySettings back;
  doc.KeyDefaultsToKey(&back, &changed);
  EXPECT_EQ(back.values[2], 0);
  doc.KeyDefaultsFromKey(&key, true);
  doc.KeyDefaultsToKey(&back, &changed);
  EXPECT_EQ(back.values[2], 7);
  EXPECT_TRUE(back.flags[14]);
  // A null key reports no change.
  doc.KeyDefaultsToKey(nullptr, &changed);
  EXPECT_FALSE(changed);
}

namespace {
// Records the order of the visits.
class VisitedDocument : public BaseDocument {
 public:
  std::vector<std::string> seen;
  Bool VisitDocument() override {
    seen.push_back("document");
    return BaseDocument::VisitDocument();
  }
  Bool VisitObject(GeListNode* object) override {
    seen.push_back("object " + Str(static_cast<BaseList2D*>(object)->NodeName()));
    return BaseDocument::VisitObject(object);
  }
  Bool VisitLayer(LayerObject* layer) override {
    seen.push_back("layer");
    return BaseDocument::VisitLayer(layer);
  }
};

// Logs material visits into a list it does not own, here the document's seen list, and returns
// true without calling the base.
class VisitedMaterial : public Material {
 public:
  explicit VisitedMaterial(std::vector<std::string>* seen) : seen_(seen) {}
  Bool Visit() override {
    seen_->push_back("material");
    return true;
  }

 private:
  std::vector<std::string>* seen_;
};
}  // namespace

TEST(Document, VisitAllGoesThroughMaterialsLayersAndObjectTrees) {
  VisitedDocument doc;
  EXPECT_TRUE(doc.VisitAll());
  // An empty document visits only itself.
  EXPECT_EQ(doc.seen, std::vector<std::string>{"document"});
  doc.seen.clear();
  auto named = [](BaseList2D* node, const char* name) {
    node->SetNodeName(S(name));
    return node;
  };
  ASSERT_TRUE(doc.AddMaterial(NewObject<VisitedMaterial>(&doc.seen), nullptr));
  GeListNode* l1 = AllocateRegisteredNode(kFamilyLayer, kFamilyLayer);
  GeListNode* l2 = AllocateRegisteredNode(kFamilyLayer, kFamilyLayer);
  ASSERT_TRUE(doc.InsertLayer(l1, nullptr, nullptr));
  // l2 goes in after l1, so two layer visits follow the material.
  ASSERT_TRUE(doc.InsertLayer(l2, l1, nullptr));
  GeListNode* a = named(BaseObject::Allocate(kObjectNull), "A");
  GeListNode* b = named(BaseObject::Allocate(kObjectNull), "B");
  GeListNode* c = named(BaseObject::Allocate(kObjectNull), "C");
  ASSERT_TRUE(doc.InsertObject(a, nullptr, nullptr));
  ASSERT_TRUE(doc.InsertObject(b, a, nullptr));
  ASSERT_TRUE(doc.InsertObject(c, nullptr, a));
  EXPECT_TRUE(doc.VisitAll());
  // The walk order is the document, then materials, then layers, then objects with A before B and
  // C.
  EXPECT_EQ(doc.seen, (std::vector<std::string>{"document", "material", "layer", "layer", "object A", "object B",
                                                "object C"}));
}

