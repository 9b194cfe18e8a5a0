/*
 * Keeps file names as UTF-16 text with a single trailing separator and trailing blanks removed,
 * and lets a FilePath stand for a file held in memory rather than on disk. A memory file lives in
 * a MemoryFileSlot: as a write target it gathers bytes through MemoryChunkBuffer, a growing table
 * of heap chunks that GetChunk hands back in order, and as a read source it points at caller
 * bytes. The kMemoryFileOwns flag decides whether Reset and ReleaseBuffers free the slot's
 * storage. Copying a FilePath shares a write target's slot and gives a read source a non-owning
 * copy in the path's own slot. Component splits accept both slash and backslash.
 */
#include "c4d_filename.h"

#include <cstring>

#include "c4d_memory.h"

namespace scenelib {

namespace {
// Entries added to the chunk table per growth step; MemoryFileSlot::Append also allocates the
// first table with this many cleared entries.
constexpr Int32 kTableStep = 1000;
// Chunk sizes start at kMinChunk and double up to kMaxChunk; a single append larger than that gets
// a chunk rounded up in steps of kMinChunk.
constexpr Int64 kMinChunk = 50000;
constexpr Int64 kMaxChunk = 2000000;

bool IsComponentSeparator(UInt16 u) { return u == '/' || u == '\\'; }

// Removes only spaces at the end: "wood.jpg  " becomes "wood.jpg", while tabs and leading blanks
// stay.
void StripTrailingBlanks(Utf16String& text) {
  Int32 n = text.Length();
  while (n > 0 && text.UnitAt(n - 1) == ' ') --n;
  if (n < text.Length()) text.RemoveRange(n, text.Length() - n);
}

// Index of the last separator of a component split, -1 when none.
Int32 LastSeparator(const Utf16String& text) {
  for (Int32 i = text.Length() - 1; i >= 0; --i) {
    if (IsComponentSeparator(text.UnitAt(i))) return i;
  }
  return -1;
}
}  // namespace

// --- MemoryChunkBuffer -------------------------------------------------------------------------

void MemoryChunkBuffer::ReleaseChunks() {
  // Frees every entry up to the capacity, not just up to currentChunk; unused entries are zero
  // because the table is allocated cleared. Afterwards Append returns false until
  // MemoryFileSlot::Append sets up a new table.
  if (table != nullptr) {
    for (Int32 i = 0; i < tableCapacity; ++i) FreeMemory(table[i].data);
    FreeMemory(table);
  }
  table = nullptr;
  tableCapacity = 0;
  currentChunk = -1;
  used = 0;
  chunkSize = 0;
}

bool MemoryChunkBuffer::Append(const void* bytes, Int64 length) {
  if (table == nullptr) return false;
  // Zero bytes succeed without allocating; a negative length fails without touching the buffer.
  if (length <= 0) return length == 0;
  const UInt8* src = static_cast<const UInt8*>(bytes);
  Int64 remaining = length;
  // The current chunk is first filled to the brim, so every chunk but the last is full and
  // GetChunk can report earlier chunks by their stored size. With no chunk yet, chunkSize is 0 and
  // any nonzero length lands here.
  if (used + remaining > chunkSize) {
    if (currentChunk >= 0) {
      const Int64 fill = chunkSize - used;
      if (fill > 0) {
        std::memcpy(table[currentChunk].data + used, src, static_cast<size_t>(fill));
        src += fill;
        remaining -= fill;
        used += fill;
      }
    }
    if (currentChunk + 1 >= tableCapacity) {
      // Running out of table ids or memory drops every chunk already written, so a failed append
      // leaves an empty buffer, not a partial one.
      if (tableCapacity > INT32_MAX - kTableStep) {
        ReleaseChunks();
        return false;
      }
      const Int32 cap = tableCapacity + kTableStep;
      auto* grown = static_cast<MemoryChunkEntry*>(AllocateMemoryCleared(static_cast<UInt64>(cap) * sizeof(MemoryChunkEntry)));
      if (grown == nullptr) {
        ReleaseChunks();
        return false;
      }
      std::memcpy(grown, table, static_cast<size_t>(tableCapacity) * sizeof(MemoryChunkEntry));
      FreeMemory(table);
      table = grown;
      tableCapacity = cap;
    }
    // Example: chunks of 50000, 100000, 200000 up to 1600000, then 2000000 each. A first append of
    // 120000 bytes starts at 50000 and grows by 50000 to 150000, so the rest always fits in the
    // new chunk.
    Int64 size = currentChunk >= 0 ? table[currentChunk].size * 2 : kMinChunk;
    if (size < kMinChunk) size = kMinChunk;
    if (size > kMaxChunk) size = kMaxChunk;
    while (size < remaining) size += kMinChunk;
    const Int32 next = currentChunk + 1;
    table[next].data = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(size)));
    if (table[next].data == nullptr) {
      ReleaseChunks();
      return false;
    }
    table[next].size = size;
    currentChunk = next;
    used = 0;
    chunkSize = size;
  }
  std::memcpy(table[currentChunk].data + used, src, static_cast<size_t>(remaining));
  used += remaining;
  return true;
}

