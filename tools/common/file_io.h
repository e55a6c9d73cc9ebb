// Whole-file reads with a size cap, and writes that never leave a partial
// file under the final name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads all of `path` into `bytes`. Returns false, saying why, for a file
// that cannot be opened or read, is not a regular file, or holds more than
// `maxBytes` bytes.
bool ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes,
                   std::string* message);

// Writes `bytes` to a fresh temporary file next to `path` and renames it to
// `path`, replacing any file there. On failure, saying why, the temporary
// file is removed and `path` is untouched.
bool WriteFileReplacing(const char* path, const std::vector<uint8_t>& bytes, std::string* message);
