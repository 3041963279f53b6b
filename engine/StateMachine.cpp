/*
 * Runs state machines defined in scene data and converts their definitions to and from JSON.
 * Reading builds states, creates their actions through a registry and leaves object references to
 * later fix-ups; validation then checks the names and variable bindings that tie the parts
 * together. At run time a machine handles one event at a time: whatever its actions send meanwhile
 * waits in a queue, which is drained before the outermost call returns. Actions reach variables
 * through their machine, so Attach must have run before they do. The datum sent along with events
 * belongs to the engine context, not to a machine.
 */
#include "engine/StateMachine.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace rb {

namespace {

// The datum sent along with events, shared by the machines of one engine.
struct EventDatum {
  Value value;
};
Value& SharedEventData() { return EngineContext::Current().Get<EventDatum>().value; }

// Declared variable types, as the data spells them.
struct KindName {
  const char* name;
  Value::Kind kind;
};
// Order matters for writing: NameOfKind returns the first entry of a kind, so Vector3 is saved as
// "vector3" and Object as "object". The two capitalised spellings at the end are only accepted
// when reading.
constexpr KindName kKinds[] = {
    {"float", Value::Kind::Float},   {"int", Value::Kind::Int},         {"bool", Value::Kind::Bool},
    {"string", Value::Kind::String}, {"object", Value::Kind::Object},   {"vector3", Value::Kind::Vector3},
    {"Vector3", Value::Kind::Vector3}, {"GameObject", Value::Kind::Object},
};

const char* NameOfKind(Value::Kind k) {
  for (const auto& e : kKinds)
    if (e.kind == k) return e.name;
  // Reached by kinds the table does not list, such as Vector2, which a variable can still have
  // when SetVariable created it from such a value.
  return Value::KindName(k);
}

// A value converted to a declared variable type.
Value Convert(Value::Kind kind, const Value& v) {
  // Converting an empty Value gives the default of the requested kind; the reader of variables
  // relies on this to initialise a variable that has no "value" key.
  switch (kind) {
    case Value::Kind::Float: return Value(v.AsFloat());
    case Value::Kind::Int: return Value(v.AsInt());
    case Value::Kind::Bool: return Value(v.AsBool());
    case Value::Kind::String: return Value(v.AsString());
    case Value::Kind::Object: return Value(v.AsObject());
    case Value::Kind::Vector3: return Value(v.AsVector3());
    case Value::Kind::Vector2: return Value(v.AsVector2());
    case Value::Kind::Quaternion: return Value(v.AsQuaternion());
    case Value::Kind::None: return v;
  }
  return v;
}

bool Numeric(Value::Kind k) { return k == Value::Kind::Float || k == Value::Kind::Int || k == Value::Kind::Bool; }

// Whether a parameter of `paramType` may be bound to a variable of `kind`.
bool Compatible(const std::string& paramType, Value::Kind kind) {
  // A string parameter takes a variable of any kind, while float, int and bool parameters accept
  // each other's variables. A type name not listed here is refused, so Validate reports every
  // binding of such a parameter.
  if (paramType == "any" || paramType == "string") return true;
  if (paramType == "float" || paramType == "int" || paramType == "bool") return Numeric(kind);
  if (paramType == "Vector3") return kind == Value::Kind::Vector3;
  if (paramType == "GameObject") return kind == Value::Kind::Object;
  return false;
}

}  // namespace

// --- Parameters.

StateMachineComponent* ActionParamBase::machine() const { return action_ ? action_->machine() : nullptr; }

namespace state_machine_detail {

// Returns a reference into the machine's map, or to one shared empty Value when there is no
// machine or no such variable, so callers never get a dangling temporary. The reference must not
// be kept across LoadDefinition, which replaces the map.
const Value& VariableOf(const StateMachineComponent* m, const std::string& name, const std::string& path) {
  static const Value kNone;
  if (!m) return kNone;
  const auto it = m->variables.entries.find(name);
  if (it == m->variables.entries.end()) {
    Log::Error("state machine '" + m->machineName + "': unknown variable '" + name + "'" +
                   (path.empty() ? std::string() : " (" + path + ")"),
               m->gameObject());
    return kNone;
  }
  return it->second.value;
}

// Waiting events occupy the slots from head_ to head_ + count_ - 1. With 4 slots, head_ 2 and
// count_ 2 the window touches the end: the rotation moves both events to slots 0 and 1, head_
// becomes 0 and the new event goes into slot 2. Only when all slots hold waiting events is one
// added.
void EventQueue::push_back(std::string_view event) {
  if (head_ + count_ == slots_.size()) {
    // Taken slots go to the back (by swaps, keeping their room) before the queue grows.
    if (head_ > 0) std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(head_), slots_.end());
    head_ = 0;
    if (count_ == slots_.size()) slots_.emplace_back();
  }
  slots_[head_ + count_].assign(event);
  ++count_;
}

