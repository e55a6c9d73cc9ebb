// What the keys do to the settings the window shows: pure, so that the
// tool's tests can press every key without a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The most band rows a key makes: the plug-in composes at most 4096 rows.
constexpr uint32_t BAND_ROWS_LIMIT = 4096;

struct SlotValues {
  uint32_t leftOnTop;
  uint32_t top;
  uint32_t middle;
  uint32_t bottom;
};

inline bool operator==(const SlotValues& a, const SlotValues& b) {
  return a.leftOnTop == b.leftOnTop && a.top == b.top && a.middle == b.middle &&
         a.bottom == b.bottom;
}

struct ViewState {
  SlotValues values;     // what the plug-in composes with now
  uint32_t sampleIndex;  // into the multisample types the device offers; 0 is none
  bool help;             // the key list is shown
};

enum class KeyAction {
  kNone,              // not one of the keys
  kValuesChanged,     // the plug-in must read `values` again
  kSamplesChanged,    // the back buffer's multisample type changes: a Reset
  kHelpToggled,       // only the overlay changes
  kWrite,             // Enter: write `values` to the slot
  kLeave,             // Esc: leave without writing
  kToggleFullscreen,  // Alt+Enter
};

// The virtual key codes the window passes on (the Windows values, so this
// file needs no Windows header).
enum : uint32_t {
  KEY_RETURN = 0x0D,
  KEY_ESCAPE = 0x1B,
  KEY_SPACE = 0x20,
  KEY_PAGE_UP = 0x21,
  KEY_PAGE_DOWN = 0x22,
  KEY_END = 0x23,
  KEY_HOME = 0x24,
  KEY_UP = 0x26,
  KEY_DOWN = 0x28,
  KEY_M = 0x4D,
  KEY_F1 = 0x70,
  KEY_F2 = 0x71,
  KEY_F3 = 0x72,
  KEY_F4 = 0x73,
};

// One key, with Shift and Alt as they were; `sampleTypes` is how many
// multisample types (none included) the device offers.
KeyAction ApplyKey(ViewState* state, uint32_t key, bool shift, bool alt, uint32_t sampleTypes);

// The key list F1 shows, one line a key.
struct KeyHelp {
  const char* keys;
  const char* what;
};
extern const KeyHelp KEY_HELP[];
extern const size_t KEY_HELP_COUNT;

// "LEFT ON TOP" or "RIGHT ON TOP".
const char* EyeOrderName(uint32_t leftOnTop);

// "0/45/0": the top, middle and bottom bands.
std::string BandsText(const SlotValues& values);
