/*
 * Writes values into the registry, removes trees, and reads keys back as text or as a list of
 * names. The helpers for DWORDs and strings build the stored bytes and pass them to PutValue,
 * which makes the key when it is missing; the native-name helper sets its value itself, through
 * ntdll. A function that opens a key closes it again, so nothing is shared between calls. Writes
 * that fail are reported as failures of the running test.
 */
#include "tools/config/tests/registry_dump.h"

#include <gtest/gtest.h>

#include <cstdio>

void PutValue(HKEY root, const std::string& path, const std::wstring& name, DWORD type,
              const std::vector<uint8_t>& data) {
  HKEY key = nullptr;
  // ASSERT leaves this function only, not the test that called it, so the test goes on after a key
  // that could not be made.
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  // EXPECT rather than ASSERT, so that a refused write still reaches the close below.
  EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, type, data.data(), DWORD(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void PutDword(HKEY root, const std::string& path, const std::wstring& name, uint32_t value) {
  // Lowest byte first, as REG_DWORD is stored: 0x12345678 becomes 78 56 34 12.
  PutValue(root, path, name, REG_DWORD,
           {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

void PutDwordUnderNativeName(HKEY root, const std::string& path, const std::wstring& name,
                             uint32_t value) {
  using SetValueKey = LONG(WINAPI*)(HANDLE, void*, ULONG, ULONG, const void*, ULONG);
  const auto setValueKey = reinterpret_cast<SetValueKey>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSetValueKey")));
  ASSERT_NE(setValueKey, nullptr);
  // The native API's counted string: lengths in bytes, no terminator.
  struct {
    USHORT length;
    USHORT capacity;
    const wchar_t* buffer;
  } counted{USHORT(name.size() * 2), USHORT(name.size() * 2), name.data()};
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  const DWORD data = value;
  // The native call answers with an NTSTATUS, where 0 is success, and not with a Win32 error code.
  EXPECT_EQ(setValueKey(key, &counted, 0, REG_DWORD, &data, sizeof data), 0);
  RegCloseKey(key);
}

void PutString(HKEY root, const std::string& path, const std::wstring& name,
               const std::string& text) {
  std::vector<uint8_t> data;
  // Each byte becomes a UTF-16LE unit with a zero high byte, which holds for ASCII only: "A" is
  // stored as 41 00, then the terminator 00 00.
  for (char c : text) {
    data.push_back(uint8_t(c));
    data.push_back(0);
  }
  data.push_back(0);
  data.push_back(0);
  PutValue(root, path, name, REG_SZ, data);
}

void RemoveTree(HKEY root, const std::string& path) {
  const LONG status = RegDeleteTreeA(root, path.c_str());
  ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << path << ": " << status;
  // The result is ignored, because the key may already be gone.
  RegDeleteKeyA(root, path.c_str());
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(char(c));
    } else {
      // A backslash, "u", four digits and the terminator take 7 of the 8 bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
      out += escape;
    }
  }
  return out;
}

void DumpInto(HKEY root, const std::string& path, std::string* text) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return;
  }
  *text += "[" + path + "]\n";
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    BYTE data[4096];
    // Both lengths go in as capacities and come back as the lengths found, so they are set again
    // for each value.
    DWORD nameLength = 16384;
    DWORD dataLength = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataLength) !=
        ERROR_SUCCESS) {
      break;
    }
    *text += "  " + Narrow(std::wstring(name, nameLength)) + " type " + std::to_string(type) + ":";
    for (DWORD i = 0; i < dataLength; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02x", data[i]);
      *text += byte;
    }
    *text += "\n";
  }
  std::vector<std::string> subkeys;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    subkeys.push_back(name);
  }
  // The subkey names are collected first, so this key is closed before the recursion and only one
  // is open at a time.
  RegCloseKey(key);
  for (const std::string& subkey : subkeys) DumpInto(root, path + "\\" + subkey, text);
}

}  // namespace

std::string DumpTree(HKEY root, const std::string& path) {
  std::string text;
  DumpInto(root, path, &text);
  // An opened key writes at least its header line, so empty text means that the key did not open.
  return text.empty() ? "(no key " + path + ")\n" : text;
}

std::vector<std::wstring> ValueNames(HKEY root, const std::string& path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD nameLength = 16384;
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    // Built with its length, so that a NUL inside the name is kept.
    names.emplace_back(name, nameLength);
  }
  RegCloseKey(key);
  return names;
}

std::vector<uint8_t> Utf16(const std::string& text) {
  std::vector<uint8_t> bytes{0xFF, 0xFE};
  for (char c : text) {
    bytes.push_back(uint8_t(c));
    bytes.push_back(0);
  }
  return bytes;
}
