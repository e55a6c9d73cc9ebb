// The Windows backend of the log's part of the platform seam: clocks, the
// identities of the process, the system and a device, the environment, one
// registry string, the default folder and the log's files.
//
// The plug-in imports only kernel32, advapi32 and msvcrt, so what other
// system DLLs offer (ntdll's RtlGetVersion, Wine's own exports) is looked up
// at run time, and module versions are read from the loaded image's version
// resource rather than through the version API. Paths and strings are UTF-8
// at the seam and wide below it. Nothing here allocates: every buffer is on
// the stack or the caller's.
#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <atomic>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32_open_files.h"

static_assert(sizeof(D3DADAPTER_IDENTIFIER8::Description) == sizeof(DeviceIdentity::description));
static_assert(sizeof(D3DADAPTER_IDENTIFIER8::Driver) == sizeof(DeviceIdentity::driver));

// Paths the log handles fit in 259 characters; wider buffers leave room for
// a folder that is too long to be told apart from one that is cut.
constexpr int kWidePathCapacity = 1024;

// Procedures of system DLLs the plug-in does not import.
template <typename Procedure>
static Procedure LookUp(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Procedure>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

// UTF-8 into `wide` of `capacity` characters, terminated. False for bytes
// that are not UTF-8 or a string that does not fit.
static bool ToWide(const char* text, wchar_t* wide, int capacity) {
  if (text == nullptr) return false;
  const int written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, capacity);
  return written > 0;
}

// `length` wide characters into `text` of `capacity` bytes as UTF-8,
// terminated. False when it does not fit (nothing is cut).
static bool ToUtf8(const wchar_t* wide, int length, char* text, uint32_t capacity) {
  if (text == nullptr || capacity == 0) return false;
  if (length == 0) {
    text[0] = '\0';
    return true;
  }
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide, length, text,
                                          static_cast<int>(capacity - 1), nullptr, nullptr);
  if (written <= 0) {
    text[0] = '\0';
    return false;
  }
  text[written] = '\0';
  return true;
}

// As ToUtf8, but a string that does not fit is cut at a character's
// boundary to what does.
static void ToUtf8Cut(const wchar_t* wide, int length, char* text, uint32_t capacity) {
  if (capacity == 0) return;
  text[0] = '\0';
  uint32_t used = 0;
  for (int i = 0; i < length;) {
    const bool pair = i + 1 < length && IS_HIGH_SURROGATE(wide[i]) && IS_LOW_SURROGATE(wide[i + 1]);
    const int units = pair ? 2 : 1;
    char bytes[4];
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide + i, units, bytes, sizeof(bytes), nullptr, nullptr);
    if (size <= 0 || used + static_cast<uint32_t>(size) >= capacity) break;
    std::memcpy(text + used, bytes, static_cast<size_t>(size));
    used += static_cast<uint32_t>(size);
    i += units;
  }
  text[used] = '\0';
}

// Copies a terminated string into `target` of `capacity` bytes, cut to fit.
static void CopyCut(const char* source, char* target, size_t capacity) {
  size_t length = 0;
  while (length + 1 < capacity && source[length] != '\0') ++length;
  std::memcpy(target, source, length);
  target[length] = '\0';
}

// FILETIME ticks (100 ns since 1601, UTC) as a calendar time.
static void FileTimeToCalendar(const FILETIME& fileTime, CalendarTime* time) {
  *time = CalendarTime{};
  SYSTEMTIME system{};
  if (!FileTimeToSystemTime(&fileTime, &system)) return;
  const uint64_t ticks =
      (static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
  time->year = system.wYear;
  time->month = system.wMonth;
  time->day = system.wDay;
  time->hour = system.wHour;
  time->minute = system.wMinute;
  time->second = system.wSecond;
  time->microsecond = static_cast<uint32_t>((ticks / 10) % 1000000);
}

uint64_t ClockMicroseconds() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  // Both succeed on every Windows since XP.
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  const uint64_t ticks = static_cast<uint64_t>(counter.QuadPart);
  const uint64_t perSecond = frequency.QuadPart > 0 ? static_cast<uint64_t>(frequency.QuadPart) : 1;
  // In two parts so that a counter of many days does not overflow.
  return ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
}

using PreciseTimeProcedure = VOID(WINAPI*)(LPFILETIME);

