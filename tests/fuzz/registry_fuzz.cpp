// Registry reading under hostile input: the input is a list of operations on
// one slot's key (set a value with any name, type and data, or delete one),
// then every setting is read back through ReadDwordSetting and the
// initialise hook and compared with a small model of the reading rules:
// the default first; values walked in order; a value whose name with its
// terminator is over 80 characters or whose data is over 256 bytes skipped;
// the first name equal without regard to case ('a'..'z' only) wins; its first
// min(4, length) data bytes, little-endian, missing high bytes 0; 0 when
// found, 24 otherwise.
//
// Names are C strings on the way in (as RegSetValueExA takes them), so a
// name written with a NUL byte inside is stored as what comes before that
// byte; the model truncates names the same way, and setting a value whose
// name equals a stored one without regard to case replaces that value in
// place, as the software registry (and Windows) does.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hooks/hooks.h"
#include "platform/software/software_host.h"
#include "settings/registry_reader.h"
#include "settings/slot_settings.h"

namespace {

constexpr uint32_t kMaxOperations = 24;
constexpr size_t kMaxNameLength = 300;
constexpr size_t kMaxDataLength = 300;
constexpr uint32_t kSlotWithoutKey = 3;  // never created, so its key is missing

const char* const kSettingNames[] = {"LeftOnTop", "TopBlackLines", "MidBlackLines",
                                     "BottomBlackLines"};

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "registry_fuzz: %s\n", what);
    __builtin_trap();
  }
}

struct ModelValue {
  std::string name;
  std::vector<uint8_t> data;
};

char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 0x20) : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

std::string AsCString(const std::string& name) { return name.substr(0, name.find('\0')); }

struct ModelRead {
  int32_t result;
  uint32_t value;
};

ModelRead ModelReadDword(const std::vector<ModelValue>& values, const std::string& wanted,
                         uint32_t defaultValue) {
  for (const ModelValue& v : values) {
    if (v.name.size() + 1 > 80 || v.data.size() > 256) continue;
    if (!SameName(v.name, wanted)) continue;
    uint32_t value = 0;
    for (size_t i = 0; i < v.data.size() && i < 4; ++i) value |= uint32_t{v.data[i]} << (8 * i);
    return ModelRead{RESULT_OK, value};
  }
  return ModelRead{RESULT_NOT_READ, defaultValue};
}

// One of the setting names with some letters' case flipped, sometimes cut
// short or lengthened; otherwise any bytes at all.
std::string ConsumeName(FuzzedDataProvider& input) {
  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  if (choice >= 128) return input.ConsumeRandomLengthString(kMaxNameLength);
  std::string name = kSettingNames[choice % 4];
  const uint32_t flips = input.ConsumeIntegral<uint32_t>();
  for (size_t i = 0; i < name.size() && i < 32; ++i) {
    if ((flips >> i) & 1) name[i] = char(name[i] ^ 0x20);
  }
  if ((choice & 0x70) == 0x70) name.pop_back();
  if ((choice & 0x70) == 0x60) name.push_back(input.ConsumeIntegral<char>());
  return name;
}

std::vector<uint8_t> ConsumeData(FuzzedDataProvider& input) {
  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  size_t length = 0;
  if (choice < 160) {
    length = choice % 9;  // around a DWORD
  } else if (choice < 224) {
    length = input.ConsumeIntegralInRange<size_t>(0, kMaxDataLength);
  } else {
    length = 255 + choice % 3;  // around the data buffer's size
  }
  std::vector<uint8_t> data = input.ConsumeBytes<uint8_t>(length);
  data.resize(length, 0x5A);
  return data;
}

std::string KeyPath(uint32_t slot) {
  char path[SETTINGS_KEY_PATH_CAPACITY];
  FormatSettingsKeyPath(slot, path);
  return path;
}

void CheckRead(const std::vector<ModelValue>& values, const std::string& path,
               const std::string& wanted, uint32_t defaultValue) {
  uint32_t destination = ~defaultValue;
  const int32_t result = ReadDwordSetting(RegistryLocalMachine(), path.c_str(), wanted.c_str(),
                                          &destination, defaultValue);
  const ModelRead expected = ModelReadDword(values, AsCString(wanted), defaultValue);
  Check(result == expected.result, "read result differs from the model");
  Check(destination == expected.value, "read value differs from the model");
  Check(SoftRegistryOpenKeyCount() == 0, "key left open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool keysCreated = false;
  if (!keysCreated) {
    for (uint32_t slot = 0; slot < kSlotWithoutKey; ++slot)
      SoftRegistryCreateKey(KeyPath(slot).c_str());
    keysCreated = true;
  }
  FuzzedDataProvider input(data, size);
  const uint32_t slot = input.ConsumeIntegral<uint8_t>() % kSlotWithoutKey;
  const std::string path = KeyPath(slot);

  std::vector<ModelValue> values;
  for (uint32_t i = 0; i < kMaxOperations && input.remaining_bytes() > 0; ++i) {
    const bool remove = input.ConsumeIntegral<uint8_t>() >= 224;
    const std::string name = ConsumeName(input);
    const std::string stored = AsCString(name);
    size_t found = 0;
    while (found < values.size() && !SameName(values[found].name, stored)) ++found;
    if (remove) {
      const bool removed = SoftRegistryDeleteValue(path.c_str(), name.c_str());
      Check(removed == (found < values.size()), "delete disagrees with the model");
      if (removed) values.erase(values.begin() + ptrdiff_t(found));
      continue;
    }
    const uint32_t type = input.ConsumeIntegral<uint32_t>();
    const std::vector<uint8_t> bytes = ConsumeData(input);
    SoftRegistrySetValue(path.c_str(), name.c_str(), type, bytes.data(), bytes.size());
    if (found < values.size()) {
      values[found].data = bytes;
    } else {
      values.push_back(ModelValue{stored, bytes});
    }
  }

  // Any name and default through the reader, then the four settings through
  // the reader and through the initialise hook of every slot.
  const std::string wanted = ConsumeName(input);
  CheckRead(values, path, wanted, input.ConsumeIntegral<uint32_t>());
  CheckRead({}, KeyPath(kSlotWithoutKey), wanted, 7);
  for (const char* name : kSettingNames) CheckRead(values, path, name, 0);

  for (uint32_t s = 0; s < SLOT_COUNT; ++s) {
    Check(ZQK_DD8PostInitialize(0, s, 0, 0, 0) == RESULT_OK, "initialise failed");
    const std::vector<ModelValue> none;
    const std::vector<ModelValue>& seen = s == slot ? values : none;
    const SlotSettings loaded = GetSlotSettings(s);
    Check(loaded.leftOnTop == ModelReadDword(seen, "LeftOnTop", 0).value &&
              loaded.topBlackLines == ModelReadDword(seen, "TopBlackLines", 0).value &&
              loaded.midBlackLines == ModelReadDword(seen, "MidBlackLines", 0).value &&
              loaded.bottomBlackLines == ModelReadDword(seen, "BottomBlackLines", 0).value,
          "slot settings differ from the model");
  }
  Check(SoftRegistryOpenKeyCount() == 0, "key left open by the initialise hook");

  // Empty the key again for the next input.
  for (const ModelValue& v : values) {
    Check(SoftRegistryDeleteValue(path.c_str(), v.name.c_str()), "stored value missing");
  }
  CheckRead({}, path, "LeftOnTop", 3);
  return 0;
}
