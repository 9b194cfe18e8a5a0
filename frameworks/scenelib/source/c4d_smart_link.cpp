/*
 * Keeps links between nodes as cells hung in a goal's list instead of as pointers, and carries
 * them through copies and files. A BaseLink owns at most one GeAliasXLink cell, and attaching it
 * inserts that cell into the GoalLinkList its GeAliasGoal makes on demand. The target is found
 * back through cell, list, goal and the goal's owner. Reading and copying go through a TransArray
 * sorted by identity: links first wait on an entry's placeholder goal, RegisterGoal moves them
 * onto the real goal, and Resolve frees the entries. The handlers registered at the end expose
 * these operations to the value variant.
 */
#include "c4d_smart_link.h"

#include <cstring>
#include <utility>

#include "c4d_apphooks.h"
#include "c4d_baselist.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

namespace {
// Read compares the first six bytes of a block against these tags; a block with another tag gives
// identity 0 (goal) or leaves the link untouched.
constexpr char kGoalTag[6] = {'a', 'g', 'o', 'a', 'l', '1'};
constexpr char kLinkTag[6] = {'a', 'l', 'i', 'a', 's', '2'};
constexpr Int64 kSmallBlock = 64;  // goal and link blocks up to this size are read on the stack

// Identities travel in the writer's native little-endian order.
void PutIdentity(UInt8* out, UInt64 identity) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  identity = __builtin_bswap64(identity);
#endif
  // memcpy lets the identity sit at the unaligned offset 6 of a byte block.
  std::memcpy(out, &identity, 8);
}
UInt64 GetIdentity(const UInt8* in) {
  UInt64 v;
  std::memcpy(&v, in, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}
}  // namespace

// --- cells and goal lists --------------------------------------------------------------------------

GeAliasXLink::~GeAliasXLink() {
  // Removing the cell from its goal's list here means the list never keeps a cell whose link is
  // gone.
  Remove();
  list = nullptr;
}

void GoalLinkList::Free(GoalLinkList*& list) {
  if (list == nullptr) return;
  while (!list->cells.IsEmpty()) {
    auto* cell = static_cast<GeAliasXLink*>(list->cells.First());
    // The back-pointer is cleared before unlinking so the owning link's TargetGoal answers null
    // rather than reaching a freed list.
    cell->list = nullptr;
    cell->Remove();
  }
  DeleteObject(list);
}

// --- GeAliasGoal ---------------------------------------------------------------------------------------

GeAliasGoal::~GeAliasGoal() { FreeLinks(); }

// A list left empty after all its links were cleared counts as unlinked, so such a goal gets
// identity 0 in copies and files.
Bool GeAliasGoal::IsLinked() const { return list_ != nullptr && !list_->cells.IsEmpty(); }

Int32 GeAliasGoal::LinkCount() const { return list_ != nullptr ? list_->cells.Count() : 0; }

GoalLinkList* GeAliasGoal::EnsureList() {
  if (list_ == nullptr) {
    list_ = NewObject<GoalLinkList>();
    // The back-pointer is what lets BaseLink::TargetGoal go from cell to list to goal.
    if (list_ != nullptr) list_->goal = this;
  }
  return list_;
}

void GeAliasGoal::MoveLinksTo(GeAliasGoal* other) {
  // Moving into its own list would put each first cell back at the end, so the list would never
  // empty.
  if (list_ == nullptr || other == nullptr || other == this) return;
  GoalLinkList* target = other->EnsureList();
  while (target != nullptr && !list_->cells.IsEmpty()) {
    auto* cell = static_cast<GeAliasXLink*>(list_->cells.First());
    cell->Remove();
    target->cells.InsertLast(cell);
    cell->list = target;
  }
  FreeLinks();  // cells that could not move (no memory) are left hanging nowhere
}

UInt64 GeAliasGoal::MemoryIdentity() const {
  // The list's address is unique while the list lives; 0 is the value Rebind and RegisterGoal read
  // as "no target".
  return IsLinked() ? static_cast<UInt64>(reinterpret_cast<uintptr_t>(list_)) : 0;
}

