/*
 * Runs the self-test from the command line to the exit status. The checks go in a fixed order: the
 * module, the slot's settings, the device, then composed, timed and multisampled frames, and last
 * the picture file. A step that cannot go on ends the checks early but still prints the summary.
 * What outlives the checks (the module, the composed picture and whether a hook faulted) is kept
 * in RunLeft, so the zip can be written and the log removed after a stopped run too.
 */
#include "tools/selftest/selftest.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "compose/layout.h"
#include "settings/registry_reader.h"
#include "settings/slot_settings.h"
#include "tools/common/file_io.h"
#include "tools/common/test_card.h"
#include "tools/selftest/d3d_device.h"
#include "tools/selftest/frame_check.h"
#include "tools/selftest/frame_timing.h"
#include "tools/selftest/multisampled_frames.h"
#include "tools/selftest/options.h"
#include "tools/selftest/own_log.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/plugin_module.h"
#include "tools/selftest/report.h"
#include "tools/selftest/report_bundle.h"
#include "zqk_version.h"

namespace {

// The order must match the fields of FrameSettings, because CheckSettings reads value i by name i
// and then fills the structure by position.
constexpr const char* kSettingNames[4] = {"LeftOnTop", "TopBlackLines", "MidBlackLines",
                                          "BottomBlackLines"};

// Step 2: initialises the slot through the plug-in and reads its four values
// with the plug-in's own reader. Returns false when the hook faulted.
bool CheckSettings(const Plugin& plugin, const SelftestOptions& options, Report* report,
                   FrameSettings* settings, HookFault* fault) {
  int32_t answer = 0;
  const auto postInitialize = plugin.postInitialize;
  const uint32_t slot = options.slot;
  // The hook runs inside a guard that turns a fault into a false return and a filled `fault`, so
  // the report can still be written.
  if (!CallGuarded(
          "ZQK_DD8PostInitialize", [&] { answer = postInitialize(0, slot, 0, 0, 0); }, fault)) {
    report->Fail("settings: ZQK_DD8PostInitialize faulted: " + DescribeFault(*fault));
    return false;
  }
  const std::string answered =
      Format("ZQK_DD8PostInitialize for slot %u answered 0x%08lX %s", slot,
             static_cast<unsigned long>(answer), ResultCodeToString(answer));
  // An unexpected answer is a failed check but does not end the run: the settings are still read
  // and the frames still tried. Only a fault makes this function return false.
  if (answer == RESULT_OK) {
    report->Pass("settings: " + answered);
  } else {
    report->Fail("settings: " + answered + ", expected 0x00000000 RESULT_OK");
  }

  char path[SETTINGS_KEY_PATH_CAPACITY];
  FormatSettingsKeyPath(slot, path);
  uint32_t values[4] = {};
  std::string missing;
  for (int i = 0; i < 4; ++i) {
    // A name whose value cannot be read is collected for the note, so that a 0 stored in the
    // registry can be told from a missing value.
    if (ReadDwordSetting(RegistryLocalMachine(), path, kSettingNames[i], &values[i], 0) !=
        RESULT_OK) {
      missing += (missing.empty() ? "" : ", ") + std::string(kSettingNames[i]);
    }
  }
  *settings = FrameSettings{values[0], values[1], values[2], values[3]};
  // The last three strings are all empty when nothing is missing; otherwise they form the
  // bracketed list of names.
  report->Note(
      Format("settings slot %u from HKEY_LOCAL_MACHINE\\%s: LeftOnTop %u, TopBlackLines "
             "%u, MidBlackLines %u, BottomBlackLines %u%s%s%s",
             slot, path, values[0], values[1], values[2], values[3],
             missing.empty() ? "" : " (not set, read as 0: ", missing.c_str(),
             missing.empty() ? "" : ")"));
  return true;
}

// The frame's parts for the report, or why there are none.
void NoteLayout(const SelftestOptions& options, const FrameSettings& s, bool bandsFit,
                Report* report) {
  // The layout is computed only for bands that fit, since there are no image rows to describe
  // otherwise.
  if (!bandsFit) {
    report->Note(
        Format("layout: bands of %u + %u + %u rows do not fit the %u-row frame; the "
               "plug-in must refuse it and leave it unchanged",
               s.top, s.middle, s.bottom, options.height));
    return;
  }
  const OverUnderLayout layout = ComputeOverUnderLayout(options.height, s.top, s.middle, s.bottom);
  // A non-zero LeftOnTop puts the left eye in the upper image and the right eye in the lower; zero
  // swaps them.
  report->Note(Format(
      "layout %ux%u: top band %u, upper image %u rows (%s eye), middle band %u, "
      "lower image %u rows (%s eye), bottom band %u",
      options.width, options.height, s.top, layout.upperRows, s.leftOnTop != 0 ? "left" : "right",
      s.middle, layout.lowerRows, s.leftOnTop != 0 ? "right" : "left", s.bottom));
}

void WriteFramePicture(const std::string& path, const RgbImage& picture, Report* report) {
  // The picture was asked for, so its absence is a failure. It counts in the exit status because
  // RunChecks calls this before Finish.
  if (picture.pixels.empty()) {
    report->Fail("picture: no image-surface frame was composed, nothing written to " + path);
    return;
  }
  std::vector<uint8_t> png;
  std::string why;
  // The file is written only after encoding succeeded. Both calls leave their reason in `why`, so
  // one message serves for either.
  if (EncodePng(picture, &png, &why) != PNG_RESULT_OK ||
      !WriteFileReplacing(path.c_str(), png, &why)) {
    report->Fail("picture: " + why);
    return;
  }
  report->Pass(Format("picture: the image-surface frame written to %s (%ux%u PNG)", path.c_str(),
                      picture.width, picture.height));
}

// Both eyes' cards side by side in one picture of `width` x `height`: each
// half `width` / 2 wide, an odd last column left black.
RgbImage MakeSideBySideCard(uint32_t width, uint32_t height) {
  // A width of 5 gives halves of 2: columns 0 and 1 show the left card, 2 and 3 the right, and
  // column 4 keeps the zeros the vector starts with. A width of 1 leaves no halves, so the black
  // picture is returned before any card is made.
  const uint32_t half = width / 2;
  RgbImage picture{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  if (half == 0) return picture;
  const RgbImage left = MakeTestCard(TEST_CARD_LEFT, half, height);
  const RgbImage right = MakeTestCard(TEST_CARD_RIGHT, half, height);
  const size_t halfBytes = size_t(half) * 3;
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are packed at three bytes a pixel. With a width of 5 a row takes 15 bytes, and the
    // right half starts 6 bytes into it.
    uint8_t* row = picture.pixels.data() + size_t(width) * 3 * y;
    std::memcpy(row, left.pixels.data() + halfBytes * y, halfBytes);
    std::memcpy(row + halfBytes, right.pixels.data() + halfBytes * y, halfBytes);
  }
  return picture;
}

// Whether this runtime carries out a CopyRects whose source and destination
// are the same surface, on an image surface and on a render target.
void NoteCopyWithinOneSurface(const Device& device, Report* report) {
  std::string answers;
  for (SurfaceKind kind : {SurfaceKind::kImage, SurfaceKind::kRenderTarget}) {
    // The answers are tested in this order because the status means something only if the copy was
    // tried, and `moved` only if it was accepted. A success status alone does not show that pixels
    // changed place. The result is a note, so no answer here fails the run.
    const SameSurfaceCopy probe = ProbeCopyWithinOneSurface(device, kind);
    std::string answer = !probe.tried           ? "not tried (no such surface to write and read)"
                         : FAILED(probe.status) ? "refused with " + StatusText(probe.status)
                         : probe.moved          ? "accepted and carried out"
                                                : "accepted but nothing copied";
    answers += (answers.empty() ? "" : ", ") + std::string(SurfaceKindName(kind)) + " " + answer;
  }
  report->Note(
      "device: a CopyRects within one surface (the same surface as source and destination, "
      "which the Direct3D 8 reference forbids): " +
      answers);
}

// Wine's version, "none" on Windows.
std::string WineVersion() {
  using GetVersionFunction = const char*(CDECL*)();
  // The export is found in Wine's ntdll and is absent from that of Windows, so a null pointer is
  // itself the answer.
  const auto getVersion = reinterpret_cast<GetVersionFunction>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
  return getVersion != nullptr ? getVersion() : "none";
}

// "Windows 10.0 build 19045". Asked of ntdll, which answers with the real
// version where GetVersionEx answers with the one the program is marked for.
std::string WindowsVersion() {
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto getVersion = reinterpret_cast<GetVersionFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW version{};
  // The structure's size has to be set before the call, which tells by it which form of the
  // structure it was given. A return of 0 means success.
  version.dwOSVersionInfoSize = sizeof version;
  if (getVersion == nullptr || getVersion(&version) != 0) return "Windows (version unknown)";
  return Format("Windows %lu.%lu build %lu", version.dwMajorVersion, version.dwMinorVersion,
                version.dwBuildNumber);
}

// Ends a run that cannot go on. The reason goes to `err` and the counts to the report, and the
// status is "unusable" even if earlier checks passed or failed.
int Stop(Report* report, FILE* err, const std::string& reason) {
  report->Summary();
  std::fprintf(err, "zqk-selftest: %s\n", reason.c_str());
  return SELFTEST_EXIT_UNUSABLE;
}

// A single failure decides the status; notes have no influence on it.
int Finish(Report* report) {
  report->Summary();
  return report->failed() == 0 ? SELFTEST_EXIT_PASSED : SELFTEST_EXIT_FAILED;
}

// What a run leaves behind for the report and the clean-up.
struct RunLeft {
  Plugin plugin;
  // Without pixels until an image-surface frame has been composed, which is how the picture file
  // and the zip tell that there is none.
  RgbImage composed{0, 0, {}};
  bool faulted = false;  // the plug-in is not called or unloaded again
};

// A fault has been reported; whatever the plug-in left behind is not
// touched again.
int StopAfterFault(Report* report, RunLeft* left) {
  // Tells RunSelftest not to unload the module, since unloading would run the plug-in's code
  // again.
  left->faulted = true;
  report->Note("stopped: a hook faulted, nothing more is checked");
  return Finish(report);
}

// The self-test's steps, from the header to the summary line.
int RunChecks(const SelftestOptions& options, const std::string& logNote, OwnLog* log, FILE* err,
              Report* report, RunLeft* left) {
  report->Note(Format("zqk-selftest %s on %s: slot %u, frame %ux%u, %u timing frame%s", ZQK_VERSION,
                      WindowsVersion().c_str(), options.slot, options.width, options.height,
                      options.frames, options.frames == 1 ? "" : "s"));
  if (!logNote.empty()) report->Note(logNote);

  // A reference into `left`, so the module handle is still there for RunSelftest to unload after
  // this function has returned.
  Plugin& plugin = left->plugin;
  HookFault fault{};
  std::string reason;
  // An unusable module ends the run with a reason on `err`. A fault is reported here, where
  // CheckSettings reports its own before it returns.
  switch (CheckModule(options.dllPath, report, &plugin, &reason, &fault)) {
    case StepOutcome::kUnusable:
      return Stop(report, err, reason);
    case StepOutcome::kFaulted:
      report->Fail(Format("hook %s faulted: ", fault.hook) + DescribeFault(fault));
      return StopAfterFault(report, left);
    case StepOutcome::kContinue:
      break;
  }

  FrameSettings settings{};
  if (!CheckSettings(plugin, options, report, &settings, &fault))
    return StopAfterFault(report, left);
  // Added up in 64 bits because the settings are arbitrary 32-bit values: 4294967295 + 1 + 0 would
  // wrap to 0 and seem to fit. Bands that fill the frame exactly still count as fitting.
  const bool bandsFit =
      uint64_t{settings.top} + settings.middle + settings.bottom <= uint64_t{options.height};
  NoteLayout(options, settings, bandsFit, report);

  Device device;
  if (!CreateDevice(options.width, options.height, &device, &reason)) {
    report->Fail("device: " + reason);
    // From CreateDevice on, every way out of this function releases the device, a failed creation
    // included.
    ReleaseDevice(&device);
    return Stop(report, err, reason);
  }
  report->Pass(
      Format("device: windowed HAL device on the default adapter, lockable %ux%u %s back "
             "buffer",
             options.width, options.height, FormatName(device.desktopFormat)));
  report->Note(Format("device: %s; desktop %ux%u %s", device.adapter.c_str(), device.desktopWidth,
                      device.desktopHeight, FormatName(device.desktopFormat)));
  NoteCopyWithinOneSurface(device, report);

  const RgbImage leftCard = MakeTestCard(TEST_CARD_LEFT, options.width, options.height);
  const RgbImage rightCard = MakeTestCard(TEST_CARD_RIGHT, options.width, options.height);
  const RgbImage sideBySideCard = MakeSideBySideCard(options.width, options.height);
  // The job holds pointers to the three cards and the log, so these have to stay alive until the
  // last frame check is done.
  const FrameJob job{options.slot, options.width, options.height, options.frames,  settings,
                     bandsFit,     &leftCard,     &rightCard,     &sideBySideCard, log};
  RgbImage& composed = left->composed;
  // The picture goes straight into `left`, so whatever was composed before a later step faulted
  // can still go into the zip.
  if (CheckFrames(device, plugin, job, report, &fault, &composed) == StepOutcome::kFaulted) {
    ReleaseDevice(&device);
    return StopAfterFault(report, left);
  }

  if (TimeFrames(device, plugin, job, report, &fault) == StepOutcome::kFaulted) {
    ReleaseDevice(&device);
    return StopAfterFault(report, left);
  }
  if (CheckMultisampledFrames(device, plugin, job, report, &fault) == StepOutcome::kFaulted) {
    ReleaseDevice(&device);
    return StopAfterFault(report, left);
  }
  ReleaseDevice(&device);

  // Works from the picture in main memory, so the device may already be gone. It comes before
  // Finish so that a failed write is counted.
  if (!options.framePng.empty()) WriteFramePicture(options.framePng, composed, report);
  return Finish(report);
}

// Writes the --report zip; false, with the reason on `err`, when it could
// not be written.
bool WriteReport(const SelftestOptions& options, const LogSwitch& logSwitch, int status,
                 const std::string& text, const RunLeft& left, OwnLog* log, FILE* err) {
  std::vector<uint8_t> png;
  std::string why;
  // A frame that cannot be encoded is left out of the zip, and the other contents are still
  // written. Clearing drops whatever the encoder may have left behind.
  if (!left.composed.pixels.empty() && EncodePng(left.composed, &png, &why) != PNG_RESULT_OK) {
    png.clear();
  }
  std::vector<uint8_t> ownLog;
  // Whether a log was read is passed on as a null or non-null pointer, so a log that is empty
  // differs from none at all.
  const bool logged = log->ReadAll(&ownLog);
  const ReportFacts facts{WindowsVersion(), WineVersion(), options.dllPath, log->pluginVersion(),
                          options.slot,     options.width, options.height,  options.frames,
                          status,           logSwitch};
  if (WriteReportBundle(options.reportZip, facts, text, png, logged ? &ownLog : nullptr, &why)) {
    return true;
  }
  std::fprintf(err, "zqk-selftest: %s\n", why.c_str());
  return false;
}

}  // namespace

