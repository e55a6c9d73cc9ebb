/*
 * Turns each composed frame into counts per device and per shape, and writes a log line only when
 * a frame adds something new or a summary is due. A caller first gets a LogDeviceRef from
 * LogDeviceOfFrame, then passes it with the shape and outcome to LogDisplayFrame, which finds or
 * takes a table entry, counts the frame through CountFrame and picks the line to write. The tables
 * are plain globals guarded by the log's lock, so the helpers that touch them expect it held. They
 * belong to one log file's generation, and a reference learnt for an older file adds nothing.
 */
#include "log/frame_log.h"

#include "log/log_text.h"
#include "log/log_writer.h"

namespace {

// The shapes past the table share the last entry.
constexpr uint32_t kOtherShape = LOG_SHAPE_TABLE;
constexpr uint32_t kShapeEntries = LOG_SHAPE_TABLE + 1;

// The three fields together identify a failure, so the same answer from another operation or with
// another status counts as a different one.
struct Failure {
  int32_t answer;
  ComposeOperation operation;
  int32_t status;
};

struct ShapeStats {
  LogShapeKey key;
  uint64_t frames;
  // The first answerKinds entries of answers and answerCounts are in use and run in parallel, in
  // the order the answers were first met.
  uint32_t answerKinds;
  int32_t answers[LOG_ANSWER_KINDS];
  uint64_t answerCounts[LOG_ANSWER_KINDS];
  uint64_t otherAnswers;  // frames whose answer found no room in the table
  uint32_t failureKinds;
  Failure failures[LOG_FAILURE_KINDS];
  CompositionWay lastWay;           // of the shape's newest frame
  uint32_t wayChanges;              // told in way lines
  uint32_t times[LOG_FRAME_TIMES];  // microseconds, the newest at (frames - 1) % LOG_FRAME_TIMES
  // Over all the shape's frames, unlike the median and 99th percentile, which cover only the
  // frames still in times.
  uint32_t maxTime;
  uint64_t calls;  // the runtime calls and device locks of all its frames
  uint64_t deviceLocks;
};

// An entry's position is the device number in the log, and entries stay put until the reset. The
// pointers are kept only to be compared, since a device may be gone while its entry remains.
PlatformDevice* g_devices[LOG_DEVICE_TABLE];
uint32_t g_deviceCount;
ShapeStats g_shapes[kShapeEntries];
uint32_t g_shapeCount;  // in the table, `other` not counted

bool SameDesc(const SurfaceDesc& a, const SurfaceDesc& b) {
  return a.format == b.format && a.width == b.width && a.height == b.height && a.pool == b.pool &&
         a.usage == b.usage && a.multiSampleType == b.multiSampleType;
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Descriptions and rectangles are compared only when present, so whatever an absent one holds
// cannot split a shape in two. The device is compared by its log index, so all devices past the
// table count as one here.
bool SameShape(const LogShapeKey& a, const LogShapeKey& b) {
  return a.device == b.device && a.slot == b.slot && a.hasFirst == b.hasFirst &&
         a.hasSecond == b.hasSecond && (!a.hasFirst || SameDesc(a.first, b.first)) &&
         (!a.hasSecond || SameDesc(a.second, b.second)) && a.hasFirstRect == b.hasFirstRect &&
         a.hasSecondRect == b.hasSecondRect &&
         (!a.hasFirstRect || SameRect(a.firstRect, b.firstRect)) &&
         (!a.hasSecondRect || SameRect(a.secondRect, b.secondRect)) &&
         a.sameSurface == b.sameSurface && a.settings.leftOnTop == b.settings.leftOnTop &&
         a.settings.topBlackLines == b.settings.topBlackLines &&
         a.settings.midBlackLines == b.settings.midBlackLines &&
         a.settings.bottomBlackLines == b.settings.bottomBlackLines;
}

// Serves device and shape numbers alike: `past` is the table's size, and an index at or above it
// reads "other". LOG_NO_DEVICE has to be tested first because, as the largest uint32_t, it would
// also pass the second test.
void IndexWord(LogLine* line, const char* key, uint32_t index, uint32_t past) {
  if (index == LOG_NO_DEVICE) {
    LogLineWord(line, key, "none");
  } else if (index >= past) {
    LogLineWord(line, key, "other");
  } else {
    LogLineUnsigned(line, key, index);
  }
}

// Writes format/pool/usage/multisample/WIDTHxHEIGHT in decimal: format 21, pool 0, usage 1, no
// multisampling and 640 by 480 give "21/0/1/0/640x480".
void DescWord(LogLine* line, const char* key, bool present, const SurfaceDesc& desc) {
  if (!present) {
    LogLineWord(line, key, "none");
    return;
  }
  char buffer[80];
  LogText text = LogTextOver(buffer, sizeof buffer);
  const uint32_t parts[] = {desc.format, desc.pool, desc.usage, desc.multiSampleType};
  for (const uint32_t part : parts) {
    LogTextAppendDecimal(&text, part);
    LogTextAppendChar(&text, '/');
  }
  LogTextAppendDecimal(&text, desc.width);
  LogTextAppendChar(&text, 'x');
  LogTextAppendDecimal(&text, desc.height);
  LogLineWord(line, key, buffer);
}

void RectWord(LogLine* line, const char* key, bool present, const Rect& rect) {
  if (!present) {
    LogLineWord(line, key, "none");
    return;
  }
  // Four signed 32-bit numbers take at most 11 characters each, so with three commas and the
  // terminator 48 bytes are enough.
  char buffer[64];
  LogText text = LogTextOver(buffer, sizeof buffer);
  const int32_t parts[] = {rect.left, rect.top, rect.right, rect.bottom};
  for (uint32_t i = 0; i < 4; ++i) {
    if (i > 0) LogTextAppendChar(&text, ',');
    LogTextAppendSignedDecimal(&text, parts[i]);
  }
  LogLineWord(line, key, buffer);
}

void FailedWords(LogLine* line, const LogFrameOutcome& outcome) {
  LogLineWord(line, "failed", ComposeOperationToString(outcome.report.failedOperation));
  LogLineHex32(line, "status", static_cast<uint32_t>(outcome.report.failedStatus));
}

// What the frame cost the runtime: its calls, and among them the locks that
// wait for the device.
void CallWords(LogLine* line, const ComposeReport& report) {
  LogLineUnsigned(line, "calls", report.calls);
  LogLineUnsigned(line, "device_locks", report.deviceLocks);
}

// An end clock at or before the start gives 0 instead of wrapping, and a time too long for 32 bits
// is held at the largest value.
uint32_t FrameTime(const LogFrameOutcome& outcome) {
  const uint64_t time =
      outcome.endClock > outcome.startClock ? outcome.endClock - outcome.startClock : 0;
  return time > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(time);
}

// Runs only for a shape that has just taken a table entry, so the index is written as a plain
// number and can never be "other".
void WriteShapeLocked(uint32_t index, const LogShapeKey& key, const LogFrameOutcome& outcome) {
  LogLine line;
  LogLineStart(&line, "shape");
  LogLineUnsigned(&line, "shape", index);
  IndexWord(&line, "device", key.device, LOG_DEVICE_TABLE);
  LogLineUnsigned(&line, "slot", key.slot);
  DescWord(&line, "first", key.hasFirst, key.first);
  RectWord(&line, "first_rect", key.hasFirstRect, key.firstRect);
  DescWord(&line, "second", key.hasSecond, key.second);
  RectWord(&line, "second_rect", key.hasSecondRect, key.secondRect);
  LogLineWord(&line, "same_surface", key.sameSurface ? "yes" : "no");
  LogLineUnsigned(&line, "LeftOnTop", key.settings.leftOnTop);
  LogLineUnsigned(&line, "TopBlackLines", key.settings.topBlackLines);
  LogLineUnsigned(&line, "MidBlackLines", key.settings.midBlackLines);
  LogLineUnsigned(&line, "BottomBlackLines", key.settings.bottomBlackLines);
  LogLineWord(&line, "way", CompositionWayToString(outcome.report.way));
  LogLineHex32(&line, "answer", static_cast<uint32_t>(outcome.answer));
  LogLineUnsigned(&line, "us", FrameTime(outcome));
  CallWords(&line, outcome.report);
  // The failed operation and status are written only when the answer is not RESULT_OK.
  if (outcome.answer != RESULT_OK) FailedWords(&line, outcome);
  LogWriteLocked(&line);
}

void WriteFailureLocked(uint32_t index, uint64_t frame, const LogFrameOutcome& outcome) {
  LogLine line;
  LogLineStart(&line, "failure");
  IndexWord(&line, "shape", index, LOG_SHAPE_TABLE);
  LogLineUnsigned(&line, "frame", frame);
  LogLineWord(&line, "way", CompositionWayToString(outcome.report.way));
  LogLineHex32(&line, "answer", static_cast<uint32_t>(outcome.answer));
  CallWords(&line, outcome.report);
  FailedWords(&line, outcome);
  LogWriteLocked(&line);
}

void WriteWayLocked(uint32_t index, uint64_t frame, const LogFrameOutcome& outcome) {
  LogLine line;
  LogLineStart(&line, "way");
  IndexWord(&line, "shape", index, LOG_SHAPE_TABLE);
  LogLineUnsigned(&line, "frame", frame);
  LogLineWord(&line, "way", CompositionWayToString(outcome.report.way));
  LogLineHex32(&line, "answer", static_cast<uint32_t>(outcome.answer));
  CallWords(&line, outcome.report);
  LogWriteLocked(&line);
}

// What a frame brings that the shape's earlier frames did not.
enum FrameNews { FRAME_NOTHING_NEW, FRAME_NEW_FAILURE, FRAME_NEW_WAY };

// Counts the frame and tells what in it is new to the shape: a failure it
// has not had, or else another way than the shape's frame before it took
// (surfaces the plug-in cannot tell apart, such as render targets that lock
// and those that do not, share a shape and may take different ways).
FrameNews CountFrame(ShapeStats* stats, const LogFrameOutcome& outcome) {
  // The test on frames keeps a first frame from being compared with the zeroed lastWay. Past
  // LOG_WAY_CHANGES, changes are no longer told, though lastWay still follows every frame.
  const bool newWay = stats->frames > 0 && outcome.report.way != stats->lastWay &&
                      stats->wayChanges < LOG_WAY_CHANGES;
  if (newWay) ++stats->wayChanges;
  stats->lastWay = outcome.report.way;
  // Kept for the returns below, because a new failure outranks a new way. The change has been
  // counted by then even so, and the failure line names the way too.
  const FrameNews otherwise = newWay ? FRAME_NEW_WAY : FRAME_NOTHING_NEW;
  const uint32_t time = FrameTime(outcome);
  // Must come before frames is incremented: frame 1 goes to slot 0, frame 256 to slot 255, and
  // frame 257 overwrites slot 0.
  stats->times[stats->frames % LOG_FRAME_TIMES] = time;
  ++stats->frames;
  if (time > stats->maxTime) stats->maxTime = time;
  stats->calls += outcome.report.calls;
  stats->deviceLocks += outcome.report.deviceLocks;

  // Finds the answer's place or stops at answerKinds. An unseen answer takes the next free place;
  // once all 8 are taken, a ninth kind is counted only in otherAnswers.
  uint32_t kind = 0;
  while (kind < stats->answerKinds && stats->answers[kind] != outcome.answer) ++kind;
  if (kind == stats->answerKinds && kind < LOG_ANSWER_KINDS) {
    stats->answers[kind] = outcome.answer;
    stats->answerCounts[kind] = 0;
    ++stats->answerKinds;
  }
  if (kind < stats->answerKinds) {
    ++stats->answerCounts[kind];
  } else {
    ++stats->otherAnswers;
  }

  if (outcome.answer == RESULT_OK) return otherwise;
  const Failure failure{outcome.answer, outcome.report.failedOperation,
                        outcome.report.failedStatus};
  for (uint32_t i = 0; i < stats->failureKinds; ++i) {
    const Failure& seen = stats->failures[i];
    if (seen.answer == failure.answer && seen.operation == failure.operation &&
        seen.status == failure.status) {
      return otherwise;
    }
  }
  // Past the table a shape's further failures go untold, and the summary
  // still counts their answers.
  if (stats->failureKinds == LOG_FAILURE_KINDS) return otherwise;
  stats->failures[stats->failureKinds++] = failure;
  return FRAME_NEW_FAILURE;
}

// Insertion sort in place, ascending: 30, 10, 20 becomes 10, 30, 20 and then 10, 20, 30. It runs
// under the log's lock, where count is at most LOG_FRAME_TIMES.
void SortTimes(uint32_t* times, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    const uint32_t value = times[i];
    uint32_t j = i;
    for (; j > 0 && times[j - 1] > value; --j) times[j] = times[j - 1];
    times[j] = value;
  }
}

// Needs at least one counted frame: with none, the ranks below would index outside sorted.
// FrameLogSummariesLocked skips such entries.
void WriteSummaryLocked(uint32_t index, const ShapeStats& stats, const char* reason) {
  LogLine line;
  LogLineStart(&line, "summary");
  IndexWord(&line, "shape", index, LOG_SHAPE_TABLE);
  LogLineUnsigned(&line, "frames", stats.frames);
  // An entry takes at most 32 bytes: a comma, 10 for the hexadecimal answer, a colon and 20 digits
  // of count. The last 32 bytes hold ",other:" with its count and the terminator.
  char answers[LOG_ANSWER_KINDS * 32 + 32];
  LogText text = LogTextOver(answers, sizeof answers);
  for (uint32_t i = 0; i < stats.answerKinds; ++i) {
    if (i > 0) LogTextAppendChar(&text, ',');
    LogTextAppendHex(&text, static_cast<uint32_t>(stats.answers[i]), 8);
    LogTextAppendChar(&text, ':');
    LogTextAppendDecimal(&text, stats.answerCounts[i]);
  }
  if (stats.otherAnswers > 0) {
    LogTextAppend(&text, ",other:");
    LogTextAppendDecimal(&text, stats.otherAnswers);
  }
  LogLineWord(&line, "answers", answers);
  // Median and 99th percentile by rank over the last frames.
  const uint32_t count =
      stats.frames < LOG_FRAME_TIMES ? static_cast<uint32_t>(stats.frames) : LOG_FRAME_TIMES;
  uint32_t sorted[LOG_FRAME_TIMES];
  // Sorted in a copy, because times must keep its order for the next frame to overwrite the
  // oldest. Before it has filled up, the first count slots are the ones in use.
  for (uint32_t i = 0; i < count; ++i) sorted[i] = stats.times[i];
  SortTimes(sorted, count);
  // The lower middle value when count is even: of 4 times, index 1, the second smallest.
  LogLineUnsigned(&line, "median_us", sorted[(count - 1) / 2]);
  // The rank is 99% of count rounded up, less one for the index: 256 times give 254 - 1 = 253, and
  // a single time gives 0.
  LogLineUnsigned(&line, "p99_us", sorted[(count * 99 + 99) / 100 - 1]);
  LogLineUnsigned(&line, "max_us", stats.maxTime);
  LogLineUnsigned(&line, "calls", stats.calls);
  LogLineUnsigned(&line, "device_locks", stats.deviceLocks);
  LogLineWord(&line, "reason", reason);
  LogWriteLocked(&line);
}

}  // namespace

