/*
 * Stands between a caller and a Direct3D 8 device, passing calls on while it counts some of them
 * and, on request, turns some down. Both factory functions build the same wrapper class; the
 * refusing flag alone changes how CopyRects behaves. A watch runs from BeginCallWatch to
 * EndCallWatch: in between, copies and newly made surfaces and textures are tallied, and each
 * object made is held by an extra reference so that the end can tell which ones somebody still
 * keeps. Surfaces and textures are handed out as the wrapped device made them, so their pointers
 * can be compared directly.
 */
#include <windows.h>
// initguid.h before the Direct3D 8 header: this file defines the interface
// identifiers it compares against, so no GUID library is needed.
#include <initguid.h>

#include <algorithm>
#include <new>
#include <vector>

#include "tools/selftest/refusing_device.h"

namespace {

// Forwards every call to the wrapped device, one by one; counts what the
// watch asks for; when refusing, turns down CopyRects within one surface
// and copies only the first rectangle of a call.
class ForwardingDevice final : public IDirect3DDevice8 {
 public:
  // Takes its own reference on the wrapped device, given back in the destructor, so the caller may
  // release its pointer while the wrapper lives on.
  ForwardingDevice(IDirect3DDevice8* inner, bool refusing) : inner_(inner), refusing_(refusing) {
    inner_->AddRef();
  }
  ForwardingDevice(const ForwardingDevice&) = delete;
  ForwardingDevice& operator=(const ForwardingDevice&) = delete;

  // Counts from the wrapper's creation: BeginWatch leaves it alone, so a caller wanting the
  // refusals of one step compares the values before and after, or reads refusedWithinOneSurface
  // from the watch.
  uint32_t refused() const { return uint32_t(refused_); }
  // Stays in force until changed, across watches too. Zero lets creations through again, so S_OK
  // cannot serve as a refusal status.
  void RefuseCreations(HRESULT status) { refusedCreationStatus_ = status; }

  void BeginWatch(IDirect3DSurface8* first) {
    // Lets go of objects left from a watch that was begun and never ended, before the counts are
    // cleared; they would otherwise be taken for objects of the new watch.
    DropMade();
    calls_ = DeviceCalls{};
    // Kept without a reference and compared by address, so the caller must keep this surface alive
    // until EndWatch. Null is accepted; the counts of copies out of the first surface then stay at
    // zero.
    first_ = first;
    firstDesc_ = D3DSURFACE_DESC{};
    // The size is read once here, for CopyRects to tell a whole copy from a partial one.
    if (first != nullptr) first->GetDesc(&firstDesc_);
    watching_ = true;
  }

