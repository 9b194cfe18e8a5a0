/*
 * Tests the host SDK's value type GeData and the keyed container BaseContainer that stores GeData
 * entries. GeData carries a numeric kind with its value; the tests pin the kind ids, conversions
 * between kinds, copy and move behaviour and a size limit. BaseContainer keeps entries in
 * insertion order and allows duplicate ids. It returns defaults for missing or wrongly typed keys
 * and keeps entry addresses stable across inserts, removals, copies and moves. The last tests
 * cover assignments whose source lives inside the value being overwritten: these must neither read
 * freed data nor build a container that owns itself.
 */
#include <gtest/gtest.h>

#include "c4d.h"
#include "kirvo_host.h"

namespace {
// A minimal custom data type. Clone copies the scale, and IsEqual is true only when the other
// value is also a Unit with the same scale.
class Unit : public CustomDataType
{
public:
  explicit Unit(Float s) : scale(s) {}
  CustomDataType* Clone() const override { return new Unit(scale); }
  Bool IsEqual(const CustomDataType& o) const override
  {
    const Unit* u = dynamic_cast<const Unit*>(&o);
    return u && u->scale == scale;
  }
  Float scale;
};
}  // namespace

TEST(GeData, KindsAndIds)
{
  EXPECT_EQ(GeData().GetType(), 0);
  // These checks fix the numeric kind ids. Bool has no kind of its own and is stored as an Int32.
  EXPECT_EQ(GeData(Int32(3)).GetType(), 15);
  EXPECT_EQ(GeData(2.5).GetType(), 19);
  EXPECT_EQ(GeData(Vector(1, 2, 3)).GetType(), 23);
  EXPECT_EQ(GeData(String("x")).GetType(), 130);
  EXPECT_EQ(GeData(Filename("x")).GetType(), 131);
  EXPECT_EQ(GeData(true).GetType(), 15);  // Bool is stored as Int32
  EXPECT_EQ(GeData(Int64(5)).GetType(), DA_LLONG);
  EXPECT_EQ(GeData(BaseContainer(7)).GetType(), DA_CONTAINER);
  // A custom value takes the kind id passed with it.
  EXPECT_EQ(GeData(200000275, Unit(2.0)).GetType(), 200000275);
}

TEST(GeData, Conversions)
{
  // Converting a Float to Int32 truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  EXPECT_EQ(GeData(2.9).GetInt32(), 2);
  EXPECT_EQ(GeData(-2.9).GetInt32(), -2);
  EXPECT_EQ(GeData(Int32(4)).GetFloat(), 4.0);
  EXPECT_TRUE(GeData(Int32(4)).GetBool());
  // Strings are not parsed: "1" reads as false and 0, and a number asked for as text gives an
  // empty string.
  EXPECT_FALSE(GeData(String("1")).GetBool());
  EXPECT_EQ(GeData(String("1")).GetInt32(), 0);
  EXPECT_TRUE(GeData(Int32(1)).GetString().IsEmpty());
  EXPECT_EQ(GeData(Vector(1, 2, 3)).GetVector(), Vector(1, 2, 3));
  GeData c(200000275, Unit(2.0));
  ASSERT_NE(c.GetCustomDataType(200000275), nullptr);
  EXPECT_EQ(static_cast<const Unit*>(c.GetCustomDataType(200000275))->scale, 2.0);
  // Asking for the custom value under a different kind id gives nullptr.
  EXPECT_EQ(c.GetCustomDataType(1000481), nullptr);
  GeData copy = c;
  EXPECT_EQ(copy, c);
  EXPECT_NE(GeData(200000275, Unit(3.0)), c);
}

