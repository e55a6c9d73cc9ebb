/*
 * Writes a status as eight hexadecimal digits, followed by its symbolic name when it is one of the
 * codes listed in the switch.
 */
#include "tools/selftest/d3d_status.h"

#include <cstdio>

std::string StatusText(HRESULT status) {
  // The names carry their own leading space, so an unlisted code ends right after its digits.
  const char* name = "";
  switch (status) {
    case D3D_OK:
      name = " D3D_OK";
      break;
    case D3DERR_INVALIDCALL:
      name = " D3DERR_INVALIDCALL";
      break;
    case D3DERR_NOTAVAILABLE:
      name = " D3DERR_NOTAVAILABLE";
      break;
    case D3DERR_OUTOFVIDEOMEMORY:
      name = " D3DERR_OUTOFVIDEOMEMORY";
      break;
    case E_OUTOFMEMORY:
      name = " E_OUTOFMEMORY";
      break;
    case D3DERR_DEVICELOST:
      name = " D3DERR_DEVICELOST";
      break;
    default:
      break;
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return code + std::string(name);
}
