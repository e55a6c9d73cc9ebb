// Reads the pictures and the settings, loads the settings through the
// initialise hook, composes through the display hook and writes the frame.
#include "tools/preview/preview.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "compose/layout.h"
#include "hooks/hooks.h"
#include "platform/software/software_host.h"
#include "settings/slot_settings.h"
#include "tools/common/file_io.h"
#include "tools/common/reg_file.h"
#include "tools/common/test_card.h"
#include "tools/preview/png_read.h"
#include "tools/preview/reg_apply.h"
#include "tools/preview/surface_pixels.h"
#include "zqk_version.h"

namespace {

// These bound the bytes of the files, 256 MiB and 1 MiB. The size of a decoded picture is bounded
// separately, by PREVIEW_PNG_LIMITS.
constexpr size_t kMaxPngFileBytes = size_t{256} << 20;
constexpr size_t kMaxRegFileBytes = size_t{1} << 20;

// Tells an explicit 0 from an absent flag: `--top 0` overwrites the value from the .reg file,
// while leaving --top out keeps it.
struct OptionalNumber {
  bool given;
  uint32_t value;
};

// The strings are borrowed, from argv or from a literal for the default format, so argv has to
// outlive this struct.
struct Options {
  const char* leftPath;
  const char* rightPath;
  const char* regPath;
  const char* outputPath;
  const char* formatName;
  OptionalNumber leftOnTop;
  OptionalNumber top;
  OptionalNumber mid;
  OptionalNumber bottom;
  uint32_t slot;
  uint32_t cardWidth;
  uint32_t cardHeight;
  bool help;
  bool version;
};

// Decimal, or hex after 0x, within 32 bits.
bool ParseNumber(const char* text, uint32_t* value) {
  // 64 bits leave room for one digit too many: the value is at most 0xFFFFFFFF before each step,
  // so multiplying by 16 and adding 15 cannot wrap before the range check sees it.
  uint64_t number = 0;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  // Refuses an empty string and also a bare "0x", whose prefix has been skipped by now.
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    int digit = -1;
    if (*text >= '0' && *text <= '9') digit = *text - '0';
    if (base == 16 && *text >= 'a' && *text <= 'f') digit = *text - 'a' + 10;
    if (base == 16 && *text >= 'A' && *text <= 'F') digit = *text - 'A' + 10;
    // Signs, spaces and trailing letters all end here, so "-1" and "12px" are refused rather than
    // read in part.
    if (digit < 0) return false;
    number = number * uint64_t(base) + uint64_t(digit);
    if (number > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<uint32_t>(number);
  return true;
}

// Splits at the first lower-case x, so the width has to be decimal: "0x10x20" splits into "0" and
// "10x20" and fails. The height may be hex, as in "1280x0x2D0" for 720 rows. The outputs may be
// partly written on failure, which does no harm because the caller then gives up.
bool ParseSize(const char* text, uint32_t* width, uint32_t* height) {
  const char* cross = std::strchr(text, 'x');
  if (cross == nullptr) return false;
  const std::string first(text, cross);
  return ParseNumber(first.c_str(), width) && ParseNumber(cross + 1, height) && *width > 0 &&
         *height > 0;
}

// Returns PREVIEW_EXIT_OK or PREVIEW_EXIT_USAGE (having said why).
int ParseOptions(int argc, const char* const* argv, Options* options, FILE* err) {
  *options = Options{};
  options->formatName = "x8r8g8b8";
  options->cardWidth = TEST_CARD_WIDTH;
  options->cardHeight = TEST_CARD_HEIGHT;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Returning at once skips the checks after the loop, so --help and --version work without -o.
    // Arguments before them have already been judged, and an error there wins.
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      options->help = true;
      return PREVIEW_EXIT_OK;
    }
    if (std::strcmp(arg, "--version") == 0) {
      options->version = true;
      return PREVIEW_EXIT_OK;
    }
    // Every option from here on takes a value, so this is tested once, before the name is looked
    // at. The next argument is taken as the value whatever it looks like: `-o --help` names an
    // output file.
    if (i + 1 >= argc) {
      std::fprintf(err, "zqk-preview: %s needs a value (try --help)\n", arg);
      return PREVIEW_EXIT_USAGE;
    }
    const char* value = argv[++i];
    // Picks the field to fill instead of filling it, so one assignment serves all the string
    // options. When an option is repeated, the last one wins.
    const char** path = std::strcmp(arg, "--left") == 0    ? &options->leftPath
                        : std::strcmp(arg, "--right") == 0 ? &options->rightPath
                        : std::strcmp(arg, "--reg") == 0   ? &options->regPath
                        : std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "--output") == 0
                            ? &options->outputPath
                        : std::strcmp(arg, "--format") == 0 ? &options->formatName
                                                            : nullptr;
    if (path != nullptr) {
      *path = value;
      continue;
    }
    OptionalNumber* number = std::strcmp(arg, "--left-on-top") == 0 ? &options->leftOnTop
                             : std::strcmp(arg, "--top") == 0       ? &options->top
                             : std::strcmp(arg, "--mid") == 0       ? &options->mid
                             : std::strcmp(arg, "--bottom") == 0    ? &options->bottom
                                                                    : nullptr;
    // --slot shares the number parsing but has no OptionalNumber, so from here on a null `number`
    // means --slot. It needs a range check, while the four settings accept any 32-bit value.
    if (number != nullptr || std::strcmp(arg, "--slot") == 0) {
      uint32_t parsed = 0;
      if (!ParseNumber(value, &parsed)) {
        std::fprintf(err, "zqk-preview: %s needs a 32-bit number, not '%s'\n", arg, value);
        return PREVIEW_EXIT_USAGE;
      }
      if (number != nullptr) {
        *number = OptionalNumber{true, parsed};
      } else if (parsed >= SLOT_COUNT) {
        std::fprintf(err, "zqk-preview: --slot must be 0 to %u, not %s\n", SLOT_COUNT - 1, value);
        return PREVIEW_EXIT_USAGE;
      } else {
        options->slot = parsed;
      }
      continue;
    }
    // The test card is held to the same limits as a decoded picture. The pixel count matters as
    // well as the sides: 16384x2048 is exactly 2^25 pixels and passes, 16384x16384 is 2^28 and is
    // refused.
    if (std::strcmp(arg, "--size") == 0) {
      if (!ParseSize(value, &options->cardWidth, &options->cardHeight) ||
          options->cardWidth > PREVIEW_PNG_LIMITS.maxWidth ||
          options->cardHeight > PREVIEW_PNG_LIMITS.maxHeight ||
          uint64_t{options->cardWidth} * options->cardHeight > PREVIEW_PNG_LIMITS.maxPixels) {
        std::fprintf(err, "zqk-preview: --size needs WIDTHxHEIGHT within %ux%u, not '%s'\n",
                     PREVIEW_PNG_LIMITS.maxWidth, PREVIEW_PNG_LIMITS.maxHeight, value);
        return PREVIEW_EXIT_USAGE;
      }
      continue;
    }
    std::fprintf(err, "zqk-preview: unknown option '%s' (try --help)\n", arg);
    return PREVIEW_EXIT_USAGE;
  }
  if (options->outputPath == nullptr) {
    std::fprintf(err, "zqk-preview: -o OUT.png is required (try --help)\n");
    return PREVIEW_EXIT_USAGE;
  }
  // The two null tests differ exactly when one path was given without the other. Compose relies on
  // this and tests only leftPath.
  if ((options->leftPath == nullptr) != (options->rightPath == nullptr)) {
    std::fprintf(err, "zqk-preview: give both --left and --right, or neither for the test card\n");
    return PREVIEW_EXIT_USAGE;
  }
  // 0 is the lookup's answer for an unknown name. Refusing it here lets Compose look the name up
  // again without a check.
  if (PreviewFormatFromName(options->formatName) == 0) {
    std::fprintf(err, "zqk-preview: unknown format '%s'; known formats: %s\n", options->formatName,
                 PreviewFormatList());
    return PREVIEW_EXIT_USAGE;
  }
  return PREVIEW_EXIT_OK;
}

