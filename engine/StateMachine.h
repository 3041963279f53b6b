#pragma once
// Data-driven state machines on scene objects.
//
// A machine is a component whose fields describe it:
//   { "type": "StateMachineComponent",
//     "machineName": "Health",
//     "variables": { "tempValue": {"type": "float", "value": 1.0},
//                    "target":    {"type": "object", "value": "/Enemy"} },
//     "states": [ { "name": "Idle",
//                   "actions": [ {"action": "Wait", "seconds": 2, "finishEvent": "GO"},
//                                {"action": "SubtractFromVariable", "variable": "tempValue", "amount": 0.15} ],
//                   "transitions": { "GO": "Attack", "FINISHED": "Idle" } }, ... ],
//     "globalTransitions": { "RESET": "Idle" },
//     "startState": "Idle" }
// Variable types: float, int, bool, string, object (a reference string or null),
// vector3. An action parameter is a constant of its type or {"var": "name"}.
//
// Events: SendEvent on an idle machine handles the event before it returns (the
// state's actions have run on enter). Events raised while a machine is handling
// one (by its own actions, or by anyone during that time) are queued and handled
// in order right after. A state whose actions have all finished raises "FINISHED"
// when it has a transition for it.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Value.h"

namespace rb {

class StateMachineAction;
class StateMachineComponent;

// --- Action parameters.

// What every parameter has: its binding to a machine variable and where it was read.
class ActionParamBase {
 public:
  bool isVariable() const { return !variable_.empty(); }
  const std::string& variableName() const { return variable_; }
  void Bind(std::string variable) { variable_ = std::move(variable); }
  const std::string& jsonPath() const { return jsonPath_; }
  const StateMachineAction* action() const { return action_; }
  // Given in the data (or set or bound in code) rather than left at its default.
  bool isSet() const { return set_; }

 protected:
  friend class StateMachineAction;
  template <class A> friend class ActionBuilder;
  friend class ActionRegistry;
  StateMachineComponent* machine() const;
  const StateMachineAction* action_ = nullptr;
  std::string variable_;
  std::string jsonPath_;
  bool set_ = false;
};

// A typed parameter: a constant or a machine variable ({"var": "name"}). Results
// are stored back with Set (into the variable when bound). A Vector3 or object
// parameter may be none (null in the data, or never given).
//   T = float, int, bool, std::string, Vector3, GameObject* (a reference string);
//   T = Value: any of those, typed by the data (number, true/false, "text",
//       [x, y, z], {"ref": "/Path"} for an object, null for none);
//   T = std::vector<std::string> / std::vector<float>: constant lists only.
//
// Strings, any-values and lists are read by reference, so reading one each frame
// copies nothing: a constant gives itself; a bound variable is copied into a
// buffer the parameter keeps (whose room is reused from read to read). That
// reference is good until the parameter is read again; take a copy to keep it.
template <class T>
class ActionParam : public ActionParamBase {
  // Object constants are kept by handle, so they read as none once destroyed.
  using Stored = std::conditional_t<std::is_same_v<T, GameObject*>, Handle<GameObject>, T>;

 public:
  static constexpr bool kList = std::is_same_v<T, std::vector<std::string>> || std::is_same_v<T, std::vector<float>>;
  static constexpr bool kByReference = std::is_same_v<T, std::string> || std::is_same_v<T, Value> || kList;
  using Result = std::conditional_t<kByReference, const T&, T>;

  ActionParam() : default_(), value_(), defaultNone_(kNoneByDefault), none_(kNoneByDefault) {}
  ActionParam(T defaultValue) : default_(defaultValue), value_(defaultValue) {}

  Result Get() const;
  Result operator()() const { return Get(); }
  // Stores into the bound variable, or replaces the constant.
  void Set(const T& v);
  bool isNone() const { return !isVariable() && none_; }
  void SetConstant(const T& v) { variable_.clear(); value_ = v; none_ = false; set_ = true; }
  void SetNone() { variable_.clear(); value_ = Stored(); none_ = true; set_ = true; }
  void ResetToDefault() { variable_.clear(); value_ = default_; none_ = defaultNone_; set_ = false; }

