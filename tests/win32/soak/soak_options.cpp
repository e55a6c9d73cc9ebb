/*
 * Turns the soak's command line into a SoakOptions and ties each soak surface kind to the
 * self-test's kind and name. ParseSoakOptions walks the arguments once, writing straight into the
 * caller's options, and fills in default kinds and sizes only after the walk. The names --kinds
 * accepts come from SoakKindName, so parsing and printing share one spelling. WarmUpSeconds
 * belongs after parsing, since it reads the run length and the flag that parsing sets.
 */
#include "tests/win32/soak/soak_options.h"

#include <sstream>

#include "tools/common/option_text.h"

// `surface` is written only when the result is true, so a caller must test the result before using
// it.
bool PlainSurfaceKind(SoakKind kind, SurfaceKind* surface) {
  switch (kind) {
    case SoakKind::kImage:
      *surface = SurfaceKind::kImage;
      return true;
    case SoakKind::kRenderTarget:
      *surface = SurfaceKind::kRenderTarget;
      return true;
    case SoakKind::kLockableRenderTarget:
      *surface = SurfaceKind::kLockableRenderTarget;
      return true;
    case SoakKind::kRenderTargetTexture:
      *surface = SurfaceKind::kRenderTargetTexture;
      return true;
    case SoakKind::kManagedTexture:
      *surface = SurfaceKind::kManagedTexture;
      return true;
    case SoakKind::kMultisampledPair:
      return false;
  }
  // Reached only by a value outside the enumerators, since each named kind returns inside the
  // switch.
  return false;
}

const char* SoakKindName(SoakKind kind) {
  SurfaceKind surface{};
  return PlainSurfaceKind(kind, &surface) ? SurfaceKindName(surface) : "multisampled-pair";
}

// A run of 20 seconds warms up for 5, one of 600 for 120 because its quarter, 150, is capped. The
// flag is tested rather than the number, so an explicit 0 is kept.
uint32_t WarmUpSeconds(const SoakOptions& options) {
  if (options.warmUpGiven) return options.warmUpSeconds;
  const uint32_t quarter = options.seconds / 4;
  return quarter < 120 ? quarter : 120;
}

const char* const kSoakUsage =
    "usage: zqk_soak [options]\n"
    "Composes frames through ZQK60OU_DD8.dll on every surface kind and size from\n"
    "several threads, each with its own device and slot and presenting after each\n"
    "frame as a host does, while another thread\n"
    "re-initialises the slots and each device is Reset now and then; checks the\n"
    "frames against the reference frame and prints what grew in the process.\n"
    "  --seconds N          run for N seconds (default 20)\n"
    "  --warm-up N          seconds before the first measurement (default a quarter\n"
    "                       of the run, at most 120)\n"
    "  --threads N          frame threads, 1 to 4 (default 2)\n"
    "  --kinds K,K          surface kinds (default all): image-surface, render-target,\n"
    "                       lockable-render-target, render-target-texture,\n"
    "                       managed-texture, multisampled-pair\n"
    "  --sizes WxH,WxH      frame sizes (default 320x240,333x257,640x480,1920x1080)\n"
    "  --without-plugin     the same load with no hook called and the DLL not loaded\n"
    "  --no-present         no Present after each frame (DXVK then keeps what a\n"
    "                       frame's copies into multisampled surfaces used)\n"
    "  --plugin PATH        the DLL (default ZQK60OU_DD8.dll beside the program)\n"
    "  --reset-every N      seconds between Resets of each device (default 10)\n"
    "  --reinit-every MS    milliseconds between re-initialisations (default 50)\n"
    "  --sample-every N     seconds between measurements (default 10)\n"
    "  --stall N            seconds without progress before the run stops (default 120)\n"
    "  --help, --version\n"
    "Exit status: 0 every frame right and every answer 0; 1 a frame wrong or a hook\n"
    "answered other than 0; 2 a bad command line; 3 a thread made no progress;\n"
    "4 the load could not run (no DLL, device, surface, pixels moved or Reset).\n";

