// DeviceDrawRowRuns refused: calls it must turn down before touching the
// device, and each device method it relies on refused by the runtime in
// turn (one entry of the device's method table patched for the call). Every
// refusal answers the status, says truly whether the target was written,
// and leaves the host's states, references and scenes as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/win32/drawn_host_states.h"
#include "tests/win32/drawn_support.h"
#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"
#include "tools/selftest/pixel_rows.h"

namespace {

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;
// Differs from the INVALIDCALL answered for a bad call, so ExpectRefused can tell a device refusal
// passed on from a call turned down.
constexpr HRESULT kRefusal = D3DERR_OUTOFVIDEOMEMORY;

// The host's device with its states set, two eyes and a patterned target
// that is not the host's render target.
struct DrawnRefusals : testing::Test {
  void SetUp() override {
    device = own.device;
    ASSERT_NE(device, nullptr);
    format = own.parameters.BackBufferFormat;
    ASSERT_NO_FATAL_FAILURE(MakeEyes(device, format, kWidth, kHeight, &eyes));
    ASSERT_NO_FATAL_FAILURE(SetHostStates(device, kWidth, kHeight, format, &host));
    ASSERT_EQ(DeviceCreateTemporaryRenderTargetTexture(AsDevice(device), format, kWidth, kHeight,
                                                       &target.level),
              PLATFORM_D3D_OK);
    MakeDrawnFrame(RowMap::kEveryOtherRow, kWidth, kHeight, eyes.upper.level, eyes.lower.level,
                   &frame);
  }
  // Runs after a failed SetUp too, where the device may be null or the host only half made. When
  // the test has released the host's objects itself, this second release finds them null.
  void TearDown() override {
    if (device != nullptr) ReleaseHostStates(device, &host);
  }

  // Patterns the target, then expects after `draw` the status, the written
  // flag, the target untouched unless written, and the host as it was.
  template <typename Draw>
  void ExpectRefused(int32_t status, bool written, Draw draw) {
    const SurfaceImage before = HashedImage(kWidth, kHeight, StorageBytesPerPixel(format), 3);
    std::string why;
    ASSERT_TRUE(PutThroughSystemMemory(device, target.surface(), before, &why)) << why;
    const std::string counts = HostReferenceCounts(device, host);
    // Starts as the opposite of what is expected, so a draw that never sets the flag fails the
    // check.
    bool targetWritten = !written;
    EXPECT_EQ(draw(&targetWritten), status);
    EXPECT_EQ(targetWritten, written);
    // BeginScene fails inside an open scene, so its success shows the draw closed its own;
    // EndScene then leaves no scene open for the next case.
    EXPECT_EQ(device->BeginScene(), D3D_OK) << "a scene was left open";
    EXPECT_EQ(device->EndScene(), D3D_OK);
    ExpectHostStates(device, host);
    EXPECT_EQ(HostReferenceCounts(device, host), counts);
    // After a partial draw the contents are not fixed by the test, so only an unwritten target is
    // compared, row by row, with the pattern.
    if (!written) {
      SurfaceImage after;
      ASSERT_TRUE(GetThroughSystemMemory(device, target.surface(), &after, &why)) << why;
      EXPECT_EQ(FirstDifferentPixelRow(after, before, kWidth, kHeight, PictureBits(format)), -1)
          << "the target was written";
    }
  }

