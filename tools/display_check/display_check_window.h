// The display check's window, device and loop as one object, whose members
// are defined by what they do: starting and running (display_check.cpp), the
// window and its title (window.cpp), the device and its resets (device.cpp),
// one frame with its status (frame.cpp), the window mode and its keys
// (window_mode.cpp), the check mode (check_mode.cpp) and the present-loop
// benchmark (bench_mode.cpp).
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/display_check/controls.h"
#include "tools/display_check/options.h"
#include "tools/display_check/pending_settings.h"
#include "tools/selftest/fault_guard.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/plugin_module.h"
#include "tools/selftest/report.h"

// "plain", or "4x multisampled".
const char* SamplesName(D3DMULTISAMPLE_TYPE type);

class DisplayCheck {
 public:
  DisplayCheck(const DisplayCheckOptions& options, FILE* out, FILE* err)
      : options_(options), report_(out), out_(out), err_(err) {}
  ~DisplayCheck();
  int Run();

 private:
  enum class Readiness { kReady, kWait, kFailed };

  bool Start(std::string* why);
  bool OpenWindow(std::string* why);
  bool OpenDevice(std::string* why);
  D3DPRESENT_PARAMETERS WantedPresent() const;
  HRESULT CreateDefaultPool();
  void ReleaseDefaultPool();
  bool ResetDevice(const std::string& reason);
  Readiness Prepare();
  bool ApplyValues();
  bool RenderFrame(uint32_t index, double seconds, bool compare);
  void CompareFrame(uint32_t index, const SurfaceImage& firstBefore,
                    const SurfaceImage& secondBefore, const SurfaceImage& after, int32_t answer,
                    double milliseconds);
  std::vector<std::string> StatusLines() const;
  void DrawStatus();
  void UpdateTitle();
  void SetFullscreen(bool fullscreen);
  void OnKey(uint32_t key, bool alt);
  void Pump();
  int RunWindow();
  int RunCheck();
  int RunBench();
  // The check and the benchmark: no keys, and the back buffer keeps the
  // size asked for.
  bool Scripted() const { return options_.check || options_.bench; }
  void LoseDeviceOnce(uint32_t index, double seconds);
  void Problem(const std::string& text);

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  DisplayCheckOptions options_;
  Report report_;
  FILE* out_;
  FILE* err_;
  Plugin plugin_;
  PendingSettings pending_;
  HookFault fault_{};
  SlotValues onDisk_{};
  ViewState state_{};
  int32_t initAnswer_ = 0;
  int32_t answer_ = 0;
  bool answered_ = false;
  double lastMs_ = 0;
  std::vector<double> times_;      // every frame's hook time, milliseconds
  std::vector<uint32_t> answers_;  // the hook's answers, one a frame
  // Check mode: the hook's times by back buffer ("1920x1080 plain").
  std::map<std::string, std::vector<double>> timesBySize_;
  std::string runtime_;
  std::string message_;  // shown in the status line (a refused write, a failed Reset)

  HWND window_ = nullptr;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  IDirect3DSurface8* secondEye_ = nullptr;  // the default pool's only resource
  UINT adapter_ = 0;
  D3DDISPLAYMODE desktop_{};
  std::vector<D3DMULTISAMPLE_TYPE> sampleTypes_;
  D3DPRESENT_PARAMETERS present_{};
  uint32_t width_ = 0;  // the back buffer's size while windowed
  uint32_t height_ = 0;
  bool fullscreen_ = false;
  RECT windowedRect_{};
  bool resetWanted_ = false;
  std::string resetReason_;
  bool firstLocks_ = false;
  bool leave_ = false;
  bool resetFailed_ = false;
  uint32_t resets_ = 0;
  uint32_t compared_ = 0;
  uint32_t lostFrames_ = 0;
};
