// The opt-in log of the plug-in DLL, end to end: frames of several shapes
// give lines that parse and say how each frame went, the summary counts
// them; with the log off nothing is made or opened; an unusable folder
// changes no frame; the size limit ends a file with one last line.
//
// The log's state lasts for the process (an unusable folder turns it off
// for good), so each scenario runs in a child process of this program: the
// test of the same name below runs there, told which scenario by
// ZQK_LOG_SCENARIO, and its exit status is the scenario's outcome.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "tests/win32/default_pool_locks.h"
#include "tests/win32/surface_support.h"
#include "tests/win32/way_from_device_calls.h"
#include "tests/win32/win32_support.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/refusing_device.h"

namespace {

const char kPluginKey[] = "SOFTWARE\\ZQK\\VANTREL\\ORKAS";
constexpr uint32_t kFileLimit = 1048576;
constexpr UINT kWidth = 48;

// ---------------------------------------------------------------------------
// Text, files and folders.

std::string TemporaryFolder() {
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  std::string folder = Utf8(temporary);
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

// A new empty folder under the temporary folder.
std::string NewFolder(const std::string& name) {
  const std::string folder = TemporaryFolder() + "\\" + name + "-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount());
  EXPECT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr)) << folder;
  return folder;
}

// The .log files of a folder, by full path.
std::vector<std::string> LogFiles(const std::string& folder) {
  std::vector<std::string> files;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(folder + "\\*.log").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    files.push_back(folder + "\\" + Utf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

std::string FileContents(const std::string& path) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string contents(2 * kFileLimit, '\0');
  DWORD read = 0;
  ReadFile(file, contents.data(), DWORD(contents.size()), &read, nullptr);
  CloseHandle(file);
  contents.resize(read);
  return contents;
}

// The handles the process holds: Wine answers 0 to GetProcessHandleCount,
// so the values GetHandleInformation accepts are counted.
uint32_t OpenHandles() {
  uint32_t count = 0;
  for (uintptr_t value = 4; value < 0x20000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Lines.

struct Line {
  std::string time;
  std::string thread;
  std::string event;
  std::vector<std::pair<std::string, std::string>> values;  // after event=

  // The value of `key`; "" (and `present` false) when the line has none.
  std::string Get(const std::string& key, bool* present = nullptr) const {
    for (const auto& value : values) {
      if (value.first == key) {
        if (present != nullptr) *present = true;
        return value.second;
      }
    }
    if (present != nullptr) *present = false;
    return "";
  }
  bool Has(const std::string& key) const {
    bool present = false;
    Get(key, &present);
    return present;
  }
};

bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// YYYY-MM-DDTHH:MM:SS.uuuuuuZ
bool IsTimeStamp(const std::string& text) {
  static const char kShape[] = "0000-00-00T00:00:00.000000Z";
  if (text.size() != sizeof(kShape) - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != kShape[i]) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is not written
}

// One value at `*at`: bare up to the next space, or quoted with %XX escapes.
// False, with the reason, for anything the log would not write.
bool ParseValue(const std::string& text, size_t* at, std::string* value, std::string* why) {
  value->clear();
  size_t i = *at;
  if (i < text.size() && text[i] == '"') {
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '%') {
        const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return *why = "bad escape", false;
        value->push_back(static_cast<char>(high * 16 + low));
        i += 2;
      } else if (c < 0x20 || c == 0x7F) {
        return *why = "control byte in quotes", false;
      } else {
        value->push_back(static_cast<char>(c));
      }
    }
    if (i >= text.size()) return *why = "unterminated quotes", false;
    *at = i + 1;
    return true;
  }
  for (; i < text.size() && text[i] != ' '; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '%') return *why = "bad bare byte", false;
    value->push_back(static_cast<char>(c));
  }
  if (value->empty()) return *why = "empty bare value", false;
  *at = i;
  return true;
}

// `<time> <thread> event=<kind> key=value ...` without its line feed.
bool ParseLine(const std::string& text, Line* line, std::string* why) {
  const size_t firstSpace = text.find(' ');
  const size_t secondSpace = text.find(' ', firstSpace + 1);
  if (firstSpace == std::string::npos || secondSpace == std::string::npos) {
    return *why = "no time and thread", false;
  }
  line->time = text.substr(0, firstSpace);
  line->thread = text.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  if (!IsTimeStamp(line->time)) return *why = "bad time " + line->time, false;
  if (!IsDigits(line->thread)) return *why = "bad thread " + line->thread, false;
  size_t at = secondSpace + 1;
  while (at < text.size()) {
    const size_t equals = text.find('=', at);
    if (equals == std::string::npos || equals == at)
      return *why = "no key at " + std::to_string(at), false;
    const std::string key = text.substr(at, equals - at);
    for (char c : key) {
      const bool word =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9');
      if (!word) return *why = "bad key " + key, false;
    }
    at = equals + 1;
    std::string value;
    if (!ParseValue(text, &at, &value, why)) return false;
    if (key != "note" && line->Has(key)) return *why = "repeated key " + key, false;
    if (key == "event" && line->values.empty() && line->event.empty()) {
      line->event = value;
    } else {
      line->values.emplace_back(key, value);
    }
    if (at < text.size()) {
      if (text[at] != ' ') return *why = "no space after " + key, false;
      ++at;
    }
  }
  if (line->event.empty()) return *why = "no event", false;
  return true;
}

