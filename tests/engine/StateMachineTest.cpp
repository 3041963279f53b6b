// State machines: transitions, queued events, broadcasts with the event datum,
// the synchronous event of the health contract, custom actions and built-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Module.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace {

// Loads small machines from JSON into a real engine, drives them with frames and events, and
// checks the states they reach, their variables and the order of their actions' moments.
// TraceAction appends those moments to one list shared by the machines of a test, so the list also
// shows how machines follow one another. Action and component types have to be registered before a
// definition naming them is loaded. Loading does not start a machine: it enters its start state on
// the first frame, or on an event that comes earlier.
std::vector<std::string> gTrace;

// Records its moments; sends an optional event to its own machine on enter.
class TraceAction : public StateMachineAction {
  RB_ACTION(TraceAction, "TraceAction")
 public:
  // A parameter that the JSON leaves out keeps the value given here: state A of the first test
  // omits finish and so finishes on entry. point has no default value.
  ActionParam<std::string> label{std::string("t")};
  ActionParam<std::string> sendOnEnter{std::string()};
  ActionParam<bool> finish{true};
  ActionParam<Vector3> point;
  static void Describe(ActionBuilder<TraceAction>& b) {
    b.Category("Test").Help("Records its calls.");
    b.Param("label", &TraceAction::label).Param("sendOnEnter", &TraceAction::sendOnEnter);
    b.Param("finish", &TraceAction::finish).Param("point", &TraceAction::point);
  }
  // The counter is not cleared with the rest, because it counts these calls; one test expects
  // exactly 1 after loading.
  void Reset() override {
    StateMachineAction::Reset();
    resets++;
  }
  void OnInit() override { gTrace.push_back(label() + ".init"); }
  // The event goes out before Finish. The machine is still entering the state at that moment, so
  // the event waits in its queue and the remaining actions of the state are entered first.
  void OnEnter() override {
    gTrace.push_back(label() + ".enter");
    if (!sendOnEnter().empty()) machine()->SendEvent(sendOnEnter());
    if (finish()) Finish();
  }
  void OnExit() override { gTrace.push_back(label() + ".exit"); }
  int resets = 0;
};

// The component that CallMethod, GetField and SetField reach by name. Its methods cover a number,
// a text and no argument at all.
class Target : public Component {
  RB_COMPONENT(Target)
 public:
  // 0.75, 0.25 and 0.5 are exact in binary, so one Hit of 0.25 leaves exactly 0.5 and Compare can
  // take its equal branch.
  float health = 0.75f;
  int hits = 0;
  std::string lastWord;
  void Hit(float amount) { health -= amount; hits++; }
  void Say(std::string w) { lastWord = std::move(w); }
  void Ping() { hits += 10; }
  static void Reflect(TypeBuilder<Target>& t) {
    t.Field("health", &Target::health).Field("hits", &Target::hits).Field("lastWord", &Target::lastWord);
    // Computed on each read with no member behind it: a health of 0.5 reads as 1.0.
    t.Property("doubled", [](const Target& x) { return x.health * 2; });
    t.Method("Hit", &Target::Hit).Method("Say", &Target::Say).Method("Ping", &Target::Ping);
  }
};

// The global object's constructor registers the types during static initialisation, before the
// tests run.
struct Registered {
  Registered() {
    RegisterEngineTypes();
    ActionRegistry::Add<TraceAction>();
    TypeRegistry::Add<Target>();
  }
} registered;

class StateMachineTest : public ::testing::Test {
 protected:
  // The trace and the event data are static and outlive a test, so they are cleared here; the
  // engine is a member and new for each test.
  void SetUp() override {
    gTrace.clear();
    StateMachineComponent::SetEventData(Value());
  }
  // Puts the machine on an object named M. extraObjects is the text of further objects, separated
  // by commas and without brackets, which is appended to the same list. No frame runs here, so the
  // machine has not started when it is returned.
  StateMachineComponent* Load(const std::string& machineJson, const std::string& extraObjects = "") {
    const std::string doc = R"({"objects": [{"name": "M", "components": [)" + machineJson + "]}" +
                            (extraObjects.empty() ? "" : ", " + extraObjects) + "]}";
    engine.LoadLevelData(Json::parse(doc), "test.json");
    return engine.scene().Find("M")->GetComponent<StateMachineComponent>();
  }
  Engine engine;
};