UInt64 GeAliasGoal::FileIdentity(HyperFile* file) const {
  if (!IsLinked() || file == nullptr) return 0;
  // The first request from a given file draws the next counter; later requests for the same file
  // return the stored one, so a goal and every link to it write the same number.
  if (list_->fileSerial != file->Serial()) {
    list_->fileSerial = file->Serial();
    list_->fileIdentity = file->NextAliasIdentity();
  }
  return list_->fileIdentity;
}

void GeAliasGoal::RegisterCopy(GeAliasGoal* destination, AliasTranslation* translation) const {
  if (destination == nullptr || translation == nullptr || translation->table == nullptr) return;
  // Keyed by MemoryIdentity, matching CopyInto, which passes the source goal's MemoryIdentity to
  // Rebind.
  translation->table->RegisterGoal(MemoryIdentity(), destination);
}

Bool GeAliasGoal::Write(HyperFile* file) const {
  if (file == nullptr) return false;
  // Six tag bytes followed by the eight identity bytes.
  UInt8 block[14];
  std::memcpy(block, kGoalTag, 6);
  PutIdentity(block + 6, FileIdentity(file));
  file->WriteMemory(block, 14);
  return true;
}

Bool GeAliasGoal::Read(HyperFile* file) {
  if (file == nullptr) return false;
  UInt8 local[kSmallBlock];
  UInt8* bytes = nullptr;
  Int64 size = 0;
  // The block lands in the stack buffer when it fits, otherwise in memory that is freed below when
  // bytes is not local.
  if (!file->ReadMemoryInto(local, sizeof local, &bytes, &size)) return false;
  UInt64 identity = 0;
  if (size == 14 && bytes != nullptr && std::memcmp(bytes, kGoalTag, 6) == 0) identity = GetIdentity(bytes + 6);
  if (bytes != local) FreeMemory(bytes);
  AliasTranslation* translation = file->GetAliasTranslation();
  // Registering even identity 0 matters: RegisterGoal first drops any links this goal already had.
  if (translation != nullptr && translation->table != nullptr) translation->table->RegisterGoal(identity, this);
  return true;
}

// --- BaseLink --------------------------------------------------------------------------------------------

BaseLink::BaseLink(const BaseLink& other) {
  ReportAssertion(375, "c4d_smart_link");
  // The cast is needed only because CopyInto is not const; it reads the source's cell and path and
  // changes only the destination.
  const_cast<BaseLink&>(other).CopyInto(this, nullptr);
}

BaseLink::~BaseLink() {
  // Deleting the cell runs ~GeAliasXLink, which unhooks it from its goal's list.
  DeleteObject(cell_);
  DeleteObject(path_);
}

void BaseLink::Swap(BaseLink& other) {
  // Swapping the cell pointers carries each link's place in its goal's list along; no list has to
  // change, since lists hold cells and not links.
  std::swap(path_, other.path_);
  std::swap(cell_, other.cell_);
  std::swap(ownerValue_, other.ownerValue_);
}

BaseLink* BaseLink::Allocate() { return NewObject<BaseLink>(); }

void BaseLink::Destroy(BaseLink*& link) { DeleteObject(link); }

BaseLink* BaseLink::Duplicate(AliasTranslation* translation) {
  BaseLink* copy = NewObject<BaseLink>();
  if (copy != nullptr) CopyInto(copy, translation);
  return copy;
}

GeAliasXLink* BaseLink::EnsureCell() {
  if (cell_ == nullptr) {
    cell_ = NewObject<GeAliasXLink>();
    // The owner value is copied into the cell only when the cell is made.
    if (cell_ != nullptr) cell_->ownerValue = ownerValue_;
  }
  return cell_;
}

Bool BaseLink::AttachTo(GeAliasGoal* goal) {
  if (goal == nullptr) {
    Clear();
    return true;
  }
  GeAliasXLink* cell = EnsureCell();
  if (cell == nullptr) return false;
  // A cell hangs in at most one list, so it leaves its old goal before joining the new one.
  cell->Remove();
  cell->list = nullptr;
  GoalLinkList* list = goal->EnsureList();
  // On failure the cell stays in no list and the link answers no target.
  if (list == nullptr) return false;
  list->cells.InsertFirst(cell);
  cell->list = list;
  return true;
}

Bool BaseLink::SetTarget(BaseList2D* node) {
  if (node == nullptr) {
    Clear();
    return true;
  }
  return AttachTo(&node->Goal());
}