// Swapping leaves the caller's old string in the taken slot, so its buffer serves a later
// push_back. The queue must not be empty. Once the last event is taken, head_ returns to 0, which
// spares the next pushes a rotation.
void EventQueue::PopInto(std::string& out) {
  std::swap(out, slots_[head_]);
  ++head_;
  if (--count_ == 0) head_ = 0;
}

// A held string is assigned straight into `out`, which can reuse its buffer; only other kinds go
// through the temporary that AsString returns.
void StringInto(const Value& v, std::string& out) {
  if (const std::string* s = std::get_if<std::string>(&v.storage())) out = *s;
  else out = v.AsString();
}

void StoreVariable(StateMachineComponent* m, const std::string& name, const Value& v) {
  if (m) m->SetVariable(name, v);
}

// The JSON type alone picks the kind: 1 becomes an Int, 1.0 a Float, and an array is read as a
// Vector3. Null and {"var": ...} are named in the error text because a parameter may accept them,
// but ReadParamJson deals with both before it calls a constant reader.
void ReadAnyJson(const Json& j, LoadContext& ctx, Value& out) {
  switch (j.type()) {
    case Json::value_t::boolean: out = Value(j.get<bool>()); return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      int v = 0;
      if (std::string why = JsonToInteger(j, v); !why.empty()) throw SceneDataError(ctx.JsonPath(), why);
      out = Value(v);
      return;
    }
    case Json::value_t::number_float: {
      float v = 0;
      if (std::string why = JsonToFloating(j, v); !why.empty()) throw SceneDataError(ctx.JsonPath(), why);
      out = Value(v);
      return;
    }
    case Json::value_t::string: out = Value(j.get<std::string>()); return;
    case Json::value_t::array: {
      Vector3 v;
      FieldTraits<Vector3>::Read(j, v, ctx);
      out = Value(v);
      return;
    }
    case Json::value_t::object:
      if (j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
        // The value is a null object until the fix-ups run. The callback holds `out` by reference,
        // so whatever `out` belongs to must stay at its address until then.
        out = Value(static_cast<GameObject*>(nullptr));
        ctx.Push("ref");
        ctx.DeferReference(j["ref"].get<std::string>(), [&out](GameObject* o) { out = Value(o); });
        ctx.Pop();
        return;
      }
      break;
    default: break;
  }
  ThrowWrongType(ctx, "number, boolean, string, [x, y, z], {\"ref\": path}, {\"var\": name} or null", j);
}

// The counterpart of ReadAnyJson. A null object and the kinds without a case, such as None or
// Vector2, are written as JSON null.
Json WriteAnyJson(const Value& v, const SaveContext& s) {
  switch (v.kind()) {
    case Value::Kind::Bool: return v.AsBool();
    case Value::Kind::Int: return v.AsInt();
    case Value::Kind::Float: return v.AsFloat();
    case Value::Kind::String: return v.AsString();
    case Value::Kind::Vector3: return FieldTraits<Vector3>::Write(v.AsVector3(), s);
    case Value::Kind::Object: return v.AsObject() ? Json{{"ref", s.Ref(v.AsObject())}} : Json();
    default: return Json();
  }
}

// Sorts a parameter's JSON into three cases: a variable binding, none, or a constant that is
// handed to `readConstant`. For a constant, `none` is not touched here, so it is up to the
// callback to update it.
void ReadParamJson(const Json& j, LoadContext& ctx, const char* typeName, bool noneAllowed, std::string& variable,
                   bool& none, const std::function<void(const Json&)>& readConstant) {
  // Cleared first, so that a constant or null read over an earlier binding really replaces it.
  variable.clear();
  // An object with a "var" key is taken as a binding and must have no other key; other objects,
  // such as {"ref": ...}, go on to the constant reader.
  if (j.is_object() && j.contains("var")) {
    if (j.size() != 1 || !j["var"].is_string() || j["var"].get<std::string>().empty())
      throw SceneDataError(ctx.JsonPath(), "a variable binding is {\"var\": \"name\"}");
    variable = j["var"].get<std::string>();
    none = false;
    return;
  }
  if (j.is_null()) {
    if (!noneAllowed) ThrowWrongType(ctx, (std::string(typeName) + " or {\"var\": name}").c_str(), j);
    none = true;
    return;
  }
  readConstant(j);
}

}  // namespace state_machine_detail

// --- Action types.

const ActionParamInfo* ActionTypeInfo::FindParam(std::string_view n) const {
  for (const auto& p : params)
    if (p.name == n) return &p;
  return nullptr;
}

ActionRegistry& ActionRegistry::Get() {
  static ActionRegistry r;
  return r;
}

