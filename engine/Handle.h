#pragma once
// References between scene objects that cannot dangle.
//
// Every scene object and every component owns a slot in its engine's handle table.
// A handle names that slot and the generation the slot had when the handle was
// made; destroying the object bumps the slot's generation, so a stale handle reads
// as none even after the slot (or the memory) is reused by a newer object.
//
// Using a handle in a component field (instead of a raw pointer):
//
//   class Lamp : public Component {
//     RB_COMPONENT(Lamp)
//    public:
//     Handle<Rigidbody> body;                  // none by default
//     std::vector<Handle<GameObject>> parts;   // vectors of handles work the same
//     Handle<Transform> target;                // a transform: lives as long as its object
//     static void Reflect(TypeBuilder<Lamp>& t) { t.Field("body", &Lamp::body).Field("target", &Lamp::target); }
//   };
//
//   - Scene data is unchanged: a handle field is a reference string ("/A/B",
//     "./Child", "template:Name") or null, resolved by the loader like before.
//   - Assign from a pointer: `body = GetComponent<Rigidbody>();`.
//   - Read: a handle converts to the pointer (or null once the object is gone):
//       if (Rigidbody* rb = body) rb->AddForce(f);     // checks once, then uses the pointer
//     `body->` is allowed where the object is known to be alive; it is null otherwise.
//   - `==` compares what handles (and pointers) name now: two handles to
//     destroyed objects are equal, as two null pointers are.
//   - A field may name a type only declared (like a pointer); code that reads or
//     sets the handle needs the type's full definition.
//   - State-machine object variables and GameObject parameters hold handles
//     (inside Value), so they read as none once the object is destroyed.
//
// A handle resolves through the engine running on the calling thread: a handle
// of another engine (or with no engine running) reads as none.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rb {

// What a handle stores: which table, which slot, which generation of the slot.
struct HandleRef {
  uint32_t table = 0;       // serial of the owning table; 0: none
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const HandleRef&) const = default;
};

// The slots of one engine. Not shared between threads: an engine and its table
// are used by one thread at a time.
class HandleTable {
 public:
  HandleTable();
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // A slot for `target` (reusing the most recently freed one first).
  HandleRef Acquire(void* target);
  // The slot's object is gone: handles to it read as none from now on.
  void Release(const HandleRef& ref);
  void* Resolve(const HandleRef& ref) const {
    if (ref.table != serial_ || ref.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[ref.index];
    return s.generation == ref.generation ? s.target : nullptr;
  }
  uint32_t serial() const { return serial_; }
  size_t liveCount() const { return slots_.size() - free_.size(); }
  // Slots released so far. Whoever holds many handles and checks them often can
  // check again only when this moved (nothing they name can have gone meanwhile).
  uint64_t releaseCount() const { return releases_; }

  // The table of the engine running on this thread (null when none is).
  static const HandleTable* Current() { return current_; }
  static void SetCurrent(const HandleTable* table) { current_ = table; }

 private:
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 1;
  };
  static inline thread_local const HandleTable* current_ = nullptr;
  uint32_t serial_;
  uint64_t releases_ = 0;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

// How each referable type finds its slot and is found from it (defined with
// the scene types in GameObject.h).
template <class T, class Enable = void>
struct HandleTraits;

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) : ref_(target ? HandleTraits<T>::RefOf(target) : HandleRef{}) {}
  Handle& operator=(T* target) { return *this = Handle(target); }
  Handle& operator=(std::nullptr_t) { ref_ = {}; return *this; }

  // The object, or null when it was destroyed (or the handle is empty).
  T* Get() const {
    if (ref_.table == 0) return nullptr;
    const HandleTable* table = HandleTable::Current();
    return table ? HandleTraits<T>::From(table->Resolve(ref_)) : nullptr;
  }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }

  // Empty (never set or cleared); a set handle to a destroyed object is not empty
  // but reads as none.
  bool empty() const { return ref_.table == 0; }
  void Reset() { ref_ = {}; }
  const HandleRef& ref() const { return ref_; }


 private:
  HandleRef ref_;
};

}  // namespace rb