// Every line of a log file, each checked to parse; fails the calling test
// for one that does not.
std::vector<Line> ReadLog(const std::string& path) {
  const std::string contents = FileContents(path);
  std::vector<Line> lines;
  EXPECT_FALSE(contents.empty()) << path;
  EXPECT_TRUE(contents.empty() || contents.back() == '\n') << path << " ends inside a line";
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    const std::string text = contents.substr(start, end - start);
    EXPECT_LE(text.size() + 1, 2048u) << text.substr(0, 80);
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    Line line;
    std::string why;
    if (ParseLine(text, &line, &why)) {
      lines.push_back(line);
    } else {
      ADD_FAILURE() << why << ": " << text;
    }
    start = end + 1;
  }
  return lines;
}

std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// ---------------------------------------------------------------------------
// The plug-in and its frames.

int32_t Deinitialize() {
  using Hook = decltype(&ZQK_DD8PreDeinitialize);
  auto hook = reinterpret_cast<Hook>(
      reinterpret_cast<void*>(GetProcAddress(LoadPlugin().module, "ZQK_DD8PreDeinitialize")));
  EXPECT_NE(hook, nullptr);
  return hook != nullptr ? hook() : -1;
}

void SetLogOff() {
  DeleteRegistryKey(std::string(kPluginKey) + "\\LogProbe");
  SetRegistryDword(kPluginKey, "Log", 0);
  SetEnvironmentVariableW(L"ZQK60OU_DD8_LOG", nullptr);
}

void SetLogFolder(const std::string& folder) {
  SetRegistryDword(kPluginKey, "Log", 1);
  SetRegistryValue(kPluginKey, "LogFolder", REG_SZ, folder.c_str(), DWORD(folder.size() + 1));
}

// What the frames of one shape are expected to show in the log.
struct ShapeFrames {
  std::string label;
  UINT height;  // unique among the shapes: the log's shape is found by its size
  std::string way;
  int32_t answer;
  uint32_t frames;
  bool answersVaried;
  // Named by the table for a refused shape: the shape line's failed= and
  // status=, and the frame from which the runtime answers `laterStatus`
  // instead, told in the shape's one failure line (0: none).
  std::string failed = "";
  HRESULT status = 0;
  uint32_t laterStatusFrame = 0;
  HRESULT laterStatus = 0;
  // What the frames asked of the runtime, as watched: the runtime calls the
  // log must count at least (the wrapper's copies and creations and the
  // LockRect calls on surfaces in the device's memory), and of those locks
  // the ones taken and all of them, for the first frame and in total.
  // Locks are counted on one thread only (countLocks false elsewhere).
  bool countLocks = true;
  uint64_t firstLeastCalls = 0;
  DefaultPoolLocks firstLocks{};
  uint64_t leastCalls = 0;
  uint64_t locksTaken = 0;
  uint64_t lockCalls = 0;
};

// What ComposeFrames puts in the first surface before the shape's `frame`th
// frame (from 0).
SurfaceImage PixelsBeforeFrame(const D3DSURFACE_DESC& desc, uint32_t frame) {
  return PatternPixels(desc.Format, desc.Width, desc.Height, 7 * frame + 1);
}

// `frames` more frames of the shape on a wrapper that counts what the
// plug-in asks of the device: the way it names is the way the log must name.
void ComposeFrames(IDirect3DDevice8* wrapper, IDirect3DDevice8* real, IDirect3DSurface8* first,
                   IDirect3DSurface8* second, uint32_t slot, uint32_t frames, ShapeFrames* shape) {
  D3DSURFACE_DESC desc{};
  first->GetDesc(&desc);
  for (uint32_t i = 0; i < frames; ++i) {
    std::string why;
    PutPixels(real, first, PixelsBeforeFrame(desc, shape->frames), &why);
    BeginCallWatch(wrapper, first);
    const bool countLocks = shape->countLocks && BeginDefaultPoolLockWatch({first, second});
    EXPECT_EQ(countLocks, shape->countLocks) << shape->label;
    const int32_t answer =
        LoadPlugin().preDisplay(0, slot, AsDevice(wrapper), AsSurface(first), AsSurface(second));
    const DefaultPoolLocks locks = countLocks ? EndDefaultPoolLockWatch() : DefaultPoolLocks{};
    const DeviceCalls calls = EndCallWatch(wrapper);
    const uint64_t least = uint64_t{calls.copyCalls} + calls.renderTargetsMade +
                           calls.imageSurfacesMade + calls.texturesMade + locks.calls;
    if (shape->frames == 0) {
      shape->firstLeastCalls = least;
      shape->firstLocks = locks;
    }
    shape->leastCalls += least;
    shape->locksTaken += locks.taken;
    shape->lockCalls += locks.calls;
    std::string way = WayFromDeviceCalls(calls, answer);
    // The device's account does not tell a multisampled first surface apart.
    if (way == "in-place" && desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
      way = "multisampled-in-place";
    }
    if (shape->frames == 0) {
      shape->way = way;
      shape->answer = answer;
    } else if (way != shape->way || answer != shape->answer) {
      shape->answersVaried = true;
    }
    ++shape->frames;
  }
}