// --- MemoryFileSlot ----------------------------------------------------------------------------

bool MemoryFileSlot::Append(const void* bytes, Int64 length) {
  // The buffer and its table are created on first use; a table dropped by ReleaseChunks is
  // re-created here.
  if (chunks == nullptr) {
    chunks = NewObject<MemoryChunkBuffer>();
    if (chunks == nullptr) return false;
  }
  if (chunks->table == nullptr) {
    chunks->table = static_cast<MemoryChunkEntry*>(AllocateMemoryCleared(kTableStep * sizeof(MemoryChunkEntry)));
    if (chunks->table == nullptr) return false;
    chunks->tableCapacity = kTableStep;
    chunks->currentChunk = -1;
    chunks->used = 0;
    chunks->chunkSize = 0;
  }
  return chunks->Append(bytes, length);
}

Int32 MemoryFileSlot::ChunkCount() const {
  if (chunks == nullptr || chunks->table == nullptr) return 0;
  return chunks->currentChunk + 1;
}

bool MemoryFileSlot::GetChunk(Int32 index, const UInt8** dataOut, Int64* sizeOut) const {
  if (dataOut != nullptr) *dataOut = nullptr;
  if (sizeOut != nullptr) *sizeOut = 0;
  // A slot that never received bytes reads as a successful empty file: null data, size 0.
  if (chunks == nullptr) return true;
  if (chunks->table == nullptr || index < 0 || index > chunks->currentChunk) return false;
  if (dataOut != nullptr) *dataOut = chunks->table[index].data;
  // The last chunk reports only its used bytes.
  if (sizeOut != nullptr) *sizeOut = index == chunks->currentChunk ? chunks->used : chunks->table[index].size;
  return true;
}

void MemoryFileSlot::ReleaseBuffers() {
  if (chunks != nullptr) {
    chunks->ReleaseChunks();
    DeleteObject(chunks);
  }
  // Storage is freed only when the slot owns it; a read source's caller bytes are left alone.
  if ((modeFlags & kMemoryFileOwns) != 0) {
    FreeMemory(data);
    size = 0;
  }
}

void MemoryFileSlot::Reset() {
  if ((modeFlags & kMemoryFileOwns) != 0) {
    if (chunks != nullptr) {
      chunks->ReleaseChunks();
      DeleteObject(chunks);
    }
    FreeMemory(data);
    size = 0;
  }
  // The mode is cleared whether or not anything was freed.
  modeFlags = 0;
}

// --- FilePath ----------------------------------------------------------------------------------

FilePath::FilePath() = default;

FilePath::FilePath(const Utf16String& text) { SetPathText(text); }

FilePath::FilePath(const FilePath& other) { Assign(other); }

// Only the own slot is reset here; a slot attached from elsewhere is not touched.
FilePath::~FilePath() { own_.Reset(); }