int RunSelftest(int argc, const char* const* argv, FILE* out, FILE* err) {
  SelftestOptions options;
  std::string error;
  // Wrong options, help and the version all return here before the log, the registry or the
  // plug-in is touched.
  if (!ParseSelftestOptions(argc, argv, &options, &error)) {
    std::fprintf(err, "zqk-selftest: %s\n", error.c_str());
    return SELFTEST_EXIT_UNUSABLE;
  }
  if (options.help) {
    std::fputs(SelftestUsageText(), out);
    return SELFTEST_EXIT_PASSED;
  }
  if (options.version) {
    std::fprintf(out, "zqk-selftest %s\n", ZQK_VERSION);
    return SELFTEST_EXIT_PASSED;
  }
  if (options.dllPath.empty()) options.dllPath = DefaultPluginPath();

  // The user's own switch, before this process gets one of its own. Without
  // a folder for it the log stays as the user has it and every way reads
  // "unknown".
  const LogSwitch logSwitch = ReadLogSwitch();
  OwnLog log;
  std::string why;
  std::string logNote;
  if (options.log) {
    log.Start(&why);
  } else {
    // The user's variable would turn the log on too; the registry's switch
    // is the user's to keep and is only named.
    SetEnvironmentVariableW(LOG_ENVIRONMENT_VARIABLE, nullptr);
    // Read a second time now that the variable is gone, so the registry alone decides. `logSwitch`
    // may hold the environment's answer and is kept for the zip.
    const LogSwitch registry = ReadLogSwitch();
    logNote =
        "log: off for this run (--log off), so the way each frame was composed is not "
        "known and reads unknown";
    if (registry.on) {
      logNote += "; " + registry.why + " turns the plug-in's log on all the same, into " +
                 registry.folder + ", and the frames' times include it";
    }
  }
  std::string text;
  // A copy of the text is collected only when a zip was asked for. `text` is declared first
  // because the report keeps a pointer to it.
  Report report(out, options.reportZip.empty() ? nullptr : &text);
  RunLeft left;
  int status = RunChecks(options, logNote, &log, err, &report, &left);
  // RunChecks has printed its summary by now, so `text` is the whole report. This has to come
  // before the log is removed, because the zip includes it. A zip that cannot be written replaces
  // the status of the checks, even a passed one.
  if (!options.reportZip.empty() &&
      !WriteReport(options, logSwitch, status, text, left, &log, err)) {
    status = SELFTEST_EXIT_NO_REPORT;
  }
  // The plug-in may keep its file open until it is unloaded.
  if (!log.Remove(&why) && !left.faulted && left.plugin.module != nullptr) {
    // Reached when the first removal failed and no hook faulted. Unloading closes the files the
    // plug-in holds open, and only a second failure is reported.
    FreeLibrary(left.plugin.module);
    left.plugin.module = nullptr;
    if (!log.Remove(&why)) std::fprintf(err, "zqk-selftest: %s\n", why.c_str());
  }
  return status;
}
