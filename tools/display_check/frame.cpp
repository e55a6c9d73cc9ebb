// One frame: both eyes drawn, the plug-in's display hook called and timed,
// in check mode the result read back and compared, the status drawn over it,
// and presented.
#include <algorithm>
#include <string>
#include <vector>

#include "compose/layout.h"
#include "tests/support/reference_frame.h"
#include "tools/common/file_io.h"
#include "tools/common/png_write.h"
#include "tools/display_check/display_check_window.h"
#include "tools/present_loop/scene.h"
#include "tools/selftest/d3d_status.h"
#include "tools/selftest/surface_kinds.h"
#include "tools/selftest/timing_stats.h"
#include "tools/slots/show.h"

namespace {

// The running median of the window covers this many frames.
constexpr size_t kTimingWindow = 600;

}  // namespace

// Builds the status text from the top down: the settings, the hook's last answer with its times,
// then message_ if there is one, and the key list while state_.help is set. DrawStatus draws the
// same list into both halves of the frame.
std::vector<std::string> DisplayCheck::StatusLines() const {
  const SlotValues& v = state_.values;
  std::vector<std::string> lines;
  // The mark (NOT WRITTEN) follows from comparing the values with onDisk_, not from a flag, so it
  // goes again when the keys bring the values back to what the slot holds.
  lines.push_back(Format("SLOT %u  %s  BANDS %s%s  %s  F1: KEYS", options_.slot,
                         EyeOrderName(v.leftOnTop), BandsText(v).c_str(),
                         v == onDisk_ ? "" : " (NOT WRITTEN)",
                         SamplesName(present_.MultiSampleType)));
  // The size test keeps end() - 600 from pointing before the start of a shorter vector. With 1000
  // times the copy holds entries 400 to 999, with 10 it holds all ten.
  std::vector<double> recent(
      times_.size() > kTimingWindow ? times_.end() - kTimingWindow : times_.begin(), times_.end());
  // An empty list prints 0.00, so Median is not asked for the middle of nothing. The cast to
  // unsigned long, 32 bits on Windows, makes a negative answer print as eight hex digits: -1 is
  // 0xFFFFFFFF.
  lines.push_back(Format("ANSWER 0x%08lX %s  PLUG-IN %.2f MS, MEDIAN %.2f MS  %s",
                         static_cast<unsigned long>(answer_), ResultCodeToString(answer_), lastMs_,
                         recent.empty() ? 0.0 : Median(recent), runtime_.c_str()));
  if (!message_.empty()) lines.push_back(message_);
  if (state_.help) {
    for (size_t i = 0; i < KEY_HELP_COUNT; ++i) {
      lines.push_back(Format("%-20s %s", KEY_HELP[i].keys, KEY_HELP[i].what));
    }
  }
  return lines;
}

// One copy of the status into each half, at the top of each image, after
// the plug-in has composed the frame.
void DisplayCheck::DrawStatus() {
  const uint32_t w = present_.BackBufferWidth;
  const uint32_t h = present_.BackBufferHeight;
  const SlotValues& v = state_.values;
  // The first term is widened, so the whole sum is made in 64 bits and very large bands cannot
  // wrap round to a number that seems to fit. When they do not fit, no layout is computed and the
  // copies start at row 0 and at h / 2.
  const bool fits = uint64_t{v.top} + v.middle + v.bottom <= h;
  uint32_t upper = 0;
  uint32_t lower = h / 2;
  if (fits) {
    const OverUnderLayout layout = ComputeOverUnderLayout(h, v.top, v.middle, v.bottom);
    upper = v.top;
    lower = layout.lowerStart;
  }
  // Whole-number scales from the frame's height: 720 gives 1 and 1, 1080 gives 2 and 1, 2160 gives
  // 4 and 2. The lower bound of 1 keeps the text visible below 540 rows. The smaller row scale
  // evens out when a top-and-bottom display stretches each half to full height.
  const uint32_t scale = std::max<uint32_t>(1, h / 540);
  const uint32_t rowScale = std::max<uint32_t>(1, scale / 2);
  const std::vector<std::string> lines = StatusLines();
  device_->BeginScene();
  DrawTextLines(device_, lines, 4 * scale, upper + 2 * rowScale, scale, rowScale, w,
                fits ? ComputeOverUnderLayout(h, v.top, v.middle, v.bottom).middleStart : h / 2);
  DrawTextLines(device_, lines, 4 * scale, lower + 2 * rowScale, scale, rowScale, w,
                fits ? ComputeOverUnderLayout(h, v.top, v.middle, v.bottom).bottomStart : h);
  device_->EndScene();
}

