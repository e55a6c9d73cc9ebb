// The log's part of the Windows platform seam, on the real system: files
// made only when new, paths told apart, the identities of the process, the
// system and a device, the environment, registry strings and the default
// folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/win32/win32_support.h"

namespace {

// A new empty folder under the temporary folder, with a name that is not
// ASCII, so that every path below goes through UTF-8 and back.
std::string NewTemporaryFolder(const char* name) {
  // GetTempPathW ends its answer with a backslash, so the name is appended without a separator of
  // its own.
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  // The process id and tick count keep runs apart, but two calls with one name inside the same
  // tick would give the same path. Each caller in these tests therefore passes a name of its own.
  const std::string folder = Utf8(temporary) + name + "-\xC3\xA9t\xC3\xA9-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount());
  // CreateDirectoryW fails on a folder that exists already, so this also checks that the folder is
  // new and empty.
  EXPECT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr)) << folder;
  return folder;
}

// Reads a file that may still be open for writing. Without FILE_SHARE_WRITE the open would fail
// while the log's own handle is there. A file that cannot be opened gives a marker text, so it is
// never mistaken for an empty one.
std::string FileContents(const std::string& path) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<cannot open>";
  // At most 65536 bytes are read; a longer file would come back cut. That is ample for the few
  // short lines written here.
  std::string contents(1 << 16, '\0');
  DWORD read = 0;
  ReadFile(file, contents.data(), DWORD(contents.size()), &read, nullptr);
  CloseHandle(file);
  contents.resize(read);
  return contents;
}

TEST(LogPlatform, CreateNewNeverOpensAnExistingFileAndWritesAppend) {
  const std::string path = NewTemporaryFolder("create") + "\\game-1.log";
  PlatformFile* file = nullptr;
  ASSERT_EQ(FileCreateNew(path.c_str(), &file), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FileWrite(file, "first\n", 6), 0);
  EXPECT_EQ(FileWrite(file, "", 0), 0);
  // Readable while it is open, and each write lands at the end.
  EXPECT_EQ(FileContents(path), "first\n");
  EXPECT_EQ(FileWrite(file, "second\n", 7), 0);
  EXPECT_EQ(FileContents(path), "first\nsecond\n");

  // Open or closed, the name is taken: nothing is opened, nothing changes.
  PlatformFile* again = reinterpret_cast<PlatformFile*>(&again);
  // The pointer starts out as a non-null address, so the null check that follows shows that the
  // failing call itself cleared it.
  EXPECT_EQ(FileCreateNew(path.c_str(), &again), int32_t(ERROR_FILE_EXISTS));
  EXPECT_EQ(again, nullptr);
  FileClose(file);
  EXPECT_EQ(FileCreateNew(path.c_str(), &again), int32_t(ERROR_FILE_EXISTS));
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(FileContents(path), "first\nsecond\n");

  // Not a place for a file.
  for (const std::string& bad : {path + "\\inside", std::string("NUL"),
                                 path.substr(0, path.rfind('\\')) + "\\missing\\x.log"}) {
    // The three paths use a file as if it were a folder, name a device, and lie in a folder that
    // does not exist. Their error codes may differ, so the check asks just for a status other than
    // 0.
    EXPECT_NE(FileCreateNew(bad.c_str(), &again), 0) << bad;
    EXPECT_EQ(again, nullptr) << bad;
  }
  // The byte FF never occurs in valid UTF-8, so the name cannot be converted and has to be refused
  // before a file is made.
  EXPECT_EQ(FileCreateNew("bad utf-8 \xFF.log", &again), int32_t(ERROR_INVALID_NAME));
}

TEST(LogPlatform, WriteToAReadOnlyHandleFails) {
  // A write the system refuses is a failure, never a success that wrote less.
  const std::string path = NewTemporaryFolder("readonly") + "\\x.log";
  // The test opens the file itself because FileCreateNew gives a handle that can write. The casts
  // below rely on PlatformFile* being the Win32 handle under another type. Share mode 0 keeps
  // others out, so the contents can be read only after FileClose.
  HANDLE readOnly = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  EXPECT_NE(FileWrite(reinterpret_cast<PlatformFile*>(readOnly), "x\n", 2), 0);
  FileClose(reinterpret_cast<PlatformFile*>(readOnly));
  // An empty string, and not the marker of FileContents, means that the file exists and that no
  // byte reached it.
  EXPECT_EQ(FileContents(path), "");
}

