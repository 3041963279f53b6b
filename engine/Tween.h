#pragma once
// ValueTween: a float going linearly from `from` to `to` over `time` seconds of
// game time, delivered every frame to an operation by name (one float argument)
// of a component on the target object. The last delivery is exactly `to`.
// Tweens run in the frame after timed routines (a scene system). A tween whose
// target component is destroyed stops.
//
//   ValueTween::Start(healthBar, 1.0f, 0.85f, 0.3f, "SetFill");
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace rb {

class ValueTween {
 public:
  struct State;

  // Stops or observes one tween; empty when the tween could not start.
  class Handle {
   public:
    Handle() = default;
    explicit Handle(std::weak_ptr<State> s) : state_(std::move(s)) {}
    void Stop();
    bool active() const;  // still running
    explicit operator bool() const { return !state_.expired(); }
    float value() const;  // last value delivered (from before the first)

   private:
    std::weak_ptr<State> state_;
  };

  // The first component of `target` with a float operation `onUpdate`; an empty
  // handle (and an error in the log) when there is none.
  static Handle Start(GameObject* target, float from, float to, float time, const std::string& onUpdate);
  // On a given component.
  static Handle Start(Component* target, float from, float to, float time, const std::string& onUpdate);
  // To a function; `owner` (optional) stops it when destroyed.
  static Handle Start(std::function<void(float)> onUpdate, float from, float to, float time,
                      Component* owner = nullptr);
  // Stops every tween on `target`'s components.
  static void StopAll(GameObject* target);
  static size_t RunningCount();
};

struct ValueTween::State {
  float from = 0, to = 0, time = 0;
  double elapsed = 0;
  float value = 0;
  ::rb::Handle<Component> target;
  std::string method;
  std::function<void(float)> fn;
  bool done = false;
};

class TweenSystem : public SceneSystem {
 public:
  // Every scene system is made for its scene; tweens need nothing of it.
  explicit TweenSystem(Scene&) {}
  void FrameUpdate() override;
  void OnComponentDestroyed(Component& c) override;
  void Add(std::shared_ptr<ValueTween::State> s) { pending_.push_back(std::move(s)); }
  void StopAll(GameObject* target);
  size_t count() const { return tweens_.size() + pending_.size(); }

 private:
  std::vector<std::shared_ptr<ValueTween::State>> tweens_;
  std::vector<std::shared_ptr<ValueTween::State>> pending_;  // started during an update pass
};

}  // namespace rb
