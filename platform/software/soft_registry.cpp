// The software registry: keys under HKEY_LOCAL_MACHINE with values in
// insertion order, enumerated with RegEnumValueA's buffer rules.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/software/software_host.h"

namespace {

// `data` holds the raw bytes as set; nothing adds a terminator to strings.
struct SoftValue {
  std::string name;
  uint32_t type;
  std::vector<uint8_t> data;
};

// `path` is the whole path below the root. Keys form a flat list, so a parent and its subkey are
// unrelated records.
struct SoftKey {
  std::string path;
  std::vector<SoftValue> values;
  // Hides the key from FindKey while the record stays in place for handles still open.
  bool deleted;
};

// Keys are never freed while the process runs (a deque keeps their
// addresses), so an open handle stays valid, and sees no values, even if the
// key is removed meanwhile.
struct SoftRegistry {
  std::deque<SoftKey> keys;
  // While this is above zero, SoftRegistryClear must not free the records.
  uint32_t openKeys;
  // Only grows; SoftRegistryClear leaves it alone.
  uint32_t totalOpens;
};

SoftRegistry& Registry() {
  static SoftRegistry registry{};
  return registry;
}

// The root stands for HKEY_LOCAL_MACHINE; it is never a SoftKey.
char g_localMachineRoot;

// Folds ASCII letters only, and compares the full length, so a prefix does not match.
bool EqualNoCase(const std::string& a, const char* b) {
  const size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 0x20);
    if (x != y) return false;
  }
  return true;
}

// Unlike the log's file paths, separators are not normalised: a slash or a trailing backslash
// makes a different key.
SoftKey* FindKey(const char* path) {
  for (SoftKey& key : Registry().keys) {
    if (!key.deleted && EqualNoCase(key.path, path)) return &key;
  }
  return nullptr;
}

SoftKey* FindOrCreateKey(const char* path) {
  if (SoftKey* key = FindKey(path)) return key;
  for (SoftKey& key : Registry().keys) {
    if (key.deleted && EqualNoCase(key.path, path)) {  // a removed key made anew
      // Reusing the record keeps one record per path. A handle opened before the removal refers to
      // this same record, so it sees the values set from now on.
      key.deleted = false;
      return &key;
    }
  }
  Registry().keys.push_back(SoftKey{path, {}, false});
  return &Registry().keys.back();
}

}  // namespace

void SoftRegistryClear() {
  // With no handle open the records can really go; otherwise they are only emptied and hidden,
  // because a handle is the address of its record.
  if (Registry().openKeys == 0) {
    Registry().keys.clear();
    return;
  }
  for (SoftKey& key : Registry().keys) {
    key.deleted = true;
    key.values.clear();
  }
}

// A key that exists already keeps its values.
void SoftRegistryCreateKey(const char* path) { FindOrCreateKey(path); }

void SoftRegistrySetValue(const char* path, const char* name, uint32_t type, const void* data,
                          size_t size) {
  SoftKey* key = FindOrCreateKey(path);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> copy(bytes, bytes + size);
  for (SoftValue& value : key->values) {
    if (EqualNoCase(value.name, name)) {
      // Replacing a value keeps its place in the enumeration and the spelling its name was first
      // given.
      value.type = type;
      value.data = copy;
      return;
    }
  }
  key->values.push_back(SoftValue{name, type, copy});
}

void SoftRegistrySetDword(const char* path, const char* name, uint32_t value) {
  // Little-endian, as Windows stores a REG_DWORD: 0x12345678 becomes 78 56 34 12.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  SoftRegistrySetValue(path, name, PLATFORM_REG_DWORD, bytes, sizeof bytes);
}