  // Scene data: a constant, {"var": "name"}, or null (none) where allowed.
  void Read(const Json& j, LoadContext& ctx);
  Json Write(const SaveContext& s) const;
  static const char* TypeName();
  static constexpr bool kNoneByDefault =
      std::is_same_v<T, Vector3> || std::is_same_v<T, GameObject*> || std::is_same_v<T, Value>;

 private:
  Stored default_;
  Stored value_;
  // A bound variable's value as last read (strings and any-values only).
  struct NoCopy {};
  mutable std::conditional_t<kByReference && !kList, T, NoCopy> read_{};
  bool defaultNone_ = false;
  bool none_ = false;
};

// --- Action types.

struct ActionParamInfo {
  std::string name;
  std::string typeName;  // float, int, bool, string, Vector3, GameObject
  std::string help;
  std::function<ActionParamBase&(StateMachineAction&)> base;
  std::function<void(StateMachineAction&, const Json&, LoadContext&)> read;
  std::function<Json(const StateMachineAction&, const SaveContext&)> write;
  std::function<void(StateMachineAction&)> reset;
};

struct ActionTypeInfo {
  std::string name;
  std::string category;  // editor category ("Time", "Events", "Pooler", ...)
  std::string help;
  std::function<std::unique_ptr<StateMachineAction>()> create;
  std::vector<ActionParamInfo> params;
  const ActionParamInfo* FindParam(std::string_view paramName) const;
};

template <class A>
class ActionBuilder {
 public:
  explicit ActionBuilder(ActionTypeInfo& info) : info_(info) {}
  template <class T, class C>
  ActionBuilder& Param(const char* name, ActionParam<T> C::*member, const char* help = "") {
    static_assert(std::is_base_of_v<C, A>, "parameter must belong to the action or a base");
    ActionParamInfo p;
    p.name = name;
    p.typeName = ActionParam<T>::TypeName();
    p.help = help;
    p.base = [member](StateMachineAction& a) -> ActionParamBase& { return static_cast<A&>(a).*member; };
    p.read = [member](StateMachineAction& a, const Json& j, LoadContext& ctx) { (static_cast<A&>(a).*member).Read(j, ctx); };
    p.write = [member](const StateMachineAction& a, const SaveContext& s) { return (static_cast<const A&>(a).*member).Write(s); };
    p.reset = [member](StateMachineAction& a) { (static_cast<A&>(a).*member).ResetToDefault(); };
    info_.params.push_back(std::move(p));
    return *this;
  }
  // Refuses, at load, a constant value of the last parameter outside [lo, hi]
  // (a value bound to a variable is the action's to check when it runs).
  ActionBuilder& Limit(double lo, double hi) {
    if (info_.params.empty()) return *this;
    ActionParamInfo& p = info_.params.back();
    p.read = [read = p.read, lo, hi](StateMachineAction& a, const Json& j, LoadContext& ctx) {
      read(a, j, ctx);  // first, so a value outside the type gets that message
      if (std::string why = OutsideLimit(j, lo, hi); !why.empty()) throw SceneDataError(ctx.JsonPath(), why);
    };
    return *this;
  }
  ActionBuilder& Category(const char* text) { info_.category = text; return *this; }
  ActionBuilder& Help(const char* text) { info_.help = text; return *this; }

 private:
  ActionTypeInfo& info_;
};

// Action types by name, as the scene data names them.
class ActionRegistry {
 public:
  static ActionRegistry& Get();
  const ActionTypeInfo* Find(std::string_view name) const;
  std::vector<const ActionTypeInfo*> All() const;

  // A new action of a registered type with its parameters at their defaults; null if unknown.
  std::unique_ptr<StateMachineAction> Create(std::string_view name) const;

  // An action type declares RB_ACTION(Type, "Name") and
  //   static void Describe(ActionBuilder<Type>& b) { b.Category("Time").Param("seconds", &Type::seconds); }
  template <class A>
  static const ActionTypeInfo& Of();
  template <class A>
  static void Add() { (void)Of<A>(); }

