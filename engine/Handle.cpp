#include "engine/Handle.h"

#include <atomic>

namespace rb {

namespace {
// Serials tell tables apart, so a handle from one engine never resolves in another
// (even one built at the same address after the first was destroyed).
std::atomic<uint32_t> g_nextTableSerial{1};
}  // namespace

HandleTable::HandleTable() : serial_(g_nextTableSerial.fetch_add(1, std::memory_order_relaxed)) {
  // Levels hold a few hundred objects and components; growing past this is fine
  // but the usual frame never has to.
  slots_.reserve(2048);
  free_.reserve(2048);
}

HandleTable::~HandleTable() {
  if (current_ == this) current_ = nullptr;
}

HandleRef HandleTable::Acquire(void* target) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.target = target;
  return HandleRef{serial_, index, s.generation};
}

void HandleTable::Release(const HandleRef& ref) {
  if (ref.table != serial_ || ref.index >= slots_.size()) return;
  Slot& s = slots_[ref.index];
  if (s.generation != ref.generation) return;  // released already
  s.target = nullptr;
  ++s.generation;
  ++releases_;
  free_.push_back(ref.index);
}

}  // namespace rb