TEST(LogPlatform, InspectPathTellsFoldersFilesMissingPathsAndDevicesApart) {
  const std::string folder = NewTemporaryFolder("inspect");
  const std::string file = folder + "\\file.txt";
  PlatformFile* created = nullptr;
  ASSERT_EQ(FileCreateNew(file.c_str(), &created), 0);
  FileClose(created);
  // A missing last level and a missing parent count alike as PATH_MISSING. Names that can never be
  // a usable folder are PATH_UNREACHABLE: devices, even with a folder in front, the empty path,
  // malformed UTF-8, and a path of 3 + 2000 characters, far beyond MAX_PATH.
  const struct {
    std::string path;
    PathKind kind;
  } cases[] = {
      {folder, PATH_FOLDER},
      {folder + "\\", PATH_FOLDER},
      {"C:\\", PATH_FOLDER},
      {file, PATH_FILE},
      {folder + "\\missing", PATH_MISSING},
      {folder + "\\missing\\deeper", PATH_MISSING},
      {"NUL", PATH_UNREACHABLE},
      {folder + "\\COM1", PATH_UNREACHABLE},
      {"", PATH_UNREACHABLE},
      {"not utf-8 \xFF", PATH_UNREACHABLE},
      {"C:\\" + std::string(2000, 'a'), PATH_UNREACHABLE},
  };
  for (const auto& c : cases) EXPECT_EQ(InspectPath(c.path.c_str()), c.kind) << c.path;
}

// A null name gives the path of the executable. So does a module that is not loaded, because its
// null handle is passed on; callers must know that the module is there before they trust the
// answer.
std::wstring ModulePathOf(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(GetModuleHandleW(name), path, MAX_PATH);
  return path;
}

TEST(LogPlatform, DescribeSystemNamesTheLoadedRuntimeAndWine) {
  ASSERT_NE(TestDevice(), nullptr);  // d3d8.dll is loaded from here on
  SystemIdentity system;
  // Filled with a pattern that is not zero, so that a field DescribeSystem leaves unwritten fails
  // the checks below instead of passing as empty.
  std::memset(&system, 0xCC, sizeof system);
  DescribeSystem(&system);
  EXPECT_GE(system.windowsMajor, 5u);
  EXPECT_GT(system.windowsBuild, 0u);

  ASSERT_TRUE(system.d3d8.loaded);
  EXPECT_EQ(system.d3d8.path, Utf8(ModulePathOf(L"d3d8.dll")));
  ASSERT_TRUE(system.d3d8.hasVersion);
  // The version read from the image agrees with the version API's.
  const std::wstring path = ModulePathOf(L"d3d8.dll");
  DWORD ignored = 0;
  // A string serves as the byte buffer. An image without version information gives size 0, and the
  // check for an empty block stops the test before the buffer is used.
  std::string block(GetFileVersionInfoSizeW(path.c_str(), &ignored), '\0');
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, DWORD(block.size()), block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  // The root block is the fixed version record. The pointer returned points into the buffer, which
  // must therefore outlive it.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  // Each DWORD packs two parts, the higher one first: version 6.3.9600.1 is stored as 0x00060003
  // and 0x25800001.
  EXPECT_EQ(system.d3d8.version[0], HIWORD(fixed->dwFileVersionMS));
  EXPECT_EQ(system.d3d8.version[1], LOWORD(fixed->dwFileVersionMS));
  EXPECT_EQ(system.d3d8.version[2], HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(system.d3d8.version[3], LOWORD(fixed->dwFileVersionLS));

  // d3d9.dll is there only on runtimes built on it.
  EXPECT_EQ(system.d3d9.loaded, GetModuleHandleW(L"d3d9.dll") != nullptr);
  // A runtime that is not loaded must still have its fields written, or the fill pattern would
  // show here.
  if (!system.d3d9.loaded) {
    EXPECT_STREQ(system.d3d9.path, "");
    EXPECT_FALSE(system.d3d9.hasVersion);
  }

  using WineGetVersion = const char*(CDECL*)();
  // Wine's ntdll exports this function and the one of Windows does not, so its presence decides
  // which answer is expected. The cast goes through void* because the two function types differ.
  auto wineGetVersion = reinterpret_cast<WineGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
  if (wineGetVersion != nullptr) {
    EXPECT_STREQ(system.wineVersion, wineGetVersion());
    EXPECT_STRNE(system.wineVersion, "");
  } else {
    EXPECT_STREQ(system.wineVersion, "");
  }
}

TEST(LogPlatform, DescribeDeviceGivesTheAdapterAndHowTheDeviceWasMade) {
  // Flags beyond the bare minimum, so that the comparison of behaviorFlags below would notice one
  // that was lost.
  const DWORD behavior =
      D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
  D3DPRESENT_PARAMETERS parameters{};
  IDirect3DDevice8* device =
      CreateHiddenWindowDevice(32, 32, 0, &parameters, D3DMULTISAMPLE_NONE, behavior);
  ASSERT_NE(device, nullptr);
  IDirect3D8* d3d = nullptr;
  ASSERT_EQ(device->GetDirect3D(&d3d), D3D_OK);
  D3DADAPTER_IDENTIFIER8 expected{};
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &expected), D3D_OK);
  // Release returns the count that remains, so an AddRef and Release pair reads the count without
  // changing it. The same pair after DescribeDevice would give one more if that call had kept a
  // reference.
  d3d->AddRef();
  const ULONG references = d3d->Release();

  DeviceIdentity identity;
  std::memset(&identity, 0xCC, sizeof identity);
  EXPECT_EQ(DescribeDevice(AsDevice(device), &identity), 0);
  d3d->AddRef();
  EXPECT_EQ(d3d->Release(), references) << "the IDirect3D8 reference is released";
  EXPECT_EQ(identity.adapter, 0u);
  EXPECT_STRNE(identity.description, "");
  EXPECT_STREQ(identity.description, expected.Description);
  EXPECT_STREQ(identity.driver, expected.Driver);
  EXPECT_EQ(identity.vendorId, expected.VendorId);
  EXPECT_EQ(identity.deviceId, expected.DeviceId);
  EXPECT_EQ(identity.subSysId, expected.SubSysId);
  EXPECT_EQ(identity.revision, expected.Revision);
  // The driver version is four 16-bit parts, highest first; comparing the first and the last pins
  // the order at both ends.
  EXPECT_EQ(identity.driverVersion[0], HIWORD(expected.DriverVersion.HighPart));
  EXPECT_EQ(identity.driverVersion[3], LOWORD(expected.DriverVersion.LowPart));
  EXPECT_EQ(identity.deviceType, uint32_t(D3DDEVTYPE_HAL));
  EXPECT_EQ(identity.behaviorFlags, behavior);
  d3d->Release();
  device->Release();

  // Filled again, so that the values of the successful call cannot pass for the cleared fields
  // expected when there is no device.
  std::memset(&identity, 0xCC, sizeof identity);
  EXPECT_EQ(DescribeDevice(nullptr, &identity), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_EQ(identity.vendorId, 0u);
  EXPECT_STREQ(identity.description, "");
}

