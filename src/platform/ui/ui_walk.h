// The one walk of an interface tree in draw order (parents before children,
// earlier siblings first), handing each active object its geometry. Shared by
// drawing and hit testing so both agree on what is on top.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/rect_transform.h"

namespace vt::ui {

// pre(object, geometry, index) runs before the children, post(object,
// geometry, lastIndex) after them; lastIndex is the highest index in the subtree.
template <class Pre, class Post>
void Walk(GameObject* o, const UIGeometry& g, int& counter, Pre& pre, Post& post) {
  int index = counter++;
  pre(o, g, index);
  for (size_t i = 0; i < o->children().size(); ++i) {
    GameObject* ch = o->children()[i];
    if (!ch->activeInHierarchy() || ch->destroyed()) continue;
    RectTransform* rt = ch->GetComponent<RectTransform>();
    Walk(ch, rt ? rt->Resolve(g) : g, counter, pre, post);
  }
  post(o, g, counter - 1);
}

}  // namespace vt::ui
