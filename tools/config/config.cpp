// Command-line parsing and the six commands.
#include "tools/config/config.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tools/common/file_io.h"
#include "tools/common/wide_text.h"
#include "tools/slots/export.h"
#include "tools/slots/import_plan.h"
#include "tools/slots/log_settings.h"
#include "tools/slots/setting_rules.h"
#include "tools/slots/show.h"
#include "tools/slots/slot_key.h"
#include "zqk_version.h"

namespace {

// What one run works with, handed to each command. Only changes go through `writes`; the reading
// functions, such as ShowSlot and ReadSlotNumbers, do not get it. It is a reference, so the writer
// must outlive the run.
struct Context {
  FILE* out;
  FILE* err;
  RegistryWrites& writes;
};

// For a command line of the wrong shape, hence the pointer to --help. Invalid below is for the
// right shape with an unusable value; both end with the same status.
int Usage(const Context& context, const std::string& why) {
  std::fprintf(context.err, "zqk-config: %s (zqk-config --help lists the commands)\n", why.c_str());
  return CONFIG_EXIT_USAGE;
}

// "0" to "3" exactly.
bool ParseSlot(const std::string& text, uint32_t* slot) {
  // The length test turns away "" and "03" alike; `*slot` is left as it was on failure.
  if (text.size() != 1 || text[0] < '0' || text[0] > '3') return false;
  *slot = static_cast<uint32_t>(text[0] - '0');
  return true;
}

// A value the command line gives that cannot be used.
int Invalid(const Context& context, const std::string& why) {
  std::fprintf(context.err, "zqk-config: %s\n", why.c_str());
  return CONFIG_EXIT_USAGE;
}

int BadSlot(const Context& context, const std::string& text) {
  return Invalid(context, "slot must be 0 to 3, not '" + text + "'");
}

// Takes slot numbers and no values, so after a change it shows what ShowSlot finds for the slot,
// not what the command line asked for.
void PrintShow(const Context& context, const std::vector<uint32_t>& slots) {
  std::string text = ShowHeader();
  for (uint32_t slot : slots) text += ShowSlot(slot);
  std::fputs(text.c_str(), context.out);
}

// Applies the changes; on a refusal says why, and whether everything was put
// back.
int Apply(const Context& context, const std::vector<SlotChange>& changes,
          const LogChange& log = NoLogChange()) {
  // All the changes of a command go into this one call, so that a refusal can put all of them
  // back. Slot commands leave `log` at its default, which changes nothing there; Log passes an
  // empty list of slot changes instead.
  ApplyFailure failure{};
  if (ApplyChanges(changes, log, context.writes, &failure)) return CONFIG_EXIT_OK;
  const std::string message =
      ApplyFailureMessage(failure, "writing " + std::string(kLocalMachineName) +
                                       " needs an administrator command prompt");
  std::fprintf(context.err, "zqk-config: %s\n", message.c_str());
  return CONFIG_EXIT_REFUSED;
}

int Show(const Context& context, const std::vector<std::string>& args) {
  if (args.size() > 1) return Usage(context, "show takes at most one slot");
  std::vector<uint32_t> slots{0, 1, 2, 3};
  if (args.size() == 1) {
    uint32_t slot = 0;
    if (!ParseSlot(args[0], &slot)) return BadSlot(context, args[0]);
    slots = {slot};
  }
  PrintShow(context, slots);
  return CONFIG_EXIT_OK;
}

// Checks every argument before it writes, so a mistake late in the list leaves the registry alone:
// in "set 0 LeftOnTop=1 TopBlackLines=x" the first setting is not written either. On success it
// prints the slot.
int Set(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 2) return Usage(context, "set needs a slot and at least one NAME=VALUE");
  uint32_t slot = 0;
  if (!ParseSlot(args[0], &slot)) return BadSlot(context, args[0]);
  SlotChange change = NoChange(slot);
  for (size_t a = 1; a < args.size(); ++a) {
    const std::string& arg = args[a];
    // Splits at the first '='; a further one stays in the value, for ParseNumber to judge.
    const size_t equals = arg.find('=');
    if (equals == std::string::npos) return Usage(context, "'" + arg + "': expected NAME=VALUE");
    const std::string name = arg.substr(0, equals);
    const int setting = FindSetting(name);
    if (setting < 0) {
      return Invalid(context,
                     "'" + arg + "': unknown setting '" + name +
                         "' (LeftOnTop, TopBlackLines, MidBlackLines or BottomBlackLines)");
    }
    const uint32_t i = static_cast<uint32_t>(setting);
    // The action doubles as the mark for a setting already named. It goes by index, so two
    // spellings that FindSetting takes for the same setting count as a repeat.
    if (change.action[i] == SettingAction::Write) {
      return Invalid(context, "'" + arg + "': " + kSettingNames[i] + " is named twice");
    }
    uint32_t value = 0;
    if (!ParseNumber(arg.substr(equals + 1), &value)) {
      return Invalid(context, "'" + arg + "': " + NotANumberMessage(arg.substr(equals + 1)));
    }
    const std::string why = CheckSettingValue(i, value);
    if (!why.empty()) return Invalid(context, "'" + arg + "': " + why);
    change.action[i] = SettingAction::Write;
    change.value[i] = value;
  }
  // The limit holds for the three bands together, so those not named here are filled in from what
  // the slot reads now. With 100, 2000 and 100 in the slot, MidBlackLines=4000 passes its own
  // check but makes 4200 rows, over the 4096 allowed, and is refused.
  const SlotNumbers now = ReadSlotNumbers(slot);
  uint32_t bands[3];
  for (uint32_t b = 0; b < 3; ++b) {
    const uint32_t i = SETTING_FIRST_BAND + b;
    bands[b] = change.action[i] == SettingAction::Write ? change.value[i] : now.value[i];
  }
  const std::string why = CheckBandSum(slot, bands);
  if (!why.empty()) return Invalid(context, why);
  change.createKey = true;
  const int status = Apply(context, {change});
  if (status == CONFIG_EXIT_OK) PrintShow(context, {slot});
  return status;
}

