// POSIX on Linux, the Win32 file API on Windows; the same two operations.
#include "tools/common/file_io.h"

#ifdef _WIN32

#include <windows.h>

#include <string>

#include "tools/common/system_error.h"

// Gathers the file in chunks instead of relying on a size asked for beforehand. After any failure
// bytes is empty and message holds the reason; on success message is left alone.
bool ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes,
                   std::string* message) {
  bytes->clear();
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *message = std::string("cannot open ") + path + ": " + SystemErrorText(GetLastError());
    return false;
  }
  // CreateFileA also opens consoles and pipes, where reading could wait for input without end.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    *message = std::string("cannot read ") + path + ": not a regular file";
    CloseHandle(file);
    return false;
  }
  uint8_t chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
      *message = std::string("cannot read ") + path + ": " + SystemErrorText(GetLastError());
      CloseHandle(file);
      bytes->clear();
      return false;
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    // Tested before appending, so bytes never exceeds the limit. With maxBytes 100000, a first
    // chunk of 65536 fits and 34464 more are still accepted, but 34465 are not.
    if (bytes->size() + got > maxBytes) {
      *message = std::string(path) + " is larger than " + std::to_string(maxBytes) + " bytes";
      CloseHandle(file);
      bytes->clear();
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  CloseHandle(file);
  return true;
}

// Writes a temporary file next to the target and moves it over the target once complete, so a
// failed write leaves the old contents in place. Being in the same directory keeps the move within
// one volume.
bool WriteFileReplacing(const char* path, const std::vector<uint8_t>& bytes, std::string* message) {
  // A name no other run uses at the same moment: the process and a counter.
  static unsigned attempt = 0;
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100 && file == INVALID_HANDLE_VALUE; ++tries) {
    temporary = std::string(path) + ".tmp." + std::to_string(GetCurrentProcessId()) + "." +
                std::to_string(attempt++);
    // CREATE_NEW refuses a name that exists, so a leftover file is not overwritten. Only that
    // clash leads to another name, up to 100 times; other errors end the loop.
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    *message = std::string("cannot write ") + path + ": " + SystemErrorText(GetLastError());
    return false;
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const size_t left = bytes.size() - done;
    // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 256 MiB: 600 MiB
    // becomes 256, 256 and 88.
    const DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD put = 0;
    // Zero bytes written counts as failure, since done would not advance and the loop would not
    // end.
    if (!WriteFile(file, bytes.data() + done, chunk, &put, nullptr) || put == 0) {
      ok = false;
    } else {
      done += put;
    }
  }
  // The data has to reach the disk before the move, or a crash could leave the final name on
  // incomplete contents.
  if (ok && !FlushFileBuffers(file)) ok = false;
  if (!ok) *message = std::string("cannot write ") + path + ": " + SystemErrorText(GetLastError());
  // The file was opened without sharing, so it must be closed before MoveFileExA can rename it.
  CloseHandle(file);
  if (ok &&
      !MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    *message = std::string("cannot write ") + path + ": " + SystemErrorText(GetLastError());
  }
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

#else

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
  // Checking the open descriptor rather than the path means the file tested is the one that is
  // read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *message = std::string("cannot read ") + path + ": not a regular file";
    close(fd);
    return false;
  }
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any data arrived, so it is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *message = std::string("cannot read ") + path + ": " + std::strerror(errno);
      close(fd);
      bytes->clear();
      return false;
    }
    if (got == 0) break;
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
  std::string temporary = std::string(path) + ".tmp.XXXXXX";
  // mkstemp replaces the six X's inside the string itself, so temporary then holds the real name
  // for the rename or unlink.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *message = std::string("cannot write ") + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; give it the mode a plain create would.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives the
  // file mode 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);

  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
    } else {
      // A short write is not an error; the next pass continues after the bytes already taken.
      done += size_t(put);
    }
  }
  // Flushed before the rename, so that the final name does not come to stand for data still in
  // memory.
  if (ok && fsync(fd) != 0) ok = false;
  if (!ok) *message = std::string("cannot write ") + path + ": " + std::strerror(errno);
  // close can report a late write error, which also stops the rename. Testing ok second closes the
  // descriptor in either case and keeps an earlier message.
  if (close(fd) != 0 && ok) {
    ok = false;
    *message = std::string("cannot write ") + path + ": " + std::strerror(errno);
  }
  // rename replaces an existing target in one step, so readers find either the old file or the
  // whole new one.
  if (ok && rename(temporary.c_str(), path) != 0) {
    ok = false;
    *message = std::string("cannot write ") + path + ": " + std::strerror(errno);
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}

#endif
