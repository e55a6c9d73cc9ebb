/*
 * Turns one key press into a change of the ViewState and a KeyAction that tells the caller what
 * has to follow. ApplyKey touches nothing but the state it is given; handing over values,
 * resetting the device and writing the slot are left to the caller. The band keys go through Step,
 * while the presets replace all three bands at once.
 */
#include "tools/display_check/controls.h"

const KeyHelp KEY_HELP[] = {
    {"SPACE", "SWAP THE EYE ORDER (LEFT ON TOP OR RIGHT ON TOP)"},
    {"UP / DOWN", "MIDDLE BAND ONE ROW MORE / LESS (SHIFT: TEN)"},
    {"PAGE UP / PAGE DOWN", "TOP BAND ONE ROW MORE / LESS (SHIFT: TEN)"},
    {"HOME / END", "BOTTOM BAND ONE ROW MORE / LESS (SHIFT: TEN)"},
    {"F2", "PRESET: TOP-AND-BOTTOM, NO BANDS"},
    {"F3", "PRESET: 1080P FRAME PACKING, MIDDLE BAND 45"},
    {"F4", "PRESET: 720P FRAME PACKING, MIDDLE BAND 30"},
    {"M", "NEXT MULTISAMPLE TYPE (ANTI-ALIASING) THE DEVICE OFFERS"},
    {"ALT+ENTER", "FULL SCREEN AT THE DESKTOP'S MODE, OR BACK"},
    {"ENTER", "WRITE THESE SETTINGS TO THE SLOT AND LEAVE"},
    {"ESC", "LEAVE WITHOUT WRITING"},
    {"F1", "SHOW OR HIDE THIS LIST"},
};
const size_t KEY_HELP_COUNT = sizeof KEY_HELP / sizeof KEY_HELP[0];

namespace {

// Stops at both ends: with Shift, 4090 goes up to 4096 and 7 goes down to 0. The count is
// unsigned, so it is tested before the subtraction, which would wrap.
void Step(uint32_t* rows, bool up, bool shift) {
  const uint32_t by = shift ? 10 : 1;
  if (up) {
    *rows = *rows + by > BAND_ROWS_LIMIT ? BAND_ROWS_LIMIT : *rows + by;
  } else {
    *rows = *rows < by ? 0 : *rows - by;
  }
}

KeyAction Preset(ViewState* state, uint32_t middle) {
  state->values.top = 0;
  state->values.middle = middle;
  state->values.bottom = 0;
  return KeyAction::kValuesChanged;
}

}  // namespace

KeyAction ApplyKey(ViewState* state, uint32_t key, bool shift, bool alt, uint32_t sampleTypes) {
  // Alt is settled first, so Alt+Enter never reaches the write below.
  if (alt) return key == KEY_RETURN ? KeyAction::kToggleFullscreen : KeyAction::kNone;
  SlotValues& v = state->values;
  switch (key) {
    case KEY_SPACE:
      // Any nonzero value counts as left on top, so a 7 becomes 0 and the next press gives 1.
      v.leftOnTop = v.leftOnTop != 0 ? 0 : 1;
      return KeyAction::kValuesChanged;
    case KEY_UP:
    case KEY_DOWN:
      Step(&v.middle, key == KEY_UP, shift);
      return KeyAction::kValuesChanged;
    case KEY_PAGE_UP:
    case KEY_PAGE_DOWN:
      Step(&v.top, key == KEY_PAGE_UP, shift);
      return KeyAction::kValuesChanged;
    case KEY_HOME:
    case KEY_END:
      Step(&v.bottom, key == KEY_HOME, shift);
      return KeyAction::kValuesChanged;
    case KEY_F2:
      return Preset(state, 0);
    case KEY_F3:
      return Preset(state, 45);
    case KEY_F4:
      return Preset(state, 30);
    case KEY_M:
      // With one type there is nothing to change to; this also keeps a zero out of the modulo.
      if (sampleTypes <= 1) return KeyAction::kNone;
      state->sampleIndex = (state->sampleIndex + 1) % sampleTypes;
      return KeyAction::kSamplesChanged;
    case KEY_F1:
      state->help = !state->help;
      return KeyAction::kHelpToggled;
    case KEY_RETURN:
      return KeyAction::kWrite;
    case KEY_ESCAPE:
      return KeyAction::kLeave;
    default:
      return KeyAction::kNone;
  }
}

const char* EyeOrderName(uint32_t leftOnTop) {
  return leftOnTop != 0 ? "LEFT ON TOP" : "RIGHT ON TOP";
}

std::string BandsText(const SlotValues& values) {
  return std::to_string(values.top) + "/" + std::to_string(values.middle) + "/" +
         std::to_string(values.bottom);
}
