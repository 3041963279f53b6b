// The built-in state-machine actions: enough to write scene logic as data.
#include "engine/StateMachineActions.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/StateMachine.h"
#include "engine/Tween.h"

namespace rb {

namespace sm_actions {
namespace {

// Implements the actions a state machine's states are built from: waiting, sending events,
// changing variables, reaching components by name, switching objects on and off, logging and
// tweening. The machine calls OnEnter when a state is entered and OnUpdate on later frames until
// the action calls Finish; the action reads its parameters by calling them, so a bound variable
// gives its current value each time. Results leave an action as events sent to a machine, as
// values stored in machine variables, or as direct changes to objects and components. The Check
// overrides refuse bad constants at load, while values that come from variables can only be
// handled when the action runs. Shared timing and repeat behaviour sits in DelayedSend and
// RepeatableAction, and RegisterBuiltinActions makes the concrete types known by name.
double Now(bool realTime) { return realTime ? Time::realtimeAsDouble() : Time::timeAsDouble(); }

// A string parameter that names a machine variable must name a declared one.
void RequireVariable(const StateMachineComponent& m, const ActionParam<std::string>& p, const char* what) {
  if (p.isVariable()) return;  // the name itself comes from a variable: known only at run time
  const std::string& name = p.Get();
  // A parameter gets its JSON path only when it is read from data, so an empty path means it was
  // never given and the error falls back to the root.
  if (name.empty()) throw SceneDataError(p.jsonPath().empty() ? "/" : p.jsonPath(), std::string(what) + " is required");
  if (!m.HasVariable(name)) throw SceneDataError(p.jsonPath(), "unknown variable '" + name + "'");
}

// Set on an unbound parameter only replaces the constant inside the action, so without a binding
// the result would reach no variable. This tests that a binding exists, not that the variable it
// names does.
void RequireStore(const ActionParamBase& p, const char* name, const std::string& actionPath) {
  if (!p.isVariable())
    throw SceneDataError(p.jsonPath().empty() ? actionPath : p.jsonPath(),
                         std::string("'") + name + "' must be a variable binding {\"var\": \"name\"}");
}

// Only an absent or null constant falls back to self. A bound variable holding no object, or a
// constant whose object has been destroyed, is not none in this sense and gives null, so callers
// must expect null.
GameObject* TargetOr(const ActionParam<GameObject*>& p, GameObject* self) { return p.isNone() ? self : p.Get(); }

// A value's text: a string as it is, anything else formatted into `buffer`.
const std::string& TextOf(const Value& v, std::string& buffer) {
  // The result refers either into v or into buffer, so both must outlive its use.
  if (const std::string* s = std::get_if<std::string>(&v.storage())) return *s;
  return buffer = v.AsString();
}

// The component of `type` on `o` (any component when `type` is empty and `member` names a field or method).
Component* FindComponent(GameObject* o, const std::string& type, const std::string& member, bool method) {
  if (!o) return nullptr;
  // With a type given, the member is not looked at here; a missing one shows up when the caller
  // tries to use it.
  if (!type.empty()) return o->GetComponent(type);
  // The first match in component order wins, so an object with two components sharing a member
  // name needs the type spelled out to reach the second.
  for (const auto& c : o->components()) {
    const TypeInfo& info = c->GetTypeInfo();
    if (method ? info.FindMethod(member) != nullptr : info.FindField(member) != nullptr) return c.get();
  }
  return nullptr;
}

// --- Wait

class Wait : public StateMachineAction {
  // The macro ends in a private section, so the public label after it is needed for the registry
  // to call Describe.
  RB_ACTION(Wait, "Wait")
 public:
  ActionParam<float> seconds{1.0f};
  ActionParam<bool> random{false};
  ActionParam<float> min{0.0f};
  ActionParam<float> max{1.0f};
  ActionParam<bool> realTime{false};
  ActionParam<std::string> finishEvent{std::string()};
  static void Describe(ActionBuilder<Wait>& b) {
    b.Category("Time").Help("Waits, then finishes and sends finishEvent (if any) to its machine.");
    b.Param("seconds", &Wait::seconds, "How long to wait.");
    b.Param("random", &Wait::random, "Wait a random time in [min, max] instead.");
    b.Param("min", &Wait::min).Param("max", &Wait::max);
    b.Param("realTime", &Wait::realTime, "Count real (unscaled) time.");
    b.Param("finishEvent", &Wait::finishEvent, "Event sent when the time is up.");
  }
  void OnEnter() override {
    // The length is fixed once per entry: a variable that changes during the wait does not alter
    // it, and each new entry draws a new random time.
    duration_ = random() ? Random::Range(min(), max()) : seconds();
    // The clock is chosen again at each update, so realTime has to keep its value during the wait
    // for both readings to be comparable.
    start_ = Now(realTime());
    // A zero or negative length is over during the enter itself, without waiting for a frame.
    if (duration_ <= 0) Done();
  }
  void OnUpdate() override {
    // The small slack absorbs rounding in summed frame times. Ten steps of 0.1 add up to
    // 0.9999999999999999 in doubles, which still ends a wait of 1 on the tenth step rather than
    // one frame late.
    if (Now(realTime()) - start_ >= static_cast<double>(duration_) - 1e-9) Done();
  }
  float duration() const { return duration_; }

