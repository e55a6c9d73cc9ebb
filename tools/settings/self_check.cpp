/*
 * Runs zqk-selftest for one slot and frame size and gathers what it said and drew into a CheckRun.
 * RunSelfCheck reserves a temporary file, passes its name to the self-test, counts the result
 * lines, decodes the picture from the file and deletes it. CheckSummary then words the outcome.
 */
#include "tools/settings/self_check.h"

#include <windows.h>

#include <vector>

#include "tools/common/file_io.h"
#include "tools/common/system_error.h"
#include "tools/common/wide_text.h"
#include "tools/settings/selftest_process.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

// Looks only at the start of each line: "PASS a", "FAIL b", "PASS c" on three lines count 2 for
// PASS, and an indented "PASS" counts nothing.
uint32_t CountLines(const std::string& text, const char* start) {
  uint32_t count = 0;
  const size_t length = strlen(start);
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, length, start) == 0) ++count;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return count;
}

bool LoadPng(const std::wstring& path, RgbImage* image) {
  std::vector<uint8_t> bytes;
  std::string ignored;
  // The limit passed, 256u << 20 or 268435456 bytes, fits an int, which the cast for the decoder
  // below needs.
  if (!ReadWholeFile(NarrowAnsi(path).c_str(), 256u << 20, &bytes, &ignored)) return false;
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 3 asks for RGB whatever the file holds, so the size copied below does not depend on
  // channels.
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 3);
  if (pixels == nullptr) return false;
  image->width = uint32_t(width);
  image->height = uint32_t(height);
  image->pixels.assign(pixels, pixels + size_t(width) * size_t(height) * 3);
  stbi_image_free(pixels);
  return true;
}

}  // namespace

CheckRun RunSelfCheck(uint32_t slot, uint32_t width, uint32_t height) {
  CheckRun run{};
  wchar_t tempFolder[MAX_PATH + 1];
  wchar_t framePath[MAX_PATH + 1];
  // With 0 as its number, GetTempFileNameW also creates the file, empty. If the self-test writes
  // no frame, decoding fails and haveFrame stays false.
  if (GetTempPathW(MAX_PATH + 1, tempFolder) == 0 ||
      GetTempFileNameW(tempFolder, L"zqk", 0, framePath) == 0) {
    run.error = "no temporary file for the frame: " + SystemErrorText(GetLastError());
    return run;
  }
  const SelftestProcess process =
      RunSelftest(L"--slot " + std::to_wstring(slot) + L" --size " + std::to_wstring(width) + L"x" +
                      std::to_wstring(height) + L" --frame \"" + framePath + L"\"",
                  "Check...");
  run.started = process.started;
  run.error = process.error;
  run.exitStatus = process.exitStatus;
  run.report = process.output;
  if (run.started) {
    run.passed = CountLines(run.report, "PASS");
    run.failed = CountLines(run.report, "FAIL");
    run.haveFrame = LoadPng(framePath, &run.frame);
  }
  // Reached whether or not the self-test started, since the file exists either way.
  DeleteFileW(framePath);
  return run;
}

std::string CheckSummary(const CheckRun& run) {
  if (!run.started) return "Check not run: " + run.error;
  std::string text =
      std::to_string(run.passed) + " passed, " + std::to_string(run.failed) + " failed";
  // The exit status picks the words; the counts are just shown.
  if (run.exitStatus == 0) return text + ": every check passed";
  if (run.exitStatus == 1) return text + ": something failed, see the report";
  return text + ": zqk-selftest could not run (exit status " + std::to_string(run.exitStatus) +
         "), see the report";
}