  // Members are destroyed in reverse order, so the device, declared first, outlives the eyes and
  // the target made on it.
  OwnDevice own{kWidth, kHeight, D3DCREATE_SOFTWARE_VERTEXPROCESSING};
  IDirect3DDevice8* device = nullptr;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  Eyes eyes;
  HostStates host;
  TextureLevel target;
  DrawnFrame frame;
};

// Calls that cannot be drawn as asked are refused before anything is set.
TEST_F(DrawnRefusals, CallsThatCannotBeDrawnAreRefusedFirst) {
  OwnedSurface plainTarget;
  ASSERT_EQ(device->CreateRenderTarget(kWidth, kHeight, format, D3DMULTISAMPLE_NONE, FALSE,
                                       &plainTarget.surface),
            D3D_OK);
  TextureLevel otherFormat;
  const D3DFORMAT other = format == D3DFMT_R5G6B5 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
  ASSERT_EQ(DeviceCreateTemporaryRenderTargetTexture(AsDevice(device), other, kWidth, kHeight,
                                                     &otherFormat.level),
            PLATFORM_D3D_OK);
  OwnedSurface image;
  ASSERT_EQ(device->CreateImageSurface(kWidth, kHeight, format, &image.surface), D3D_OK);
  struct Case {
    const char* name;
    void (*spoil)(DrawnFrame* frame, PlatformSurface* plain, PlatformSurface* otherFormat,
                  PlatformSurface* target);
  };
  // Each case breaks one thing in a frame that is otherwise drawable, so the refusal can be put
  // down to that one.
  const Case cases[] = {
      {"a source that is no texture level",
       [](DrawnFrame* f, PlatformSurface* plain, PlatformSurface*, PlatformSurface*) {
         f->images[1].source = plain;
       }},
      {"a source of another format",
       [](DrawnFrame* f, PlatformSurface*, PlatformSurface* otherFormat, PlatformSurface*) {
         f->images[1].source = otherFormat;
       }},
      {"the target as a source", [](DrawnFrame* f, PlatformSurface*, PlatformSurface*,
                                    PlatformSurface* target) { f->images[0].source = target; }},
      {"a source size that is not the source's",
       [](DrawnFrame* f, PlatformSurface*, PlatformSurface*, PlatformSurface*) {
         f->images[1].sourceHeight += 1;
       }},
      {"a frame past the target", [](DrawnFrame* f, PlatformSurface*, PlatformSurface*,
                                     PlatformSurface*) { f->images[1].frame.bottom += 1; }},
      {"rows past the frame", [](DrawnFrame* f, PlatformSurface*, PlatformSurface*,
                                 PlatformSurface*) { f->images[0].endRow += 1; }},
      {"no row map", [](DrawnFrame* f, PlatformSurface*, PlatformSurface*,
                        PlatformSurface*) { f->images[0].map = nullptr; }},
      {"a black rectangle past the target", [](DrawnFrame* f, PlatformSurface*, PlatformSurface*,
                                               PlatformSurface*) { f->band.right += 1; }},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.name);
    // A fresh copy for each case, or the damage of one would carry over into the next.
    DrawnFrame spoilt = frame;
    refused.spoil(&spoilt, AsSurface(plainTarget.surface), otherFormat.level, target.level);
    ExpectRefused(PLATFORM_D3DERR_INVALIDCALL, false, [&](bool* written) {
      return DrawFrame(device, target.surface(), spoilt, written);
    });
  }
  SCOPED_TRACE("an image surface as the target");
  // True beforehand, so that EXPECT_FALSE shows DrawFrame cleared it.
  bool written = true;
  EXPECT_EQ(DrawFrame(device, image.surface, frame, &written), PLATFORM_D3DERR_INVALIDCALL);
  EXPECT_FALSE(written);
  ExpectHostStates(device, host);
}

// One entry of the device's method table replaced: its `refuseAt`-th call
// from now on answers kRefusal without reaching the runtime.
void* g_runtimes = nullptr;
uint32_t g_calls = 0;
// Counted from 1; with 0 no call is refused, since Refuse raises g_calls before comparing.
uint32_t g_refuseAt = 0;

// True for one call only. With g_refuseAt at 5, calls 1 to 4 go through, the fifth is refused and
// the sixth onward go through again, so the draw can still use the method to put states back.
bool Refuse() { return ++g_calls == g_refuseAt; }

// The argument serves only to deduce the type: g_runtimes is cast to the signature of the refusing
// function, so the call goes to the saved entry and not back into the patch. One saved pointer is
// enough while a single entry is patched at a time.
template <typename Method>
Method Runtimes(Method) {
  return reinterpret_cast<Method>(g_runtimes);
}

// The refusing functions must keep the exact signature and STDMETHODCALLTYPE of the method, since
// callers reach them through the table as if they were the runtime's. On 32-bit x86 the callee
// pops the arguments, so a mismatch would spoil the stack.
HRESULT STDMETHODCALLTYPE RefusingCreateVertexBuffer(IDirect3DDevice8* device, UINT length,
                                                     DWORD usage, DWORD fvf, D3DPOOL pool,
                                                     IDirect3DVertexBuffer8** buffer) {
  if (Refuse()) {
    *buffer = nullptr;
    return kRefusal;
  }
  return Runtimes(&RefusingCreateVertexBuffer)(device, length, usage, fvf, pool, buffer);
}

