/*
 * Loads a whole regular file into memory under a size cap, and replaces a file by filling a
 * temporary one and renaming it over the path. Both functions return false with the reason in
 * `message` on failure and leave `message` alone on success.
 */
#include "preview/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes,
                   std::string* message) {
  bytes->clear();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *message = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *message = std::string("cannot read ") + path + ": not a regular file";
    close(fd);
    return false;
  }
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // The message is built before close, which may change errno.
    if (got < 0) {
      *message = std::string("cannot read ") + path + ": " + std::strerror(errno);
      close(fd);
      bytes->clear();
      return false;
    }
    if (got == 0) break;
    // Checked before the append, so `bytes` never exceeds the cap. With a cap of 100000, reads of
    // 65536 and 34464 pass; one byte more fails.
    if (bytes->size() + size_t(got) > maxBytes) {
      *message = std::string(path) + " is larger than " + std::to_string(maxBytes) + " bytes";
      close(fd);
      bytes->clear();
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  close(fd);
  return true;
}

bool WriteFileReplacing(const char* path, const std::vector<uint8_t>& bytes, std::string* message) {
  // Beside the target, because rename cannot cross file systems.
  std::string temporary = std::string(path) + ".tmp.XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *message = std::string("cannot write ") + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; give it the mode a plain create would.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);

  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // A write may take only part of the data; the next pass continues from `done`.
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
    } else {
      done += size_t(put);
    }
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (!ok) *message = std::string("cannot write ") + path + ": " + std::strerror(errno);
  // Closes after a failure too, but then keeps the earlier message.
  if (close(fd) != 0 && ok) {
    ok = false;
    *message = std::string("cannot write ") + path + ": " + std::strerror(errno);
  }
  if (ok && rename(temporary.c_str(), path) != 0) {
    ok = false;
    *message = std::string("cannot write ") + path + ": " + std::strerror(errno);
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}
