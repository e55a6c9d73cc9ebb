// Locks of surfaces in the device's memory (D3DPOOL_DEFAULT) that a hook call
// makes: each waits until the device has drawn the surface, so the plug-in
// should make none wherever a copy or a clear on the device would do.
//
// The surfaces are the runtime's own objects, handed to the plug-in as they
// are: the counting device wrappers see the device's methods only, and
// wrapping the surfaces too would mean unwrapping them in every device
// method that takes one. So the watch patches the LockRect entry of the surfaces' method table for
// its duration, counting the calls on surfaces whose GetDesc says D3DPOOL_DEFAULT, and puts the
// runtime's entry back at its end. A runtime's surfaces share one table (its surface class), so the
// plug-in's own temporaries are counted too. One watch at a time, on one thread.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>
#include <initializer_list>

struct DefaultPoolLocks {
  uint32_t calls = 0;  // LockRect calls on default-pool surfaces, whatever they answered
  uint32_t taken = 0;  // of them, those the runtime carried out (D3D_OK)
};

// Starts counting, patching the method tables of `surfaces` (nulls skipped).
// False when a table could not be patched (nothing is counted then).
bool BeginDefaultPoolLockWatch(std::initializer_list<IDirect3DSurface8*> surfaces);

// Puts the runtime's entries back and answers the counts since the start.
DefaultPoolLocks EndDefaultPoolLockWatch();