// A value is a kind and a number, with the larger kinds behind one pointer: containers of many
// numbers stay small. Every kind keeps its value through copies, moves and reassignment.
TEST(GeData, EveryKindCopiesMovesAndStaysSmall)
{
  // This size bound holds only because the larger kinds (matrix, string, filename, container,
  // custom) sit behind one pointer.
  EXPECT_LE(sizeof(GeData), 24u);
  BaseContainer sub(9);
  sub.SetString(1, String("inner"));
  Matrix m;
  m.off = Vector(1, 2, 3);
  int marker = 0;
  const GeData values[] = {GeData(), GeData(Int32(-3)), GeData(Int64(1) << 40), GeData(0.25), GeData(Vector(1, 2, 3)),
                           GeData(m), GeData(String("text")), GeData(Filename("a/b.png")), GeData(sub),
                           GeData(200000275, Unit(2.0))};
  for (const GeData& v : values) {
    GeData copy(v);
    EXPECT_EQ(copy, v) << v.GetType();
    GeData moved(std::move(copy));
    EXPECT_EQ(moved, v) << v.GetType();
    // A moved-from GeData must become nil rather than keep a reference to the moved payload.
    EXPECT_TRUE(copy.IsNil()) << v.GetType();
    // Assigns every kind over every other kind, so each pairing of old and new payload is covered.
    for (const GeData& other : values) {
      GeData target(other);
      target = v;
      EXPECT_EQ(target, v) << other.GetType() << " := " << v.GetType();
    }
    GeData self(v);
    // Self-assignment must leave the value intact, so the old payload cannot be dropped before it
    // is read.
    self = static_cast<const GeData&>(self);
    EXPECT_EQ(self, v) << v.GetType();
  }
  GeData p;
  p.SetVoid(&marker);
  EXPECT_EQ(p.GetVoid(), &marker);
  EXPECT_EQ(GeData(sub).GetContainer()->GetString(1), String("inner"));
  EXPECT_EQ(GeData(m).GetMatrix().off, Vector(1, 2, 3));
  EXPECT_EQ(GeData(Filename("a/b.png")).GetFilename(), Filename("a/b.png"));
  // A value set from its own text keeps it.
  GeData t(String("same"));
  // The argument here comes from the very value being set, and the setter must allow that.
  t.SetString(t.GetString());
  EXPECT_EQ(t.GetString(), String("same"));
}

TEST(BaseContainer, TypedGetSetWithDefaults)
{
  BaseContainer bc(1027288);
  EXPECT_EQ(bc.GetId(), 1027288);
  bc.SetInt32(12405, 3);
  bc.SetFloat(12381, 0.5);
  bc.SetBool(12601, true);
  bc.SetString(1000, String("name"));
  bc.SetFilename(1001, Filename("/a/b.KIRVO"));
  bc.SetVector(12605, Vector(1, 2, 3));
  EXPECT_EQ(bc.GetInt32(12405), 3);
  // A missing id returns the given default, here -5.
  EXPECT_EQ(bc.GetInt32(99, -5), -5);
  EXPECT_EQ(bc.GetFloat(12381), 0.5);
  // Numeric kinds convert on read: the Int32 3 at id 12405 reads as the Float 3.0.
  EXPECT_EQ(bc.GetFloat(12405), 3.0);
  EXPECT_TRUE(bc.GetBool(12601));
  EXPECT_TRUE(bc.GetBool(99, true));
  EXPECT_EQ(bc.GetString(1000).GetUtf8(), "name");
  EXPECT_EQ(bc.GetString(12405, String("def")).GetUtf8(), "def");  // wrong kind -> default
  EXPECT_EQ(bc.GetFilename(1001).GetUtf8(), "/a/b.KIRVO");
  EXPECT_EQ(bc.GetVector(12605), Vector(1, 2, 3));
  // Six distinct ids were set, so there are six entries.
  EXPECT_EQ(bc.GetCount(), 6);
  bc.SetInt32(12405, 4);  // replace keeps the position
  EXPECT_EQ(bc.GetIndexId(0), 12405);
  EXPECT_EQ(bc.GetInt32(12405), 4);
  EXPECT_EQ(bc.GetCount(), 6);
  EXPECT_TRUE(bc.RemoveData(12405));
  EXPECT_FALSE(bc.RemoveData(12405));
  // Removing the first entry shifts the rest down, so 12381 is now at index 0. An index out of
  // range gives NOTOK and nullptr.
  EXPECT_EQ(bc.GetIndexId(0), 12381);
  EXPECT_EQ(bc.GetIndexId(99), NOTOK);
  EXPECT_EQ(bc.GetIndexData(99), nullptr);
}