TEST_F(StateMachineTest, TransitionsFinishedAndGlobal) {
  auto* m = Load(R"({"type": "StateMachineComponent", "machineName": "Main", "startState": "A",
    "states": [
      {"name": "A", "actions": [{"action": "TraceAction", "label": "a"}], "transitions": {"FINISHED": "B"}},
      {"name": "B", "actions": [{"action": "TraceAction", "label": "b", "finish": false}], "transitions": {"GO": "C"}},
      {"name": "C", "actions": [{"action": "TraceAction", "label": "c"}]}],
    "globalTransitions": {"RESET": "B"}})");
  EXPECT_EQ(m->ActiveStateName(), "");
  engine.RunFrame();
  // All actions initialise once; A finishes at once and FINISHED moves on to B.
  const std::vector<std::string> first = {"a.init", "b.init", "c.init", "a.enter", "a.exit", "b.enter"};
  EXPECT_EQ(gTrace, first);
  EXPECT_EQ(m->ActiveStateName(), "B");
  engine.RunFrames(3);
  EXPECT_EQ(m->ActiveStateName(), "B");  // b never finishes
  // An event without a transition in the current state or among the global ones is ignored. Sent
  // from outside, an event is handled before SendEvent returns, so no frame is needed between
  // these checks.
  m->SendEvent("NOPE");
  EXPECT_EQ(m->ActiveStateName(), "B");
  m->SendEvent("GO");
  EXPECT_EQ(m->ActiveStateName(), "C");
  // C has no FINISHED transition: it stays; the global transition still applies.
  engine.RunFrame();
  EXPECT_EQ(m->ActiveStateName(), "C");
  m->SendEvent("RESET");
  EXPECT_EQ(m->ActiveStateName(), "B");
  EXPECT_EQ(StateMachineComponent::Find(engine.scene().Find("M"), "Main"), m);
  EXPECT_EQ(StateMachineComponent::Find(engine.scene().Find("M"), "Other"), nullptr);
}

TEST_F(StateMachineTest, HealthContractEventIsHandledBeforeSendEventReturns) {
  // One SendEvent carries the whole round: Idle to Reduce, the subtraction (1.0 - 0.15 = 0.85),
  // FINISHED, and back to Idle. With no startState given, the machine starts in the first state
  // listed.
  auto* m = Load(R"({"type": "StateMachineComponent", "machineName": "Health Bar",
    "variables": {"tempValue": {"type": "float", "value": 1.0}},
    "states": [{"name": "Idle", "transitions": {"Reduce Health Bar": "Reduce"}},
               {"name": "Reduce", "actions": [{"action": "SubtractFromVariable", "variable": "tempValue", "amount": 0.15}],
                "transitions": {"FINISHED": "Idle", "Reduce Health Bar": "Reduce"}}]})");
  // Before the first frame: the first event starts the machine.
  m->SendEvent("Reduce Health Bar");
  EXPECT_FLOAT_EQ(m->GetFloat("tempValue"), 0.85f);
  EXPECT_EQ(m->ActiveStateName(), "Idle");
  engine.RunFrame();
  m->SendEvent("Reduce Health Bar");
  // The frame in between neither subtracts nor starts the machine afresh, so the second event
  // takes 0.85 to 0.70.
  EXPECT_FLOAT_EQ(m->GetFloat("tempValue"), 0.70f);
}

