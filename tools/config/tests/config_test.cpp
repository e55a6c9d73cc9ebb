// zqk-config against the real registry: what show prints for every odd case
// the plug-in's reader meets, round trips through set, reset, export and
// import, and every failure leaving the registry as it was.
#include "tools/config/config.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/file_io.h"
#include "tools/config/tests/registry_dump.h"
#include "tools/config/tests/test_folders.h"

namespace {

// Path without the root's name, since the registry helpers take the root as a separate HKEY. A
// slot's settings are values of the subkeys "0" to "3", while the log's settings are values of
// this key itself. That is why resetting the slots must leave this key standing.
const std::string kParent = "SOFTWARE\\ZQK\\VANTREL\\ORKAS";
// Heading of what show, set, reset and import print on success; export and the log commands print
// without it. Expected outputs are compared as whole strings built on this one, so a change in the
// tool's wording has to be matched here to the byte.
const std::string kHeader =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS (32-bit view, the one the plug-in "
    "reads)\n";

std::string SlotPath(uint32_t slot) { return kParent + "\\" + std::to_string(slot); }

// What one in-process run left behind. The two texts are kept apart because the tests hold the
// tool to results on stdout and messages on stderr. They may contain NUL bytes, as export writes
// UTF-16, so compare them as std::string and not through c_str().
struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Takes over the stream: it reads from the start whatever the tool wrote, then closes it, which
// also deletes a file made by tmpfile. The stream must not be used afterwards.
std::string ReadStream(FILE* stream) {
  std::string text;
  std::rewind(stream);
  // An int, so that a byte 0xFF in binary output stays distinct from EOF; held in a char, it could
  // end the loop early and cut an export short.
  int c;
  while ((c = std::fgetc(stream)) != EOF) text.push_back(char(c));
  std::fclose(stream);
  return text;
}

// Runs the tool inside the test process with `writes` between it and the registry, which is how a
// test makes a chosen write fail. Reads are not diverted, so the tool still sees what the tests
// stored.
RunResult RunTool(const std::vector<std::string>& args, RegistryWrites& writes) {
  // The program name fills argv[0], as it would for a real process, so an empty `args` gives an
  // argc of 1 and the "no command given" message. The pointers lead into the strings of `args`,
  // which outlive the call.
  std::vector<const char*> argv{"zqk-config"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // tmpfile opens in binary mode, so the \r\n and NUL bytes of an export come back exactly as
  // written. A text-mode stream on Windows would turn \n into \r\n and break the byte comparisons.
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  const int status = RunConfig(int(argv.size()), argv.data(), out, err, writes);
  return RunResult{status, ReadStream(out), ReadStream(err)};
}

// Same run with the writes going straight to the registry, for tests that need no refusal.
RunResult RunTool(const std::vector<std::string>& args) {
  return RunTool(args, SystemRegistryWrites());
}

// The real registry, except that the Nth write (counted from 1) and, when
// asked, every later one fail with `status`.
class FailingWrites : public RegistryWrites {
 public:
  // `failAt` counts from 1. With 0 and `failLater` false no write fails, because the counter is
  // already 1 at the first comparison; the failure table uses that for its command-line and
  // input-file cases. With `failLater` false the tool's put-back writes succeed after the one
  // refusal.
  FailingWrites(int failAt, long status, bool failLater)
      : failAt_(failAt), status_(status), failLater_(failLater) {}
  // A write chosen to fail returns the status without reaching the registry, so it leaves no trace
  // of its own. This and the three overrides below share one counter: creating a key, setting a
  // value and deleting either take one number each, in the order the tool makes them.
  long CreateKey(const std::string& path) override {
    return Fail() ? status_ : real().CreateKey(path);
  }
  long SetValue(const std::string& path, const std::wstring& name, uint32_t type,
                const std::vector<uint8_t>& data) override {
    return Fail() ? status_ : real().SetValue(path, name, type, data);
  }
  long DeleteValue(const std::string& path, const std::wstring& name) override {
    return Fail() ? status_ : real().DeleteValue(path, name);
  }
  long DeleteKey(const std::string& path) override {
    return Fail() ? status_ : real().DeleteKey(path);
  }
  // Includes the failed write and the put-back writes after it. A test compares it with `failAt`
  // to be sure the planned refusal really took place, since a run with fewer writes would pass
  // through untouched.
  int calls() const { return calls_; }

 private:
  static RegistryWrites& real() { return SystemRegistryWrites(); }
  // Counts the write and decides its fate in one step, so it must be called exactly once per
  // write. With failAt_ 2, writes 1 and 3 pass and 2 fails; with failLater_ also set, 2, 3 and the
  // rest fail, which blocks the put-back as well.
  bool Fail() {
    ++calls_;
    return calls_ == failAt_ || (failLater_ && calls_ > failAt_);
  }
  int failAt_;
  long status_;
  // Tells a single refusal, after which the tool can restore what it changed, from a lasting one,
  // where restoring fails too and the tool must report a half-changed registry.
  bool failLater_;
  int calls_ = 0;
};

// What the tests leave alone, besides the plug-in's keys: keys beside them
// and the same path under another root.
std::string DumpAll() {
  // The plug-in's own keys lie below the first tree, so comparing one dump before and one after a
  // run covers both the slots and their neighbours. A tree added here needs its counterpart in
  // ClearAll, or leftovers of one test would show up in the next.
  return DumpTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK") +
         DumpTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node") +
         DumpTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQKForeign") +
         DumpTree(HKEY_CURRENT_USER, "SOFTWARE\\ZQK");
}

// Removes the same four trees that DumpAll lists. The tests work on the machine's registry and not
// on a copy, so they start from these keys being gone and cannot run side by side with another
// user of them.
void ClearAll() {
  RemoveTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK");
  RemoveTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node");
  RemoveTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQKForeign");
  RemoveTree(HKEY_CURRENT_USER, "SOFTWARE\\ZQK");
}

// Only builds a name; nothing is created. GetTempPathA returns the folder with its closing
// backslash, so the prefix can follow directly. The names are fixed, so two runs at the same time
// would use the same files.
std::string TempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + "zqk-config-test-" + name;
}

// Stores `text` as UTF-16 and returns the path for use in an import command or an expected
// message. Lines in `text` need their own \r\n.
std::string WriteRegFile(const char* name, const std::string& text) {
  const std::string path = TempPath(name);
  std::string message;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns a string. A failed write is reported here, and the import that follows
  // then fails as well.
  EXPECT_TRUE(WriteFileReplacing(path.c_str(), Utf16(text), &message)) << message;
  return path;
}

// One slot as show prints it: the four settings in fixed order, in decimal, whatever the form they
// were typed or stored in. An input of 0x14 for MidBlackLines is expected here as 20.
std::string SlotLine(uint32_t slot, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return "slot " + std::to_string(slot) + ": LeftOnTop=" + std::to_string(a) +
         " TopBlackLines=" + std::to_string(b) + " MidBlackLines=" + std::to_string(c) +
         " BottomBlackLines=" + std::to_string(d) + "\n";
}

// Expected after the slot's line when its key does not exist. A key that exists without values
// reads as zeros too but gets no note, so this text also tells a test whether a reset removed the
// key.
std::string NoKeyNote(uint32_t slot) {
  return "  note: no key HKEY_LOCAL_MACHINE\\" + SlotPath(slot) + ": every setting reads as 0\n";
}

// Clears before as well as after each test: a run that was stopped midway leaves its keys behind,
// and the expected outputs assume that slots a test did not write have no key.
class Config : public testing::Test {
 protected:
  void SetUp() override { ClearAll(); }
  void TearDown() override { ClearAll(); }
};

// Gives each slot its own case, without clearing in between, so the later resets have neighbours
// to spare. The same values are checked in three forms: the output of set, that of show, and the
// exported file.
TEST_F(Config, SetShowExportAndResetOnEverySlot) {
  struct Case {
    std::vector<std::string> assignments;  // as typed: any case, decimal or hex
    // In the order LeftOnTop, TopBlackLines, MidBlackLines, BottomBlackLines, which need not be
    // the order typed. Settings not assigned are 0, because the slot had no key before.
    uint32_t values[4];
    std::string notes;
  };
  // Indexed by slot, so there must be exactly four. Slot 2 uses the largest sum accepted, 4096
  // rows, which is stored but earns a note; slot 1 mixes 10, 0x14 and 0XA, giving 10, 20 and 10.
  const Case cases[] = {
      {{"LeftOnTop=1", "midblacklines=20"}, {1, 0, 20, 0}, ""},
      {{"TOPBLACKLINES=10", "MidBlackLines=0x14", "BottomBlackLines=0XA"}, {0, 10, 20, 10}, ""},
      {{"LeftOnTop=0x1", "TopBlackLines=4096"},
       {1, 4096, 0, 0},
       "  note: the bands add up to 4096 rows: every frame of fewer rows is handed back unchanged, "
       "and a 4096-row frame comes out all black\n"},
      {{"bottomblacklines=45", "TopBlackLines=100", "LeftOnTop=1"}, {1, 100, 0, 45}, ""},
  };
  for (uint32_t slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const Case& c = cases[slot];
    const uint32_t* v = c.values;
    std::vector<std::string> args{"set", std::to_string(slot)};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    // set answers with what show would print for that slot, notes included, so one string serves
    // for both commands.
    const std::string shown = kHeader + SlotLine(slot, v[0], v[1], v[2], v[3]) + c.notes;
    const RunResult set = RunTool(args);
    ASSERT_EQ(set.status, CONFIG_EXIT_OK) << set.err;
    EXPECT_EQ(set.out, shown);
    EXPECT_EQ(set.err, "");
    // Exactly one REG_DWORD per written setting, under its canonical name.
    const RunResult show = RunTool({"show", std::to_string(slot)});
    EXPECT_EQ(show.status, CONFIG_EXIT_OK);
    EXPECT_EQ(show.out, shown);

    // Eight hex digits and the closing NUL fill the nine bytes exactly; a 32-bit value cannot need
    // more. 4096 becomes 00001000.
    char hex[4][9];
    for (int i = 0; i < 4; ++i) std::snprintf(hex[i], sizeof hex[i], "%08x", v[i]);
    // Export writes the four settings even where set stored fewer. For slot 0 only LeftOnTop and
    // MidBlackLines were assigned, yet the section also holds zeros for the top and bottom bands.
    const std::string section =
        "[HKEY_LOCAL_MACHINE\\" + SlotPath(slot) + "]\r\n\"LeftOnTop\"=dword:" + hex[0] +
        "\r\n\"TopBlackLines\"=dword:" + hex[1] + "\r\n\"MidBlackLines\"=dword:" + hex[2] +
        "\r\n\"BottomBlackLines\"=dword:" + hex[3] + "\r\n\r\n";
    const RunResult exported = RunTool({"export", std::to_string(slot)});
    EXPECT_EQ(exported.status, CONFIG_EXIT_OK);
    const std::vector<uint8_t> expected =
        Utf16("Windows Registry Editor Version 5.00\r\n\r\n" + section);
    // Built from the byte range, since UTF-16 text has a zero byte in every ASCII character and a
    // C string would stop at the first one.
    EXPECT_EQ(exported.out, std::string(expected.begin(), expected.end()));
  }
  // The other slots are untouched by a slot's reset, and a reset slot's key
  // is gone.
  const RunResult reset = RunTool({"reset", "2"});
  ASSERT_EQ(reset.status, CONFIG_EXIT_OK) << reset.err;
  EXPECT_EQ(reset.out, kHeader + SlotLine(2, 0, 0, 0, 0) + NoKeyNote(2));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, SlotPath(2)));
  // Slots 0, 1 and 3 must still have the values of their cases; slot 2 alone reads as zeros and
  // has the missing-key note.
  EXPECT_EQ(RunTool({"show"}).out, kHeader + SlotLine(0, 1, 0, 20, 0) + SlotLine(1, 0, 10, 20, 10) +
                                       SlotLine(2, 0, 0, 0, 0) + NoKeyNote(2) +
                                       SlotLine(3, 1, 100, 0, 45));
  const RunResult resetAll = RunTool({"reset", "all"});
  ASSERT_EQ(resetAll.status, CONFIG_EXIT_OK) << resetAll.err;
  std::string allZero = kHeader;
  for (uint32_t slot = 0; slot < 4; ++slot) allZero += SlotLine(slot, 0, 0, 0, 0) + NoKeyNote(slot);
  EXPECT_EQ(resetAll.out, allZero);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kParent));  // only the slot keys go
}