// The pointer stays usable after the lock is released: each info lives in its own allocation, and
// Insert never replaces one that is already registered.
const ActionTypeInfo* ActionRegistry::Find(std::string_view name) const {
  std::shared_lock lock(mutex_);
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const ActionTypeInfo*> ActionRegistry::All() const {
  std::shared_lock lock(mutex_);
  std::vector<const ActionTypeInfo*> out;
  for (const auto& [k, v] : types_) out.push_back(v.get());
  return out;
}

// The first registration of a name wins, and later lookups keep finding it. The caller still needs
// a reference to its own info, so a rejected duplicate is parked in `orphans`, which lives until
// the program ends and is guarded by the exclusive lock held here.
const ActionTypeInfo& ActionRegistry::Insert(std::unique_ptr<ActionTypeInfo> info) {
  std::unique_lock lock(mutex_);
  auto [it, inserted] = types_.emplace(info->name, nullptr);
  if (!inserted && it->second) {
    Log::Error("state-machine action '" + info->name + "' registered twice; keeping the first");
    static std::vector<std::unique_ptr<ActionTypeInfo>> orphans;
    orphans.push_back(std::move(info));
    return *orphans.back();
  }
  it->second = std::move(info);
  return *it->second;
}

// Returns null for an unknown name, which the state reader turns into an error with a path. The
// new action has its parameters linked back to it and set to their defaults, but it belongs to no
// machine until Attach runs.
std::unique_ptr<StateMachineAction> ActionRegistry::Create(std::string_view name) const {
  const ActionTypeInfo* info = Find(name);
  if (!info) return nullptr;
  auto a = info->create();
  // A parameter finds its machine through this pointer, so without it a variable binding could not
  // be looked up.
  for (const auto& p : info->params) p.base(*a).action_ = a.get();
  a->Reset();
  return a;
}

// --- Actions.

void StateMachineAction::Reset() {
  const ActionTypeInfo& info = GetActionInfo();
  for (const auto& p : info.params) p.reset(*this);
}

// Only sets a flag. FINISHED is raised by CheckFinished, which runs after the state's actions have
// all been entered or updated.
void StateMachineAction::Finish() { finished_ = true; }

// Null until Attach has tied the action to a machine.
GameObject* StateMachineAction::owner() const { return machine_ ? machine_->gameObject() : nullptr; }

// --- Data of a machine.

void FieldTraits<StateMachineVariables>::Read(const Json& j, StateMachineVariables& out, LoadContext& ctx) {
  // Each entry must carry its "type", even when it overrides a variable that already exists;
  // entries not mentioned in `j` stay as they are.
  if (!j.is_object()) ThrowWrongType(ctx, "object of variables", j);
  // Merges by name, so a template instance can override single variables.
  for (auto it = j.begin(); it != j.end(); ++it) {
    ctx.Push(it.key());
    const Json& d = it.value();
    if (!d.is_object()) ThrowWrongType(ctx, "{\"type\": ..., \"value\": ...}", d);
    for (auto k = d.begin(); k != d.end(); ++k)
      if (k.key() != "type" && k.key() != "value") {
        ctx.Push(k.key());
        throw SceneDataError(ctx.JsonPath(), "unknown key '" + k.key() + "' (type, value)");
      }
    if (!d.contains("type") || !d["type"].is_string()) {
      throw SceneDataError(ctx.JsonPath(), "variable needs a \"type\" (float, int, bool, string, object, vector3)");
    }
    const std::string type = d["type"].get<std::string>();
    const KindName* kind = nullptr;
    for (const auto& e : kKinds)
      if (type == e.name) kind = &e;
    if (!kind) {
      ctx.Push("type");
      throw SceneDataError(ctx.JsonPath(), "unknown variable type '" + type + "' (float, int, bool, string, object, vector3)");
    }
    // Finds the existing variable or creates it, then resets the value to the default of its kind.
    // An override giving only a type therefore drops the earlier value instead of keeping it.
    StateMachineVariable& var = out.entries[it.key()];
    var.kind = kind->kind;
    var.value = Convert(kind->kind, Value());
    if (d.contains("value")) {
      ctx.Push("value");
      const Json& v = d["value"];
      switch (kind->kind) {
        case Value::Kind::Float: { float f = 0; FieldTraits<float>::Read(v, f, ctx); var.value = Value(f); break; }
        case Value::Kind::Int: { int i = 0; FieldTraits<int>::Read(v, i, ctx); var.value = Value(i); break; }
        case Value::Kind::Bool: { bool b = false; FieldTraits<bool>::Read(v, b, ctx); var.value = Value(b); break; }
        case Value::Kind::String: { std::string s; FieldTraits<std::string>::Read(v, s, ctx); var.value = Value(s); break; }
        case Value::Kind::Vector3: { Vector3 p; FieldTraits<Vector3>::Read(v, p, ctx); var.value = Value(p); break; }
        case Value::Kind::Object: {
          // Null leaves the default that was set above.
          if (v.is_null()) break;
          if (!v.is_string()) ThrowWrongType(ctx, "object reference (string path) or null", v);
          Value* slot = &var.value;  // map nodes keep their address
          // The slot is filled when the fix-ups run, once the referenced object can be looked up.
          ctx.DeferReference(v.get<std::string>(), [slot](GameObject* o) { *slot = Value(o); });
          break;
        }
        default: break;
      }
      ctx.Pop();
    }
    ctx.Pop();
  }
}

// Every variable is written with its type, because Read insists on one. An object becomes its
// reference string, or null when it points to nothing.
Json FieldTraits<StateMachineVariables>::Write(const StateMachineVariables& v, const SaveContext& s) {
  Json out = Json::object();
  for (const auto& [name, var] : v.entries) {
    Json d{{"type", NameOfKind(var.kind)}};
    switch (var.kind) {
      case Value::Kind::Float: d["value"] = var.value.AsFloat(); break;
      case Value::Kind::Int: d["value"] = var.value.AsInt(); break;
      case Value::Kind::Bool: d["value"] = var.value.AsBool(); break;
      case Value::Kind::String: d["value"] = var.value.AsString(); break;
      case Value::Kind::Vector3: d["value"] = FieldTraits<Vector3>::Write(var.value.AsVector3(), s); break;
      case Value::Kind::Object: d["value"] = var.value.AsObject() ? Json(s.Ref(var.value.AsObject())) : Json(); break;
      default: break;
    }
    out[name] = d;
  }
  return out;
}

void FieldTraits<StateMachineTransitions>::Read(const Json& j, StateMachineTransitions& out, LoadContext& ctx) {
  if (!j.is_object()) ThrowWrongType(ctx, "object of event: state", j);
  // Unlike variables, transitions are replaced as a whole: events from an earlier read do not
  // survive.
  out.byEvent.clear();
  for (auto it = j.begin(); it != j.end(); ++it) {
    ctx.Push(it.key());
    if (!it.value().is_string()) ThrowWrongType(ctx, "state name", it.value());
    out.byEvent[it.key()] = it.value().get<std::string>();
    ctx.Pop();
  }
}

Json FieldTraits<StateMachineTransitions>::Write(const StateMachineTransitions& v, const SaveContext&) {
  Json out = Json::object();
  for (const auto& [e, s] : v.byEvent) out[e] = s;
  return out;
}

// Builds the state from scratch, so nothing of a previous `out` is merged in. Names of target
// states and bound variables are not checked here, since the states and variables they refer to
// may not have been read yet; Validate does that later.
void FieldTraits<StateMachineState>::Read(const Json& j, StateMachineState& out, LoadContext& ctx) {
  if (!j.is_object()) ThrowWrongType(ctx, "state object", j);
  out = StateMachineState();
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "name" && it.key() != "actions" && it.key() != "transitions") {
      ctx.Push(it.key());
      throw SceneDataError(ctx.JsonPath(), "unknown key '" + it.key() + "' of a state (name, actions, transitions)");
    }
  }
  if (!j.contains("name")) throw SceneDataError(ctx.JsonPath(), "state needs a \"name\"");
  ctx.Push("name");
  FieldTraits<std::string>::Read(j["name"], out.name, ctx);
  if (out.name.empty()) throw SceneDataError(ctx.JsonPath(), "empty state name");
  ctx.Pop();
  if (j.contains("transitions")) {
    ctx.Push("transitions");
    FieldTraits<StateMachineTransitions>::Read(j["transitions"], out.transitions, ctx);
    ctx.Pop();
  }
  // A state without actions is valid. It counts as finished as soon as it is entered, so it can
  // pass straight on through a FINISHED transition.
  if (!j.contains("actions")) return;
  ctx.Push("actions");
  const Json& actions = j["actions"];
  if (!actions.is_array()) ThrowWrongType(ctx, "array of actions", actions);
  for (size_t i = 0; i < actions.size(); ++i) {
    ctx.Push(i);
    const Json& a = actions[i];
    if (!a.is_object()) ThrowWrongType(ctx, "action object", a);
    if (!a.contains("action") || !a["action"].is_string()) throw SceneDataError(ctx.JsonPath(), "action needs an \"action\" type name");
    const std::string type = a["action"].get<std::string>();
    auto action = ActionRegistry::Get().Create(type);
    if (!action) {
      ctx.Push("action");
      throw SceneDataError(ctx.JsonPath(), "unknown action '" + type + "'");
    }
    // Taken before any parameter key is pushed, while the path still points at the action itself.
    action->jsonPath_ = ctx.JsonPath();
    const ActionTypeInfo& info = action->GetActionInfo();
    for (auto it = a.begin(); it != a.end(); ++it) {
      if (it.key() == "action") continue;
      ctx.Push(it.key());
      const ActionParamInfo* p = info.FindParam(it.key());
      if (!p) {
        // Lists the parameters the action does have, so the message shows the level author what
        // could have been meant.
        std::string known;
        for (const auto& q : info.params) known += (known.empty() ? "" : ", ") + q.name;
        throw SceneDataError(ctx.JsonPath(), "unknown parameter '" + it.key() + "' of action " + type +
                                                 (known.empty() ? " (it has none)" : " (" + known + ")"));
      }
      // Parameters that the data leaves out keep the defaults set by Create.
      p->read(*action, it.value(), ctx);
      ctx.Pop();
    }
    // The order in the array is the order in which the actions are entered, updated and exited.
    out.actions.push_back(std::move(action));
    ctx.Pop();
  }
  ctx.Pop();
}

