// The commands that read or write the registry: Apply, Revert, Reset slot,
// Import..., Export..., another slot chosen, and the questions asked before
// the window's changes are dropped.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tools/common/file_io.h"
#include "tools/common/wide_text.h"
#include "tools/settings/elevated_write.h"
#include "tools/settings/settings_window_state.h"
#include "tools/settings/window_kit.h"
#include "tools/slots/export.h"
#include "tools/slots/import_plan.h"

namespace {

// Gives "slot 2:" followed by one " NAME=VALUE" for each setting, in the order of kSettingNames.
std::string Numbers(uint32_t slot, const SlotNumbers& numbers) {
  std::string text = "slot " + std::to_string(slot) + ":";
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    text += std::string(" ") + kSettingNames[i] + "=" + std::to_string(numbers.value[i]);
  }
  return text;
}

// Names the folder only while the log is on.
std::string LogWords() {
  if (!g_window.log.on) return "log off";
  return std::string("log on, into the ") + (g_window.log.named ? "named" : "default") +
         " folder " + NarrowAnsi(g_window.log.folder);
}

// The status while Windows asks the user for administrator rights.
void AskingForRights() {
  // Passed to WriteChangesElevatingIfNeeded, which calls it only when a prompt is about to appear.
  // The caller's own status then replaces this one.
  SetStatus("Writing HKEY_LOCAL_MACHINE needs administrator rights: asking Windows for them...");
}

// Each line brings its own leading line break, so the result can be added to a finished sentence;
// with nothing ignored it is empty.
std::string IgnoredLines(const ImportPlan& plan) {
  std::string text;
  for (const std::string& line : plan.ignored) text += "\nignored: " + line;
  return text;
}

}  // namespace

// True only when the changes were written. ConfirmLeaving relies on this: false keeps the user
// where they are.
bool Apply() {
  const Form form = ReadForm();
  if (!form.valid || !form.changed) return false;
  std::vector<SlotChange> changes;
  if (form.slotChanged) {
    SlotChange change = NoChange(g_window.slot);
    // One changed field writes all the slot's settings, as the form holds them. ReadForm gives 1
    // for a checked box, so a left-on-top setting read as 49 is written as 1 once a band is
    // changed.
    for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
      change.action[i] = SettingAction::Write;
      change.value[i] = form.value[i];
    }
    // The slot may have no key yet, and then the values would have nowhere to go.
    change.createKey = true;
    changes.push_back(change);
  }
  // The box turns the log on or off; a folder named with zqk-config stays.
  LogChange log = NoLogChange();
  // Without a change to the box, the log's part stays NoLogChange and is not written.
  if (form.logChanged) {
    log.log = SettingAction::Write;
    log.logValue = form.logOn ? 1 : 0;
  }
  std::string how;
  std::string why;
  // Slot and log go in one call, so that one request for rights covers both. On failure nothing is
  // reloaded, and the fields keep what the user entered.
  if (!WriteChangesElevatingIfNeeded(g_window.handle, changes, log, AskingForRights, &how, &why)) {
    SetStatus("Not applied: " + why + ".");
    return false;
  }
  std::string readBack;
  // Only what was written is read again. Loading also makes the fields equal to the settings as
  // read, so Refresh disables Apply and Revert.
  if (form.slotChanged) {
    LoadSlot(g_window.slot);
    readBack = Numbers(g_window.slot, g_window.loaded);
  }
  if (form.logChanged) {
    LoadLog();
    readBack += (readBack.empty() ? "" : "; ") + LogWords();
  }
  SetStatus("Applied" + how + "; read back as the plug-in reads it: " + readBack + ".");
  return true;
}

// Back in the window: what zqk-display-check (or zqk-config) wrote to the
// slot meanwhile replaces fields that hold no change of their own.
void RereadChangedSlot() {
  const SlotNumbers now = ReadSlotNumbers(g_window.slot);
  // The registry is compared with what was last loaded, not with the fields. With a band loaded as
  // 10 and now 12 in the registry, a field still at 10 is refilled; one the user set to 15 is
  // kept, as is the rest of the form.
  if (std::equal(std::begin(now.value), std::end(now.value), std::begin(g_window.loaded.value)) ||
      ReadForm().slotChanged) {
    return;
  }
  LoadSlot(g_window.slot);
  SetStatus("Slot " + std::to_string(g_window.slot) +
            " was written meanwhile; reread as the plug-in reads it: " +
            Numbers(g_window.slot, g_window.loaded) + ".");
}

// Drops the changes to the slot and to the log's box without asking.
void Revert() {
  LoadLog();
  LoadSlot(g_window.slot);
  SetStatus("Reread from the registry: " + Numbers(g_window.slot, g_window.loaded) + ".");
}

void Reset() {
  std::string how;
  std::string why;
  // Only the slot is reset: the log's settings are passed as unchanged, and its box is not
  // reloaded.
  if (!WriteChangesElevatingIfNeeded(g_window.handle, {ResetChange(g_window.slot)}, NoLogChange(),
                                     AskingForRights, &how, &why)) {
    SetStatus("Not reset: " + why + ".");
    return;
  }
  LoadSlot(g_window.slot);
  SetStatus("Slot " + std::to_string(g_window.slot) + " reset" + how +
            ": its settings are removed, and the plug-in reads each as 0.");
}

