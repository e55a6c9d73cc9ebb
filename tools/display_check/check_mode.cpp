// The check mode: the loop with no keys, scripted changes of the values, the
// window's size and the focus, and every frame read back and compared with
// the frame it must be.
#include <algorithm>
#include <string>
#include <vector>

#include "compose/layout.h"
#include "tests/support/reference_frame.h"
#include "tools/display_check/display_check_window.h"
#include "tools/present_loop/scene.h"
#include "tools/selftest/d3d_status.h"
#include "tools/selftest/surface_kinds.h"
#include "tools/selftest/timing_stats.h"
#include "tools/slots/show.h"
#include "tools/slots/slot_key.h"

namespace {

// Row `r` of a frame composed with `values`, in words.
std::string FramePart(uint32_t height, const SlotValues& v, uint32_t r) {
  // Called only for bands that fit the height. The tests run from the top down, so each needs just
  // the lower edge of its part; with a top band of 0 no row passes the first.
  const OverUnderLayout layout = ComputeOverUnderLayout(height, v.top, v.middle, v.bottom);
  if (r < v.top) return "in the top band";
  if (r < layout.middleStart) return "in the upper image";
  if (r < layout.lowerStart) return "in the middle band";
  if (r < layout.bottomStart) return "in the lower image";
  return "in the bottom band";
}

// Searches row by row from the top and left to right within a row, and stops at the first
// difference. `column` is written only then; when the images agree the answer is -1, which the
// signed 64-bit type keeps apart from every possible row.
int64_t FirstDifferentRow(const SurfaceImage& a, const SurfaceImage& b, uint32_t width,
                          uint32_t height, uint32_t colourBits, uint32_t* column) {
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // The exclusive or leaves the bits that differ, and the mask drops those that carry no
      // colour: under a mask of 0xFFFFFF, 0xFF102030 and 0x00102030 differ by 0xFF000000, which
      // masks to 0, so they count as equal.
      if (((PixelAt(a, x, y) ^ PixelAt(b, x, y)) & colourBits) != 0) {
        *column = x;
        return y;
      }
    }
  }
  return -1;
}

}  // namespace

// Works out from the two images taken before the call what the hook must answer and what the back
// buffer must hold, then checks both. The two checks are separate, so one frame can report two
// failures, but it passes only once and only when both hold.
void DisplayCheck::CompareFrame(uint32_t index, const SurfaceImage& firstBefore,
                                const SurfaceImage& secondBefore, const SurfaceImage& after,
                                int32_t answer, double milliseconds) {
  // Counted before the verdict, so a frame that fails still counts as one that ran when RunCheck
  // looks for missing frames.
  ++compared_;
  const uint32_t w = present_.BackBufferWidth;
  const uint32_t h = present_.BackBufferHeight;
  const SlotValues& v = state_.values;
  const FrameSettings settings{v.leftOnTop, v.top, v.middle, v.bottom};
  // Added in 64 bits because three 32-bit band heights can wrap: 4294967295 + 1 + 0 would come to
  // 0 and seem to fit. Bands that do not fit must be answered with RESULT_REJECTED.
  const bool fits = uint64_t{v.top} + v.middle + v.bottom <= h;
  // Where the back buffer does not lock and the plug-in found no way to
  // paint the bands, they keep their rows and the frame answers
  // RESULT_LOCK_FAILED.
  const bool anyBand = v.top > 0 || v.middle > 0 || v.bottom > 0;
  // The failed lock is accepted only where the back buffer really does not lock and there is a
  // band to paint. If the plug-in painted the bands some other way and answered RESULT_OK, this is
  // false and the bands are compared like the rest.
  const bool bandsKept = fits && !firstLocks_ && anyBand && answer == RESULT_LOCK_FAILED;
  const int32_t expectedAnswer = !fits       ? RESULT_REJECTED
                                 : bandsKept ? RESULT_LOCK_FAILED
                                             : RESULT_OK;
  const Rect whole{0, 0, int32_t(w), int32_t(h)};
  // The model is composed from the images as they were before the hook, as the back buffer is both
  // its input and its output. A rejected frame must come out exactly as it went in.
  const SurfaceImage expected =
      fits ? ReferenceOverUnder(firstBefore, whole, secondBefore, whole, settings, !bandsKept)
           : firstBefore;
  const std::string label =
      Format("frame %u %ux%u %s, %s, bands %s", index, w, h, SamplesName(present_.MultiSampleType),
             EyeOrderName(v.leftOnTop), BandsText(v).c_str());
  const std::string answered =
      Format("ZQK_DD8PreDisplay answered 0x%08lX %s in %.3f ms", static_cast<unsigned long>(answer),
             ResultCodeToString(answer), milliseconds);
  bool good = true;
  if (answer != expectedAnswer) {
    good = false;
    report_.Fail(Format("%s: %s, expected 0x%08lX %s", label.c_str(), answered.c_str(),
                        static_cast<unsigned long>(expectedAnswer),
                        ResultCodeToString(expectedAnswer)));
  }
  const uint32_t colourBits = FormatColourBits(present_.BackBufferFormat);
  uint32_t column = 0;
  // Only the first wrong pixel is reported; its row tells FramePart which band or image to name.
  const int64_t wrong = FirstDifferentRow(after, expected, w, h, colourBits, &column);
  if (wrong >= 0) {
    good = false;
    const uint32_t r = uint32_t(wrong);
    report_.Fail(Format(
        "%s: row %u of %u (%s) is wrong from column %u: holds 0x%06lX, expected "
        "0x%06lX; %s",
        label.c_str(), r, h,
        fits ? FramePart(h, v, r).c_str() : "of a frame that must stay as it was", column,
        static_cast<unsigned long>(PixelAt(after, column, r) & colourBits),
        static_cast<unsigned long>(PixelAt(expected, column, r) & colourBits), answered.c_str()));
  }
  if (good) {
    report_.Pass(Format("%s: all %u rows match the frame model%s; %s", label.c_str(), h,
                        bandsKept ? " (bands unpainted: the back buffer does not lock)" : "",
                        answered.c_str()));
  }
}