Json FieldTraits<StateMachineState>::Write(const StateMachineState& v, const SaveContext& s) {
  Json actions = Json::array();
  for (const auto& a : v.actions) {
    const ActionTypeInfo& info = a->GetActionInfo();
    Json aj{{"action", info.name}};
    // Only parameters that are set are written; the others get their defaults again on reading.
    // The const_cast is there because `base` takes a mutable action, although just isSet is asked
    // here.
    for (const auto& p : info.params)
      if (p.base(const_cast<StateMachineAction&>(*a)).isSet()) aj[p.name] = p.write(*a, s);
    actions.push_back(aj);
  }
  return Json{{"name", v.name}, {"actions", actions},
              {"transitions", FieldTraits<StateMachineTransitions>::Write(v.transitions, s)}};
}

// --- The machine.

StateMachineComponent::StateMachineComponent() = default;
StateMachineComponent::~StateMachineComponent() = default;

// The field names are also the JSON keys: LoadDefinition looks each key up in this type
// information, so renaming a field here changes the format of the data. The Validate hook runs the
// same checks that LoadDefinition calls itself.
void StateMachineComponent::Reflect(TypeBuilder<StateMachineComponent>& t) {
  t.TypeHelp("A state machine defined in the scene data: states of actions, transitions by event, variables.");
  t.Field("machineName", &StateMachineComponent::machineName).Help("Name other machines and code find it by.");
  t.Field("variables", &StateMachineComponent::variables).Help("Named variables: {\"name\": {\"type\": \"float\", \"value\": 1}}.");
  t.Field("states", &StateMachineComponent::states).Help("States, each with ordered actions and transitions by event.");
  t.Field("globalTransitions", &StateMachineComponent::globalTransitions).Help("Transitions taken from any state.");
  t.Field("startState", &StateMachineComponent::startState).Help("State entered when the machine starts (default: the first).");
  t.Property("activeStateName", [](const StateMachineComponent& m) { return m.ActiveStateName(); });
  t.Method("SendEvent", &StateMachineComponent::SendEvent);
  t.Validate([](const StateMachineComponent& m, LoadContext& ctx) { m.Validate(ctx); });
}

