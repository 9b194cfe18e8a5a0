// Tool lists and dynamic arrays.
#include <gtest/gtest.h>

#include "private_ge_mtools.h"
#include "test_util.h"

using namespace scenelib;

namespace {
// Counts destructor runs of Cell and MixedCell; each test that checks it resets it to 0 first,
// because the count is shared by every test in this file.
int g_destroyed = 0;
// A list node that carries an int, so the tests can read the link order back through Values.
struct Cell : GeTempPublicNode2D<Cell> {
  explicit Cell(int v) : value(v) {}
  ~Cell() override { ++g_destroyed; }
  int value;
};
struct Other {
  virtual ~Other() = default;
  long pad = 0;
};
// A cell that is not the first base: the list frees the whole block all the same.
struct MixedCell : Other, GeTempPublicNode2D<MixedCell> {
  // Counts its destruction like Cell. The later test shows the list still runs this destructor
  // even though the node base is not the first base of the object.
  ~MixedCell() override { ++g_destroyed; }
};

// Walks from GetFirst through GetNext until nullptr, so the result is the values in link order. An
// empty list gives an empty vector.
std::vector<int> Values(const GeTempPublicList2D<Cell>& list) {
  std::vector<int> v;
  for (Cell* c = list.GetFirst(); c != nullptr; c = c->GetNext()) v.push_back(c->value);
  return v;
}
}  // namespace

TEST(ToolList, EmptyList) {
  g_destroyed = 0;
  GeTempPublicList2D<Cell> list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetLast(), nullptr);
  // FreeAll on an empty list is allowed and destroys nothing.
  list.FreeAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(g_destroyed, 0);
}

TEST(ToolList, InsertRemoveFree) {
  g_destroyed = 0;
  {
    GeTempPublicList2D<Cell> list;
    Cell* a = NewObject<Cell>(1);
    Cell* b = NewObject<Cell>(2);
    Cell* c = NewObject<Cell>(3);
    // Order trace: InsertLast(b) gives [2], InsertFirst(a) gives [1, 2], and InsertAfter(c, b)
    // gives [1, 2, 3].
    list.InsertLast(b);
    list.InsertFirst(a);
    GeToolList2D::InsertAfter(c, b);  // after the last: becomes the last
    EXPECT_EQ(list.GetLast(), c);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.Count(), 3);
    b->Remove();
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    b->Remove();  // not linked: nothing
    EXPECT_FALSE(b->IsLinked());
    // Links b again between a and c, so the delete below shows that destroying a linked cell
    // unlinks it first.
    list.InsertAfter(b, a);
    DeleteObject(b);  // destroying a linked cell leaves its neighbours linked
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(a->GetPrev(), nullptr);
    EXPECT_EQ(a->GetNext()->GetPrev(), a);
    Cell* d = NewObject<Cell>(4);
    // d is the only cell that is linked and then unlinked but not freed by the list, so the test
    // must delete it itself.
    list.Append(d);
    list.UnlinkAll();  // unlinks without freeing
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(d->IsLinked());
    list.Append(a);
    list.Append(c);
    DeleteObject(d);
  }
  // Destroyed count: b and d by DeleteObject, plus a and c when the list goes out of scope and
  // frees its linked cells.
  EXPECT_EQ(g_destroyed, 4);  // b, d, then a and c with the list
  g_destroyed = 0;
  {
    // The untyped list frees MixedCell objects whose node base sits after Other. A count of 2
    // shows both destructors ran.
    GeToolList2D list;
    list.InsertLast(NewObject<MixedCell>());
    list.InsertLast(NewObject<MixedCell>());
  }
  EXPECT_EQ(g_destroyed, 2);
}

TEST(ToolList, LeakedUnlinkedCellCleanUp) {
  // (UnlinkAll keeps cells alive: the caller frees them.)
  GeTempPublicList2D<Cell> list;
  Cell* x = NewObject<Cell>(9);
  list.Append(x);
  list.UnlinkAll();
  DeleteObject(x);
  // DeleteObject also sets the pointer it is given to nullptr.
  EXPECT_EQ(x, nullptr);
}