TEST(BaseContainer, SubContainersAndCopies)
{
  BaseContainer inner(5);
  inner.SetInt32(1, 11);
  BaseContainer outer;
  outer.SetContainer(1002, inner);
  BaseContainer* in = outer.GetContainerInstance(1002);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->GetId(), 5);
  in->SetInt32(2, 22);
  // GetContainerInstance returns the stored sub-container itself, so an edit through it shows in
  // outer.
  EXPECT_EQ(outer.GetContainer(1002).GetInt32(2), 22);
  EXPECT_EQ(inner.GetInt32(2), 0);  // stored as a copy
  // A missing sub-container reads as an empty container by value, but as nullptr by instance.
  EXPECT_EQ(outer.GetContainer(9).GetCount(), 0);
  EXPECT_EQ(outer.GetContainerInstance(9), nullptr);
  BaseContainer copy(outer);
  EXPECT_EQ(copy, outer);
  // Copies are deep: editing the copy's sub-container leaves outer untouched, so the two now
  // differ.
  copy.GetContainerInstance(1002)->SetInt32(2, 23);
  EXPECT_NE(copy, outer);
  // GetClone returns a heap copy that the caller must delete.
  BaseContainer* clone = outer.GetClone();
  EXPECT_EQ(*clone, outer);
  delete clone;
}

TEST(BaseContainer, DuplicateKeysAndInsertAfter)
{
  BaseContainer menu;
  GeData* a = menu.InsData(3, GeData(String("A")));
  // InsData appends even when the id already exists, and a lookup by id finds the first entry with
  // it.
  menu.InsData(3, GeData(String("B")));
  EXPECT_EQ(menu.GetCount(), 2);
  EXPECT_EQ(menu.GetString(3).GetUtf8(), "A");  // first of the key
  // InsDataAfter places the new entry directly after the anchor, here at index 1, and returns its
  // address.
  GeData* x = menu.InsDataAfter(5, GeData(String("X")), a);
  EXPECT_EQ(menu.GetIndexId(1), 5);
  EXPECT_EQ(menu.FindIndex(x), 1);
  EXPECT_EQ(a->GetString().GetUtf8(), "A");  // addresses stay valid
  GeData other;
  // An anchor that is not in this container, or a nullptr anchor, makes the entry go at the end:
  // index 3, then index 4.
  menu.InsDataAfter(2, GeData(Int32(1)), &other);  // not ours -> end
  EXPECT_EQ(menu.GetIndexId(3), 2);
  menu.InsDataAfter(4, GeData(String("T")), nullptr);
  EXPECT_EQ(menu.GetIndexId(4), 4);
  EXPECT_TRUE(menu.RemoveIndex(0));
  // With the first "A" removed, the "B" entry is now the first with id 3.
  EXPECT_EQ(menu.GetString(3).GetUtf8(), "B");
  menu.FlushAll();
  EXPECT_EQ(menu.GetCount(), 0);
}

TEST(BaseContainer, CopiedEntriesStayPutAndGoOneByOne)
{
  BaseContainer source;
  // Forty entries of three kinds: vectors where i % 4 == 0, strings where i % 4 == 1, and Int32
  // otherwise.
  for (Int32 i = 0; i < 40; ++i) {
    if (i % 4 == 0) source.SetVector(i, Vector(i, 1, 2));
    else if (i % 4 == 1) source.SetString(i, String("text ") + String::IntToString(i));
    else source.SetInt32(i, i);
  }
  BaseContainer copy(source);
  ASSERT_EQ(copy, source);
  GeData* kept = copy.GetDataPointer(17);
  // Entries of the copy go in any order, others come between them, and what stays keeps its place.
  for (Int32 i = 0; i < 40; i += 3) EXPECT_TRUE(copy.RemoveData(i));
  copy.InsDataAfter(100, GeData(Int32(7)), kept);
  copy.SetString(101, String("added"));
  // Entry 17 is a string (17 % 4 == 1), and it keeps its address through all the removals and
  // inserts.
  EXPECT_EQ(copy.GetDataPointer(17), kept);
  EXPECT_EQ(kept->GetString().GetUtf8(), "text 17");
  BaseContainer second;
  second = copy;  // a copy of a copy
  // The move hands over the entries themselves, so the pointer taken from copy is still valid in
  // moved.
  BaseContainer moved(std::move(copy));
  EXPECT_EQ(moved, second);
  EXPECT_EQ(moved.GetDataPointer(17), kept);
  while (moved.GetCount() > 0) EXPECT_TRUE(moved.RemoveIndex(moved.GetCount() / 2));
  // second is an independent copy: it keeps ids 100 and 4, lacks the removed id 3, and clearing
  // source does not reach it.
  EXPECT_EQ(second.GetInt32(100), 7);
  EXPECT_EQ(second.GetVector(4), Vector(4, 1, 2));
  EXPECT_FALSE(second.HasData(3));
  source = BaseContainer();
  EXPECT_EQ(second.GetString(101).GetUtf8(), "added");
}

