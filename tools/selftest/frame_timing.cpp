#include "tools/selftest/frame_timing.h"

#include <vector>

#include "compose/layout.h"
#include "compose/row_map.h"
#include "tools/selftest/frame_check.h"
#include "tools/selftest/own_log.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/refusing_device.h"
#include "tools/selftest/timing_stats.h"

namespace {

// One CopyRects call of a single row.
struct RowCopy {
  IDirect3DSurface8* source;
  RECT row;
  POINT to;
};

// The row copies the plug-in makes for the frame: the first eye's rows
// within the first surface, then the second eye's rows from the second
// surface, one call each, from the same row map. Only the order inside the
// first pass differs (the plug-in orders it so that no row is overwritten
// before it is read; the cost of a call does not depend on it). With
// `firstEyeFrom` another surface than `first`, the same calls with the first
// eye's rows read from there: the frame moved without a copy within one
// surface.
std::vector<RowCopy> PluginRowCopies(const FrameJob& job, IDirect3DSurface8* firstEyeFrom,
                                     IDirect3DSurface8* second) {
  const FrameSettings& s = job.settings;
  std::vector<uint32_t> map(job.height);
  BuildRowMap(map.data(), job.height, job.height, s.top, s.middle, s.bottom);
  const OverUnderLayout layout = ComputeOverUnderLayout(job.height, s.top, s.middle, s.bottom);
  const LONG width = LONG(job.width);
  std::vector<RowCopy> copies;
  auto add = [&](IDirect3DSurface8* source, uint32_t from, uint32_t end) {
    for (uint32_t r = from; r < end; ++r) {
      copies.push_back({source, RECT{0, LONG(map[r]), width, LONG(map[r]) + 1}, POINT{0, LONG(r)}});
    }
  };
  const bool leftOnTop = s.leftOnTop != 0;
  // The left eye is in the first surface and moves in place.
  if (leftOnTop) {
    add(firstEyeFrom, s.top, layout.middleStart);
    add(second, layout.lowerStart, layout.bottomStart);
  } else {
    add(firstEyeFrom, layout.lowerStart, layout.bottomStart);
    add(second, s.top, layout.middleStart);
  }
  return copies;
}

struct TimingRow {
  std::string kind;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  double whole = 0;
  double direct = 0;
  double plugin = 0;            // on the runtime's own device
  double pluginRefusing = 0;    // on the same device refusing copies within one surface
  double baseline = 0;          // the row copies without one within a surface, on the runtime's
  double baselineRefusing = 0;  // the same through the refusing device
  // How the plug-in composed on the runtime's device and on the refusing
  // one, with the runtime calls and device locks, as its log tells.
  LoggedFrame logged;
  LoggedFrame loggedRefusing;
};

// Times one kind of surface. Returns false (with `why`) when the kind cannot
// be timed; `faulted` when the plug-in faulted.
bool TimeKind(const Device& device, const Plugin& plugin, const FrameJob& job, SurfaceKind kind,
              TimingRow* row, std::string* why, HookFault* fault, bool* faulted) {
  IDirect3DDevice8* d = device.device;
  OwnedSurface first;
  OwnedSurface second;
  IDirect3DSurface8* probe = nullptr;
  // There is one back buffer: the second eye comes from an image surface.
  const SurfaceKind secondKind = kind == SurfaceKind::kBackBuffer ? SurfaceKind::kImage : kind;
  bool ok = false;
  for (D3DFORMAT format : SELFTEST_FORMATS) {
    if (SUCCEEDED(CreateSurface(d, kind, format, job.width, job.height, &first)) &&
        SUCCEEDED(CreateSurface(d, secondKind, format, job.width, job.height, &second)) &&
        SUCCEEDED(d->CreateImageSurface(1, 1, format, &probe))) {
      row->format = format;
      ok = true;
      break;
    }
  }
  if (!ok) {
    *why = kind == SurfaceKind::kBackBuffer
               ? "the back buffer is in none of the formats tried"
               : "the device refuses two surfaces of this kind in every format tried";
    return false;
  }
  row->kind = SurfaceKindName(kind);
  ok = PutPixels(d, first.surface, EncodePicture(*job.leftCard, row->format), why) &&
       PutPixels(d, second.surface, EncodePicture(*job.rightCard, row->format), why);

  // The runtime may queue work and return before it is done: a lock of an
  // image surface waits for it, and so does reading back one pixel of a
  // surface that cannot be locked.
  const bool locks = SurfaceLocks(first.surface);
  auto finish = [&] {
    if (!locks) {
      const RECT pixel{0, 0, 1, 1};
      const POINT origin{0, 0};
      d->CopyRects(first.surface, &pixel, 1, probe, &origin);
    }
    IDirect3DSurface8* waited = locks ? first.surface : probe;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(waited->LockRect(&locked, nullptr, D3DLOCK_READONLY))) waited->UnlockRect();
  };