 private:
  // Finish comes first because SendEvent can handle the event before it returns, leaving this
  // state and perhaps entering it again. Finishing afterwards could end a run that had only just
  // begun.
  void Done() {
    Finish();
    if (!finishEvent().empty()) machine()->SendEvent(finishEvent());
  }
  float duration_ = 0;
  double start_ = 0;
};

// --- Events

// Sends after an optional delay; a delay still pending when the state is left is dropped.
class DelayedSend : public StateMachineAction {
 public:
  ActionParam<std::string> event{std::string()};
  ActionParam<float> delay{0.0f};
  ActionParam<bool> realTime{false};
  void OnEnter() override {
    // An absolute time, set afresh on each entry. Nothing is scheduled elsewhere: only OnUpdate
    // compares the clock with it, which is why leaving the state drops a pending send.
    due_ = Now(realTime()) + delay();
    if (delay() <= 0) Fire();
  }
  void OnUpdate() override {
    if (Now(realTime()) >= due_ - 1e-9) Fire();
  }
  void Check(const StateMachineComponent&) const override {
    // The error carries the action's path, since a parameter missing from the data has none of its
    // own.
    if (!event.isVariable() && event.Get().empty()) throw SceneDataError(jsonPath(), "'event' is required");
  }

 protected:
  virtual void Send(const std::string& e) = 0;

 private:
  // Finishes before sending for the same reason as Wait. Send receives a reference to the text
  // kept by the parameter, good only until event is read again, so an override that reads event
  // itself must copy the text first.
  void Fire() {
    Finish();
    Send(event());
  }
  double due_ = 0;
};

class SendEvent : public DelayedSend {
  RB_ACTION(SendEvent, "SendEvent")
 public:
  ActionParam<GameObject*> target;
  ActionParam<std::string> machineName{std::string()};
  static void Describe(ActionBuilder<SendEvent>& b) {
    b.Category("Events").Help("Sends an event to this machine or to a machine on another object.");
    b.Param("event", &SendEvent::event).Param("delay", &SendEvent::delay, "Seconds before sending.");
    b.Param("realTime", &SendEvent::realTime);
    b.Param("target", &SendEvent::target, "Object of the receiving machine (none: this machine).");
    b.Param("machineName", &SendEvent::machineName, "Machine on the target (empty: its first).");
  }

 protected:
  void Send(const std::string& e) override {
    // This shortcut is more than a saving: a lookup with an empty name gives the object's first
    // machine, which need not be the one running this action.
    if (target.isNone() && machineName().empty()) {
      machine()->SendEvent(e);
      return;
    }
    // When only a machine name is given, the search is on this object, so one machine can address
    // a sibling by name.
    GameObject* o = TargetOr(target, owner());
    StateMachineComponent* m = StateMachineComponent::Find(o, machineName());
    if (!m) {
      // The receiver is known only at run time, so a missing one costs the event and a warning
      // instead of an exception.
      Log::Warning("SendEvent: no state machine '" + machineName() + "' on " + (o ? o->name : std::string("(none)")),
                   owner());
      return;
    }
    m->SendEvent(e);
  }
};

class BroadcastEvent : public DelayedSend {
  RB_ACTION(BroadcastEvent, "BroadcastEvent")
 public:
  ActionParam<std::string> data{std::string()};
  static void Describe(ActionBuilder<BroadcastEvent>& b) {
    b.Category("Events").Help("Sends an event to every active machine of the scene, optionally with an event datum.");
    b.Param("event", &BroadcastEvent::event).Param("delay", &BroadcastEvent::delay);
    b.Param("realTime", &BroadcastEvent::realTime);
    b.Param("data", &BroadcastEvent::data, "Event datum set before the broadcast (left as it is when not given).");
  }

