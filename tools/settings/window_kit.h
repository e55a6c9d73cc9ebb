// What both windows need: controls made and placed from a table in 96-DPI
// units and scaled for the window's DPI, the system's message font at that
// DPI, the DPI functions newer than Windows 7 looked up at run time, and a
// picture control that shows an RGB image pixel for pixel.
#pragma once

#include <windows.h>

#include <string>

#include "tools/common/png_write.h"

struct ControlPlacement {
  int id;
  const wchar_t* className;
  const wchar_t* text;
  DWORD style;
  DWORD exStyle;
  int x, y, width, height;  // at 96 DPI
};

// The window's DPI (the system's on Windows before 10).
UINT WindowDpi(HWND window);

int Scale(int value, UINT dpi);

// The system's message font at `dpi`; the caller deletes it.
HFONT MessageFont(UINT dpi);

// Makes the controls in table order (which is the Tab order), or, when they
// exist, moves them; gives each the font.
void PlaceControls(HWND parent, const ControlPlacement* placements, size_t count, UINT dpi,
                   HFONT font, bool create);

// The window's outer size for a client area of `width` x `height` at 96 DPI.
SIZE OuterSize(HWND window, int width, int height, UINT dpi);

// Puts the window in the middle of the primary monitor's work area.
void CenterOnWorkArea(HWND window, SIZE size);

// Registers a window class of this program with the arrow cursor and
// `background` (null: the window paints all of itself). False when Windows
// refuses it.
bool RegisterWindowClass(HINSTANCE instance, WNDPROC procedure, const wchar_t* name,
                         HBRUSH background);

void RegisterPictureClass(HINSTANCE instance);

// The image a picture control shows, centred; it keeps a copy.
void SetPicture(HWND picture, const RgbImage& image);

// The size that fits a `width` x `height` picture into `box`, keeping its
// proportions.
SIZE FitInto(uint32_t width, uint32_t height, SIZE box);

std::wstring ControlText(HWND control);

// A read-only multi-line edit that leaves Tab, Enter and Esc to the window,
// as a dialog's controls do (an edit of several lines wants every key).
void LeaveDialogKeysToWindow(HWND edit);

// WM_NEXTDLGCTL for a window that is no dialog: what the system's dialog
// keys send to move the focus, a label's mnemonic among them.
void MoveFocus(HWND window, WPARAM wParam, LPARAM lParam);

// The file the user picks in the standard dialog (or the tests' stand-in),
// starting in `initialFolder` when given; empty when none.
std::wstring AskForFile(HWND owner, bool save, const wchar_t* filter, const wchar_t* defaultName,
                        const wchar_t* defaultExtension, const wchar_t* initialFolder = nullptr);
