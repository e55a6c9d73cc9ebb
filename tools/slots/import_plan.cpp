/*
 * Folds the operations of a registry file into at most one SlotChange per slot. PlanImport walks
 * them in file order, with currentSlot tying each value line to the key line before it, and
 * collects the outcome in four SlotPlans. Only then does it check each touched slot's bands
 * together and add its change to the plan. LoadImportPlan puts reading and parsing in front of
 * that. The registry is read here but not written.
 */
#include "tools/slots/import_plan.h"

#include <cstdio>

#include "tools/common/file_io.h"
#include "tools/slots/setting_rules.h"
#include "tools/slots/slot_key.h"

namespace {

// 16 MiB, handed to ReadWholeFile as its limit.
constexpr size_t kMaxRegFileBytes = 16u << 20;

// The slot key's path in the redirected form a 64-bit program uses.
std::string RedirectedSlotKeyPath(uint32_t slot) {
  // The extra component goes in after the first one: SOFTWARE\ZQK becomes
  // SOFTWARE\WOW6432Node\ZQK. The plain path must therefore hold a backslash.
  const std::string plain = SlotKeyPath(slot);
  const size_t slash = plain.find('\\');
  return plain.substr(0, slash) + "\\WOW6432Node" + plain.substr(slash);
}

// The slot `op`'s key names, or -1.
int SlotOfKey(const RegOperation& op) {
  if (op.root != REG_ROOT_LOCAL_MACHINE) return -1;
  for (uint32_t slot = 0; slot < 4; ++slot) {
    if (SameRegistryName(op.keyPath, SlotKeyPath(slot)) ||
        SameRegistryName(op.keyPath, RedirectedSlotKeyPath(slot))) {
      return static_cast<int>(slot);
    }
  }
  return -1;
}

std::string KeyText(const RegOperation& op) {
  return std::string(op.kind == REG_OP_DELETE_KEY ? "[-" : "[") + RegRootName(op.root) +
         (op.keyPath.empty() ? "" : "\\" + op.keyPath) + "]";
}

// Also words a dword of the wrong length: type 4 gives "hex(4): data".
std::string TypeWords(uint32_t type) {
  if (type == 1) return "a string";
  if (type == 3) return "hex: data";
  char text[32];
  std::snprintf(text, sizeof text, "hex(%x): data", static_cast<unsigned>(type));
  return text;
}

// lastBandLine is the line an error names when the bands' sum is refused; 0 means none yet.
struct SlotPlan {
  bool touched;
  SlotChange change;
  uint32_t lastBandLine;
};

}  // namespace

