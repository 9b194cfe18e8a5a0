// Helpers of the scenelib tests.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c4d_basecontainer.h"
#include "c4d_filename.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_string.h"

namespace testutil {

using Bytes = std::vector<unsigned char>;

// A fresh temporary folder, removed with its files at the end.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/kirvo_scenelib_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? made : "/tmp";
  }
  ~TempDir() {
    if (DIR* d = ::opendir(path_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") ::unlink((path_ + "/" + name).c_str());
      }
      ::closedir(d);
    }
    ::rmdir(path_.c_str());
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(path_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") out.push_back(name);
      }
      ::closedir(d);
    }
    return out;
  }

 private:
  std::string path_;
};

inline scenelib::Utf16String U(const char* utf8) { return scenelib::Utf16String(utf8, scenelib::kEncodingUtf8); }
inline scenelib::FilePath Path(const std::string& p) { return scenelib::FilePath(U(p.c_str())); }

inline std::u16string ToU16(const scenelib::Utf16String& s) {
  std::u16string out;
  for (int i = 0; i < s.Length(); ++i) out.push_back(static_cast<char16_t>(s.UnitAt(i)));
  return out;
}

inline Bytes ReadFile(const std::string& path) {
  Bytes out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Writes a scene file through the writer: header, then whatever `body` writes.
inline Bytes WriteScene(const std::function<void(scenelib::HyperFile&)>& body, bool* closed = nullptr) {
  TempDir dir;
  const std::string file = dir.File("t.c4d");
  {
    scenelib::HyperFile hf(nullptr);
    if (!hf.Open(scenelib::kHyperFileIdentDocument, Path(file), scenelib::kFileModeWrite)) return {};
    body(hf);
    const bool ok = hf.Close();
    if (closed != nullptr) *closed = ok;
  }
  return ReadFile(file);
}

// Opens the bytes of a whole scene file (header included) for reading and hands the reader to
// `body`; false when the header is refused.
inline bool ReadScene(const Bytes& all, const std::function<void(scenelib::HyperFile&)>& body) {
  scenelib::MemoryFileSlot slot;
  scenelib::FilePath source;
  source.SetMemoryReadSource(&slot, all.data(), static_cast<scenelib::Int64>(all.size()));
  scenelib::HyperFile hf(nullptr);
  if (!hf.Open(scenelib::kHyperFileIdentDocument, source, scenelib::kFileModeRead)) return false;
  body(hf);
  hf.Close();
  return true;
}

// The bytes after the 13-byte header.
inline Bytes Body(const std::function<void(scenelib::HyperFile&)>& body) {
  Bytes all = WriteScene(body);
  if (all.size() < 13) return {};
  return Bytes(all.begin() + 13, all.end());
}

inline std::string Hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(t, sizeof t, "%02X", b[i]);
    if (i) s += ' ';
    s += t;
  }
  return s;
}

inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  unsigned v = 0;
  int digits = 0;
  for (char c : hex) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) continue;
    v = v * 16 + static_cast<unsigned>(d);
    if (++digits == 2) {
      out.push_back(static_cast<unsigned char>(v));
      v = 0;
      digits = 0;
    }
  }
  return out;
}

// A value written alone and read back by the library's reader, with the header's version set to
// `version`; `ok` reports the read.
inline scenelib::ValueVariant ValueRoundTrip(const scenelib::ValueVariant& value, scenelib::Int32 version = 21000,
                                             bool* ok = nullptr) {
  Bytes file = WriteScene([&](scenelib::HyperFile& hf) { value.Write(&hf); });
  if (file.size() >= 13) {
    for (int i = 0; i < 4; ++i) file[8 + i] = static_cast<unsigned char>(static_cast<scenelib::UInt32>(version) >> (24 - 8 * i));
  }
  scenelib::ValueVariant read;
  bool good = false;
  const bool opened = ReadScene(file, [&](scenelib::HyperFile& hf) { good = read.Read(&hf) && hf.BytesLeft() == 0; });
  if (ok != nullptr) *ok = opened && good;
  return read;
}

// Entries 1 to 11 of a container with one value of every plain kind (nested containers under 11).
inline void FillPlainKinds(scenelib::ValueContainer* c) {
  using namespace scenelib;
  c->SetInt32(1, -5);
  c->SetFloat(2, 0.25);
  c->SetTime(3, TimeValue::FromFraction(3, 2));
  c->SetVector(4, Vector3(1, 2, 3));
  Matrix4x3 m;
  m.off = Vector3(4, 5, 6);
  c->SetValue(5, ValueVariant(m));
  c->SetInt64(6, -(1LL << 50));
  UInt8 raw[3] = {7, 8, 9};
  c->SetValue(7, ValueVariant(MemoryBlock{3, raw}));
  c->SetString(8, U("M\xC3\xA4terial \xE2\x80\x93 \xE4\xB8\xAD"));
  c->SetString(9, Utf16String());
  c->SetFilePath(10, FilePath(U("/tex/wood.jpg")));
  ValueContainer sub(3);
  sub.SetInt32(1, 1);
  ValueContainer subsub(4);
  subsub.SetString(2, U("deep"));
  sub.SetContainer(2, subsub);
  c->SetContainer(11, sub);
}

// The damaged copies of a scene file: every truncation after the header (truncated = true), then
// every byte after the header with one bit flipped; `bits` bits per byte, turning with the position.
inline void ForEachDamagedCopy(const Bytes& file, int bits, const std::function<void(const Bytes&, bool truncated)>& read) {
  for (size_t n = 13; n < file.size(); ++n) read(Bytes(file.begin(), file.begin() + static_cast<long>(n)), true);
  for (size_t i = 13; i < file.size(); ++i) {
    for (int b = 0; b < bits; ++b) {
      Bytes flipped = file;
      flipped[i] ^= static_cast<unsigned char>(1u << ((i + static_cast<size_t>(b) * 3) % 8));
      read(flipped, false);
    }
  }
}

// Reads one container from a damaged copy: a truncated file is refused, and every refusal carries
// an error code.
inline void CheckDamagedContainerRead(const Bytes& damaged, bool truncated) {
  ReadScene(damaged, [&](scenelib::HyperFile& h) {
    scenelib::ValueContainer read;
    const bool ok = h.ReadContainer(&read, true);
    if (truncated) {
      EXPECT_FALSE(ok) << damaged.size();
    }
    if (!ok) {
      EXPECT_NE(h.GetError(), 0);
    }
  });
}

// Resets the allocation-failure injection when a test ends.
struct AllocationGuard {
  AllocationGuard() { scenelib::test_hooks::ResetAllocationFailure(); }
  ~AllocationGuard() { scenelib::test_hooks::ResetAllocationFailure(); }
};

}  // namespace testutil