TEST(LogPlatform, ProcessAndClocks) {
  ProcessIdentity process;
  std::memset(&process, 0xCC, sizeof process);
  DescribeProcess(&process);
  const std::wstring own = ModulePathOf(nullptr);
  // When the path has no separator, npos + 1 wraps to 0 and the whole text is taken as the name.
  EXPECT_EQ(process.executable, Utf8(own.substr(own.find_last_of(L"\\/") + 1)));
  EXPECT_EQ(process.processId, GetCurrentProcessId());
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_GE(process.started.year, 2020);
  EXPECT_LE(process.started.year, now.wYear);
  EXPECT_LT(process.started.microsecond, 1000000u);
  EXPECT_EQ(CurrentThreadId(), GetCurrentThreadId());

  const uint64_t before = ClockMicroseconds();
  // The lower bound leaves 5 ms for a coarse timer and the upper one room for a busy machine.
  // Together they catch a wrong unit: 30 ms would count as 30 in milliseconds and as 30000000 in
  // nanoseconds, both outside 25000 to 5000000.
  Sleep(30);
  const uint64_t after = ClockMicroseconds();
  EXPECT_GE(after - before, 25000u);
  EXPECT_LT(after - before, 5000000u);

  CalendarTime wall;
  ClockWallTime(&wall);
  GetSystemTime(&now);
  EXPECT_EQ(wall.year, now.wYear);
  EXPECT_EQ(wall.month, now.wMonth);
  EXPECT_LT(wall.microsecond, 1000000u);
  // Comparing seconds of the day keeps a change of minute or hour between the two reads small:
  // 10:59:59 is 39599 and 11:00:00 is 39600, a difference of 1.
  EXPECT_LE(std::abs((wall.hour * 3600 + wall.minute * 60 + wall.second) -
                     (now.wHour * 3600 + now.wMinute * 60 + now.wSecond)),
            2);
}

