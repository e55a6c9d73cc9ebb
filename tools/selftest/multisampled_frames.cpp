/*
 * Runs the plug-in's hook on eye surfaces of which at least one is multisampled, and compares the
 * result with a reference frame. For each sample type offered, one device is made and each pair
 * goes through its counting wrapper, then through its refusing one. A check fills the surfaces,
 * reads them back, calls the hook under a call watch and reads them again. Surfaces that cannot be
 * made or filled give a note, and a wrong result gives a failure, both with the run going on; only
 * a fault in the hook ends the step.
 */
#include "tools/selftest/multisampled_frames.h"

#include <vector>

#include "tools/selftest/own_log.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/refusing_device.h"
#include "tools/selftest/surface_kinds.h"

namespace {

// A device of its own whose back buffer is the frame's size with one
// multisample type, and its two wrappers.
struct MultisampledDevice {
  IDirect3DDevice8* device = nullptr;
  IDirect3DDevice8* counting = nullptr;
  IDirect3DDevice8* refusing = nullptr;
  HWND window = nullptr;
};

// The wrappers go before the device they were made from, and the window last, as the device
// presents to it. The null checks let this run on a device that was only partly made, and the
// reset at the end leaves nothing for a second call to release.
void ReleaseMultisampledDevice(MultisampledDevice* d) {
  if (d->refusing != nullptr) d->refusing->Release();
  if (d->counting != nullptr) d->counting->Release();
  if (d->device != nullptr) d->device->Release();
  if (d->window != nullptr) DestroyWindow(d->window);
  *d = MultisampledDevice{};
}

// On failure whatever was already made stays in `d`, so the caller has to release it then too.
HRESULT CreateMultisampledDevice(const Device& main, const FrameJob& job, D3DMULTISAMPLE_TYPE type,
                                 MultisampledDevice* d) {
  // The window is never shown and its size does not matter: the back buffer takes the frame's size
  // from the parameters below.
  d->window = CreateWindowA("STATIC", "zqk-selftest", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  if (d->window == nullptr) return E_FAIL;
  D3DPRESENT_PARAMETERS present{};
  present.BackBufferWidth = job.width;
  present.BackBufferHeight = job.height;
  present.BackBufferFormat = main.desktopFormat;
  present.BackBufferCount = 1;
  present.MultiSampleType = type;
  // Direct3D 8 allows a multisampled back buffer only with the discard swap effect.
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = d->window;
  present.Windowed = TRUE;
  const HRESULT status =
      main.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, d->window,
                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &d->device);
  if (FAILED(status)) {
    d->device = nullptr;
    return status;
  }
  d->counting = CreateCountingDevice(d->device);
  d->refusing = CreateSameSurfaceRefusingDevice(d->device);
  // Both wrappers are tried before the test, so one may exist when the other does not; the release
  // handles each by itself.
  return d->counting != nullptr && d->refusing != nullptr ? D3D_OK : E_OUTOFMEMORY;
}

enum class EyeKind { kMultisampledRenderTarget, kMultisampledBackBuffer, kRenderTarget };

// "multisampled-render-target(4)", "render-target": a kind and, for a
// multisampled one, its samples.
std::string EyeKindName(EyeKind kind, D3DMULTISAMPLE_TYPE type) {
  switch (kind) {
    case EyeKind::kMultisampledRenderTarget:
      return Format("multisampled-render-target(%d)", int(type));
    case EyeKind::kMultisampledBackBuffer:
      return Format("multisampled-back-buffer(%d)", int(type));
    case EyeKind::kRenderTarget:
      return "render-target";
  }
  return "?";
}

// A surface of `kind` on `d`; the back buffer is its own.
HRESULT CreateEye(const MultisampledDevice& d, EyeKind kind, D3DFORMAT format,
                  D3DMULTISAMPLE_TYPE type, const FrameJob& job, IDirect3DSurface8** out) {
  *out = nullptr;
  // In each case the caller ends up with one reference to release: GetBackBuffer adds one, just as
  // making a surface does. The back buffer's format and samples were fixed when the device was
  // made, so `format` and `type` play no part there.
  switch (kind) {
    case EyeKind::kMultisampledRenderTarget:
      return d.device->CreateRenderTarget(job.width, job.height, format, type, FALSE, out);
    case EyeKind::kMultisampledBackBuffer:
      return d.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, out);
    case EyeKind::kRenderTarget:
      return d.device->CreateRenderTarget(job.width, job.height, format, D3DMULTISAMPLE_NONE, FALSE,
                                          out);
  }
  return D3DERR_INVALIDCALL;
}