void StateMachineComponent::LoadDefinition(const Json& definition) {
  if (!definition.is_object()) throw SceneDataError("/", "state machine definition must be an object");
  // While an event is handled, the callers up the stack still hold references into `states` and
  // run its actions; replacing the states would destroy them underneath.
  if (handling_) throw SceneDataError("/", "a state machine cannot replace its definition while it handles an event");
  // Read and check into a scratch machine first, so a broken definition changes nothing.
  StateMachineComponent fresh;
  LoadContext ctx(gameObject() ? gameObject()->scene() : nullptr);
  const TypeInfo& info = GetTypeInfo();
  for (auto it = definition.begin(); it != definition.end(); ++it) {
    ctx.Push(it.key());
    const FieldInfo* f = info.FindField(it.key());
    if (!f || !f->read) throw SceneDataError(ctx.JsonPath(), "unknown field '" + it.key() + "' of StateMachineComponent");
    f->read(fresh, it.value(), ctx);
    ctx.Pop();
  }
  // Every field has been read by now. References are resolved while the slots still belong to
  // `fresh`, and validation comes before the running machine is touched, so an exception from
  // either leaves it unchanged.
  ctx.RunFixups();
  fresh.Validate(ctx);
  // A new definition starts over: the old state index and queued events mean nothing in it.
  if (active_ >= 0) ExitState();
  // The machine is not started here. The next Start, Update or SendEvent sees started_ cleared and
  // enters the new start state.
  started_ = false;
  active_ = -1;
  queue_.clear();
  machineName = std::move(fresh.machineName);
  variables = std::move(fresh.variables);  // map nodes (and deferred-reference slots) move along
  states = std::move(fresh.states);
  globalTransitions = std::move(fresh.globalTransitions);
  startState = std::move(fresh.startState);
  // The moved actions have no machine yet, because `fresh` was never attached.
  Attach();
}

