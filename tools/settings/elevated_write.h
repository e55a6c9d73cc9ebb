// Registry writes that need administrator rights: the window hands them to
// a copy of itself started elevated ("zqk-settings.exe --write RESULT
// CHANGE... [LOG-CHANGE]"), which applies them with their undo and leaves its message in
// RESULT, memory the window's process created under that name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/slots/registry_writes.h"

// One change as one command-line word: "SLOT:A,A,A,A:FLAGS", each A k (keep),
// r (remove) or w<decimal value> (write), FLAGS c (create the key) and d
// (delete it when empty), or -.
std::string EncodeChange(const SlotChange& change);
bool DecodeChange(const std::string& word, SlotChange* change);

// The log's change as one word: "log:A:F", A k (keep) or w<decimal value>,
// F k (keep), r (remove) or s<the folder's UTF-16 code units, four hex
// digits each>.
std::string EncodeLogChange(const LogChange& change);
bool DecodeLogChange(const std::string& word, LogChange* change);

enum class ElevatedOutcome { Written, Refused, Declined, NotStarted };

struct ElevatedResult {
  ElevatedOutcome outcome;
  std::string message;  // for Refused and NotStarted
};

// Starts this program elevated for `changes` and `log` (the UAC prompt) and
// waits for it. `window` owns the prompt and is disabled meanwhile.
ElevatedResult WriteElevated(void* window, const std::vector<SlotChange>& changes,
                             const LogChange& log);

// Writes as zqk-config does; where the registry wants administrator rights
// and nothing was left changed, asks Windows for them for this one write
// (WriteElevated), calling `beforePrompt` (when set) first. On success `how`
// is "" or " with administrator rights"; on failure `why` says what was
// wrong. ZQK_SETTINGS_ELEVATION_VARIABLE, set, stands in for a Windows that
// wants the rights: every write of this process is refused.
bool WriteChangesElevatingIfNeeded(void* window, const std::vector<SlotChange>& changes,
                                   const LogChange& log, const std::function<void()>& beforePrompt,
                                   std::string* how, std::string* why);

// The elevated side: argv after "--write". Returns the exit status: 0
// written, 1 refused (the message is in the result memory), 2 bad command
// line.
int RunElevatedWrite(const std::vector<std::string>& args);
