// The frames as the log tells them: each device once, each shape's first
// frame, each new way a shape fails, and summaries of every shape. Fixed
// tables: devices and shapes past them are counted, not described.
#pragma once

#include <cstdint>

#include "compose/compose_report.h"
#include "settings/slot_settings.h"

constexpr uint32_t LOG_DEVICE_TABLE = 8;
// Enough for every kind of surface a self-test composes on two devices.
constexpr uint32_t LOG_SHAPE_TABLE = 128;
constexpr uint32_t LOG_FRAME_TIMES = 256;  // a shape's frames its times are taken over
constexpr uint32_t LOG_ANSWER_KINDS = 8;   // answers a shape counts apart
constexpr uint32_t LOG_FAILURE_KINDS = 8;  // failures a shape reports apart
constexpr uint32_t LOG_WAY_CHANGES = 16;   // changes of way a shape reports
constexpr uint64_t LOG_SUMMARY_PERIOD_US = 10000000;

// A device as the log knows it.
constexpr uint32_t LOG_NO_DEVICE = 0xFFFFFFFFu;
struct LogDeviceRef {
  // In the log; LOG_DEVICE_TABLE for a device past the table, LOG_NO_DEVICE
  // for a frame given none.
  uint32_t index;
  uint32_t generation;  // of the file it was learnt for
};

// The device's index, describing it in a device line on its first frame.
// Calls the runtime (DescribeDevice) without the log's lock.
LogDeviceRef LogDeviceOfFrame(PlatformDevice* device);

// Everything that makes a frame's shape.
struct LogShapeKey {
  uint32_t device;  // LogDeviceRef::index
  uint32_t slot;
  bool hasFirst;  // the surface was given; its description follows
  bool hasSecond;
  SurfaceDesc first;
  SurfaceDesc second;
  bool hasFirstRect;
  bool hasSecondRect;
  Rect firstRect;
  Rect secondRect;
  bool sameSurface;
  SlotSettings settings;
};

struct LogFrameOutcome {
  int32_t answer;
  ComposeReport report;
  uint64_t startClock;  // ClockMicroseconds around the composition
  uint64_t endClock;
};

// Counts the frame and writes what it adds: the shape's line on its first
// frame, a failure line for a failure the shape has not had, and the
// periodic summaries.
void LogDisplayFrame(const LogDeviceRef& device, const LogShapeKey& shape,
                     const LogFrameOutcome& outcome);