namespace {

// Appends to `kinds`, so the caller clears it first. A name given twice is stored twice. An empty
// item, as in "a,,b", matches no kind and fails, while a single trailing comma yields no further
// item and passes.
bool ParseKinds(const std::string& text, std::vector<SoakKind>* kinds) {
  std::stringstream list(text);
  std::string name;
  while (std::getline(list, name, ',')) {
    bool known = false;
    for (SoakKind kind : kSoakKinds) {
      if (name == SoakKindName(kind)) {
        kinds->push_back(kind);
        known = true;
      }
    }
    if (!known) return false;
  }
  return !kinds->empty();
}

// Stops at the first item refused, with the sizes before it already stored. Empty text yields no
// item and so fails too.
bool ParseSizes(const std::string& text, std::vector<SoakSize>* sizes) {
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    SoakSize size{};
    if (!ParseOptionSize(item, 1, 4096, &size.width, &size.height)) return false;
    sizes->push_back(size);
  }
  return !sizes->empty();
}

}  // namespace

// On false, `options` may be partly filled. --help and --version do not end the walk, so a bad
// argument after them still fails.
bool ParseSoakOptions(int argc, const char* const* argv, SoakOptions* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    OptionArgument option = SplitOptionArgument(argv[i]);
    const std::string& name = option.name;
    if (name == "--help" || name == "-h") {
      options->help = true;
      continue;
    }
    if (name == "--version") {
      options->version = true;
      continue;
    }
    if (name == "--without-plugin") {
      options->withPlugin = false;
      continue;
    }
    if (name == "--no-present") {
      options->present = false;
      continue;
    }
    struct Number {
      const char* name;
      uint32_t low;
      uint32_t high;
      uint32_t* value;
    };
    // Built per call because the entries point into this call's `options`. Only --warm-up may be
    // 0; the longest run is a week, 604800 seconds.
    const Number numbers[] = {
        {"--seconds", 1, 7 * 24 * 3600, &options->seconds},
        {"--warm-up", 0, 7 * 24 * 3600, &options->warmUpSeconds},
        {"--threads", 1, 4, &options->threads},
        {"--reset-every", 1, 24 * 3600, &options->resetSeconds},
        {"--reinit-every", 1, 3600 * 1000, &options->reinitMilliseconds},
        {"--sample-every", 1, 24 * 3600, &options->sampleSeconds},
        {"--stall", 1, 24 * 3600, &options->stallSeconds},
    };
    const Number* number = nullptr;
    for (const Number& candidate : numbers) {
      if (name == candidate.name) number = &candidate;
    }
    const bool takesValue =
        number != nullptr || name == "--kinds" || name == "--sizes" || name == "--plugin";
    // Unknown names are turned away before a value is looked for.
    if (!takesValue) {
      *error = "unknown argument '" + std::string(argv[i]) + "'";
      return false;
    }
    // `i` goes by address so that the helper can move the walk on; the helper also words the
    // error.
    if (!TakeOptionValue(argc, argv, &i, &option, error)) return false;
    bool valid = true;
    if (number != nullptr) {
      valid = ParseOptionNumber(option.value, number->low, number->high, number->value);
      // The target's address tells --warm-up from the other numbers.
      if (number->value == &options->warmUpSeconds) options->warmUpGiven = true;
    } else if (name == "--kinds") {
      // A repeated --kinds replaces the earlier list instead of adding to it.
      options->kinds.clear();
      valid = ParseKinds(option.value, &options->kinds);
    } else if (name == "--sizes") {
      options->sizes.clear();
      valid = ParseSizes(option.value, &options->sizes);
    } else {
      // Only --plugin is left here. An empty path is refused because empty stands for the default
      // DLL.
      options->pluginPath = option.value;
      valid = !option.value.empty();
    }
    if (!valid) {
      *error = name + ": '" + option.value + "' is not a valid value";
      return false;
    }
  }
  // Empty here means the option was not given, as the parsers refuse an empty list.
  if (options->kinds.empty()) options->kinds.assign(std::begin(kSoakKinds), std::end(kSoakKinds));
  if (options->sizes.empty()) {
    options->sizes.assign(std::begin(kDefaultSizes), std::end(kDefaultSizes));
  }
  // Checked after the walk so that the order of the two options does not matter: with the default
  // 20 seconds, 19 passes and 20 fails. A derived warm-up is at most a quarter of the run and
  // needs no check.
  if (options->warmUpGiven && options->warmUpSeconds >= options->seconds) {
    *error = "--warm-up must be shorter than --seconds";
    return false;
  }
  return true;
}
