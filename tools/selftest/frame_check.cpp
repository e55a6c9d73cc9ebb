#include "tools/selftest/frame_check.h"

#include <cstring>
#include <vector>

#include "compose/layout.h"
#include "compose/row_map.h"
#include "tools/selftest/own_log.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/refusing_device.h"

// X8R8G8B8 comes first, so its frame is the one kept in `composed` when the device supports it.
const D3DFORMAT SELFTEST_FORMATS[3] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};

namespace {

// First column of row `y` whose colour bits differ, or -1.
int64_t FirstDifferentColumn(const SurfaceImage& a, const SurfaceImage& b, uint32_t width,
                             uint32_t y, uint32_t colourBits) {
  // The result is 64 bits wide so that -1 can stand beside every column number. `colourBits`
  // leaves out the unused bits, which may differ without the picture being wrong.
  for (uint32_t x = 0; x < width; ++x) {
    if (((PixelAt(a, x, y) ^ PixelAt(b, x, y)) & colourBits) != 0) return x;
  }
  return -1;
}

// Takes two row numbers, so a row can be looked for at another height of the other image.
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
  // The upper image is the left eye only when leftOnTop is set; the lower one is always the other
  // eye.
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

// Where the two eyes are when the plug-in is called.
enum class EyeLayout {
  kTwoSurfaces,  // the left eye fills the first surface, the right eye the second
  kSideBySide,   // one surface: the left eye in its left half, the right eye in its right
  kSameSurface,  // one surface passed as both eyes, the same rectangle twice (a mono frame)
};

constexpr EyeLayout kLayouts[] = {EyeLayout::kTwoSurfaces, EyeLayout::kSideBySide,
                                  EyeLayout::kSameSurface};

const char* EyeLayoutName(EyeLayout layout) {
  switch (layout) {
    case EyeLayout::kTwoSurfaces:
      return "two-surfaces";
    case EyeLayout::kSideBySide:
      return "side-by-side";
    case EyeLayout::kSameSurface:
      return "same-surface";
  }
  return "?";
}

// The device the plug-in is handed: the runtime's own behind a wrapper that
// only counts, or the same one refusing copies within one surface and
// cutting copies of several rectangles to their first.
struct DeviceWay {
  const char* name;
  IDirect3DDevice8* device;
  bool refusing;
};

// The columns `left` to `left + width` of `image`, as an image of their own.
SurfaceImage CropColumns(const SurfaceImage& image, uint32_t left, uint32_t width,
                         uint32_t height) {
  // The copy has no padding between rows, whatever the source pitch. Cropping from column 8 at 4
  // bytes a pixel starts 32 bytes into each source row.
  const size_t rowBytes = size_t(width) * image.bytesPerPixel;
  SurfaceImage cropped{std::vector<uint8_t>(rowBytes * height), int32_t(rowBytes),
                       image.bytesPerPixel};
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(cropped.bytes.data() + rowBytes * y,
                image.bytes.data() + size_t(image.pitch) * y + size_t(left) * image.bytesPerPixel,
                rowBytes);
  }
  return cropped;
}

// `after` is the frame read back and is complete only when `ran` is true. With both flags false
// the case was skipped, or its frame could not be read back.
struct CaseResult {
  bool ran = false;  // composed and compared (pass or fail)
  bool faulted = false;
  SurfaceImage after;
};

// The surfaces of one kind and format, made once and written afresh for
// every layout.
struct CaseSurfaces {
  IDirect3DSurface8* first;
  IDirect3DSurface8* second;  // for kTwoSurfaces
  // Decides whether unpainted bands can be accepted on this surface.
  bool firstLocks;
};