// The plan is added to and not cleared first. On false it may already hold ignored lines or
// changes, so it is of use only after true.
bool PlanImport(const RegFile& file, const std::string& fileName, ImportPlan* plan,
                std::string* error) {
  SlotPlan slots[4];
  for (uint32_t slot = 0; slot < 4; ++slot) slots[slot] = {false, NoChange(slot), 0};
  auto where = [&](uint32_t line) { return fileName + ":" + std::to_string(line) + ": "; };

  int currentSlot = -1;  // the slot key the last [key] line opened
  for (const RegOperation& op : file.operations) {
    switch (op.kind) {
      case REG_OP_CREATE_KEY: {
        currentSlot = SlotOfKey(op);
        if (currentSlot < 0) {
          plan->ignored.push_back(where(op.line) + KeyText(op) +
                                  " and its values: not a slot key of the plug-in");
          break;
        }
        SlotPlan& slot = slots[currentSlot];
        slot.touched = true;
        slot.change.createKey = true;
        // Takes back only the key deletion of an earlier [-key]. Its Remove actions stay, so
        // settings not written again after it are still removed.
        slot.change.deleteKeyIfEmpty = false;
        if (slot.lastBandLine == 0) slot.lastBandLine = op.line;
        break;
      }
      case REG_OP_DELETE_KEY: {
        currentSlot = -1;
        bool resetAny = false;
        bool exactSlot = false;
        for (uint32_t s = 0; s < 4; ++s) {
          const bool below = op.root == REG_ROOT_LOCAL_MACHINE &&
                             (IsKeyOrBelow(SlotKeyPath(s), op.keyPath) ||
                              IsKeyOrBelow(RedirectedSlotKeyPath(s), op.keyPath));
          if (!below) continue;
          resetAny = true;
          // A [-key] of the parent of the slot keys resets all four slots but names none of them,
          // so it is also listed as ignored for the rest it would delete.
          exactSlot = SlotOfKey(op) >= 0;
          SlotPlan& slot = slots[s];
          slot.touched = true;
          // Replaces writes from earlier lines too, which keeps to file order.
          for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
            slot.change.action[i] = SettingAction::Remove;
          }
          slot.change.createKey = false;
          slot.change.deleteKeyIfEmpty = true;
          slot.lastBandLine = op.line;
        }
        if (!resetAny) {
          plan->ignored.push_back(where(op.line) + KeyText(op) + ": not a slot key of the plug-in");
        } else if (!exactSlot) {
          plan->ignored.push_back(where(op.line) + "the rest of " + KeyText(op) +
                                  ": only the settings of slots 0 to 3 below it are deleted");
        }
        break;
      }
      case REG_OP_SET_VALUE:
      case REG_OP_DELETE_VALUE: {
        if (currentSlot < 0) break;  // listed with its key
        const int setting = FindSetting(op.name);
        if (setting < 0) {
          plan->ignored.push_back(where(op.line) +
                                  (op.name.empty() ? std::string("@") : "\"" + op.name + "\"") +
                                  ": not one of the four settings");
          break;
        }
        SlotPlan& slot = slots[currentSlot];
        const uint32_t i = static_cast<uint32_t>(setting);
        // SETTING_LEFT_ON_TOP takes no part in the band sum, so its line is not the one to name.
        if (i != SETTING_LEFT_ON_TOP) slot.lastBandLine = op.line;
        if (op.kind == REG_OP_DELETE_VALUE) {
          slot.change.action[i] = SettingAction::Remove;
          break;
        }
        if (op.type != 4 || op.data.size() != 4) {
          *error = where(op.line) + kSettingNames[i] + " must be a dword: value, not " +
                   TypeWords(op.type);
          return false;
        }
        // Little-endian: 0A 01 00 00 is 266. Widening before the shift keeps the top byte out of
        // an int's sign bit.
        const uint32_t value = op.data[0] | uint32_t{op.data[1]} << 8 | uint32_t{op.data[2]} << 16 |
                               uint32_t{op.data[3]} << 24;
        const std::string why = CheckSettingValue(i, value);
        if (!why.empty()) {
          *error = where(op.line) + why;
          return false;
        }
        slot.change.action[i] = SettingAction::Write;
        slot.change.value[i] = value;
        break;
      }
    }
  }

  // The sum waits until all operations are in, because the bands may fail to fit together halfway
  // through a file whose end result is fine.
  for (uint32_t s = 0; s < 4; ++s) {
    if (!slots[s].touched) continue;
    const SlotChange& change = slots[s].change;
    const SlotNumbers now = ReadSlotNumbers(s);
    uint32_t bands[3];
    for (uint32_t b = 0; b < 3; ++b) {
      const uint32_t i = SETTING_FIRST_BAND + b;
      // A band written as 10, one removed and one left alone at 20 in the registry are checked as
      // 10, 0, 20.
      bands[b] = change.action[i] == SettingAction::Write    ? change.value[i]
                 : change.action[i] == SettingAction::Remove ? 0
                                                             : now.value[i];
    }
    const std::string why = CheckBandSum(s, bands);
    if (!why.empty()) {
      *error = where(slots[s].lastBandLine) + why;
      return false;
    }
    plan->changes.push_back(change);
  }
  return true;
}

bool LoadImportPlan(const std::string& path, ImportPlan* plan, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path.c_str(), kMaxRegFileBytes, &bytes, error)) return false;
  RegFile file;
  RegParseError parseError;
  if (ParseRegFile(bytes.data(), bytes.size(), &file, &parseError) != REG_PARSE_OK) {
    *error = path + ":" + (parseError.line != 0 ? std::to_string(parseError.line) + ":" : "") +
             " " + parseError.message;
    return false;
  }
  return PlanImport(file, path, plan, error);
}
