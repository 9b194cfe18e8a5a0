// File names and memory files.
#pragma once

#include "c4d_string.h"
#include "c4d_types.h"

namespace scenelib {

// On Linux a disk path's separator is the slash, like a preset path's. The last component of a
// file name (JoinFilePath, FilePath::LastComponent) is split at "/" and "\" alike, so that a
// texture name written on another machine (Windows paths included) lands under its last component.
constexpr UInt16 kPathSeparator = '/';

struct MemoryChunkEntry {
  UInt8* data;
  Int64 size;
};

// The bytes of a memory write target, in chunks (50000, 100000, ... up to 2000000 bytes).
struct MemoryChunkBuffer {
  Int32 currentChunk = -1;
  Int64 used = 0;
  Int64 chunkSize = 0;
  MemoryChunkEntry* table = nullptr;
  Int32 tableCapacity = 0;

  bool Append(const void* bytes, Int64 length);
  void ReleaseChunks();  // every chunk and the table
};

enum MemoryFileFlags : Int32 {
  kMemoryFileReadSource = 1,
  kMemoryFileWriteTarget = 2,
  kMemoryFileOwns = 4,
};

struct MemoryFileSlot {
  Int32 modeFlags = kMemoryFileOwns;
  Int64 size = 0;
  void* data = nullptr;
  MemoryChunkBuffer* chunks = nullptr;

  MemoryFileSlot() = default;
  MemoryFileSlot(const MemoryFileSlot&) = delete;
  MemoryFileSlot& operator=(const MemoryFileSlot&) = delete;

  bool Append(const void* bytes, Int64 length);
  Int32 ChunkCount() const;
  bool GetChunk(Int32 index, const UInt8** data, Int64* size) const;
  void ReleaseBuffers();
  void Reset();
};

class FilePath {
 public:
  FilePath();
  explicit FilePath(const Utf16String& text);
  FilePath(const FilePath& other);
  ~FilePath();
  FilePath& operator=(const FilePath& other) { return Assign(other); }

  FilePath& Assign(const FilePath& other);
  Utf16String PathText() const { return text_; }
  const Utf16String& Text() const { return text_; }
  void SetPathText(const Utf16String& text);
  Bool IsPresetPath() const;
  Bool IsEmpty() const { return !text_.HasText(); }
  UInt16 Separator() const { return kPathSeparator; }

  void SetMemoryWriteTarget(MemoryFileSlot* slot);
  // A read source: the caller's bytes, read in place (BaseFile read access).
  void SetMemoryReadSource(MemoryFileSlot* slot, const void* data, Int64 size);
  MemoryFileSlot* AttachedSlot() const { return attached_; }

  static FilePath DirectoryPart(const FilePath& path);
  static FilePath LastComponent(const FilePath& path);

 private:
  Utf16String text_;
  MemoryFileSlot* attached_ = nullptr;
  MemoryFileSlot own_;
};

FilePath JoinFilePath(const FilePath& directory, const FilePath& file);

}  // namespace scenelib
