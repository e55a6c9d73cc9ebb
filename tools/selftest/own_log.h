// The plug-in's log of the self-test's own run: turned on for this process
// alone (ZQK60OU_DD8_LOG pointed at a fresh folder of its own under %TEMP%,
// before the slot is initialised), read back after each watched frame for
// the way the plug-in composed it, and removed at the end.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <string>
#include <vector>

#include "platform/types.h"
#include "tools/selftest/log_lines.h"

// The name of the log's switch in the environment.
constexpr const wchar_t* LOG_ENVIRONMENT_VARIABLE = L"ZQK60OU_DD8_LOG";

class OwnLog {
 public:
  OwnLog() = default;
  OwnLog(const OwnLog&) = delete;
  OwnLog& operator=(const OwnLog&) = delete;
  ~OwnLog() { Remove(); }

  // Makes the folder and points the environment variable at it. On failure
  // says why; the frames' ways are then "unknown".
  bool Start(std::string* why);
  // Before a watched hook call: what the log holds so far is not its.
  void BeforeFrame();
  // After it: what the log says of the frame (see LoggedFrames::Frame).
  LoggedFrame AfterFrame(const std::string& shapeKey, int32_t answer);
  // The whole log file; false when the plug-in wrote none.
  bool ReadAll(std::vector<uint8_t>* bytes);
  const std::string& pluginVersion() const { return frames_.pluginVersion(); }
  // Deletes the file and the folder; false, saying why, when something is
  // left (the plug-in may hold its file open until it is unloaded).
  bool Remove(std::string* why = nullptr);

 private:
  void ReadNew();

  std::wstring folder_;  // empty until started
  std::wstring file_;    // the plug-in's file, once it exists
  uint64_t offset_ = 0;
  LoggedFrames frames_;
};

// The frame's shape as the log tells shapes apart: the device, both
// surfaces' format, pool, usage, samples and size, both rectangles (null:
// the whole surface) and whether it is one surface.
std::string LogShapeKey(IDirect3DDevice8* device, IDirect3DSurface8* first, const Rect* firstRect,
                        IDirect3DSurface8* second, const Rect* secondRect);
