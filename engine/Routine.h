#pragma once
// Timed routines as C++20 coroutines. A component member function returning
// `Routine` may `co_await` one of the waits below; the engine resumes it between
// frames once the wait has elapsed:
//
//   Routine Door::Close() { co_await WaitForSeconds(0.3f); open = false; }
//   ... StartCoroutine(Close());
//
// g++ 12 destroys temporaries with a destructor that appear inside a co_await
// expression twice. The waits below are trivially destructible, so awaiting them
// directly is safe; but build a WaitUntil from a capturing lambda outside the
// co_await:  RoutineAwaiter ready = WaitUntil([x] { return x->done; }); co_await ready;
#include <coroutine>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace rb {

class Component;

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, Until };

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  double until = 0.0;  // game or real time at which the wait ends
  std::function<bool()> predicate;
  long long frame = 0;  // frame in which the routine suspended
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); handle_ = std::exchange(o.handle_, {}); }
    return *this;
  }
  ~Routine() { Reset(); }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Awaitable that records what the routine waits for. It is kept trivially
// destructible on purpose: g++ 12 may destroy a temporary awaiter twice, so it
// owns nothing; a predicate travels as a raw pointer that the promise takes over.
struct RoutineAwaiter {
  WaitKind kind = WaitKind::None;
  double amount = 0.0;
  std::function<bool()>* predicate = nullptr;  // owned until await_suspend hands it on
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};
static_assert(std::is_trivially_destructible_v<RoutineAwaiter>);

RoutineAwaiter WaitForSeconds(float seconds);          // game time (scaled)
RoutineAwaiter WaitForSecondsRealtime(float seconds);  // real time (unscaled)
RoutineAwaiter NextFrame();
RoutineAwaiter WaitUntil(std::function<bool()> predicate);

// Engine side: the routines of one scene.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  void Start(Component* owner, Routine routine);
  void StopAll(Component* owner);
  // Resumes every routine whose wait has elapsed (not those that suspended in this frame's pass).
  void RunDue(double gameTime, double realTime, long long frame);
  size_t count() const;

 private:
  struct Entry {
    Routine::Handle handle;
    Component* owner = nullptr;
    bool cancelled = false;
    bool running = false;
  };
  void Resume(size_t index);
  std::vector<Entry> entries_;
  bool dirty_ = false;
};

}  // namespace rb
