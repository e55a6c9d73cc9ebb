/*
 * Gives a test its own directory and the means to fill, read, list and remove it. Setup that
 * cannot be done aborts the test program, while reading or listing something that is not there
 * gives an empty result.
 */
#include "tools/preview/tests/temp_dir.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

TempDir MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/zqk-preview-XXXXXX";
  // mkdtemp replaces the trailing X characters in place, so `pattern` holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return TempDir{pattern};
}

void RemoveTempDir(const TempDir& dir) {
  // rmdir only removes an empty directory, so the files go first.
  for (const std::string& name : ListDir(dir)) unlink(PathIn(dir, name.c_str()).c_str());
  rmdir(dir.path.c_str());
}

std::string PathIn(const TempDir& dir, const char* name) { return dir.path + "/" + name; }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened reads the same as an empty one.
  if (file == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  return bytes;
}

std::vector<std::string> ListDir(const TempDir& dir) {
  std::vector<std::string> names;
  DIR* handle = opendir(dir.path.c_str());
  if (handle == nullptr) return names;
  while (dirent* entry = readdir(handle)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(handle);
  // readdir gives no particular order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}
