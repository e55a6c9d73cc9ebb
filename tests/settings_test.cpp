// Reading slot settings from the registry.
#include <gtest/gtest.h>

#include <string>

#include "hooks/hooks.h"
#include "platform/software/software_host.h"
#include "settings/registry_reader.h"
#include "settings/slot_settings.h"

namespace {

// The key of slot 1. The reader cases open it directly; the hook tests reach it by passing slot 1,
// which becomes the last path component.
constexpr const char* kKey = "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1";

// The non-letter pairs differ by 0x20, just as upper and lower case do, so folding by that bit
// alone would wrongly call them equal.
TEST(CompareNoCase, FoldsOnlyAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    int32_t sign;
  };
  const Case cases[] = {
      {"LeftOnTop", "lefTONtop", 0},
      {"BOTTOMBLACKLINES", "BottomBlackLines", 0},
      {"BottomBlackLine", "BottomBlackLines", -1},
      {"BottomBlackLines", "BottomBlackLine", 1},
      {"", "", 0},
      {"a[", "A{", -1},     // '[' and '{' are not letters
      {"\xE9", "\xC9", 1},  // bytes from 0x80 up compare unchanged
      {"\xFF", "a", 1},     // as unsigned bytes
  };
  for (const Case& c : cases) {
    const int32_t result = CompareNoCase(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since only its sign is compared and not its size.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

struct ReaderCase {
  const char* what;
  // A plain function pointer, which works because none of the lambdas in the table captures
  // anything.
  void (*setUp)();
  const char* name;
  int32_t result;
  uint32_t value;
};

void Dword(const char* name, uint32_t value) { SoftRegistrySetDword(kKey, name, value); }

const ReaderCase kReaderCases[] = {
    {"missing key", [] {}, "LeftOnTop", RESULT_NOT_READ, 77},
    {"missing value", [] { Dword("TopBlackLines", 3); }, "LeftOnTop", RESULT_NOT_READ, 77},
    {"name in another case", [] { Dword("lefTONtop", 1); }, "LeftOnTop", RESULT_OK, 1},
    {"prefix is not a match", [] { Dword("BottomBlackLine", 5); }, "BottomBlackLines",
     RESULT_NOT_READ, 77},
    {"long-named value before the wanted one",
     [] {
       // An 85-character name must not end the search: the wanted value stored after it still has
       // to be found.
       Dword(std::string(85, 'x').c_str(), 9);
       Dword("MidBlackLines", 12);
     },
     "MidBlackLines", RESULT_OK, 12},
    {"oversized data before the wanted one",
     [] {
       const std::string big(300, '\x11');
       // 300 bytes of data under another name must be passed over in the same way, without giving
       // up on the key.
       SoftRegistrySetValue(kKey, "Blob", PLATFORM_REG_BINARY, big.data(), big.size());
       Dword("TopBlackLines", 4);
     },
     "TopBlackLines", RESULT_OK, 4},
    {"short binary after a longer value",
     [] {
       // Leaves four non-zero bytes for a reused buffer to hold. If they leaked into the two-byte
       // value read next, the upper half would not be zero and the result would differ from
       // 0x1234.
       Dword("Other", 0xAABBCCDD);
       SoftRegistrySetValue(kKey, "TopBlackLines", PLATFORM_REG_BINARY, "\x34\x12", 2);
     },
     "TopBlackLines", RESULT_OK, 0x1234},
    {"empty data", [] { SoftRegistrySetValue(kKey, "LeftOnTop", PLATFORM_REG_BINARY, "", 0); },
     "LeftOnTop", RESULT_OK, 0},
    {"string value", [] { SoftRegistrySetValue(kKey, "TopBlackLines", PLATFORM_REG_SZ, "12", 3); },
     "TopBlackLines", RESULT_OK, 0x00003231},
    {"first four bytes of longer data",
     [] {
       // Data is taken as little-endian whatever its registry type, so the first byte is the
       // lowest and the fifth is dropped. The string "12" likewise reads as 0x3231, not as the
       // number 12.
       SoftRegistrySetValue(kKey, "LeftOnTop", PLATFORM_REG_BINARY, "\x01\x02\x03\x04\x05", 5);
     },
     "LeftOnTop", RESULT_OK, 0x04030201},
};

TEST(ReadDwordSetting, FollowsTheReadingRules) {
  for (const ReaderCase& c : kReaderCases) {
    SoftRegistryClear();
    c.setUp();
    // The counter is a running total, so it is sampled after the setup and only the difference is
    // checked below.
    const uint32_t opens = SoftRegistryTotalOpens();
    // Differs from the fallback of 77, so a case that reads nothing passes only if the reader
    // itself stored the fallback.
    uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(ReadDwordSetting(RegistryLocalMachine(), kKey, c.name, &value, 77), c.result)
        << c.what;
    EXPECT_EQ(value, c.value) << c.what;
    EXPECT_EQ(SoftRegistryOpenKeyCount(), 0u) << c.what << ": key left open";
    // One open at most: the search has to finish on a single handle, and a missing key may count
    // as none.
    EXPECT_LE(SoftRegistryTotalOpens() - opens, 1u) << c.what;
  }
}

// The largest slot gives the longest path: 27 characters of prefix, 10 digits and the terminator,
// so the buffer must hold at least 38 bytes.
TEST(FormatSettingsKeyPath, PutsTheSlotInDecimalAfterTheLastSeparator) {
  char buffer[SETTINGS_KEY_PATH_CAPACITY];
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0"},
      {3, "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\3"},
      {4294967295u, "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\4294967295"}};
  for (const auto& [slot, path] : cases) {
    FormatSettingsKeyPath(slot, buffer);
    EXPECT_STREQ(buffer, path);
  }
}

// The expected values are given in the order left on top, top, middle, bottom.
void ExpectSettings(uint32_t slot, SlotSettings expected) {
  const SlotSettings s = GetSlotSettings(slot);
  EXPECT_EQ(s.leftOnTop, expected.leftOnTop) << "slot " << slot;
  EXPECT_EQ(s.topBlackLines, expected.topBlackLines) << "slot " << slot;
  EXPECT_EQ(s.midBlackLines, expected.midBlackLines) << "slot " << slot;
  EXPECT_EQ(s.bottomBlackLines, expected.bottomBlackLines) << "slot " << slot;
}

// Registry contents and loaded slot settings both outlive a single test, so both are cleared
// first; otherwise the zero expectations would depend on test order.
class InitialiseHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    SoftRegistryClear();
    ResetSlotSettings();
  }
};

