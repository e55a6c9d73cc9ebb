// What the log's parts share: one lock over the file and the tables, and
// the writing of a line under it. The lock is never held across a call
// into the runtime.
#pragma once

#include <cstdint>

#include "log/log_line.h"

void LogLock();
void LogUnlock();

// With the lock held: true while a file is open for generation
// `generation` (LogGenerationLocked when it was learnt). Each new file is a
// new generation, and what was learnt for an older one is dropped.
bool LogOpenLocked(uint32_t generation);
uint32_t LogGenerationLocked();

// With the lock held: begins a line stamped now on this thread.
void LogLineStart(LogLine* line, const char* event);

// With the lock held: finishes and writes the line. A failed write, or the
// file's limit, turns the log off for the rest of the process. False when
// the line was not written.
bool LogWriteLocked(LogLine* line);

// The frames' clock when the last summary was written (or the log opened).
uint64_t LogLastSummaryLocked();
void LogSetLastSummaryLocked(uint64_t clock);

// Resets the frame log's tables for a new file.
void FrameLogResetLocked();
// Writes one summary line per shape with frames.
void FrameLogSummariesLocked(const char* reason);