 protected:
  void Send(const std::string& e) override {
    // The datum is set before the broadcast so that receivers can read it while handling the
    // event. isSet separates a datum that was given from one left at its default, which leaves the
    // shared datum untouched.
    if (data.isSet()) StateMachineComponent::SetEventText(data());
    StateMachineComponent::BroadcastEvent(e);
  }
};

class RandomEvent : public StateMachineAction {
  RB_ACTION(RandomEvent, "RandomEvent")
 public:
  ActionParam<std::vector<std::string>> events;
  ActionParam<std::vector<float>> weights;
  static void Describe(ActionBuilder<RandomEvent>& b) {
    b.Category("Events").Help("Sends one of the events to its machine, picked at random (optionally weighted).");
    b.Param("events", &RandomEvent::events).Param("weights", &RandomEvent::weights, "One non-negative weight per event.");
  }
  void Check(const StateMachineComponent&) const override {
    if (events().empty()) throw SceneDataError(jsonPath(), "'events' needs at least one event");
    // Both lists are constants and cannot be bound to variables, so their sizes can be compared at
    // load.
    if (weights.isSet() && weights().size() != events().size())
      throw SceneDataError(weights.jsonPath(), "needs one weight per event");
    for (float w : weights())
      if (!(w >= 0)) throw SceneDataError(weights.jsonPath(), "weights must be non-negative");
  }
  void OnEnter() override {
    Finish();
    const auto& ev = events();
    // Indexing an empty list below would be out of bounds. The action has already finished, so it
    // does not hold up its state.
    if (ev.empty()) return;
    size_t pick = 0;
    const auto& w = weights();
    float total = 0;
    // Weights count only when there is one per event. Otherwise the total stays 0 and the pick
    // ignores them, as it also does when all weights are 0.
    if (w.size() == ev.size())
      for (float x : w) total += x;
    if (total > 0) {
      float r = Random::Range(0.0f, total);
      // Preset to the last event in case rounding in the repeated subtraction leaves r just above
      // the final weight.
      pick = ev.size() - 1;
      for (size_t i = 0; i < w.size(); ++i) {
        // Walks the weights as adjoining ranges. With weights 1, 0, 3 and r = 2.5, the first fails
        // and leaves 1.5, the second is skipped, and 1.5 <= 3 picks index 2. The test for a
        // positive weight keeps r = 0 from choosing an event whose weight is 0.
        if (w[i] > 0 && r <= w[i]) { pick = i; break; }
        r -= w[i];
      }
    } else {
      pick = static_cast<size_t>(Random::Int(0, static_cast<int>(ev.size()) - 1));
    }
    machine()->SendEvent(ev[pick]);
  }
};

// --- Actions that run once on enter, or every frame while their state is active

class RepeatableAction : public StateMachineAction {
 public:
  // A subclass has to list this in its own Describe, or scene data cannot set it.
  ActionParam<bool> everyFrame{false};
  // Runs at least once per entry. The flag is read only here, after the run: turning it off later
  // does not stop the repetition, and an action that repeats never finishes, so its state has to
  // be left by an event other than FINISHED.
  void OnEnter() override {
    Run();
    if (!everyFrame()) Finish();
  }
  // Needs no test of everyFrame, because a finished action gets no more updates.
  void OnUpdate() override { Run(); }

 protected:
  virtual void Run() = 0;
};

// --- Variables

class SetVariable : public RepeatableAction {
  RB_ACTION(SetVariable, "SetVariable")
 public:
  ActionParam<std::string> variable{std::string()};
  ActionParam<Value> value;
  static void Describe(ActionBuilder<SetVariable>& b) {
    b.Category("Variables").Help("Sets a variable (converted to its type).");
    b.Param("variable", &SetVariable::variable).Param("value", &SetVariable::value);
    b.Param("everyFrame", &SetVariable::everyFrame, "Keep setting it every frame while the state is active.");
  }
  void Check(const StateMachineComponent& m) const override { RequireVariable(m, variable, "'variable'"); }