// X has transitions for both events it raises, so the trace tells their order. E3 first would lead
// straight to Z, which has no transition for E2, and y would be missing.
TEST_F(StateMachineTest, EventsRaisedWhileHandlingAreQueuedInOrder) {
  auto* m = Load(R"({"type": "StateMachineComponent",
    "states": [
      {"name": "S", "transitions": {"E1": "X"}},
      {"name": "X", "actions": [{"action": "TraceAction", "label": "x1", "sendOnEnter": "E2"},
                                {"action": "TraceAction", "label": "x2", "sendOnEnter": "E3"}],
       "transitions": {"E2": "Y", "E3": "Z"}},
      {"name": "Y", "actions": [{"action": "TraceAction", "label": "y"}], "transitions": {"E3": "Z"}},
      {"name": "Z", "actions": [{"action": "TraceAction", "label": "z"}]}]})");
  // Enters S and runs the init moments, which are then cleared so that the trace holds only what
  // E1 causes.
  engine.RunFrame();
  gTrace.clear();
  m->SendEvent("E1");
  // The whole entry of X runs first, then E2 (to Y), then E3 (from Y to Z).
  const std::vector<std::string> expected = {"x1.enter", "x2.enter", "x1.exit", "x2.exit", "y.enter", "y.exit", "z.enter"};
  EXPECT_EQ(gTrace, expected);
  EXPECT_EQ(m->ActiveStateName(), "Z");
  // E1, E2 and E3. No state here has a FINISHED transition, so the finishing actions add nothing
  // to the count.
  EXPECT_EQ(m->handledEventCount(), 3);
}

TEST_F(StateMachineTest, BroadcastReachesActiveMachinesInCreationOrderWithData) {
  const std::string machine = R"({"type": "StateMachineComponent",
    "variables": {"gesture": {"type": "string"}},
    "states": [{"name": "Wait", "transitions": {"Gesture Detected": "Got"}},
               {"name": "Got", "actions": [{"action": "TraceAction", "label": "LABEL"}]}]})";
  // Fills in the placeholder in a copy of the text, so each machine has its own label. The length
  // 5 is that of LABEL and must change with it.
  auto with = [&](const std::string& label) {
    std::string s = machine;
    s.replace(s.find("LABEL"), 5, label);
    return s;
  };
  Load(with("first"), R"({"name": "Off", "active": false, "components": [)" + with("off") + R"(]},
     {"name": "N", "components": [)" + with("second") + R"(]},
     {"name": "Sender", "components": [{"type": "StateMachineComponent",
        "states": [{"name": "S", "actions": [{"action": "BroadcastEvent", "event": "Gesture Detected", "data": "Half Circle Forward", "delay": 0.1}]}]}]})");
  // The delay of 0.1 s keeps the broadcast out of this frame, so the trace holds the inits alone.
  // They appear although Got has not been entered.
  engine.RunFrame();
  const std::vector<std::string> inits = {"first.init", "second.init"};  // "off" never starts
  EXPECT_EQ(gTrace, inits);
  gTrace.clear();
  engine.RunGameSeconds(0.2);
  const std::vector<std::string> expected = {"first.enter", "second.enter"};
  EXPECT_EQ(gTrace, expected);
  // The datum stays readable after the event has been handled, until something sets it again.
  EXPECT_EQ(StateMachineComponent::EventData().AsString(), "Half Circle Forward");
  for (GameObject* o : engine.scene().objects())
    if (o->name == "Off") {
      // An event would start a machine that has not run yet, so the empty name shows that the
      // broadcast passed this one over.
      EXPECT_EQ(o->GetComponent<StateMachineComponent>()->ActiveStateName(), "");
    }
}