// The registry matches value names without regard to case, so a write over "lefTONtop" could leave
// the old spelling in place. The list of names shows that set replaced the entry: one LeftOnTop
// remains, spelled canonically, and the unrelated Comment survives both set and reset.
TEST_F(Config, SetRewritesCaseVariantsUnderTheCanonicalName) {
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(1), L"lefTONtop", 0);
  PutString(HKEY_LOCAL_MACHINE, SlotPath(1), L"Comment", "kept");
  ASSERT_EQ(RunTool({"set", "1", "LeftOnTop=1"}).status, CONFIG_EXIT_OK);
  EXPECT_EQ(ValueNames(HKEY_LOCAL_MACHINE, SlotPath(1)),
            (std::vector<std::wstring>{L"Comment", L"LeftOnTop"}));
  // A reset keeps the key while something else is in it.
  ASSERT_EQ(RunTool({"reset", "1"}).status, CONFIG_EXIT_OK);
  EXPECT_EQ(ValueNames(HKEY_LOCAL_MACHINE, SlotPath(1)), (std::vector<std::wstring>{L"Comment"}));
}

// A value to be stored exactly as given, including types, lengths and names that the tool itself
// would not write. The name is wide, so it can hold characters outside the ANSI code page.
struct StoredValue {
  std::wstring name;
  DWORD type;
  std::vector<uint8_t> data;
};

// REG_DWORD data lies in the registry with its lowest byte first: 4000, which is 0x0FA0, becomes
// a0 0f 00 00.
StoredValue Dword(const std::wstring& name, uint32_t value) {
  return {name,
          REG_DWORD,
          {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}};
}