// Two surfaces of a kind on `real`, composed through `wrapper`, a counting or
// refusing one over it: `frames` frames for each status of
// `refusedCreations`, the wrapper's creations refused with it (0: none
// refused), and none refused after.
ShapeFrames ComposeKind(IDirect3DDevice8* real, IDirect3DDevice8* wrapper, SurfaceKind kind,
                        UINT height, uint32_t frames, const char* label,
                        std::initializer_list<HRESULT> refusedCreations = {0}) {
  ShapeFrames shape{label, height, "", 0, 0, false};
  D3DSURFACE_DESC backDesc{};
  IDirect3DSurface8* back = nullptr;
  real->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  back->GetDesc(&backDesc);
  back->Release();
  OwnedSurface first;
  OwnedSurface second;
  const SurfaceKind secondKind =
      kind == SurfaceKind::kBackBuffer ? SurfaceKind::kRenderTarget : kind;
  EXPECT_EQ(CreateSurface(real, kind, backDesc.Format, kWidth, height, &first), D3D_OK) << label;
  EXPECT_EQ(CreateSurface(real, secondKind, backDesc.Format, kWidth, height, &second), D3D_OK)
      << label;
  for (HRESULT status : refusedCreations) {
    if (first.surface == nullptr || second.surface == nullptr) break;
    SetRefusedCreationStatus(wrapper, status);
    ComposeFrames(wrapper, real, first.surface, second.surface, 0, frames, &shape);
    // A frame refused for want of its temporaries leaves the first surface
    // as it was.
    if (status != 0 && shape.answer != RESULT_OK) {
      D3DSURFACE_DESC desc{};
      first.surface->GetDesc(&desc);
      EXPECT_EQ(FirstDifferentPixelRow(ReadPixels(real, first.surface),
                                       PixelsBeforeFrame(desc, shape.frames - 1), kWidth, height,
                                       FormatColourBits(desc.Format)),
                -1)
          << label;
    }
  }
  SetRefusedCreationStatus(wrapper, 0);
  return shape;
}

struct ThreadJob {
  uint32_t slot;
  UINT height;
  uint32_t frames;
  ShapeFrames shape;
  // Threads that composed: each keeps its device until both have, so the
  // two are never one address to the log.
  volatile LONG* composed;
};

DWORD WINAPI ComposeOnThread(void* parameter) {
  ThreadJob& job = *static_cast<ThreadJob*>(parameter);
  D3DPRESENT_PARAMETERS parameters{};
  IDirect3DDevice8* device = CreateHiddenWindowDevice(64, 48, 0, &parameters);
  if (device == nullptr) {
    InterlockedIncrement(job.composed);
    return 1;
  }
  IDirect3DDevice8* wrapper = CreateCountingDevice(device);
  // Image surfaces, beside another thread: no lock of the device's memory
  // to count, and the count's patch is for one thread.
  job.shape.countLocks = false;
  {
    OwnedSurface first;
    OwnedSurface second;
    if (SUCCEEDED(CreateSurface(device, SurfaceKind::kImage, parameters.BackBufferFormat, kWidth,
                                job.height, &first)) &&
        SUCCEEDED(CreateSurface(device, SurfaceKind::kImage, parameters.BackBufferFormat, kWidth,
                                job.height, &second))) {
      ComposeFrames(wrapper, device, first.surface, second.surface, job.slot, job.frames,
                    &job.shape);
    }
  }
  InterlockedIncrement(job.composed);
  while (*job.composed < 2) Sleep(1);
  wrapper->Release();
  device->Release();
  return 0;
}