 private:
  // A name taken from a variable escapes the load check; if no such variable exists, the machine
  // creates it with the type of the value.
  void Run() override { machine()->SetVariable(variable(), value()); }
};

class AddToVariable : public StateMachineAction {
  RB_ACTION(AddToVariable, "AddToVariable")
 public:
  ActionParam<std::string> variable{std::string()};
  ActionParam<float> amount{1.0f};
  ActionParam<bool> everyFrame{false};
  ActionParam<bool> perSecond{false};
  static void Describe(ActionBuilder<AddToVariable>& b) {
    b.Category("Variables").Help("Adds an amount to a float or int variable.");
    b.Param("variable", &AddToVariable::variable).Param("amount", &AddToVariable::amount);
    b.Param("everyFrame", &AddToVariable::everyFrame).Param("perSecond", &AddToVariable::perSecond, "With everyFrame: amount per second of game time.");
  }
  void Check(const StateMachineComponent& m) const override { RequireVariable(m, variable, "'variable'"); }
  // Three cases: a single run applies the whole amount and finishes, ignoring perSecond; every
  // frame applies it now and again on each update; perSecond adds nothing on enter, because no
  // frame time has passed in the state yet.
  void OnEnter() override {
    if (!everyFrame()) {
      Apply(amount());
      Finish();
    } else if (!perSecond()) {
      Apply(amount());
    }
  }
  // An amount of 2 per second with a frame of 0.02 seconds adds 0.04 in that frame.
  void OnUpdate() override { Apply(perSecond() ? amount() * Time::deltaTime() : amount()); }

 protected:
  // The one point where addition and subtraction differ; Apply multiplies every amount by it.
  virtual float Sign() const { return 1.0f; }

 private:
  // The name is read once and kept, as it refers to the parameter's own text.
  void Apply(float a) {
    StateMachineComponent* m = machine();
    const std::string& name = variable();
    const Value v = m->GetVariable(name);
    if (v.kind() == Value::Kind::Int) {
      // The signed step is rounded to a whole number before it is added, with halves going away
      // from zero: 2.5 adds 3, and the same amount subtracted takes 3 away. A step smaller than a
      // half changes nothing.
      m->SetVariable(name, Value(v.AsInt() + static_cast<int>(std::lround(Sign() * a))));
    } else {
      m->SetVariable(name, Value(v.AsFloat() + Sign() * a));
    }
  }
};

class SubtractFromVariable : public AddToVariable {
  RB_ACTION(SubtractFromVariable, "SubtractFromVariable")
 public:
  // The inherited Describe takes a builder for AddToVariable and would not accept this type's
  // builder, so the parameters are listed again. Pointers to base members are allowed there.
  static void Describe(ActionBuilder<SubtractFromVariable>& b) {
    b.Category("Variables").Help("Subtracts an amount from a float or int variable.");
    b.Param("variable", &SubtractFromVariable::variable).Param("amount", &SubtractFromVariable::amount);
    b.Param("everyFrame", &SubtractFromVariable::everyFrame).Param("perSecond", &SubtractFromVariable::perSecond);
  }

 protected:
  float Sign() const override { return -1.0f; }
};

class Compare : public RepeatableAction {
  RB_ACTION(Compare, "Compare")
 public:
  ActionParam<Value> value;
  ActionParam<Value> compareTo;
  ActionParam<float> tolerance{0.0f};
  ActionParam<std::string> equalEvent{std::string()};
  ActionParam<std::string> notEqualEvent{std::string()};
  ActionParam<std::string> lessEvent{std::string()};
  ActionParam<std::string> greaterEvent{std::string()};
  static void Describe(ActionBuilder<Compare>& b) {
    b.Category("Logic").Help("Compares value with compareTo (numbers, bools or strings) and sends the matching event.");
    b.Param("value", &Compare::value).Param("compareTo", &Compare::compareTo);
    b.Param("tolerance", &Compare::tolerance, "Numbers closer than this are equal.");
    b.Param("equalEvent", &Compare::equalEvent).Param("notEqualEvent", &Compare::notEqualEvent);
    b.Param("lessEvent", &Compare::lessEvent).Param("greaterEvent", &Compare::greaterEvent);
    b.Param("everyFrame", &Compare::everyFrame);
  }