int Reset(const Context& context, const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage(context, "reset takes one slot, or all");
  std::vector<uint32_t> slots;
  if (args[0] == "all") {
    slots = {0, 1, 2, 3};
  } else {
    uint32_t slot = 0;
    if (!ParseSlot(args[0], &slot)) return BadSlot(context, args[0]);
    slots = {slot};
  }
  // "reset all" becomes four changes in one Apply, so a refusal at a later slot also undoes the
  // earlier ones.
  std::vector<SlotChange> changes;
  for (uint32_t slot : slots) changes.push_back(ResetChange(slot));
  const int status = Apply(context, changes);
  if (status == CONFIG_EXIT_OK) PrintShow(context, slots);
  return status;
}

// Slots and -o may come in any order: "export 2 -o f.reg 0" hands ExportSlots slot 2 and then 0.
// All arguments are checked before the registry is read or a file written.
int Export(const Context& context, const std::vector<std::string>& args) {
  std::vector<uint32_t> slots;
  const char* outputPath = nullptr;
  for (size_t a = 0; a < args.size(); ++a) {
    if (args[a] == "-o") {
      if (outputPath != nullptr) return Usage(context, "-o is given twice");
      if (a + 1 >= args.size()) return Usage(context, "-o needs a file name");
      // Steps over the file name so that the loop does not read it as a slot. Whatever follows -o
      // is the name, even a digit: "export -o 1" writes all four slots to a file called 1. The
      // pointer stays good because `args` does not change.
      outputPath = args[++a].c_str();
      continue;
    }
    uint32_t slot = 0;
    if (!ParseSlot(args[a], &slot)) return BadSlot(context, args[a]);
    for (uint32_t seen : slots) {
      if (seen == slot) return Invalid(context, "slot " + args[a] + " is named twice");
    }
    slots.push_back(slot);
  }
  if (slots.empty()) slots = {0, 1, 2, 3};
  const std::vector<uint8_t> bytes = ExportSlots(slots);
  if (outputPath != nullptr) {
    std::string message;
    if (!WriteFileReplacing(outputPath, bytes, &message)) {
      std::fprintf(context.err, "zqk-config: %s\n", message.c_str());
      return CONFIG_EXIT_REFUSED;
    }
    return CONFIG_EXIT_OK;
  }
  // UTF-16 text must reach the stream byte for byte, without CRLF translation.
  std::fflush(context.out);
  // The flush before this sends earlier text out in the old mode, and the one after the write gets
  // the bytes out before the mode is put back. In text mode each 0A byte would gain a 0D, which
  // shifts the 16-bit units after it. A stream without a descriptor keeps `mode` at -1 and is not
  // switched.
  const int fd = _fileno(context.out);
  const int mode = fd >= 0 ? _setmode(fd, _O_BINARY) : -1;
  std::fwrite(bytes.data(), 1, bytes.size(), context.out);
  std::fflush(context.out);
  if (mode >= 0) _setmode(fd, mode);
  return CONFIG_EXIT_OK;
}

