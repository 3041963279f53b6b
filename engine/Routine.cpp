/*
 * Runs coroutines that pause on a wait and are resumed by a polling pass. Awaiting a wait object
 * stores its condition in the coroutine's promise; RunDue later tests it against the times and
 * frame number it is given and resumes what is due. The scheduler owns the released handles and
 * destroys a frame once it finishes or is stopped. Emptied entries stay in place until the end of
 * a pass, so indices in use remain valid.
 */
#include "engine/Routine.h"

#include <exception>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace rb {

void Routine::promise_type::unhandled_exception() {
  // A failing routine ends; the frame goes on.
  try {
    // Rethrows the exception in flight so the handlers below can tell its type.
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("timed routine failed: ") + e.what());
  } catch (...) {
    Log::Error("timed routine failed");
  }
}

void RoutineAwaiter::await_suspend(Routine::Handle h) noexcept {
  RoutineWait& w = h.promise().wait;
  w.kind = kind;
  w.until = amount;
  if (predicate) {
    // The awaiter's heap-allocated predicate moves into the promise, which outlives the wait; the
    // emptied original is freed here.
    w.predicate = std::move(*predicate);
    delete predicate;
    predicate = nullptr;
  } else {
    w.predicate = nullptr;
  }
  Engine* e = Engine::Current();
  if (!e) return;
  const auto& clock = e->clock();
  w.frame = clock.frameCount;
  // Turns a duration into a deadline: 2 seconds awaited at time 10 gives 12.
  if (w.kind == WaitKind::GameSeconds) w.until += clock.time;
  if (w.kind == WaitKind::RealSeconds) w.until += clock.realtime;
}

RoutineAwaiter WaitForSeconds(float seconds) { return RoutineAwaiter{WaitKind::GameSeconds, seconds, nullptr}; }
RoutineAwaiter WaitForSecondsRealtime(float seconds) { return RoutineAwaiter{WaitKind::RealSeconds, seconds, nullptr}; }
RoutineAwaiter NextFrame() { return RoutineAwaiter{WaitKind::NextFrame, 0.0, nullptr}; }
RoutineAwaiter WaitUntil(std::function<bool()> predicate) {
  return RoutineAwaiter{WaitKind::Until, 0.0, new std::function<bool()>(std::move(predicate))};
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& e : entries_)
    if (e.handle) e.handle.destroy();
}

void RoutineScheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return;
  entries_.push_back(Entry{h, owner, false, false});
  // Runs the routine at once, before Start returns, instead of at the next pass.
  Resume(entries_.size() - 1);
}

void RoutineScheduler::Resume(size_t index) {
  Routine::Handle h = entries_[index].handle;
  entries_[index].running = true;
  h.resume();
  // The vector may have grown while the routine ran: index again.
  Entry& e = entries_[index];
  e.running = false;
  // A routine stopped during its own run is destroyed here, after it has suspended.
  if (e.cancelled || h.done()) {
    h.destroy();
    e.handle = {};
    dirty_ = true;
  }
}

void RoutineScheduler::StopAll(Component* owner) {
  for (auto& e : entries_) {
    if (e.owner != owner || !e.handle || e.cancelled) continue;
    e.cancelled = true;
    // Destroying a coroutine that is still executing is undefined behaviour, so Resume does it
    // later.
    if (!e.running) {
      e.handle.destroy();
      e.handle = {};
    }
    dirty_ = true;
  }
}

void RoutineScheduler::RunDue(double gameTime, double realTime, long long frame) {
  const size_t n = entries_.size();  // routines started during this pass wait for the next one
  for (size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (!e.handle || e.cancelled || e.running) continue;
    const RoutineWait& w = e.handle.promise().wait;
    // A wait begun in frame 7 is first tested in frame 8, even one of zero seconds.
    if (w.frame >= frame) continue;
    bool due = false;
    switch (w.kind) {
      case WaitKind::None:
      case WaitKind::NextFrame: due = true; break;
      case WaitKind::GameSeconds: due = gameTime >= w.until; break;
      case WaitKind::RealSeconds: due = realTime >= w.until; break;
      case WaitKind::Until: due = !w.predicate || w.predicate(); break;
    }
    if (due) Resume(i);
  }
  if (dirty_) {
    std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
    dirty_ = false;
  }
}

size_t RoutineScheduler::count() const {
  size_t n = 0;
  for (const auto& e : entries_)
    if (e.handle && !e.cancelled) ++n;
  return n;
}

}  // namespace rb
