/*
 * Gives the plug-in's log a private temporary folder and reads the file that appears there piece
 * by piece. Start makes the folder and sets the environment variable; BeforeFrame and AfterFrame
 * then bracket one hook call, both using ReadNew to pass fresh bytes to `frames_`. `offset_` marks
 * how far the file has been consumed, and an empty `folder_` turns reading and removing into
 * no-ops, so the class can be used even when Start failed.
 */
#include "tools/selftest/own_log.h"

#include <cstdio>

#include "tools/common/system_error.h"

namespace {

// A null rectangle is written as the whole surface, so it gives the same text as an explicit full
// one. A plain 640x480 X8R8G8B8 render target in the default pool gives
// "22/0/1/0/640x480/0,0,640,480"; a null surface or a failed GetDesc gives "?".
std::string Describe(IDirect3DSurface8* surface, const Rect* rect) {
  D3DSURFACE_DESC desc{};
  if (surface == nullptr || FAILED(surface->GetDesc(&desc))) return "?";
  const Rect whole{0, 0, int32_t(desc.Width), int32_t(desc.Height)};
  const Rect& r = rect != nullptr ? *rect : whole;
  char text[160];
  std::snprintf(text, sizeof text, "%u/%u/%lu/%u/%ux%u/%d,%d,%d,%d", unsigned(desc.Format),
                unsigned(desc.Pool), static_cast<unsigned long>(desc.Usage),
                unsigned(desc.MultiSampleType), desc.Width, desc.Height, r.left, r.top, r.right,
                r.bottom);
  return text;
}

}  // namespace

std::string LogShapeKey(IDirect3DDevice8* device, IDirect3DSurface8* first, const Rect* firstRect,
                        IDirect3DSurface8* second, const Rect* secondRect) {
  char pointer[32];
  std::snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(device));
  // The last word compares pointers, which tells one surface used with two rectangles from two
  // surfaces that are described alike.
  return std::string(pointer) + " " + Describe(first, firstRect) + " " +
         Describe(second, secondRect) + (first == second ? " same" : " two");
}

bool OwnLog::Start(std::string* why) {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // GetTempPathW returns the size it needs when the buffer is too small, so a length above
  // MAX_PATH means `temp` was not filled.
  if (length == 0 || length > MAX_PATH) {
    *why = "no folder for temporary files: " + SystemErrorText(GetLastError());
    return false;
  }
  // A name no other run uses: the process and a counter.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring folder = std::wstring(temp) + L"zqk-selftest-log-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(attempt);
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      folder_ = folder;
      break;
    }
    // Only a name already taken is worth another number; any other error would come back for the
    // next name too. `folder_` then stays empty, which is what the test after the loop looks for.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (folder_.empty()) {
    *why = "cannot make a folder for the plug-in's log: " + SystemErrorText(GetLastError());
    return false;
  }
  if (!SetEnvironmentVariableW(LOG_ENVIRONMENT_VARIABLE, folder_.c_str())) {
    *why = "cannot set ZQK60OU_DD8_LOG: " + SystemErrorText(GetLastError());
    // Runs after the message is built, since its own system calls could replace the last error.
    Remove();
    return false;
  }
  return true;
}

// Failures return quietly with `offset_` unchanged, so the next call tries again from the same
// place.
void OwnLog::ReadNew() {
  if (folder_.empty()) return;
  if (file_.empty()) {
    // The plug-in names its file; it makes one in the folder.
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder_ + L"\\*.log").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FindClose(search);
    file_ = folder_ + L"\\" + found.cFileName;
  }
  // Sharing must allow writing, or the open would fail while the plug-in still has the file open
  // for writing.
  HANDLE file = CreateFileW(file_.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset_);
  std::string bytes;
  if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
    char chunk[65536];
    for (DWORD got = 0; ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0;) {
      bytes.append(chunk, got);
    }
  }
  CloseHandle(file);
  // Advances by the bytes actually read, not by the file's size. If 300 bytes are read and the
  // file then grows to 450, the next call starts at 300 and picks up the other 150.
  offset_ += bytes.size();
  frames_.Append(bytes);
}

void OwnLog::BeforeFrame() {
  // Reading comes before discarding: lines left unread in the file would otherwise be picked up by
  // AfterFrame and counted as the watched frame's.
  ReadNew();
  frames_.Discard();
}

LoggedFrame OwnLog::AfterFrame(const std::string& shapeKey, int32_t answer) {
  ReadNew();
  return frames_.Frame(shapeKey, answer);
}

bool OwnLog::ReadAll(std::vector<uint8_t>* bytes) {
  // Called for finding `file_` if no frame was watched yet. The copy below uses its own handle
  // from the start of the file and leaves `offset_` alone.
  ReadNew();
  bytes->clear();
  if (file_.empty()) return false;
  HANDLE file = CreateFileW(file_.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char chunk[65536];
  for (DWORD got = 0; ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0;) {
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  CloseHandle(file);
  return true;
}

bool OwnLog::Remove(std::string* why) {
  if (folder_.empty()) return true;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // The result is not checked here, because a file that stays behind makes RemoveDirectoryW
      // fail below, and that is reported.
      if (name != L"." && name != L"..") DeleteFileW((folder_ + L"\\" + name).c_str());
    } while (FindNextFileW(search, &found));
    // Has to be closed before the folder is removed, as an open search keeps a handle on it.
    FindClose(search);
  }
  if (!RemoveDirectoryW(folder_.c_str())) {
    if (why != nullptr) {
      *why = "cannot remove the folder of the plug-in's log: " + SystemErrorText(GetLastError());
    }
    // `folder_` is kept on failure, so a later call, the destructor's included, tries again.
    return false;
  }
  folder_.clear();
  file_.clear();
  return true;
}