TEST(LogPlatform, EnvironmentVariables) {
  char value[16];
  // Four UTF-16 units that become six bytes of UTF-8, because each accented letter takes two.
  SetEnvironmentVariableW(L"ZQK_LOG_TEST", L"d\u00E9j\u00E0");
  EXPECT_TRUE(ReadEnvironmentVariable("ZQK_LOG_TEST", value, sizeof value));
  EXPECT_STREQ(value, "d\xC3\xA9j\xC3\xA0");
  // Six bytes and the terminator.
  EXPECT_TRUE(ReadEnvironmentVariable("ZQK_LOG_TEST", value, 7));
  // Without room for the terminator the value is not cut short: the call fails and leaves an empty
  // string.
  EXPECT_FALSE(ReadEnvironmentVariable("ZQK_LOG_TEST", value, 6));
  EXPECT_STREQ(value, "");
  // A variable set to nothing is answered like one that is not set; the null below removes it
  // altogether.
  SetEnvironmentVariableW(L"ZQK_LOG_TEST", L"");
  EXPECT_FALSE(ReadEnvironmentVariable("ZQK_LOG_TEST", value, sizeof value));
  SetEnvironmentVariableW(L"ZQK_LOG_TEST", nullptr);
  EXPECT_FALSE(ReadEnvironmentVariable("ZQK_LOG_TEST", value, sizeof value));
  EXPECT_FALSE(ReadEnvironmentVariable("ZQK_LOG_TEST", value, 0));
}