// Needs all fields to be loaded, since states, variables and transitions refer to each other by
// name. Throws at the first problem found.
void StateMachineComponent::Validate(LoadContext& ctx) const {
  auto failAt = [&](const std::vector<std::string>& keys, const std::string& reason) {
    // The keys are pushed only to build the path and popped again before the throw, so `ctx` is
    // left as it was.
    for (const auto& k : keys) ctx.Push(k);
    const std::string at = ctx.JsonPath();
    for (size_t i = 0; i < keys.size(); ++i) ctx.Pop();
    throw SceneDataError(at, reason);
  };
  // Transitions find their target by name, so names must be unique. The error is reported at the
  // later of the two states: with "Idle" at 0 and 2, the path names index 2.
  for (size_t i = 0; i < states.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (states[k].name == states[i].name)
        failAt({"states", std::to_string(i), "name"}, "duplicate state '" + states[i].name + "'");
  for (size_t i = 0; i < states.size(); ++i)
    for (const auto& [event, target] : states[i].transitions.byEvent)
      if (!FindState(target))
        failAt({"states", std::to_string(i), "transitions", event}, "transition to unknown state '" + target + "'");
  for (const auto& [event, target] : globalTransitions.byEvent)
    if (!FindState(target)) failAt({"globalTransitions", event}, "transition to unknown state '" + target + "'");
  if (!startState.empty() && !FindState(startState)) failAt({"startState"}, "unknown state '" + startState + "'");
  for (const auto& s : states)
    for (const auto& a : s.actions) {
      const ActionTypeInfo& info = a->GetActionInfo();
      for (const auto& p : info.params) {
        const ActionParamBase& b = p.base(*a);
        // Constants were checked when they were read; a binding can only be checked now that the
        // variables are known. Its errors use the path stored with the parameter, as `ctx` no
        // longer points there.
        if (!b.isVariable()) continue;
        const StateMachineVariable* v = FindVariable(b.variableName());
        if (!v) throw SceneDataError(b.jsonPath(), "unknown variable '" + b.variableName() + "'");
        if (!Compatible(p.typeName, v->kind))
          throw SceneDataError(b.jsonPath(), "wrong type: parameter '" + p.name + "' is " + p.typeName + ", variable '" +
                                                 b.variableName() + "' is " + NameOfKind(v->kind));
      }
      // Gives the action its own look at the machine after the general checks of its bindings have
      // passed.
      a->Check(*this);
    }
}

// Actions keep a plain pointer to their machine, so this must run again whenever `states` has been
// filled or replaced, and before any action is called.
void StateMachineComponent::Attach() {
  for (auto& s : states)
    for (auto& a : s.actions) a->machine_ = this;
}

const StateMachineState* StateMachineComponent::FindState(std::string_view name) const {
  for (const auto& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

// Returns an empty name when no state is active. Otherwise the reference points into `states` and
// does not outlive a LoadDefinition.
const std::string& StateMachineComponent::ActiveStateName() const {
  static const std::string none;
  return active_ >= 0 ? states[static_cast<size_t>(active_)].name : none;
}

void StateMachineComponent::Start() {
  if (!started_) StartMachine();
}

void StateMachineComponent::StartMachine() {
  // Set before any action runs, so that an action sending an event from OnInit or OnEnter does not
  // start the machine a second time.
  started_ = true;
  Attach();
  // Only the call that raised handling_ drains the queue and lowers it again. While it is raised,
  // events sent by the actions are queued rather than handled in the middle of entering a state.
  const bool outer = !handling_;
  handling_ = true;
  // Actions of all states are initialised, not just those of the start state, and all of them
  // before the first OnEnter.
  for (auto& s : states)
    for (auto& a : s.actions) a->OnInit();
  int start = states.empty() ? -1 : 0;
  if (!startState.empty()) {
    // A named but unknown start state does not fall back to the first one: the machine then counts
    // as started but has no active state, and its events lead nowhere.
    start = -1;
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].name == startState) start = static_cast<int>(i);
    if (start < 0) Log::Error("state machine '" + machineName + "': unknown start state '" + startState + "'", gameObject());
  }
  if (start >= 0) EnterState(start);
  if (outer) {
    Drain();
    handling_ = false;
  }
}

// Outside of any handling, the event and everything it triggers is dealt with before this returns.
// From inside an action it is only queued: an OnEnter that sends "Hit" sees no transition until
// the current event is done.
void StateMachineComponent::SendEvent(const std::string& event) {
  // A machine that has not started enters its start state first, and events raised by that are
  // drained too, so this event meets the state the machine has settled in.
  if (!started_) StartMachine();
  if (handling_) {
    queue_.push_back(event);
    return;
  }
  handling_ = true;
  HandleEvent(event);
  Drain();
  handling_ = false;
}

void StateMachineComponent::Drain() {
  // Transitions that never wait (A -> B -> A on FINISHED) would otherwise spin for ever.
  constexpr int kMaxEventsInOneGo = 10000;
  int handled = 0;
  while (!queue_.empty()) {
    // The limit counts events within one call: 10000 are handled, and if another is still waiting,
    // the queue is dropped instead. The machine stays usable in its current state.
    if (++handled > kMaxEventsInOneGo) {
      Log::Error("state machine '" + machineName + "': more than " + std::to_string(kMaxEventsInOneGo) +
                     " events without a frame in between (a loop of transitions that never wait?); dropping " +
                     std::to_string(queue_.size()) + " queued events, staying in '" + ActiveStateName() + "'",
                 gameObject());
      queue_.clear();
      return;
    }
    // The event is taken out of the queue before it is handled, because handlers may push events
    // and so move or reallocate the slots. Passing spare_ back and forth lets the string buffers
    // be reused.
    std::string e = std::move(spare_);
    queue_.PopInto(e);
    HandleEvent(e);
    spare_ = std::move(e);
  }
}

// The active state's own transition for an event wins over a global one. An event that neither
// knows is ignored, though it still counts in handledEvents_.
void StateMachineComponent::HandleEvent(const std::string& event) {
  ++handledEvents_;
  if (active_ < 0) return;
  const StateMachineState& s = states[static_cast<size_t>(active_)];
  auto it = s.transitions.byEvent.find(event);
  const std::string* target = nullptr;
  if (it != s.transitions.byEvent.end()) {
    target = &it->second;
  } else if (auto g = globalTransitions.byEvent.find(event); g != globalTransitions.byEvent.end()) {
    target = &g->second;
  }
  if (!target) return;  // not for this state
  int index = -1;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == *target) index = static_cast<int>(i);
  if (index < 0) {
    Log::Error("state machine '" + machineName + "': event '" + event + "' leads to unknown state '" + *target + "'",
               gameObject());
    return;
  }
  // A transition to the state that is already active also exits and enters it again, which
  // restarts its actions.
  ExitState();
  EnterState(index);
}