  DeviceCalls EndWatch() {
    // The code under watch must have released its objects before this point, since whatever it
    // still owns is counted here as held. The remaining counts are returned as they stood.
    calls_.madeStillHeld = DropMade();
    watching_ = false;
    first_ = nullptr;
    return calls_;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // Answers with the wrapper itself. Passing the question to the wrapped device would hand out
    // that device's own pointer, and calls made through it would go uncounted and unrefused.
    if (IsEqualGUID(riid, IID_IDirect3DDevice8) || IsEqualGUID(riid, IID_IUnknown)) {
      // COM's rule: a pointer handed out by QueryInterface carries a reference that the receiver
      // must release.
      AddRef();
      *object = static_cast<IDirect3DDevice8*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The decision rests on the value the decrement returned, so exactly one releasing thread sees
    // zero and deletes. The local copy is also what can still be returned once the object is gone.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return ULONG(left);
  }

  HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* source, const RECT* sourceRects,
                                      UINT count, IDirect3DSurface8* destination,
                                      const POINT* destinationPoints) override {
    // Without rectangles, or with a count of zero, the call means the whole surface. Worked out
    // before count is cut down below, so a shortened call is still known as one with rectangles.
    const bool rectangles = sourceRects != nullptr && count != 0;
    if (watching_) {
      // Counted ahead of the refusal and whatever the device answers, so refused and failed calls
      // are included. The several-rectangle count likewise sees the caller's own count, not the
      // shortened one.
      ++calls_.copyCalls;
      if (rectangles && count > 1) ++calls_.severalRectangleCalls;
    }
    // The reference runtime's rule: the source must be a different surface
    // than the destination. Nothing is copied when it is the same.
    if (refusing_ && source != nullptr && source == destination) {
      // Two tallies: this one lasts as long as the wrapper, the next belongs to the current watch.
      InterlockedIncrement(&refused_);
      if (watching_) ++calls_.refusedWithinOneSurface;
      return D3DERR_INVALIDCALL;
    }
    // Some runtimes return from inside their loop over the rectangles: the
    // first one is copied and its status answered, the others dropped.
    if (refusing_ && rectangles && count > 1) count = 1;
    const HRESULT status =
        inner_->CopyRects(source, sourceRects, count, destination, destinationPoints);
    // From here on only copies that succeeded and came out of the watched first surface matter.
    // The null test keeps a null source from matching a watch begun without a first surface.
    if (watching_ && SUCCEEDED(status) && source != nullptr && source == first_) {
      // Stays zero on a refusing wrapper, which has already returned for a copy whose source and
      // destination are one surface.
      if (destination == first_) ++calls_.acceptedWithinFirst;
      // An image surface made before the watch began is not in the list, so copies into it are not
      // counted here.
      if (MadeImage(destination)) {
        ++calls_.copiesOutOfFirstIntoImage;
        D3DSURFACE_DESC desc{};
        destination->GetDesc(&desc);
        // With a 1920x1080 first surface, a copy without rectangles into a 1920x1080 image counts
        // as whole. One that names a rectangle does not, even if the rectangle covers the full
        // surface, nor does one into an image of another size.
        if (!rectangles && desc.Width == firstDesc_.Width && desc.Height == firstDesc_.Height) {
          ++calls_.wholeCopiesOutOfFirstIntoImage;
        }
      }
    }
    return status;
  }

  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                               D3DMULTISAMPLE_TYPE MultiSample, WINBOOL Lockable,
                                               IDirect3DSurface8** ppSurface) override {
    // Asked first, so a refused creation neither reaches the device nor appears in the watch's
    // counts. The image surface and texture creations below do the same.
    if (RefusedCreation(ppSurface)) return refusedCreationStatus_;
    const HRESULT status =
        inner_->CreateRenderTarget(Width, Height, Format, MultiSample, Lockable, ppSurface);
    // False outside a watch and for a failed creation, so both counts tell of surfaces that exist.
    // A multisampled target adds to both: one plain and one multisampled target give 2 and 1.
    if (Made(status, ppSurface)) {
      ++calls_.renderTargetsMade;
      if (MultiSample != D3DMULTISAMPLE_NONE) ++calls_.multisampledTargetsMade;
    }
    return status;
  }
  HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                               IDirect3DSurface8** ppSurface) override {
    if (RefusedCreation(ppSurface)) return refusedCreationStatus_;
    const HRESULT status = inner_->CreateImageSurface(Width, Height, Format, ppSurface);
    if (Made(status, ppSurface)) {
      ++calls_.imageSurfacesMade;
      // Stored without a further reference: Made has just taken one, and that keeps the address
      // from being reused for another surface while CopyRects compares against it.
      images_.push_back(*ppSurface);
    }
    return status;
  }
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                          D3DFORMAT Format, D3DPOOL Pool,
                                          IDirect3DTexture8** ppTexture) override {
    if (RefusedCreation(ppTexture)) return refusedCreationStatus_;
    const HRESULT status =
        inner_->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture);
    // Textures are held and counted but not listed as images, so copies into a texture's surface
    // do not count as copies into an image.
    if (Made(status, ppTexture)) ++calls_.texturesMade;
    return status;
  }

  // The methods from here to DeletePatch hand their arguments and answer straight through,
  // DrawPrimitive alone adding a count. The interface is abstract, so each must be present even
  // where the wrapper has no interest in it.
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override {
    return inner_->TestCooperativeLevel();
  }
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override {
    return inner_->GetAvailableTextureMem();
  }
  HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD Bytes) override {
    return inner_->ResourceManagerDiscardBytes(Bytes);
  }
  // Gives out the wrapped device's own IDirect3D8; a device created through it is not wrapped.
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** ppD3D8) override {
    return inner_->GetDirect3D(ppD3D8);
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* pCaps) override {
    return inner_->GetDeviceCaps(pCaps);
  }
  HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* pMode) override {
    return inner_->GetDisplayMode(pMode);
  }
  HRESULT STDMETHODCALLTYPE
  GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override {
    return inner_->GetCreationParameters(pParameters);
  }
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot,
                                                IDirect3DSurface8* pCursorBitmap) override {
    return inner_->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap);
  }
  void STDMETHODCALLTYPE SetCursorPosition(UINT XScreenSpace, UINT YScreenSpace,
                                           DWORD Flags) override {
    inner_->SetCursorPosition(XScreenSpace, YScreenSpace, Flags);
  }
  WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL bShow) override { return inner_->ShowCursor(bShow); }
  // Neither counted nor touched by the refused creation status. The same holds for volume and cube
  // textures, vertex and index buffers and depth stencil surfaces below.
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(
      D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain) override {
    return inner_->CreateAdditionalSwapChain(pPresentationParameters, pSwapChain);
  }
  // End a watch before calling this: the watch holds references to the render targets it saw made,
  // and Direct3D 8 fails a Reset while resources in the default pool are still alive.
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override {
    return inner_->Reset(pPresentationParameters);
  }
  HRESULT STDMETHODCALLTYPE Present(const RECT* src_rect, const RECT* dst_rect,
                                    HWND dst_window_override,
                                    const RGNDATA* dirty_region) override {
    return inner_->Present(src_rect, dst_rect, dst_window_override, dirty_region);
  }
  // The surface comes back unwrapped, as it does from GetRenderTarget, so it can be given to
  // BeginWatch as the first surface and recognised by address when CopyRects receives it.
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type,
                                          IDirect3DSurface8** ppBackBuffer) override {
    return inner_->GetBackBuffer(BackBuffer, Type, ppBackBuffer);
  }
  HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override {
    return inner_->GetRasterStatus(pRasterStatus);
  }
  void STDMETHODCALLTYPE SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override {
    inner_->SetGammaRamp(flags, ramp);
  }
  void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* pRamp) override { inner_->GetGammaRamp(pRamp); }
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(
      UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
      IDirect3DVolumeTexture8** ppVolumeTexture) override {
    return inner_->CreateVolumeTexture(Width, Height, Depth, Levels, Usage, Format, Pool,
                                       ppVolumeTexture);
  }
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage,
                                              D3DFORMAT Format, D3DPOOL Pool,
                                              IDirect3DCubeTexture8** ppCubeTexture) override {
    return inner_->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture);
  }
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                               IDirect3DVertexBuffer8** ppVertexBuffer) override {
    return inner_->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer);
  }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format,
                                              D3DPOOL Pool,
                                              IDirect3DIndexBuffer8** ppIndexBuffer) override {
    return inner_->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer);
  }
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                      D3DMULTISAMPLE_TYPE MultiSample,
                                                      IDirect3DSurface8** ppSurface) override {
    return inner_->CreateDepthStencilSurface(Width, Height, Format, MultiSample, ppSurface);
  }
  // Moves pixels without passing through CopyRects, so it leaves the copy counts as they are; so
  // does GetFrontBuffer.
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* pSourceTexture,
                                          IDirect3DBaseTexture8* pDestinationTexture) override {
    return inner_->UpdateTexture(pSourceTexture, pDestinationTexture);
  }
  HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* pDestSurface) override {
    return inner_->GetFrontBuffer(pDestSurface);
  }
  HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* pRenderTarget,
                                            IDirect3DSurface8* pNewZStencil) override {
    return inner_->SetRenderTarget(pRenderTarget, pNewZStencil);
  }
  HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override {
    return inner_->GetRenderTarget(ppRenderTarget);
  }
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override {
    return inner_->GetDepthStencilSurface(ppZStencilSurface);
  }
  HRESULT STDMETHODCALLTYPE BeginScene() override { return inner_->BeginScene(); }
  HRESULT STDMETHODCALLTYPE EndScene() override { return inner_->EndScene(); }
  HRESULT STDMETHODCALLTYPE Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags,
                                  D3DCOLOR color, float z, DWORD stencil) override {
    return inner_->Clear(rect_count, rects, flags, color, z, stencil);
  }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state,
                                         const D3DMATRIX* matrix) override {
    return inner_->SetTransform(state, matrix);
  }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override {
    return inner_->GetTransform(State, pMatrix);
  }
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state,
                                              const D3DMATRIX* matrix) override {
    return inner_->MultiplyTransform(state, matrix);
  }
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8* viewport) override {
    return inner_->SetViewport(viewport);
  }
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* pViewport) override {
    return inner_->GetViewport(pViewport);
  }
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8* material) override {
    return inner_->SetMaterial(material);
  }
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* pMaterial) override {
    return inner_->GetMaterial(pMaterial);
  }
  HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT8* light) override {
    return inner_->SetLight(index, light);
  }
  HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT8* pLight) override {
    return inner_->GetLight(Index, pLight);
  }
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, WINBOOL Enable) override {
    return inner_->LightEnable(Index, Enable);
  }
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, WINBOOL* pEnable) override {
    return inner_->GetLightEnable(Index, pEnable);
  }
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float* plane) override {
    return inner_->SetClipPlane(index, plane);
  }
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override {
    return inner_->GetClipPlane(Index, pPlane);
  }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override {
    return inner_->SetRenderState(State, Value);
  }
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override {
    return inner_->GetRenderState(State, pValue);
  }
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return inner_->BeginStateBlock(); }
  HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD* pToken) override {
    return inner_->EndStateBlock(pToken);
  }
  HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD Token) override {
    return inner_->ApplyStateBlock(Token);
  }
  HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD Token) override {
    return inner_->CaptureStateBlock(Token);
  }
  HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD Token) override {
    return inner_->DeleteStateBlock(Token);
  }
  // A state block is a DWORD token, not a COM object, so there is no reference to hold and nothing
  // for madeStillHeld to report. Vertex and pixel shaders are plain handles in Direct3D 8 too.
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override {
    return inner_->CreateStateBlock(Type, pToken);
  }
  HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS8* clip_status) override {
    return inner_->SetClipStatus(clip_status);
  }
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* pClipStatus) override {
    return inner_->GetClipStatus(pClipStatus);
  }
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override {
    return inner_->GetTexture(Stage, ppTexture);
  }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override {
    return inner_->SetTexture(Stage, pTexture);
  }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                 DWORD* pValue) override {
    return inner_->GetTextureStageState(Stage, Type, pValue);
  }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                 DWORD Value) override {
    return inner_->SetTextureStageState(Stage, Type, Value);
  }
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override {
    return inner_->ValidateDevice(pNumPasses);
  }
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD DevInfoID, void* pDevInfoStruct,
                                    DWORD DevInfoStructSize) override {
    return inner_->GetInfo(DevInfoID, pDevInfoStruct, DevInfoStructSize);
  }
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette_idx,
                                              const PALETTEENTRY* entries) override {
    return inner_->SetPaletteEntries(palette_idx, entries);
  }
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override {
    return inner_->GetPaletteEntries(PaletteNumber, pEntries);
  }
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override {
    return inner_->SetCurrentTexturePalette(PaletteNumber);
  }
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) override {
    return inner_->GetCurrentTexturePalette(PaletteNumber);
  }
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                          UINT PrimitiveCount) override {
    const HRESULT status = inner_->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount);
    // Counts draws the device accepted, with no test for a watch: BeginWatch clears the counts, so
    // draws made before it do not show in its result.
    if (SUCCEEDED(status)) ++calls_.drawCalls;
    return status;
  }
  // Leaves drawCalls unchanged, as do the two UP variants and the patch calls: that count stands
  // for successful DrawPrimitive calls alone. Code that changes to another way of drawing would
  // show zero draws until a count is added here.
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex,
                                                 UINT NumVertices, UINT startIndex,
                                                 UINT primCount) override {
    return inner_->DrawIndexedPrimitive(PrimitiveType, minIndex, NumVertices, startIndex,
                                        primCount);
  }
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count,
                                            const void* data, UINT stride) override {
    return inner_->DrawPrimitiveUP(primitive_type, primitive_count, data, stride);
  }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type,
                                                   UINT min_vertex_idx, UINT vertex_count,
                                                   UINT primitive_count, const void* index_data,
                                                   D3DFORMAT index_format, const void* data,
                                                   UINT stride) override {
    return inner_->DrawIndexedPrimitiveUP(primitive_type, min_vertex_idx, vertex_count,
                                          primitive_count, index_data, index_format, data, stride);
  }
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                                            IDirect3DVertexBuffer8* pDestBuffer,
                                            DWORD Flags) override {
    return inner_->ProcessVertices(SrcStartIndex, DestIndex, VertexCount, pDestBuffer, Flags);
  }
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* declaration, const DWORD* byte_code,
                                               DWORD* shader, DWORD usage) override {
    return inner_->CreateVertexShader(declaration, byte_code, shader, usage);
  }
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD Handle) override {
    return inner_->SetVertexShader(Handle);
  }
  HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* pHandle) override {
    return inner_->GetVertexShader(pHandle);
  }
  HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD Handle) override {
    return inner_->DeleteVertexShader(Handle);
  }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD reg_idx, const void* data,
                                                    DWORD count) override {
    return inner_->SetVertexShaderConstant(reg_idx, data, count);
  }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD Register, void* pConstantData,
                                                    DWORD ConstantCount) override {
    return inner_->GetVertexShaderConstant(Register, pConstantData, ConstantCount);
  }
  HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD Handle, void* pData,
                                                       DWORD* pSizeOfData) override {
    return inner_->GetVertexShaderDeclaration(Handle, pData, pSizeOfData);
  }
  HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD Handle, void* pData,
                                                    DWORD* pSizeOfData) override {
    return inner_->GetVertexShaderFunction(Handle, pData, pSizeOfData);
  }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData,
                                            UINT Stride) override {
    return inner_->SetStreamSource(StreamNumber, pStreamData, Stride);
  }
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber,
                                            IDirect3DVertexBuffer8** ppStreamData,
                                            UINT* pStride) override {
    return inner_->GetStreamSource(StreamNumber, ppStreamData, pStride);
  }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* pIndexData,
                                       UINT BaseVertexIndex) override {
    return inner_->SetIndices(pIndexData, BaseVertexIndex);
  }
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** ppIndexData,
                                       UINT* pBaseVertexIndex) override {
    return inner_->GetIndices(ppIndexData, pBaseVertexIndex);
  }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* byte_code, DWORD* shader) override {
    return inner_->CreatePixelShader(byte_code, shader);
  }
  HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD Handle) override {
    return inner_->SetPixelShader(Handle);
  }
  HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* pHandle) override {
    return inner_->GetPixelShader(pHandle);
  }
  HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD Handle) override {
    return inner_->DeletePixelShader(Handle);
  }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD reg_idx, const void* data,
                                                   DWORD count) override {
    return inner_->SetPixelShaderConstant(reg_idx, data, count);
  }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD Register, void* pConstantData,
                                                   DWORD ConstantCount) override {
    return inner_->GetPixelShaderConstant(Register, pConstantData, ConstantCount);
  }
  HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD Handle, void* pData,
                                                   DWORD* pSizeOfData) override {
    return inner_->GetPixelShaderFunction(Handle, pData, pSizeOfData);
  }
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT handle, const float* segment_count,
                                          const D3DRECTPATCH_INFO* patch_info) override {
    return inner_->DrawRectPatch(handle, segment_count, patch_info);
  }
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT handle, const float* segment_count,
                                         const D3DTRIPATCH_INFO* patch_info) override {
    return inner_->DrawTriPatch(handle, segment_count, patch_info);
  }
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) override {
    return inner_->DeletePatch(Handle);
  }

 private:
  // Private, so the wrapper cannot be deleted or put on the stack from outside; Release is the way
  // it ends. Objects of an unfinished watch go first, while the wrapper's reference still keeps
  // their device alive.
  ~ForwardingDevice() {
    DropMade();
    inner_->Release();
  }

  // Keeps a reference to what the watch saw made, so that whether anyone
  // else still holds it can be told when the watch ends.
  template <typename Object>
  bool Made(HRESULT status, Object** made) {
    // Success alone is not enough: the pointer is tested as well, since it is about to be called
    // through. The answer tells the creation methods whether to count.
    if (!watching_ || FAILED(status) || made == nullptr || *made == nullptr) return false;
    (*made)->AddRef();
    // An object made with one reference now has two. If its maker releases it, one is left and
    // DropMade's Release answers 0; if not, DropMade gets 1 and counts it as held.
    made_.push_back(*made);
    return true;
  }

  // True when creations are refused: `made` (when given) is set to null.
  template <typename Object>
  bool RefusedCreation(Object** made) {
    // Works on refusing and counting wrappers alike, as refusing_ concerns CopyRects alone.
    if (refusedCreationStatus_ == 0) return false;
    // Cleared so that a caller that tests the pointer rather than the status does not take up an
    // old value.
    if (made != nullptr) *made = nullptr;
    return true;
  }

  // The null test comes first because CopyRects passes on whatever destination its caller gave.
  bool MadeImage(IDirect3DSurface8* surface) const {
    return surface != nullptr &&
           std::find(images_.begin(), images_.end(), surface) != images_.end();
  }

  // Releases the wrapper's own references; answers how many objects lived on.
  uint32_t DropMade() {
    uint32_t held = 0;
    for (IUnknown* object : made_) {
      // Relies on Release returning the references left over: zero means that the wrapper's was
      // the last and the object is gone.
      if (object->Release() != 0) ++held;
    }
    // Both lists are emptied together, as images_ points at objects whose references were just
    // given up. A second call finds nothing and answers 0, so the destructor may follow EndWatch.
    made_.clear();
    images_.clear();
    return held;
  }

  // Holds the reference taken in the constructor.
  IDirect3DDevice8* inner_;
  const bool refusing_;
  // Starts at one, the reference that belongs to whoever called the factory function. A LONG, as
  // the Interlocked functions require; refused_ is one for the same reason.
  LONG references_ = 1;
  LONG refused_ = 0;
  HRESULT refusedCreationStatus_ = 0;  // 0: creations reach the device
  bool watching_ = false;
  // Not owned; null between watches.
  IDirect3DSurface8* first_ = nullptr;
  D3DSURFACE_DESC firstDesc_{};
  DeviceCalls calls_;
  std::vector<IUnknown*> made_;             // each with the wrapper's own reference
  std::vector<IDirect3DSurface8*> images_;  // the image surfaces among them
};