 private:
  void Run() override {
    // Both references point into storage kept by two separate parameters, so reading the second
    // does not disturb the first.
    const Value& a = value();
    const Value& b = compareTo();
    int order = 0;  // -1 less, 0 equal, 1 greater, 2 unordered and different
    // Bools count as numbers, so one can be compared with an int or a float.
    const auto numeric = [](const Value& v) {
      return v.kind() == Value::Kind::Float || v.kind() == Value::Kind::Int || v.kind() == Value::Kind::Bool;
    };
    if (numeric(a) && numeric(b)) {
      const float d = a.AsFloat() - b.AsFloat();
      // The tolerance is inclusive: 5 against 5.5 is equal with a tolerance of 0.5, but less with
      // 0.25.
      order = std::fabs(d) <= tolerance() ? 0 : (d < 0 ? -1 : 1);
    } else if (a.kind() == Value::Kind::String || b.kind() == Value::Kind::String) {
      std::string aText, bText;  // only for values that are not strings already
      // One string is enough to make both sides compare as text, character by character, so "10"
      // comes before "9" and is less.
      const int c = TextOf(a, aText).compare(TextOf(b, bText));
      order = c == 0 ? 0 : (c < 0 ? -1 : 1);
    } else {
      // Objects, vectors and none have no order here, so they can only be equal or different.
      order = a == b ? 0 : 2;
    }
    // A lasting empty string lets the choice below bind to a reference without making a temporary
    // copy.
    static const std::string kNoEvent;
    const std::string& e = order == 0 ? equalEvent() : order == -1 ? lessEvent() : order == 1 ? greaterEvent() : kNoEvent;
    if (!e.empty()) machine()->SendEvent(e);
    // Any difference sends this in addition to a less or greater event, and after it. With 3
    // against 5, lessEvent goes first and notEqualEvent second, whatever the first one led to.
    if (order != 0 && !notEqualEvent().empty()) machine()->SendEvent(notEqualEvent());
  }
};

// --- Components by name

class GetField : public RepeatableAction {
  RB_ACTION(GetField, "GetField")
 public:
  ActionParam<GameObject*> target;
  ActionParam<std::string> component{std::string()};
  ActionParam<std::string> field{std::string()};
  ActionParam<Value> storeResult;
  static void Describe(ActionBuilder<GetField>& b) {
    b.Category("Components").Help("Reads a component's field or property by name into a variable.");
    b.Param("target", &GetField::target, "Object (none: this one).");
    b.Param("component", &GetField::component, "Component type (empty: the first that has the field).");
    b.Param("field", &GetField::field).Param("storeResult", &GetField::storeResult, "{\"var\": name}");
    b.Param("everyFrame", &GetField::everyFrame);
  }
  void Check(const StateMachineComponent&) const override {
    RequireStore(storeResult, "storeResult", jsonPath());
    if (!field.isVariable() && field.Get().empty()) throw SceneDataError(jsonPath(), "'field' is required");
  }

 private:
  void Run() override {
    GameObject* o = TargetOr(target, owner());
    Component* c = FindComponent(o, component(), field(), false);
    Value v;
    // On failure the method returns before storing, so the variable keeps its previous value.
    if (!c || !GetFieldValue(*c, field(), v)) {
      Log::Warning("GetField: no readable field '" + field() + "'" + (component().empty() ? "" : " of " + component()) +
                       " on " + (o ? o->name : std::string("(none)")),
                   owner());
      return;
    }
    storeResult.Set(v);
  }
};

class SetField : public RepeatableAction {
  RB_ACTION(SetField, "SetField")
 public:
  ActionParam<GameObject*> target;
  ActionParam<std::string> component{std::string()};
  ActionParam<std::string> field{std::string()};
  ActionParam<Value> value;
  static void Describe(ActionBuilder<SetField>& b) {
    b.Category("Components").Help("Writes a component's field by name.");
    b.Param("target", &SetField::target).Param("component", &SetField::component);
    b.Param("field", &SetField::field).Param("value", &SetField::value).Param("everyFrame", &SetField::everyFrame);
  }