TEST(ToolDynArray, GrowthAndEdges) {
  // With capacity 0, Append fails instead of growing.
  GeToolDynArray none(0, 0);
  int v = 0;
  EXPECT_FALSE(none.Append(&v));
  EXPECT_EQ(none.Capacity(), 0);
  GeToolDynArray a(1, 0);
  std::vector<Int32> caps;
  int items[9];
  // With an initial capacity of 1 the capacity doubles whenever the array is full: 1, 2, 4, 8, 16
  // over nine appends.
  for (int& i : items) {
    ASSERT_TRUE(a.Append(&i));
    caps.push_back(a.Capacity());
  }
  EXPECT_EQ(caps, (std::vector<Int32>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
  GeToolDynArray b(2, 3);
  for (int i = 0; i < 6; ++i) b.Append(&items[i]);
  EXPECT_EQ(b.Capacity(), 8);
  // b holds items[0..5]. Index 99 appends items[8] at 6, and -5 puts items[7] at 0, so items[8]
  // moves to index 7.
  EXPECT_TRUE(b.InsertAt(&items[8], 99));  // above count: appends
  EXPECT_EQ(b.At(6), &items[8]);
  EXPECT_TRUE(b.InsertAt(&items[7], -5));  // negative: at the front
  EXPECT_EQ(b.At(0), &items[7]);
  EXPECT_EQ(b.IndexOf(&items[8]), 7);
  EXPECT_EQ(b.IndexOf(&v), -1);
  // Count() is one past the last index, so removal there fails.
  EXPECT_FALSE(b.RemoveAt(b.Count()));
  EXPECT_TRUE(b.RemoveAt(0));
  EXPECT_EQ(b.At(0), &items[0]);
  EXPECT_TRUE(b.RemoveItem(&items[8]));
  EXPECT_FALSE(b.RemoveItem(&items[8]));
  // Clear frees the storage (capacity 0), but the next Append grows back to the initial capacity
  // of 2.
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_TRUE(b.Append(&v));
  EXPECT_EQ(b.Capacity(), 2);  // the initial capacity is kept
}

TEST(ToolDynArray, GrowthFailureLeavesArray) {
  testutil::AllocationGuard guard;
  GeToolDynArray a(1, 0);
  int x = 0;
  ASSERT_TRUE(a.Append(&x));
  // The next allocation fails, so growing from 1 to 2 fails and the count and capacity stay as
  // they were.
  test_hooks::FailAllocationAfter(0);
  EXPECT_FALSE(a.Append(&x));
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a.Capacity(), 1);
}

TEST(CDynArray, EnsureSpaceAndFill) {
  testutil::AllocationGuard guard;
  CDynArray<int*> arr;
  int fill = 0;
  int* fillPtr = &fill;
  // Slots that EnsureSpace creates are filled with this value, here the pointer &fill.
  arr.SetFillValue(&fillPtr);
  ASSERT_TRUE(arr.EnsureSpace(5, 2, false));
  EXPECT_EQ(arr.Capacity(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(arr[i], &fill);
  const Int64 before = test_hooks::AllocationCount();
  // The count is 0 and the capacity 5, so room for 3 needs no allocation.
  EXPECT_TRUE(arr.EnsureSpace(3, 10, true));  // enough room: nothing allocated
  EXPECT_EQ(test_hooks::AllocationCount(), before);
  arr.SetCount(5);
  // All 5 slots are in use, so the array grows by the 10 extra slots to 15, and the ten new slots
  // take the fill value.
  ASSERT_TRUE(arr.EnsureSpace(1, 10, true));
  EXPECT_EQ(arr.Capacity(), 15);
  for (int i = 5; i < 15; ++i) EXPECT_EQ(arr[i], &fill);
  test_hooks::FailAllocationAfter(0);
  // A failed allocation leaves the capacity at 15.
  EXPECT_FALSE(arr.EnsureSpace(100, 0, true));
  EXPECT_EQ(arr.Capacity(), 15);
  arr.Clear();
  EXPECT_EQ(arr.Count(), 0);
  EXPECT_EQ(arr.Capacity(), 0);
  // Clear also drops the fill value.
  EXPECT_EQ(arr.FillValue(), nullptr);
  CDynArray<int> a2;
  ASSERT_TRUE(a2.Append(1));
  EXPECT_EQ(a2.Capacity(), 20);  // at least 20 slots at a time
  CDynArray<int> b2;
  // Swap exchanges contents: the one element moves to b2 and a2 is left empty.
  a2.Swap(b2);
  EXPECT_EQ(a2.Count(), 0);
  EXPECT_EQ(b2.Count(), 1);
}

namespace {
struct Layer {
  int id;
};
int g_layersFreed = 0;
// Supplies the element hooks. NewElement builds a Layer whose id is the kind, and FreeElement
// counts the free and deletes the layer.
class Layers : public CDynObjectArray<Layer> {
 public:
  // Frees whatever is still held. After the explicit FreeAll in the test there is nothing left to
  // free.
  ~Layers() override { FreeAll(); }
  void FreeElement(Layer** place) override {
    ++g_layersFreed;
    DeleteObject(*place);
  }
  Layer* NewElement(Int32 kind) override { return NewObject<Layer>(Layer{kind}); }
  bool Add(Int32 kind) {
    Layer* l = NewElement(kind);
    if (l == nullptr) return false;
    // If the append fails, the new layer is deleted here because no array owns it.
    if (!elements_.Append(l)) {
      DeleteObject(l);
      return false;
    }
    return true;
  }
};
}  // namespace

TEST(CDynObjectArray, FreeAll) {
  g_layersFreed = 0;
  Layers layers;
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(layers.Add(i));
  EXPECT_EQ(layers.Count(), 25);
  EXPECT_EQ(layers.At(24)->id, 24);
  layers.FreeAll();
  EXPECT_EQ(g_layersFreed, 25);
  EXPECT_EQ(layers.Count(), 0);
  EXPECT_EQ(layers.Elements().Capacity(), 0);
  EXPECT_EQ(layers.Elements().FillValue(), nullptr);
  // The base class's element hooks do nothing: NewElement gives nullptr and WriteElement gives
  // false.
  CDynObjectArray<Layer> base;
  EXPECT_EQ(base.NewElement(1), nullptr);
  EXPECT_FALSE(base.WriteElement(nullptr, nullptr));
}
