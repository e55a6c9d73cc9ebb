// The log as the hooks see it. Off, the display hooks read one flag; on,
// they describe each frame to LogDisplayFrame (frame_log.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "log/log_path.h"
#include "settings/slot_settings.h"

// Set only once the file is open and its header written; cleared when the
// switch turns the log off, a write fails or the file reaches its limit.
extern std::atomic<bool> g_logOn;

inline bool LogIsOn() { return g_logOn.load(std::memory_order_acquire); }

// At every slot initialisation, before the slot's values are loaded: reads
// the switch, opens a new file and writes its header when the log turns on,
// closes the file when it turns off. A folder or file that cannot be used
// keeps the log off for the rest of the process.
void LogApplySwitch();

// The slot line of an initialisation: its answer, the values loaded and a
// note for each that reads differently from how it looks.
void LogSlotLoaded(uint32_t slot, int32_t answer, const SlotReading& reading);

// At deinitialisation: a summary of every shape.
void LogDeinitialize();

// Why the log last failed to start or stopped; LOG_FOLDER_USABLE when it
// has not.
LogFolderProblem LogLastProblem();

// The open file's path; empty when there is none.
void LogCurrentPath(char* path, uint32_t capacity);

// Closes the file and forgets everything, as a process starts: for tests.
void LogResetForTests();