TEST_F(InitialiseHooks, LoadAllFourValuesOfTheSlot) {
  SoftRegistrySetDword(kKey, "LeftOnTop", 1);
  SoftRegistrySetDword(kKey, "TopBlackLines", 10);
  SoftRegistrySetDword(kKey, "MidBlackLines", 20);
  SoftRegistrySetDword(kKey, "BottomBlackLines", 30);
  EXPECT_EQ(ZQK_DD8PostInitialize(0, 1, 0, 0, 0), RESULT_OK);
  ExpectSettings(1, {1, 10, 20, 30});
  // Loading slot 1 must leave its neighbour alone.
  ExpectSettings(0, {0, 0, 0, 0});
  EXPECT_EQ(SoftRegistryOpenKeyCount(), 0u);
}

// Slot 2 has a key with one value and slot 3 has no key at all. Neither is an error for the hook,
// although the reader reports such values as not read.
TEST_F(InitialiseHooks, MissingKeyOrValuesBecomeZero) {
  SoftRegistrySetDword("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\2", "MidBlackLines", 12);
  EXPECT_EQ(ZQK_DD8PostInitialize(0, 2, 0, 0, 0), RESULT_OK);
  EXPECT_EQ(ZQK_DD8PostInitialize(0, 3, 0, 0, 0), RESULT_OK);
  ExpectSettings(2, {0, 0, 12, 0});
  ExpectSettings(3, {0, 0, 0, 0});
}

TEST_F(InitialiseHooks, ReinitialisingAfterADeletionFallsBackToZero) {
  SoftRegistrySetDword(kKey, "LeftOnTop", 1);
  SoftRegistrySetDword(kKey, "BottomBlackLines", 8);
  ASSERT_EQ(ZQK_DD8PostInitializeEx(0, 1, 0, 0, 0), RESULT_OK);
  ExpectSettings(1, {1, 0, 0, 8});
  // Only one value goes, so the second load must replace the old 1 with 0 while reading 8 again.
  // The two loads also go through different hooks, which must fill the same settings.
  SoftRegistryDeleteValue(kKey, "LeftOnTop");
  ASSERT_EQ(ZQK_DD8PostInitialize(0, 1, 0, 0, 0), RESULT_OK);
  ExpectSettings(1, {0, 0, 0, 8});
}

TEST_F(InitialiseHooks, SlotsPastTheFourthAreRefusedWithoutTouchingTheRegistry) {
  // The first slot past the end, the next one, and the largest, which would be -1 and pass an
  // upper bound if compared as signed.
  for (uint32_t slot : {4u, 5u, 0xFFFFFFFFu}) {
    const uint32_t opens = SoftRegistryTotalOpens();
    EXPECT_EQ(ZQK_DD8PostInitialize(0, slot, 0, 0, 0), RESULT_BAD_CALL) << slot;
    EXPECT_EQ(ZQK_DD8PostInitializeEx(0, slot, 0, 0, 0), RESULT_BAD_CALL) << slot;
    // An unchanged total shows the slot is checked before any key is opened, for both hooks.
    EXPECT_EQ(SoftRegistryTotalOpens(), opens) << slot;
  }
  for (uint32_t slot = 0; slot < SLOT_COUNT; ++slot) ExpectSettings(slot, {0, 0, 0, 0});
}

}  // namespace
