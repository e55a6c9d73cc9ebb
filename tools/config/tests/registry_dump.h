// Test helpers on the real registry, in the 32-bit view: writing values by
// their stored (wide) names, removing trees, and a text dump of a tree to
// compare before and after a command.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

void PutValue(HKEY root, const std::string& path, const std::wstring& name, DWORD type,
              const std::vector<uint8_t>& data);
void PutDword(HKEY root, const std::string& path, const std::wstring& name, uint32_t value);
// A REG_DWORD under a name that may hold NUL characters, as only the native
// API can store it (the registry functions end a name at its first NUL).
// Creates the key as PutValue does.
void PutDwordUnderNativeName(HKEY root, const std::string& path, const std::wstring& name,
                             uint32_t value);
void PutString(HKEY root, const std::string& path, const std::wstring& name,
               const std::string& text);
// Removes the key and everything below it; a missing key is fine.
void RemoveTree(HKEY root, const std::string& path);
bool KeyExists(HKEY root, const std::string& path);

// Every key below root\path (itself included) with its values, types and
// data, one line each, in enumeration order; "(no key)" when it is missing.
std::string DumpTree(HKEY root, const std::string& path);

// ASCII `text` as a .reg file's bytes: UTF-16LE after a byte-order mark.
std::vector<uint8_t> Utf16(const std::string& text);

// The stored names of a key's values in enumeration order.
std::vector<std::wstring> ValueNames(HKEY root, const std::string& path);
