/*
 * Turns the scene into flat coloured rectangles in pixel coordinates and submits them as triangle
 * lists. DrawEye and DrawTextLines each fill a local Quads, which stores vertices on the CPU, and
 * the device sees no geometry until Draw at the end. Both rely on the states set by
 * PrepareSceneStates and set none of their own except the vertex format. With depth testing off,
 * the order in which rectangles are added decides what covers what.
 */
#include "tools/present_loop/scene.h"

#include <cmath>

#include "tools/present_loop/font.h"

namespace {

// The field order must match kVertexFormat: four position floats, then the diffuse colour.
// sizeof(Vertex) is also the stride given to the runtime.
struct Vertex {
  float x, y, z, rhw;
  DWORD colour;
};
constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

constexpr DWORD kLeftBackground = 0xFF10204A;
constexpr DWORD kRightBackground = 0xFF4A2410;
constexpr DWORD kLeftInk = 0xFF60B0FF;
constexpr DWORD kRightInk = 0xFFFFA040;
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kFarColour = 0xFFE8D040;
constexpr DWORD kNearColour = 0xFF30D050;
constexpr DWORD kBlack = 0xFF000000;
constexpr double kPi = 3.14159265358979323846;

class Quads {
 public:
  void Rect(float x0, float y0, float x1, float y1, DWORD colour) {
    const Vertex a{x0, y0, 0.5f, 1.0f, colour};
    const Vertex b{x1, y0, 0.5f, 1.0f, colour};
    const Vertex c{x0, y1, 0.5f, 1.0f, colour};
    const Vertex d{x1, y1, 0.5f, 1.0f, colour};
    // Two triangles sharing the edge b-c. Each rectangle adds six vertices, so the list stays a
    // multiple of three, which Draw's arithmetic relies on.
    vertices_.insert(vertices_.end(), {a, b, c, b, d, c});
  }
  // `text` with its top-left corner at (x, y).
  void Text(const std::string& text, float x, float y, float sx, float sy, DWORD colour) {
    for (const FontRun& run : TextRuns(text)) {
      Rect(x + float(run.x) * sx, y + float(run.y) * sy, x + float(run.x + run.length) * sx,
           y + float(run.y + 1) * sy, colour);
    }
  }
  HRESULT Draw(IDirect3DDevice8* device) const {
    // In Direct3D 8 a vertex format code passed here selects the fixed-function pipeline.
    HRESULT status = device->SetVertexShader(kVertexFormat);
    constexpr size_t kTrianglesACall = 10000;
    for (size_t first = 0; SUCCEEDED(status) && first < vertices_.size();
         first += kTrianglesACall * 3) {
      // The last call takes what is left: 12000 triangles go out as 10000, then 2000. An empty
      // list makes no draw call, and a failed call ends the loop with its status.
      const size_t triangles = (vertices_.size() - first) / 3 < kTrianglesACall
                                   ? (vertices_.size() - first) / 3
                                   : kTrianglesACall;
      status = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(triangles), &vertices_[first],
                                       sizeof(Vertex));
    }
    return status;
  }

 private:
  std::vector<Vertex> vertices_;
};

}  // namespace