void ClockWallTime(CalendarTime* time) {
  if (time == nullptr) return;
  // Windows 8 and later; looked up once. A race only looks it up twice.
  static std::atomic<PreciseTimeProcedure> precise{nullptr};
  static std::atomic<bool> lookedUp{false};
  if (!lookedUp.load(std::memory_order_acquire)) {
    precise.store(LookUp<PreciseTimeProcedure>(L"kernel32.dll", "GetSystemTimePreciseAsFileTime"),
                  std::memory_order_relaxed);
    lookedUp.store(true, std::memory_order_release);
  }
  FILETIME now{};
  PreciseTimeProcedure procedure = precise.load(std::memory_order_relaxed);
  if (procedure != nullptr) {
    procedure(&now);
  } else {
    GetSystemTimeAsFileTime(&now);
  }
  FileTimeToCalendar(now, time);
}

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

// The module's full path, wide, terminated; its length, 0 when it has none
// or it does not fit.
static DWORD ModulePath(HMODULE module, wchar_t* path, DWORD capacity) {
  const DWORD length = GetModuleFileNameW(module, path, capacity);
  if (length == 0 || length >= capacity) {
    path[0] = L'\0';
    return 0;
  }
  return length;
}

void DescribeProcess(ProcessIdentity* process) {
  if (process == nullptr) return;
  *process = ProcessIdentity{};
  wchar_t path[kWidePathCapacity];
  const DWORD length = ModulePath(nullptr, path, kWidePathCapacity);
  DWORD nameStart = length;
  while (nameStart > 0 && path[nameStart - 1] != L'\\' && path[nameStart - 1] != L'/') --nameStart;
  ToUtf8Cut(path + nameStart, static_cast<int>(length - nameStart), process->executable,
            sizeof(process->executable));
  process->processId = GetCurrentProcessId();
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    FileTimeToCalendar(created, &process->started);
  }
}

// The FileVersion of a loaded module, read from its own version resource:
// the fixed part is found by its signature, 32-bit aligned after the
// resource's key.
static bool ModuleFileVersion(HMODULE module, uint16_t version[4]) {
  // RT_VERSION, as a wide resource type.
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
  if (resource == nullptr) return false;
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const uint8_t* bytes =
      loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (bytes == nullptr) return false;
  for (DWORD offset = 0; offset + sizeof(VS_FIXEDFILEINFO) <= size; offset += 4) {
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, bytes + offset, sizeof(fixed));
    if (fixed.dwSignature != 0xFEEF04BD) continue;
    version[0] = HIWORD(fixed.dwFileVersionMS);
    version[1] = LOWORD(fixed.dwFileVersionMS);
    version[2] = HIWORD(fixed.dwFileVersionLS);
    version[3] = LOWORD(fixed.dwFileVersionLS);
    return true;
  }
  return false;
}

static void DescribeModule(const wchar_t* name, ModuleIdentity* identity) {
  *identity = ModuleIdentity{};
  HMODULE module = GetModuleHandleW(name);
  if (module == nullptr) return;
  identity->loaded = true;
  wchar_t path[kWidePathCapacity];
  const DWORD length = ModulePath(module, path, kWidePathCapacity);
  ToUtf8Cut(path, static_cast<int>(length), identity->path, sizeof(identity->path));
  identity->hasVersion = ModuleFileVersion(module, identity->version);
}

// RtlGetVersion tells the truth where GetVersionEx answers what the
// executable's manifest allows.
using RtlGetVersionProcedure = LONG(WINAPI*)(OSVERSIONINFOW*);
using WineGetVersionProcedure = const char*(CDECL*)();

void DescribeSystem(SystemIdentity* system) {
  if (system == nullptr) return;
  *system = SystemIdentity{};
  auto rtlGetVersion = LookUp<RtlGetVersionProcedure>(L"ntdll.dll", "RtlGetVersion");
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (rtlGetVersion != nullptr && rtlGetVersion(&version) == 0) {
    system->windowsMajor = version.dwMajorVersion;
    system->windowsMinor = version.dwMinorVersion;
    system->windowsBuild = version.dwBuildNumber;
  }
  auto wineGetVersion = LookUp<WineGetVersionProcedure>(L"ntdll.dll", "wine_get_version");
  const char* wine = wineGetVersion != nullptr ? wineGetVersion() : nullptr;
  if (wine != nullptr) CopyCut(wine, system->wineVersion, sizeof(system->wineVersion));
  DescribeModule(L"d3d8.dll", &system->d3d8);
  DescribeModule(L"d3d9.dll", &system->d3d9);
}