TEST_F(StateMachineTest, WaitCountsGameTimeAndRandomRangesStayInside) {
  // A fixed seed makes the random waits the same on each run.
  engine.SetSeed(7);
  // B leads back to itself and is entered anew each round. AddToVariable, adding 1 by default,
  // finishes at once, but FINISHED comes only when Wait has finished too, so one round counts
  // once.
  auto* m = Load(R"({"type": "StateMachineComponent",
    "variables": {"count": {"type": "int", "value": 0}, "secs": {"type": "float", "value": 0.5}},
    "states": [{"name": "A", "actions": [{"action": "Wait", "seconds": {"var": "secs"}, "finishEvent": "T"}], "transitions": {"T": "B"}},
               {"name": "B", "actions": [{"action": "AddToVariable", "variable": "count"},
                                         {"action": "Wait", "random": true, "min": 0.2, "max": 0.3}],
                "transitions": {"FINISHED": "B"}}]})");
  engine.RunGameSeconds(0.49);
  EXPECT_EQ(m->ActiveStateName(), "A");
  // Together 0.52 s, past the 0.5 s read from secs. The time left in B is far below the 0.2 s of
  // its shortest wait, so count is still 1.
  engine.RunGameSeconds(0.03);
  EXPECT_EQ(m->ActiveStateName(), "B");
  EXPECT_EQ(m->GetInt("count"), 1);
  // Each round of B takes 0.2 to 0.3 s (plus up to a frame): 10 s give 30 to 50 rounds.
  engine.RunGameSeconds(10.0);
  // The slowest rounds, 0.3 s plus a frame of 1/60 s, still give 10 / 0.317 = 31. The fastest give
  // 10 / 0.2 = 50, and the round counted before makes 51.
  EXPECT_GE(m->GetInt("count"), 30);
  EXPECT_LE(m->GetInt("count"), 51);
}

TEST_F(StateMachineTest, ComponentsByNameCompareAndStoredResults) {
  // The actions run in the listed order within one frame, so the reads see the effect of the calls
  // before them. T is listed after M in the level, yet the path held by the variable must resolve
  // to it. Where component is left out, the member is found by its name alone.
  auto* m = Load(R"({"type": "StateMachineComponent",
    "variables": {"h": {"type": "float"}, "d": {"type": "float"}, "dist": {"type": "float"},
                  "other": {"type": "object", "value": "/T"}, "word": {"type": "string", "value": "hello"}},
    "states": [{"name": "S", "actions": [
        {"action": "CallMethod", "target": {"var": "other"}, "method": "Hit", "argument": 0.25},
        {"action": "CallMethod", "target": "/T", "component": "Target", "method": "Say", "argument": {"var": "word"}},
        {"action": "CallMethod", "target": "/T", "method": "Ping"},
        {"action": "GetField", "target": "/T", "component": "Target", "field": "health", "storeResult": {"var": "h"}},
        {"action": "GetField", "target": "/T", "field": "doubled", "storeResult": {"var": "d"}},
        {"action": "SetField", "target": "/T", "field": "hits", "value": 42},
        {"action": "GetDistance", "to": "/T", "storeResult": {"var": "dist"}},
        {"action": "Compare", "value": {"var": "h"}, "compareTo": 0.5, "equalEvent": "EQ", "lessEvent": "LT", "greaterEvent": "GT"}],
      "transitions": {"EQ": "Eq", "LT": "Lt", "GT": "Gt"}},
      {"name": "Eq"}, {"name": "Lt"}, {"name": "Gt"}]})",
                 R"({"name": "T", "transform": {"position": [3, 4, 0]}, "components": [{"type": "Target"}]})");
  engine.RunFrame();
  auto* t = engine.scene().Find("T")->GetComponent<Target>();
  EXPECT_FLOAT_EQ(t->health, 0.5f);
  EXPECT_EQ(t->lastWord, "hello");
  // Hit and Ping had brought it to 1 + 10 = 11 before SetField replaced it.
  EXPECT_EQ(t->hits, 42);
  EXPECT_FLOAT_EQ(m->GetFloat("h"), 0.5f);
  EXPECT_FLOAT_EQ(m->GetFloat("d"), 1.0f);
  // M stands at the origin and T at (3, 4, 0), so the distance is 5.
  EXPECT_FLOAT_EQ(m->GetFloat("dist"), 5.0f);
  EXPECT_EQ(m->ActiveStateName(), "Eq");
}