  const RECT whole{0, 0, LONG(job.width), LONG(job.height)};
  const POINT origin{0, 0};
  const std::vector<RowCopy> copies = PluginRowCopies(job, first.surface, second.surface);
  // Both eyes' rows from the second surface: as many calls, none within one
  // surface. What they hold does not change what a copy costs.
  const std::vector<RowCopy> baseline = PluginRowCopies(job, second.surface, second.surface);
  const auto preDisplay = plugin.preDisplay;
  PlatformSurface* a = reinterpret_cast<PlatformSurface*>(first.surface);
  PlatformSurface* b = reinterpret_cast<PlatformSurface*>(second.surface);
  const uint32_t slot = job.slot;
  bool pluginFaulted = false;

  auto copyWhole = [&] { d->CopyRects(second.surface, &whole, 1, first.surface, &origin); };
  auto copyRows = [&](IDirect3DDevice8* on, const std::vector<RowCopy>& calls) {
    for (const RowCopy& c : calls) on->CopyRects(c.source, &c.row, 1, first.surface, &c.to);
  };
  auto compose = [&](IDirect3DDevice8* on) {
    PlatformDevice* platformDevice = reinterpret_cast<PlatformDevice*>(on);
    int32_t answer = 0;
    pluginFaulted = !CallGuarded(
        "ZQK_DD8PreDisplay", [&] { answer = preDisplay(0, slot, platformDevice, a, b); }, fault);
    return answer;
  };
  // The way the plug-in composes, as its log tells of one call.
  auto watchedCompose = [&](IDirect3DDevice8* wrapper) {
    job.log->BeforeFrame();
    const int32_t answer = compose(wrapper);
    if (pluginFaulted) return LoggedFrame{};
    return job.log->AfterFrame(
        LogShapeKey(wrapper, first.surface, nullptr, second.surface, nullptr), answer);
  };
  // One run of each before timing (the plug-in builds its row map then, and
  // is watched for its way); then the cases take turns, so drift in the
  // machine's speed reaches all of them alike.
  constexpr int kCases = 6;
  std::vector<double> samples[kCases];
  for (uint32_t i = 0; ok && i <= job.frames && !pluginFaulted; ++i) {
    for (int which = 0; which < kCases && !pluginFaulted; ++which) {
      LARGE_INTEGER start;
      LARGE_INTEGER end;
      QueryPerformanceCounter(&start);
      if (which == 0) copyWhole();
      if (which == 1) copyRows(d, copies);
      if (which == 2 && i == 0) row->logged = watchedCompose(device.counting);
      if (which == 2 && i > 0) compose(d);
      if (which == 3 && i == 0) row->loggedRefusing = watchedCompose(device.refusing);
      if (which == 3 && i > 0) compose(device.refusing);
      if (which == 4) copyRows(d, baseline);
      if (which == 5) copyRows(device.refusing, baseline);
      finish();
      QueryPerformanceCounter(&end);
      if (i > 0) samples[which].push_back(Microseconds(start, end));
    }
  }
  *faulted = pluginFaulted;
  if (ok && !pluginFaulted) {
    row->whole = Median(samples[0]);
    row->direct = Median(samples[1]);
    row->plugin = Median(samples[2]);
    row->pluginRefusing = Median(samples[3]);
    row->baseline = Median(samples[4]);
    row->baselineRefusing = Median(samples[5]);
  }
  if (probe != nullptr) probe->Release();
  return ok && !pluginFaulted;
}

}  // namespace

