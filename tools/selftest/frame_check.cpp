#include "tools/selftest/frame_check.h"

#include <vector>

#include "compose/layout.h"
#include "compose/row_map.h"
#include "tools/selftest/pixel_rows.h"

const D3DFORMAT SELFTEST_FORMATS[3] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};

namespace {

constexpr SurfaceKind kKinds[] = {SurfaceKind::kImage, SurfaceKind::kLockableRenderTarget,
                                  SurfaceKind::kRenderTarget, SurfaceKind::kRenderTargetTexture,
                                  SurfaceKind::kBackBuffer};

// First column of row `y` whose colour bits differ, or -1.
int64_t FirstDifferentColumn(const SurfaceImage& a, const SurfaceImage& b, uint32_t width,
                             uint32_t y, uint32_t colourBits) {
  for (uint32_t x = 0; x < width; ++x) {
    if (((PixelAt(a, x, y) ^ PixelAt(b, x, y)) & colourBits) != 0) return x;
  }
  return -1;
}

bool RowsEqual(const SurfaceImage& a, uint32_t ya, const SurfaceImage& b, uint32_t yb,
               uint32_t width, uint32_t colourBits) {
  for (uint32_t x = 0; x < width; ++x) {
    if (((PixelAt(a, x, ya) ^ PixelAt(b, x, yb)) & colourBits) != 0) return false;
  }
  return true;
}

int64_t FirstDifferentRow(const SurfaceImage& a, const SurfaceImage& b, uint32_t width,
                          uint32_t height, uint32_t colourBits) {
  for (uint32_t y = 0; y < height; ++y) {
    if (!RowsEqual(a, y, b, y, width, colourBits)) return y;
  }
  return -1;
}

// What row `r` of the frame must be, in words.
std::string DescribeRow(const FrameJob& job, uint32_t r) {
  if (!job.bandsFit) return "the refused frame must stay as it was";
  const FrameSettings& s = job.settings;
  const OverUnderLayout layout = ComputeOverUnderLayout(job.height, s.top, s.middle, s.bottom);
  std::vector<uint32_t> map(job.height);
  BuildRowMap(map.data(), job.height, job.height, s.top, s.middle, s.bottom);
  const char* upperEye = s.leftOnTop != 0 ? "left" : "right";
  const char* lowerEye = s.leftOnTop != 0 ? "right" : "left";
  if (r < s.top) return Format("top band row %u, black", r);
  if (r < layout.middleStart) {
    return Format("upper image row %u, the %s eye's row %u", r - s.top, upperEye, map[r]);
  }
  if (r < layout.lowerStart) return Format("middle band row %u, black", r - layout.middleStart);
  if (r < layout.bottomStart) {
    return Format("lower image row %u, the %s eye's row %u", r - layout.lowerStart, lowerEye,
                  map[r]);
  }
  return Format("bottom band row %u, black", r - layout.bottomStart);
}

// What row `r` of `actual` holds instead: a row of either eye, black, or
// neither.
std::string DescribeHeld(const SurfaceImage& actual, uint32_t r, const SurfaceImage& left,
                         const SurfaceImage& right, uint32_t width, uint32_t height,
                         uint32_t colourBits) {
  bool black = true;
  for (uint32_t x = 0; x < width && black; ++x) black = (PixelAt(actual, x, r) & colourBits) == 0;
  if (black) return "it is black";
  for (uint32_t y = 0; y < height; ++y) {
    if (RowsEqual(actual, r, left, y, width, colourBits)) {
      return Format("it holds the left eye's row %u", y);
    }
  }
  for (uint32_t y = 0; y < height; ++y) {
    if (RowsEqual(actual, r, right, y, width, colourBits)) {
      return Format("it holds the right eye's row %u", y);
    }
  }
  return "it matches no row of either eye";
}

struct CaseResult {
  bool ran = false;  // composed and compared (pass or fail)
  bool faulted = false;
  SurfaceImage after;
};

CaseResult RunCase(const Device& device, const Plugin& plugin, const FrameJob& job,
                   SurfaceKind kind, D3DFORMAT format, Report* report, HookFault* fault) {
  CaseResult result;
  const std::string label =
      Format("frame %s %s %ux%u", SurfaceKindName(kind), FormatName(format), job.width, job.height);
  OwnedSurface first;
  OwnedSurface second;
  HRESULT status = CreateSurface(device, kind, format, job.width, job.height, &first);
  if (FAILED(status)) {
    if (kind == SurfaceKind::kBackBuffer) {
      report->Note(Format("%s: not tried, the back buffer is %s (the desktop format)",
                          label.c_str(), FormatName(device.desktopFormat)));
    } else {
      report->Note(label + ": the device refuses this kind of surface in this format (" +
                   StatusText(status) + ")");
    }
    return result;
  }
  // There is one back buffer: the right eye then comes from an image surface.
  const SurfaceKind secondKind = kind == SurfaceKind::kBackBuffer ? SurfaceKind::kImage : kind;
  status = CreateSurface(device, secondKind, format, job.width, job.height, &second);
  if (FAILED(status)) {
    report->Note(label + ": the device gives only one surface of this kind (" + StatusText(status) +
                 ")");
    return result;
  }

  std::string why;
  const bool firstLocks = SurfaceLocks(first.surface);
  SurfaceImage leftBefore;
  SurfaceImage rightBefore;
  if (!PutPixels(device, first.surface, EncodePicture(*job.leftCard, format), &why) ||
      !PutPixels(device, second.surface, EncodePicture(*job.rightCard, format), &why) ||
      !GetPixels(device, first.surface, &leftBefore, &why) ||
      !GetPixels(device, second.surface, &rightBefore, &why)) {
    report->Note(label + ": cannot write or read this kind of surface: " + why);
    return result;
  }

  int32_t answer = 0;
  const auto preDisplay = plugin.preDisplay;
  PlatformDevice* d = reinterpret_cast<PlatformDevice*>(device.device);
  PlatformSurface* a = reinterpret_cast<PlatformSurface*>(first.surface);
  PlatformSurface* b = reinterpret_cast<PlatformSurface*>(second.surface);
  const uint32_t slot = job.slot;
  if (!CallGuarded(
          "ZQK_DD8PreDisplay", [&] { answer = preDisplay(0, slot, d, a, b); }, fault)) {
    result.faulted = true;
    report->Fail(label + ": ZQK_DD8PreDisplay faulted: " + DescribeFault(*fault));
    return result;
  }

  SurfaceImage rightAfter;
  if (!GetPixels(device, first.surface, &result.after, &why) ||
      !GetPixels(device, second.surface, &rightAfter, &why)) {
    report->Fail(label + ": cannot read the frame back after ZQK_DD8PreDisplay: " + why);
    return result;
  }
  result.ran = true;

  const FrameSettings& s = job.settings;
  const bool bands = s.top > 0 || s.middle > 0 || s.bottom > 0;
  const int32_t expectedAnswer = !job.bandsFit                 ? RESULT_REJECTED
                                 : s.bottom > 0 && !firstLocks ? RESULT_LOCK_FAILED
                                                               : RESULT_OK;
  const Rect frame{0, 0, int32_t(job.width), int32_t(job.height)};
  const SurfaceImage expected =
      job.bandsFit ? ReferenceOverUnder(leftBefore, frame, rightBefore, frame, s, firstLocks)
                   : leftBefore;
  const uint32_t colourBits = FormatColourBits(format);
  const int64_t wrongRow =
      FirstDifferentRow(result.after, expected, job.width, job.height, colourBits);
  const int64_t changedRow =
      FirstDifferentRow(rightAfter, rightBefore, job.width, job.height, colourBits);
  const std::string answered =
      Format("ZQK_DD8PreDisplay answered 0x%08lX %s", static_cast<unsigned long>(answer),
             ResultCodeToString(answer));

  bool good = true;
  if (answer != expectedAnswer) {
    good = false;
    report->Fail(Format("%s: %s, expected 0x%08lX %s", label.c_str(), answered.c_str(),
                        static_cast<unsigned long>(expectedAnswer),
                        ResultCodeToString(expectedAnswer)));
  }
  if (wrongRow >= 0) {
    good = false;
    const uint32_t r = static_cast<uint32_t>(wrongRow);
    const uint32_t x = static_cast<uint32_t>(
        FirstDifferentColumn(result.after, expected, job.width, r, colourBits));
    report->Fail(Format(
        "%s: row %u of %u is wrong from column %u: holds 0x%0*lX, expected 0x%0*lX "
        "(row %u is %s; %s)",
        label.c_str(), r, job.height, x, int(FormatBytes(format) * 2),
        static_cast<unsigned long>(PixelAt(result.after, x, r) & colourBits),
        int(FormatBytes(format) * 2),
        static_cast<unsigned long>(PixelAt(expected, x, r) & colourBits), r,
        DescribeRow(job, r).c_str(),
        DescribeHeld(result.after, r, leftBefore, rightBefore, job.width, job.height, colourBits)
            .c_str()));
  }
  if (changedRow >= 0) {
    good = false;
    report->Fail(Format("%s: the second (right-eye) surface changed, from row %u", label.c_str(),
                        static_cast<uint32_t>(changedRow)));
  }
  if (good) {
    report->Pass(Format("%s: all %u rows match the reference frame; %s", label.c_str(), job.height,
                        answered.c_str()));
  }
  if (job.bandsFit && bands && !firstLocks) {
    report->Note(label + ": the bands stay unpainted because this kind of surface cannot be " +
                 "locked" + (s.bottom > 0 ? " (the plug-in answers 0x00060013, as designed)" : "") +
                 "; the image rows were checked");
  }
  return result;
}

}  // namespace

StepOutcome CheckFrames(const Device& device, const Plugin& plugin, const FrameJob& job,
                        Report* report, HookFault* fault, RgbImage* composed) {
  *composed = RgbImage{0, 0, {}};
  for (SurfaceKind kind : kKinds) {
    for (D3DFORMAT format : SELFTEST_FORMATS) {
      CaseResult result = RunCase(device, plugin, job, kind, format, report, fault);
      if (result.faulted) return StepOutcome::kFaulted;
      if (result.ran && kind == SurfaceKind::kImage &&
          (composed->pixels.empty() || format == D3DFMT_X8R8G8B8)) {
        *composed = DecodePicture(result.after, job.width, job.height, format);
      }
    }
  }
  return StepOutcome::kContinue;
}
