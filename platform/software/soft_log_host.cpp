// The log's seam on the software host: clocks, identities and an
// environment the tests set, the software registry's strings, and a file
// system in memory that records every byte and fails where it is told to.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/software/software_host.h"

// A file of the software file system.
struct PlatformFile {
  // Kept as the caller spelled it; comparisons put it through Key first.
  std::string path;
  // The capacity reserved at creation doubles as the file's size limit in FileWrite.
  std::vector<uint8_t> bytes;
  // FileClose only clears this. The record stays, so the tests can still read a closed file's
  // bytes.
  bool open;
};

// What DescribeDevice reports for a device that carries no identity of its own.
const DeviceIdentity SOFT_DEVICE_IDENTITY = {
    0,   "Soft Adapter 3000", "softdrv.dll", 0x10DE, 0x1C82, 0x11223344, 0xA1, {31, 0, 15, 3799}, 1,
    0x44};

namespace {

// Files get room for a whole log and more at creation, so that writing
// them never allocates.
constexpr size_t kFileReserve = (size_t{1} << 20) + (size_t{64} << 10);

// Win32 statuses returned below for which platform.h has no constant.
constexpr int32_t kErrorPathNotFound = 3;
constexpr int32_t kErrorAccessDenied = 5;
constexpr int32_t kErrorInvalidData = 13;
constexpr int32_t kErrorFileExists = 80;
constexpr int32_t kErrorDiskFull = 112;

struct Folder {
  bool readOnly;
};

// All state of the software host. Only the clock fields and the call counter are atomic; the maps,
// the file list and the write budget have no lock, so they must not be changed while another
// thread uses them.
struct LogHost {
  std::atomic<bool> manualClock{false};
  std::atomic<uint64_t> clock{0};
  std::atomic<uint64_t> clockStep{0};
  CalendarTime wallTime{};
  ProcessIdentity process{};
  SystemIdentity system{};
  // Looked up by exact name, case included, unlike paths.
  std::map<std::string, std::string> environment;
  bool hasDefaultFolder = true;
  std::string defaultFolder;
  std::map<std::string, Folder> folders;  // by the path's key
  // Names that count as taken but have no contents to inspect. Only a key's presence matters, not
  // the bool.
  std::map<std::string, bool> existingFiles;
  // Keys of paths that are cut off together with everything beneath them.
  std::vector<std::string> unreachable;
  // A deque, because FileCreateNew hands out element addresses as handles and push_back must not
  // move them.
  std::deque<PlatformFile> files;
  bool refuseCreates = false;
  // Wine's drive for Unix paths, or 0 when not running under Wine.
  char wineUnixDrive = 0;
  // Bytes that all files together may still take; UINT64_MAX means no limit and is not counted
  // down.
  uint64_t writeBudget = UINT64_MAX;
  std::atomic<uint64_t> seamCalls{0};
};

LogHost& Host() {
  static LogHost host;
  return host;
}

// Relaxed order is enough: the counter is only a tally and publishes no other data.
void Called() { Host().seamCalls.fetch_add(1, std::memory_order_relaxed); }

// The path as the file system compares it.
std::string Key(const char* path) {
  std::string key;
  for (const char* p = path; *p != '\0'; ++p) {
    char c = *p == '/' ? '\\' : *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    key.push_back(c);
  }
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

// Expects a result of Key: "C:\USERS\A.LOG" gives "C:\USERS", and "C:", having no separator, gives
// an empty string.
std::string Parent(const std::string& key) {
  const size_t separator = key.find_last_of('\\');
  return separator == std::string::npos ? std::string() : key.substr(0, separator);
}

bool Unreachable(const std::string& key) {
  for (const std::string& prefix : Host().unreachable) {
    // The separator test after the prefix keeps an unreachable "C:\LOGS" from also covering
    // "C:\LOGS2".
    if (key == prefix ||
        (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
         key[prefix.size()] == '\\')) {
      return true;
    }
  }
  return false;
}

// Closed files count as well, since their records last until the next reset.
bool FileExists(const std::string& key) {
  if (Host().existingFiles.count(key) != 0) return true;
  for (const PlatformFile& file : Host().files) {
    if (Key(file.path.c_str()) == key) return true;
  }
  return false;
}

// `capacity` must be at least 1, or `capacity - 1` wraps around. The callers below check the fit
// first, so they get the whole text.
void CopyText(const std::string& text, char* out, uint32_t capacity) {
  const size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

}  // namespace

// Puts every field back to a known start. Clearing the files destroys their records, so file
// handles and byte pointers obtained earlier must not be used afterwards.
void SoftLogHostReset() {
  LogHost& host = Host();
  host.manualClock = false;
  host.clock = 0;
  host.clockStep = 0;
  host.wallTime = CalendarTime{2024, 5, 6, 7, 8, 9, 123456};
  host.process = ProcessIdentity{};
  std::strcpy(host.process.executable, "game.exe");
  host.process.processId = 4242;
  host.process.started = CalendarTime{2024, 5, 6, 7, 0, 0, 0};
  host.system = SystemIdentity{};
  host.system.windowsMajor = 10;
  host.system.windowsMinor = 0;
  host.system.windowsBuild = 19045;
  host.system.d3d8.loaded = true;
  std::strcpy(host.system.d3d8.path, "C:\\windows\\system32\\d3d8.dll");
  host.system.d3d8.hasVersion = true;
  const uint16_t version[4] = {10, 0, 19041, 1};
  std::memcpy(host.system.d3d8.version, version, sizeof version);
  host.environment.clear();
  host.hasDefaultFolder = true;
  // Only the parent of this folder is added below, so the first DefaultLogFolder call has to make
  // it.
  host.defaultFolder = "C:\\users\\player\\AppData\\Local\\ZQK60OU_DD8";
  host.folders.clear();
  for (const char* folder : {"C:\\", "C:\\users", "C:\\users\\player", "C:\\users\\player\\AppData",
                             "C:\\users\\player\\AppData\\Local"}) {
    // Each level is entered separately because lookups need the exact key; a folder does not imply
    // its parents.
    host.folders[Key(folder)] = Folder{false};
  }
  host.existingFiles.clear();
  host.unreachable.clear();
  host.files.clear();
  host.refuseCreates = false;
  host.wineUnixDrive = 0;
  host.writeBudget = UINT64_MAX;
  host.seamCalls = 0;
}

// After SoftClockSet(1000, 5), successive reads give 1000, 1005 and 1010. The manual flag is set
// last, so a thread that sees it set also sees the new time and step.
void SoftClockSet(uint64_t microseconds, uint64_t step) {
  Host().clock = microseconds;
  Host().clockStep = step;
  Host().manualClock = true;
}

// Shows only in manual mode, as the real clock does not read this counter.
void SoftClockAdvance(uint64_t microseconds) { Host().clock.fetch_add(microseconds); }
void SoftClockUseReal() { Host().manualClock = false; }
void SoftWallTimeSet(const CalendarTime& time) { Host().wallTime = time; }
void SoftProcessSet(const ProcessIdentity& process) { Host().process = process; }
void SoftSystemSet(const SystemIdentity& system) { Host().system = system; }

// Null removes the variable. An empty value is stored, but ReadEnvironmentVariable reports it as
// not set.
void SoftEnvironmentSet(const char* name, const char* value) {
  if (value == nullptr) {
    Host().environment.erase(name);
  } else {
    Host().environment[name] = value;
  }
}

void SoftWineUnixDriveSet(char drive) { Host().wineUnixDrive = drive; }

// Null stands for a user without such a folder, which makes DefaultLogFolder fail.
void SoftDefaultLogFolderSet(const char* folder) {
  Host().hasDefaultFolder = folder != nullptr;
  Host().defaultFolder = folder != nullptr ? folder : "";
}

// Does not add missing parents; adding the same path again replaces its read-only flag.
void SoftFileSystemAddFolder(const char* path, bool readOnly) {
  Host().folders[Key(path)] = Folder{readOnly};
}
void SoftFileSystemAddFile(const char* path) { Host().existingFiles[Key(path)] = true; }
void SoftFileSystemSetUnreachable(const char* path) { Host().unreachable.push_back(Key(path)); }
void SoftFileSystemRefuseCreates(bool refuse) { Host().refuseCreates = refuse; }
// Counts from this call on. With 100 bytes left, a write of 60 succeeds, and a second one of 60
// stores 40 and reports a full disk.
void SoftFileSystemFailWritesAfter(uint64_t bytes) { Host().writeBudget = bytes; }

uint32_t SoftFileCount() { return static_cast<uint32_t>(Host().files.size()); }
// Indexes follow the order of creation and must be below SoftFileCount. Names from
// SoftFileSystemAddFile are not among them.
const char* SoftFilePath(uint32_t index) { return Host().files[index].path.c_str(); }
const uint8_t* SoftFileBytes(uint32_t index, size_t* size) {
  *size = Host().files[index].bytes.size();
  return Host().files[index].bytes.data();
}
bool SoftFileIsOpen(uint32_t index) { return Host().files[index].open; }
bool SoftFileSystemHasFolder(const char* path) { return Host().folders.count(Key(path)) != 0; }
uint64_t SoftLogSeamCalls() { return Host().seamCalls.load(); }

uint64_t ClockMicroseconds() {
  Called();
  // fetch_add returns the value before the step, so the first read gives exactly the time that was
  // set.
  if (Host().manualClock) return Host().clock.fetch_add(Host().clockStep.load());
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void ClockWallTime(CalendarTime* time) {
  Called();
  *time = Host().wallTime;
}

uint32_t CurrentThreadId() {
  Called();
  return static_cast<uint32_t>(gettid());
}

void DescribeProcess(ProcessIdentity* process) {
  Called();
  *process = Host().process;
}

void DescribeSystem(SystemIdentity* system) {
  Called();
  *system = Host().system;
}

int32_t DescribeDevice(PlatformDevice* device, DeviceIdentity* identity) {
  Called();
  ++device->describeCalls;
  // A failing device yields an all-zero identity, so nothing from an earlier call lingers in the
  // caller's struct.
  if (device->describeStatus != 0) {
    *identity = DeviceIdentity{};
    return device->describeStatus;
  }
  *identity = device->identity != nullptr ? *device->identity : SOFT_DEVICE_IDENTITY;
  return 0;
}

bool ReadEnvironmentVariable(const char* name, char* value, uint32_t capacity) {
  Called();
  const auto found = Host().environment.find(name);
  if (found == Host().environment.end() || found->second.empty()) return false;
  // The extra byte is the terminator: a value of 7 bytes needs a capacity of 8.
  if (found->second.size() + 1 > capacity) return false;
  CopyText(found->second, value, capacity);
  return true;
}

int32_t RegistryReadString(PlatformKey* root, const char* path, const char* name, char* value,
                           uint32_t capacity) {
  Called();
  // SoftRegistryFindValue takes no root, so any other root has to be turned away here.
  if (root != RegistryLocalMachine()) return PLATFORM_ERROR_FILE_NOT_FOUND;
  uint32_t type = 0;
  size_t size = 0;
  const uint8_t* data = SoftRegistryFindValue(path, name, &type, &size);
  if (data == nullptr) return PLATFORM_ERROR_FILE_NOT_FOUND;
  // An expandable string is returned as stored, with its %NAME% parts not replaced.
  if (type != PLATFORM_REG_SZ && type != 2) return kErrorInvalidData;  // 2: REG_EXPAND_SZ
  // The stored data may lack a terminator, so the text ends at the first zero byte or at the
  // data's end.
  size_t length = 0;
  while (length < size && data[length] != 0) ++length;
  if (length + 1 > capacity) return PLATFORM_ERROR_MORE_DATA;
  std::memcpy(value, data, length);
  value[length] = '\0';
  return PLATFORM_ERROR_SUCCESS;
}

bool DefaultLogFolder(char* folder, uint32_t capacity) {
  Called();
  LogHost& host = Host();
  // Checked before the folder is made, so a buffer that is too small leaves the file system
  // unchanged.
  if (!host.hasDefaultFolder || host.defaultFolder.size() + 1 > capacity) return false;
  const std::string key = Key(host.defaultFolder.c_str());
  if (host.folders.count(key) == 0) {
    // Made when missing, one level only.
    const auto parent = host.folders.find(Parent(key));
    // The immediate parent must exist and be writable, and no file may already have the name.
    if (parent == host.folders.end() || parent->second.readOnly || FileExists(key)) return false;
    host.folders[key] = Folder{false};
  }
  CopyText(host.defaultFolder, folder, capacity);
  return true;
}

PathKind InspectPath(const char* path) {
  Called();
  const std::string key = Key(path);
  // Tested first, so an unreachable path is reported as such even when a folder or file is
  // registered there.
  if (Unreachable(key)) return PATH_UNREACHABLE;
  if (Host().folders.count(key) != 0) return PATH_FOLDER;
  if (FileExists(key)) return PATH_FILE;
  return PATH_MISSING;
}

int32_t FileCreateNew(const char* path, PlatformFile** file) {
  Called();
  *file = nullptr;
  LogHost& host = Host();
  const std::string key = Key(path);
  if (Unreachable(key)) return kErrorPathNotFound;
  const auto parent = host.folders.find(Parent(key));
  if (parent == host.folders.end()) return kErrorPathNotFound;
  // Comes before the access checks: a name already taken in a read-only folder reports that it
  // exists, not that access is denied.
  if (FileExists(key) || host.folders.count(key) != 0) return kErrorFileExists;
  if (host.refuseCreates || parent->second.readOnly) return kErrorAccessDenied;
  host.files.push_back(PlatformFile{path, {}, true});
  host.files.back().bytes.reserve(kFileReserve);
  *file = &host.files.back();
  return 0;
}

int32_t FileWrite(PlatformFile* file, const void* bytes, uint32_t size) {
  Called();
  LogHost& host = Host();
  if (file == nullptr || !file->open) return kErrorAccessDenied;
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  // When the budget is short, the front part of the data is still written, as on a disk that fills
  // up midway.
  const uint64_t taken = size < host.writeBudget ? size : host.writeBudget;
  // Past the reserve a real disk would take the bytes; here they would
  // allocate, which the log never needs.
  if (file->bytes.size() + taken > file->bytes.capacity()) return kErrorDiskFull;
  // Stays within the reserved capacity, so the buffer does not move.
  file->bytes.insert(file->bytes.end(), data, data + taken);
  if (host.writeBudget != UINT64_MAX) host.writeBudget -= taken;
  // On failure the bytes already taken remain in the file.
  return taken == size ? 0 : kErrorDiskFull;
}

void FileClose(PlatformFile* file) {
  Called();
  if (file != nullptr) file->open = false;
}

bool WineDosPath(const char* unixPath, char* dosPath, uint32_t capacity) {
  Called();
  const char drive = Host().wineUnixDrive;
  if (drive == 0 || unixPath == nullptr || unixPath[0] != '/') return false;
  // With drive Z, "/home/a" becomes "Z:\home\a".
  std::string dos = std::string(1, drive) + ":" + unixPath;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  if (dos.size() + 1 > capacity) return false;
  CopyText(dos, dosPath, capacity);
  return true;
}