TEST(LogPlatform, RegistryStrings) {
  const std::string path = "SOFTWARE\\ZQK\\log-platform-test";
  const std::string child = path + "\\child";
  // Clears what an interrupted run may have left. The child goes first, since a registry key that
  // still has subkeys is not deleted by a plain delete.
  DeleteRegistryKey(child);
  DeleteRegistryKey(path);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Writes the bytes exactly as given. The size is in bytes and counts a terminator only if the
  // caller includes it, which is how the malformed strings below are made.
  auto set = [&](const wchar_t* name, DWORD type, const void* data, DWORD size) {
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  };
  const wchar_t folder[] = L"C:\\logs\\d\u00E9j\u00E0";
  set(L"Folder", REG_SZ, folder, sizeof folder);
  const wchar_t expand[] = L"%TEMP%\\x";
  set(L"Expand", REG_EXPAND_SZ, expand, sizeof expand);
  set(L"Unterminated", REG_SZ, L"abcd", 4 * sizeof(wchar_t));
  set(L"OddSize", REG_SZ, L"abcd", 3);  // "a" and half of "b"
  set(L"Empty", REG_SZ, L"", sizeof(wchar_t));
  const DWORD number = 1;
  set(L"Number", REG_DWORD, &number, sizeof number);
  // 3000 characters, more than the largest capacity in the table can hold.
  const std::wstring big(3000, L'x');
  set(L"Big", REG_SZ, big.c_str(), DWORD((big.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  // Gives the child key a value other than Folder, so that a key lacking the value is tested as
  // well as a key that does not exist.
  SetRegistryDword(child, "x", 0);

  PlatformKey* root = RegistryLocalMachine();
  // Capacities are bytes of UTF-8 with the terminator. The folder takes 8 bytes for its ASCII part
  // and 6 for the accented word, so 14 is one too few and 15 just fits. Value names ignore case,
  // %TEMP% is returned unexpanded, and a trailing half character is dropped. No capacity may
  // exceed the 64 bytes of the buffer in the loop.
  const struct {
    const char* keyPath;
    const char* name;
    uint32_t capacity;
    int32_t status;
    const char* value;
  } cases[] = {
      {path.c_str(), "Folder", 64, ERROR_SUCCESS, "C:\\logs\\d\xC3\xA9j\xC3\xA0"},
      {path.c_str(), "folder", 64, ERROR_SUCCESS, "C:\\logs\\d\xC3\xA9j\xC3\xA0"},
      {path.c_str(), "Folder", 14, ERROR_MORE_DATA, ""},
      {path.c_str(), "Folder", 15, ERROR_SUCCESS, "C:\\logs\\d\xC3\xA9j\xC3\xA0"},
      {path.c_str(), "Expand", 64, ERROR_SUCCESS, "%TEMP%\\x"},
      {path.c_str(), "Unterminated", 64, ERROR_SUCCESS, "abcd"},
      {path.c_str(), "OddSize", 64, ERROR_SUCCESS, "a"},
      {path.c_str(), "Empty", 64, ERROR_SUCCESS, ""},
      {path.c_str(), "Number", 64, ERROR_INVALID_DATA, ""},
      {path.c_str(), "Big", 64, ERROR_MORE_DATA, ""},
      {path.c_str(), "Missing", 64, ERROR_FILE_NOT_FOUND, ""},
      {child.c_str(), "Folder", 64, ERROR_FILE_NOT_FOUND, ""},
      {"SOFTWARE\\ZQK\\no-such-key", "Folder", 64, ERROR_FILE_NOT_FOUND, ""},
  };
  for (const auto& c : cases) {
    char value[64];
    // The fill shows that a failing read writes the empty string itself.
    std::memset(value, 'Z', sizeof value);
    EXPECT_EQ(RegistryReadString(root, c.keyPath, c.name, value, c.capacity), c.status)
        << c.keyPath << " " << c.name;
    EXPECT_STREQ(value, c.value) << c.keyPath << " " << c.name;
  }
  DeleteRegistryKey(child);
  DeleteRegistryKey(path);
}

// Sets LOCALAPPDATA for one test and puts it back.
class LocalAppData {
 public:
  explicit LocalAppData(const wchar_t* value) {
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", saved_, MAX_PATH);
    // GetEnvironmentVariableW returns 0 for a missing variable and the size needed, at least
    // MAX_PATH, for one that does not fit; in both cases saved_ holds nothing to put back.
    had_ = length > 0 && length < MAX_PATH;
    SetEnvironmentVariableW(L"LOCALAPPDATA", value);
  }
  ~LocalAppData() { SetEnvironmentVariableW(L"LOCALAPPDATA", had_ ? saved_ : nullptr); }

 private:
  wchar_t saved_[MAX_PATH];
  bool had_;
};

TEST(LogPlatform, DefaultFolderIsMadeUnderLocalAppData) {
  char folder[300];
  {
    // The prefix's own.
    wchar_t local[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
    ASSERT_TRUE(DefaultLogFolder(folder, sizeof folder));
    EXPECT_EQ(folder, Utf8(local) + "\\ZQK60OU_DD8");
    EXPECT_EQ(InspectPath(folder), PATH_FOLDER);
  }
  const std::string base = NewTemporaryFolder("local");
  {
    // The trailing backslash must not be doubled: the expected path has a single separator.
    LocalAppData local((Wide(base) + L"\\").c_str());
    ASSERT_TRUE(DefaultLogFolder(folder, sizeof folder));
    EXPECT_EQ(folder, base + "\\ZQK60OU_DD8");
    EXPECT_EQ(InspectPath(folder), PATH_FOLDER);
    // Made already: the same answer.
    ASSERT_TRUE(DefaultLogFolder(folder, sizeof folder));
    EXPECT_EQ(folder, base + "\\ZQK60OU_DD8");
    // The folder exists by now, so it is the capacity of 8 alone that makes this fail.
    EXPECT_FALSE(DefaultLogFolder(folder, 8));
  }
  // Here a file already bears the name of the default folder, so the folder cannot be made.
  const std::string named = NewTemporaryFolder("named-file");
  PlatformFile* file = nullptr;
  ASSERT_EQ(FileCreateNew((named + "\\ZQK60OU_DD8").c_str(), &file), 0);
  FileClose(file);
  // Nothing is made but the last level; not relative to the game's folder.
  for (const std::wstring& value :
       {Wide(base) + L"\\missing", std::wstring(L"relative"), std::wstring(L""), Wide(named)}) {
    // Lives for one pass of the loop, so each value is undone before the next is set.
    LocalAppData local(value.c_str());
    EXPECT_FALSE(DefaultLogFolder(folder, sizeof folder)) << Utf8(value);
    EXPECT_STREQ(folder, "");
  }
  EXPECT_EQ(InspectPath((base + "\\missing").c_str()), PATH_MISSING);
  EXPECT_EQ(GetFileAttributesW(L"relative\\ZQK60OU_DD8"), INVALID_FILE_ATTRIBUTES);
  {
    // Null removes the variable, a case apart from the empty value in the loop above.
    LocalAppData local(nullptr);
    EXPECT_FALSE(DefaultLogFolder(folder, sizeof folder));
  }
}

TEST(LogPlatform, WineMapsUnixPathsToDosPaths) {
  char dos[64];
  // Only Wine's kernel32 exports this function; on Windows every conversion below must fail.
  const bool underWine =
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name") != nullptr;
  EXPECT_EQ(WineDosPath("/tmp", dos, sizeof dos), underWine);
  if (underWine) {
    EXPECT_STREQ(dos, "Z:\\tmp");
  }
  EXPECT_FALSE(WineDosPath("C:\\tmp", dos, sizeof dos));
  EXPECT_FALSE(WineDosPath("tmp", dos, sizeof dos));
  // The DOS path needs 7 bytes with its terminator, so 4 are too few, and the buffer is emptied
  // rather than left with part of a path.
  EXPECT_FALSE(WineDosPath("/tmp", dos, 4));
  EXPECT_STREQ(dos, "");
}

}  // namespace
