// zqk_copy_growth: the smallest program that shows what a runtime keeps
// per copy from a plain render target into a multisampled one, with no
// plug-in loaded. Each round copies one row from a plain render target into
// a 4-sample render target, then waits for the device by reading a plain
// render target back into system memory (as a frame's check does), and with
// --present presents, as a host does after each frame. The committed
// private memory is printed every --every rounds after a warm-up.
#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "tests/win32/soak/process_usage.h"
#include "tools/common/option_text.h"
#include "tools/selftest/d3d_status.h"
#include "zqk_version.h"

namespace {

// One side for all three surfaces, and the same format too, so the whole-surface copy in each
// round can pass null rectangles.
constexpr UINT kSide = 64;

const char* const kUsage =
    "usage: zqk_copy_growth [--rounds N] [--every N] [--present] [--plain-target]\n"
    "Copies one row from a plain render target into a 4-sample render target\n"
    "each round and prints the committed private memory every N rounds.\n"
    "  --rounds N      rounds after the warm-up of N/5 (default 60000)\n"
    "  --every N       rounds between two figures (default 5000)\n"
    "  --present       Present after each round, as a host does after a frame\n"
    "  --plain-target  the same copies into a plain render target instead\n"
    "  --help, --version\n"
    "Prints \"rounds R private-growth BYTES\" lines, then \"per-round BYTES\".\n"
    "Exit status: 0 done; 2 a bad command line; 4 the device refused a call.\n";

// Returns true on failure, after printing the reason, so that calls can be chained with || and the
// chain stops at the first one that fails.
bool Failed(HRESULT status, const char* what) {
  if (SUCCEEDED(status)) return false;
  std::fprintf(stderr, "zqk_copy_growth: %s failed with %s\n", what, StatusText(status).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t rounds = 60000;
  uint32_t every = 5000;
  bool present = false;
  bool plainTarget = false;
  // Arguments act in order: --help or --version ends the run with 0 as soon as it is reached, so a
  // bad argument after it goes unreported.
  for (int i = 1; i < argc; ++i) {
    OptionArgument option = SplitOptionArgument(argv[i]);
    std::string error;
    if (option.name == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option.name == "--version") {
      std::printf("zqk_copy_growth %s\n", ZQK_VERSION);
      return 0;
    }
    if (option.name == "--present") {
      present = true;
    } else if (option.name == "--plain-target") {
      plainTarget = true;
    } else if (option.name == "--rounds" || option.name == "--every") {
      // Both numbers share one parse. The lower bound of 1 matters: every is a divisor in the i %
      // every test and rounds in the per-round figure.
      uint32_t* value = option.name == "--rounds" ? &rounds : &every;
      if (!TakeOptionValue(argc, argv, &i, &option, &error) ||
          !ParseOptionNumber(option.value, 1, 100000000, value)) {
        std::fprintf(stderr, "zqk_copy_growth: %s needs a whole number\n%s", option.name.c_str(),
                     kUsage);
        return 2;
      }
    } else {
      std::fprintf(stderr, "zqk_copy_growth: unknown argument '%s'\n%s", argv[i], kUsage);
      return 2;
    }
  }

  // The window is created without WS_VISIBLE and never shown; it is there because the device needs
  // one.
  HWND window = CreateWindowA("STATIC", "zqk-copy-growth", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (window == nullptr || d3d == nullptr) {
    std::fprintf(stderr, "zqk_copy_growth: no window or no Direct3D 8\n");
    return 4;
  }
  D3DDISPLAYMODE mode{};
  d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = 64;
  parameters.BackBufferHeight = 48;
  // The surfaces below use this same display format, since CopyRects does not convert between
  // formats.
  parameters.BackBufferFormat = mode.Format;
  parameters.BackBufferCount = 1;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  IDirect3DSurface8* source = nullptr;
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* image = nullptr;
  // The sample count is all that --plain-target changes, so the two runs can be compared directly.
  const D3DMULTISAMPLE_TYPE samples = plainTarget ? D3DMULTISAMPLE_NONE : D3DMULTISAMPLE_4_SAMPLES;
  // The order matters: the later calls go through the device that the first one makes, and ||
  // skips them if it fails.
  if (Failed(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
             "CreateDevice") ||
      Failed(device->CreateRenderTarget(kSide, kSide, mode.Format, D3DMULTISAMPLE_NONE, FALSE,
                                        &source),
             "CreateRenderTarget") ||
      Failed(device->CreateRenderTarget(kSide, kSide, mode.Format, samples, FALSE, &target),
             "CreateRenderTarget") ||
      Failed(device->CreateImageSurface(kSide, kSide, mode.Format, &image), "CreateImageSurface")) {
    return 4;
  }
  // Right and bottom are exclusive, so this is row 0 at its full 64 pixels; it lands on row 5 of
  // the target.
  const RECT row{0, 0, LONG(kSide), 1};
  const POINT at{0, 5};
  // One round; false means a call failed and has already been reported.
  auto round = [&]() {
    D3DLOCKED_RECT locked{};
    if (Failed(device->CopyRects(source, &row, 1, target, &at), "CopyRects into the target") ||
        Failed(device->CopyRects(source, nullptr, 0, image, nullptr), "CopyRects read back") ||
        Failed(image->LockRect(&locked, nullptr, D3DLOCK_READONLY), "LockRect")) {
      return false;
    }
    // The pixels are not looked at, as the lock is only there for the wait. The image must be
    // unlocked before the next round copies into it.
    image->UnlockRect();
    return !present || !Failed(device->Present(nullptr, nullptr, nullptr, nullptr), "Present");
  };
  // With the default 60000 this is 12000 extra rounds; with fewer than 5 rounds there is no
  // warm-up.
  for (uint32_t i = 0; i < rounds / 5; ++i) {
    if (!round()) return 4;
  }
  // Taken after the warm-up, so that what start-up allocates does not count as growth.
  const uint64_t start = MeasureProcessUsage().committedPrivateBytes;
  int64_t growth = 0;
  for (uint32_t i = 1; i <= rounds; ++i) {
    if (!round()) return 4;
    // The last round always reports, so growth covers the full run: --rounds 12000 --every 5000
    // prints at 5000, 10000 and 12000.
    if (i % every == 0 || i == rounds) {
      // Signed, so that memory given back shows as a negative figure.
      growth = int64_t(MeasureProcessUsage().committedPrivateBytes) - int64_t(start);
      std::printf("rounds %u private-growth %" PRId64 "\n", i, growth);
      std::fflush(stdout);
    }
  }
  std::printf("per-round %.2f\n", double(growth) / double(rounds));
  image->Release();
  target->Release();
  source->Release();
  device->Release();
  d3d->Release();
  return 0;
}