CaseResult RunCase(const Device& device, const DeviceWay& way, const Plugin& plugin,
                   const FrameJob& job, const CaseSurfaces& surfaces, const std::string& label,
                   EyeLayout layout, D3DFORMAT format, Report* report, HookFault* fault) {
  CaseResult result;
  const bool twoSurfaces = layout == EyeLayout::kTwoSurfaces;
  const uint32_t half = job.width / 2;
  if (layout == EyeLayout::kSideBySide && half == 0) {
    report->Note(label + ": not tried, a frame 1 column wide has no halves");
    return result;
  }
  IDirect3DSurface8* first = surfaces.first;
  IDirect3DSurface8* second = twoSurfaces ? surfaces.second : surfaces.first;
  const RgbImage& firstPicture =
      layout == EyeLayout::kSideBySide ? *job.sideBySideCard : *job.leftCard;
  std::string why;
  SurfaceImage firstBefore;
  SurfaceImage secondBefore;
  if (!PutPixels(device.device, first, EncodePicture(firstPicture, format), &why) ||
      (twoSurfaces &&
       !PutPixels(device.device, second, EncodePicture(*job.rightCard, format), &why)) ||
      !GetPixels(device.device, first, &firstBefore, &why) ||
      !GetPixels(device.device, second, &secondBefore, &why)) {
    report->Note(label + ": cannot write or read this kind of surface: " + why);
    return result;
  }

  // The frame and the second image's rectangle.
  const Rect whole{0, 0, int32_t(job.width), int32_t(job.height)};
  const Rect leftHalf{0, 0, int32_t(half), int32_t(job.height)};
  const Rect rightHalf{int32_t(half), 0, int32_t(2 * half), int32_t(job.height)};
  const bool sideBySide = layout == EyeLayout::kSideBySide;
  const Rect& frame = sideBySide ? leftHalf : whole;
  const Rect& secondRect = sideBySide ? rightHalf : whole;

  int32_t answer = 0;
  PlatformDevice* d = reinterpret_cast<PlatformDevice*>(way.device);
  PlatformSurface* a = reinterpret_cast<PlatformSurface*>(first);
  PlatformSurface* b = reinterpret_cast<PlatformSurface*>(second);
  const uint32_t slot = job.slot;
  const char* hook = sideBySide ? "ZQK_DD8PreDisplayRect" : "ZQK_DD8PreDisplay";
  BeginCallWatch(way.device, first);
  job.log->BeforeFrame();
  const bool called =
      sideBySide
          ? CallGuarded(
                hook,
                [&] { answer = plugin.preDisplayRect(0, slot, d, a, &frame, b, &secondRect); },
                fault)
          : CallGuarded(
                hook, [&] { answer = plugin.preDisplay(0, slot, d, a, b); }, fault);
  if (!called) {
    // What the plug-in made is left alone; the wrapper drops it when the
    // device goes.
    result.faulted = true;
    report->Fail(label + ": " + hook + " faulted: " + DescribeFault(*fault));
    return result;
  }
  const DeviceCalls calls = EndCallWatch(way.device);
  const LoggedFrame logged =
      job.log->AfterFrame(LogShapeKey(way.device, first, sideBySide ? &frame : nullptr, second,
                                      sideBySide ? &secondRect : nullptr),
                          answer);
  // Every line about the call ends with the copies the refusing device cut,
  // if any, the runtime calls and device locks the log counted, and the way
  // the frame was composed.
  const uint32_t cut = calls.severalRectangleCalls;
  const std::string tail =
      (way.refusing && cut > 0
           ? Format("; %u CopyRects call%s of several rectangles cut to %s first", cut,
                    cut == 1 ? "" : "s", cut == 1 ? "its" : "their")
           : std::string()) +
      DescribeLoggedCalls(logged) + "; composed " + logged.way;

  SurfaceImage secondAfter;
  if (!GetPixels(device.device, first, &result.after, &why) ||
      (twoSurfaces && !GetPixels(device.device, second, &secondAfter, &why))) {
    report->Fail(label + ": cannot read the frame back after " + hook + ": " + why + tail);
    return result;
  }
  result.ran = true;

  const FrameSettings& s = job.settings;
  // A 0 means the whole frame is right, bands painted on every kind of
  // surface. Where the first surface does not lock and the plug-in found no
  // way to paint them, the bands keep their rows, and the frame answers
  // RESULT_LOCK_FAILED, whichever band it was.
  const bool anyBand = s.top > 0 || s.middle > 0 || s.bottom > 0;
  const bool bandsKept =
      job.bandsFit && !surfaces.firstLocks && anyBand && answer == RESULT_LOCK_FAILED;
  const int32_t expectedAnswer = !job.bandsFit ? RESULT_REJECTED
                                 : bandsKept   ? RESULT_LOCK_FAILED
                                               : RESULT_OK;
  const SurfaceImage expected =
      job.bandsFit ? ReferenceOverUnder(firstBefore, frame, secondBefore, secondRect, s, !bandsKept)
                   : firstBefore;
  const uint32_t colourBits = FormatColourBits(format);
  const int64_t wrongRow =
      FirstDifferentRow(result.after, expected, job.width, job.height, colourBits);
  const std::string answered =
      Format("%s answered 0x%08lX %s", hook, static_cast<unsigned long>(answer),
             ResultCodeToString(answer));

  bool good = true;
  if (answer != expectedAnswer) {
    good = false;
    report->Fail(Format("%s: %s, expected 0x%08lX %s%s", label.c_str(), answered.c_str(),
                        static_cast<unsigned long>(expectedAnswer),
                        ResultCodeToString(expectedAnswer), tail.c_str()));
  }
  if (wrongRow >= 0) {
    good = false;
    const uint32_t r = static_cast<uint32_t>(wrongRow);
    const uint32_t x = static_cast<uint32_t>(
        FirstDifferentColumn(result.after, expected, job.width, r, colourBits));
    // Which eye's row the wrong one holds, looked for within the frame.
    const uint32_t frameWidth = uint32_t(frame.right - frame.left);
    const std::string held =
        x < frameWidth ? DescribeHeld(CropColumns(result.after, 0, frameWidth, job.height), r,
                                      CropColumns(firstBefore, 0, frameWidth, job.height),
                                      CropColumns(secondBefore, uint32_t(secondRect.left),
                                                  frameWidth, job.height),
                                      frameWidth, job.height, colourBits)
                       : "it lies outside the frame, which must stay as it was";
    report->Fail(
        Format("%s: row %u of %u is wrong from column %u: holds 0x%0*lX, expected 0x%0*lX "
               "(row %u is %s; %s)%s",
               label.c_str(), r, job.height, x, int(FormatBytes(format) * 2),
               static_cast<unsigned long>(PixelAt(result.after, x, r) & colourBits),
               int(FormatBytes(format) * 2),
               static_cast<unsigned long>(PixelAt(expected, x, r) & colourBits), r,
               DescribeRow(job, r).c_str(), held.c_str(), tail.c_str()));
  }
  if (twoSurfaces) {
    const int64_t changedRow =
        FirstDifferentRow(secondAfter, secondBefore, job.width, job.height, colourBits);
    if (changedRow >= 0) {
      good = false;
      report->Fail(Format("%s: the second (right-eye) surface changed, from row %u%s",
                          label.c_str(), static_cast<uint32_t>(changedRow), tail.c_str()));
    }
  }
  if (calls.madeStillHeld > 0) {
    good = false;
    report->Fail(
        Format("%s: %u of the surfaces and textures made during the call still held "
               "after %s returned%s",
               label.c_str(), calls.madeStillHeld, hook, tail.c_str()));
  }
  if (good) {
    const std::string unpainted =
        bandsKept ? " (the bands stay unpainted: this kind of surface does not lock)" : "";
    const uint32_t refused = calls.refusedWithinOneSurface;
    const std::string refusals = way.refusing ? Format("; %u cop%s within one surface refused",
                                                       refused, refused == 1 ? "y" : "ies")
                                              : "";
    report->Pass(Format("%s: all %u rows match the reference frame%s; %s%s%s", label.c_str(),
                        job.height, unpainted.c_str(), answered.c_str(), refusals.c_str(),
                        tail.c_str()));
  }
  return result;
}

