/*
 * Fills a SelftestOptions from the argument list in one pass from left to right, stopping at the
 * first argument it cannot accept. An argument is split into a name and a possible value; flags
 * are settled first, unknown names are refused next, and only then is a value fetched, so the
 * branches that store it deal with known names alone. Options not given keep the struct's
 * defaults, and a repeated option overwrites the earlier one. The usage text and the error
 * messages spell out the limits by hand, so they have to change together with the constants.
 */
#include "tools/selftest/options.h"

#include "tools/common/option_text.h"

// Fields are written as their arguments are met, so after a false return `options` holds whatever
// the arguments before the bad one had set.
bool ParseSelftestOptions(int argc, const char* const* argv, SelftestOptions* options,
                          std::string* error) {
  for (int i = 1; i < argc; ++i) {
    OptionArgument option = SplitOptionArgument(argv[i]);
    // References rather than copies: TakeOptionValue gets the same `option`, so a value it stores
    // there is seen through `value` in the branches below.
    const std::string& name = option.name;
    const std::string& value = option.value;
    if (name == "--help" || name == "-h" || name == "--version") {
      if (option.hasValue) {
        *error = name + " takes no value";
        return false;
      }
      (name == "--version" ? options->version : options->help) = true;
      // A flag does not end the parse: in "--help --bogus" help is already set when the second
      // argument makes the call fail.
      continue;
    }
    // A name added here needs a branch of its own below, because the last branch takes whatever is
    // left over to be --frames.
    const bool takesValue = name == "--dll" || name == "--slot" || name == "--size" ||
                            name == "--frames" || name == "--frame" || name == "--report" ||
                            name == "--log";
    if (!takesValue) {
      *error = "unknown option '" + name + "' (see --help)";
      return false;
    }
    if (!TakeOptionValue(argc, argv, &i, &option, error)) return false;
    if (name == "--dll" || name == "--frame" || name == "--report") {
      // An empty path already means "not given" in SelftestOptions, so "--dll=" is refused instead
      // of quietly falling back to the default.
      if (value.empty()) {
        *error = name + " needs a path";
        return false;
      }
      (name == "--dll"     ? options->dllPath
       : name == "--frame" ? options->framePng
                           : options->reportZip) = value;
    } else if (name == "--log") {
      if (value != "on" && value != "off") {
        *error = "--log takes on or off, not '" + value + "'";
        return false;
      }
      options->log = value == "on";
    } else if (name == "--slot") {
      if (!ParseOptionNumber(value, 0, 3, &options->slot)) {
        *error = "--slot takes 0 to 3, not '" + value + "'";
        return false;
      }
    } else if (name == "--size") {
      if (!ParseOptionSize(value, 1, SELFTEST_MAX_SIDE, &options->width, &options->height)) {
        *error = "--size takes WxH with each side from 1 to 4096, not '" + value + "'";
        return false;
      }
    } else if (!ParseOptionNumber(value, 1, SELFTEST_MAX_FRAMES, &options->frames)) {
      *error = "--frames takes 1 to 10000, not '" + value + "'";
      return false;
    }
  }
  return true;
}

const char* SelftestUsageText() {
  return "Usage: zqk-selftest [--dll PATH] [--slot N] [--size WxH] [--frames N] [--frame OUT.png]\n"
         "                    [--report FILE] [--log on|off]\n"
         "\n"
         "Loads the over/under display plug-in the way the host driver does, composes\n"
         "frames on this machine's Direct3D 8 device with the slot's settings from the\n"
         "registry, checks every row, times the frame and prints a report.\n"
         "\n"
         "  --dll PATH       the plug-in (default: ZQK60OU_DD8.dll beside this program)\n"
         "  --slot N         settings slot, 0 to 3 (default 0)\n"
         "  --size WxH       frame size, each side 1 to 4096 (default 1920x1080)\n"
         "  --frames N       timing repetitions, 1 to 10000 (default 30)\n"
         "  --frame OUT.png  also write the composed test card as a PNG\n"
         "  --report FILE    also write a zip for a bug report: this report, the frame,\n"
         "                   every slot, the newest logs and the plug-in's log of this run\n"
         "  --log on|off     on (default): turn the plug-in's log on for this run alone,\n"
         "                   into a temporary folder, to tell how each frame was composed;\n"
         "                   off: leave it off for this run (ZQK60OU_DD8_LOG is cleared\n"
         "                   for it; the registry's Log value can still turn it on) and\n"
         "                   every way reads unknown\n"
         "  --help           print this text\n"
         "  --version        print the version\n"
         "\n"
         "Report lines start with PASS, FAIL or NOTE; the last line is\n"
         "'N passed, M failed'. It never writes the registry.\n"
         "Exit status: 0 nothing failed, 1 something failed, 2 bad command line or\n"
         "no DLL, hook or device, 3 the --report file could not be written.\n";
}