struct EyePair {
  EyeKind first;
  EyeKind second;
  bool sideBySide;  // one surface, the eyes side by side, through ZQK_DD8PreDisplayRect
};

// Each pair has at least one multisampled eye. A device here has a single back buffer, so it is
// the first eye or, side by side, both. The mixed pairs come in both orders, as only the first
// surface receives the composed frame. For a side-by-side pair `second` is not used.
constexpr EyePair kPairs[] = {
    {EyeKind::kMultisampledRenderTarget, EyeKind::kMultisampledRenderTarget, false},
    {EyeKind::kMultisampledRenderTarget, EyeKind::kMultisampledRenderTarget, true},
    {EyeKind::kMultisampledBackBuffer, EyeKind::kMultisampledRenderTarget, false},
    {EyeKind::kMultisampledBackBuffer, EyeKind::kMultisampledBackBuffer, true},
    {EyeKind::kMultisampledRenderTarget, EyeKind::kRenderTarget, false},
    {EyeKind::kRenderTarget, EyeKind::kMultisampledRenderTarget, false},
};

// Gives -1 when no row differs; the 64-bit result holds any row number beside it. Bits outside the
// mask do not count: with a mask of 0x00FFFFFF, 0x00102030 and 0xFF102030 are equal.
int64_t FirstDifferentRow(const SurfaceImage& a, const SurfaceImage& b, const FrameJob& job,
                          uint32_t colourBits) {
  for (uint32_t y = 0; y < job.height; ++y) {
    for (uint32_t x = 0; x < job.width; ++x) {
      if (((PixelAt(a, x, y) ^ PixelAt(b, x, y)) & colourBits) != 0) return y;
    }
  }
  return -1;
}