// An unchecked cast: the pointer must have come from one of the two factory functions below. A
// plain device passed here would be read as a ForwardingDevice, which is undefined behaviour.
ForwardingDevice* AsForwarding(IDirect3DDevice8* wrapper) {
  return static_cast<ForwardingDevice*>(wrapper);
}

}  // namespace

// The caller owns one reference on the result and ends it with Release. Null comes back for a null
// device and when memory runs out; in the latter case the constructor has not run, so the device's
// reference count is unchanged.
IDirect3DDevice8* CreateSameSurfaceRefusingDevice(IDirect3DDevice8* device) {
  if (device == nullptr) return nullptr;
  return new (std::nothrow) ForwardingDevice(device, true);
}

// Same ownership and null answers as above. Copies within one surface and calls with several
// rectangles reach the device unaltered, so its own answer to them can be observed.
IDirect3DDevice8* CreateCountingDevice(IDirect3DDevice8* device) {
  if (device == nullptr) return nullptr;
  return new (std::nothrow) ForwardingDevice(device, false);
}

uint32_t RefusedSameSurfaceCopies(IDirect3DDevice8* wrapper) {
  return AsForwarding(wrapper)->refused();
}

// Affects CreateRenderTarget, CreateImageSurface and CreateTexture. The status is returned to
// their callers exactly as given here, with the output pointer set to null.
void SetRefusedCreationStatus(IDirect3DDevice8* wrapper, HRESULT status) {
  AsForwarding(wrapper)->RefuseCreations(status);
}

// Starting again without EndCallWatch discards the earlier counts.
void BeginCallWatch(IDirect3DDevice8* wrapper, IDirect3DSurface8* first) {
  AsForwarding(wrapper)->BeginWatch(first);
}

// Call once per watch: the held objects are released here, so a repeated call would report none
// still held.
DeviceCalls EndCallWatch(IDirect3DDevice8* wrapper) { return AsForwarding(wrapper)->EndWatch(); }