// Each case stores something in slot 0 and expects the number the plug-in would get from it,
// together with notes saying why that may surprise. Odd data is not an error for show, so the
// status stays CONFIG_EXIT_OK and the notes go to stdout.
TEST_F(Config, ShowNotesWhatReadsDifferentlyFromHowItLooks) {
  // Six characters over the 79 that the reader takes. The expected note shows the first 40 and an
  // ellipsis, so the name cannot swamp the message.
  const std::wstring longName(85, L'A');
  // Fullwidth B: a different stored name that the ANSI functions hand out as
  // plain "BottomBlackLines".
  const std::wstring lookalike = L"\xFF22ottomBlackLines";
  // `key` tells a missing key from an empty one, which differ only in the note. `values` are
  // stored in the order listed, which matters where two of them compete for one setting.
  struct Case {
    const char* label;
    bool key;
    std::vector<StoredValue> values;
    std::vector<std::wstring> order;  // enumeration order the case relies on; empty: any
    std::string slotLine;
    std::string notes;
  };
  // Data that is no 4-byte REG_DWORD is read as raw bytes, lowest first. The string "1" is the two
  // ANSI bytes 31 00, so 49; binary 05,01 is 0x0105, so 261; of eight bytes the first four count,
  // so 0a,00,00,00 gives 10. Data over 256 bytes is skipped and the setting reads as 0. The last
  // two cases stand on either side of the 4096-row limit, with 4097 and 4096 rows.
  const Case cases[] = {
      {"missing key", false, {}, {}, SlotLine(0, 0, 0, 0, 0), NoKeyNote(0)},
      {"empty key", true, {}, {}, SlotLine(0, 0, 0, 0, 0), ""},
      {"string \"1\"",
       true,
       {{L"LeftOnTop", REG_SZ, {'1', 0, 0, 0}}},
       {},
       SlotLine(0, 49, 0, 0, 0),
       "  note: LeftOnTop is REG_SZ \"1\" (2 bytes), not a 4-byte REG_DWORD: reads as 49\n"
       "  note: LeftOnTop is 49: any value but 0 puts the left eye on top\n"},
      {"short binary",
       true,
       {{L"TopBlackLines", REG_BINARY, {0x05, 0x01}}},
       {},
       SlotLine(0, 0, 261, 0, 0),
       "  note: TopBlackLines is REG_BINARY hex:05,01 (2 bytes), not a 4-byte REG_DWORD: reads as "
       "261\n"},
      {"long binary",
       true,
       {{L"MidBlackLines", REG_BINARY, {0x0a, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}}},
       {},
       SlotLine(0, 0, 0, 10, 0),
       "  note: MidBlackLines is REG_BINARY hex:0a,00,00,00,ff,ff,ff,ff (8 bytes), not a 4-byte "
       "REG_DWORD: reads as 10\n"},
      {"name in another case",
       true,
       {Dword(L"midBLACKlines", 12)},
       {},
       SlotLine(0, 0, 0, 12, 0),
       "  note: MidBlackLines is read from \"midBLACKlines\" (the name matches only without regard "
       "to case)\n"},
      {"two values matching one name",
       true,
       {Dword(L"BottomBlackLines", 3), Dword(lookalike, 9)},
       {L"BottomBlackLines", lookalike},
       SlotLine(0, 0, 0, 0, 3),
       "  note: 2 values match BottomBlackLines: \"BottomBlackLines\", \"\\uFF22ottomBlackLines\"; "
       "the first in enumeration order, \"BottomBlackLines\", is read\n"},
      {"over-long name before the setting",
       true,
       {Dword(longName, 7), Dword(L"LeftOnTop", 1)},
       {longName, L"LeftOnTop"},
       SlotLine(0, 1, 0, 0, 0),
       "  note: a value named \"" + std::string(40, 'A') +
           "...\" (85 characters) is skipped: the plug-in reads names of at most 79 characters\n"},
      {"data too long",
       true,
       {{L"TopBlackLines", REG_BINARY, std::vector<uint8_t>(300, 1)}},
       {},
       SlotLine(0, 0, 0, 0, 0),
       "  note: \"TopBlackLines\" (REG_BINARY, 300 bytes) is skipped: the plug-in reads at most "
       "256 bytes of data\n"},
      {"bands over the tallest frame",
       true,
       {Dword(L"TopBlackLines", 4000), Dword(L"MidBlackLines", 97)},
       {},
       SlotLine(0, 0, 4000, 97, 0),
       "  note: the bands add up to 4097 rows, more than the tallest frame the plug-in composes "
       "(4096): every frame is handed back unchanged\n"},
      {"bands as tall as the tallest frame",
       true,
       {Dword(L"TopBlackLines", 4000), Dword(L"BottomBlackLines", 96)},
       {},
       SlotLine(0, 0, 4000, 0, 96),
       "  note: the bands add up to 4096 rows: every frame of fewer rows is handed back unchanged, "
       "and a 4096-row frame comes out all black\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts each case without the key, so values of the case before cannot add notes or change
    // the enumeration order.
    RemoveTree(HKEY_LOCAL_MACHINE, SlotPath(0));
    if (c.key) RemoveTree(HKEY_LOCAL_MACHINE, SlotPath(0) + "\\x");  // creates nothing
    if (c.key) {
      HKEY key = nullptr;
      // Made explicitly even when values follow, because the "empty key" case has none whose
      // storing would create it.
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, SlotPath(0).c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);
    }
    for (const StoredValue& value : c.values) {
      PutValue(HKEY_LOCAL_MACHINE, SlotPath(0), value.name, value.type, value.data);
    }
    // The result of a case with competing or skipped names depends on which value the registry
    // lists first. Checking that here makes a different order fail as a broken precondition
    // instead of as a wrong answer from show.
    if (!c.order.empty()) {
      ASSERT_EQ(ValueNames(HKEY_LOCAL_MACHINE, SlotPath(0)), c.order);
    }
    const RunResult show = RunTool({"show", "0"});
    EXPECT_EQ(show.status, CONFIG_EXIT_OK);
    EXPECT_EQ(show.out, kHeader + c.slotLine + c.notes);
  }
}

// A registry with something in every corner: a slot with a case variant, a
// foreign value and a band, another with all four, keys beside the plug-in's
// and the same path under HKEY_CURRENT_USER.
void SeedRegistry() {
  // Other tests count on these details. The 5 here enters the band sums of the failure table,
  // Comment keeps slot 0's key alive through a reset, and slot 2 holds nothing but settings, so
  // its key can go. Slots 1 and 3 have no key, so writing to them has to create one.
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(0), L"leftontop", 1);
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(0), L"TopBlackLines", 5);
  PutString(HKEY_LOCAL_MACHINE, SlotPath(0), L"Comment", "mine");
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(2), L"LeftOnTop", 1);
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(2), L"TopBlackLines", 1);
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(2), L"MidBlackLines", 2);
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(2), L"BottomBlackLines", 3);
  PutDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK\\Other", L"LeftOnTop", 1);
  PutDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQKForeign", L"Kept", 1);
  PutDword(HKEY_CURRENT_USER, "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0", L"LeftOnTop", 1);
}