// Every layout on the surfaces of one kind and format. Returns false when a
// hook faulted.
bool RunKindAndFormat(const Device& device, const DeviceWay& way, const Plugin& plugin,
                      const FrameJob& job, SurfaceKind kind, D3DFORMAT format, Report* report,
                      HookFault* fault, RgbImage* composed) {
  const std::string label =
      Format("frame %s %s %ux%u", SurfaceKindName(kind), FormatName(format), job.width, job.height);
  OwnedSurface first;
  OwnedSurface second;
  HRESULT status = CreateSurface(device.device, kind, format, job.width, job.height, &first);
  // A combination the device does not offer is a note and not a failure, and returns true so the
  // remaining ones still run.
  if (FAILED(status)) {
    if (kind == SurfaceKind::kBackBuffer) {
      report->Note(Format("%s %s: not tried, the back buffer is %s (the desktop format)",
                          label.c_str(), way.name, FormatName(device.desktopFormat)));
    } else {
      report->Note(label + " " + way.name +
                   ": the device refuses this kind of surface in this format (" +
                   StatusText(status) + ")");
    }
    return true;
  }
  // There is one back buffer: a second eye of its own then comes from an
  // image surface.
  const SurfaceKind secondKind = kind == SurfaceKind::kBackBuffer ? SurfaceKind::kImage : kind;
  // From here on `status` is about the second surface. If that one is missing, only the
  // two-surface layout is skipped; the others use the first surface alone.
  status = CreateSurface(device.device, secondKind, format, job.width, job.height, &second);
  const CaseSurfaces surfaces{first.surface, second.surface, SurfaceLocks(first.surface)};
  for (EyeLayout layout : kLayouts) {
    const std::string caseLabel = label + " " + EyeLayoutName(layout) + " " + way.name;
    if (layout == EyeLayout::kTwoSurfaces && FAILED(status)) {
      report->Note(caseLabel + ": the device gives only one surface of this kind (" +
                   StatusText(status) + ")");
      continue;
    }
    CaseResult result =
        RunCase(device, way, plugin, job, surfaces, caseLabel, layout, format, report, fault);
    if (result.faulted) return false;
    // Keeps one frame for the caller, from image surfaces and the counting device. The first
    // format that ran fills it and only X8R8G8B8 may replace it: if the device refuses that
    // format, the R5G6B5 frame stays when X1R5G5B5 follows. A frame that was compared and found
    // wrong is kept as well.
    if (result.ran && !way.refusing && layout == EyeLayout::kTwoSurfaces &&
        kind == SurfaceKind::kImage && (composed->pixels.empty() || format == D3DFMT_X8R8G8B8)) {
      *composed = DecodePicture(result.after, job.width, job.height, format);
    }
  }
  return true;
}