  const ActionTypeInfo& Insert(std::unique_ptr<ActionTypeInfo> info);

 private:
  // Types are added at start-up but may be looked up from engines on any thread.
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::unique_ptr<ActionTypeInfo>, std::less<>> types_;
};

#define RB_ACTION(Type, Name)                                                                \
 public:                                                                                     \
  static constexpr const char* kActionName = Name;                                           \
  const ::rb::ActionTypeInfo& GetActionInfo() const override { return ::rb::ActionRegistry::Of<Type>(); } \
                                                                                             \
 private:

// Base of every action. The machine calls, in this order:
//   Reset()   when the action is created (parameters back to their defaults),
//   OnInit()  once, when its machine starts,
//   OnEnter() each time its state is entered (in the state's order),
//   OnUpdate() every frame while the state is active and the action has not finished,
//   OnExit()  when the state is left.
// An action calls Finish() when it is done; an action that never finishes keeps
// its state from raising "FINISHED".
class StateMachineAction {
 public:
  virtual ~StateMachineAction() = default;
  virtual const ActionTypeInfo& GetActionInfo() const = 0;

  virtual void Reset();  // restores every declared parameter to its default
  virtual void OnInit() {}
  virtual void OnEnter() {}
  virtual void OnUpdate() {}
  virtual void OnExit() {}
  // Load-time check against the machine's definition (variables named by string
  // parameters, required parameters); throws SceneDataError at the parameter's path.
  virtual void Check(const StateMachineComponent& /*machine*/) const {}

  void Finish();
  bool finished() const { return finished_; }
  StateMachineComponent* machine() const { return machine_; }
  GameObject* owner() const;
  // JSON path the action was read from (for messages), empty when built in code.
  const std::string& jsonPath() const { return jsonPath_; }

 private:
  friend class StateMachineComponent;
  friend class ActionRegistry;
  friend struct FieldTraits<struct StateMachineState>;
  StateMachineComponent* machine_ = nullptr;
  bool finished_ = false;
  std::string jsonPath_;
};

// --- Machine data.

struct StateMachineVariable {
  Value::Kind kind = Value::Kind::Float;
  Value value;
};

struct StateMachineVariables {
  std::map<std::string, StateMachineVariable, std::less<>> entries;
};

struct StateMachineTransitions {
  std::map<std::string, std::string, std::less<>> byEvent;  // event -> state name
};

struct StateMachineState {
  std::string name;
  std::vector<std::unique_ptr<StateMachineAction>> actions;
  StateMachineTransitions transitions;
};

template <>
struct FieldTraits<StateMachineVariables> {
  static std::string TypeName() { return "variables"; }
  static void Read(const Json& j, StateMachineVariables& out, LoadContext& ctx);
  static Json Write(const StateMachineVariables& v, const SaveContext& s);
  static bool ToValue(const StateMachineVariables&, Value&) { return false; }
  static bool FromValue(const Value&, StateMachineVariables&) { return false; }
};

template <>
struct FieldTraits<StateMachineTransitions> {
  static std::string TypeName() { return "transitions"; }
  static void Read(const Json& j, StateMachineTransitions& out, LoadContext& ctx);
  static Json Write(const StateMachineTransitions& v, const SaveContext& s);
  static bool ToValue(const StateMachineTransitions&, Value&) { return false; }
  static bool FromValue(const Value&, StateMachineTransitions&) { return false; }
};

template <>
struct FieldTraits<StateMachineState> {
  static std::string TypeName() { return "state"; }
  static void Read(const Json& j, StateMachineState& out, LoadContext& ctx);
  static Json Write(const StateMachineState& v, const SaveContext& s);
  static bool ToValue(const StateMachineState&, Value&) { return false; }
  static bool FromValue(const Value&, StateMachineState&) { return false; }
};

// --- The machine.

namespace state_machine_detail {
// Events waiting to be handled, first in first out. The strings stay in their
// slots when taken out (swapped for the taker's), so a machine that keeps
// raising events of the same lengths does not allocate once warmed up.
class EventQueue {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  void clear() { head_ = count_ = 0; }
  void push_back(std::string_view event);
  // The oldest event into `out` (whose old text and room go back to the slot).
  void PopInto(std::string& out);