// Runs commands that must fail, each on a freshly seeded registry, and compares full dumps from
// before and after. The first part of the table fails on the command line, a value or a file,
// before or without registry writes; the last part has FailingWrites refuse a chosen write, so
// that earlier changes must be put back.
TEST_F(Config, EveryFailureLeavesTheRegistryAsItWas) {
  // The valid LeftOnTop comes before the faulty entry, which is the file's fifth line. A tool that
  // wrote while it parsed would already have changed slot 1 by then, and the dump would show it.
  // string.reg and range.reg are built the same way.
  const std::string bad = WriteRegFile("bad.reg",
                                       "Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1]\r\n"
                                       "\"LeftOnTop\"=dword:1\r\n"
                                       "\"TopBlackLines\"=dword:xyz\r\n");
  const std::string string =
      WriteRegFile("string.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1]\r\n"
                   "\"MidBlackLines\"=dword:00000003\r\n"
                   "\"LeftOnTop\"=\"1\"\r\n");
  const std::string range =
      WriteRegFile("range.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1]\r\n"
                   "\"LeftOnTop\"=dword:00000001\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\3]\r\n"
                   "\"LeftOnTop\"=dword:00000002\r\n");
  // 0x800 is 2048 and 0x7fc is 2044, together 4092 and acceptable by themselves. Only with the 5
  // rows already stored in slot 0 does the sum reach 4097, so the check has to include settings
  // the file does not mention.
  const std::string sum = WriteRegFile("sum.reg",
                                       "Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0]\r\n"
                                       "\"MidBlackLines\"=dword:00000800\r\n"
                                       "\"BottomBlackLines\"=dword:000007fc\r\n");
  // A valid file, for runs where a write is refused. It creates one slot and deletes another, so a
  // refusal partway has both kinds of change to undo. Its REGEDIT4 heading is accepted as well as
  // the longer one.
  const std::string good =
      WriteRegFile("good.reg",
                   "REGEDIT4\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1]\r\n"
                   "\"LeftOnTop\"=dword:00000001\r\n"
                   "\"MidBlackLines\"=dword:00000010\r\n\r\n"
                   "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\2]\r\n");
  const std::string missing = TempPath("missing.reg");
  const std::string noDir = TempPath("no-such-dir\\out.reg");
  // Expected for a refusal with ERROR_ACCESS_DENIED whether it strikes first or partway; "nothing
  // was changed" then rests on the put-back, which the dump comparison confirms.
  const std::string admin =
      "zqk-config: writing HKEY_LOCAL_MACHINE needs an administrator command prompt; nothing was "
      "changed\n";
  // Ends the messages about the shape of a command, such as a missing or surplus argument.
  // Messages about a bad value, slot or file end without it.
  const std::string hint = " (zqk-config --help lists the commands)\n";

  struct Case {
    std::vector<std::string> args;
    int failAt;  // the write that fails, 0 for none
    long status;
    int exit;
    std::string err;  // the whole of stderr, or its start when it ends in "..."
  };
  // The write numbers follow from the seeded registry. Setting two bands in slot 1 takes three
  // writes: the key, MidBlackLines, BottomBlackLines, so refusing the third names
  // BottomBlackLines. Resetting slot 2 takes four value deletions and then the key's, which is the
  // fifth. A change to SeedRegistry or to the tool's order of writes can move these numbers.
  const Case cases[] = {
      {{}, 0, 0, 2, "zqk-config: no command given" + hint},
      {{"frob"}, 0, 0, 2, "zqk-config: unknown command 'frob'" + hint},
      {{"show", "4"}, 0, 0, 2, "zqk-config: slot must be 0 to 3, not '4'\n"},
      {{"show", "0", "1"}, 0, 0, 2, "zqk-config: show takes at most one slot" + hint},
      {{"set", "0"}, 0, 0, 2, "zqk-config: set needs a slot and at least one NAME=VALUE" + hint},
      {{"set", "-1", "LeftOnTop=1"}, 0, 0, 2, "zqk-config: slot must be 0 to 3, not '-1'\n"},
      {{"set", "0", "LeftOnTop=0", "Foo=1"},
       0,
       0,
       2,
       "zqk-config: 'Foo=1': unknown setting 'Foo' (LeftOnTop, TopBlackLines, MidBlackLines or "
       "BottomBlackLines)\n"},
      {{"set", "0", "LeftOnTop=2"},
       0,
       0,
       2,
       "zqk-config: 'LeftOnTop=2': LeftOnTop must be 0 or 1, not 2\n"},
      {{"set", "0", "TopBlackLines=4097"},
       0,
       0,
       2,
       "zqk-config: 'TopBlackLines=4097': TopBlackLines must be 0 to 4096 rows, not 4097\n"},
      {{"set", "0", "MidBlackLines=12x"},
       0,
       0,
       2,
       "zqk-config: 'MidBlackLines=12x': '12x' is not a number (decimal, or hex after 0x, at most "
       "0xffffffff)\n"},
      {{"set", "0", "MidBlackLines=0x100000000"},
       0,
       0,
       2,
       "zqk-config: 'MidBlackLines=0x100000000': '0x100000000' is not a number (decimal, or hex "
       "after 0x, at most 0xffffffff)\n"},
      {{"set", "0", "LeftOnTop=1", "LEFTONTOP=0"},
       0,
       0,
       2,
       "zqk-config: 'LEFTONTOP=0': LeftOnTop is named twice\n"},
      {{"set", "0", "LeftOnTop=0", "TopBlackLines"},
       0,
       0,
       2,
       "zqk-config: 'TopBlackLines': expected NAME=VALUE" + hint},
      // TopBlackLines stays 5: 5 + 4000 + 92 is one row too many.
      {{"set", "0", "MidBlackLines=4000", "BottomBlackLines=92"},
       0,
       0,
       2,
       "zqk-config: the bands of slot 0 would add up to 4097 rows (5 + 4000 + 92), more than "
       "4096\n"},
      {{"reset"}, 0, 0, 2, "zqk-config: reset takes one slot, or all" + hint},
      {{"reset", "ALL"}, 0, 0, 2, "zqk-config: slot must be 0 to 3, not 'ALL'\n"},
      {{"export", "1", "1"}, 0, 0, 2, "zqk-config: slot 1 is named twice\n"},
      {{"export", "-o"}, 0, 0, 2, "zqk-config: -o needs a file name" + hint},
      {{"export", "-o", noDir}, 0, 0, 1, "zqk-config: cannot write " + noDir + ": ..."},
      {{"import"}, 0, 0, 2, "zqk-config: import takes one file" + hint},
      {{"import", missing}, 0, 0, 2, "zqk-config: cannot open " + missing + ": ..."},
      {{"import", bad}, 0, 0, 2, "zqk-config: " + bad + ":5: dword: needs 1 to 8 hex digits\n"},
      {{"import", string},
       0,
       0,
       2,
       "zqk-config: " + string + ":5: LeftOnTop must be a dword: value, not a string\n"},
      {{"import", range},
       0,
       0,
       2,
       "zqk-config: " + range + ":7: LeftOnTop must be 0 or 1, not 2\n"},
      {{"import", sum},
       0,
       0,
       2,
       "zqk-config: " + sum +
           ":5: the bands of slot 0 would add up to 4097 rows (5 + 2048 + 2044), more than 4096\n"},
      // Refusals: at the first write, and partway, after values were changed.
      {{"set", "0", "LeftOnTop=0"}, 1, ERROR_ACCESS_DENIED, 1, admin},
      {{"set", "0", "LeftOnTop=0", "TopBlackLines=7", "MidBlackLines=9"},
       3,
       ERROR_ACCESS_DENIED,
       1,
       admin},
      {{"set", "1", "MidBlackLines=9", "BottomBlackLines=1"},
       3,
       ERROR_DISK_FULL,
       1,
       "zqk-config: cannot write HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1 "
       "\"BottomBlackLines\": ..."},
      {{"reset", "0"}, 2, ERROR_ACCESS_DENIED, 1, admin},
      {{"reset", "all"}, 3, ERROR_ACCESS_DENIED, 1, admin},  // 2 in slot 0, then slot 2
      {{"reset", "2"}, 5, ERROR_ACCESS_DENIED, 1, admin},    // the key's own deletion
      {{"import", good}, 3, ERROR_ACCESS_DENIED, 1, admin},
      {{"import", good}, 5, ERROR_ACCESS_DENIED, 1, admin},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& arg : c.args) label += arg + " ";
    SCOPED_TRACE(label + "(write " + std::to_string(c.failAt) + " fails)");
    // Clearing alone would not do, since the cases need the seeded values, and seeding alone would
    // keep whatever a failed case left behind.
    ClearAll();
    SeedRegistry();
    const std::string before = DumpAll();
    FailingWrites writes(c.failAt, c.status, false);
    const RunResult run = RunTool(c.args, writes);
    EXPECT_EQ(run.status, c.exit);
    // An expectation ending in "..." stands for a message that closes with the system's error
    // text, so just the part before the dots is compared. The size test comes first because size()
    // - 3 on a shorter string would wrap round to a huge position and make substr throw.
    if (c.err.size() > 3 && c.err.substr(c.err.size() - 3) == "...") {
      EXPECT_EQ(run.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3)) << run.err;
      // With the tail left open, this still holds the tool to a single line ending in one newline,
      // even if the system's text brings a line break of its own.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    // A failed command leaves stdout empty, so a caller that captures it cannot take partial
    // output for a result.
    EXPECT_EQ(run.out, "");
    if (c.failAt > 0) {
      // Without this, a case whose number lies beyond the tool's last write would not test the
      // refusal it describes.
      EXPECT_GE(writes.calls(), c.failAt) << "the failing write was never made";
    }
    EXPECT_EQ(DumpAll(), before);
  }
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\no-such-dir"));
}