 private:
  void Run() override {
    GameObject* o = TargetOr(target, owner());
    Component* c = FindComponent(o, component(), field(), false);
    // The null test must stay on the left, as the component is dereferenced on the right. A
    // refused write gives the same warning as a missing component.
    if (!c || !SetFieldValue(*c, field(), value()))
      Log::Warning("SetField: no writable field '" + field() + "' on " + (o ? o->name : std::string("(none)")), owner());
  }
};

class CallMethod : public RepeatableAction {
  RB_ACTION(CallMethod, "CallMethod")
 public:
  ActionParam<GameObject*> target;
  ActionParam<std::string> component{std::string()};
  ActionParam<std::string> method{std::string()};
  ActionParam<Value> argument;
  static void Describe(ActionBuilder<CallMethod>& b) {
    b.Category("Components").Help("Calls a component operation by name with no argument or one.");
    b.Param("target", &CallMethod::target).Param("component", &CallMethod::component);
    b.Param("method", &CallMethod::method).Param("argument", &CallMethod::argument, "Argument (none: no argument).");
    b.Param("everyFrame", &CallMethod::everyFrame);
  }
  void Check(const StateMachineComponent&) const override {
    if (!method.isVariable() && method.Get().empty()) throw SceneDataError(jsonPath(), "'method' is required");
  }

 private:
  void Run() override {
    GameObject* o = TargetOr(target, owner());
    // The last argument makes an untyped search look for a method by this name instead of a field.
    Component* c = FindComponent(o, component(), method(), true);
    // An argument that was not given reads as a none value, which stands for a call without an
    // argument.
    if (!c || !InvokeMethod(*c, method(), argument()))
      Log::Warning("CallMethod: no operation '" + method() + "'" + (component().empty() ? "" : " of " + component()) +
                       " on " + (o ? o->name : std::string("(none)")),
                   owner());
  }
};

// --- Objects

class GetDistance : public RepeatableAction {
  RB_ACTION(GetDistance, "GetDistance")
 public:
  ActionParam<GameObject*> from;
  ActionParam<GameObject*> to;
  ActionParam<float> storeResult{0.0f};
  static void Describe(ActionBuilder<GetDistance>& b) {
    b.Category("Objects").Help("Distance between two objects' world positions into a float variable.");
    b.Param("from", &GetDistance::from, "none: this object").Param("to", &GetDistance::to);
    b.Param("storeResult", &GetDistance::storeResult, "{\"var\": name}").Param("everyFrame", &GetDistance::everyFrame);
  }
  void Check(const StateMachineComponent&) const override { RequireStore(storeResult, "storeResult", jsonPath()); }

 private:
  void Run() override {
    GameObject* a = TargetOr(from, owner());
    // Unlike from, this has no fallback to the own object: leaving it out ends in the warning
    // below, and the variable keeps its last distance.
    GameObject* b = to.Get();
    if (!a || !b) {
      Log::Warning("GetDistance: missing object", owner());
      return;
    }
    storeResult.Set(Distance(a->transform().position(), b->transform().position()));
  }
};

class ActivateObject : public StateMachineAction {
  RB_ACTION(ActivateObject, "ActivateObject")
 public:
  ActionParam<GameObject*> target;
  static void Describe(ActionBuilder<ActivateObject>& b) {
    b.Category("Objects").Help("Activates an object (none: this one).");
    b.Param("target", &ActivateObject::target);
  }
  void OnEnter() override {
    // Finishes before switching, because the target may be the very object this machine sits on.
    Finish();
    // A target that resolves to null is passed over without a warning.
    if (GameObject* o = TargetOr(target, owner())) o->SetActive(Active());
  }

 protected:
  // DeactivateObject reuses the whole of OnEnter and overrides only this answer.
  virtual bool Active() const { return true; }
};

class DeactivateObject : public ActivateObject {
  RB_ACTION(DeactivateObject, "DeactivateObject")
 public:
  static void Describe(ActionBuilder<DeactivateObject>& b) {
    b.Category("Objects").Help("Deactivates an object (none: this one).");
    b.Param("target", &DeactivateObject::target);
  }