// The table of shapes, each composed `frames` times; the frames of two
// threads last, each on its own device and slot.
std::vector<ShapeFrames> ComposeTableOfShapes(uint32_t frames) {
  std::vector<ShapeFrames> shapes;
  IDirect3DDevice8* real = LockableBackBufferDevice();
  EXPECT_NE(real, nullptr);
  if (real == nullptr) return shapes;
  // One wrapper of each over `real` for all its shapes: the log knows a
  // device by its address, and has room for eight.
  IDirect3DDevice8* counting = CreateCountingDevice(real);
  IDirect3DDevice8* refusing = CreateSameSurfaceRefusingDevice(real);
  shapes.push_back(
      ComposeKind(real, counting, SurfaceKind::kRenderTarget, 40, frames, "render target"));
  shapes.push_back(ComposeKind(real, counting, SurfaceKind::kImage, 41, frames, "system memory"));
  shapes.push_back(ComposeKind(real, counting, SurfaceKind::kBackBuffer, kFrameHeight, frames,
                               "lockable back buffer"));
  shapes.push_back(ComposeKind(real, refusing, SurfaceKind::kRenderTarget, 43, frames,
                               "render target, copies within it refused"));
  {
    // Render targets that do not lock, on the refusing device refusing every
    // temporary too: no way is left, and the frame answers the status of the
    // last way's image surface, the first surface as it was. The runtime's
    // status changes after `frames` frames.
    ShapeFrames shape =
        ComposeKind(real, refusing, SurfaceKind::kRenderTarget, 46, frames, "temporaries refused",
                    {D3DERR_OUTOFVIDEOMEMORY, D3DERR_INVALIDCALL});
    EXPECT_EQ(shape.answer, RESULT_BAD_CALL);
    // The device's account sees only the refused copy; the log names the
    // last way tried.
    shape.way = "through-system-memory";
    shape.failed = "CreateImageSurface";
    shape.status = D3DERR_OUTOFVIDEOMEMORY;
    shape.laterStatusFrame = frames + 1;
    shape.laterStatus = D3DERR_INVALIDCALL;
    shapes.push_back(shape);
  }
  {
    // A format the fill has no black for: refused with the fill's answer.
    ShapeFrames shape{"A8 image surfaces", 44, "", 0, 0, false};
    IDirect3DSurface8* a = nullptr;
    IDirect3DSurface8* b = nullptr;
    if (SUCCEEDED(real->CreateImageSurface(kWidth, 44, D3DFMT_A8, &a)) &&
        SUCCEEDED(real->CreateImageSurface(kWidth, 44, D3DFMT_A8, &b))) {
      ComposeFrames(counting, real, a, b, 0, frames, &shape);
      shapes.push_back(shape);
    }
    if (a != nullptr) a->Release();
    if (b != nullptr) b->Release();
  }
  counting->Release();
  refusing->Release();
  {
    // A multisampled pair: the back buffer of a 4-sample device and a
    // render target like it.
    D3DPRESENT_PARAMETERS parameters{};
    IDirect3DDevice8* multisampled =
        CreateHiddenWindowDevice(kWidth, 45, 0, &parameters, D3DMULTISAMPLE_4_SAMPLES);
    if (multisampled != nullptr) {
      ShapeFrames shape{"multisampled pair", 45, "", 0, 0, false};
      IDirect3DSurface8* back = nullptr;
      IDirect3DSurface8* second = nullptr;
      multisampled->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
      if (back != nullptr &&
          SUCCEEDED(multisampled->CreateRenderTarget(kWidth, 45, parameters.BackBufferFormat,
                                                     D3DMULTISAMPLE_4_SAMPLES, FALSE, &second))) {
        IDirect3DDevice8* wrapper = CreateCountingDevice(multisampled);
        ComposeFrames(wrapper, multisampled, back, second, 0, frames, &shape);
        wrapper->Release();
        shapes.push_back(shape);
      }
      if (second != nullptr) second->Release();
      if (back != nullptr) back->Release();
      multisampled->Release();
    }
  }
  volatile LONG composed = 0;
  ThreadJob jobs[2] = {{0, 200, frames, {"thread on slot 0", 200, "", 0, 0, false}, &composed},
                       {1, 240, frames, {"thread on slot 1", 240, "", 0, 0, false}, &composed}};
  HANDLE threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = CreateThread(nullptr, 0, ComposeOnThread, &jobs[i], 0, nullptr);
  }
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  for (int i = 0; i < 2; ++i) {
    CloseHandle(threads[i]);
    EXPECT_EQ(jobs[i].shape.frames, frames) << jobs[i].shape.label;
    shapes.push_back(jobs[i].shape);
  }
  return shapes;
}

// The count `key` of a line; fails the calling test unless it is a number.
uint64_t CountOf(const Line& line, const char* key) {
  const std::string value = line.Get(key);
  EXPECT_TRUE(IsDigits(value)) << line.event << " " << key << "=" << value;
  return IsDigits(value) ? std::stoull(value) : 0;
}

// A line's runtime calls and device locks: numbers, the locks among the
// calls; and with `againstWatch`, held against what was watched of the
// frames it tells: at least the calls seen, the locks between those taken
// and all those made (whether a refused one counts is the composer's).
void ExpectCallsWithin(const Line& line, bool againstWatch, uint64_t leastCalls, bool locksCounted,
                       uint64_t locksTaken, uint64_t lockCalls) {
  const uint64_t calls = CountOf(line, "calls");
  const uint64_t locks = CountOf(line, "device_locks");
  EXPECT_LE(locks, calls) << line.event;
  if (!againstWatch) return;
  EXPECT_GE(calls, leastCalls) << line.event << ": fewer runtime calls than the device saw";
  if (locksCounted) {
    EXPECT_GE(locks, locksTaken) << line.event << ": fewer device locks than were taken";
    EXPECT_LE(locks, lockCalls) << line.event << ": more device locks than LockRect calls";
  }
}