// Write 1 creates the slot's key, along with the missing keys above it, and write 2, the value, is
// refused. Putting things back must therefore remove the whole chain up to SOFTWARE\ZQK and not
// just the last key, while a registry that already had those keys would keep them.
TEST_F(Config, ARefusedWriteIntoAnEmptyRegistryRemovesTheKeysItCreated) {
  const std::string before = DumpAll();
  FailingWrites writes(2, ERROR_ACCESS_DENIED, false);
  EXPECT_EQ(RunTool({"set", "3", "LeftOnTop=1"}, writes).status, CONFIG_EXIT_REFUSED);
  EXPECT_EQ(DumpAll(), before);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK"));
}

// A name with a NUL in it, as only the native API can store it: the
// plug-in's reader stops comparing at the NUL and takes it for LeftOnTop.
TEST_F(Config, AValueNamedWithANulIsReportedAndRefusedBeforeAnyWrite) {
  PutDword(HKEY_LOCAL_MACHINE, SlotPath(0), L"TopBlackLines", 5);
  // The explicit length 11 counts nine letters, the NUL and the x; without it the string would end
  // at the NUL. The escape is just \0, because x is not an octal digit.
  PutDwordUnderNativeName(HKEY_LOCAL_MACHINE, SlotPath(0), std::wstring(L"LeftOnTop\0x", 11), 1);

  EXPECT_EQ(RunTool({"show", "0"}).out,
            kHeader + SlotLine(0, 1, 5, 0, 0) +
                "  note: LeftOnTop is read from \"LeftOnTop\\0x\" (the name matches only without "
                "regard to case)\n");
  const std::string before = DumpAll();
  // TopBlackLines comes first and could be written without trouble. The dump has to stay the same
  // all the same, so the name that cannot be removed must be found before writing starts.
  const RunResult run = RunTool({"set", "0", "TopBlackLines=1", "LeftOnTop=0"});
  EXPECT_EQ(run.status, CONFIG_EXIT_REFUSED);
  EXPECT_EQ(run.err,
            "zqk-config: cannot remove HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0 "
            "\"LeftOnTop?x\": its name holds a NUL character, which the registry functions cannot "
            "name; nothing was changed\n");
  EXPECT_EQ(DumpAll(), before);
}

// The first write goes through and the stored "leftontop" is changed; the second is refused, and
// so is the attempt to restore the first. The message has to give both the original cause and the
// value that could not be put back, since here the tool cannot claim that nothing was changed.
TEST_F(Config, AFailedPutBackSaysTheRegistryIsHalfChanged) {
  SeedRegistry();
  FailingWrites writes(2, ERROR_ACCESS_DENIED, true);
  const RunResult run = RunTool({"set", "0", "LeftOnTop=0", "TopBlackLines=7"}, writes);
  EXPECT_EQ(run.status, CONFIG_EXIT_REFUSED);
  EXPECT_EQ(run.err,
            "zqk-config: writing HKEY_LOCAL_MACHINE needs an administrator command prompt; putting "
            "back HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0 \"leftontop\" failed: "
            "Access denied, so the registry is left half-changed: check it with zqk-config show\n");
}

// Saves the four slots to a file, resets them, imports the file and expects the same dump and the
// same show output as before.
TEST_F(Config, ExportThenImportGivesTheSameValues) {
  // All four values of every slot, so the dump is what an import recreates.
  const char* const settings[4][4] = {
      {"LeftOnTop=1", "TopBlackLines=0", "MidBlackLines=20", "BottomBlackLines=0"},
      {"LeftOnTop=0", "TopBlackLines=10", "MidBlackLines=20", "BottomBlackLines=10"},
      {"LeftOnTop=0", "TopBlackLines=4096", "MidBlackLines=0", "BottomBlackLines=0"},
      {"LeftOnTop=1", "TopBlackLines=0xabc", "MidBlackLines=0", "BottomBlackLines=0x543"},
  };
  for (uint32_t slot = 0; slot < 4; ++slot) {
    std::vector<std::string> args{"set", std::to_string(slot)};
    args.insert(args.end(), settings[slot], settings[slot] + 4);
    ASSERT_EQ(RunTool(args).status, CONFIG_EXIT_OK);
  }
  const std::string before = DumpAll();
  const std::string shown = RunTool({"show"}).out;
  const std::string path = TempPath("round-trip.reg");
  ASSERT_EQ(RunTool({"export", "-o", path}).status, CONFIG_EXIT_OK);
  ASSERT_EQ(RunTool({"reset", "all"}).status, CONFIG_EXIT_OK);
  // Makes sure the reset really removed something; otherwise the final comparison would pass even
  // if import did nothing.
  ASSERT_NE(DumpAll(), before);
  const RunResult import = RunTool({"import", path});
  ASSERT_EQ(import.status, CONFIG_EXIT_OK) << import.err;
  EXPECT_EQ(import.err, "");
  EXPECT_EQ(import.out, shown);
  EXPECT_EQ(DumpAll(), before);
  DeleteFileA(path.c_str());
}

// The preview tool's tests read the same file and check the same numbers.
TEST_F(Config, ExportMatchesTheGoldenFileByteForByte) {
  // Slot 2 is left without a key on purpose, so the comparison also covers how a full export
  // treats an unset slot. The values for slots 0, 1 and 3 belong to the golden file and have to
  // change together with it.
  ASSERT_EQ(RunTool({"set", "0", "LeftOnTop=1", "MidBlackLines=20"}).status, CONFIG_EXIT_OK);
  ASSERT_EQ(
      RunTool({"set", "1", "TopBlackLines=10", "MidBlackLines=20", "BottomBlackLines=10"}).status,
      CONFIG_EXIT_OK);
  ASSERT_EQ(RunTool({"set", "3", "LeftOnTop=1", "TopBlackLines=100", "BottomBlackLines=45"}).status,
            CONFIG_EXIT_OK);
  std::vector<uint8_t> golden;
  std::string message;
  ASSERT_TRUE(ReadWholeFile(ZQK_CONFIG_GOLDEN, 1 << 20, &golden, &message)) << message;
  const RunResult exported = RunTool({"export"});
  ASSERT_EQ(exported.status, CONFIG_EXIT_OK);
  EXPECT_EQ(exported.out, std::string(golden.begin(), golden.end()));
}

