#pragma once
// State that belongs to one engine run rather than to the process: the input of
// the frame, service configuration and statistics, registries of pools, the
// services' `Instance` objects and the like. Each engine owns one context, so
// engines on different threads (or one after another) never see each other's
// state, and a new engine starts from defaults without anyone resetting globals.
//
// A layer keeps its state as a plain struct and reaches it through the engine
// running on the calling thread:
//
//   struct PoolRegistry { std::map<std::string, Pool> pools; };
//   PoolRegistry& Pools() { return EngineContext::Current().Get<PoolRegistry>(); }
//
// The struct is default-constructed on first use and destroyed with the engine
// (after its scene, so components may still reach it while they are torn down).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Handle.h"

namespace rb {

class EngineContext {
 public:
  EngineContext() = default;
  ~EngineContext() { Clear(); }
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  // This context's `T`, created on first use.
  template <class T>
  T& Get() {
    const size_t slot = SlotOf<T>();
    if (slot >= slots_.size()) slots_.resize(slot + 1);
    if (!slots_[slot]) {
      slots_[slot] = std::make_unique<Holder<T>>();
      order_.push_back(slot);
    }
    return static_cast<Holder<T>&>(*slots_[slot]).value;
  }
  // This context's `T` if it was ever used, else null.
  template <class T>
  T* Find() const {
    const size_t slot = SlotOf<T>();
    return slot < slots_.size() && slots_[slot] ? &static_cast<Holder<T>&>(*slots_[slot]).value : nullptr;
  }

  // Destroys every state, newest first.
  void Clear();

  // The context of the engine running on the calling thread; with no engine
  // running, one kept per thread for work done outside any engine.
  static EngineContext& Current();

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder : HolderBase {
    T value{};
  };
  static size_t NextSlot();
  template <class T>
  static size_t SlotOf() {
    static const size_t slot = NextSlot();
    return slot;
  }

  std::vector<std::unique_ptr<HolderBase>> slots_;
  std::vector<size_t> order_;  // creation order, for tear-down in reverse
};

// A static `Instance` of a component class (the one object of that class that
// the game talks to) kept per engine: reads and writes go to the engine running
// on the calling thread. Declared as `static inline EngineInstance<T> Instance;`
// it reads like a plain static pointer (`T::Instance->Go()`, `Instance = this`,
// `if (Instance == this)`), and it reads as none once that object is destroyed.
template <class T>
class EngineInstance {
 public:
  constexpr EngineInstance() = default;
  EngineInstance(const EngineInstance&) = delete;

  T* Get() const { return Slot().instance.Get(); }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }
  EngineInstance& operator=(T* object) {
    Slot().instance = object;
    return *this;
  }

 private:
  struct Stored {
    Handle<T> instance;
  };
  static Stored& Slot() { return EngineContext::Current().Get<Stored>(); }
};

}  // namespace rb