HRESULT STDMETHODCALLTYPE RefusingSetRenderTarget(IDirect3DDevice8* device,
                                                  IDirect3DSurface8* target,
                                                  IDirect3DSurface8* depth) {
  return Refuse() ? kRefusal : Runtimes(&RefusingSetRenderTarget)(device, target, depth);
}

HRESULT STDMETHODCALLTYPE RefusingSetViewport(IDirect3DDevice8* device,
                                              const D3DVIEWPORT8* viewport) {
  return Refuse() ? kRefusal : Runtimes(&RefusingSetViewport)(device, viewport);
}

// SetVertexShader and SetPixelShader both take the device and one DWORD, so one function replaces
// either.
HRESULT STDMETHODCALLTYPE RefusingSetShader(IDirect3DDevice8* device, DWORD shader) {
  return Refuse() ? kRefusal : Runtimes(&RefusingSetShader)(device, shader);
}

HRESULT STDMETHODCALLTYPE RefusingSetStreamSource(IDirect3DDevice8* device, UINT stream,
                                                  IDirect3DVertexBuffer8* buffer, UINT stride) {
  return Refuse() ? kRefusal : Runtimes(&RefusingSetStreamSource)(device, stream, buffer, stride);
}

HRESULT STDMETHODCALLTYPE RefusingSetRenderState(IDirect3DDevice8* device, D3DRENDERSTATETYPE state,
                                                 DWORD value) {
  return Refuse() ? kRefusal : Runtimes(&RefusingSetRenderState)(device, state, value);
}

HRESULT STDMETHODCALLTYPE RefusingSetTextureStageState(IDirect3DDevice8* device, DWORD stage,
                                                       D3DTEXTURESTAGESTATETYPE state,
                                                       DWORD value) {
  return Refuse() ? kRefusal : Runtimes(&RefusingSetTextureStageState)(device, stage, state, value);
}

HRESULT STDMETHODCALLTYPE RefusingSetTexture(IDirect3DDevice8* device, DWORD stage,
                                             IDirect3DBaseTexture8* texture) {
  return Refuse() ? kRefusal : Runtimes(&RefusingSetTexture)(device, stage, texture);
}

HRESULT STDMETHODCALLTYPE RefusingDrawPrimitive(IDirect3DDevice8* device, D3DPRIMITIVETYPE type,
                                                UINT first, UINT count) {
  return Refuse() ? kRefusal : Runtimes(&RefusingDrawPrimitive)(device, type, first, count);
}

HRESULT STDMETHODCALLTYPE RefusingClear(IDirect3DDevice8* device, DWORD count, const D3DRECT* rects,
                                        DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
  return Refuse() ? kRefusal
                  : Runtimes(&RefusingClear)(device, count, rects, flags, colour, z, stencil);
}

// The table entry of a virtual method: GCC's pointer to a virtual member
// holds one more than the entry's offset in bytes.
template <typename Member>
size_t EntryOf(Member member) {
  // The member pointer is two words: the one described above, then the adjustment of `this`, which
  // is not needed here. The assertion stops the build where the layout has another size.
  uintptr_t raw[2];
  static_assert(sizeof(Member) == sizeof raw);
  std::memcpy(raw, &member, sizeof raw);
  // With 4-byte pointers, entry 3 lies at offset 12 and is held as 13: (13 - 1) / 4 = 3.
  return (raw[0] - 1) / sizeof(void*);
}

bool WriteEntry(void** entry, void* value) {
  DWORD was = 0;
  if (!VirtualProtect(entry, sizeof(void*), PAGE_EXECUTE_READWRITE, &was)) return false;
  *entry = value;
  // `was` is passed by value as the protection to restore, then receives the one being replaced,
  // because VirtualProtect needs somewhere to write it.
  VirtualProtect(entry, sizeof(void*), was, &was);
  FlushInstructionCache(GetCurrentProcess(), entry, sizeof(void*));
  return true;
}

struct DeviceRefusal {
  const char* name;
  size_t entry;
  void* refusing;
  // Counts the calls of this entry alone, so the same method can appear twice, as SetTexture does
  // for each image.
  uint32_t refuseAt;
  bool written;  // the target was written before the refusal
};