// One NOTE per kind of surface: whether the plug-in can lock it to paint
// the bands, in each format.
void NoteBandLocks(const Device& device, const FrameJob& job, Report* report) {
  for (SurfaceKind kind : kSurfaceKinds) {
    std::string answers;
    uint32_t made = 0;
    uint32_t locked = 0;
    for (D3DFORMAT format : SELFTEST_FORMATS) {
      OwnedSurface surface;
      std::string answer = "not made";
      if (SUCCEEDED(CreateSurface(device.device, kind, format, job.width, job.height, &surface))) {
        const HRESULT status = LockStatus(surface.surface);
        ++made;
        if (SUCCEEDED(status)) ++locked;
        answer = StatusText(status);
      }
      answers += (answers.empty() ? "" : ", ") + std::string(FormatName(format)) + " " + answer;
    }
    // No surface at all must be tested first, since 0 locked of 0 made would otherwise read as
    // lockable. Three made and one locked gives the last wording.
    const char* verdict = made == 0        ? "not tried, the device makes no surface of this kind"
                          : locked == made ? "can be locked"
                          : locked == 0 ? "cannot be locked, the plug-in must paint them by copies"
                                        : "can be locked in some formats only";
    report->Note(Format("bands %s: %s (a lock of the whole surface with flags 0 answers %s)",
                        SurfaceKindName(kind), verdict, answers.c_str()));
  }
}

}  // namespace

StepOutcome CheckFrames(const Device& device, const Plugin& plugin, const FrameJob& job,
                        Report* report, HookFault* fault, RgbImage* composed) {
  *composed = RgbImage{0, 0, {}};
  NoteBandLocks(device, job, report);
  // The counting device goes first, and since RunKindAndFormat skips the refusing one when it
  // keeps a frame, `composed` is settled in the first pass.
  const DeviceWay ways[] = {{"runtime-device", device.counting, false},
                            {"refusing-device", device.refusing, true}};
  for (const DeviceWay& way : ways) {
    if (way.refusing) {
      report->Note(
          "frames: again through the same device refusing every CopyRects within one surface, "
          "as the Direct3D 8 reference says, and copying only the first rectangle of a "
          "CopyRects call, as some runtimes do: the plug-in must compose them another way");
    }
    for (SurfaceKind kind : kSurfaceKinds) {
      for (D3DFORMAT format : SELFTEST_FORMATS) {
        // False means a fault and nothing else, so no further hook is called after it.
        if (!RunKindAndFormat(device, way, plugin, job, kind, format, report, fault, composed)) {
          return StepOutcome::kFaulted;
        }
      }
    }
  }
  // Reached with failed cases too; those are found in the report and not in this outcome.
  return StepOutcome::kContinue;
}