GeAliasGoal* BaseLink::TargetGoal() const {
  return (cell_ != nullptr && cell_->list != nullptr) ? cell_->list->goal : nullptr;
}

BaseList2D* BaseLink::GetTarget() const {
  const GeAliasGoal* goal = TargetGoal();
  // Unlike GetTargetVia, a goal that is no longer alive yields no target even while the cell still
  // hangs in its list.
  if (goal == nullptr || !goal->IsAlive()) return nullptr;
  GeListNode* owner = goal->Owner();
  if (owner == nullptr || !owner->IsBaseList()) return nullptr;
  return static_cast<BaseList2D*>(owner);
}

void BaseLink::Clear() { DeleteObject(cell_); }

Bool BaseLink::SetPath(const Utf16String& path) {
  if (path_ == nullptr) {
    path_ = NewObject<Utf16String>();
    if (path_ == nullptr) return false;
  }
  path_->Assign(path);
  // A stored copy shorter than the source is taken as a failed assignment.
  return path_->Length() == path.Length();
}

BaseList2D* BaseLink::GetTargetVia(BaseDocument* document, Int32 type) const {
  (void)document;
  const GeAliasGoal* goal = TargetGoal();
  if (goal == nullptr) return nullptr;
  GeListNode* owner = goal->Owner();
  if (owner == nullptr || !owner->IsBaseList()) return nullptr;
  // No link of this system has a path: the moves through generated objects do not arise.
  if (type != 0 && !owner->IsOfType(type)) return nullptr;
  return static_cast<BaseList2D*>(owner);
}

void BaseLink::CopyInto(BaseLink* destination, AliasTranslation* translation) {
  if (destination == nullptr || destination == this) return;
  // With a translation the destination goes through the identity's entry, so it ends on the goal
  // that stands for that identity in the copy; without one it hangs on the same goal as this link.
  if (translation != nullptr) {
    GeAliasGoal* goal = TargetGoal();
    destination->Rebind(goal != nullptr ? goal->MemoryIdentity() : 0, translation, goal);
  } else {
    destination->Clear();
    if (cell_ != nullptr && cell_->list != nullptr) destination->AttachTo(cell_->list->goal);
  }
  // The destination's path is always replaced, so a source without a path leaves it without one.
  DeleteObject(destination->path_);
  if (HasPath()) destination->SetPath(*path_);
}

void BaseLink::Rebind(UInt64 identity, AliasTranslation* translation, GeAliasGoal* sourceGoal) {
  if (translation == nullptr || translation->table == nullptr) return;
  // Table-less calls return before this, leaving the link as it was; identity 0 leaves it cleared.
  Clear();
  if (identity == 0) return;
  // Until RegisterGoal runs for this identity the entry's current link hangs on its placeholder. A
  // link read before its goal attaches there, and when the goal's Read registers, MoveLinksTo
  // carries this link with the placeholder's other cells onto the real goal.
  TransEntry* entry = translation->table->FindOrCreate(identity, nullptr, nullptr);
  if (entry == nullptr) return;
  GeAliasGoal* goal = entry->current.TargetGoal();
  if (goal == nullptr) {
    ReportAssertion(930, "c4d_smart_link");
    return;
  }
  AttachTo(goal);
  if (sourceGoal != nullptr) {
    // The last caller decides which source goal the entry remembers; Resolve may move waiting
    // links back onto it.
    entry->source.AttachTo(sourceGoal);
  } else {
    entry->source.Clear();
  }
}

