// The immediate-mode label list of the current frame.
#include "platform/ui/on_screen_label.h"

#include "platform/core/world.h"

namespace vt {

namespace {
// Each world's labels of its current frame.
struct Frame {
  uint64_t frame = 0;
  std::vector<OnScreenLabel::Item> items;
};
Frame& Current() {
  World& w = World::Get();
  Frame& f = w.Service<Frame>();
  // A list left from an earlier frame is not this frame's.
  if (f.frame != w.frameCount()) {
    f.items.clear();
    f.frame = w.frameCount();
  }
  return f;
}
}  // namespace

void OnScreenLabel::Draw(Rect rect, const std::string& text, const LabelStyle& style) {
  if (World::Exists()) Current().items.push_back({rect, text, style});  // no world: no frame to draw in
}

const std::vector<OnScreenLabel::Item>& OnScreenLabel::ThisFrame() {
  static const std::vector<Item> kNone;
  return World::Exists() ? Current().items : kNone;
}

}  // namespace vt
