// Direct3D 8 devices that forward every call to a real one and count what a
// plug-in asks of it during one hook call, so a report can say which way a
// frame was composed. The refusing one also keeps the reference's rule for
// CopyRects (source and destination must be different surfaces) and copies
// only the first rectangle of a call, as some runtimes do: a lenient runtime
// then still shows whether the plug-in's way of composing holds on runtimes
// that refuse or cut such copies, on this machine's own device and surfaces.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>

// Wraps `device`: every method is forwarded unchanged, except CopyRects (and
// the creations SetRefusedCreationStatus turns down).
// With the same surface as source and destination it copies nothing and
// answers D3DERR_INVALIDCALL; with several rectangles it copies only the
// first (to the first point, if points are given) and answers what that
// copy answered. The wrapper holds a reference to `device` until its own
// last Release. Returns null when `device` is null or memory runs out.
IDirect3DDevice8* CreateSameSurfaceRefusingDevice(IDirect3DDevice8* device);

// Wraps `device`, forwarding every method unchanged (CopyRects included),
// only counting, but for refused creations as above. Null as above.
IDirect3DDevice8* CreateCountingDevice(IDirect3DDevice8* device);

// CopyRects calls within one surface the wrapper refused so far (0 for a
// counting one).
uint32_t RefusedSameSurfaceCopies(IDirect3DDevice8* wrapper);

// From now on CreateRenderTarget, CreateImageSurface and CreateTexture, the temporaries a
// plug-in makes, answer `status` without reaching the device and hand out
// null, as a runtime out of memory would; 0 lets them through again (as at
// the start).
void SetRefusedCreationStatus(IDirect3DDevice8* wrapper, HRESULT status);

// What was asked of a wrapper between BeginCallWatch and EndCallWatch.
// Only calls the runtime answered with success count, but for the refused
// ones and `copyCalls`.
struct DeviceCalls {
  uint32_t copyCalls = 0;              // CopyRects calls, whatever they answered
  uint32_t severalRectangleCalls = 0;  // of them, with more than one rectangle
  uint32_t refusedWithinOneSurface = 0;
  uint32_t acceptedWithinFirst = 0;  // copies within the watched first surface carried out
  uint32_t renderTargetsMade = 0;    // CreateRenderTarget
  uint32_t imageSurfacesMade = 0;    // CreateImageSurface
  uint32_t texturesMade = 0;         // CreateTexture
  uint32_t drawCalls = 0;            // DrawPrimitive
  // Multisampled render targets among the render targets made.
  uint32_t multisampledTargetsMade = 0;
  // Copies out of the first surface into an image surface made during the
  // watch, and of them whole-surface ones (no rectangles) into an image
  // surface of the first surface's size.
  uint32_t copiesOutOfFirstIntoImage = 0;
  uint32_t wholeCopiesOutOfFirstIntoImage = 0;
  // Surfaces and textures made during the watch that something other than
  // the wrapper still held when it ended.
  uint32_t madeStillHeld = 0;
};

// Starts counting afresh, with `first` as the surface the hook is handed
// first. Until EndCallWatch the wrapper holds a reference of its own to
// every surface and texture made through it.
void BeginCallWatch(IDirect3DDevice8* wrapper, IDirect3DSurface8* first);

// Stops counting, drops the wrapper's own references and answers the counts.
DeviceCalls EndCallWatch(IDirect3DDevice8* wrapper);