// "<format>/<pool>/<usage>/<samples>/<W>x<H>": its height.
UINT HeightOf(const std::string& surface) {
  const size_t x = surface.rfind('x');
  return x == std::string::npos ? 0 : UINT(std::strtoul(surface.c_str() + x + 1, nullptr, 10));
}

// The log of this process's frames: a header first, one line for each slot
// initialised, one for each device, one shape line for each shape naming its
// way and answer, a summary line for each at the end with its counts; with
// `againstWatch`, the runtime calls and device locks of the shape and
// summary lines held against what was watched of the frames.
void CheckLogOfShapes(const std::vector<Line>& lines, const std::vector<ShapeFrames>& shapes,
                      uint32_t slotsInitialised, bool againstWatch) {
  ASSERT_FALSE(lines.empty());
  const Line& header = lines.front();
  EXPECT_EQ(header.event, "header");
  EXPECT_EQ(header.Get("format"), "1");
  EXPECT_EQ(header.Get("pid"), std::to_string(GetCurrentProcessId()));
  EXPECT_NE(header.Get("d3d8"), "none");
  EXPECT_NE(header.Get("d3d8_version"), "");
  EXPECT_TRUE(IsTimeStamp(header.Get("started"))) << header.Get("started");
  wchar_t own[MAX_PATH];
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::string exe = Utf8(own);
  exe = exe.substr(exe.find_last_of('\\') + 1);
  EXPECT_EQ(header.Get("exe"), exe);

  uint32_t slots = 0;
  std::map<std::string, uint32_t> devices;
  std::map<UINT, const Line*> shapeLines;
  std::map<UINT, const Line*> summaries;
  std::map<UINT, std::vector<const Line*>> failures;
  std::map<std::string, UINT> heightOfShape;
  for (size_t i = 1; i < lines.size(); ++i) {
    const Line& line = lines[i];
    EXPECT_NE(line.event, "header") << "a second header at line " << i + 1;
    if (line.event == "slot") {
      ++slots;
      EXPECT_EQ(line.Get("answer"), Hex8(0));
    } else if (line.event == "device") {
      ++devices[line.Get("device")];
      EXPECT_TRUE(line.Has("description") || line.Has("status"));
      EXPECT_TRUE(line.Has("flags"));
    } else if (line.event == "shape") {
      const UINT height = HeightOf(line.Get("first"));
      EXPECT_EQ(shapeLines.count(height), 0u) << "two shape lines of height " << height;
      shapeLines[height] = &line;
      heightOfShape[line.Get("shape")] = height;
      // Devices past the table's (wrappers made and released a shape, at
      // whatever addresses the heap gives) share "other", with no line.
      if (line.Get("device") != "other") {
        EXPECT_EQ(devices.count(line.Get("device")), 1u) << "shape before its device line";
      }
    } else if (line.event == "summary") {
      EXPECT_EQ(line.Get("reason"), "deinitialize");
      if (line.Get("shape") != "other") summaries[heightOfShape[line.Get("shape")]] = &line;
    } else if (line.event == "failure") {
      failures[heightOfShape[line.Get("shape")]].push_back(&line);
    } else {
      EXPECT_EQ(line.event, "way") << "unexpected event";
      EXPECT_LE(CountOf(line, "device_locks"), CountOf(line, "calls"));
    }
  }
  EXPECT_EQ(slots, slotsInitialised);
  for (const auto& device : devices) EXPECT_EQ(device.second, 1u) << "device " << device.first;
  for (const ShapeFrames& shape : shapes) {
    SCOPED_TRACE(shape.label);
    ASSERT_EQ(shapeLines.count(shape.height), 1u);
    const Line& line = *shapeLines[shape.height];
    EXPECT_EQ(line.Get("way"), shape.way);
    EXPECT_EQ(line.Get("answer"), Hex8(uint32_t(shape.answer)));
    EXPECT_EQ(line.Has("failed"), shape.answer != 0);
    if (!shape.failed.empty()) {
      EXPECT_EQ(line.Get("failed"), shape.failed);
      EXPECT_EQ(line.Get("status"), Hex8(uint32_t(shape.status)));
    }
    if (shape.laterStatusFrame != 0) {
      ASSERT_EQ(failures[shape.height].size(), 1u);
      const Line& failure = *failures[shape.height].front();
      EXPECT_EQ(failure.Get("frame"), std::to_string(shape.laterStatusFrame));
      EXPECT_EQ(failure.Get("way"), shape.way);
      EXPECT_EQ(failure.Get("answer"), Hex8(uint32_t(shape.answer)));
      EXPECT_EQ(failure.Get("failed"), shape.failed);
      EXPECT_EQ(failure.Get("status"), Hex8(uint32_t(shape.laterStatus)));
      EXPECT_LE(CountOf(failure, "device_locks"), CountOf(failure, "calls"));
    } else if (!shape.answersVaried) {
      EXPECT_EQ(failures[shape.height].size(), 0u);
    }
    EXPECT_TRUE(IsDigits(line.Get("us")));
    ExpectCallsWithin(line, againstWatch, shape.firstLeastCalls, shape.countLocks,
                      shape.firstLocks.taken, shape.firstLocks.calls);
    ASSERT_EQ(summaries.count(shape.height), 1u);
    const Line& summary = *summaries[shape.height];
    EXPECT_EQ(summary.Get("frames"), std::to_string(shape.frames));
    if (!shape.answersVaried) {
      EXPECT_EQ(summary.Get("answers"),
                Hex8(uint32_t(shape.answer)) + ":" + std::to_string(shape.frames));
    }
    for (const char* key : {"median_us", "p99_us", "max_us"}) {
      EXPECT_TRUE(IsDigits(summary.Get(key))) << key;
    }
    // The totals of all the shape's frames, the first one's among them.
    ExpectCallsWithin(summary, againstWatch, shape.leastCalls, shape.countLocks, shape.locksTaken,
                      shape.lockCalls);
    EXPECT_GE(CountOf(summary, "calls"), CountOf(line, "calls"));
    EXPECT_GE(CountOf(summary, "device_locks"), CountOf(line, "device_locks"));
  }
  // The two threads' shapes are on two devices of their own.
  EXPECT_NE(shapeLines[200]->Get("device"), shapeLines[240]->Get("device"));
  EXPECT_EQ(shapeLines[240]->Get("slot"), "1");
}

