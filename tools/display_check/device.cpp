// The Direct3D 8 device: made with the back buffer asked for, the second
// eye's render target beside it, and reset when the window's size, the
// multisampling or full screen changes or the device was lost.
#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/display_check/display_check_window.h"
#include "tools/present_loop/scene.h"
#include "tools/selftest/d3d_status.h"
#include "tools/selftest/surface_kinds.h"

// The multisampled text lives in one static buffer that the next such call overwrites, so use or
// copy it before calling again.
const char* SamplesName(D3DMULTISAMPLE_TYPE type) {
  static char text[16];
  if (type == D3DMULTISAMPLE_NONE) return "plain";
  std::snprintf(text, sizeof text, "%dx multisampled", int(type));
  return text;
}

// Builds the parameters from the current size, screen mode and sample choice, so CreateDevice and
// each Reset get whatever was last asked for.
D3DPRESENT_PARAMETERS DisplayCheck::WantedPresent() const {
  D3DPRESENT_PARAMETERS present{};
  present.BackBufferWidth = fullscreen_ ? desktop_.Width : width_;
  present.BackBufferHeight = fullscreen_ ? desktop_.Height : height_;
  present.BackBufferFormat = desktop_.Format;
  present.BackBufferCount = 1;
  // The list is empty until OpenDevice fills it; until then the answer is no multisampling.
  present.MultiSampleType =
      sampleTypes_.empty() ? D3DMULTISAMPLE_NONE : sampleTypes_[state_.sampleIndex];
  // Direct3D 8 allows a multisampled back buffer only with the discard effect.
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = window_;
  present.Windowed = fullscreen_ ? FALSE : TRUE;
  // In a window Direct3D 8 takes only a refresh rate of 0 and the default interval, so the
  // desktop's rate and the wait for one refresh apply to full screen alone.
  present.FullScreen_RefreshRateInHz = fullscreen_ ? desktop_.RefreshRate : 0;
  present.FullScreen_PresentationInterval =
      fullscreen_ ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_DEFAULT;
  return present;
}

bool DisplayCheck::OpenDevice(std::string* why) {
  // No multisampling always comes first, which is what a sampleIndex of 0 stands for.
  sampleTypes_ = {D3DMULTISAMPLE_NONE};
  // Direct3D 8 has no one-sample type, so the search starts at 2. A type must work both windowed
  // and full screen, so that switching between them can keep it.
  for (int type = 2; type <= 16; ++type) {
    const auto t = D3DMULTISAMPLE_TYPE(type);
    if (SUCCEEDED(
            d3d_->CheckDeviceMultiSampleType(adapter_, D3DDEVTYPE_HAL, desktop_.Format, TRUE, t)) &&
        SUCCEEDED(d3d_->CheckDeviceMultiSampleType(adapter_, D3DDEVTYPE_HAL, desktop_.Format, FALSE,
                                                   t))) {
      sampleTypes_.push_back(t);
    }
  }
  if (options_.samples != 0) {
    const auto wanted = D3DMULTISAMPLE_TYPE(options_.samples);
    const auto found = std::find(sampleTypes_.begin(), sampleTypes_.end(), wanted);
    if (found == sampleTypes_.end()) {
      *why = Format("the device offers no %u-sample back buffer in %s", options_.samples,
                    FormatName(desktop_.Format));
      return false;
    }
    // Keeps the place in the list, not the sample count: with none, 2 and 4 offered, 4 samples
    // give index 2.
    state_.sampleIndex = uint32_t(found - sampleTypes_.begin());
  }
  if (options_.fullscreen) SetFullscreen(true);
  present_ = WantedPresent();
  const HRESULT status = d3d_->CreateDevice(
      adapter_, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present_, &device_);
  if (FAILED(status)) {
    device_ = nullptr;
    *why = Format(
        "no Direct3D 8 HAL device with a %ux%u %s %s back buffer%s: CreateDevice failed "
        "with %s",
        present_.BackBufferWidth, present_.BackBufferHeight, FormatName(present_.BackBufferFormat),
        SamplesName(present_.MultiSampleType), fullscreen_ ? " (full screen)" : "",
        StatusText(status).c_str());
    return false;
  }
  // The device was just made with the wanted parameters, so a reset asked for before this point is
  // already met.
  resetWanted_ = false;
  PrepareSceneStates(device_);
  const HRESULT pool = CreateDefaultPool();
  if (FAILED(pool)) {
    *why = "cannot make the second eye's render target: " + StatusText(pool);
    return false;
  }
  return true;
}