// One frame of one pair through one device. False when the hook faulted.
bool CheckPair(const MultisampledDevice& d, bool refusing, const Plugin& plugin,
               const FrameJob& job, const EyePair& pair, D3DFORMAT format, D3DMULTISAMPLE_TYPE type,
               Report* report, HookFault* fault) {
  // The surfaces are made, filled and read through d.device; the hook is handed this wrapper
  // instead.
  IDirect3DDevice8* way = refusing ? d.refusing : d.counting;
  const std::string label = Format(
      "frame %s + %s %s %ux%u %s %s", EyeKindName(pair.first, type).c_str(),
      EyeKindName(pair.sideBySide ? pair.first : pair.second, type).c_str(), FormatName(format),
      job.width, job.height, pair.sideBySide ? "side-by-side" : "two-surfaces",
      refusing ? "refusing-device" : "runtime-device");
  OwnedSurface first;
  OwnedSurface second;
  HRESULT status = CreateEye(d, pair.first, format, type, job, &first.surface);
  if (SUCCEEDED(status) && !pair.sideBySide) {
    status = CreateEye(d, pair.second, format, type, job, &second.surface);
  }
  if (FAILED(status)) {
    report->Note(label + ": the device refuses these surfaces (" + StatusText(status) + ")");
    // True means no fault, so the caller goes on with the next pair.
    return true;
  }
  // Side by side, `second` stays empty and both eyes name the same surface.
  IDirect3DSurface8* other = pair.sideBySide ? first.surface : second.surface;
  std::string why;
  SurfaceImage firstBefore;
  SurfaceImage otherBefore;
  const RgbImage& firstPicture = pair.sideBySide ? *job.sideBySideCard : *job.leftCard;
  // The writes come first, then the reads. The reference is built from what the surfaces give
  // back, not from the card itself, so a change made by the format or by the multisampled surface
  // is in both pictures and does not count as a difference.
  if (!PutPixels(d.device, first.surface, EncodePicture(firstPicture, format), &why) ||
      (!pair.sideBySide &&
       !PutPixels(d.device, other, EncodePicture(*job.rightCard, format), &why)) ||
      !GetPixels(d.device, first.surface, &firstBefore, &why) ||
      !GetPixels(d.device, other, &otherBefore, &why)) {
    report->Note(label + ": cannot write or read these surfaces: " + why);
    return true;
  }
  // An odd width leaves the last column in neither half: 641 gives half = 320, the left eye 0 to
  // 320, the right eye 320 to 640, and column 640 is outside both.
  const uint32_t half = job.width / 2;
  const Rect whole{0, 0, int32_t(job.width), int32_t(job.height)};
  const Rect leftHalf{0, 0, int32_t(half), int32_t(job.height)};
  const Rect rightHalf{int32_t(half), 0, int32_t(2 * half), int32_t(job.height)};
  const Rect& frame = pair.sideBySide ? leftHalf : whole;
  const Rect& secondRect = pair.sideBySide ? rightHalf : whole;
  PlatformDevice* pd = reinterpret_cast<PlatformDevice*>(way);
  PlatformSurface* a = reinterpret_cast<PlatformSurface*>(first.surface);
  PlatformSurface* b = reinterpret_cast<PlatformSurface*>(other);
  const uint32_t slot = job.slot;
  const char* hook = pair.sideBySide ? "ZQK_DD8PreDisplayRect" : "ZQK_DD8PreDisplay";
  int32_t answer = 0;
  // The watch and the log are started only once the surfaces are filled, right before the hook,
  // and both are closed before the read-back, so they cover the hook's call alone.
  BeginCallWatch(way, first.surface);
  job.log->BeforeFrame();
  const bool called =
      pair.sideBySide
          ? CallGuarded(
                hook,
                [&] { answer = plugin.preDisplayRect(0, slot, pd, a, &frame, b, &secondRect); },
                fault)
          : CallGuarded(
                hook, [&] { answer = plugin.preDisplay(0, slot, pd, a, b); }, fault);
  // After a fault nothing is read back or compared; false makes the caller release the device and
  // end the step.
  if (!called) {
    report->Fail(label + ": " + hook + " faulted: " + DescribeFault(*fault));
    return false;
  }
  const DeviceCalls calls = EndCallWatch(way);
  // The key is built from the device, surfaces and rectangles the hook was given, with null
  // rectangles for two surfaces. A frame the log wrote no line for is matched by it to an earlier
  // one.
  const LoggedFrame logged =
      job.log->AfterFrame(LogShapeKey(way, first.surface, pair.sideBySide ? &frame : nullptr, other,
                                      pair.sideBySide ? &secondRect : nullptr),
                          answer);
  const std::string tail = DescribeLoggedCalls(logged) + "; composed " + logged.way;
  SurfaceImage after;
  SurfaceImage otherAfter;
  if (!GetPixels(d.device, first.surface, &after, &why) ||
      !GetPixels(d.device, other, &otherAfter, &why)) {
    // A failure here, where the same trouble before the call was only a note: these surfaces could
    // be read until the hook ran.
    report->Fail(label + ": cannot read the frame back: " + why + tail);
    return true;
  }
  // When the bands do not fit, the hook has to answer RESULT_REJECTED and leave the first surface
  // as it was, so the picture read before the call becomes the expected one.
  const int32_t expectedAnswer = job.bandsFit ? RESULT_OK : RESULT_REJECTED;
  const SurfaceImage expected = job.bandsFit ? ReferenceOverUnder(firstBefore, frame, otherBefore,
                                                                  secondRect, job.settings, true)
                                             : firstBefore;
  const uint32_t colourBits = FormatColourBits(format);
  const int64_t wrongRow = FirstDifferentRow(after, expected, job, colourBits);
  const std::string answered =
      Format("%s answered 0x%08lX %s", hook, static_cast<unsigned long>(answer),
             ResultCodeToString(answer));
  // The checks below do not stop at the first mismatch, so one frame can report several failures;
  // it passes only when none of them fails.
  bool good = true;
  if (answer != expectedAnswer) {
    good = false;
    report->Fail(Format("%s: %s, expected 0x%08lX %s%s", label.c_str(), answered.c_str(),
                        static_cast<unsigned long>(expectedAnswer),
                        ResultCodeToString(expectedAnswer), tail.c_str()));
  }
  if (wrongRow >= 0) {
    good = false;
    report->Fail(Format("%s: row %u of %u differs from the reference frame%s", label.c_str(),
                        uint32_t(wrongRow), job.height, tail.c_str()));
  }
  // Only a separate second surface is compared with its earlier picture. Side by side, the right
  // eye lies in the surface the reference comparison has already covered.
  if (!pair.sideBySide && FirstDifferentRow(otherAfter, otherBefore, job, colourBits) >= 0) {
    good = false;
    report->Fail(label + ": the second (right-eye) surface changed" + tail);
  }
  // Surfaces the hook makes for a frame have to be given back by the time it returns, even when
  // the picture is right.
  if (calls.madeStillHeld > 0) {
    good = false;
    report->Fail(
        Format("%s: %u of the surfaces made during the call still held after %s "
               "returned%s",
               label.c_str(), calls.madeStillHeld, hook, tail.c_str()));
  }
  if (good) {
    report->Pass(Format("%s: all %u rows match the reference frame; %s%s", label.c_str(),
                        job.height, answered.c_str(), tail.c_str()));
  }
  return true;
}

}  // namespace