 private:
  std::vector<std::string> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};
}  // namespace state_machine_detail

class StateMachineComponent : public Component {
  RB_COMPONENT(StateMachineComponent)
 public:
  StateMachineComponent();
  ~StateMachineComponent() override;

  std::string machineName;
  StateMachineVariables variables;
  std::vector<StateMachineState> states;
  StateMachineTransitions globalTransitions;
  std::string startState;  // empty: the first state

  // Replaces the definition from a JSON object with the component's field keys
  // (machineName, variables, states, globalTransitions, startState); throws
  // SceneDataError naming the JSON path. For machines built in code and tests.
  void LoadDefinition(const Json& definition);
  // Checks transitions, the start state and variable bindings; throws SceneDataError.
  void Validate(LoadContext& ctx) const;

  // --- Events.
  void SendEvent(const std::string& event);
  // To every active machine of the current scene, in creation order.
  static void BroadcastEvent(const std::string& event);
  // The datum that travels with a broadcast (e.g. the gesture name with "Gesture Detected").
  static void SetEventData(const Value& data);
  // The same with a text datum, assigned in place (no copy of a Value).
  static void SetEventText(std::string_view text);
  static const Value& EventData();

  // --- Variables. Reading a missing variable gives the fallback; setting one
  // that does not exist creates it with the setter's type.
  float GetFloat(std::string_view name, float fallback = 0.0f) const;
  int GetInt(std::string_view name, int fallback = 0) const;
  bool GetBool(std::string_view name, bool fallback = false) const;
  std::string GetString(std::string_view name) const;
  GameObject* GetObject(std::string_view name) const;
  Vector3 GetVector3(std::string_view name) const;
  void SetFloat(std::string_view name, float v);
  void SetInt(std::string_view name, int v);
  void SetBool(std::string_view name, bool v);
  void SetString(std::string_view name, const std::string& v);
  void SetObject(std::string_view name, GameObject* v);
  void SetVector3(std::string_view name, const Vector3& v);
  Value GetVariable(std::string_view name) const;  // none when missing
  // Converts to the variable's declared type (creates it with v's type when missing).
  void SetVariable(std::string_view name, const Value& v);
  bool HasVariable(std::string_view name) const;

  // --- State.
  const std::string& ActiveStateName() const;  // empty before the machine starts
  bool started() const { return started_; }
  const StateMachineState* FindState(std::string_view name) const;
  // Events handled so far, in order (for tests and traces).
  long long handledEventCount() const { return handledEvents_; }

  // The machine named `name` on `o` (the first machine when `name` is empty).
  static StateMachineComponent* Find(GameObject* o, std::string_view name = {});

  static void Reflect(TypeBuilder<StateMachineComponent>& t);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  friend class StateMachineAction;
  void StartMachine();
  void Attach();
  void Drain();
  void HandleEvent(const std::string& event);
  void EnterState(int index);
  void ExitState();
  void CheckFinished();
  StateMachineVariable* FindVariable(std::string_view name);
  const StateMachineVariable* FindVariable(std::string_view name) const;