// Mixes entries that are not the plug-in's with two slot sections. Import carries out the slots'
// part, reports the rest on stderr as "ignored" with the file's line number, and still ends with
// CONFIG_EXIT_OK.
TEST_F(Config, ImportChangesOnlyThePluginsValues) {
  SeedRegistry();
  // Taken after seeding and before the import, because the file tries to overwrite or delete
  // things in these three trees.
  const std::string foreign = DumpTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK\\Other") +
                              DumpTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQKForeign") +
                              DumpTree(HKEY_CURRENT_USER, "SOFTWARE\\ZQK");
  // The numbers beside the strings are positions in the resulting file, counted from 1 with blank
  // lines included; the expected messages use them, so inserting a line shifts those below it. The
  // WOW6432Node section is accepted as another way to name slot 1, and hex(4):20,00,00,00 is a
  // dword with its lowest byte first, 0x20 or 32.
  const std::string path =
      WriteRegFile("foreign.reg",
                   "Windows Registry Editor Version 5.00\r\n"
                   "\r\n"
                   "[HKEY_CURRENT_USER\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0]\r\n"  // 3
                   "\"LeftOnTop\"=dword:00000000\r\n"
                   "\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\Other]\r\n"  // 6
                   "\"LeftOnTop\"=dword:00000000\r\n"
                   "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQKForeign]\r\n"             // 8
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\7]\r\n"  // 9
                   "\"LeftOnTop\"=dword:00000001\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0\\Sub]\r\n"  // 11
                   "\"LeftOnTop\"=dword:00000001\r\n"
                   "\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\ZQK\\VANTREL\\ORKAS\\1]\r\n"  // 14
                   "\"midblacklines\"=hex(4):20,00,00,00\r\n"
                   "\"Note\"=\"not a setting\"\r\n"  // 16
                   "@=\"default\"\r\n"               // 17
                   "\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0]\r\n"  // 19
                   "\"TopBlackLines\"=-\r\n"
                   "\"LEFTONTOP\"=dword:00000000\r\n");
  const RunResult run = RunTool({"import", path});
  ASSERT_EQ(run.status, CONFIG_EXIT_OK) << run.err;
  // A foreign section gets one message that covers its values, and a deletion, which has none,
  // gets a shorter one. Inside a slot's section, foreign values are reported one by one, as with
  // "Note" and the default value @.
  EXPECT_EQ(run.err,
            "ignored: " + path +
                ":3: [HKEY_CURRENT_USER\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0] and its values: not a "
                "slot key of the plug-in\n"
                "ignored: " +
                path +
                ":6: [HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\Other] and its values: not a slot key of "
                "the plug-in\n"
                "ignored: " +
                path +
                ":8: [-HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQKForeign]: not a slot key of the plug-in\n"
                "ignored: " +
                path +
                ":9: [HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\7] and its values: not a "
                "slot key of the plug-in\n"
                "ignored: " +
                path +
                ":11: [HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0\\Sub] and its values: "
                "not a slot key of the plug-in\n"
                "ignored: " +
                path +
                ":16: \"Note\": not one of the four settings\n"
                "ignored: " +
                path + ":17: @: not one of the four settings\n");
  // Shows the two slots that the file changes. Slot 2 is seeded but not named in the file, so it
  // is missing from this output and checked on its own further down.
  EXPECT_EQ(run.out, kHeader + SlotLine(0, 0, 0, 0, 0) + SlotLine(1, 0, 0, 32, 0));
  // The stored result for slot 0: TopBlackLines is gone through its "-", "leftontop" has been
  // replaced by the canonical name with 0, and Comment still holds "mine" in UTF-16 with its
  // closing NUL.
  EXPECT_EQ(DumpTree(HKEY_LOCAL_MACHINE, SlotPath(0)),
            std::string("[") + SlotPath(0) +
                "]\n  Comment type 1: 6d 00 69 00 6e 00 65 00 00 00\n"
                "  LeftOnTop type 4: 00 00 00 00\n");
  EXPECT_EQ(DumpTree(HKEY_LOCAL_MACHINE, SlotPath(1)),
            std::string("[") + SlotPath(1) + "]\n  MidBlackLines type 4: 20 00 00 00\n");
  EXPECT_EQ(RunTool({"show", "2"}).out, kHeader + SlotLine(2, 1, 1, 2, 3));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\7"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0\\Sub"));
  // The section named this path, but its value went to slot 1's usual key. Writing to the path as
  // spelled would have created a second key that show does not report.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node"));
  EXPECT_EQ(DumpTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK\\Other") +
                DumpTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQKForeign") +
                DumpTree(HKEY_CURRENT_USER, "SOFTWARE\\ZQK"),
            foreign);
}

// The file asks to delete a key two levels above the slots' parent. Import narrows that to the
// settings of the four slots, says so on stderr, and leaves the neighbouring key Other as it was.
// The run counts as a success.
TEST_F(Config, DeletingTheParentKeyResetsEverySlotAndNothingElse) {
  SeedRegistry();
  const std::string other = DumpTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK\\Other");
  const std::string path = WriteRegFile("parent.reg",
                                        "Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK]\r\n");
  const RunResult run = RunTool({"import", path});
  ASSERT_EQ(run.status, CONFIG_EXIT_OK) << run.err;
  EXPECT_EQ(run.err, "ignored: " + path +
                         ":3: the rest of [-HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK]: only the settings "
                         "of slots 0 to 3 below it are deleted\n");
  // Slot 0 keeps its key for the foreign value in it; slot 2's goes.
  EXPECT_EQ(run.out, kHeader + SlotLine(0, 0, 0, 0, 0) + SlotLine(1, 0, 0, 0, 0) + NoKeyNote(1) +
                         SlotLine(2, 0, 0, 0, 0) + NoKeyNote(2) + SlotLine(3, 0, 0, 0, 0) +
                         NoKeyNote(3));
  EXPECT_EQ(ValueNames(HKEY_LOCAL_MACHINE, SlotPath(0)), (std::vector<std::wstring>{L"Comment"}));
  EXPECT_EQ(DumpTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK\\Other"), other);
}

// Takes the folder under the tests' own prefix in the temporary folder and empties it, so log
// files of an earlier run cannot turn up as the newest one.
std::string FreshFolder(const char* name) { return MakeEmptyFolder(TempPath(name)); }

// A file written `year` (or now, for 0) as its last-write time.
void PutFile(const std::string& path, WORD year) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // Failing here leaves PutFile but not the test that called it, which goes on without the file.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, "x\n", 2, &written, nullptr);
  if (year != 0) {
    // The fields are year, month, day of week, day, hour and so on: noon on 1 June. The 0 is the
    // day of the week, which the conversion ignores.
    SYSTEMTIME time{year, 6, 0, 1, 12, 0, 0, 0};
    FILETIME stamp{};
    SystemTimeToFileTime(&time, &stamp);
    // Comes after the write, which would otherwise set the time to now. The two null pointers
    // leave the creation and access times alone.
    SetFileTime(file, nullptr, nullptr, &stamp);
  }
  CloseHandle(file);
}

// The parent key's dump as `log` leaves it: "Log" and, when given, "LogFolder".
std::string LogValues(uint32_t log, const std::string& folder = "") {
  std::string text = "[" + kParent + "]\n  Log type 4: ";
  char bytes[16];
  std::snprintf(bytes, sizeof bytes, "%02x 00 00 00", log);
  text += std::string(bytes) + "\n";
  if (!folder.empty()) {
    text += "  LogFolder type 1:";
    // The added '\0' is the terminator stored with a REG_SZ. Each ASCII character gives its byte
    // and a zero byte, so "C:\" becomes 43 00 3a 00 5c 00 00 00. The cast to uint8_t keeps a
    // character above 0x7f from being printed as a sign-extended number of eight digits.
    for (char c : folder + '\0') {
      std::snprintf(bytes, sizeof bytes, " %02x 00", uint8_t(c));
      text += bytes;
    }
    text += "\n";
  }
  return text;
}

// The four lines that log show prints and that log on and log off print as well. `kind` is "named"
// for a folder from the registry and "default" for the one under LOCALAPPDATA.
std::string LogShow(bool on, const std::string& folder, const char* kind, const char* writable,
                    const std::string& newest = "none") {
  return std::string("log: ") + (on ? "on" : "off") + "\nfolder: " + folder + " (" + kind +
         ")\nwritable: " + writable + "\nnewest: " + newest + "\n";
}

const char kWritable[] = "yes (a test file was made in it and removed)";

