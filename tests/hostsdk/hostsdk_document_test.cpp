/*
 * Exercises the host's documents: allocating objects and tags with their default names, ordering
 * objects in the tree, plug-in tags and the host's own grass tag, layers, the undo log, the
 * document list and handles, placement and parameters, and the time the prints take. Each test
 * runs between two host resets, so GetActiveDocument starts from an empty list and creates the
 * first document on demand. MarkerTag counts its Init and Free calls in two file-level counters,
 * which lets the tag test check that making, cloning, killing and freeing all reach the plug-in.
 * Results are compared against the line-by-line prints of h::DumpDocument, h::DumpMaterials and
 * h::CheckDocument.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "c4d.h"
#include "c4d_basematerial.h"
#include "kirvo_host.h"
#include "kirvo_host_check.h"

namespace h = kirvo::host;

namespace {
class Documents : public ::testing::Test
{
protected:
  void SetUp() override { h::Reset(); }
  void TearDown() override { h::Reset(); }
};

// Walks one level of siblings from first through GetNext, so children are left out; a null first
// gives an empty list.
std::vector<std::string> Names(BaseObject* first)
{
  std::vector<std::string> out;
  for (BaseObject* op = first; op; op = op->GetNext()) out.push_back(op->GetName().GetUtf8());
  return out;
}

// Shared with MarkerTag and zeroed by the tag test itself, not by the fixture.
int g_inits = 0, g_frees = 0;
class MarkerTag : public TagData
{
public:
  // Marks slot 1000 of the new tag's container so the test can see that Init reached that very
  // tag.
  Bool Init(GeListNode* node) override
  {
    ++g_inits;
    static_cast<BaseTag*>(node)->GetDataInstance()->SetBool(1000, true);
    return true;
  }
  void Free(GeListNode* node) override
  {
    ++g_frees;
    EXPECT_NE(dynamic_cast<BaseTag*>(node), nullptr);
  }
  static NodeData* Alloc() { return new MarkerTag(); }
};
}  // namespace

TEST_F(Documents, DefaultNames)
{
  const std::pair<Int32, const char*> expected[] = {
    {5140, "Null"}, {5100, "Polygon"}, {5102, "Light"}, {5103, "Camera"}, {5126, "Instance"}};
  for (const auto& e : expected) {
    BaseObject* op = BaseObject::Alloc(e.first);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetName().GetUtf8(), e.second);
    EXPECT_EQ(op->GetType(), e.first);
    EXPECT_TRUE(op->IsInstanceOf(e.first));
    BaseObject::Free(op);
  }
  // Type 1 names no object, so Alloc answers nullptr.
  EXPECT_EQ(BaseObject::Alloc(1), nullptr);
  BaseObject* poly = BaseObject::Alloc(Opolygon);
  EXPECT_NE(dynamic_cast<PolygonObject*>(poly), nullptr);
  BaseObject::Free(poly);
}

TEST_F(Documents, NewLightParameters)
{
  BaseObject* light = BaseObject::Alloc(Olight);
  GeData d;
  ASSERT_TRUE(light->GetParameter(DescID(90002), d));
  // These two start as Int32 0 on a new light and lead its parameter print.
  EXPECT_EQ(d.GetType(), DA_LONG);
  EXPECT_EQ(d.GetInt32(), 0);
  ASSERT_TRUE(light->GetParameter(DescID(90042), d));
  EXPECT_EQ(d.GetInt32(), 0);
  BaseObject::Free(light);
}

TEST_F(Documents, InsertionWithoutPredecessorIsFirstChild)
{
  BaseDocument* doc = GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  BaseObject* a = BaseObject::Alloc(Onull);
  a->SetName(String("a"));
  BaseObject* b = BaseObject::Alloc(Onull);
  b->SetName(String("b"));
  BaseObject* c = BaseObject::Alloc(Onull);
  c->SetName(String("c"));
  doc->InsertObject(a, nullptr);
  // Without a parent or predecessor each insert goes first, so b, inserted after a, ends up ahead
  // of it.
  doc->InsertObject(b, nullptr);
  EXPECT_EQ(Names(doc->GetFirstObject()), (std::vector<std::string>{"b", "a"}));
  doc->InsertObject(c, nullptr, a);  // behind a
  EXPECT_EQ(Names(doc->GetFirstObject()), (std::vector<std::string>{"b", "a", "c"}));
  BaseObject* k1 = BaseObject::Alloc(Opolygon);
  k1->SetName(String("k1"));
  BaseObject* k2 = BaseObject::Alloc(Ocamera);
  k2->SetName(String("k2"));
  doc->InsertObject(k1, a);
  // Under a parent the same rule holds: k2, inserted second, becomes the first child.
  doc->InsertObject(k2, a);
  EXPECT_EQ(Names(a->GetDown()), (std::vector<std::string>{"k2", "k1"}));
  EXPECT_EQ(k1->GetUp(), a);
  EXPECT_EQ(a->GetUp(), nullptr);
  EXPECT_EQ(k1->GetPred(), k2);
  EXPECT_EQ(a->GetDownLast(), k1);
  EXPECT_EQ(k1->GetDocument(), doc);
  EXPECT_EQ(doc->SearchObject(String("k1")), k1);
  EXPECT_EQ(doc->SearchObject(String("zz")), nullptr);
  // CountObjects counts children as well: b, a, c, k1 and k2.
  EXPECT_EQ(doc->CountObjects(), 5);
  // The name check renames nothing.
  BaseObject* dup = BaseObject::Alloc(Onull);
  dup->SetName(String("a"));
  doc->InsertObject(dup, nullptr, nullptr, true);
  EXPECT_EQ(dup->GetName().GetUtf8(), "a");
  // Moving a node that is already in a tree.
  doc->InsertObject(k1, nullptr);
  // Inserting k1 again with no parent takes it out from under a and puts it first.
  EXPECT_EQ(doc->GetFirstObject(), k1);
  EXPECT_EQ(Names(a->GetDown()), (std::vector<std::string>{"k2"}));
  // Inserting under an own descendant does nothing.
  a->InsertUnder(k2);
  EXPECT_EQ(a->GetUp(), nullptr);
  k2->Remove();
  EXPECT_EQ(k2->GetDocument(), nullptr);
  BaseObject::Free(k2);
  auto dump = h::DumpDocument(doc);
  // k1 was moved to the top last, ahead of dup, and b, a and c follow; a's only child k2 was
  // removed, so nothing is indented.
  EXPECT_EQ(dump, (std::vector<std::string>{"Polygon \"k1\" [points: 0, polygons: 0]", "Null \"a\"", "Null \"b\"", "Null \"a\"", "Null \"c\""}));
}

TEST_F(Documents, TagsAndPluginTags)
{
  // Registered before the counters are zeroed, so only the tags made below are counted.
  ASSERT_TRUE(RegisterTagPlugin(1028663, String("Kirvo No Sort"), 1, MarkerTag::Alloc, String("tsorttag"), nullptr, 0));
  g_inits = g_frees = 0;
  BaseObject* op = BaseObject::Alloc(Onull);
  BaseTag* t1 = op->MakeTag(1028663);
  ASSERT_NE(t1, nullptr);
  // MakeTag ran Init once, and the tag took the registered name.
  EXPECT_EQ(g_inits, 1);
  EXPECT_TRUE(t1->GetDataInstance()->GetBool(1000));
  EXPECT_EQ(t1->GetName().GetUtf8(), "Kirvo No Sort");
  EXPECT_EQ(t1->GetObject(), op);
  BaseTag* t2 = op->MakeTag(5616);
  ASSERT_NE(t2, nullptr);
  // Without a predecessor a new tag goes first, ahead of the plug-in tag made earlier.
  EXPECT_EQ(op->GetFirstTag(), t2);  // first
  EXPECT_EQ(op->GetTag(1028663), t1);
  // The second argument counts occurrences from 0; the only plug-in tag is occurrence 0, so
  // occurrence 1 finds nothing.
  EXPECT_EQ(op->GetTag(1028663, 1), nullptr);
  BaseTag* t3 = op->MakeTag(5616, t2);
  EXPECT_EQ(t2->GetNext(), t3);
  EXPECT_EQ(op->GetTag(5616, 1), t3);
  EXPECT_EQ(op->GetTagCount(), 3);
  // MarkerTag overrides no Execute, and the test expects the host to answer OK.
  EXPECT_EQ(t1->Execute(nullptr, op), EXECUTIONRESULT_OK);
  BaseObject* clone = op->GetClone();
  EXPECT_EQ(clone->GetTagCount(), 3);
  // Cloning the object copies its three tags and runs Init again for the clone's marker tag.
  EXPECT_EQ(g_inits, 2);
  EXPECT_TRUE(op->KillTag(1028663));
  // KillTag frees the tag through Free; a second kill finds no such tag and answers false.
  EXPECT_EQ(g_frees, 1);
  EXPECT_FALSE(op->KillTag(1028663));
  BaseObject::Free(op);
  BaseObject::Free(clone);
  // The only marker left was the clone's, so freeing the clone raises the count to 2.
  EXPECT_EQ(g_frees, 2);
  EXPECT_EQ(BaseTag::Alloc(0), nullptr);
}

// The grass tag is the host's own: found as a tag plug-in without any registration, its id closed
// to plug-ins, its material a link that the prints and the checker follow.
TEST_F(Documents, TheHostsGrassTag)
{
  EXPECT_TRUE(FindTagPlugin(Tgrass));
  // Tgrass is reserved for the host, so registering a plug-in under it fails.
  EXPECT_FALSE(RegisterTagPlugin(Tgrass, String("Other"), 0, MarkerTag::Alloc, String("tgrass"), nullptr, 0));
  BaseTag* tag = BaseTag::Alloc(Tgrass);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetName().GetUtf8(), "Grass");
  ASSERT_TRUE(tag->GetDataInstance()->HasData(GRASSTAG_MATERIAL));
  EXPECT_EQ(tag->GetDataInstance()->GetLink(GRASSTAG_MATERIAL), nullptr);

  BaseDocument* doc = GetActiveDocument();
  BaseObject* op = BaseObject::Alloc(Onull);
  doc->InsertObject(op, nullptr);
  op->InsertTag(tag);
  op->MakeTag(1027290);  // an import root, so that the checker speaks of the tag only
  EXPECT_EQ(h::DumpDocument(doc)[0], "Null \"Null\" [tags: 1027290(\"Tag\") 1028463(\"Grass\" -> none)]");
  // With the link empty the checker reports one fault, naming the object and the tag id.
  EXPECT_EQ(h::CheckDocument(doc), std::vector<std::string>{"Null [tag 1028463]: links no grass material of the document"});

  BaseMaterial* lawn = BaseMaterial::Alloc(Mgrass);
  lawn->SetName(String("Lawn"));
  doc->InsertMaterial(lawn);
  tag->GetDataInstance()->SetLink(GRASSTAG_MATERIAL, lawn);
  // A cloned grass tag keeps the name and links the very same material.
  BaseTag* clone = tag->GetClone();
  EXPECT_EQ(clone->GetName().GetUtf8(), "Grass");
  EXPECT_EQ(clone->GetDataInstance()->GetLink(GRASSTAG_MATERIAL), lawn);
  // Inserted right after the original, so the dump prints the two grass tags side by side.
  op->InsertTag(clone, tag);
  EXPECT_EQ(h::DumpDocument(doc)[0],
            "Null \"Null\" [tags: 1027290(\"Tag\") 1028463(\"Grass\" -> \"Lawn\") 1028463(\"Grass\" -> \"Lawn\")]");
  EXPECT_EQ(h::DumpMaterials(doc), std::vector<std::string>{"material \"Lawn\" [texture tags: 0, grass tags: 2]"});
  EXPECT_TRUE(h::CheckDocument(doc).empty());

  // A standard material is no grass material.
  BaseMaterial* plain = BaseMaterial::Alloc(Mmaterial);
  doc->InsertMaterial(plain);
  // One wrong link among the two tags is enough for the fault to return.
  clone->GetDataInstance()->SetLink(GRASSTAG_MATERIAL, plain);
  EXPECT_EQ(h::CheckDocument(doc), std::vector<std::string>{"Null [tag 1028463]: links no grass material of the document"});
}

TEST_F(Documents, Layers)
{
  BaseDocument* doc = GetActiveDocument();
  LayerObject* l1 = LayerObject::Alloc();
  EXPECT_EQ(l1->GetName().GetUtf8(), "Layer");
  l1->SetName(String("Walls"));
  LayerObject* l2 = LayerObject::Alloc();
  l2->SetName(String("Slabs"));
  // InsertFirst places l1, then InsertUnder puts l2 ahead of it, so l2 comes first.
  doc->GetLayerObjectRoot()->InsertFirst(l1);
  l2->InsertUnder(doc->GetLayerObjectRoot());
  EXPECT_EQ(doc->GetLayerObjectRoot()->GetFirst(), l2);
  EXPECT_EQ(l2->GetNext(), l1);
  BaseObject* op = BaseObject::Alloc(Onull);
  doc->InsertObject(op, nullptr);
  op->SetLayerObject(l1);
  EXPECT_EQ(op->GetLayerObject(doc), l1);
  EXPECT_EQ(h::DumpDocument(doc), std::vector<std::string>{"Null \"Null\" [layer: \"Walls\"]"});
  l1->Remove();
  LayerObject::Free(l1);
  // Once l1 is taken out of the layer tree and freed, the object reports no layer.
  EXPECT_EQ(op->GetLayerObject(doc), nullptr);
}

TEST_F(Documents, UndoLog)
{
  BaseDocument* doc = GetActiveDocument();
  BaseObject* op = BaseObject::Alloc(Onull);
  op->SetName(String("root"));
  // Undo calls are refused outside a step, and a second StartUndo is refused while one is open.
  EXPECT_FALSE(doc->AddUndo(UNDOTYPE_NEW, op));  // no step open
  EXPECT_FALSE(doc->EndUndo());
  EXPECT_TRUE(doc->StartUndo());
  EXPECT_FALSE(doc->StartUndo());
  doc->InsertObject(op, nullptr);
  EXPECT_TRUE(doc->AddUndo(UNDOTYPE_NEW, op));
  EXPECT_TRUE(doc->AddUndo(UNDOTYPE_CHANGE, op));
  EXPECT_TRUE(doc->AddUndo(UNDOTYPE_DELETE, op));
  EXPECT_TRUE(doc->EndUndo());
  auto log = h::GetUndoLog();
  // One start, three adds and one end make five entries.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].op, "start");
  EXPECT_EQ(log[1].op, "add");
  EXPECT_EQ(log[1].type, 44);
  EXPECT_EQ(log[1].name, "root");
  EXPECT_EQ(log[1].node, op->GetSerial());
  EXPECT_EQ(log[1].nodeType, 5140);
  EXPECT_EQ(log[2].type, UNDOTYPE_CHANGE);
  EXPECT_EQ(log[3].type, UNDOTYPE_DELETE);
  EXPECT_EQ(log[4].op, "end");
  EXPECT_EQ(log[4].document, doc->GetHandle());
  h::ClearUndoLog();
  EXPECT_TRUE(h::GetUndoLog().empty());
}

TEST_F(Documents, DocumentListAndHandles)
{
  // The list is empty after the reset; the first GetActiveDocument creates "Untitled 1".
  EXPECT_EQ(h::GetDocumentCount(), 0);
  BaseDocument* first = GetActiveDocument();
  EXPECT_EQ(h::GetDocumentCount(), 1);
  EXPECT_EQ(first->GetDocumentName().GetUtf8(), "Untitled 1");
  BaseDocument* second = BaseDocument::Alloc();
  EXPECT_FALSE(IsDocumentInList(second));
  InsertBaseDocument(second);
  InsertBaseDocument(second);
  // Inserting the same document twice lists it only once.
  EXPECT_EQ(h::GetDocumentCount(), 2);
  EXPECT_EQ(GetActiveDocument(), first);
  SetActiveDocument(second);
  EXPECT_EQ(GetActiveDocument(), second);
  second->SetDocumentName(Filename("House.c4d"));
  second->SetDocumentPath(Filename("/projects"));
  EXPECT_EQ(second->GetDocumentPath().GetUtf8(), "/projects");
  Int64 handle = second->GetHandle();
  EXPECT_EQ(GetDocumentByHandle(handle), second);
  KillDocument(second);
  EXPECT_EQ(second, nullptr);
  // KillDocument nulls the caller's pointer, its handle stops resolving, and the first document
  // becomes active again.
  EXPECT_EQ(GetDocumentByHandle(handle), nullptr);
  EXPECT_EQ(GetActiveDocument(), first);
  EXPECT_EQ(GetFirstDocument(), first);
  BaseDocument* unlisted = BaseDocument::Alloc();
  SetActiveDocument(unlisted);  // inserts it
  EXPECT_TRUE(IsDocumentInList(unlisted));
  // A document made active this way is appended after the existing one.
  EXPECT_EQ(first->GetNext(), unlisted);
}

TEST_F(Documents, PlacementAndParameters)
{
  BaseObject* parent = BaseObject::Alloc(Onull);
  BaseObject* child = BaseObject::Alloc(Onull);
  child->InsertUnder(parent);
  parent->SetRelPos(Vector(10, 0, 0));
  child->SetRelPos(Vector(1, 2, 3));
  // The child's global offset adds its relative position to the parent's: (10, 0, 0) + (1, 2, 3) =
  // (11, 2, 3).
  EXPECT_EQ(child->GetMg().off, Vector(11, 2, 3));
  parent->SetRelScale(Vector(2, 2, 2));
  // With the parent scaled by 2 the child's offset is scaled too: 10 + 2 * 1, 2 * 2 and 2 * 3 give
  // (12, 4, 6).
  EXPECT_EQ(child->GetMg().off, Vector(12, 4, 6));
  EXPECT_TRUE(child->SetParameter(DescID(ID_BASEOBJECT_REL_POSITION), GeData(Vector(5, 5, 5))));
  EXPECT_EQ(child->GetRelPos(), Vector(5, 5, 5));
  GeData d;
  EXPECT_TRUE(child->GetParameter(DescID(ID_BASEOBJECT_EDITOR_MODE), d));
  EXPECT_EQ(d.GetInt32(), MODE_UNDEF);
  child->SetEditorMode(MODE_OFF);
  EXPECT_EQ(child->GetEditorMode(), MODE_OFF);
  // Getting an id that has no description fails, yet setting it stores the value in the data
  // container.
  EXPECT_FALSE(child->GetParameter(DescID(12345), d));
  child->SetParameter(DescID(12345), GeData(Int32(9)));
  EXPECT_EQ(child->GetDataInstance()->GetInt32(12345), 9);
  child->SetBit(BIT_ACTIVE);
  EXPECT_TRUE(child->GetBit(BIT_ACTIVE));
  child->DelBit(BIT_ACTIVE);
  EXPECT_FALSE(child->GetBit(BIT_ACTIVE));
  EXPECT_TRUE(child->Message(MSG_UPDATE));
  ASSERT_EQ(h::GetNodeMessages().size(), 1u);
  EXPECT_EQ(h::GetNodeMessages()[0].message, 5);
  BaseObject::Free(parent);
}

// The host's prints walk the document once: texture tags are counted per material in one pass, so
// a document of many materials prints in time proportional to its size (a walk per material took
// minutes at 20,000).
TEST_F(Documents, PrintsAreLinearInTheDocument)
{
  BaseDocument* doc = GetActiveDocument();
  const int count = 20000;
  std::vector<BaseMaterial*> materials;
  for (int i = 0; i < count; ++i) {
    BaseMaterial* m = BaseMaterial::Alloc(Mmaterial);
    m->SetName(String(("M" + std::to_string(i)).c_str()));
    // Each material goes after the previous one, keeping M0 to M19999 in order.
    doc->InsertMaterial(m, materials.empty() ? nullptr : materials.back());
    materials.push_back(m);
  }
  BaseObject* root = BaseObject::Alloc(Onull);
  doc->InsertObject(root, nullptr);
  for (int i = 0; i < count; ++i) {
    BaseObject* op = BaseObject::Alloc(Onull);
    doc->InsertObject(op, root);
    BaseObject* child = BaseObject::Alloc(Onull);
    doc->InsertObject(child, op);
    // Material i is used once by object i and once more by every tenth child.
    for (BaseObject* user : {op, child}) {
      // Children get a tag only when i is a multiple of 10, so M0 has two users and M1 has one.
      if (user == child && i % 10 != 0) continue;
      TextureTag* tag = TextureTag::Alloc();
      tag->SetMaterial(materials[size_t(i)]);
      user->InsertTag(tag);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> objects = h::DumpDocument(doc);
  const std::vector<std::string> lines = h::DumpMaterials(doc);
  const std::vector<std::string> faults = h::CheckDocument(doc);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // One line per object: the root plus two objects for each i.
  EXPECT_EQ(objects.size(), size_t(2 * count + 1));
  ASSERT_EQ(lines.size(), size_t(count));
  EXPECT_EQ(lines[0], "material \"M0\" [texture tags: 2]");
  EXPECT_EQ(lines[1], "material \"M1\" [texture tags: 1]");
  EXPECT_EQ(lines[count - 1], "material \"M19999\" [texture tags: 1]");
  EXPECT_LT(seconds, 20.0);
}