// ReadWholeFile's message is printed as it comes, but DecodePng sees only bytes and cannot name
// the file, so the path is put in front of its message.
bool LoadPicture(const char* path, RgbImage* image, FILE* err) {
  std::vector<uint8_t> bytes;
  std::string message;
  if (!ReadWholeFile(path, kMaxPngFileBytes, &bytes, &message)) {
    std::fprintf(err, "zqk-preview: %s\n", message.c_str());
    return false;
  }
  if (DecodePng(bytes.data(), bytes.size(), PREVIEW_PNG_LIMITS, image, &message) != PNG_RESULT_OK) {
    std::fprintf(err, "zqk-preview: %s: %s\n", path, message.c_str());
    return false;
  }
  return true;
}

// Fills the software registry from the .reg file and the setting flags.
bool LoadSettings(const Options& options, const char* keyPath, FILE* err) {
  // Needed for runs without --reg, where nothing else would remove the values an earlier call in
  // the same process left behind.
  SoftRegistryClear();
  if (options.regPath != nullptr) {
    std::vector<uint8_t> bytes;
    std::string message;
    if (!ReadWholeFile(options.regPath, kMaxRegFileBytes, &bytes, &message)) {
      std::fprintf(err, "zqk-preview: %s\n", message.c_str());
      return false;
    }
    RegFile file;
    RegParseError error;
    if (ParseRegFile(bytes.data(), bytes.size(), &file, &error) != REG_PARSE_OK) {
      if (error.line != 0) {
        std::fprintf(err, "zqk-preview: %s:%u: %s\n", options.regPath, error.line,
                     error.message.c_str());
      } else {
        std::fprintf(err, "zqk-preview: %s: %s\n", options.regPath, error.message.c_str());
      }
      return false;
    }
    // This clears the registry again before loading it, so the flags below can only be written
    // afterwards. Lines under other roots earn a note but do not fail the run.
    const RegApplySummary summary = ApplyRegFileToSoftRegistry(file);
    if (summary.otherRootOperations > 0) {
      std::fprintf(err,
                   "zqk-preview: note: %s: %u lines under roots other than "
                   "HKEY_LOCAL_MACHINE are not read by the plug-in\n",
                   options.regPath, summary.otherRootOperations);
    }
  }
  const struct {
    const OptionalNumber& number;
    const char* name;
  } flags[] = {{options.leftOnTop, "LeftOnTop"},
               {options.top, "TopBlackLines"},
               {options.mid, "MidBlackLines"},
               {options.bottom, "BottomBlackLines"}};
  for (const auto& flag : flags) {
    // Written over whatever the file set, so the command line wins: with TopBlackLines 10 in the
    // file, `--top 0` gives 0 and no --top gives 10.
    if (flag.number.given) SoftRegistrySetDword(keyPath, flag.name, flag.number.value);
  }
  // The key is opened only to learn whether it exists, and closed at once. A missing key is not an
  // error. It is mentioned only when a .reg file was given, since the user then probably expected
  // its values to apply to this slot.
  PlatformKey* key = nullptr;
  if (RegistryOpenKey(RegistryLocalMachine(), keyPath, &key) == PLATFORM_ERROR_SUCCESS) {
    RegistryCloseKey(key);
  } else if (options.regPath != nullptr) {
    std::fprintf(err,
                 "zqk-preview: note: %s has no key HKEY_LOCAL_MACHINE\\%s; every setting of "
                 "slot %u reads as 0\n",
                 options.regPath, keyPath, options.slot);
  }
  return true;
}