// Returns false when there is no back buffer or the hook faulted. A failed readback or PNG goes to
// Problem, but the frame is still presented and the result is true.
bool DisplayCheck::RenderFrame(uint32_t index, double seconds, bool compare) {
  IDirect3DSurface8* back = nullptr;
  HRESULT status = device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  if (FAILED(status)) {
    Problem("GetBackBuffer failed with " + StatusText(status));
    return false;
  }
  const uint32_t w = present_.BackBufferWidth;
  const uint32_t h = present_.BackBufferHeight;
  // The second eye first, then the first eye into the back buffer, which is
  // the render target again when the plug-in is called, as in a game.
  device_->SetRenderTarget(secondEye_, nullptr);
  device_->BeginScene();
  // Both eyes are drawn for the same `seconds`, so the moving scene shows one moment in both
  // images.
  DrawEye(device_, Eye::kRight, w, h, seconds);
  device_->EndScene();
  device_->SetRenderTarget(back, nullptr);
  device_->BeginScene();
  DrawEye(device_, Eye::kLeft, w, h, seconds);
  device_->EndScene();

  SurfaceImage firstBefore;
  SurfaceImage secondBefore;
  std::string why;
  // The eyes are copied now because the hook composes into the back buffer, which destroys the
  // first eye. If either copy fails, only this frame's comparison is dropped.
  if (compare && (!GetPixels(device_, back, &firstBefore, &why) ||
                  !GetPixels(device_, secondEye_, &secondBefore, &why))) {
    Problem(Format("frame %u: cannot read the eyes back before the hook: %s", index, why.c_str()));
    compare = false;
  }

  LARGE_INTEGER before{};
  LARGE_INTEGER after{};
  int32_t answer = 0;
  // The arguments are fetched before the clock is read, so the time covers the guarded call and
  // nothing else.
  const auto preDisplay = plugin_.preDisplay;
  const uint32_t slot = options_.slot;
  PlatformDevice* d = reinterpret_cast<PlatformDevice*>(device_);
  PlatformSurface* a = reinterpret_cast<PlatformSurface*>(back);
  PlatformSurface* b = reinterpret_cast<PlatformSurface*>(secondEye_);
  QueryPerformanceCounter(&before);
  const bool called = CallGuarded(
      "ZQK_DD8PreDisplay", [&] { answer = preDisplay(0, slot, d, a, b); }, &fault_);
  QueryPerformanceCounter(&after);
  // After a fault, answer_, lastMs_ and the lists keep what the previous frame left. The back
  // buffer's reference is given up here because the Release further down is not reached.
  if (!called) {
    back->Release();
    Problem(
        Format("frame %u: ZQK_DD8PreDisplay faulted: %s", index, DescribeFault(fault_).c_str()));
    leave_ = true;
    return false;
  }
  answer_ = answer;
  answered_ = true;
  lastMs_ = Microseconds(before, after) / 1000.0;
  times_.push_back(lastMs_);
  if (options_.check) {
    timesBySize_[Format("%ux%u %s", w, h, SamplesName(present_.MultiSampleType))].push_back(
        lastMs_);
  }
  // Outside check mode the list may grow to 2400 times and is then cut to the newest 600, so the
  // erase runs once in 1801 frames instead of on each one. Check mode keeps every time.
  if (!options_.check && times_.size() > 4 * kTimingWindow) {
    times_.erase(times_.begin(), times_.end() - kTimingWindow);
  }
  answers_.push_back(uint32_t(answer));

  if (compare) {
    SurfaceImage composed;
    if (!GetPixels(device_, back, &composed, &why)) {
      Problem(
          Format("frame %u: cannot read the frame back after the hook: %s", index, why.c_str()));
    } else {
      CompareFrame(index, firstBefore, secondBefore, composed, answer, lastMs_);
    }
  }

  // The status goes on after the comparison has read the frame, or its letters would count as
  // differences. The PNG is read after it and so shows the text.
  DrawStatus();
  // The index counts from 0: with 300 frames the picture is taken at index 299.
  if (!options_.png.empty() && options_.check && index + 1 == options_.frames) {
    SurfaceImage shown;
    std::vector<uint8_t> png;
    std::string message;
    if (!GetPixels(device_, back, &shown, &why)) {
      Problem("cannot read the last frame back for " + options_.png + ": " + why);
    } else if (EncodePng(DecodePicture(shown, w, h, present_.BackBufferFormat), &png, &message) !=
                   PNG_RESULT_OK ||
               !WriteFileReplacing(options_.png.c_str(), png, &message)) {
      Problem("cannot write " + options_.png + ": " + message);
    } else {
      report_.Note("the last frame, as presented, is in " + options_.png);
    }
  }
  // GetBackBuffer added a reference. Direct3D 8 refuses a Reset while one is still held on the
  // back buffer.
  back->Release();
  // A lost device answers Present with D3DERR_DEVICELOST; the next frame
  // waits for it.
  device_->Present(nullptr, nullptr, nullptr, nullptr);
  return true;
}
