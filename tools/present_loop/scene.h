// The stereo test scene, drawn with the device's fixed-function pipeline
// (pre-transformed, coloured triangles): one image per eye, and the text
// drawn over the composed frame.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>
#include <string>
#include <vector>

enum class Eye { kLeft, kRight };

// Sets the render states the scene needs (after creation and every Reset).
void PrepareSceneStates(IDirect3DDevice8* device);

// Clears the current render target and draws `eye`'s image of the scene at
// `seconds` into its `width` x `height`: the eye's colour and name, a frame
// in the screen plane, a ring behind it and a square in front of it (by
// parallax), and moving parts. Returns the runtime's status.
HRESULT DrawEye(IDirect3DDevice8* device, Eye eye, uint32_t width, uint32_t height, double seconds);

// Lines of text from row `y` on, each on a black strip, `scale` pixels a
// font pixel across and `rowScale` down (half as tall as wide looks right
// in a half that the display stretches to twice its height).
HRESULT DrawTextLines(IDirect3DDevice8* device, const std::vector<std::string>& lines, uint32_t x,
                      uint32_t y, uint32_t scale, uint32_t rowScale, uint32_t width,
                      uint32_t height);
