// Direct3D 8 status codes in words, for reports and failure messages.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <string>

// "0x8876086C D3DERR_INVALIDCALL" and the like.
std::string StatusText(HRESULT status);