HRESULT DisplayCheck::CreateDefaultPool() {
  // The second eye: a render target of the back buffer's size, format and
  // multisample type, as a stereo host draws it.
  HRESULT status = device_->CreateRenderTarget(present_.BackBufferWidth, present_.BackBufferHeight,
                                               present_.BackBufferFormat, present_.MultiSampleType,
                                               FALSE, &secondEye_);
  if (FAILED(status)) {
    secondEye_ = nullptr;
    return status;
  }
  IDirect3DSurface8* back = nullptr;
  if (SUCCEEDED(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    firstLocks_ = SurfaceLocks(back);
    // Given back at once, because a reference held on the back buffer would make the next Reset
    // fail.
    back->Release();
  }
  return D3D_OK;
}

// Clearing the pointer lets this be called again with nothing to release, as when the destructor
// follows a failed reset.
void DisplayCheck::ReleaseDefaultPool() {
  if (secondEye_ != nullptr) secondEye_->Release();
  secondEye_ = nullptr;
}

// The order matters: Reset fails while a default-pool surface such as the second eye exists, so
// that goes first and is made again afterwards at the new size and sample type.
bool DisplayCheck::ResetDevice(const std::string& reason) {
  ReleaseDefaultPool();
  // Kept in a local until Reset succeeds, so present_ goes on describing the last back buffer that
  // worked.
  D3DPRESENT_PARAMETERS present = WantedPresent();
  const HRESULT status = device_->Reset(&present);
  if (FAILED(status)) {
    resetFailed_ = true;
    Problem(Format("reset (%s) to a %ux%u %s back buffer failed with %s", reason.c_str(),
                   present.BackBufferWidth, present.BackBufferHeight,
                   SamplesName(present.MultiSampleType), StatusText(status).c_str()));
    return false;
  }
  present_ = present;
  ++resets_;
  resetFailed_ = false;
  // A Reset puts the device's states back to their defaults, so the scene's are set again.
  PrepareSceneStates(device_);
  const HRESULT pool = CreateDefaultPool();
  if (FAILED(pool)) {
    Problem("after a reset, cannot make the second eye's render target: " + StatusText(pool));
    return false;
  }
  if (options_.check) {
    report_.Pass(Format("reset (%s): a %ux%u %s %s back buffer%s", reason.c_str(),
                        present_.BackBufferWidth, present_.BackBufferHeight,
                        FormatName(present_.BackBufferFormat),
                        SamplesName(present_.MultiSampleType), fullscreen_ ? ", full screen" : ""));
  }
  message_.clear();
  UpdateTitle();
  return true;
}

// Asked before a frame is drawn. While the device is lost a wanted reset stays pending, since
// Reset cannot succeed yet; once it can, a single Reset serves both a lost device and a changed
// size, as WantedPresent reads the current wishes.
DisplayCheck::Readiness DisplayCheck::Prepare() {
  const HRESULT level = device_->TestCooperativeLevel();
  if (level == D3DERR_DEVICELOST) return Readiness::kWait;
  if (level == D3DERR_DEVICENOTRESET || resetWanted_) {
    const std::string reason =
        level == D3DERR_DEVICENOTRESET ? "the device was lost" : resetReason_;
    resetWanted_ = false;
    if (!ResetDevice(reason)) return Readiness::kFailed;
  }
  return Readiness::kReady;
}