int32_t DescribeDevice(PlatformDevice* device, DeviceIdentity* identity) {
  if (identity == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  *identity = DeviceIdentity{};
  if (device == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  IDirect3DDevice8* d3dDevice = reinterpret_cast<IDirect3DDevice8*>(device);
  D3DDEVICE_CREATION_PARAMETERS creation{};
  HRESULT status = d3dDevice->GetCreationParameters(&creation);
  if (FAILED(status)) return static_cast<int32_t>(status);
  identity->adapter = creation.AdapterOrdinal;
  identity->deviceType = static_cast<uint32_t>(creation.DeviceType);
  identity->behaviorFlags = creation.BehaviorFlags;
  IDirect3D8* d3d = nullptr;
  status = d3dDevice->GetDirect3D(&d3d);
  if (FAILED(status) || d3d == nullptr) {
    return FAILED(status) ? static_cast<int32_t>(status) : PLATFORM_D3DERR_INVALIDCALL;
  }
  D3DADAPTER_IDENTIFIER8 adapter{};
  status = d3d->GetAdapterIdentifier(creation.AdapterOrdinal, D3DENUM_NO_WHQL_LEVEL, &adapter);
  d3d->Release();
  if (FAILED(status)) return static_cast<int32_t>(status);
  // The runtime's strings are meant to be terminated; a cut keeps them so.
  CopyCut(adapter.Description, identity->description, sizeof(identity->description));
  CopyCut(adapter.Driver, identity->driver, sizeof(identity->driver));
  identity->vendorId = adapter.VendorId;
  identity->deviceId = adapter.DeviceId;
  identity->subSysId = adapter.SubSysId;
  identity->revision = adapter.Revision;
  const uint32_t high = static_cast<uint32_t>(adapter.DriverVersion.HighPart);
  const uint32_t low = adapter.DriverVersion.LowPart;
  identity->driverVersion[0] = HIWORD(high);
  identity->driverVersion[1] = LOWORD(high);
  identity->driverVersion[2] = HIWORD(low);
  identity->driverVersion[3] = LOWORD(low);
  return PLATFORM_D3D_OK;
}

// Environment values longer than this are not read (the log's folders are far
// shorter).
constexpr DWORD kWideValueCapacity = 2048;

bool ReadEnvironmentVariable(const char* name, char* value, uint32_t capacity) {
  if (value == nullptr || capacity == 0) return false;
  value[0] = '\0';
  wchar_t wideName[256];
  if (!ToWide(name, wideName, 256)) return false;
  wchar_t wide[kWideValueCapacity];
  // The length without the terminator when it fits, else the size it needs.
  const DWORD length = GetEnvironmentVariableW(wideName, wide, kWideValueCapacity);
  if (length == 0 || length >= kWideValueCapacity) return false;
  return ToUtf8(wide, static_cast<int>(length), value, capacity);
}

int32_t RegistryReadString(PlatformKey* root, const char* path, const char* name, char* value,
                           uint32_t capacity) {
  if (value == nullptr || capacity == 0) return ERROR_INVALID_PARAMETER;
  value[0] = '\0';
  wchar_t widePath[kWidePathCapacity];
  wchar_t wideName[256];
  if (!ToWide(path, widePath, kWidePathCapacity) || !ToWide(name, wideName, 256)) {
    return ERROR_INVALID_PARAMETER;
  }
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(reinterpret_cast<HKEY>(root), widePath, 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return static_cast<int32_t>(status);
  wchar_t data[kWideValueCapacity];
  DWORD type = REG_NONE;
  DWORD size = sizeof(data);
  status = RegQueryValueExW(key, wideName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return static_cast<int32_t>(status);
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  if (status == ERROR_MORE_DATA) return ERROR_MORE_DATA;
  // The stored data need not end with a terminator, nor hold an even number
  // of bytes; the string ends at its first terminator or with the data.
  int length = 0;
  const int units = static_cast<int>(size / sizeof(wchar_t));
  while (length < units && data[length] != L'\0') ++length;
  return ToUtf8(data, length, value, capacity) ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

// "X:\..." or "\\server\...": a path that does not depend on the current
// folder.
static bool IsAbsoluteWide(const wchar_t* path) {
  const bool drive =
      ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
      path[1] == L':' && path[2] == L'\\';
  const bool share = path[0] == L'\\' && path[1] == L'\\';
  return drive || share;
}

bool DefaultLogFolder(char* folder, uint32_t capacity) {
  if (folder == nullptr || capacity == 0) return false;
  folder[0] = '\0';
  static const wchar_t kOwnFolder[] = L"\\ZQK60OU_DD8";
  constexpr DWORD kOwnLength = sizeof(kOwnFolder) / sizeof(wchar_t) - 1;
  wchar_t path[kWidePathCapacity];
  DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", path, kWidePathCapacity - kOwnLength);
  if (length == 0 || length >= kWidePathCapacity - kOwnLength) return false;
  // A relative value would put the folder under the game's current folder.
  if (!IsAbsoluteWide(path)) return false;
  while (length > 3 && path[length - 1] == L'\\') --length;
  std::memcpy(path + length, kOwnFolder, sizeof(kOwnFolder));
  length += kOwnLength;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Only the last level is made; another process may make it first.
    if (!CreateDirectoryW(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    attributes = GetFileAttributesW(path);
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  return ToUtf8(path, static_cast<int>(length), folder, capacity);
}

PathKind InspectPath(const char* path) {
  wchar_t wide[kWidePathCapacity];
  if (!ToWide(path, wide, kWidePathCapacity) || wide[0] == L'\0') return PATH_UNREACHABLE;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PATH_MISSING
                                                                          : PATH_UNREACHABLE;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PATH_FOLDER;
  // A device ("NUL", "COM1") answers attributes as a file does; only a file
  // on a disk is one.
  HANDLE handle = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return PATH_UNREACHABLE;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_DISK ? PATH_FILE : PATH_UNREACHABLE;
}

// The Win32 status of the call that just failed, never 0.
static int32_t LastFailure() {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? static_cast<int32_t>(error) : ERROR_GEN_FAILURE;
}

// The log's files still open, so that unloading the module closes them:
// the plug-in has no other moment at which a host that unloads it without
// ending its use of it would let go of them.
constexpr int kOpenFileSlots = 4;
static void* volatile g_openFiles[kOpenFileSlots];

static void RememberOpenFile(HANDLE handle) {
  for (void* volatile& slot : g_openFiles) {
    if (InterlockedCompareExchangePointer(&slot, handle, nullptr) == nullptr) return;
  }
}

static void ForgetOpenFile(HANDLE handle) {
  for (void* volatile& slot : g_openFiles) {
    if (InterlockedCompareExchangePointer(&slot, nullptr, handle) == handle) return;
  }
}

void CloseFilesLeftOpen() {
  for (void* volatile& slot : g_openFiles) {
    void* handle = InterlockedExchangePointer(&slot, nullptr);
    if (handle != nullptr) CloseHandle(handle);
  }
}

int32_t FileCreateNew(const char* path, PlatformFile** file) {
  if (file == nullptr) return ERROR_INVALID_PARAMETER;
  *file = nullptr;
  wchar_t wide[kWidePathCapacity];
  if (!ToWide(path, wide, kWidePathCapacity)) return ERROR_INVALID_NAME;
  // Appending only, so every write lands at the end; others may read the log
  // while it grows, and delete it.
  HANDLE handle = CreateFileW(wide, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastFailure();
  // A name that reaches a device is no log file.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return ERROR_INVALID_NAME;
  }
  RememberOpenFile(handle);
  *file = reinterpret_cast<PlatformFile*>(handle);
  return ERROR_SUCCESS;
}

int32_t FileWrite(PlatformFile* file, const void* bytes, uint32_t size) {
  if (file == nullptr || (bytes == nullptr && size != 0)) return ERROR_INVALID_PARAMETER;
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes, size, &written, nullptr)) {
    return LastFailure();
  }
  return written == size ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

void FileClose(PlatformFile* file) {
  if (file == nullptr) return;
  ForgetOpenFile(reinterpret_cast<HANDLE>(file));
  CloseHandle(reinterpret_cast<HANDLE>(file));
}

using WineGetDosFileNameProcedure = WCHAR*(CDECL*)(LPCSTR);

bool WineDosPath(const char* unixPath, char* dosPath, uint32_t capacity) {
  if (dosPath == nullptr || capacity == 0) return false;
  dosPath[0] = '\0';
  if (unixPath == nullptr || unixPath[0] != '/') return false;
  auto getDosFileName =
      LookUp<WineGetDosFileNameProcedure>(L"kernel32.dll", "wine_get_dos_file_name");
  if (getDosFileName == nullptr) return false;
  // Wine answers a string of the process heap, which is the caller's to free.
  WCHAR* dos = getDosFileName(unixPath);
  if (dos == nullptr) return false;
  const bool converted = ToUtf8(dos, static_cast<int>(lstrlenW(dos)), dosPath, capacity);
  HeapFree(GetProcessHeap(), 0, dos);
  return converted;
}