TEST_F(StateMachineTest, CustomActionMomentsParamsAndVariablesFromCode) {
  auto* m = Load(R"({"type": "StateMachineComponent",
    "variables": {"n": {"type": "int", "value": 3}, "flag": {"type": "bool"}, "v": {"type": "vector3", "value": [1, 2, 3]}},
    "states": [{"name": "S", "actions": [{"action": "TraceAction", "label": "s", "point": {"var": "v"}},
                                         {"action": "TraceAction", "label": "p", "point": null}]}]})");
  // The casts are unchecked and hold because both entries in the JSON are TraceActions; actions
  // keep the order of the definition.
  auto* a = static_cast<TraceAction*>(m->states[0].actions[0].get());
  auto* b = static_cast<TraceAction*>(m->states[0].actions[1].get());
  EXPECT_EQ(a->resets, 1);
  // A parameter bound to a variable counts as set; an explicit null means none.
  EXPECT_FALSE(a->point.isNone());
  EXPECT_TRUE(b->point.isNone());
  engine.RunFrame();
  EXPECT_EQ(a->owner(), engine.scene().Find("M"));
  EXPECT_EQ(a->point.Get(), Vector3(1, 2, 3));
  a->point.Set(Vector3(4, 5, 6));  // writes the bound variable
  EXPECT_EQ(m->GetVector3("v"), Vector3(4, 5, 6));
  // The fraction is cut off, not rounded: 7.8 becomes 7, and the variable keeps its declared kind.
  m->SetFloat("n", 7.8f);  // converted to the declared int
  EXPECT_EQ(m->GetVariable("n").kind(), Value::Kind::Int);
  EXPECT_EQ(m->GetInt("n"), 7);
  m->SetBool("flag", true);
  EXPECT_TRUE(m->GetBool("flag"));
  EXPECT_FALSE(m->HasVariable("missing"));
  // Reading an unknown variable gives the caller's fallback, while setting one, as with "made"
  // below, creates it.
  EXPECT_FLOAT_EQ(m->GetFloat("missing", 2.5f), 2.5f);
  m->SetString("made", "x");
  EXPECT_EQ(m->GetString("made"), "x");
  // A copy of the object carries the same definition and runs on its own.
  GameObject* copy = Instantiate(engine.scene().Find("M"));
  auto* cm = copy->GetComponent<StateMachineComponent>();
  ASSERT_EQ(cm->states.size(), 1u);
  ASSERT_EQ(cm->states[0].actions.size(), 2u);
  // The copy takes the current value 7, not the 3 that the definition declares.
  EXPECT_EQ(cm->GetInt("n"), 7);
  engine.RunFrame();
  EXPECT_EQ(cm->ActiveStateName(), "S");
}

// With weights 0 and 1 only B can be picked. The Wait in CountB makes time pass in each round;
// without it Pick and CountB would follow each other endlessly within one frame.
TEST_F(StateMachineTest, RandomEventWeightsAndActivation) {
  engine.SetSeed(3);
  auto* m = Load(R"({"type": "StateMachineComponent",
    "variables": {"a": {"type": "int"}, "b": {"type": "int"}},
    "states": [{"name": "Pick", "actions": [{"action": "RandomEvent", "events": ["A", "B"], "weights": [0, 1]}],
                "transitions": {"A": "CountA", "B": "CountB"}},
               {"name": "CountA", "actions": [{"action": "AddToVariable", "variable": "a"}], "transitions": {"FINISHED": "Pick"}},
               {"name": "CountB", "actions": [{"action": "AddToVariable", "variable": "b"},
                                              {"action": "DeactivateObject", "target": "/Lamp"}, {"action": "Wait", "seconds": 0.05}],
                "transitions": {"FINISHED": "Pick"}}]})",
                 R"({"name": "Lamp"})");
  engine.RunGameSeconds(1.0);
  EXPECT_EQ(m->GetInt("a"), 0);
  // A round takes 0.05 s, or about 0.067 s with a frame added, so roughly 15 fit into the second.
  // Switching off a lamp that is already off does not hold up the later rounds.
  EXPECT_GE(m->GetInt("b"), 10);
  GameObject* lamp = nullptr;
  // The scene's object list includes inactive objects, so the lamp is found after it has been
  // switched off.
  for (GameObject* o : engine.scene().objects())
    if (o->name == "Lamp") lamp = o;
  ASSERT_NE(lamp, nullptr);
  EXPECT_FALSE(lamp->activeSelf());
}

