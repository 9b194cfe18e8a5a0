// Opening a file that must be a regular file, shared by the byte file, the scene loaders' probe and
// the scene file reader; the full path of a file that the user names.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kirvo {
namespace internal {

// Opens with fopen's mode text, never blocking: anything that is not a regular file (a FIFO, a
// device, a folder) answers nullptr like a missing one. A FIFO or a device would otherwise wait for
// a peer for ever, and a folder reads as no file at all. errno tells which: the open's own error,
// or EINVAL for what is there but is not a regular file.
inline std::FILE* OpenRegularFile(const std::string& path, const char* how)
{
  int flags = 0;
  if (how[0] == 'r') flags = std::strchr(how, '+') ? O_RDWR : O_RDONLY;
  else if (how[0] == 'w') flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (how[0] == 'a') flags = O_WRONLY | O_CREAT | O_APPEND;
  else return nullptr;
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  std::FILE* f = nullptr;
  const bool known = ::fstat(fd, &st) == 0;
  const bool regular = known && S_ISREG(st.st_mode);
  if (regular && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
    f = ::fdopen(fd, how);
  if (!f) {
    const int why = known && !regular ? EINVAL : errno;
    ::close(fd);
    errno = why;
  }
  return f;
}

// The full path of a file named relative to the working folder, as the host's file selector and
// File > Open hand over; the name as it is when the working folder cannot be had.
inline std::string FullPath(const std::string& path)
{
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.string();
}

}  // namespace internal
}  // namespace kirvo