bool SoftRegistryDeleteValue(const char* path, const char* name) {
  SoftKey* key = FindKey(path);
  if (key == nullptr) return false;
  for (size_t i = 0; i < key->values.size(); ++i) {
    if (EqualNoCase(key->values[i].name, name)) {
      // Later values move down by one index, so a caller that deletes index 0 and goes on to index
      // 1 skips a value.
      key->values.erase(key->values.begin() + static_cast<ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

// Removes this path alone; keys below it stay.
bool SoftRegistryDeleteKey(const char* path) {
  SoftKey* key = FindKey(path);
  if (key == nullptr) return false;
  key->deleted = true;
  key->values.clear();
  return true;
}

uint32_t SoftRegistryOpenKeyCount() { return Registry().openKeys; }
uint32_t SoftRegistryTotalOpens() { return Registry().totalOpens; }

// The address serves only as an identity to compare with; it must not be used as a SoftKey.
PlatformKey* RegistryLocalMachine() { return reinterpret_cast<PlatformKey*>(&g_localMachineRoot); }

int32_t RegistryOpenKey(PlatformKey* root, const char* path, PlatformKey** key) {
  if (key == nullptr) return PLATFORM_ERROR_FILE_NOT_FOUND;
  *key = nullptr;
  if (root != RegistryLocalMachine() || path == nullptr) return PLATFORM_ERROR_FILE_NOT_FOUND;
  SoftKey* found = FindKey(path);
  if (found == nullptr) return PLATFORM_ERROR_FILE_NOT_FOUND;
  *key = reinterpret_cast<PlatformKey*>(found);
  // Counted on success only, so each successful open needs one RegistryCloseKey.
  ++Registry().openKeys;
  ++Registry().totalOpens;
  return PLATFORM_ERROR_SUCCESS;
}

int32_t RegistryEnumValue(PlatformKey* key, uint32_t index, char* name, uint32_t* nameSize,
                          uint32_t* type, uint8_t* data, uint32_t* dataSize) {
  constexpr int32_t kInvalidHandle = 6;      // ERROR_INVALID_HANDLE
  constexpr int32_t kInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
  // The root has to be refused before the cast below, since no SoftKey lies behind it.
  if (key == nullptr || key == RegistryLocalMachine()) return kInvalidHandle;
  if (name == nullptr || nameSize == nullptr) return kInvalidParameter;
  const SoftKey* soft = reinterpret_cast<const SoftKey*>(key);
  // A handle whose key was deleted has no values, so it ends here at index 0.
  if (index >= soft->values.size()) return PLATFORM_ERROR_NO_MORE_ITEMS;
  const SoftValue& value = soft->values[index];

  int32_t status = PLATFORM_ERROR_SUCCESS;
  // The name "Width" needs a size of at least 6 on entry and reports 5 on success.
  if (value.name.size() + 1 > *nameSize) {
    status = PLATFORM_ERROR_MORE_DATA;  // the name is neither written nor its size told
  } else {
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    *nameSize = static_cast<uint32_t>(value.name.size());
  }
  // Type and data are still delivered when the name did not fit, though the status stays
  // ERROR_MORE_DATA.
  if (type != nullptr) *type = value.type;
  // The data's full length is reported even when the buffer is too small or null, so the caller
  // can learn the size it needs.
  if (dataSize != nullptr) {
    if (data != nullptr) {
      if (value.data.size() > *dataSize) {
        status = PLATFORM_ERROR_MORE_DATA;
      } else if (!value.data.empty()) {
        std::memcpy(data, value.data.data(), value.data.size());
      }
    }
    *dataSize = static_cast<uint32_t>(value.data.size());
  }
  return status;
}

int32_t RegistryCloseKey(PlatformKey* key) {
  constexpr int32_t kInvalidHandle = 6;  // ERROR_INVALID_HANDLE
  if (key == nullptr || key == RegistryLocalMachine()) return kInvalidHandle;
  // Handles are not tracked singly; the test keeps a surplus close from wrapping the counter.
  if (Registry().openKeys > 0) --Registry().openKeys;
  return PLATFORM_ERROR_SUCCESS;
}

const uint8_t* SoftRegistryFindValue(const char* path, const char* name, uint32_t* type,
                                     size_t* size) {
  // Gives an empty value a non-null address, so that null can mean a missing value.
  static const uint8_t kEmpty = 0;
  *type = PLATFORM_REG_NONE;
  *size = 0;
  const SoftKey* key = FindKey(path);
  if (key == nullptr) return nullptr;
  for (const SoftValue& value : key->values) {
    if (!EqualNoCase(value.name, name)) continue;
    *type = value.type;
    *size = value.data.size();
    // Points into the registry's own storage, so it holds only until the value is changed or
    // removed.
    return value.data.empty() ? &kEmpty : value.data.data();
  }
  return nullptr;
}