// Layout: six tag bytes, eight identity bytes, then, only with a path, a four-byte length n and n
// encoded bytes. Without a path the size is 14, with a path 18 + n; a path encoding to 5 bytes
// gives 23 and needs capacity 24 for the terminator.
Int64 BaseLink::EncodeBlock(HyperFile* file, UInt8* out, Int64 capacity) const {
  const Int32 n = HasPath() ? path_->EncodedLength(kEncodingCodeTable) : 0;
  const Int64 size = n > 0 ? 18 + static_cast<Int64>(n) : 14;
  // The path is encoded with its terminator: one byte of room beyond the block.
  if (n < 0 || size + (n > 0 ? 1 : 0) > capacity) return 0;
  const GeAliasGoal* goal = TargetGoal();
  std::memcpy(out, kLinkTag, 6);
  PutIdentity(out + 6, goal != nullptr ? goal->FileIdentity(file) : 0);
  if (n > 0) {
    // The length is stored most significant byte first, unlike the identity.
    out[14] = static_cast<UInt8>(static_cast<UInt32>(n) >> 24);
    out[15] = static_cast<UInt8>(static_cast<UInt32>(n) >> 16);
    out[16] = static_cast<UInt8>(static_cast<UInt32>(n) >> 8);
    out[17] = static_cast<UInt8>(static_cast<UInt32>(n));
    path_->EncodeTo(reinterpret_cast<char*>(out + 18), n + 1, kEncodingCodeTable);
  }
  return size;
}

Bool BaseLink::Write(HyperFile* file) const {
  if (file == nullptr) return false;
  const Int32 n = HasPath() ? path_->EncodedLength(kEncodingCodeTable) : 0;
  if (n < 0) return false;
  // The block is put together on the stack; only a long path needs a buffer of its own.
  UInt8 local[256];
  // 18 header bytes, n path bytes and the terminator. Paths up to 237 encoded bytes fit the
  // 256-byte stack buffer; without a path, 19 bytes are enough.
  const Int64 capacity = static_cast<Int64>(n) + 19;
  UInt8* block = capacity <= static_cast<Int64>(sizeof local) ? local : static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(capacity)));
  if (block == nullptr) return false;
  const Int64 size = EncodeBlock(file, block, capacity);
  file->WriteMemory(block, size);
  if (block != local) FreeMemory(block);
  return true;
}

Bool BaseLink::Read(HyperFile* file) {
  if (file == nullptr) return false;
  UInt8 local[kSmallBlock];
  UInt8* bytes = nullptr;
  Int64 size = 0;
  if (!file->ReadMemoryInto(local, sizeof local, &bytes, &size)) return false;
  bool ok = true;
  // Blocks shorter than 14 bytes or with another tag are skipped and the link keeps its old state,
  // still returning true.
  if (size >= 14 && bytes != nullptr && std::memcmp(bytes, kLinkTag, 6) == 0) {
    Rebind(GetIdentity(bytes + 6), file->GetAliasTranslation(), nullptr);
    if (size >= 18) {
      const Int32 n = static_cast<Int32>((static_cast<UInt32>(bytes[14]) << 24) | (static_cast<UInt32>(bytes[15]) << 16) |
                                         (static_cast<UInt32>(bytes[16]) << 8) | bytes[17]);
      // A length with its top bit set reads as negative and, like one longer than the bytes left,
      // leaves the path unchanged.
      if (n >= 0 && n <= size - 18) {
        Utf16String path;
        path.SetFromText(reinterpret_cast<const char*>(bytes + 18), n, kEncodingCodeTable);
        // A decoded length other than n is reported as a memory failure.
        if (path.Length() != n || !SetPath(path)) {
          file->SetError(kHfErrorOutOfMemory);
          ok = false;
        }
      }
    }
  }
  if (bytes != local) FreeMemory(bytes);
  return ok;
}

// --- translation ---------------------------------------------------------------------------------------------

TransArray::~TransArray() { FreeEntries(); }