// Builds the line from the settings and the hook's result. The row counts are computed afresh
// here, not measured from the frame, so they are only printed when the hook did not reject the
// frame.
std::string Summary(const RgbImage& frame, uint32_t format, uint32_t slot,
                    const SlotSettings& settings, int32_t result) {
  char text[512];
  // `used` is the length of this first part; the second snprintf starts there and writes over its
  // terminator.
  int used = std::snprintf(text, sizeof text, "frame %ux%u %s, slot %u: ", frame.width,
                           frame.height, PreviewFormatName(format), slot);
  // Widening the first term makes the whole sum 64-bit. Settings can be any 32-bit value, and
  // 0xFFFFFFFF + 1 would otherwise wrap to 0 and seem to fit the frame.
  const uint64_t bands =
      uint64_t{settings.topBlackLines} + settings.midBlackLines + settings.bottomBlackLines;
  if (result == RESULT_REJECTED) {
    std::snprintf(text + used, sizeof text - size_t(used),
                  "LeftOnTop %u, bands %u/%u/%u rows in a frame of %u rows: frame left "
                  "unchanged; ZQK_DD8PreDisplay returned %d %s",
                  settings.leftOnTop, settings.topBlackLines, settings.midBlackLines,
                  settings.bottomBlackLines, frame.height, result, ResultCodeToString(result));
    return text;
  }
  // ComputeOverUnderLayout is called only when the bands fit. Bands of 400, 0 and 400 rows need
  // 800, more than a 720-row frame has, so a value-initialised layout is printed instead.
  const OverUnderLayout layout =
      bands <= frame.height
          ? ComputeOverUnderLayout(frame.height, settings.topBlackLines, settings.midBlackLines,
                                   settings.bottomBlackLines)
          : OverUnderLayout{};
  // Any nonzero LeftOnTop counts as left above right, so 2 reads the same as 1.
  const char* upper = settings.leftOnTop != 0 ? "left" : "right";
  const char* lower = settings.leftOnTop != 0 ? "right" : "left";
  std::snprintf(text + used, sizeof text - size_t(used),
                "top band %u, %s eye %u rows, middle band %u, %s eye %u rows, bottom band %u; "
                "ZQK_DD8PreDisplay returned %d %s",
                settings.topBlackLines, upper, layout.upperRows, settings.midBlackLines, lower,
                layout.lowerRows, settings.bottomBlackLines, result, ResultCodeToString(result));
  return text;
}