TEST_F(DrawnRefusals, EachDeviceRefusalIsAnsweredAndEverythingSetBack) {
  const auto entry = [](auto member) { return EntryOf(member); };
  const auto as = [](auto function) { return reinterpret_cast<void*>(function); };
  // Setup calls are refused before the target changes. `written` is true from the first SetTexture
  // on even though no image is drawn yet, because the bands have been cleared by then. Refusing
  // the fifth state rather than the first means four are already changed and must be put back.
  const DeviceRefusal refusals[] = {
      {"CreateVertexBuffer", entry(&IDirect3DDevice8::CreateVertexBuffer),
       as(&RefusingCreateVertexBuffer), 1, false},
      {"SetRenderTarget", entry(&IDirect3DDevice8::SetRenderTarget), as(&RefusingSetRenderTarget),
       1, false},
      {"SetViewport", entry(&IDirect3DDevice8::SetViewport), as(&RefusingSetViewport), 1, false},
      {"SetVertexShader", entry(&IDirect3DDevice8::SetVertexShader), as(&RefusingSetShader), 1,
       false},
      {"SetPixelShader", entry(&IDirect3DDevice8::SetPixelShader), as(&RefusingSetShader), 1,
       false},
      {"SetStreamSource", entry(&IDirect3DDevice8::SetStreamSource), as(&RefusingSetStreamSource),
       1, false},
      {"SetRenderState, the fifth", entry(&IDirect3DDevice8::SetRenderState),
       as(&RefusingSetRenderState), 5, false},
      {"SetTextureStageState, the fifth", entry(&IDirect3DDevice8::SetTextureStageState),
       as(&RefusingSetTextureStageState), 5, false},
      {"SetTexture of the first image", entry(&IDirect3DDevice8::SetTexture),
       as(&RefusingSetTexture), 1, true},
      {"the first DrawPrimitive", entry(&IDirect3DDevice8::DrawPrimitive),
       as(&RefusingDrawPrimitive), 1, true},
      {"SetTexture of the second image", entry(&IDirect3DDevice8::SetTexture),
       as(&RefusingSetTexture), 2, true},
      {"the second DrawPrimitive", entry(&IDirect3DDevice8::DrawPrimitive),
       as(&RefusingDrawPrimitive), 2, true},
      // The bands are cleared before the images are drawn.
      {"Clear", entry(&IDirect3DDevice8::Clear), as(&RefusingClear), 1, false},
  };
  // The first word of a COM object points to its method table; the patch acts on every object
  // sharing that table, not just on this device.
  void** table = *reinterpret_cast<void***>(device);
  for (const DeviceRefusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    if (refusal.name == std::string("SetPixelShader") && host.pixelShader == 0) continue;
    g_runtimes = table[refusal.entry];
    g_calls = 0;
    g_refuseAt = refusal.refuseAt;
    // In place before ExpectRefused prepares the target, so a call of this entry made there would
    // be counted too.
    ASSERT_TRUE(WriteEntry(&table[refusal.entry], refusal.refusing));
    bool sawRefusal = false;
    ExpectRefused(kRefusal, refusal.written, [&](bool* written) {
      const int32_t status = DrawFrame(device, target.surface(), frame, written);
      // Read before the entry goes back. At least, not exactly, because calls after the refused
      // one are counted as well.
      sawRefusal = g_calls >= g_refuseAt;
      // Put back inside the callback, so the checks ExpectRefused makes afterwards reach the
      // runtime directly.
      WriteEntry(&table[refusal.entry], g_runtimes);
      return status;
    });
    EXPECT_TRUE(sawRefusal) << "the draw made fewer calls than that";
  }
  // Nothing the refused calls made is left: with the test's own resources
  // gone, the device resets.
  ReleaseHostStates(device, &host);
  // The levels are nulled once released, so that nothing releases them a second time.
  for (TextureLevel* level : {&eyes.upper, &eyes.lower, &target}) {
    TemporarySurfaceRelease(level->level);
    level->level = nullptr;
  }
  // A copy, because Reset takes a non-const pointer and may write to it. It fails while
  // default-pool resources are held, which shows up a leaked vertex buffer.
  D3DPRESENT_PARAMETERS parameters = own.parameters;
  EXPECT_EQ(device->Reset(&parameters), D3D_OK);
}

}  // namespace