int Import(const Context& context, const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage(context, "import takes one file");
  ImportPlan plan;
  std::string why;
  // A file that cannot be loaded counts as bad input, so it ends with the usage status and nothing
  // has been written.
  if (!LoadImportPlan(args[0], &plan, &why)) {
    std::fprintf(context.err, "zqk-config: %s\n", why.c_str());
    return CONFIG_EXIT_USAGE;
  }
  // Listed on the error stream, before any write, so `out` carries only the table of slots.
  for (const std::string& line : plan.ignored) {
    std::fprintf(context.err, "ignored: %s\n", line.c_str());
  }
  // A file with nothing for the slots is no error: the run succeeds without touching the registry
  // or printing a table.
  if (plan.changes.empty()) return CONFIG_EXIT_OK;
  const int status = Apply(context, plan.changes);
  if (status != CONFIG_EXIT_OK) return status;
  std::vector<uint32_t> slots;
  for (const SlotChange& change : plan.changes) slots.push_back(change.slot);
  PrintShow(context, slots);
  return CONFIG_EXIT_OK;
}

int Log(const Context& context, const std::vector<std::string>& args) {
  // With no argument this is "", which matches none of the words and ends in the last branch,
  // where args.empty() picks the message.
  const std::string what = args.empty() ? "" : args[0];
  if (what == "show") {
    if (args.size() != 1) return Usage(context, "log show takes nothing more");
    std::fputs(LogShowText().c_str(), context.out);
    return CONFIG_EXIT_OK;
  }
  // Both on and off write the switch, so it is set before the word is known; an unknown word
  // returns before Apply. The folder's action stays as NoLogChange gives it, so "log off" leaves a
  // named folder in place.
  LogChange change = NoLogChange();
  change.log = SettingAction::Write;
  if (what == "off") {
    if (args.size() != 1) return Usage(context, "log off takes nothing more");
    change.logValue = 0;
  } else if (what == "on") {
    if (args.size() > 2) return Usage(context, "log on takes at most one folder");
    change.logValue = 1;
    // Without a folder, "log on" removes the one named earlier, so that the default applies again.
    // When one is given, Remove is replaced by Write below, once the folder has passed its check.
    change.folder = SettingAction::Remove;
    if (args.size() == 2) {
      const std::wstring folder = WidenAnsi(args[1]);
      const std::string problem = DescribeLogFolderProblem(folder, kLongestLogFileName);
      if (!problem.empty()) return Invalid(context, "log folder '" + args[1] + "' " + problem);
      change.folder = SettingAction::Write;
      change.folderValue = WithoutTrailingBackslash(folder);
    }
  } else {
    return Usage(context, args.empty() ? "log needs on, off or show"
                                       : "log takes on, off or show, not '" + what + "'");
  }
  const int status = Apply(context, {}, change);
  if (status != CONFIG_EXIT_OK) return status;
  // The plug-in makes the default folder too; made now, `writable` can be
  // tried at once.
  if (what == "on" && args.size() == 1 && !DefaultLogFolder().empty()) {
    // Reached only after the registry took the change, so a refused "log on" makes no folder. The
    // result is not looked at: the call also fails when the folder is already there.
    CreateDirectoryW(DefaultLogFolder().c_str(), nullptr);
  }
  std::fputs(LogShowText().c_str(), context.out);
  return CONFIG_EXIT_OK;
}

}  // namespace