// Everything after the command line: returns an exit status.
int Compose(const Options& options, FILE* out, FILE* err) {
  RgbImage left;
  RgbImage right;
  // Testing one path is enough, because ParseOptions refuses one without the other.
  if (options.leftPath != nullptr) {
    if (!LoadPicture(options.leftPath, &left, err) ||
        !LoadPicture(options.rightPath, &right, err)) {
      return PREVIEW_EXIT_FAILED;
    }
    // Each surface takes the size of its own picture, while the summary and the hook's frame
    // follow the first one, so a mismatch is stopped before any surface exists.
    if (left.width != right.width || left.height != right.height) {
      std::fprintf(err, "zqk-preview: the pictures differ in size: %s is %ux%u, %s is %ux%u\n",
                   options.leftPath, left.width, left.height, options.rightPath, right.width,
                   right.height);
      return PREVIEW_EXIT_FAILED;
    }
  } else {
    left = MakeTestCard(TEST_CARD_LEFT, options.cardWidth, options.cardHeight);
    right = MakeTestCard(TEST_CARD_RIGHT, options.cardWidth, options.cardHeight);
  }

  char keyPath[SETTINGS_KEY_PATH_CAPACITY];
  FormatSettingsKeyPath(options.slot, keyPath);
  if (!LoadSettings(options, keyPath, err)) return PREVIEW_EXIT_FAILED;
  // The order matters: LoadSettings has to fill the registry first, because this hook loads the
  // slot's settings from it. GetSlotSettings then fetches what was loaded, for the summary.
  ZQK_DD8PostInitialize(0, options.slot, 0, 0, 0);
  const SlotSettings settings = GetSlotSettings(options.slot);

  const uint32_t format = PreviewFormatFromName(options.formatName);
  PlatformSurface* first = SoftSurfaceCreate(format, left.width, left.height);
  PlatformSurface* second = SoftSurfaceCreate(format, right.width, right.height);
  if (first == nullptr || second == nullptr) {
    std::fprintf(err, "zqk-preview: out of memory for two %ux%u surfaces\n", left.width,
                 left.height);
    SoftSurfaceDestroy(first);
    SoftSurfaceDestroy(second);
    return PREVIEW_EXIT_FAILED;
  }
  WriteRgbToSurface(left, first);
  WriteRgbToSurface(right, second);
  PlatformDevice device{};
  // The left picture goes in as the first surface and the right as the second, whichever eye ends
  // up on top. The result does not decide the exit status: a rejected frame is still written out,
  // and the summary line carries the code.
  const int32_t result = ZQK_DD8PreDisplay(0, options.slot, &device, first, second);
  // The composed frame is in the first surface. It is copied into an RgbImage of its own, so both
  // surfaces can be destroyed before the file is written.
  const RgbImage frame = ReadRgbFromSurface(first);
  SoftSurfaceDestroy(first);
  SoftSurfaceDestroy(second);

  std::vector<uint8_t> png;
  std::string message;
  // The write is tried only if encoding succeeded, so `message` belongs to whichever step failed.
  if (EncodePng(frame, &png, &message) != PNG_RESULT_OK ||
      !WriteFileReplacing(options.outputPath, png, &message)) {
    std::fprintf(err, "zqk-preview: %s\n", message.c_str());
    return PREVIEW_EXIT_FAILED;
  }
  // Printed last, so a summary on `out` means the output file has been written.
  std::fprintf(out, "%s\n", Summary(frame, format, options.slot, settings, result).c_str());
  return PREVIEW_EXIT_OK;
}

}  // namespace