// The log's tests run with LOCALAPPDATA in a folder of their own.
class Log : public Config {
 protected:
  // The tool runs in this process, so changing the environment here changes what it sees.
  // ZQK60OU_DD8_LOG is removed because it would win over the registry values under test. The
  // default folder is only named, not made: several cases depend on it being absent at first.
  void SetUp() override {
    Config::SetUp();
    appData_ = FreshFolder("appdata");
    SetEnvironmentVariableA("LOCALAPPDATA", appData_.c_str());
    SetEnvironmentVariableA("ZQK60OU_DD8_LOG", nullptr);
    defaultFolder_ = appData_ + "\\ZQK60OU_DD8";
    named_ = FreshFolder("logs");
  }
  void TearDown() override {
    RemoveFolder(appData_);
    RemoveFolder(named_);
    Config::TearDown();
  }
  std::string appData_;
  std::string defaultFolder_;
  std::string named_;
};

TEST_F(Log, OnOffAndAFolderWriteTheParentKeyAndLeaveShowAsItWas) {
  const std::string shown = RunTool({"show"}).out;
  struct Step {
    std::vector<std::string> args;
    std::string values;  // the parent key's dump afterwards
    std::string out;
  };
  const Step steps[] = {
      {{"log", "on", named_}, LogValues(1, named_), LogShow(true, named_, "named", kWritable)},
      {{"log", "off"}, LogValues(0, named_), LogShow(false, named_, "named", kWritable)},
      // Without a folder the named one goes, and the default is made.
      {{"log", "on"}, LogValues(1), LogShow(true, defaultFolder_, "default", kWritable)},
      {{"log", "on", named_ + "\\\\"},
       LogValues(1, named_),
       LogShow(true, named_, "named", kWritable)},
      {{"log", "on", "C:\\"}, LogValues(1, "C:\\"), LogShow(true, "C:\\", "named", kWritable)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args.size() > 2 ? step.args[2] : step.args[1]);
    const RunResult run = RunTool(step.args);
    ASSERT_EQ(run.status, CONFIG_EXIT_OK) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, step.out);
    EXPECT_EQ(DumpTree(HKEY_LOCAL_MACHINE, kParent), step.values);
    EXPECT_EQ(RunTool({"log", "show"}).out, step.out);
    // The log's values lie in the parent of the slot keys, so switching the log must not add to or
    // change what show prints for the slots.
    EXPECT_EQ(RunTool({"show"}).out, shown);
  }
  // The slots' values stay beside the log's.
  ASSERT_EQ(RunTool({"set", "1", "MidBlackLines=4"}).status, CONFIG_EXIT_OK);
  ASSERT_EQ(RunTool({"log", "off"}).status, CONFIG_EXIT_OK);
  EXPECT_EQ(RunTool({"show", "1"}).out, kHeader + SlotLine(1, 0, 0, 4, 0));
  ASSERT_EQ(RunTool({"reset", "all"}).status, CONFIG_EXIT_OK);
  // With the slot key gone, what is left is the log's own state: off, from the command just
  // before, and the folder of the last step. So reset all covers the slots and not the log.
  EXPECT_EQ(DumpTree(HKEY_LOCAL_MACHINE, kParent), LogValues(0, "C:\\"));
}