StepOutcome TimeFrames(const Device& device, const Plugin& plugin, const FrameJob& job,
                       Report* report, HookFault* fault) {
  if (!job.bandsFit) {
    report->Note("time: not measured, the plug-in refuses a frame whose bands do not fit");
    return StepOutcome::kContinue;
  }
  const FrameSettings& s = job.settings;
  const OverUnderLayout layout = ComputeOverUnderLayout(job.height, s.top, s.middle, s.bottom);
  std::vector<TimingRow> rows;
  for (SurfaceKind kind : kSurfaceKinds) {
    TimingRow row;
    std::string why;
    bool faulted = false;
    if (TimeKind(device, plugin, job, kind, &row, &why, fault, &faulted)) {
      rows.push_back(row);
    } else if (faulted) {
      report->Fail("time " + std::string(SurfaceKindName(kind)) +
                   ": ZQK_DD8PreDisplay faulted: " + DescribeFault(*fault));
      return StepOutcome::kFaulted;
    } else {
      report->Note("time " + std::string(SurfaceKindName(kind)) + ": not measured, " + why);
    }
  }
  if (rows.empty()) return StepOutcome::kContinue;
  report->Note(
      Format("time %ux%u, slot %u, median of %u frame%s in microseconds; whole = one "
             "whole-surface CopyRects, rows = the plug-in's %u one-row CopyRects calls "
             "made directly, plug-in = one ZQK_DD8PreDisplay on the runtime's own device "
             "or on the same device refusing copies within one surface; x-runtime = "
             "plug-in over plug-in on the runtime's own device; baseline = as many one-row "
             "CopyRects into the first surface from another surface of the same kind (the "
             "frame moved without a copy within one surface), on the same device; calls, "
             "device-locks and way = the runtime calls the plug-in made there, its locks of "
             "surfaces in the device's memory among them, and how it composed",
             job.width, job.height, job.slot, job.frames, job.frames == 1 ? "" : "s",
             layout.upperRows + layout.lowerRows));
  report->Note(Format("time %-22s %-9s %-9s %10s %10s %10s %14s %13s %10s %10s %17s %7s %12s %s",
                      "surface", "device", "format", "whole", "rows", "plug-in", "plug-in/whole",
                      "plug-in/rows", "x-runtime", "baseline", "plug-in/baseline", "calls",
                      "device-locks", "way"));
  // A count the log does not give reads unknown, as the way does.
  const auto count = [](const std::string& logged) { return logged.empty() ? "unknown" : logged; };
  for (const TimingRow& row : rows) {
    for (const bool refusing : {false, true}) {
      const double plugin = refusing ? row.pluginRefusing : row.plugin;
      const double baseline = refusing ? row.baselineRefusing : row.baseline;
      const LoggedFrame& logged = refusing ? row.loggedRefusing : row.logged;
      report->Note(Format(
          "time %-22s %-9s %-9s %10.1f %10.1f %10.1f %14.2f %13.2f %10.2f %10.1f %17.2f %7s %12s "
          "%s",
          row.kind.c_str(), refusing ? "refusing" : "runtime", FormatName(row.format), row.whole,
          row.direct, plugin, plugin / row.whole, plugin / row.direct, plugin / row.plugin,
          baseline, plugin / baseline, count(logged.calls).c_str(),
          count(logged.deviceLocks).c_str(), logged.way.c_str()));
    }
  }
  return StepOutcome::kContinue;
}