// The slot range, the default size and the format names are typed out in this text. They do not
// follow SLOT_COUNT, the TEST_CARD constants or kFormats, so change them together.
const char* PreviewUsageText() {
  return "usage: zqk-preview [--left L.png --right R.png] [--reg SETTINGS.reg]\n"
         "                   [--left-on-top N] [--top N] [--mid N] [--bottom N] [--slot 0-3]\n"
         "                   [--format NAME] [--size WxH] -o OUT.png\n"
         "       zqk-preview --help | --version\n"
         "\n"
         "Composes one over/under frame the way the plug-in does, on the software host,\n"
         "and writes it to OUT.png. Without --left and --right it uses a built-in test\n"
         "card pair (--size sets its size, 1280x720 by default).\n"
         "\n"
         "  --reg FILE        a registry file as regedit exports it; its keys under\n"
         "                    HKEY_LOCAL_MACHINE are what the plug-in reads\n"
         "  --left-on-top N, --top N, --mid N, --bottom N\n"
         "                    write LeftOnTop, TopBlackLines, MidBlackLines,\n"
         "                    BottomBlackLines of the slot's key as DWORDs (after --reg)\n"
         "  --slot N          the slot to initialise and display (default 0)\n"
         "  --format NAME     the surface format (default x8r8g8b8): x8r8g8b8 a8r8g8b8\n"
         "                    r8g8b8 r5g6b5 x1r5g5b5 a1r5g5b5 a4r4g4b4 x4r4g4b4 r3g3b2\n"
         "                    a8r3g3b2, or p8 a8p8 a8 (grey: luma as palette index or alpha)\n"
         "\n"
         "Prints one line: the layout and the display hook's result code.\n";
}

// Usage errors return before any file is opened. Help and version are answered next, on `out` and
// with a success status, and only then does Compose touch the registry, the hooks or the disk.
int RunPreview(int argc, const char* const* argv, FILE* out, FILE* err) {
  Options options;
  const int parsed = ParseOptions(argc, argv, &options, err);
  if (parsed != PREVIEW_EXIT_OK) return parsed;
  if (options.help) {
    std::fputs(PreviewUsageText(), out);
    return PREVIEW_EXIT_OK;
  }
  if (options.version) {
    std::fprintf(out, "zqk-preview %s\n", ZQK_VERSION);
    return PREVIEW_EXIT_OK;
  }
  return Compose(options, out, err);
}
