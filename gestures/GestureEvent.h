#pragma once
// A list of listeners that components add to and remove from. Raising the event
// calls the listeners present when it was raised, in the order they were added,
// so a listener may add or remove listeners (itself included) while it runs.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Nubbly {

template <typename Listener>
class GestureEvent;

template <typename... Args>
class GestureEvent<std::function<void(Args...)>> {
 public:
  using Listener = std::function<void(Args...)>;
  using Handle = std::uint64_t;

  // Returns the handle to pass to Remove.
  Handle Add(Listener listener) {
    const Handle handle = nextHandle_++;
    entries_.push_back(Entry{handle, std::move(listener)});
    return handle;
  }

  // False when the handle is unknown (already removed or never added).
  bool Remove(Handle handle) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->handle == handle) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  void Clear() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }
  std::size_t Count() const { return entries_.size(); }

  void Invoke(Args... args) const {
    if (entries_.empty()) return;
    if (entries_.size() == 1) {
      // Keep the common single-listener case free of a snapshot copy, but hold
      // the callable by value so removing it from inside does not destroy it
      // mid-call.
      const Listener listener = entries_.front().listener;
      listener(args...);
      return;
    }
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot) entry.listener(args...);
  }

 private:
  struct Entry {
    Handle handle;
    Listener listener;
  };
  std::vector<Entry> entries_;
  Handle nextHandle_ = 1;
};

}  // namespace Nubbly