TEST_F(StateMachineTest, RealTimeWaitAndDelayedSendToAnotherMachineUnderTimeScale) {
  Time::SetTimeScale(0.4f);
  auto* m = Load(R"({"type": "StateMachineComponent",
    "states": [{"name": "A", "actions": [{"action": "Wait", "seconds": 0.5, "realTime": true, "finishEvent": "T"}], "transitions": {"T": "B"}},
               {"name": "B", "actions": [{"action": "SendEvent", "target": "/Other", "machineName": "Door", "event": "OPEN", "delay": 0.2}]}]})",
                 R"({"name": "Other", "components": [{"type": "StateMachineComponent", "machineName": "Door",
                      "states": [{"name": "Shut", "transitions": {"OPEN": "Open"}}, {"name": "Open"}]}]})");
  auto* door = StateMachineComponent::Find(engine.scene().Find("Other"), "Door");
  ASSERT_NE(door, nullptr);
  engine.RunFrames(27);  // 0.45 s of real time, 0.18 s of game time
  EXPECT_EQ(m->ActiveStateName(), "A");
  // 31 frames make 0.517 s of real time. Counted in game time, the wait of 0.5 s would need 75
  // frames.
  engine.RunFrames(4);  // real time passes 0.5 s + one frame
  EXPECT_EQ(m->ActiveStateName(), "B");
  // The delay counts game time: 0.2 s at a scale of 0.4 is 0.5 s of frames.
  engine.RunFrames(27);
  // 27 more frames are only 0.18 s of game time. A delay in real time would have run out after 12
  // frames.
  EXPECT_EQ(door->ActiveStateName(), "Shut");
  engine.RunFrames(6);
  // 33 frames after B was seen, 0.22 s of game time have passed, which is beyond the delay.
  EXPECT_EQ(door->ActiveStateName(), "Open");
}

TEST_F(StateMachineTest, DefinitionFromCodeRestartsAndReportsErrors) {
  GameObject* o = engine.scene().CreateObject("Coded");
  auto* m = o->AddComponent<StateMachineComponent>();
  // The start state is the last of three, so after the replacement below its position no longer
  // exists in the list.
  m->LoadDefinition(Json::parse(R"({"states": [{"name": "A"}, {"name": "B"}, {"name": "C"}], "startState": "C"})"));
  engine.RunFrame();
  EXPECT_EQ(m->ActiveStateName(), "C");
  // A smaller definition replaces it; the machine starts over in the new start state.
  m->LoadDefinition(Json::parse(R"({"states": [{"name": "Only"}]})"));
  // The old state is dropped at once, but the new start state is entered only with the next frame.
  EXPECT_EQ(m->ActiveStateName(), "");
  engine.RunFrame();
  EXPECT_EQ(m->ActiveStateName(), "Only");
  try {
    m->LoadDefinition(Json::parse(R"({"states": [{"name": "S", "actions": [{"action": "Teleport"}]}]})"));
    // FAIL returns from the test, so the checks after the catch run only if the error was thrown.
    FAIL() << "expected an error";
  } catch (const SceneDataError& e) {
    // The path is relative to the definition passed in and counts list entries from 0.
    EXPECT_EQ(e.jsonPath(), "/states/0/actions/0/action");
    EXPECT_EQ(e.reason(), "unknown action 'Teleport'");
  }
  // The broken definition changed nothing.
  ASSERT_EQ(m->states.size(), 1u);
  EXPECT_EQ(m->ActiveStateName(), "Only");
}

}  // namespace