void FrameLogResetLocked() {
  for (PlatformDevice*& device : g_devices) device = nullptr;
  g_deviceCount = 0;
  // Includes the shared last entry, which is cleared nowhere else; a table entry is also cleared
  // when a shape takes it.
  for (ShapeStats& stats : g_shapes) stats = ShapeStats{};
  g_shapeCount = 0;
}

void FrameLogSummariesLocked(const char* reason) {
  for (uint32_t i = 0; i < kShapeEntries; ++i) {
    // Skips unused table entries but still reaches the shared one, which g_shapeCount never
    // covers.
    if (i >= g_shapeCount && i != kOtherShape) continue;
    if (g_shapes[i].frames == 0) continue;
    if (!LogOpenLocked(LogGenerationLocked())) return;  // a failed write ended the file
    WriteSummaryLocked(i, g_shapes[i], reason);
  }
}

LogDeviceRef LogDeviceOfFrame(PlatformDevice* device) {
  LogLock();
  // Starts from the answer for a device not found. A null device starts as LOG_NO_DEVICE, so it is
  // never fresh and never enters the table.
  LogDeviceRef ref{device == nullptr ? LOG_NO_DEVICE : LOG_DEVICE_TABLE, LogGenerationLocked()};
  for (uint32_t i = 0; i < g_deviceCount; ++i) {
    if (g_devices[i] == device) ref.index = i;
  }
  const bool fresh = ref.index == LOG_DEVICE_TABLE && g_deviceCount < LOG_DEVICE_TABLE;
  if (fresh) {
    ref.index = g_deviceCount;
    // The entry is taken before the lock is let go, so another thread with the same device finds
    // it and does not describe it again. That thread's shape line may therefore come before the
    // device line.
    g_devices[g_deviceCount++] = device;
  }
  LogUnlock();
  if (!fresh) return ref;

  // The runtime is asked with the lock let go; the line is written once,
  // by the thread that took the entry.
  DeviceIdentity identity{};
  const int32_t status = DescribeDevice(device, &identity);
  // LogLineWord is given no size and reads to a terminator, so one is forced at the end of both
  // texts.
  identity.description[sizeof identity.description - 1] = '\0';
  identity.driver[sizeof identity.driver - 1] = '\0';
  LogLock();
  // The file may have ended or been replaced while the lock was free. The index would then belong
  // to dropped tables, so no line is written.
  if (LogOpenLocked(ref.generation)) {
    LogLine line;
    LogLineStart(&line, "device");
    LogLineUnsigned(&line, "device", ref.index);
    LogLineUnsigned(&line, "adapter", identity.adapter);
    LogLineWord(&line, "description", identity.description);
    LogLineWord(&line, "driver", identity.driver);
    LogLineHex16(&line, "vendor", identity.vendorId);
    LogLineHex16(&line, "device_id", identity.deviceId);
    LogLineHex32(&line, "subsys", identity.subSysId);
    LogLineUnsigned(&line, "revision", identity.revision);
    char version[32];
    LogText text = LogTextOver(version, sizeof version);
    LogTextAppendVersion(&text, identity.driverVersion);
    LogLineWord(&line, "driver_version", version);
    // Indexed by D3DDEVTYPE, which starts at 1 (HAL), so 0 stands as a bare number, as do values
    // above 3.
    static const char* const kTypes[] = {"0", "hal", "ref", "sw"};
    if (identity.deviceType < 4) {
      LogLineWord(&line, "type", kTypes[identity.deviceType]);
    } else {
      LogLineUnsigned(&line, "type", identity.deviceType);
    }
    // D3DCREATE_* bits.
    const uint32_t flags = identity.behaviorFlags;
    LogLineHex32(&line, "flags", flags);
    // The words decode the flags just written: 0x54 is 0x40 + 0x10 + 0x4 and reads threads=multi,
    // vertex=hardware, pure=yes.
    LogLineWord(&line, "threads", (flags & 0x4u) != 0 ? "multi" : "single");
    const char* vertex = (flags & 0x40u) != 0   ? "hardware"
                         : (flags & 0x80u) != 0 ? "mixed"
                         : (flags & 0x20u) != 0 ? "software"
                                                : "none";
    LogLineWord(&line, "vertex", vertex);
    LogLineWord(&line, "pure", (flags & 0x10u) != 0 ? "yes" : "no");
    if (status != 0) LogLineHex32(&line, "status", static_cast<uint32_t>(status));
    LogWriteLocked(&line);
  }
  LogUnlock();
  return ref;
}