StepOutcome CheckMultisampledFrames(const Device& device, const Plugin& plugin, const FrameJob& job,
                                    Report* report, HookFault* fault) {
  const D3DFORMAT format = device.desktopFormat;
  std::vector<D3DMULTISAMPLE_TYPE> offered;
  // The enumeration's values from 2 to 16 are the sample counts themselves, so the loop variable
  // converts directly. TRUE asks about windowed use, which is how the devices are made.
  for (int type = 2; type <= 16; ++type) {
    if (SUCCEEDED(device.d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format,
                                                         TRUE, D3DMULTISAMPLE_TYPE(type)))) {
      offered.push_back(D3DMULTISAMPLE_TYPE(type));
    }
  }
  if (offered.empty()) {
    report->Note(
        Format("multisampled: not tried, the device offers no multisample type for "
               "windowed %s surfaces",
               FormatName(format)));
    return StepOutcome::kContinue;
  }
  std::string types;
  for (D3DMULTISAMPLE_TYPE type : offered)
    types += Format("%s%d", types.empty() ? "" : ", ", int(type));
  report->Note(
      Format("multisampled: the device offers %s samples for windowed %s surfaces; each "
             "type's back buffer is that of a device of its own",
             types.c_str(), FormatName(format)));
  for (D3DMULTISAMPLE_TYPE type : offered) {
    // A back buffer's sample type is set when its device is made, so each type needs a device of
    // its own.
    MultisampledDevice d;
    const HRESULT status = CreateMultisampledDevice(device, job, type, &d);
    if (FAILED(status)) {
      report->Note(Format("multisampled %d: no device with a %d-sample back buffer (%s)", int(type),
                          int(type), StatusText(status).c_str()));
      // Creation may have stopped after the window or the device was made, so the rest is released
      // before the next type is tried.
      ReleaseMultisampledDevice(&d);
      continue;
    }
    bool ok = true;
    for (bool refusing : {false, true}) {
      for (const EyePair& pair : kPairs) {
        // Once a pair has faulted, the remaining rounds of both loops pass without calling the
        // hook again, and control still reaches the release below.
        if (ok) ok = CheckPair(d, refusing, plugin, job, pair, format, type, report, fault);
      }
    }
    ReleaseMultisampledDevice(&d);
    // Tested after the release, so the device and its window are gone on this path too; `fault`
    // was filled by the guarded call.
    if (!ok) return StepOutcome::kFaulted;
  }
  return StepOutcome::kContinue;
}