// ---------------------------------------------------------------------------
// The scenarios, each in a process of its own.

std::string Scenario() {
  char value[512] = {};
  const DWORD length = GetEnvironmentVariableA("ZQK_LOG_SCENARIO", value, sizeof value);
  return length > 0 && length < sizeof value ? value : "";
}

// Runs this program's LogScenario.Run in a new process with `scenario` and
// `argument`; true when every expectation held there. Its output is ours.
bool RunScenario(const std::string& scenario, const std::string& argument = "") {
  wchar_t own[MAX_PATH];
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(own) + L"\" --gtest_filter=LogScenario.Run";
  SetEnvironmentVariableW(L"ZQK_LOG_SCENARIO", Wide(scenario).c_str());
  SetEnvironmentVariableW(L"ZQK_LOG_ARGUMENT", Wide(argument).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::fflush(stdout);
  const BOOL started = CreateProcessW(own, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableW(L"ZQK_LOG_SCENARIO", nullptr);
  SetEnvironmentVariableW(L"ZQK_LOG_ARGUMENT", nullptr);
  EXPECT_TRUE(started) << "CreateProcess error " << GetLastError();
  if (!started) return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status == 0;
}

std::string Argument() {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(L"ZQK_LOG_ARGUMENT", value, 1024);
  return length > 0 && length < 1024 ? Utf8(value) : "";
}

const FrameSettings kSlot0{1, 3, 2, 1};
const FrameSettings kSlot1{0, 0, 4, 0};

void ShapesScenario(bool fromEnvironment, bool againstWatch) {
  const std::string folder = NewFolder("log-shapes");
  SetLogOff();
  if (fromEnvironment) {
    SetEnvironmentVariableW(L"ZQK60OU_DD8_LOG", Wide(folder).c_str());
  } else {
    SetLogFolder(folder);
  }
  ConfigureSlot(0, kSlot0);
  ConfigureSlot(1, kSlot1);
  const std::vector<ShapeFrames> shapes = ComposeTableOfShapes(3);
  EXPECT_EQ(Deinitialize(), RESULT_OK);
  const std::vector<std::string> files = LogFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  CheckLogOfShapes(ReadLog(files[0]), shapes, 2, againstWatch);
}

void LogOffScenario() {
  const std::string named = NewFolder("log-off");
  SetLogOff();
  SetRegistryValue(kPluginKey, "LogFolder", REG_SZ, named.c_str(), DWORD(named.size() + 1));
  ConfigureSlot(0, kSlot0);
  ConfigureSlot(1, kSlot1);
  ComposeTableOfShapes(2);
  EXPECT_EQ(Deinitialize(), RESULT_OK);
  // Around the plug-in's calls alone, on surfaces made before and after a
  // first frame: what the runtime opens for itself is not the plug-in's.
  IDirect3DDevice8* real = LockableBackBufferDevice();
  ASSERT_NE(real, nullptr);
  const D3DFORMAT format = LockableBackBufferParameters().BackBufferFormat;
  OwnedSurface surfaces[4];
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(CreateSurface(real, i < 2 ? SurfaceKind::kImage : SurfaceKind::kRenderTarget, format,
                            kWidth, 30, &surfaces[i]),
              D3D_OK);
  }
  auto frames = [&](uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      for (int pair = 0; pair < 2; ++pair) {
        LoadPlugin().preDisplay(0, pair, AsDevice(real), AsSurface(surfaces[2 * pair].surface),
                                AsSurface(surfaces[2 * pair + 1].surface));
      }
    }
  };
  frames(1);
  const uint32_t before = OpenHandles();
  ConfigureSlot(0, kSlot0);
  ConfigureSlot(1, kSlot1);
  frames(20);
  EXPECT_EQ(Deinitialize(), RESULT_OK);
  EXPECT_EQ(OpenHandles(), before);
  EXPECT_TRUE(LogFiles(named).empty());
  wchar_t local[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  EXPECT_EQ(GetFileAttributesW((std::wstring(local) + L"\\ZQK60OU_DD8").c_str()),
            INVALID_FILE_ATTRIBUTES)
      << "the default folder is made only for a log";
}

// What frames gave: each shape's way and answer, and the first surface's
// pixels after a fixed frame of each kind.
struct FrameOutcome {
  std::vector<std::string> ways;
  std::vector<SurfaceImage> pixels;
};

FrameOutcome ComposeFixedFrames() {
  FrameOutcome outcome;
  ConfigureSlot(0, kSlot0);
  IDirect3DDevice8* real = LockableBackBufferDevice();
  if (real == nullptr) return outcome;
  for (SurfaceKind kind :
       {SurfaceKind::kImage, SurfaceKind::kRenderTarget, SurfaceKind::kBackBuffer}) {
    const UINT height = kind == SurfaceKind::kBackBuffer ? kFrameHeight : 30;
    D3DPRESENT_PARAMETERS parameters = LockableBackBufferParameters();
    OwnedSurface first;
    OwnedSurface second;
    const SurfaceKind secondKind =
        kind == SurfaceKind::kBackBuffer ? SurfaceKind::kRenderTarget : kind;
    if (FAILED(CreateSurface(real, kind, parameters.BackBufferFormat, kWidth, height, &first)) ||
        FAILED(CreateSurface(real, secondKind, parameters.BackBufferFormat, kWidth, height,
                             &second))) {
      ADD_FAILURE() << SurfaceKindName(kind);
      continue;
    }
    WritePixels(real, first.surface, PatternPixels(parameters.BackBufferFormat, kWidth, height, 3));
    WritePixels(real, second.surface,
                PatternPixels(parameters.BackBufferFormat, kWidth, height, 4));
    IDirect3DDevice8* wrapper = CreateCountingDevice(real);
    BeginCallWatch(wrapper, first.surface);
    const int32_t answer = LoadPlugin().preDisplay(
        0, 0, AsDevice(wrapper), AsSurface(first.surface), AsSurface(second.surface));
    outcome.ways.push_back(std::string(SurfaceKindName(kind)) + " " +
                           WayFromDeviceCalls(EndCallWatch(wrapper), answer) + " " + Hex8(answer));
    wrapper->Release();
    outcome.pixels.push_back(ReadPixels(real, first.surface));
  }
  return outcome;
}

void UnusableFolderScenario(const std::string& folder) {
  SetLogOff();
  const FrameOutcome off = ComposeFixedFrames();
  if (folder == "<read-only>") {
    // Wine keeps the read-only attribute of a folder without refusing new
    // files in it; there a Unix folder that takes no file stands in.
    std::string readOnly = NewFolder("log-read-only");
    ASSERT_TRUE(SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    for (const std::string& candidate : {readOnly, std::string("Z:\\sys")}) {
      readOnly = candidate;
      const std::wstring probe = Wide(readOnly + "\\probe");
      HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) break;
      CloseHandle(file);
      DeleteFileW(probe.c_str());
      readOnly.clear();
    }
    if (readOnly.empty() || GetFileAttributesW(Wide(readOnly).c_str()) == INVALID_FILE_ATTRIBUTES) {
      GTEST_SKIP() << "no folder here refuses new files";
    }
    SetLogFolder(readOnly);
  } else {
    SetLogFolder(folder);
  }
  const FrameOutcome on = ComposeFixedFrames();
  EXPECT_EQ(on.ways, off.ways);
  ASSERT_EQ(on.pixels.size(), off.pixels.size());
  for (size_t i = 0; i < on.pixels.size(); ++i) {
    EXPECT_EQ(on.pixels[i].bytes, off.pixels[i].bytes) << on.ways[i];
  }
  EXPECT_EQ(Deinitialize(), RESULT_OK);
  // The log stays off: a usable folder named now is not taken either.
  const std::string usable = NewFolder("log-after-unusable");
  SetLogFolder(usable);
  ConfigureSlot(0, kSlot0);
  ComposeFixedFrames();
  EXPECT_EQ(Deinitialize(), RESULT_OK);
  EXPECT_TRUE(LogFiles(usable).empty());
}

void SizeLimitScenario() {
  const std::string folder = NewFolder("log-limit");
  SetLogOff();
  // Under Wine the variable may name the folder by its Unix path.
  using UnixName = char*(CDECL*)(const wchar_t*);
  auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix = unixName != nullptr ? unixName(Wide(folder).c_str()) : nullptr;
  SetEnvironmentVariableW(L"ZQK60OU_DD8_LOG",
                          unix != nullptr ? Wide(unix).c_str() : Wide(folder).c_str());
  if (unix != nullptr) HeapFree(GetProcessHeap(), 0, unix);
  ConfigureSlot(0, kSlot0);
  std::vector<std::string> files;
  std::string contents;
  // Each initialisation writes a slot line; well past the limit.
  for (uint32_t round = 0; round < 20; ++round) {
    for (uint32_t i = 0; i < 2000; ++i) LoadPlugin().postInitialize(0, 0, 0, 0, 0);
    files = LogFiles(folder);
    ASSERT_EQ(files.size(), 1u);
    contents = FileContents(files[0]);
    if (contents.find("event=stopped") != std::string::npos) break;
  }
  const size_t size = contents.size();
  EXPECT_LE(size, kFileLimit);
  EXPECT_GT(size, kFileLimit - 2048);
  // Nothing more after the last line.
  for (uint32_t i = 0; i < 100; ++i) LoadPlugin().postInitialize(0, 0, 0, 0, 0);
  EXPECT_EQ(Deinitialize(), RESULT_OK);
  EXPECT_EQ(FileContents(files[0]).size(), size);
  const std::vector<Line> lines = ReadLog(files[0]);
  ASSERT_GT(lines.size(), 2u);
  uint32_t stopped = 0;
  for (const Line& line : lines) stopped += line.event == "stopped";
  EXPECT_EQ(stopped, 1u);
  EXPECT_EQ(lines.back().event, "stopped");
  EXPECT_EQ(lines.back().Get("reason"), "size-limit");
  EXPECT_TRUE(IsDigits(lines.back().Get("bytes")));
  EXPECT_EQ(lines.front().event, "header");
}

TEST(LogScenario, Run) {
  const std::string scenario = Scenario();
  if (scenario.empty()) GTEST_SKIP() << "run only in a child process of the tests below";
  if (scenario == "shapes-registry") {
    ShapesScenario(false, false);
  } else if (scenario == "shapes-environment") {
    ShapesScenario(true, false);
  } else if (scenario == "shapes-calls") {
    ShapesScenario(false, true);
  } else if (scenario == "off") {
    LogOffScenario();
  } else if (scenario == "unusable") {
    UnusableFolderScenario(Argument());
  } else if (scenario == "size-limit") {
    SizeLimitScenario();
  } else {
    FAIL() << "no scenario " << scenario;
  }
}

TEST(Log, ShapesFromTheRegistrySwitchGiveLinesWithTheirWaysAnswersAndCounts) {
  EXPECT_TRUE(RunScenario("shapes-registry"));
}

TEST(Log, ShapesFromTheEnvironmentSwitchGiveLinesWithTheirWaysAnswersAndCounts) {
  EXPECT_TRUE(RunScenario("shapes-environment"));
}

// The counts come from the composer's report: each frame's at least the
// calls the device wrapper saw, its device locks at least the locks of
// surfaces in the device's memory the runtime carried out and at most all
// LockRect calls there; the summaries at least the totals of those.
TEST(Log, ShapesRuntimeCallsAndDeviceLocksHoldWhatTheRuntimeWasAsked) {
  EXPECT_TRUE(RunScenario("shapes-calls"));
}

TEST(Log, OffMakesNoFileAndOpensNoHandle) { EXPECT_TRUE(RunScenario("off")); }

TEST(Log, UnusableFoldersChangeNoFrameAndTurnTheLogOff) {
  const std::string temporary = TemporaryFolder();
  const std::string file = temporary + "\\log-test-a-file.txt";
  HANDLE created =
      CreateFileW(Wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  CloseHandle(created);
  // A folder that exists but leaves no room for the file's name in 259
  // characters.
  const std::string tooLong = temporary + "\\" + std::string(235 - temporary.size(), 'l');
  CreateDirectoryW(Wide(tooLong).c_str(), nullptr);
  ASSERT_NE(GetFileAttributesW(Wide(tooLong).c_str()), INVALID_FILE_ATTRIBUTES);
  const std::string cases[] = {
      temporary + "\\no-such-folder",
      file,
      "relative\\logs",
      "NUL",
      "COM1",
      temporary + "\\nul.txt",
      "\\\\?\\" + temporary,
      tooLong,
      "<read-only>",
  };
  for (const std::string& folder : cases) EXPECT_TRUE(RunScenario("unusable", folder)) << folder;
  EXPECT_EQ(GetFileAttributesW(L"relative"), INVALID_FILE_ATTRIBUTES);
}

TEST(Log, TheSizeLimitEndsTheFileWithOneStoppedLine) { EXPECT_TRUE(RunScenario("size-limit")); }

}  // namespace
