// Where the design-resolution picture sits inside a window of another shape,
// and how points map between window and design pixels.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/core/math.h"

namespace vt::render {

// The largest centred rectangle of the design's aspect that fits the window.
// x, y are window pixels from the top-left (as input events count them).
struct Letterbox {
  int x = 0, y = 0, w = 0, h = 0;
  int windowW = 0, windowH = 0;
  int designW = 0, designH = 0;

  static Letterbox Fit(int windowW, int windowH, int designW, int designH) {
    Letterbox lb;
    lb.windowW = windowW;
    lb.windowH = windowH;
    lb.designW = designW;
    lb.designH = designH;
    if (windowW <= 0 || windowH <= 0 || designW <= 0 || designH <= 0) return lb;
    double scale = std::min(double(windowW) / designW, double(windowH) / designH);
    lb.w = std::clamp(int(std::lround(designW * scale)), 1, windowW);
    lb.h = std::clamp(int(std::lround(designH * scale)), 1, windowH);
    lb.x = (windowW - lb.w) / 2;
    lb.y = (windowH - lb.h) / 2;
    return lb;
  }

  bool Valid() const { return w > 0 && h > 0; }

  // Bottom edge of the picture counted from the window's bottom (GL viewports).
  int GlY() const { return windowH - y - h; }

  // Window point (top-left origin) to design pixels (bottom-left origin, y up,
  // like UIDraw rects). Points on the bars map outside 0..design size.
  Vec2 WindowToDesign(Vec2 p) const {
    if (!Valid()) return {};
    return {float((p.x - x) * designW / w), float(designH - (p.y - y) * designH / h)};
  }

  Vec2 DesignToWindow(Vec2 d) const {
    if (!Valid()) return {};
    return {float(x + d.x * w / designW), float(y + (designH - d.y) * h / designH)};
  }

  bool InsidePicture(Vec2 windowPoint) const {
    return windowPoint.x >= x && windowPoint.x < x + w && windowPoint.y >= y && windowPoint.y < y + h;
  }
};

}  // namespace vt::render