void Import() {
  const std::wstring path = AskForFile(
      g_window.handle, false, L"Registry files (*.reg)\0*.reg\0All files\0*.*\0", nullptr, L"reg");
  if (path.empty()) return;
  ImportPlan plan;
  std::string why;
  if (!LoadImportPlan(NarrowAnsi(path), &plan, &why)) {
    SetStatus("Nothing imported: " + why + ".");
    return;
  }
  // The file was read but has nothing to write. The ignored lines are added so the user can see
  // what was passed over.
  if (plan.changes.empty()) {
    SetStatus("Nothing imported: " + NarrowAnsi(path) + " holds no settings of slots 0 to 3." +
              IgnoredLines(plan));
    return;
  }
  std::string how;
  // All the file's slots go in one call, so they share one request for rights.
  if (!WriteChangesElevatingIfNeeded(g_window.handle, plan.changes, NoLogChange(), AskingForRights,
                                     &how, &why)) {
    SetStatus("Nothing imported: " + why + "." + IgnoredLines(plan));
    return;
  }
  std::string slots;
  // Changes for slots 0 and 2 give "0, 2", and the status then says "slots 0, 2".
  for (const SlotChange& change : plan.changes) {
    slots += (slots.empty() ? "" : ", ") + std::to_string(change.slot);
  }
  LoadSlot(g_window.slot);
  SetStatus("Imported" + how + " from " + NarrowAnsi(path) + ": slot" +
            (plan.changes.size() > 1 ? "s " : " ") + slots + "." + IgnoredLines(plan));
}

void Export() {
  const std::wstring path =
      AskForFile(g_window.handle, true, L"Registry files (*.reg)\0*.reg\0All files\0*.*\0",
                 L"zqk-slots.reg", L"reg");
  if (path.empty()) return;
  std::string message;
  // Works from the registry, so changes still in the fields are not in the file.
  if (!WriteFileReplacing(NarrowAnsi(path).c_str(), ExportSlots({0, 1, 2, 3}), &message)) {
    SetStatus("Nothing exported: " + message + ".");
    return;
  }
  SetStatus("Exported slots 0 to 3, as the registry holds them, to " + NarrowAnsi(path) + ".");
}

// Before the window's changes are dropped: true to go on. Leaving the slot
// drops the slot's changes only; closing, the log's too.
bool ConfirmLeaving(const std::string& action, bool closing) {
  const Form form = ReadForm();
  // Another slot's load does not touch the log's box, so a change there is at risk only when
  // closing.
  if (!form.slotChanged && !(closing && form.logChanged)) return true;
  if (!form.slotChanged) {
    const std::string text =
        "The log's setting is changed but not applied.\n\nApply it before " + action + "?";
    switch (MessageBoxW(g_window.handle, WidenAnsi(text).c_str(), kTitle,
                        MB_YESNOCANCEL | MB_ICONQUESTION)) {
      case IDYES:
        return Apply();
      case IDNO:
        return true;
      // Cancel, Esc and a box that could not be shown all mean stay.
      default:
        return false;
    }
  }
  const std::string slot = "Slot " + std::to_string(g_window.slot);
  // Values that fail the checks cannot be applied, so the only choices are to drop them or stay.
  // Cancel is the default button, so a hasty Enter drops nothing.
  if (!form.valid) {
    const std::string text = slot +
                             " has changes that cannot be applied (see the messages beside "
                             "the fields).\n\nDrop them?";
    return MessageBoxW(g_window.handle, WidenAnsi(text).c_str(), kTitle,
                       MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
  }
  const std::string text =
      slot + " has changes that are not applied.\n\nApply them before " + action + "?";
  switch (MessageBoxW(g_window.handle, WidenAnsi(text).c_str(), kTitle,
                      MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      // If the write fails or the rights are declined, Apply returns false: the move is called off
      // and the changes stay in the fields. Apply also writes a pending change of the log's box.
      return Apply();
    case IDNO:
      return true;
    default:
      return false;
  }
}

void ChooseSlot() {
  // PrepareControls adds the slots 0 to 3 in order, so the list index is the slot number; no
  // selection gives a negative value.
  const LRESULT chosen = SendMessageW(Control(ID_SLOT), CB_GETCURSEL, 0, 0);
  // Choosing the current slot again must not reload it, which would drop the user's changes.
  if (chosen < 0 || uint32_t(chosen) == g_window.slot) return;
  if (!ConfirmLeaving("switching to slot " + std::to_string(chosen), false)) {
    // The list already shows the new choice, so the old one is put back. CB_SETCURSEL sends no
    // selection notice, so this does not lead back here.
    SendMessageW(Control(ID_SLOT), CB_SETCURSEL, g_window.slot, 0);
    return;
  }
  LoadSlot(uint32_t(chosen));
  SetStatus("Slot " + std::to_string(chosen) + " read as the plug-in reads it.");
}