 protected:
  bool Active() const override { return false; }
};

class LogAction : public StateMachineAction {
  RB_ACTION(LogAction, "Log")
 public:
  ActionParam<std::string> text{std::string()};
  ActionParam<std::string> level{std::string("info")};
  static void Describe(ActionBuilder<LogAction>& b) {
    b.Category("Debug").Help("Writes a line to the diagnostic log.");
    b.Param("text", &LogAction::text).Param("level", &LogAction::level, "info, warning or error");
  }
  void Check(const StateMachineComponent&) const override {
    // A level bound to a variable cannot be checked at load; when it runs, OnEnter treats an
    // unknown word as info.
    if (level.isVariable()) return;
    const std::string& l = level.Get();
    if (l != "info" && l != "warning" && l != "error")
      throw SceneDataError(level.jsonPath(), "unknown level '" + l + "' (info, warning, error)");
  }
  void OnEnter() override {
    Finish();
    const std::string& l = level();
    const LogLevel lv = l == "error" ? LogLevel::Error : l == "warning" ? LogLevel::Warning : LogLevel::Info;
    ::rb::Log::Write(lv, text(), owner());
  }
};

// --- Tweens

class TweenValue : public StateMachineAction {
  RB_ACTION(TweenValue, "ValueTween")
 public:
  ActionParam<GameObject*> target;
  ActionParam<float> from{0.0f};
  ActionParam<float> to{1.0f};
  ActionParam<float> time{1.0f};
  ActionParam<std::string> onupdate{std::string()};
  ActionParam<std::string> finishEvent{std::string()};
  static void Describe(ActionBuilder<TweenValue>& b) {
    b.Category("Tween").Help("Runs a value tween to an operation by name; finishes when it delivered the last value.");
    b.Param("target", &TweenValue::target, "none: this object").Param("from", &TweenValue::from).Param("to", &TweenValue::to);
    b.Param("time", &TweenValue::time).Param("onupdate", &TweenValue::onupdate, "Operation taking one float.");
    b.Param("finishEvent", &TweenValue::finishEvent);
  }
  void Check(const StateMachineComponent&) const override {
    if (!onupdate.isVariable() && onupdate.Get().empty()) throw SceneDataError(jsonPath(), "'onupdate' is required");
  }
  void OnEnter() override {
    // All parameters are sampled here, so later changes to bound variables do not affect a running
    // tween.
    tween_ = ValueTween::Start(TargetOr(target, owner()), from(), to(), time(), onupdate());
    // If no tween could be started, the action finishes at once and sends no finishEvent, so the
    // state is not held up waiting for it.
    if (!tween_) Finish();
  }
  void OnUpdate() override {
    // The end is noticed by polling on an update. A tween stopped from elsewhere looks the same as
    // one that ran to its end, and both lead to finishEvent.
    if (tween_.active()) return;
    Finish();
    if (!finishEvent().empty()) machine()->SendEvent(finishEvent());
  }
  // Without this, a tween still running would go on calling the operation after its state was
  // left.
  void OnExit() override { tween_.Stop(); }

 private:
  ValueTween::Handle tween_;
};

}  // namespace

// Must run before scene data naming these actions is loaded, since an unknown name yields no
// action. A repeated call adds nothing, because each type's description is built once and cached.
// A new action needs a line here; DelayedSend and RepeatableAction have none because they are
// abstract.
void RegisterBuiltinActions() {
  ActionRegistry::Add<Wait>();
  ActionRegistry::Add<SendEvent>();
  ActionRegistry::Add<BroadcastEvent>();
  ActionRegistry::Add<RandomEvent>();
  ActionRegistry::Add<SetVariable>();
  ActionRegistry::Add<AddToVariable>();
  ActionRegistry::Add<SubtractFromVariable>();
  ActionRegistry::Add<Compare>();
  ActionRegistry::Add<GetField>();
  ActionRegistry::Add<SetField>();
  ActionRegistry::Add<CallMethod>();
  ActionRegistry::Add<GetDistance>();
  ActionRegistry::Add<ActivateObject>();
  ActionRegistry::Add<DeactivateObject>();
  ActionRegistry::Add<LogAction>();
  ActionRegistry::Add<TweenValue>();
}

}  // namespace sm_actions

}  // namespace rb
