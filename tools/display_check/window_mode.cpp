// The window mode: frames drawn until the user leaves, and the keys that
// change the values, the multisampling and full screen, or write the slot.
#include <cstdio>
#include <string>

#include "tools/display_check/display_check_window.h"
#include "tools/selftest/timing_stats.h"
#include "tools/settings/elevated_write.h"
#include "tools/slots/registry_writes.h"
#include "tools/slots/show.h"
#include "tools/slots/slot_key.h"

namespace {

// Writes as the settings window does: where HKEY_LOCAL_MACHINE wants
// administrator rights, a copy of this program started elevated makes this
// one write.
bool WriteSlot(HWND window, uint32_t slot, const SlotValues& values, std::string* how,
               std::string* why) {
  SlotChange change = NoChange(slot);
  const uint32_t numbers[CONFIG_SETTING_COUNT] = {values.leftOnTop, values.top, values.middle,
                                                  values.bottom};
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    change.action[i] = SettingAction::Write;
    change.value[i] = numbers[i];
  }
  change.createKey = true;
  return WriteChangesElevatingIfNeeded(window, {change}, NoLogChange(), nullptr, how, why);
}

}  // namespace

void DisplayCheck::OnKey(uint32_t key, bool alt) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const SlotValues was = state_.values;
  switch (ApplyKey(&state_, key, shift, alt, uint32_t(sampleTypes_.size()))) {
    case KeyAction::kNone:
    case KeyAction::kHelpToggled:
      break;
    case KeyAction::kValuesChanged:
      if (!(was == state_.values)) {
        message_.clear();
        ApplyValues();
      }
      break;
    case KeyAction::kSamplesChanged:
      resetWanted_ = true;
      resetReason_ = "multisampling changed";
      break;
    case KeyAction::kToggleFullscreen:
      SetFullscreen(!fullscreen_);
      break;
    case KeyAction::kLeave:
      leave_ = true;
      break;
    case KeyAction::kWrite: {
      // The prompt for administrator rights cannot show over a full-screen
      // device.
      if (fullscreen_) {
        SetFullscreen(false);
        Prepare();
      }
      std::string how;
      std::string why;
      if (WriteSlot(window_, options_.slot, state_.values, &how, &why)) {
        std::fprintf(err_, "zqk-display-check: slot %u written%s: %s, bands %s\n", options_.slot,
                     how.c_str(), EyeOrderName(state_.values.leftOnTop),
                     BandsText(state_.values).c_str());
        onDisk_ = state_.values;
        leave_ = true;
      } else {
        message_ = "NOT WRITTEN: " + why;
        UpdateTitle();
      }
      break;
    }
  }
  UpdateTitle();
}

void DisplayCheck::Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) leave_ = true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int DisplayCheck::RunWindow() {
  LARGE_INTEGER start{};
  QueryPerformanceCounter(&start);
  uint32_t frame = 0;
  while (!leave_) {
    Pump();
    if (leave_) break;
    // Minimised, or the device lost (alt-tabbed away from full screen):
    // nothing to draw until it is back.
    if (IsIconic(window_)) {
      WaitMessage();
      continue;
    }
    if (Prepare() != Readiness::kReady) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    RenderFrame(frame++, Microseconds(start, now) / 1e6, false);
  }
  if (fullscreen_) {
    SetFullscreen(false);
    Prepare();
  }
  return DISPLAY_CHECK_EXIT_PASSED;
}
