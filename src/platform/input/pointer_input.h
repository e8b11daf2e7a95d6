// The pointer-input path: backends queue raw pointer events, and at the input
// step of each frame they are turned into button state (Input::) and pointer
// hooks on the object under the pointer: interface elements first, then 2D
// scene objects seen through the main camera.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/core/world.h"

namespace vt {

class PointerInput {
 public:
  enum class Kind : int32_t { Down, Move, Up };
  struct RawEvent {
    Kind kind = Kind::Move;
    Vec2 screen;  // design pixels, origin bottom-left
    int pointerId = 0;
    bool touch = false;  // a lifted finger leaves nothing hovering
  };

  // The current world's input path; made (and plugged into the frame) on first use.
  static PointerInput& Get();

  PointerInput();
  PointerInput(const PointerInput&) = delete;
  PointerInput& operator=(const PointerInput&) = delete;

  // ---- fed by backends; delivered at the next input step ----
  void Push(const RawEvent& e) { queue_.push_back(e); }
  void PointerDown(Vec2 screen, int pointerId = 0, bool touch = false) { Push({Kind::Down, screen, pointerId, touch}); }
  void PointerMove(Vec2 screen, int pointerId = 0, bool touch = false) { Push({Kind::Move, screen, pointerId, touch}); }
  void PointerUp(Vec2 screen, int pointerId = 0, bool touch = false) { Push({Kind::Up, screen, pointerId, touch}); }
  size_t Pending() const { return queue_.size(); }

  // ---- the two sources of pointer targets; on in every new world ----
  bool uiEnabled = true;
  bool sceneEnabled = true;

  // Set by the interface layer: the top-most interface element under a screen
  // point, or null. An element it returns takes the press from the scene.
  std::function<Component*(Vec2 screen)> uiHitTest;

  // ---- queries ----
  struct Target {
    GameObject* object = nullptr;
    bool isInterface = false;
  };
  // What a press at this point would reach, with both switches applied.
  Target TargetAt(Vec2 screen);
  // The top-most 2D scene object whose hit area contains the point (switches ignored).
  GameObject* SceneObjectAt(Vec2 screen) const;
  // The screen point on the world's z = 0 plane; {} without a main camera.
  Vec3 ScreenToWorld(Vec2 screen) const;

  // ---- button state of pointer 0 for this frame ----
  bool ButtonDown() const { return wentDown_; }
  bool ButtonUp() const { return wentUp_; }
  bool ButtonHeld() const;
  Vec2 Position() const;
  int HeldCount() const;

  // The input step of the frame; the world calls it.
  void ProcessFrame();

 private:
  struct PointerState {
    bool held = false;
    bool known = false;  // has a position
    Vec2 position, pressPosition;
    Ref<GameObject> pressed;
    Ref<GameObject> hover;
  };

  void Handle(const RawEvent& e);
  PointerEventData MakeData(const PointerState& s, Vec2 delta, int pointerId) const;

  std::vector<RawEvent> queue_;
  std::vector<RawEvent> working_;
  std::map<int, PointerState> pointers_;
  bool wentDown_ = false;
  bool wentUp_ = false;
  mutable bool warnedNoCamera_ = false;
};

// The button API scripts use: only the primary button (0) exists.
class Input {
 public:
  static bool GetMouseButtonDown(int button);  // went down this frame
  static bool GetMouseButtonUp(int button);    // went up this frame
  static bool GetMouseButton(int button);      // held
  static Vec3 mousePosition();                 // screen pixels of pointer 0, z = 0
  static int touchCount();                     // pointers held now
};

}  // namespace vt
