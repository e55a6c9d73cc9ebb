/*
 * Turns the command line into a DisplayCheckOptions and holds the usage text. The parser walks the
 * arguments once, writes each option into its field as it is read, and stops at the first wrong
 * one with a message in `error`. Rules that tie options together wait until the loop has ended, so
 * the order of the options does not matter. Fields that are not named keep the defaults of the
 * struct. After a failure the options may be half filled and must not be used.
 */
#include "tools/display_check/options.h"

#include "tools/common/option_text.h"

bool ParseDisplayCheckOptions(int argc, const char* const* argv, DisplayCheckOptions* options,
                              std::string* error) {
  // The number alone cannot show whether --cpu-ms was given, as 4 is both the default and a valid
  // value. With the flag, `--cpu-ms 4` without --bench is still refused.
  bool cpuMsGiven = false;
  for (int i = 1; i < argc; ++i) {
    // `name` and `value` refer into `option`, so a value that TakeOptionValue fills in from the
    // next argument is seen through them. Copies would stay empty for `--slot 2`.
    OptionArgument option = SplitOptionArgument(argv[i]);
    const std::string& name = option.name;
    const std::string& value = option.value;
    if (name == "--help" || name == "-h" || name == "--version" || name == "--check" ||
        name == "--bench" || name == "--fullscreen") {
      // Refused instead of ignored: otherwise `--check=0` would turn the check on.
      if (option.hasValue) {
        *error = name + " takes no value";
        return false;
      }
      (name == "--version"      ? options->version
       : name == "--check"      ? options->check
       : name == "--bench"      ? options->bench
       : name == "--fullscreen" ? options->fullscreen
                                : options->help) = true;
      continue;
    }
    // This list must agree with the branches below. The last branch does not test the name, so a
    // name added here without its own branch would be read as --frames.
    const bool takesValue = name == "--dll" || name == "--slot" || name == "--size" ||
                            name == "--frames" || name == "--samples" || name == "--monitor" ||
                            name == "--png" || name == "--cpu-ms";
    if (!takesValue) {
      *error = "unknown option '" + name + "' (see --help)";
      return false;
    }
    // Gets `i` by address so that a value standing in the next argument is used up and not parsed
    // as an option itself.
    if (!TakeOptionValue(argc, argv, &i, &option, error)) return false;
    if (name == "--dll" || name == "--png") {
      // In the struct an empty dllPath means the default plug-in and an empty png means no
      // picture, so `--png=` would otherwise pass without any effect.
      if (value.empty()) {
        *error = name + " needs a path";
        return false;
      }
      (name == "--dll" ? options->dllPath : options->png) = value;
    } else if (name == "--slot") {
      if (!ParseOptionNumber(value, 0, 3, &options->slot)) {
        *error = "--slot takes 0 to 3, not '" + value + "'";
        return false;
      }
    } else if (name == "--monitor") {
      if (!ParseOptionNumber(value, 1, 16, &options->monitor)) {
        *error = "--monitor takes 1 to 16, not '" + value + "'";
        return false;
      }
    } else if (name == "--size") {
      // At least 64x64: the status line and the scene need room.
      if (!ParseOptionSize(value, 64, DISPLAY_CHECK_MAX_SIDE, &options->width, &options->height)) {
        *error = "--size takes WxH with each side from 64 to 4096, not '" + value + "'";
        return false;
      }
      // Tells an explicit `--size 1280x720` from the default of the same size.
      options->sizeGiven = true;
    } else if (name == "--samples") {
      // D3DMULTISAMPLE_2_SAMPLES to D3DMULTISAMPLE_16_SAMPLES; 1 is no type.
      if (!ParseOptionNumber(value, 0, 16, &options->samples) || options->samples == 1) {
        *error = "--samples takes 0 (none) or 2 to 16, not '" + value + "'";
        return false;
      }
    } else if (name == "--cpu-ms") {
      if (!ParseOptionNumber(value, 0, DISPLAY_BENCH_MAX_CPU_MS, &options->cpuMs)) {
        *error = "--cpu-ms takes 0 to 1000 milliseconds, not '" + value + "'";
        return false;
      }
      cpuMsGiven = true;
    } else if (!ParseOptionNumber(value, 1, DISPLAY_CHECK_MAX_FRAMES, &options->frames)) {
      *error = "--frames takes 1 to 100000, not '" + value + "'";
      return false;
    } else {
      // Lets the benchmark tell an explicit `--frames 300`, which it keeps, from the default 300,
      // which it replaces with 60.
      options->framesGiven = true;
    }
  }
  // From here the options are judged together. --help is not exempt: `--help --png x.png` ends
  // with the message about --png.
  if (options->check && options->bench) {
    *error = "--bench and --check exclude each other";
    return false;
  }
  if (!options->check && (!options->png.empty())) {
    *error = "--png needs --check";
    return false;
  }
  if (cpuMsGiven && !options->bench) {
    *error = "--cpu-ms needs --bench";
    return false;
  }
  if (options->bench) {
    // The benchmark's window keeps its size: a full-screen mode is the
    // desktop's, not the size asked for.
    if (options->fullscreen) {
      *error = "--bench runs in a window: --fullscreen cannot go with it";
      return false;
    }
    // The loop accepts up to 100000 frames because it may not have met --bench yet. The lower
    // limit for a block can only be applied here, so `--bench --frames 10001` passes the loop and
    // fails now.
    if (!options->framesGiven) {
      options->frames = DISPLAY_BENCH_DEFAULT_BLOCK;
    } else if (options->frames > DISPLAY_BENCH_MAX_BLOCK) {
      *error = "--frames with --bench takes 1 to 10000 frames a block, not " +
               std::to_string(options->frames);
      return false;
    }
  }
  return true;
}

