// Reading registry files as the Windows registry editor exports and imports
// them, into a plain list of operations. Nothing here touches a registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum RegParseResult : int32_t {
  REG_PARSE_OK = 0,
  REG_PARSE_BAD_ENCODING = 1,  // not decodable text (odd UTF-16 length, broken surrogate, NUL)
  REG_PARSE_BAD_HEADER = 2,    // first line is not a registry editor header
  REG_PARSE_BAD_LINE = 3,      // a line the registry editor would not import
};

enum RegOperationKind : uint32_t {
  REG_OP_CREATE_KEY = 0,    // [ROOT\path]: creates the key, later values go into it
  REG_OP_DELETE_KEY = 1,    // [-ROOT\path]: removes the key and every key below it
  REG_OP_SET_VALUE = 2,     // "Name"=...
  REG_OP_DELETE_VALUE = 3,  // "Name"=-
};

enum RegRoot : uint32_t {
  REG_ROOT_LOCAL_MACHINE = 0,
  REG_ROOT_CURRENT_USER = 1,
  REG_ROOT_CLASSES_ROOT = 2,
  REG_ROOT_USERS = 3,
  REG_ROOT_CURRENT_CONFIG = 4,
};

// One line's effect. Key paths are below the root, without it ("SOFTWARE\X");
// names and string data are in the bytes the ANSI registry functions hand
// out (Latin-1, '?' for characters outside it).
struct RegOperation {
  RegOperationKind kind;
  uint32_t line;  // where the key or value starts, 1-based
  RegRoot root;
  std::string keyPath;
  std::string name;  // empty for the default value (@)
  uint32_t type;     // REG_SZ, REG_DWORD, REG_BINARY, or N of hex(N)
  std::vector<uint8_t> data;
};

struct RegFile {
  uint32_t version;  // 4 for REGEDIT4, 5 for version 5.00
  std::vector<RegOperation> operations;
};

struct RegParseError {
  uint32_t line;  // 1-based; 0 when the whole file is at fault
  std::string message;
};

// Parses `size` bytes of a registry file: UTF-16LE with its byte order mark
// (as version 5.00 files are written), UTF-8 with or without a mark, or
// 8-bit text read as Latin-1. Lines end in CRLF or LF. Accepts the header,
// blank lines, ';' comment lines, [key] and [-key] lines, and values as
// "Name" or @ followed by = and "string", dword:XXXXXXXX, hex:xx,xx...,
// hex(N):xx,... (a trailing backslash continues the list on the next line)
// or - to delete. Spaces and tabs around '=' and ',' are allowed. String
// escapes are \\ and \". Any input gives a result; nothing is read past
// `size`. On failure `error` says which line and why, and `file` holds the
// operations before that line.
RegParseResult ParseRegFile(const uint8_t* bytes, size_t size, RegFile* file, RegParseError* error);

// "HKEY_LOCAL_MACHINE" and so on.
const char* RegRootName(RegRoot root);

// Key and value names compare without regard to ASCII letter case, as the
// registry matches them.
bool SameRegistryName(const std::string& a, const std::string& b);

// `path` is `key` itself or a key below it; every path is below the root's
// own, empty, path.
bool IsKeyOrBelow(const std::string& path, const std::string& key);