FilePath& FilePath::Assign(const FilePath& other) {
  if (&other == this) return *this;
  if (other.attached_ != nullptr) {
    if ((other.attached_->modeFlags & kMemoryFileWriteTarget) != 0) {
      // A copy names the same write target and never owns it, so no two owners of one chunk
      // buffer arise; the slot's owner releases it.
      attached_ = other.attached_;
    } else {
      // A read source: its four fields into the own slot, without the owns flag.
      own_.Reset();
      own_.modeFlags = other.attached_->modeFlags & ~kMemoryFileOwns;
      own_.size = other.attached_->size;
      own_.data = other.attached_->data;
      own_.chunks = nullptr;
      attached_ = &own_;
    }
  }
  text_.Assign(other.text_);
  return *this;
}

Bool FilePath::IsPresetPath() const {
  // A path attached to a slot with any mode set is never a preset path; otherwise only the text
  // prefix decides.
  if (attached_ != nullptr && attached_->modeFlags != 0) return false;
  static const Utf16String kPreset("preset://", kEncodingCodeTable);
  return text_.Length() >= kPreset.Length() && text_.Substring(0, kPreset.Length()).CompareTo(kPreset) == 0;
}

void FilePath::SetPathText(const Utf16String& text) {
  text_.Assign(text);
  const Int32 n = text_.Length();
  // The lone root "/" stays (on Linux it is a complete path of its own).
  if (n > 1 && text_.UnitAt(n - 1) == kPathSeparator) text_.RemoveRange(n - 1, 1);
  StripTrailingBlanks(text_);
}

void FilePath::SetMemoryWriteTarget(MemoryFileSlot* slot) {
  if (attached_ != nullptr) attached_->ReleaseBuffers();
  attached_ = slot;
  // Owns is set so Reset and ReleaseBuffers free the chunks written to this slot.
  if (slot != nullptr) slot->modeFlags = kMemoryFileWriteTarget | kMemoryFileOwns;
}

void FilePath::SetMemoryReadSource(MemoryFileSlot* slot, const void* data, Int64 size) {
  attached_ = slot;
  if (slot != nullptr) {
    // Reset frees what the slot owned before; the new mode lacks kMemoryFileOwns, so the caller's
    // bytes are referenced in place and must outlive the slot's use.
    slot->Reset();
    slot->modeFlags = kMemoryFileReadSource;
    slot->data = const_cast<void*>(data);
    slot->size = size;
  }
}

FilePath FilePath::DirectoryPart(const FilePath& path) {
  const Int32 at = LastSeparator(path.text_);
  FilePath result;
  // "a/b/c.tif" gives "a/b", "/c.tif" gives the root "/", and "c.tif" gives an empty path. Only
  // text is set, so no memory attachment is carried.
  if (at > 0) {
    result.text_ = path.text_.Prefix(at);
  } else if (at == 0) {
    result.text_ = path.text_.Prefix(1);
  }
  return result;
}

FilePath FilePath::LastComponent(const FilePath& path) {
  const Int32 at = LastSeparator(path.text_);
  FilePath result;
  // "C:\maps\wood.jpg" gives "wood.jpg"; a trailing separator yields an empty component.
  result.text_ = at < 0 ? path.text_ : path.text_.Substring(at + 1, path.text_.Length());
  return result;
}

FilePath JoinFilePath(const FilePath& directory, const FilePath& file) {
  Utf16String last = FilePath::LastComponent(file).PathText();
  StripTrailingBlanks(last);
  Utf16String text;
  if (directory.Text().HasText()) {
    text.Assign(directory.Text());
    // A directory ending in a backslash still gets a '/'. Example: "tex" and "C:\maps\wood.jpg "
    // join to "tex/wood.jpg", since only the file's trimmed last component is used.
    if (text.UnitAt(text.Length() - 1) != kPathSeparator) text.Append(Utf16String(1, kPathSeparator));
    text.Append(last);
  } else {
    text.Assign(last);
  }
  return FilePath(text);
}

}  // namespace scenelib