TEST(BaseContainer, LinksResolveWhileTheNodeLives)
{
  kirvo::host::Reset();
  BaseObject* op = BaseObject::Alloc(Onull);
  BaseContainer bc;
  bc.SetLink(1, op);
  EXPECT_EQ(bc.GetLink(1), op);
  BaseObject::Free(op);
  // A link does not keep its node alive: once the node is freed, GetLink returns nullptr.
  EXPECT_EQ(bc.GetLink(1), nullptr);
}

TEST(BaseContainer, ReplacedByAnEntryOfItsOwnSubContainer)
{
  // The source lives inside the value being replaced: it must be taken before the old container goes.
  BaseContainer inner;
  inner.SetString(1, String("kept"));
  inner.SetData(2, GeData(77, Unit(2.5)));
  BaseContainer outer;
  outer.SetContainer(10, inner);
  outer.SetContainer(11, inner);
  BaseContainer* sub = outer.GetContainerInstance(10);
  ASSERT_NE(sub, nullptr);
  // The GeData being copied lives inside entry 10, which this assignment replaces.
  outer.SetData(10, *sub->GetDataPointer(1));
  EXPECT_EQ(outer.GetString(10).GetUtf8(), "kept");
  sub = outer.GetContainerInstance(11);
  ASSERT_NE(sub, nullptr);
  GeData* slot = outer.GetDataPointer(11);
  *slot = std::move(*sub->GetDataPointer(2));
  const Unit* unit = dynamic_cast<const Unit*>(outer.GetCustomDataType(11, 77));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->scale, 2.5);
}

TEST(BaseContainer, MovedIntoItsOwnEntryKeepsNoCycle)
{
  // A container value moved into one of its own entries (at any depth) must not end up owning itself.
  BaseContainer deep;
  deep.SetInt32(5, 9);
  BaseContainer inner;
  inner.SetString(1, String("a"));
  inner.SetContainer(2, deep);
  GeData value(inner);
  // slot lies inside value's own container tree, two levels down.
  GeData* slot = value.GetContainer()->GetContainerInstance(2)->GetDataPointer(5);
  ASSERT_NE(slot, nullptr);
  *slot = std::move(value);
  // The target now holds a copy of the value as it was; the value keeps its container.
  ASSERT_NE(value.GetContainer(), nullptr);
  const BaseContainer* copy = value.GetContainer()->GetContainerInstance(2)->GetContainerInstance(5);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetString(1).GetUtf8(), "a");
  EXPECT_EQ(copy->GetContainerInstance(2)->GetInt32(5), 9);

  // The same for a container moved into one of its own sub-containers.
  BaseContainer outer;
  outer.SetInt32(1, 7);
  outer.SetContainer(2, inner);
  BaseContainer* sub = outer.GetContainerInstance(2);
  *sub = std::move(outer);
  EXPECT_EQ(outer.GetInt32(1), 7);
  ASSERT_NE(outer.GetContainerInstance(2), nullptr);
  EXPECT_EQ(outer.GetContainerInstance(2)->GetInt32(1), 7);
  EXPECT_EQ(outer.GetContainerInstance(2)->GetContainer(2).GetString(1).GetUtf8(), "a");

  // An unrelated move still moves.
  GeData other(inner);
  GeData target;
  // Without any aliasing, the move transfers the container and leaves the source nil.
  target = std::move(other);
  EXPECT_EQ(target.GetContainer()->GetString(1).GetUtf8(), "a");
  EXPECT_TRUE(other.IsNil());
}