void PrepareSceneStates(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // With no texture bound, stage 0 must take colour and alpha from the vertex alone.
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

HRESULT DrawEye(IDirect3DDevice8* device, Eye eye, uint32_t width, uint32_t height,
                double seconds) {
  const bool left = eye == Eye::kLeft;
  HRESULT status =
      device->Clear(0, nullptr, D3DCLEAR_TARGET, left ? kLeftBackground : kRightBackground, 1, 0);
  if (FAILED(status)) return status;
  const float w = float(width);
  const float h = float(height);
  // One hundredth of the shorter side, so the layout scales with the image: 640x480 gives 4.8
  // pixels.
  const float unit = (w < h ? w : h) / 100.0f;
  Quads quads;

  // Behind the screen: the left eye sees it further left than the right
  // eye does (uncrossed parallax).
  const float farShift = (left ? -1.0f : 1.0f) * w / 80.0f;
  const float ringRadius = 34.0f * unit;
  const float dot = 3.0f * unit;
  for (int i = 0; i < 24; ++i) {
    // The dots sit 15 degrees apart, and the ring turns a quarter radian a second, a full turn in
    // about 25 seconds.
    const double angle = 2 * kPi * i / 24 + seconds * 0.25;
    const float cx = w / 2 + farShift + float(std::cos(angle)) * ringRadius * 1.3f;
    const float cy = h / 2 + float(std::sin(angle)) * ringRadius;
    quads.Rect(cx - dot, cy - dot, cx + dot, cy + dot, kFarColour);
  }
  const float farText = unit * 0.8f;
  quads.Text("BEHIND", w / 2 + farShift - farText * 18, h / 2 - ringRadius + 6 * unit,
             farText * 1.0f, farText, kFarColour);

  // In the screen plane: the same in both eyes.
  const float edge = 3.0f * unit;
  // At least one pixel thick, so the frame doesn't vanish in small images.
  const float line = unit * 0.6f > 1.0f ? unit * 0.6f : 1.0f;
  quads.Rect(edge, edge, w - edge, edge + line, kWhite);
  quads.Rect(edge, h - edge - line, w - edge, h - edge, kWhite);
  quads.Rect(edge, edge, edge + line, h - edge, kWhite);
  quads.Rect(w - edge - line, edge, w - edge, h - edge, kWhite);
  const float big = unit * 2.2f;
  // Below the status lines drawn over the top of each half.
  const float wordsAt = edge + 14 * unit;
  quads.Text(left ? "LEFT" : "RIGHT", edge + 3 * unit, wordsAt, big, big,
             left ? kLeftInk : kRightInk);
  // Both eyes measure "RIGHT EYE", the string only one of them prints, so the label starts at the
  // same column in each and gains no parallax.
  quads.Text(left ? "LEFT EYE" : "RIGHT EYE", w - edge - 3 * unit - TextWidth("RIGHT EYE") * unit,
             wordsAt, unit, unit, left ? kLeftInk : kRightInk);
  // A bar sweeping across: a frozen frame shows at once.
  const double sweep = seconds / 4 - std::floor(seconds / 4);
  const float barX = edge + float(sweep) * (w - 2 * edge - 2 * unit);
  quads.Rect(barX, h - edge - 8 * unit, barX + 2 * unit, h - edge - 2 * unit, kWhite);

  // In front of the screen: the left eye sees it further right (crossed
  // parallax); it moves from side to side.
  const float nearShift = (left ? 1.0f : -1.0f) * w / 50.0f;
  const float side = 14.0f * unit;
  const float nx = w / 2 + nearShift + float(std::sin(seconds * 0.8)) * 22.0f * unit;
  const float ny = h / 2 + 8.0f * unit;
  // Added after the ring and the frame so that it covers them where they overlap, as a nearer
  // object must.
  quads.Rect(nx - side, ny - side, nx + side, ny + side, kNearColour);
  const float nearText = unit * 0.9f;
  quads.Text("IN FRONT", nx - TextWidth("IN FRONT") * nearText / 2, ny - 3.5f * nearText, nearText,
             nearText, kBlack);
  return quads.Draw(device);
}

HRESULT DrawTextLines(IDirect3DDevice8* device, const std::vector<std::string>& lines, uint32_t x,
                      uint32_t y, uint32_t scale, uint32_t rowScale, uint32_t width,
                      uint32_t height) {
  Quads quads;
  const float sx = float(scale);
  const float sy = float(rowScale);
  float top = float(y);
  for (const std::string& text : lines) {
    const float bottom = top + float(FONT_CELL_HEIGHT + 2) * sy;
    // A line that doesn't fit whole is dropped along with those after it; a strip ending exactly
    // at the height is still drawn.
    if (bottom > float(height)) break;
    float right = float(x) + float(TextWidth(text) + 4) * sx;
    if (right > float(width)) right = float(width);
    quads.Rect(float(x), top, right, bottom, kBlack);
    // The offsets centre the text in its strip: two font pixels of the four spare across, one of
    // the two spare down.
    quads.Text(text, float(x) + 2 * sx, top + sy, sx, sy, kWhite);
    top = bottom;
  }
  return quads.Draw(device);
}
