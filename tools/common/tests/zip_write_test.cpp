// Archives from BuildZip read back by the standard unzip: the checksums and
// sizes it tests, the names it lists and the bytes it extracts.
#include "tools/common/zip_write.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tools/common/file_io.h"

namespace {

// The listing test looks for this stamp again as "2024-05-17 13:45"; its second is even, so the
// zip's two-second steps hold it unrounded.
const ZipTime kTime{2024, 5, 17, 13, 45, 30};

// `status` stays -1 when no pipe could be opened; otherwise it is what pclose returns, a wait
// status and not a bare exit code, so tests compare it only with 0. `out` holds standard output
// and error together.
struct Command {
  int status;
  std::string out;
};

Command Shell(const std::string& command) {
  Command result{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

class ZipWriteTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zqk-zip-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { Shell("rm -rf '" + folder_ + "'"); }

  // Writes the archive of `entries` and returns its path.
  std::string Write(const std::vector<ZipEntry>& entries) {
    std::vector<uint8_t> archive;
    std::string message;
    EXPECT_TRUE(BuildZip(entries, kTime, &archive, &message)) << message;
    const std::string path = folder_ + "/test.zip";
    EXPECT_TRUE(WriteFileReplacing(path.c_str(), archive, &message)) << message;
    return path;
  }

  std::string folder_;
};

TEST_F(ZipWriteTest, UnzipTestsListsAndExtractsEveryEntry) {
  // 3 MiB of random bytes do not deflate, which drives BuildZip into storing; the fixed seed gives
  // the same bytes on each run.
  std::vector<uint8_t> noise(3 << 20);
  std::mt19937 random(7);
  for (uint8_t& byte : noise) byte = uint8_t(random());
  const std::string text(100000, 'a');
  // The four entries take different paths: a long run that deflates well, no data at all, noise
  // that must be stored, and a name with bytes above 0x7F that needs the UTF-8 flag.
  const std::vector<ZipEntry> entries = {
      {"contents.txt", std::vector<uint8_t>(text.begin(), text.end())},
      {"empty.txt", {}},
      {"logs/noise.bin", noise},
      {"logs/caf\xC3\xA9-\xE2\x82\xAC.log", {'x', '\n'}},
  };
  const std::string path = Write(entries);
  const Command test = Shell("unzip -t '" + path + "'");
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;

  // The names in order; the UTF-8 one shown as itself, so flagged as UTF-8.
  const Command list = Shell("zipinfo -1 '" + path + "'");
  EXPECT_EQ(list.status, 0) << list.out;
  std::string names;
  for (const ZipEntry& entry : entries) names += entry.name + "\n";
  EXPECT_EQ(list.out, names);

  for (const ZipEntry& entry : entries) {
    // With -p unzip writes just the entry's bytes; since Shell merges the error stream, a warning
    // would break the comparison too.
    const Command extract = Shell("LC_ALL=C.UTF-8 unzip -p '" + path + "' '" + entry.name + "'");
    EXPECT_EQ(extract.status, 0) << entry.name;
    // Compared inside EXPECT_TRUE so that a failure prints the entry's name and not megabytes of
    // noise.
    EXPECT_TRUE(extract.out == std::string(entry.data.begin(), entry.data.end())) << entry.name;
  }
  // Text shrinks; noise is stored rather than grown, so the archive is
  // barely larger than it.
  const Command verbose = Shell("unzip -v '" + path + "'");
  EXPECT_NE(verbose.out.find("Defl:N"), std::string::npos) << verbose.out;
  EXPECT_NE(verbose.out.find("Stored"), std::string::npos) << verbose.out;
  EXPECT_NE(verbose.out.find("2024-05-17 13:45"), std::string::npos) << verbose.out;
  std::vector<uint8_t> archive;
  std::string message;
  ASSERT_TRUE(ReadWholeFile(path.c_str(), 1 << 24, &archive, &message)) << message;
  // Headers, names and end record come to 432 bytes here: 4 * (30 + 46) + 2 * 53 + 22. The rest of
  // the 2000 is room for the deflated text and the two-byte log.
  EXPECT_LT(archive.size(), noise.size() + 2000);
}

TEST_F(ZipWriteTest, ArchiveWithoutEntriesIsAnEmptyZip) {
  const Command list = Shell("zipinfo '" + Write({}) + "'");
  EXPECT_NE(list.out.find("Empty zipfile."), std::string::npos) << list.out;
}

TEST(ZipWrite, RefusesWhatTheFormatCannotHold) {
  // Starts with one byte in it, so the check for an empty archive below shows that a refusal
  // clears what the caller passed in.
  std::vector<uint8_t> archive{1};
  std::string message;
  EXPECT_FALSE(BuildZip({{"a", {}}, {"a", {}}}, kTime, &archive, &message));
  EXPECT_NE(message.find("'a' is used twice"), std::string::npos) << message;
  EXPECT_TRUE(archive.empty());
  EXPECT_FALSE(BuildZip({{"", {}}}, kTime, &archive, &message));
  EXPECT_EQ(message, "an entry without a name");
  EXPECT_FALSE(BuildZip({{"a", {}}}, ZipTime{1979, 12, 31, 0, 0, 0}, &archive, &message));
  EXPECT_NE(message.find("1980 to 2107"), std::string::npos) << message;
}

}  // namespace
