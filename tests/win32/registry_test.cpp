// Slot settings from the real registry: the value reader on advapi32, and the
// initialise hooks feeding the display hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/registry_reader.h"
#include "tests/win32/win32_support.h"

namespace {

struct StoredValue {
  std::string name;
  DWORD type;
  std::vector<uint8_t> data;
};

// Lays the number out low byte first, as REG_DWORD is stored: 0xDEADBEEF becomes EF BE AD DE.
StoredValue Dword(const std::string& name, uint32_t value) {
  return {name,
          REG_DWORD,
          {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}};
}

// The expected value is checked on failure too, where the reader must hand back the default.
// createKey is consulted only when cleaning up after the case.
struct ReaderCase {
  const char* label;
  bool createKey;
  std::vector<StoredValue> values;  // written in this order
  const char* wanted;
  int32_t result;
  uint32_t value;
};

// Differs from every number the cases store, so a result of 7 can only be the default.
constexpr uint32_t kDefault = 7;

TEST(RegistryReader, ReadsSettingsFromTheRealRegistry) {
  const std::string longName(85, 'A');
  // The last two cases fix how raw data becomes a number, whatever its type. Bytes 05 01 give
  // 0x0105, with zeros above them although a longer value of EE bytes was read first. The string
  // "12" is not parsed: its bytes 31 32 00 give 0x00003231.
  const ReaderCase cases[] = {
      {"missing key", false, {}, "LeftOnTop", RESULT_NOT_READ, kDefault},
      {"key without the value",
       true,
       {Dword("MidBlackLines", 12)},
       "LeftOnTop",
       RESULT_NOT_READ,
       kDefault},
      {"name in another case", true, {Dword("lefTONtop", 1)}, "LeftOnTop", RESULT_OK, 1},
      {"name in capitals", true, {Dword("BOTTOMBLACKLINES", 9)}, "BottomBlackLines", RESULT_OK, 9},
      {"name one letter short",
       true,
       {Dword("BottomBlackLine", 9)},
       "BottomBlackLines",
       RESULT_NOT_READ,
       kDefault},
      {"85-character name before the wanted value",
       true,
       {Dword(longName, 0xDEADBEEF), Dword("LeftOnTop", 3)},
       "LeftOnTop",
       RESULT_OK,
       3},
      {"data too long for the buffer before the wanted value",
       true,
       {{"Blob", REG_BINARY, std::vector<uint8_t>(300, 0xEE)}, Dword("LeftOnTop", 4)},
       "LeftOnTop",
       RESULT_OK,
       4},
      {"two-byte binary after a longer value",
       true,
       {{"Padding", REG_BINARY, std::vector<uint8_t>(8, 0xEE)},
        {"TopBlackLines", REG_BINARY, {0x05, 0x01}}},
       "TopBlackLines",
       RESULT_OK,
       0x0105},
      {"string \"12\"",
       true,
       {{"MidBlackLines", REG_SZ, {'1', '2', 0}}},
       "MidBlackLines",
       RESULT_OK,
       0x00003231},
  };
  int index = 0;
  for (const ReaderCase& c : cases) {
    // Each case gets its own numbered key, so values left by one cannot reach the next.
    const std::string path = "SOFTWARE\\ZQK\\ReaderCases\\" + std::to_string(index++);
    std::vector<std::string> written;
    for (const StoredValue& v : c.values) {
      SetRegistryValue(path, v.name, v.type, v.data.data(), DWORD(v.data.size()));
      written.push_back(v.name);
    }
    // Wine enumerates a key's values sorted by name; the names above are
    // chosen so that this is also the order they were written in.
    EXPECT_EQ(EnumeratedNames(path), written) << c.label;
    // Starts at neither the default nor any expected result, so an output the reader never wrote
    // fails the check.
    uint32_t value = 0;
    EXPECT_EQ(ReadDwordSetting(RegistryLocalMachine(), path.c_str(), c.wanted, &value, kDefault),
              c.result)
        << c.label;
    EXPECT_EQ(value, c.value) << c.label;
    if (c.createKey) DeleteRegistryKey(path);
  }
}

// Composes a small frame for the slot and compares it with the reference
// for the settings the slot should have.
void ExpectSlotComposesAs(uint32_t slot, const FrameSettings& expected, const char* label) {
  IDirect3DSurface8* first = CreateImage(D3DFMT_X8R8G8B8, 16, 40);
  IDirect3DSurface8* second = CreateImage(D3DFMT_X8R8G8B8, 16, 40);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  FillPattern(first, 1);
  FillPattern(second, 2);
  // Both snapshots must precede the display call, which composes into the first surface and so
  // destroys one of the reference's inputs.
  const SurfaceImage before = Snapshot(first);
  const SurfaceImage other = Snapshot(second);
  EXPECT_EQ(
      LoadPlugin().preDisplay(0, slot, AsDevice(TestDevice()), AsSurface(first), AsSurface(second)),
      RESULT_OK)
      << label;
  const Rect frame{0, 0, 16, 40};
  const SurfaceImage reference = ReferenceOverUnder(before, frame, other, frame, expected, true);
  EXPECT_EQ(FirstDifferentRow(Snapshot(first), reference), -1) << label;
  first->Release();
  second->Release();
}

TEST(SlotSettings, InitialiseReadsTheSlotKeyAndLaterChangesApplyOnlyAfterReinitialising) {
  const Plugin& plugin = LoadPlugin();
  const std::string path = SlotKeyPath(1);
  // Values left by an earlier run would otherwise be read along with the ones written here.
  DeleteRegistryKey(path);
  // Names in odd cases, behind values the reader has to walk past.
  SetRegistryDword(path, std::string(85, 'A'), 0xDEADBEEF);
  SetRegistryDword(path, "bottomblacklines", 1);
  SetRegistryDword(path, "lefTONtop", 1);
  SetRegistryDword(path, "MIDBLACKLINES", 4);
  SetRegistryDword(path, "TopBlackLines", 2);
  // Guards the premise of the test: the long name has to be enumerated first, or the reader would
  // not need to pass it.
  ASSERT_EQ(EnumeratedNames(path).front(), std::string(85, 'A'));
  ASSERT_EQ(plugin.postInitialize(0, 1, 0, 0, 0), RESULT_OK);
  // The settings are in the order LeftOnTop, top, middle and bottom lines, so the values above
  // become 1, 2, 4, 1.
  ExpectSlotComposesAs(1, {1, 2, 4, 1}, "loaded");

  DeleteRegistryValue(path, "lefTONtop");
  // Still composes with LeftOnTop 1: displaying does not go back to the registry.
  ExpectSlotComposesAs(1, {1, 2, 4, 1}, "deleted, not yet reinitialised");
  // The Ex hook is used this time, so both initialise hooks are shown to load the slot.
  ASSERT_EQ(plugin.postInitializeEx(0, 1, 0, 0, 0), RESULT_OK);
  ExpectSlotComposesAs(1, {0, 2, 4, 1}, "reinitialised after deleting LeftOnTop");

  DeleteRegistryKey(path);
  ASSERT_EQ(plugin.postInitialize(0, 1, 0, 0, 0), RESULT_OK);
  // With no key every setting falls to 0; the values loaded earlier must not survive the failed
  // reads.
  ExpectSlotComposesAs(1, {0, 0, 0, 0}, "key deleted");
}

}  // namespace
