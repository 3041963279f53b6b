#include "engine/EngineContext.h"

#include <atomic>

#include "engine/Engine.h"

namespace rb {

size_t EngineContext::NextSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void EngineContext::Clear() {
  // Newest first: a state made while another was in use may refer to it.
  while (!order_.empty()) {
    const size_t slot = order_.back();
    order_.pop_back();
    slots_[slot].reset();
  }
  slots_.clear();
}

EngineContext& EngineContext::Current() {
  if (Engine* e = Engine::Current()) return e->context();
  static thread_local EngineContext detached;
  return detached;
}

}  // namespace rb