// The ranges, words and exit statuses in this text are written out by hand and repeat what the
// parsing code enforces, so a change to one needs the same change to the other.
const char* ConfigUsageText() {
  return "usage: zqk-config show [SLOT]\n"
         "       zqk-config set SLOT NAME=VALUE [NAME=VALUE ...]\n"
         "       zqk-config reset SLOT|all\n"
         "       zqk-config export [SLOT ...] [-o FILE]\n"
         "       zqk-config import FILE\n"
         "       zqk-config log on [FOLDER] | off | show\n"
         "       zqk-config --help | --version\n"
         "\n"
         "Shows and changes the settings of the over/under display plug-in, in the\n"
         "registry view the 32-bit plug-in reads: HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\\n"
         "VANTREL\\ORKAS\\<slot>, which a 64-bit program sees under WOW6432Node.\n"
         "\n"
         "  show      the four numbers each slot (0 to 3; all when left out) loads, with\n"
         "            a note for anything that reads differently from how it looks\n"
         "  set       writes REG_DWORD values; NAME is LeftOnTop (0 or 1), TopBlackLines,\n"
         "            MidBlackLines or BottomBlackLines (0 to 4096 rows, the three at most\n"
         "            4096 together), in any case; VALUE is decimal or 0x hex\n"
         "  reset     removes the slot's settings (and its key when nothing else is in it)\n"
         "  export    a registry file (version 5.00) of the slots as they read now, to\n"
         "            stdout or to FILE (all four slots when none is named)\n"
         "  import    applies a registry file's settings for slots 0 to 3, in either key\n"
         "            form; everything else in it is listed as ignored\n"
         "  log on    turns the plug-in's log on for every game (\"Log\"=1 in the key\n"
         "            above the slots), into FOLDER (\"LogFolder\"; it must exist) or,\n"
         "            without one, the default %LOCALAPPDATA%\\ZQK60OU_DD8 of the game's\n"
         "            user\n"
         "  log off   turns it off (\"Log\"=0); the folder stays named\n"
         "  log show  whether it is on, the folder, whether a file can be made there,\n"
         "            the newest log in it, and ZQK60OU_DD8_LOG when it is set (which\n"
         "            wins over the registry in the processes it is set in)\n"
         "\n"
         "Exit status: 0 done; 1 the registry refused a write (writing needs an\n"
         "administrator command prompt) or FILE could not be written, with every change\n"
         "of the command put back; 2 a bad command line, value, folder or input file,\n"
         "nothing written.\n";
}

// Help and version that were asked for go to `out` with status 0, while mistakes go to `err`. Both
// ignore further arguments, and commands match only in lower case.
int RunConfig(int argc, const char* const* argv, FILE* out, FILE* err, RegistryWrites& writes) {
  const Context context{out, err, writes};
  // Has to come first: with argc at 1 there is no command to read, and the range for `args` would
  // start past its end.
  if (argc < 2) return Usage(context, "no command given");
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h") {
    std::fputs(ConfigUsageText(), out);
    return CONFIG_EXIT_OK;
  }
  if (command == "--version") {
    std::fprintf(out, "zqk-config %s\n", ZQK_VERSION);
    return CONFIG_EXIT_OK;
  }
  if (command == "show") return Show(context, args);
  if (command == "set") return Set(context, args);
  if (command == "reset") return Reset(context, args);
  if (command == "export") return Export(context, args);
  if (command == "import") return Import(context, args);
  if (command == "log") return Log(context, args);
  return Usage(context, "unknown command '" + command + "'");
}

// The entry point for real use: the same run with the system's own registry writer.
int RunConfig(int argc, const char* const* argv, FILE* out, FILE* err) {
  return RunConfig(argc, argv, out, err, SystemRegistryWrites());
}
