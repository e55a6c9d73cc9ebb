// What the Windows tests share: the plug-in loaded from its DLL with every
// hook resolved, one real Direct3D 8 device, image surfaces with patterned
// memory and their snapshots, slot settings written to the real registry, and
// paths between UTF-8 and UTF-16.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hooks/hooks.h"
#include "tests/support/reference_frame.h"

constexpr int kHookCount = 16;

// The plug-in module and its hooks, resolved by name.
struct Plugin {
  HMODULE module;
  decltype(&ZQK_DD8PostInitialize) postInitialize;
  decltype(&ZQK_DD8PostInitializeEx) postInitializeEx;
  decltype(&ZQK_DD8PreQueue) preQueue;
  decltype(&ZQK_DD8PreDisplay) preDisplay;
  decltype(&ZQK_DD8PreDisplayRect) preDisplayRect;
};

// Export names in ordinal order: kHookNames[i] has ordinal i + 1.
extern const char* const kHookNames[kHookCount];

// Loads ZQK60OU_DD8.dll from the program's directory once per process.
// Fails the calling test when the module or a hook is missing.
const Plugin& LoadPlugin();

// A HAL device on a new hidden window, with a `width` x `height` back buffer
// in the screen's format, `samples` samples a pixel, the present `flags` and
// the D3DCREATE_* `behavior`; null when Direct3D refuses. `parameters`
// receives what it was created with, for Reset.
IDirect3DDevice8* CreateHiddenWindowDevice(UINT width, UINT height, DWORD flags,
                                           D3DPRESENT_PARAMETERS* parameters,
                                           D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE,
                                           DWORD behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING);

// A device on a hidden window, created once per process (null when Direct3D
// refuses). Its back buffer is kBackBufferWidth x kBackBufferHeight in the
// screen's format.
constexpr UINT kBackBufferWidth = 64;
constexpr UINT kBackBufferHeight = 48;
IDirect3DDevice8* TestDevice();

inline PlatformDevice* AsDevice(IDirect3DDevice8* device) {
  return reinterpret_cast<PlatformDevice*>(device);
}
inline PlatformSurface* AsSurface(IDirect3DSurface8* surface) {
  return reinterpret_cast<PlatformSurface*>(surface);
}

// An image surface of the device; null when the runtime refuses.
IDirect3DSurface8* CreateImage(D3DFORMAT format, UINT width, UINT height);

// Bytes one pixel occupies in memory for the thirteen formats the plug-in
// handles.
uint32_t StorageBytesPerPixel(D3DFORMAT format);

// Fills every byte the lock exposes, row padding included, from a hash of
// (seed, offset).
void FillPattern(IDirect3DSurface8* surface, uint32_t seed);

// A copy of the locked memory: `pitch` x height bytes.
SurfaceImage Snapshot(IDirect3DSurface8* surface);

// First row whose first `rowBytes` bytes differ (every byte of the pitch when
// `rowBytes` is 0); -1 when the images agree.
int64_t FirstDifferentRow(const SurfaceImage& actual, const SurfaceImage& expected,
                          size_t rowBytes = 0);

// The registry key of a slot's settings, below HKEY_LOCAL_MACHINE.
std::string SlotKeyPath(uint32_t slot);

// Registry writes with the real advapi32; each fails the calling test on error.
void SetRegistryValue(const std::string& path, const std::string& name, DWORD type,
                      const void* data, DWORD size);
void SetRegistryDword(const std::string& path, const std::string& name, DWORD value);
void DeleteRegistryValue(const std::string& path, const std::string& name);
void DeleteRegistryKey(const std::string& path);

// The value names of a key in the order RegEnumValueA gives them.
std::vector<std::string> EnumeratedNames(const std::string& path);

// Writes the four settings into the slot's key and initialises the slot
// through the plug-in; fails the calling test if the hook does not return 0.
void ConfigureSlot(uint32_t slot, const FrameSettings& settings);

// UTF-8 text as UTF-16 and back, for paths the wide functions take.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& wide);
