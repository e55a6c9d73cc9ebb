// A scratch directory per test, and small file helpers around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TempDir {
  std::string path;
};

// A fresh empty directory under the system's temporary directory.
TempDir MakeTempDir();
// Removes the directory and every file in it (it holds no subdirectories).
void RemoveTempDir(const TempDir& dir);

std::string PathIn(const TempDir& dir, const char* name);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadBytes(const std::string& path);
// Names of the entries in the directory, sorted.
std::vector<std::string> ListDir(const TempDir& dir);
