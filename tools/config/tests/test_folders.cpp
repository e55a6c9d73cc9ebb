/*
 * Deletes a folder tree by recursion, and makes an empty folder by deleting first and creating
 * afterwards.
 */
#include "tools/config/tests/test_folders.h"

#include <gtest/gtest.h>
#include <windows.h>

void RemoveFolder(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolder(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Windows removes only an empty directory, so this comes after the loop has deleted the contents
  // and the search is closed.
  RemoveDirectoryA(folder.c_str());
}

std::string MakeEmptyFolder(const std::string& folder) {
  RemoveFolder(folder);
  EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  return folder;
}
