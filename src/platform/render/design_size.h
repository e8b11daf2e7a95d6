// The design screen everything is laid out on: a portrait 1080×1920 picture,
// origin bottom-left, y up. Cameras, canvases, the renderer and the window's
// pointer mapping all count in these pixels.
#pragma once

namespace vt {

inline constexpr int kDesignWidth = 1080;
inline constexpr int kDesignHeight = 1920;

}  // namespace vt