// active_ still names the old state while its OnExit calls run.
void StateMachineComponent::ExitState() {
  if (active_ < 0) return;
  for (auto& a : states[static_cast<size_t>(active_)].actions) a->OnExit();
}

// Expects handling_ to be raised, so that events sent by the entered actions wait in the queue;
// the caller drains them.
void StateMachineComponent::EnterState(int index) {
  active_ = index;
  finishedRaised_ = false;
  StateMachineState& s = states[static_cast<size_t>(index)];
  // All flags are cleared before the first OnEnter. In a single loop, a later action that was
  // finished during an earlier one's OnEnter would lose its flag.
  for (auto& a : s.actions) a->finished_ = false;
  for (auto& a : s.actions) a->OnEnter();
  CheckFinished();
}

// Queues FINISHED once per entry into a state, when all its actions are finished. If the state
// itself has no FINISHED transition nothing is queued, and the global transitions are not
// consulted for this.
void StateMachineComponent::CheckFinished() {
  if (active_ < 0 || finishedRaised_) return;
  const StateMachineState& s = states[static_cast<size_t>(active_)];
  for (const auto& a : s.actions)
    if (!a->finished_) return;
  finishedRaised_ = true;
  if (s.transitions.byEvent.count("FINISHED")) queue_.push_back("FINISHED");
}

// The first call may start the machine and then goes on to update the state it has reached.
void StateMachineComponent::Update() {
  if (!started_) StartMachine();
  if (active_ < 0 || handling_) return;
  handling_ = true;
  const int state = active_;
  // The reference holds for the whole loop: transitions wait in the queue and LoadDefinition
  // refuses to run while handling_ is set.
  auto& actions = states[static_cast<size_t>(state)].actions;
  for (size_t i = 0; i < actions.size(); ++i)
    if (!actions[i]->finished_) actions[i]->OnUpdate();
  // Checked after the updates and before the drain, so FINISHED queues behind the events that the
  // actions have just sent and is still delivered in the same frame.
  CheckFinished();
  Drain();
  handling_ = false;
}

// If this happens during a drain, the loop ends after the current event unless new ones are sent.
void StateMachineComponent::OnDestroy() { queue_.clear(); }

namespace {
// The machines a broadcast goes to, listed before the first is told (handlers may
// create or destroy machines). Kept per engine so a broadcast lists into reused
// room; a broadcast from inside another takes the list out and starts its own.
struct BroadcastList {
  std::vector<Handle<StateMachineComponent>> machines;
};
}  // namespace