const char* DisplayCheckUsageText() {
  // The limits and defaults are typed out here, as they are in the error messages, not built from
  // the constants. A change to DISPLAY_CHECK_MAX_SIDE, DISPLAY_BENCH_DEFAULT_BLOCK or a default in
  // the struct needs the same change in this text. The text ends with its own newline, since main
  // prints it with fputs, which adds none.
  return "Usage: zqk-display-check [--slot N] [--monitor N] [--size WxH] [--fullscreen]\n"
         "                         [--samples N] [--dll PATH]\n"
         "       zqk-display-check --check [--slot N] [--frames N] [--samples N] [--size WxH]\n"
         "                         [--fullscreen] [--png OUT.png] [--dll PATH]\n"
         "       zqk-display-check --bench [--slot N] [--size WxH] [--samples N]\n"
         "                         [--cpu-ms N] [--frames N] [--dll PATH]\n"
         "\n"
         "Shows a moving stereo test scene on your display, composed into a\n"
         "top-and-bottom frame by the over/under display plug-in every frame, the way a\n"
         "game's host presents it. Keys change the eye order and the bands and show at\n"
         "once; Enter writes them to the slot, Esc leaves without writing; F1 lists\n"
         "the keys.\n"
         "\n"
         "  --slot N         settings slot, 0 to 3 (default 0)\n"
         "  --monitor N      the monitor, 1 to 16 in Direct3D's order (default 1)\n"
         "  --size WxH       the window's inside, each side 64 to 4096 (default 1280x720)\n"
         "  --fullscreen     start full screen at the desktop's mode (Alt+Enter toggles)\n"
         "  --samples N      multisampled back buffer: 0 (none) or 2 to 16 (default 0)\n"
         "  --dll PATH       the plug-in (default: ZQK60OU_DD8.dll beside this program)\n"
         "  --check          no keys: runs --frames frames (default 300), reads every\n"
         "                   frame back and compares it row by row with the frame it\n"
         "                   must be, changes the settings, resizes the window and\n"
         "                   resets the device on the way, and prints a report\n"
         "  --png OUT.png    check mode: also write the last frame as presented\n"
         "  --bench          what the plug-in costs a frame here: blocks of --frames\n"
         "                   frames (default 60) with and without its hook, in turns,\n"
         "                   with the slot's settings; prints the median frame times\n"
         "  --cpu-ms N       --bench: the processor's part of each frame, 0 to 1000\n"
         "                   milliseconds (default 4)\n"
         "  --help           print this text\n"
         "  --version        print the version\n"
         "\n"
         "Report lines start with PASS, FAIL or NOTE; the last line is\n"
         "'N passed, M failed'. The check mode and --bench never write the registry.\n"
         "--bench prints 'bench WxH KIND cpu N ms: with W ms, without O ms, hook H ms,\n"
         "ratio R' and the scene's and a whole-surface copy's lines (see the docs).\n"
         "Exit status: 0 left normally (check mode: nothing failed; --bench: it ran),\n"
         "1 something failed, 2 bad command line or no DLL, hook or device.\n";
}
