// The immediate-mode label list of the current frame.
#include "platform/ui/on_screen_label.h"

#include "platform/core/world.h"

namespace vt {

namespace {
struct Frame {
  const World* world = nullptr;
  uint64_t frame = 0;
  std::vector<OnScreenLabel::Item> items;
};
Frame& Current() {
  static Frame f;
  // A list left from an earlier frame (or world) is not this frame's.
  const World* w = World::Exists() ? &World::Get() : nullptr;
  uint64_t n = w ? w->frameCount() : 0;
  if (f.world != w || f.frame != n) {
    f.items.clear();
    f.world = w;
    f.frame = n;
  }
  return f;
}
}  // namespace

void OnScreenLabel::Draw(Rect rect, const std::string& text, const LabelStyle& style) {
  Current().items.push_back({rect, text, style});
}

const std::vector<OnScreenLabel::Item>& OnScreenLabel::ThisFrame() { return Current().items; }

}  // namespace vt