TEST_F(Log, ShowSaysWhereTheLogGoesAndWhetherItCan) {
  // Three decoys are newer than both logs, having been made just now: a .txt file, a .logs file,
  // which a search for *.log can match through its short 8.3 name, and a folder called folder.log.
  // The right answer is newest.LOG from 2021, which also needs the extension to match in another
  // case.
  PutFile(named_ + "\\older.log", 2020);
  PutFile(named_ + "\\newest.LOG", 2021);
  PutFile(named_ + "\\notes.txt", 0);
  PutFile(named_ + "\\game.logs", 0);
  ASSERT_TRUE(CreateDirectoryA((named_ + "\\folder.log").c_str(), nullptr));
  const std::string file = named_ + "\\notes.txt";
  struct Case {
    const char* label;
    std::vector<StoredValue> values;  // in the parent key
    const char* appData;              // LOCALAPPDATA; null: the test's own
    std::string out;
  };
  // Builds the stored form by hand, as UTF-16 bytes with the closing NUL, so that names which log
  // on would refuse, such as a relative one, can still be put before log show.
  auto folderValue = [](const std::string& path) {
    std::vector<uint8_t> data;
    for (char c : path + '\0') data.insert(data.end(), {uint8_t(c), 0});
    return StoredValue{L"LogFolder", REG_SZ, data};
  };
  // Log=7 counts as on, as a value other than 0 does, and a value spelled "LOG" is found too.
  // Where Log is absent the log is off, but its folder is judged all the same. An empty LogFolder
  // acts like none and gives the default. None of these states makes log show fail; the reason is
  // in the "writable" line.
  const Case cases[] = {
      {"nothing written",
       {},
       nullptr,
       LogShow(false, defaultFolder_, "default",
               "no (the folder is not made yet: the plug-in "
               "makes it for its first log)")},
      {"named, with logs",
       {Dword(L"Log", 7), folderValue(named_)},
       nullptr,
       LogShow(true, named_, "named", kWritable, named_ + "\\newest.LOG")},
      {"an empty folder name",
       {Dword(L"LOG", 1), folderValue("")},
       nullptr,
       LogShow(true, defaultFolder_, "default",
               "no (the folder is not made yet: the plug-in makes it for its first log)")},
      {"a missing folder",
       {folderValue("C:\\no-such-zqk-folder")},
       nullptr,
       LogShow(false, "C:\\no-such-zqk-folder", "named",
               "no (the folder does not exist, and a named folder is not made)")},
      {"a file",
       {Dword(L"Log", 1), folderValue(file)},
       nullptr,
       LogShow(true, file, "named", "no (the folder is a file, not a folder)")},
      {"a relative folder",
       {folderValue("logs")},
       nullptr,
       LogShow(false, "logs", "named",
               "no (the folder is not a full path: it must begin X:\\ or \\\\server\\share\\)")},
      {"no LOCALAPPDATA",
       {Dword(L"Log", 1)},
       "",
       LogShow(true, "none", "default",
               "no (LOCALAPPDATA is not set, so there is no default folder)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClearAll();
    for (const StoredValue& value : c.values) {
      PutValue(HKEY_LOCAL_MACHINE, kParent, value.name, value.type, value.data);
    }
    // A non-null pointer here takes the variable away; the text it points to is not used. The
    // test's own folder is set again straight after the run, before the next case.
    if (c.appData != nullptr) SetEnvironmentVariableA("LOCALAPPDATA", nullptr);
    const RunResult run = RunTool({"log", "show"});
    SetEnvironmentVariableA("LOCALAPPDATA", appData_.c_str());
    EXPECT_EQ(run.status, CONFIG_EXIT_OK);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
  // The variable is shown, and said to win, where it is set.
  SetEnvironmentVariableA("ZQK60OU_DD8_LOG", "D:\\game logs");
  const RunResult run = RunTool({"log", "show"});
  SetEnvironmentVariableA("ZQK60OU_DD8_LOG", nullptr);
  // Compares from "environment:" to the end, since the lines before it depend on the values the
  // last case left. If the word is missing, find returns npos and substr throws, which also fails
  // the test.
  EXPECT_EQ(run.out.substr(run.out.find("environment:")),
            "environment: ZQK60OU_DD8_LOG=D:\\game logs\n"
            "  note: the variable wins over the registry in every process it is set in: a game "
            "started with it logs into the folder it names\n");
}

// Here a folder is judged before it is stored, unlike in log show, which reports on what is stored
// already. The problems count as usage errors, including a folder that does not exist.
TEST_F(Log, ABadFolderOrCommandLineWritesNothing) {
  const std::string file = named_ + "\\file.log";
  PutFile(file, 0);
  const std::string tooLong = "C:\\" + std::string(160, 'a');  // 163 + 1 + 97 = 261
  // 3 + 158 characters, a backslash and a 97-character file name make 259, the most that fits in
  // MAX_PATH with its closing NUL. Getting the "does not exist" message shows that the length
  // check let it pass.
  const std::string longest = "C:\\" + std::string(158, 'a');  // fits: checked for existence
  const std::string notFull = "is not a full path: it must begin X:\\ or \\\\server\\share\\";
  const std::string device =
      "is a device path (beginning \\\\?\\ or \\\\.\\), which the log does "
      "not take";
  const std::string reserved =
      ", a reserved device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)";
  // C:logs is relative to the current folder of drive C, so it is no full path, whereas C:/logs
  // passes that check and fails only for not existing. \\server lacks a share, and in \\server\\x
  // the share's name is empty. Device names are looked for in each part of the path, in upper or
  // lower case and with an extension, so lpt9.txt is refused even in the middle.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"log", "on", "logs"}, "log folder 'logs' " + notFull},
      {{"log", "on", "C:logs"}, "log folder 'C:logs' " + notFull},
      {{"log", "on", "C:/logs"},
       "log folder 'C:/logs' does not exist, and a named folder is not made"},
      {{"log", "on", "\\\\server"}, "log folder '\\\\server' " + notFull},
      {{"log", "on", "\\\\server\\\\x"}, "log folder '\\\\server\\\\x' " + notFull},
      {{"log", "on", ""}, "log folder '' is empty"},
      {{"log", "on", "\\\\?\\C:\\logs"}, "log folder '\\\\?\\C:\\logs' " + device},
      {{"log", "on", "\\\\.\\C:\\logs"}, "log folder '\\\\.\\C:\\logs' " + device},
      {{"log", "on", "C:\\games\\CON"}, "log folder 'C:\\games\\CON' holds 'CON'" + reserved},
      {{"log", "on", "C:\\lpt9.txt\\x"},
       "log folder 'C:\\lpt9.txt\\x' holds 'lpt9.txt'" + reserved},
      {{"log", "on", "\\\\srv\\share\\Aux"},
       "log folder '\\\\srv\\share\\Aux' holds 'Aux'" + reserved},
      {{"log", "on", tooLong},
       "log folder '" + tooLong +
           "' is too long: a log file's path in it would have 261 characters, more than 259"},
      {{"log", "on", longest},
       "log folder '" + longest + "' does not exist, and a named folder is not made"},
      {{"log", "on", "C:\\no-such-zqk-folder"},
       "log folder 'C:\\no-such-zqk-folder' does not exist, and a named folder is not made"},
      {{"log", "on", file}, "log folder '" + file + "' is a file, not a folder"},
      {{"log"}, "log needs on, off or show (zqk-config --help lists the commands)"},
      {{"log", "up"}, "log takes on, off or show, not 'up' (zqk-config --help lists the commands)"},
      {{"log", "on", named_, named_},
       "log on takes at most one folder (zqk-config --help lists the commands)"},
      {{"log", "off", named_}, "log off takes nothing more (zqk-config --help lists the commands)"},
      {{"log", "show", "0"}, "log show takes nothing more (zqk-config --help lists the commands)"},
  };
  // With Log at 0 beforehand, a "log on" that got as far as writing would show up in the dump as
  // 1.
  PutDword(HKEY_LOCAL_MACHINE, kParent, L"Log", 0);
  const std::string before = DumpAll();
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.size() > 2 ? args[2] : args.back());
    const RunResult run = RunTool(args);
    EXPECT_EQ(run.status, CONFIG_EXIT_USAGE);
    EXPECT_EQ(run.err, "zqk-config: " + message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(DumpAll(), before);
  }
}

// The log commands promise the same as the slot commands: after one refused write the registry is
// back as it was, including a LogFolder that was overwritten or removed and a parent key that had
// to be created.
TEST_F(Log, ARefusedWritePutsBackWhatTheCommandChanged) {
  const std::string admin =
      "zqk-config: writing HKEY_LOCAL_MACHINE needs an administrator command prompt; nothing was "
      "changed\n";
  struct Case {
    bool seeded;  // Log=0 and LogFolder in the parent key beforehand; else an empty registry
    std::vector<std::string> args;
    int failAt;
  };
  // With the key in place, "log on" with a folder takes two writes, the folder first and Log last,
  // so the log is not switched on before its folder is known. From an empty registry creating the
  // key comes first and moves both numbers up by one.
  const Case cases[] = {
      {true, {"log", "on", named_}, 1},  // the folder
      {true, {"log", "on", named_}, 2},  // Log, after the folder was written
      {true, {"log", "on"}, 2},          // Log, after the folder was removed
      {true, {"log", "off"}, 1},
      {false, {"log", "on", named_}, 3},  // the key was made and the folder written
      {false, {"log", "off"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " (write " + std::to_string(c.failAt) + " fails)");
    ClearAll();
    if (c.seeded) {
      PutDword(HKEY_LOCAL_MACHINE, kParent, L"Log", 0);
      // Stored directly, so the folder need not exist. It gives the put-back an older name to
      // restore, which a dump would tell apart from a name that was simply removed.
      PutString(HKEY_LOCAL_MACHINE, kParent, L"LogFolder", "C:\\earlier");
    }
    const std::string before = DumpAll();
    FailingWrites writes(c.failAt, ERROR_ACCESS_DENIED, false);
    const RunResult run = RunTool(c.args, writes);
    EXPECT_EQ(run.status, CONFIG_EXIT_REFUSED);
    EXPECT_EQ(run.err, admin);
    EXPECT_EQ(run.out, "");
    EXPECT_GE(writes.calls(), c.failAt);
    EXPECT_EQ(DumpAll(), before);
  }
  // The last case began with an empty registry, so the keys it created on the way must be gone
  // again, right up to SOFTWARE\ZQK.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZQK"));
}

// The built program, started as a process of its own: exit statuses reach
// the caller.
TEST_F(Config, TheProgramExitsWithItsStatus) {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string program(self, length);
  // Replaces the test program's file name with the tool's: C:\build\tests.exe would give
  // C:\build\zqk-config.exe. The two programs therefore have to be built into the same folder.
  program = program.substr(0, program.rfind('\\') + 1) + "zqk-config.exe";
  struct Case {
    const char* arguments;
    DWORD exit;
  };
  // One success that reads, one usage error and one success that writes. The write comes last
  // because the check after the loop looks for its result from this process.
  const Case cases[] = {{"show 0", 0}, {"show 9", 2}, {"set 0 LeftOnTop=1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The quotes keep a path with spaces together as argv[0]. A std::string is used because
    // CreateProcess takes the command line as a writable buffer.
    std::string commandLine = "\"" + program + "\" " + c.arguments;
    // Its output is not looked at here; the in-process runs check it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The handle has to be inheritable, and CreateProcessA has to be told to pass handles on; with
    // either missing, the child could not use it. Standing in for stdin as well, NUL gives end of
    // file at once, so a read in the child does not wait for input.
    HANDLE nul =
        CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Without this flag the three handles set next would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, nullptr, &startup, &process))
        << GetLastError();
    // The exit code is final only once the process has ended; asked earlier, Windows would return
    // STILL_ACTIVE, which is 259.
    WaitForSingleObject(process.hProcess, INFINITE);
    // 99 is none of the tool's statuses, so the comparison fails if the exit code could not be
    // fetched.
    DWORD exit = 99;
    GetExitCodeProcess(process.hProcess, &exit);
    // CreateProcessA hands over two handles, for the thread and the process, and the caller has to
    // close both; closing them does not affect the child.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(nul);
    EXPECT_EQ(exit, c.exit);
  }
  // Read back in this process, the value shows that the separate program wrote to the same
  // registry key that the in-process runs use.
  EXPECT_EQ(RunTool({"show", "0"}).out, kHeader + SlotLine(0, 1, 0, 0, 0));
}

}  // namespace