  bool started_ = false;
  bool handling_ = false;
  bool finishedRaised_ = false;
  int active_ = -1;
  long long handledEvents_ = 0;
  state_machine_detail::EventQueue queue_;
  std::string spare_;  // the room of the last event handled, for the next one
};

// --- Template definitions.

template <class A>
const ActionTypeInfo& ActionRegistry::Of() {
  static const ActionTypeInfo* cached = [] {
    auto info = std::make_unique<ActionTypeInfo>();
    info->name = A::kActionName;
    info->create = [] { return std::unique_ptr<StateMachineAction>(new A()); };
    ActionBuilder<A> b(*info);
    A::Describe(b);
    return &Get().Insert(std::move(info));
  }();
  return *cached;
}

namespace state_machine_detail {
// The variable's value (none, and an error logged, when the machine has no such variable).
const Value& VariableOf(const StateMachineComponent* m, const std::string& name, const std::string& path);
// `v` as text into `out`, reusing its room (a string is copied, anything else formatted).
void StringInto(const Value& v, std::string& out);
void StoreVariable(StateMachineComponent* m, const std::string& name, const Value& v);
void ReadAnyJson(const Json& j, LoadContext& ctx, Value& out);
Json WriteAnyJson(const Value& v, const SaveContext& s);
void ReadParamJson(const Json& j, LoadContext& ctx, const char* typeName, bool noneAllowed,
                   std::string& variable, bool& none, const std::function<void(const Json&)>& readConstant);
}  // namespace state_machine_detail

template <class T>
const char* ActionParam<T>::TypeName() {
  if constexpr (std::is_same_v<T, float>) return "float";
  else if constexpr (std::is_same_v<T, int>) return "int";
  else if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_same_v<T, std::string>) return "string";
  else if constexpr (std::is_same_v<T, Vector3>) return "Vector3";
  else if constexpr (std::is_same_v<T, GameObject*>) return "GameObject";
  else if constexpr (std::is_same_v<T, Value>) return "any";
  else if constexpr (std::is_same_v<T, std::vector<std::string>>) return "array<string>";
  else if constexpr (std::is_same_v<T, std::vector<float>>) return "array<float>";
  else static_assert(sizeof(T) == 0, "action parameters are float, int, bool, string, Vector3 or GameObject*");
}

template <class T>
typename ActionParam<T>::Result ActionParam<T>::Get() const {
  if constexpr (kList) {
    return value_;
  } else {
  if (!isVariable()) {
    return value_;
  }
  const Value& v = state_machine_detail::VariableOf(machine(), variable_, jsonPath_);
  if constexpr (std::is_same_v<T, Value>) {
    read_ = v;  // same kind as last time: a string keeps its room
    return read_;
  } else if constexpr (std::is_same_v<T, std::string>) {
    state_machine_detail::StringInto(v, read_);
    return read_;
  }
  else if constexpr (std::is_same_v<T, float>) return v.AsFloat();
  else if constexpr (std::is_same_v<T, int>) return v.AsInt();
  else if constexpr (std::is_same_v<T, bool>) return v.AsBool();
  else if constexpr (std::is_same_v<T, Vector3>) return v.AsVector3();
  else return v.AsObject();
  }
}

template <class T>
void ActionParam<T>::Set(const T& v) {
  if constexpr (!kList) {
  if (isVariable()) {
    if constexpr (std::is_same_v<T, Value>) state_machine_detail::StoreVariable(machine(), variable_, v);
    else state_machine_detail::StoreVariable(machine(), variable_, Value(v));
    return;
  }
  }
  value_ = v;
  none_ = false;
}

template <class T>
void ActionParam<T>::Read(const Json& j, LoadContext& ctx) {
  jsonPath_ = ctx.JsonPath();
  set_ = true;
  if constexpr (kList) {
    variable_.clear();
    FieldTraits<T>::Read(j, value_, ctx);
    none_ = false;
    return;
  }
  state_machine_detail::ReadParamJson(j, ctx, TypeName(), kNoneByDefault, variable_, none_, [&](const Json& c) {
    if constexpr (std::is_same_v<T, Value>) state_machine_detail::ReadAnyJson(c, ctx, value_);
    else if constexpr (!kList) FieldTraits<Stored>::Read(c, value_, ctx);
    none_ = false;
  });
  if (none_) value_ = Stored();
}

template <class T>
Json ActionParam<T>::Write(const SaveContext& s) const {
  if (isVariable()) return Json{{"var", variable_}};
  if (none_) return Json();
  if constexpr (std::is_same_v<T, Value>) return state_machine_detail::WriteAnyJson(value_, s);
  else return FieldTraits<Stored>::Write(value_, s);
}

}  // namespace rb
