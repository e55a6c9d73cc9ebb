/*
 * Connects the tests to the real plug-in, Direct3D 8 and the registry. LoadPlugin and TestDevice
 * each keep one process-wide object, made on first use, and the surface helpers build on that
 * device or on a surface passed in. ConfigureSlot ties the registry helpers to the plug-in: it
 * rewrites a slot's key and then runs the initialising hook. Problems are mostly reported as
 * failures of the running test, so the helpers belong inside one.
 */
#include "tests/win32/win32_support.h"

#include <gtest/gtest.h>

#include <cstring>

const char* const kHookNames[kHookCount] = {
    "ZQK_DD8PostInitialize",  "ZQK_DD8PreDeinitialize",   "ZQK_DD8PreStart",
    "ZQK_DD8PostStart",       "ZQK_DD8PreQueue",          "ZQK_DD8PostQueue",
    "ZQK_DD8PreDisplay",      "ZQK_DD8PostDisplay",       "ZQK_DD8PrePause",
    "ZQK_DD8PostPause",       "ZQK_DD8Configure",         "ZQK_DD8InterlaceStart",
    "ZQK_DD8InterlaceStop",   "ZQK_DD8InterlaceReversed", "ZQK_DD8PreDisplayRect",
    "ZQK_DD8PostInitializeEx"};

// A missing export fails the test, but the assertion leaves only this function, so LoadInto goes
// on and reports each further missing name too.
template <typename Function>
static void Resolve(HMODULE module, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  ASSERT_NE(*function, nullptr) << name;
}

static void LoadInto(Plugin* plugin) {
  plugin->module = LoadLibraryA("ZQK60OU_DD8.dll");
  // Returning here leaves the hook pointers null, so a caller cannot use them after this failure.
  ASSERT_NE(plugin->module, nullptr) << "LoadLibrary error " << GetLastError();
  Resolve(plugin->module, "ZQK_DD8PostInitialize", &plugin->postInitialize);
  Resolve(plugin->module, "ZQK_DD8PostInitializeEx", &plugin->postInitializeEx);
  Resolve(plugin->module, "ZQK_DD8PreQueue", &plugin->preQueue);
  Resolve(plugin->module, "ZQK_DD8PreDisplay", &plugin->preDisplay);
  Resolve(plugin->module, "ZQK_DD8PreDisplayRect", &plugin->preDisplayRect);
}

const Plugin& LoadPlugin() {
  static Plugin plugin{};
  // preDisplayRect is resolved last, so it stands for a finished load. While it is null, each call
  // tries again and the failure shows in that test as well.
  if (plugin.preDisplayRect == nullptr) LoadInto(&plugin);
  return plugin;
}

// The window is created without WS_VISIBLE and is never shown; the device only needs it as a
// target to present to.
IDirect3DDevice8* CreateHiddenWindowDevice(UINT width, UINT height, DWORD flags,
                                           D3DPRESENT_PARAMETERS* parameters,
                                           D3DMULTISAMPLE_TYPE samples, DWORD behavior) {
  HWND window = CreateWindowA("STATIC", "zqk", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  // On this path parameters is left unwritten; after a refused CreateDevice it holds what was
  // asked for.
  if (window == nullptr || d3d == nullptr) return nullptr;
  D3DDISPLAYMODE mode{};
  d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  *parameters = D3DPRESENT_PARAMETERS{};
  parameters->BackBufferWidth = width;
  parameters->BackBufferHeight = height;
  // A windowed device needs a back buffer that suits the desktop's format, so the format comes
  // from the current display mode.
  parameters->BackBufferFormat = mode.Format;
  parameters->BackBufferCount = 1;
  parameters->MultiSampleType = samples;
  // Direct3D 8 accepts a multisampled back buffer only with this swap effect, so it serves any
  // value of samples.
  parameters->SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters->hDeviceWindow = window;
  parameters->Windowed = TRUE;
  parameters->Flags = flags;
  // CreateDevice may adjust what it is given; the caller keeps what was asked.
  D3DPRESENT_PARAMETERS asked = *parameters;
  IDirect3DDevice8* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behavior, &asked,
                               &device))) {
    return nullptr;
  }
  return device;
}

IDirect3DDevice8* TestDevice() {
  static IDirect3DDevice8* device = nullptr;
  // A null device is not remembered as final: the next call tries to create it again.
  if (device == nullptr) {
    D3DPRESENT_PARAMETERS parameters;
    device = CreateHiddenWindowDevice(kBackBufferWidth, kBackBufferHeight, 0, &parameters);
  }
  return device;
}

// The new surface carries one reference, which the caller has to release.
IDirect3DSurface8* CreateImage(D3DFORMAT format, UINT width, UINT height) {
  IDirect3DSurface8* surface = nullptr;
  if (TestDevice() == nullptr) return nullptr;
  if (FAILED(TestDevice()->CreateImageSurface(width, height, format, &surface))) return nullptr;
  return surface;
}

uint32_t StorageBytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
      return 1;
    // Whatever is not listed above counts as a 16-bit format, D3DFMT_R5G6B5 for example.
    default:
      return 2;
  }
}