// Bisection over ascending unsigned identities; FindOrCreate keeps that order by inserting at the
// bisection's end point.
TransEntry* TransArray::Find(UInt64 identity) const {
  Int32 lo = 0;
  Int32 hi = Count();
  while (lo < hi) {
    const Int32 mid = lo + (hi - lo) / 2;
    const UInt64 v = EntryAt(mid)->identity;
    if (v == identity) return EntryAt(mid);
    if (v < identity) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

TransEntry* TransArray::FindOrCreate(UInt64 identity, Bool* created, Int32* index) {
  if (created != nullptr) *created = false;
  Int32 lo = 0;
  Int32 hi = Count();
  while (lo < hi) {
    const Int32 mid = lo + (hi - lo) / 2;
    const UInt64 v = EntryAt(mid)->identity;
    if (v == identity) {
      if (index != nullptr) *index = mid;
      return EntryAt(mid);
    }
    if (v < identity) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // lo is now the insertion point: for identities {2, 5, 9} and 7, mid 1 gives 5 < 7 so lo = 2,
  // mid 2 gives 9 > 7 so hi = 2, and 7 goes before 9.
  TransEntry* entry = NewObject<TransEntry>();
  if (entry == nullptr) return nullptr;
  entry->identity = identity;
  // The entry stands for its identity through the placeholder until a real goal is registered; if
  // either step fails the whole entry is dropped.
  if (!entry->current.AttachTo(&entry->placeholder) || !InsertAt(entry, lo)) {
    DeleteObject(entry);
    return nullptr;
  }
  if (created != nullptr) *created = true;
  if (index != nullptr) *index = lo;
  return entry;
}

void TransArray::RegisterGoal(UInt64 identity, GeAliasGoal* goal) {
  if (goal == nullptr) return;
  // The goal takes over the identity, so any incoming links it had before are dropped first.
  goal->FreeLinks();
  if (identity == 0) return;
  TransEntry* entry = FindOrCreate(identity, nullptr, nullptr);
  if (entry == nullptr) return;
  GeAliasGoal* current = entry->current.TargetGoal();
  if (current == nullptr) {
    ReportAssertion(881, "c4d_smart_link");
    return;
  }
  // The placeholder's cells, entry->current among them, move onto the goal, so later Rebinds of
  // this identity attach directly to it. If another goal held the identity, its links move over
  // the same way.
  if (current != goal) current->MoveLinksTo(goal);
}

void TransArray::Resolve(Bool keepOutsideLinks) {
  for (Int32 i = 0; i < Count(); ++i) {
    TransEntry* entry = EntryAt(i);
    GeAliasGoal* current = entry->current.TargetGoal();
    if (current == nullptr) continue;
    // An entry whose current hangs on a real goal that still has links was resolved; only entries
    // still waiting on the placeholder go further.
    if (current != &entry->placeholder && current->IsLinked()) continue;
    if (!keepOutsideLinks) continue;
    GeAliasGoal* source = entry->source.TargetGoal();
    // Links that waited on the placeholder point outside the copied set; they move back onto the
    // source node's goal, so copies keep pointing at the original node.
    if (source != nullptr && source->IsLinked()) entry->placeholder.MoveLinksTo(source);
  }
  // Destroying the entries frees the placeholders, so links still waiting on them end with no
  // target.
  FreeEntries();
}

void TransArray::FreeEntries() {
  for (Int32 i = 0; i < Count(); ++i) {
    TransEntry* entry = EntryAt(i);
    DeleteObject(entry);
  }
  Clear();
}

AliasTranslation::~AliasTranslation() { DeleteObject(table); }

Bool AliasTranslation::Create(AliasTranslation* holder) {
  if (holder == nullptr) return false;
  // Any earlier table and its entries are dropped.
  DeleteObject(holder->table);
  holder->table = NewObject<TransArray>();
  return holder->table != nullptr;
}

void AliasTranslation::Resolve(Bool keepOutsideLinks) {
  if (table != nullptr) table->Resolve(keepOutsideLinks);
}

// --- the value variant's link operations -----------------------------------------------------------------------

namespace {
void RegisterLinks() {
  LinkHandlers h;
  h.make = []() { return BaseLink::Allocate(); };
  h.duplicate = [](const BaseLink* link, AliasTranslation* translation) {
    // Duplicate is not const, hence the cast.
    return const_cast<BaseLink*>(link)->Duplicate(translation);
  };
  h.destroy = [](BaseLink* link) { BaseLink::Destroy(link); };
  h.setTarget = [](BaseLink* link, BaseList2D* node) { return link->SetTarget(node); };
  h.target = [](const BaseLink* link) { return link->GetTarget(); };
  h.write = [](const BaseLink* link, HyperFile* file) { return link->Write(file); };
  h.read = [](BaseLink* link, HyperFile* file) { return link->Read(file); };
  h.encode = [](const BaseLink* link, HyperFile* file, UInt8* out, Int64 capacity) {
    return link->EncodeBlock(file, out, capacity);
  };
  RegisterLinkHandlers(h);
}
const ModelRegistration kLinks(&RegisterLinks);
}  // namespace

}  // namespace scenelib