// `device` must come from LogDeviceOfFrame: when the file it was learnt for is no longer open, the
// frame is dropped before any table is touched.
void LogDisplayFrame(const LogDeviceRef& device, const LogShapeKey& shape,
                     const LogFrameOutcome& outcome) {
  LogLock();
  if (!LogOpenLocked(device.generation)) {
    LogUnlock();
    return;
  }
  uint32_t index = 0;
  while (index < g_shapeCount && !SameShape(g_shapes[index].key, shape)) ++index;
  const bool fresh = index == g_shapeCount && g_shapeCount < LOG_SHAPE_TABLE;
  if (fresh) {
    g_shapes[index] = ShapeStats{};
    g_shapes[index].key = shape;
    ++g_shapeCount;
  } else if (index == g_shapeCount) {
    // Frames of unlike shapes are counted together here. This entry gets failure, way and summary
    // lines but never a shape line.
    index = kOtherShape;
  }
  ShapeStats* stats = &g_shapes[index];
  const FrameNews news = CountFrame(stats, outcome);
  // A first frame gets the shape line whatever CountFrame answers. If it failed, that line carries
  // the failure, which is already recorded and not told again.
  if (fresh) {
    WriteShapeLocked(index, shape, outcome);
  } else if (news == FRAME_NEW_FAILURE) {
    WriteFailureLocked(index, stats->frames, outcome);
  } else if (news == FRAME_NEW_WAY) {
    WriteWayLocked(index, stats->frames, outcome);
  }
  // Asked again because the line just written may have ended the file.
  if (LogOpenLocked(device.generation) &&
      outcome.endClock - LogLastSummaryLocked() >= LOG_SUMMARY_PERIOD_US &&
      outcome.endClock >= LogLastSummaryLocked()) {
    FrameLogSummariesLocked("periodic");
    LogSetLastSummaryLocked(outcome.endClock);
  }
  LogUnlock();
}