void FillPattern(IDirect3DSurface8* surface, uint32_t seed) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  uint8_t* bytes = static_cast<uint8_t*>(locked.pBits);
  // The size comes from the pitch, not the width, so the padding at the end of each row is filled
  // too.
  const size_t size = size_t(locked.Pitch) * desc.Height;
  for (size_t i = 0; i < size; ++i) {
    // This is the hash PatternPixels uses, so a surface without row padding gets the same bytes
    // from the same seed.
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(i) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    bytes[i] = static_cast<uint8_t>(h >> 24);
  }
  surface->UnlockRect();
}

SurfaceImage Snapshot(IDirect3DSurface8* surface) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  SurfaceImage image{{}, 0, StorageBytesPerPixel(desc.Format)};
  if (surface->LockRect(&locked, nullptr, 0) != D3D_OK) {
    // ASSERT macros need a void function, so the failure is recorded and an image with no bytes
    // and pitch 0 is returned.
    ADD_FAILURE() << "surface does not lock";
    return image;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(locked.pBits);
  image.bytes.assign(bytes, bytes + size_t(locked.Pitch) * desc.Height);
  image.pitch = locked.Pitch;
  surface->UnlockRect();
  return image;
}

int64_t FirstDifferentRow(const SurfaceImage& actual, const SurfaceImage& expected,
                          size_t rowBytes) {
  // Rows of images with unequal pitch or size cannot be paired, so the answer is row 0.
  if (actual.pitch != expected.pitch || actual.bytes.size() != expected.bytes.size()) return 0;
  const size_t pitch = size_t(actual.pitch);
  // With a pitch of 256 and rowBytes of 192, the last 64 bytes of each row are ignored. rowBytes
  // must not exceed the pitch, or the last row would be read past its end.
  const size_t compared = rowBytes == 0 ? pitch : rowBytes;
  for (size_t row = 0; row * pitch < actual.bytes.size(); ++row) {
    if (std::memcmp(actual.bytes.data() + row * pitch, expected.bytes.data() + row * pitch,
                    compared) != 0) {
      return int64_t(row);
    }
  }
  return -1;
}

std::string SlotKeyPath(uint32_t slot) {
  return "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\" + std::to_string(slot);
}

void SetRegistryValue(const std::string& path, const std::string& name, DWORD type,
                      const void* data, DWORD size) {
  HKEY key = nullptr;
  // Opens the key or creates it along with missing parents. Writing below HKEY_LOCAL_MACHINE
  // normally needs administrator rights, without which the test fails here.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  // EXPECT rather than ASSERT, so that a failed write still reaches RegCloseKey.
  EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS)
      << name;
  RegCloseKey(key);
}

void SetRegistryDword(const std::string& path, const std::string& name, DWORD value) {
  SetRegistryValue(path, name, REG_DWORD, &value, sizeof value);
}

void DeleteRegistryValue(const std::string& path, const std::string& name) {
  HKEY key = nullptr;
  // Unlike SetRegistryValue this does not create the key, so a missing one fails the test.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, name.c_str()), ERROR_SUCCESS) << name;
  RegCloseKey(key);
}

void DeleteRegistryKey(const std::string& path) {
  const LONG status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
  // A key that is already absent is fine, which lets ConfigureSlot start from either state.
  // RegDeleteKeyA removes the key's values with it but refuses a key that has subkeys.
  EXPECT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << path;
}

std::vector<std::string> EnumeratedNames(const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  // A key that cannot be opened gives an empty list and no test failure.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD index = 0;; ++index) {
    char name[512];
    // RegEnumValueA takes the buffer size here and replaces it with the name's length without the
    // terminator, so it has to be reset on each pass.
    DWORD size = sizeof name;
    if (RegEnumValueA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

void ConfigureSlot(uint32_t slot, const FrameSettings& settings) {
  const std::string path = SlotKeyPath(slot);
  // Removing the key first keeps values from an earlier test from mixing with these four. The hook
  // runs last, when all of them are in place.
  DeleteRegistryKey(path);
  SetRegistryDword(path, "LeftOnTop", settings.leftOnTop);
  SetRegistryDword(path, "TopBlackLines", settings.top);
  SetRegistryDword(path, "MidBlackLines", settings.middle);
  SetRegistryDword(path, "BottomBlackLines", settings.bottom);
  ASSERT_EQ(LoadPlugin().postInitialize(0, slot, 0, 0, 0), RESULT_OK);
}

std::wstring Wide(const std::string& text) {
  // One UTF-8 byte never becomes more than one UTF-16 unit, so the text's size plus a terminator
  // is enough.
  std::wstring wide(text.size() + 1, L'\0');
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  // The length includes the terminator because the input was passed as -1: "abc" gives 4 and is
  // cut to 3. A failed conversion gives 0 and so an empty string.
  wide.resize(length > 0 ? size_t(length - 1) : 0);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  // A UTF-16 unit needs at most three UTF-8 bytes and a surrogate pair four, so four per unit
  // leaves room to spare.
  std::string text(wide.size() * 4 + 1, '\0');
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(),
                                         static_cast<int>(text.size()), nullptr, nullptr);
  text.resize(length > 0 ? size_t(length - 1) : 0);
  return text;
}
