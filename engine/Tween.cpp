/*
 * Runs linear float tweens. The Start overloads fill a State and pass it to Launch, which queues
 * it in the scene's TweenSystem; FrameUpdate then advances it and delivers each value to a
 * function or a named method. The system owns the State and handles only watch it. Stopping sets a
 * done flag, and FrameUpdate removes flagged entries at the end of its pass.
 */
#include "engine/Tween.h"

#include <algorithm>

#include "engine/Log.h"

namespace rb {

void ValueTween::Handle::Stop() {
  if (auto s = state_.lock()) s->done = true;
}

bool ValueTween::Handle::active() const {
  auto s = state_.lock();
  return s && !s->done;
}

// Falls back to 0 once the State is freed, so the final value can't be read here after the
// finished tween has been removed.
float ValueTween::Handle::value() const {
  auto s = state_.lock();
  return s ? s->value : 0.0f;
}

namespace {
TweenSystem* System() {
  Engine* e = Engine::Current();
  return e ? &e->scene().System<TweenSystem>() : nullptr;
}

// The weak handle is made before the move, which leaves `s` empty. With no current engine the
// State is dropped and the handle is empty.
ValueTween::Handle Launch(std::shared_ptr<ValueTween::State> s) {
  TweenSystem* sys = System();
  if (!sys) return {};
  s->value = s->from;
  ValueTween::Handle h{std::weak_ptr<ValueTween::State>(s)};
  sys->Add(std::move(s));
  return h;
}
}  // namespace

ValueTween::Handle ValueTween::Start(GameObject* target, float from, float to, float time, const std::string& onUpdate) {
  if (!target) {
    Log::Error("ValueTween: no target for '" + onUpdate + "'");
    return {};
  }
  for (const auto& c : target->components()) {
    const MethodInfo* m = c->GetTypeInfo().FindMethod(onUpdate);
    // A method of the right name but another argument type is passed over, and the search goes on
    // to the next component.
    if (m && (m->arg == MethodInfo::Arg::Float || m->arg == MethodInfo::Arg::Int)) return Start(c.get(), from, to, time, onUpdate);
  }
  Log::Error("ValueTween: no operation '" + onUpdate + "' taking a number on " + target->name, target);
  return {};
}

ValueTween::Handle ValueTween::Start(Component* target, float from, float to, float time, const std::string& onUpdate) {
  const MethodInfo* m = target ? target->GetTypeInfo().FindMethod(onUpdate) : nullptr;
  if (!m || (m->arg != MethodInfo::Arg::Float && m->arg != MethodInfo::Arg::Int)) {
    Log::Error("ValueTween: no operation '" + onUpdate + "' taking a number" +
                   (target ? " on " + target->GetTypeInfo().name : std::string()),
               target ? target->gameObject() : nullptr);
    return {};
  }
  auto s = std::make_shared<State>();
  s->from = from;
  s->to = to;
  s->time = time;
  s->target = target;
  s->method = onUpdate;
  return Launch(std::move(s));
}

ValueTween::Handle ValueTween::Start(std::function<void(float)> onUpdate, float from, float to, float time, Component* owner) {
  auto s = std::make_shared<State>();
  s->from = from;
  s->to = to;
  s->time = time;
  // The owner is stored as the target, so OnComponentDestroyed and StopAll find function tweens
  // too.
  s->target = owner;
  s->fn = std::move(onUpdate);
  return Launch(std::move(s));
}

void ValueTween::StopAll(GameObject* target) {
  if (TweenSystem* sys = System()) sys->StopAll(target);
}

size_t ValueTween::RunningCount() {
  Engine* e = Engine::Current();
  TweenSystem* sys = e ? e->scene().FindSystem<TweenSystem>() : nullptr;
  return sys ? sys->count() : 0;
}

void TweenSystem::FrameUpdate() {
  // Merged before the loop, so a tween started by a callback gets its first step in the next pass
  // and tweens_ doesn't grow while it is walked.
  for (auto& p : pending_) tweens_.push_back(std::move(p));
  pending_.clear();
  const double dt = Time::deltaTime();
  // Index loop: an update may start new tweens (they go to pending_) or stop others.
  for (size_t i = 0; i < tweens_.size(); ++i) {
    std::shared_ptr<ValueTween::State> s = tweens_[i];
    if (s->done) continue;
    s->elapsed += dt;
    // A time of 0 or less ends on the first pass and never reaches the division below. The 1e-9
    // absorbs rounding in the summed steps: with time 0.5, an elapsed 0.4999999999 already counts
    // as the end.
    const bool last = s->time <= 0 || s->elapsed >= static_cast<double>(s->time) - 1e-9;
    if (last) {
      s->value = s->to;  // exactly, not from + (to - from) * 1
      s->done = true;
    } else {
      // From 10 to 20 over 2 seconds, an elapsed 0.5 gives t = 0.25 and the value 12.5.
      const float t = static_cast<float>(s->elapsed / s->time);
      s->value = s->from + (s->to - s->from) * t;
    }
    if (s->fn) {
      s->fn(s->value);
    } else if (s->target) {
      InvokeMethod(*s->target, s->method, Value(s->value));
    }
  }
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& s) { return s->done; }), tweens_.end());
}

void TweenSystem::OnComponentDestroyed(Component& c) {
  for (auto& s : tweens_)
    if (s->target == &c) s->done = true;
  for (auto& s : pending_)
    if (s->target == &c) s->done = true;
}

// Function tweens without an owner have no target and keep running.
void TweenSystem::StopAll(GameObject* target) {
  auto stop = [target](std::vector<std::shared_ptr<ValueTween::State>>& v) {
    for (auto& s : v)
      if (s->target && s->target->gameObject() == target) s->done = true;
  };
  stop(tweens_);
  stop(pending_);
}

}  // namespace rb