void StateMachineComponent::BroadcastEvent(const std::string& event) {
  Engine* e = Engine::Current();
  if (!e) return;
  // Moving the list out leaves an empty one behind, so a nested broadcast fills its own and cannot
  // disturb the loop below.
  std::vector<Handle<StateMachineComponent>> machines = std::move(EngineContext::Current().Get<BroadcastList>().machines);
  machines.clear();
  for (GameObject* o : e->scene().objects()) {
    if (!o->activeInHierarchy() || o->pendingDestroy()) continue;
    for (const auto& c : o->components())
      if (!c->destroyRequested())
        if (auto* m = dynamic_cast<StateMachineComponent*>(c.get())) machines.emplace_back(m);
  }
  // State is checked again just before sending, as an earlier handler may have destroyed or
  // disabled a machine on the list. Machines created during the broadcast are not told.
  for (const Handle<StateMachineComponent>& h : machines)
    if (StateMachineComponent* m = h.Get(); m && m->isActiveAndEnabled()) m->SendEvent(event);
  // Hands the room back for the next broadcast.
  EngineContext::Current().Get<BroadcastList>().machines = std::move(machines);
}

// One datum serves all machines of the engine and is not stored with the event. A handler of a
// queued event therefore reads whatever was set last, not necessarily what was set when that event
// was sent.
void StateMachineComponent::SetEventData(const Value& data) { SharedEventData() = data; }
void StateMachineComponent::SetEventText(std::string_view text) { SharedEventData().AssignString(text); }
const Value& StateMachineComponent::EventData() { return SharedEventData(); }

// An empty name matches the first machine on the object. Components already asked to be destroyed
// are passed over.
StateMachineComponent* StateMachineComponent::Find(GameObject* o, std::string_view name) {
  if (!o) return nullptr;
  for (const auto& c : o->components())
    if (!c->destroyRequested())
      if (auto* m = dynamic_cast<StateMachineComponent*>(c.get()); m && (name.empty() || m->machineName == name)) return m;
  return nullptr;
}

// --- Variables.

StateMachineVariable* StateMachineComponent::FindVariable(std::string_view name) {
  auto it = variables.entries.find(name);
  return it == variables.entries.end() ? nullptr : &it->second;
}

const StateMachineVariable* StateMachineComponent::FindVariable(std::string_view name) const {
  auto it = variables.entries.find(name);
  return it == variables.entries.end() ? nullptr : &it->second;
}

bool StateMachineComponent::HasVariable(std::string_view name) const { return FindVariable(name) != nullptr; }

// Returns a copy, or an empty Value when the name is unknown.
Value StateMachineComponent::GetVariable(std::string_view name) const {
  const StateMachineVariable* v = FindVariable(name);
  return v ? v->value : Value();
}

// An existing variable keeps its declared kind and the value is converted to it: setting a float
// variable from the int 3 stores a float. An unknown name creates a variable that takes the kind
// of `v`, except that an empty value creates nothing.
void StateMachineComponent::SetVariable(std::string_view name, const Value& v) {
  if (StateMachineVariable* var = FindVariable(name)) {
    // A string into a string variable is assigned in place, so it reuses its room.
    if (v.kind() == Value::Kind::String && var->kind == Value::Kind::String) var->value = v;
    else var->value = Convert(var->kind, v);
    return;
  }
  if (v.IsNone()) return;
  StateMachineVariable& var = variables.entries[std::string(name)];
  var.kind = v.kind();
  var.value = v;
}

// The fallback is returned when the variable does not exist and is also handed to AsFloat for the
// conversion of one that does. GetInt and GetBool work the same way.
float StateMachineComponent::GetFloat(std::string_view n, float fallback) const {
  const StateMachineVariable* v = FindVariable(n);
  return v ? v->value.AsFloat(fallback) : fallback;
}
int StateMachineComponent::GetInt(std::string_view n, int fallback) const {
  const StateMachineVariable* v = FindVariable(n);
  return v ? v->value.AsInt(fallback) : fallback;
}
bool StateMachineComponent::GetBool(std::string_view n, bool fallback) const {
  const StateMachineVariable* v = FindVariable(n);
  return v ? v->value.AsBool(fallback) : fallback;
}
std::string StateMachineComponent::GetString(std::string_view n) const { return GetVariable(n).AsString(); }
GameObject* StateMachineComponent::GetObject(std::string_view n) const { return GetVariable(n).AsObject(); }
Vector3 StateMachineComponent::GetVector3(std::string_view n) const { return GetVariable(n).AsVector3(); }
// The typed setters follow SetVariable's rules, so SetFloat on a variable declared int still
// leaves an int, and on an unknown name it declares a float.
void StateMachineComponent::SetFloat(std::string_view n, float v) { SetVariable(n, Value(v)); }
void StateMachineComponent::SetInt(std::string_view n, int v) { SetVariable(n, Value(v)); }
void StateMachineComponent::SetBool(std::string_view n, bool v) { SetVariable(n, Value(v)); }
void StateMachineComponent::SetString(std::string_view n, const std::string& v) { SetVariable(n, Value(v)); }
void StateMachineComponent::SetObject(std::string_view n, GameObject* v) { SetVariable(n, Value(v)); }
void StateMachineComponent::SetVector3(std::string_view n, const Vector3& v) { SetVariable(n, Value(v)); }

}  // namespace rb
