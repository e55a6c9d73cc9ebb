// Times the plug-in DLL on a real Direct3D 8 runtime: one ZQK_DD8PreDisplay
// on two 1920 x 1080 X8R8G8B8 image surfaces against one whole-surface
// CopyRects of the same surfaces, and prints the ratio. The composition makes
// one CopyRects call per image row; the ratio shows what that costs beside a
// single call that moves about the same bytes.
//
// Usage: zqk_dll_ratio [path of ZQK60OU_DD8.dll] [frames per sample]
#include <d3d8.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr UINT kWidth = 1920;
constexpr UINT kHeight = 1080;
constexpr int kSamples = 7;

using PreDisplayHook = int32_t(__cdecl*)(uintptr_t context, uint32_t slot, IDirect3DDevice8* device,
                                         IDirect3DSurface8* first, IDirect3DSurface8* second);

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Median over kSamples of the time one call of `step` takes, each sample
// averaging `frames` calls.
template <typename Step>
double MedianSecondsPerCall(int frames, Step step) {
  double samples[kSamples];
  step();  // warm-up: the plug-in builds its row map here
  for (double& sample : samples) {
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < frames; ++i) step();
    QueryPerformanceCounter(&end);
    sample = Seconds(start, end) / frames;
  }
  std::sort(samples, samples + kSamples);
  return samples[kSamples / 2];
}

IDirect3DDevice8* CreateDevice(IDirect3D8* d3d) {
  HWND window = CreateWindowA("STATIC", "zqk_dll_ratio", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  D3DDISPLAYMODE mode{};
  d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  D3DPRESENT_PARAMETERS present{};
  present.BackBufferWidth = 64;
  present.BackBufferHeight = 64;
  present.BackBufferFormat = mode.Format;
  present.BackBufferCount = 1;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = window;
  present.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  for (const D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
    if (SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, type, window,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device))) {
      return device;
    }
  }
  return nullptr;
}

// Fills the surface with a value per row, so the composition has rows to move.
bool FillRows(IDirect3DSurface8* surface, uint32_t eye) {
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, 0))) return false;
  for (UINT y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                            static_cast<ptrdiff_t>(locked.Pitch) * y);
    for (UINT x = 0; x < kWidth; ++x) row[x] = (eye << 31) | (y << 12) | (x & 0xFFF);
  }
  surface->UnlockRect();
  return true;
}

// The runtime may queue copies and return before they are done; locking the
// destination waits for them, so each timed call ends with a finished frame.
void WaitForCopies(IDirect3DSurface8* surface) {
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) surface->UnlockRect();
}

int Fail(const char* message) {
  std::fprintf(stderr, "zqk_dll_ratio: %s\n", message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dllPath = argc > 1 ? argv[1] : "ZQK60OU_DD8.dll";
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

  HMODULE plugin = LoadLibraryA(dllPath);
  if (plugin == nullptr) return Fail("cannot load the plug-in DLL");
  // Through void (*)(): FARPROC's own type does not match the hook's.
  const auto preDisplay = reinterpret_cast<PreDisplayHook>(
      reinterpret_cast<void (*)()>(GetProcAddress(plugin, "ZQK_DD8PreDisplay")));
  if (preDisplay == nullptr) return Fail("the DLL does not export ZQK_DD8PreDisplay");

  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (d3d == nullptr) return Fail("Direct3DCreate8 failed");
  IDirect3DDevice8* device = CreateDevice(d3d);
  if (device == nullptr) return Fail("no Direct3D 8 device");
  IDirect3DSurface8* first = nullptr;
  IDirect3DSurface8* second = nullptr;
  if (FAILED(device->CreateImageSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, &first)) ||
      FAILED(device->CreateImageSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, &second)) ||
      !FillRows(first, 0) || !FillRows(second, 1)) {
    return Fail("cannot create and fill the image surfaces");
  }

  // Slot 0 with the settings every slot starts with: the right eye on top,
  // no bands, so every row of the frame is copied.
  int32_t composeResult = 0;
  const double compose = MedianSecondsPerCall(frames, [&] {
    composeResult = preDisplay(0, 0, device, first, second);
    WaitForCopies(first);
  });
  if (composeResult != 0) return Fail("ZQK_DD8PreDisplay refused the frame");

  const RECT whole{0, 0, LONG(kWidth), LONG(kHeight)};
  const POINT origin{0, 0};
  HRESULT copyResult = D3D_OK;
  const double copy = MedianSecondsPerCall(frames, [&] {
    copyResult = device->CopyRects(second, &whole, 1, first, &origin);
    WaitForCopies(first);
  });
  if (FAILED(copyResult)) return Fail("the whole-surface CopyRects failed");

  std::printf("| case | median (us) | x CopyRects |\n|---|---:|---:|\n");
  std::printf("| CopyRects, whole %ux%u surface | %.1f | 1.00 |\n", kWidth, kHeight, copy * 1e6);
  std::printf("| ZQK_DD8PreDisplay, %ux%u, no bands | %.1f | %.2f |\n", kWidth, kHeight,
              compose * 1e6, compose / copy);

  second->Release();
  first->Release();
  device->Release();
  d3d->Release();
  FreeLibrary(plugin);
  return 0;
}