// Takes the focus away as another program would, calls the hook while the
// device is lost, gives the focus back and waits for the device to be
// reset. A runtime that keeps a windowed device on focus loss gets a Reset
// all the same.
void DisplayCheck::LoseDeviceOnce(uint32_t index, double seconds) {
  // SendMessageW returns only after the window procedure has handled the message, so the device's
  // level is asked after the focus change, not before it.
  SendMessageW(window_, WM_ACTIVATEAPP, FALSE, 0);
  Pump();
  HRESULT level = device_->TestCooperativeLevel();
  if (level == D3DERR_DEVICELOST) {
    // The host goes on presenting while the device is lost; the plug-in
    // must answer and leave nothing behind.
    IDirect3DSurface8* back = nullptr;
    int32_t answer = 0;
    // GetBackBuffer adds a reference. It is given back on both ways out, since a back buffer still
    // referenced makes the later Reset fail.
    if (SUCCEEDED(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
      const auto preDisplay = plugin_.preDisplay;
      const uint32_t slot = options_.slot;
      PlatformDevice* d = reinterpret_cast<PlatformDevice*>(device_);
      PlatformSurface* a = reinterpret_cast<PlatformSurface*>(back);
      PlatformSurface* b = reinterpret_cast<PlatformSurface*>(secondEye_);
      if (!CallGuarded(
              "ZQK_DD8PreDisplay", [&] { answer = preDisplay(0, slot, d, a, b); }, &fault_)) {
        back->Release();
        Problem(Format("frame %u: ZQK_DD8PreDisplay faulted on a lost device: %s", index,
                       DescribeFault(fault_).c_str()));
        // Ends the loop in RunCheck: after a fault the plug-in is not called for another frame.
        leave_ = true;
        return;
      }
      back->Release();
      // A call on the lost device has no picture to compare, so it is counted apart from the
      // composed frames, while its answer joins the same tally.
      ++lostFrames_;
      answers_.push_back(uint32_t(answer));
    }
    report_.Pass(
        Format("frame %u: the device was lost on focus loss; ZQK_DD8PreDisplay "
               "answered 0x%08lX %s on the lost device",
               index, static_cast<unsigned long>(answer), ResultCodeToString(answer)));
    SendMessageW(window_, WM_ACTIVATEAPP, TRUE, 0);
    SetForegroundWindow(window_);
    // Waits about two seconds at most, 200 rounds of 10 ms, and pumps in each round so that the
    // window gets its activation messages.
    for (int i = 0; i < 200; ++i) {
      Pump();
      level = device_->TestCooperativeLevel();
      if (level != D3DERR_DEVICELOST) break;
      Sleep(10);
    }
    if (level == D3DERR_DEVICELOST) {
      Problem("the device stayed lost after the window was activated again");
      return;
    }
    // Any level other than "not reset" means there is nothing to restore here, so the run goes on
    // with the device as it is.
    if (level != D3DERR_DEVICENOTRESET) {
      report_.Note("the device came back without a Reset (" + StatusText(level) + ")");
      return;
    }
    // A Reset that fails reaches RunCheck through resetFailed_, which ends the loop there.
    ResetDevice("the device was lost");
  } else {
    report_.Note(
        Format("frame %u: the device was not lost on focus loss (%s: this runtime "
               "keeps a %s device); a Reset with the same parameters instead",
               index, StatusText(level).c_str(), fullscreen_ ? "full-screen" : "windowed"));
    ResetDevice("with the same parameters");
  }
  (void)seconds;
}

// Runs the scripted frames, each going through input, resize or focus loss, Prepare and
// RenderFrame in that order, so that a change made at a frame already shows in that frame. Most
// ways out of the loop are breaks, which still reach the tallies, the look at the slot on disk and
// the summary below.
int DisplayCheck::RunCheck() {
  const uint32_t n = options_.frames;
  // The keys a user would press, each at its frame: the values change four
  // times, every band and the eye order among them.
  struct Press {
    uint32_t frame;
    uint32_t key;
    bool shift;
  };
  // For 60 frames the presses fall at frames 12, 24, 36 and 48, clear of the resize at 20 and the
  // focus loss at 30. Presses that share a frame are applied in the order listed, before it is
  // drawn.
  std::vector<Press> presses = {{n / 5, KEY_SPACE, false},       {2 * n / 5, KEY_F3, false},
                                {3 * n / 5, KEY_SPACE, false},   {3 * n / 5, KEY_F4, false},
                                {4 * n / 5, KEY_PAGE_UP, false}, {4 * n / 5, KEY_PAGE_UP, false},
                                {4 * n / 5, KEY_HOME, true}};
  const uint32_t resizeAt = n / 3;
  const uint32_t loseAt = n / 2;
  report_.Note(
      Format("check: slot %u, %u frames on a %ux%u %s %s back buffer%s; %s; the slot on "
             "disk: %s, bands %s",
             options_.slot, n, present_.BackBufferWidth, present_.BackBufferHeight,
             FormatName(present_.BackBufferFormat), SamplesName(present_.MultiSampleType),
             fullscreen_ ? ", full screen" : "", runtime_.c_str(), EyeOrderName(onDisk_.leftOnTop),
             BandsText(onDisk_).c_str()));
  D3DADAPTER_IDENTIFIER8 identifier{};
  if (SUCCEEDED(d3d_->GetAdapterIdentifier(adapter_, 0, &identifier))) {
    report_.Note(Format("adapter %u \"%s\", driver %s", adapter_ + 1, identifier.Description,
                        identifier.Driver));
  }
  for (uint32_t frame = 0; frame < n && !leave_; ++frame) {
    Pump();
    for (const Press& press : presses) {
      // Frame 0 takes no press, so the first picture always shows the slot's own values. In a run
      // of 4 frames the first press, at 4 / 5 = 0, is therefore left out.
      if (press.frame != frame || frame == 0) continue;
      const SlotValues was = state_.values;
      ApplyKey(&state_, press.key, press.shift, false, uint32_t(sampleTypes_.size()));
      // The values before and after decide, not the action ApplyKey returns: a key that changes
      // nothing does not make the plug-in read its settings again.
      if (!(was == state_.values) && !ApplyValues()) return DISPLAY_CHECK_EXIT_FAILED;
    }
    if (frame == resizeAt && frame > 0) {
      if (fullscreen_) {
        report_.Note("no resize: the device is full screen");
      } else {
        // Three quarters of the size asked for, made even by clearing the lowest bit and never
        // below 64: 1000x562 gives 750 and 421, so 750x420.
        width_ = std::max<uint32_t>(64, (options_.width * 3 / 4) & ~1u);
        height_ = std::max<uint32_t>(64, (options_.height * 3 / 4) & ~1u);
        // AdjustWindowRect widens the wanted inside by the frame and title, moving left and top
        // below 0; the differences are then the full outer size.
        RECT outer{0, 0, LONG(width_), LONG(height_)};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        // Only asks for the reset; Prepare carries it out further down, so this same frame is
        // composed and compared at the new size.
        resetWanted_ = true;
        resetReason_ = Format("the window was resized to %ux%u", width_, height_);
      }
    }
    if (frame == loseAt && frame > 0) {
      LoseDeviceOnce(frame, frame / 60.0);
      if (resetFailed_ || leave_) break;
    }
    Readiness ready = Prepare();
    // Only a lost device is worth waiting for, again about two seconds; a failed reset leaves the
    // wait at once.
    for (int i = 0; ready == Readiness::kWait && i < 200; ++i) {
      Sleep(10);
      Pump();
      ready = Prepare();
    }
    if (ready != Readiness::kReady) {
      // The failed case has been reported by ResetDevice, so only running out of time needs a
      // message here.
      if (ready == Readiness::kWait) Problem(Format("frame %u: the device stayed lost", frame));
      break;
    }
    // The scene's time follows from the frame number at 60 a second, not from a clock: frame 90 is
    // at 1.5 seconds however long the frames before it took.
    if (!RenderFrame(frame, frame / 60.0, true)) break;
  }

  // What the run came to.
  std::vector<uint32_t> kinds = answers_;
  // These codes are unsigned, so those with the top bit set are listed last.
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  std::string tally;
  for (uint32_t kind : kinds) {
    tally += Format("%s%ld x 0x%08lX %s", tally.empty() ? "" : ", ",
                    long(std::count(answers_.begin(), answers_.end(), kind)),
                    static_cast<unsigned long>(kind), ResultCodeToString(int32_t(kind)));
  }
  report_.Note(
      Format("frames: %u composed and compared, %u on a lost device, %u resets; answers: "
             "%s",
             compared_, lostFrames_, resets_, tally.empty() ? "none" : tally.c_str()));
  for (const auto& [size, times] : timesBySize_) {
    // `low` and `high` are iterators that are read below, so each size's list must hold at least
    // one time.
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    report_.Note(
        Format("the plug-in's time per frame at %s: median %.3f ms, fastest %.3f ms, "
               "slowest %.3f ms over %u frames",
               size.c_str(), Median(times), *low, *high, unsigned(times.size())));
  }
  // Reads the slot afresh and compares it with what Start read, which shows whether trying the
  // values out wrote anything to it.
  const SlotNumbers after = ReadSlotNumbers(options_.slot);
  const SlotValues afterValues{after.value[0], after.value[1], after.value[2], after.value[3]};
  if (afterValues == onDisk_) {
    report_.Pass(
        Format("slot %u on disk unchanged (%s, bands %s): the values tried reached the "
               "plug-in only",
               options_.slot, EyeOrderName(onDisk_.leftOnTop), BandsText(onDisk_).c_str()));
  } else {
    report_.Fail(Format("slot %u on disk changed to %s, bands %s", options_.slot,
                        EyeOrderName(afterValues.leftOnTop), BandsText(afterValues).c_str()));
  }
  // Catches a run cut short with nothing reported, such as one ended by leave_; where a failure
  // stands already, it explains the missing frames.
  if (compared_ + lostFrames_ < n && !report_.failed()) {
    report_.Fail(Format("only %u of %u frames ran", compared_ + lostFrames_, n));
  }
  report_.Summary();
  return report_.failed() == 0 ? DISPLAY_CHECK_EXIT_PASSED : DISPLAY_CHECK_EXIT_FAILED;
}
