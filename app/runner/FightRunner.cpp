/*
 * Runs one fight headless from setup to report. The FightSession constructor registers the types,
 * configures services, picks an input driver, loads the level and opens the trace files; Step then
 * advances one frame at a time, and Report copies out what was gathered. Within a frame the engine
 * runs first, Observe refreshes the stats of the fighters, and the trace writers and the win rule
 * read those stats. Hits and special moves arrive in between through observer callbacks. Setup
 * problems surface as FightSetupError, and free functions turn the finished report into JSON or
 * text.
 */
#include "app/runner/FightRunner.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/runner/InputScript.h"
#include "app/runner/PlayerBot.h"
#include "app/runner/PoseTrace.h"
#include "camera/Module.h"
#include "combat/Hand.h"
#include "combat/HitController.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Module.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/physics/Module.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/Module.h"
#include "fighter/RagdollCharacter.h"
#include "gestures/Module.h"
#include "props/Module.h"
#include "services/Module.h"
#include "services/LevelManager.h"
#include "services/RemoteConfig.h"
#include "services/ServiceSetup.h"

std::string DefaultLevelPath() { return Resources::Path("levels/arena.json"); }

// The work sits in the initialiser of a function-local static: the language runs it once and makes
// concurrent callers wait until it has finished, so no separate lock is needed.
void RegisterGameTypes() {
  // Once per process, whichever thread gets here first (fights may start on several).
  static const bool registered = [] {
    // Engine first: its types (UI, camera, state machines) are the ones others build on.
    RegisterEngineTypes();
    RegisterPhysicsTypes();
    RegisterServicesTypes();
    RegisterFightTypes();
    RegisterCameraTypes();
    RegisterGestureTypes();
    RegisterPropsTypes();
    return true;
  }();
  (void)registered;
}

namespace {
// Formats with a fixed number of decimals, so Fixed(3.14159, 2) gives "3.14". Output longer than
// 63 characters is cut off by snprintf, not written past the buffer.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}
bool Finite(const Transform& t) { return IsFinite(t.position()) && IsFinite(t.rotation()); }
}  // namespace

// Reads health from the "tempValue" float of the state machine on the health bar object. If any
// link is absent (controller, bar, state machine or variable) the answer is 1, so a fighter
// without a bar shows an unchanging 1.
float FightSession::HealthOf(const HitController* h) {
  if (!h || !h->healthBarFSM) return 1.0f;
  auto* fsm = h->healthBarFSM->GetComponent<StateMachineComponent>();
  return fsm && fsm->HasVariable("tempValue") ? fsm->GetFloat("tempValue") : 1.0f;
}

// The order of the steps matters: types are registered before the level is loaded, the observers
// are in place before the level can produce events, and the fighters are looked up before the pose
// trace names their parts.
FightSession::FightSession(const FightOptions& options) : options_(options) {
  wallStart_ = std::chrono::steady_clock::now();
  RegisterGameTypes();
  // Stored back into the options so that the report names the level that was really played.
  if (options_.level.empty()) options_.level = DefaultLevelPath();
  // Written as a negated comparison so that NaN is refused along with zero and negatives. With a
  // NaN limit the time check in Step would never be true.
  if (!(options_.maxSeconds > 0)) throw FightSetupError("--seconds must be a positive number");
  engine_ = std::make_unique<Engine>();
  engine_->SetSeed(options_.seed);

  {
    // A faulty settings document is logged and the run goes on with what was stored.
    ConfigureServicesForRun({options_.settings, options_.ads, options_.analytics});
    // Settings given directly are packed into two parallel arrays, where entry i of "keys" belongs
    // to entry i of "values": the pairs a=1 and b=2 become keys [a, b] and values [1, 2]. This
    // happens after the services have been configured.
    if (!options_.settingValues.empty()) {
      nlohmann::json doc;
      doc["data"]["keys"] = nlohmann::json::array();
      doc["data"]["values"] = nlohmann::json::array();
      for (const auto& [key, value] : options_.settingValues) {
        doc["data"]["keys"].push_back(key);
        doc["data"]["values"].push_back(value);
      }
      RemoteConfig::GetInstance().Init(doc.dump());
    }
  }
  // The persistent service object a game's first scene would bring.
  services::EnsureServiceObject(engine_->scene());
  // The requested number is used only where the manager still holds level 0; a manager that
  // already has a level keeps it.
  if (StudioBrisko::LevelManager* lm = StudioBrisko::LevelManager::Instance; lm && lm->Level == 0) lm->Level = options_.levelNumber;

  if (options_.input == "idle") {
    // No input at all.
  } else if (options_.input == "bot") {
    // The bot gets the same seed as the engine, so one number describes the whole run.
    driver_ = std::make_unique<PlayerBot>(*engine_, options_.seed);
  } else {
    // Any other value is taken as the path of an input script. Its error is rethrown as
    // FightSetupError, which leaves callers a single type to catch.
    try {
      driver_ = std::make_unique<ScriptedInput>(LoadInputScript(options_.input));
    } catch (const InputScriptError& e) {
      throw FightSetupError(e.what());
    }
  }
  // The engine gets a raw pointer while the session keeps ownership. For "idle" the pointer is
  // null.
  engine_->SetInputDriver(driver_.get());
  // Both setters hand back the observer they replace, and the destructor puts it back. Nested
  // sessions must therefore end in the reverse order of their creation.
  previousObserver_ = Hand::SetHitObserver([this](const LandedHit& hit) { OnHit(hit); });
  previousMoveObserver_ = RagdollCharacter::SetSpecialMoveObserver([this](RagdollCharacter& f, const char* move) {
    const std::string name = f.gameObject()->name;
    specialMoves_.push_back({engine_->clock().time, name, move});
    Note(name + " special move " + move);
  });

  try {
    // A document passed in memory takes precedence; the level path then only accompanies it and is
    // not what gets loaded.
    if (options_.levelDocument.is_null()) engine_->LoadLevel(options_.level);
    else engine_->LoadLevelData(options_.levelDocument, options_.level);
  } catch (const SceneLoadError& e) {
    throw FightSetupError(e.what());
  }
  // Remembers the count after the first load, so that Step takes only later loads for a reload.
  levelLoadsSeen_ = engine_->levelLoadCount();
  FindFighters();

  if (!options_.trace.empty()) {
    // Opening truncates the file, so it waits until the level has loaded: a run that fails on its
    // level leaves an earlier trace untouched.
    trace_.open(options_.trace, std::ios::binary | std::ios::trunc);
    if (!trace_) throw FightSetupError(options_.trace + ": cannot write the trace file");
    // These 17 column names must stay in the order in which WriteTrace streams its values.
    trace_ << "t,fighter,pelvis_x,pelvis_y,pelvis_z,body_y,com_x,com_y,com_z,facing_z,fall,falling,walk_f,walk_b,"
              "health,dead,stunned\n";
  }
  if (!options_.poses.empty()) {
    posesFile_.open(options_.poses, std::ios::binary | std::ios::trunc);
    if (!posesFile_) throw FightSetupError(options_.poses + ": cannot write the pose trace file");
    StartPoseTrace();
  }
}

// The installed callbacks capture this session, so they have to be withdrawn before it goes away.
// The engine likewise lets go of the driver that the session owns.
FightSession::~FightSession() {
  Hand::SetHitObserver(std::move(previousObserver_));
  RagdollCharacter::SetSpecialMoveObserver(std::move(previousMoveObserver_));
  if (engine_) engine_->SetInputDriver(nullptr);
}

// Finds both sides by comparing HitController pointers, updates their counters, and records the
// hit twice: as a timeline line and as a HitEntry for the report. A side that matches no fighter
// appears as "?".
void FightSession::OnHit(const LandedHit& hit) {
  Fighter* attacker = nullptr;
  Fighter* target = nullptr;
  for (auto& f : fighters_) {
    // The null test matters because a fighter may have no HitController: without it, a hit with no
    // attacker would match that fighter, null against null.
    if (hit.attacker && f.hits == hit.attacker) attacker = &f;
    if (hit.target && f.hits == hit.target) target = &f;
  }
  if (attacker) attacker->stats.hitsLanded++;
  if (target) target->stats.hitsTaken++;
  std::string line = "hit: " + (attacker ? attacker->stats.name : std::string("?")) + " -> " +
                     (target ? target->stats.name : std::string("?"));
  if (hit.struckPart) line += " on " + hit.struckPart->name;
  if (hit.striker) line += " by " + hit.striker->name;
  // The health shown is the struck fighter's, after the hit.
  if (std::isfinite(hit.remainingHealth))
    line += ", " + (target ? target->stats.name : std::string("target")) + " health " +
            Fixed(std::max(hit.remainingHealth, 0.0f), 2);
  Note(line);
  HitEntry entry;
  entry.t = engine_->clock().time;
  entry.attacker = attacker ? attacker->stats.name : "?";
  entry.target = target ? target->stats.name : "?";
  entry.part = hit.struckPart ? hit.struckPart->name : "";
  entry.striker = hit.striker ? hit.striker->name : "";
  // Kept as received, below zero or non-finite included; the JSON writer does the clamping and
  // turns a non-finite value into null.
  entry.health = hit.remainingHealth;
  hits_.push_back(std::move(entry));
}

// Rebuilds the list from the scene, at the start and after each reload. The new list is completed
// before it replaces the old one, because the old one supplies the counts to carry over. Fighters
// are matched by name, and one that is no longer in the scene drops out of the report.
void FightSession::FindFighters() {
  std::vector<Fighter> found;
  for (GameObject* o : engine_->scene().objects()) {
    auto* body = o->GetComponent<RagdollCharacter>();
    if (!body) continue;
    Fighter f;
    f.object = o;
    f.body = body;
    f.hits = o->GetComponent<HitController>();
    f.stats.name = o->name;
    f.stats.tag = o->tag;
    // Keep the counts of a fighter that was there before a reload.
    for (const auto& old : fighters_)
      if (old.stats.name == f.stats.name) {
        // Copies the whole record, so hits, knock-outs and lying time run on across the reload: 4
        // hits landed before it become 5 with the next one. Only the dead flag starts afresh.
        f.stats = old.stats;
        f.stats.dead = false;
      }
    f.stats.health = HealthOf(f.hits);
    found.push_back(std::move(f));
  }
  fighters_ = std::move(found);
}

void FightSession::Note(const std::string& line) {
  timeline_.push_back("t=" + Fixed(engine_->clock().time, 2) + " " + line);
}

// Brings the stats up to date with the frame just run. It must come before WriteTrace, WritePoses
// and the win rule in Step, which read these stats and not the live components.
void FightSession::Observe() {
  const double dt = engine_->clock().deltaTime;
  for (auto& f : fighters_) {
    const RagdollCharacter* body = f.body;
    if (!body) {
      // The gone flag keeps this to one timeline line. A vanished fighter stays in the list marked
      // dead, so it still counts towards its side being out, but it adds no knock-out.
      if (!f.gone) Note(f.stats.name + " is gone");
      f.gone = true;
      f.stats.dead = true;  // health and lying time stay as last seen
      continue;
    }
    // The bar's value overshoots below zero on the last hit; health itself ends at
    // zero, and every report (timeline, JSON, trace) shows that same value.
    f.stats.health = std::max(HealthOf(f.hits), 0.0f);
    const bool dead = f.hits && f.hits->dead;
    // Acts only on the change from standing to dead, so a fighter lying for 200 frames counts as
    // one knock-out. Being revived and downed again counts as a second.
    if (dead && !f.wasDead) {
      Note(f.stats.name + " is down");
      f.stats.knockOuts++;
    }
    if (!dead && f.wasDead) Note(f.stats.name + " is back");
    f.wasDead = dead;
    f.stats.dead = dead;
    // Lying: fallen over by the fighter's own rule, or down. A downed fighter is a
    // limp ragdoll whose frame routine no longer updates its fall flag.
    if (body->Fall || dead) f.stats.lyingSeconds += dt;
    // One non-finite part position or rotation marks the whole run, since nothing here sets the
    // flag back to true.
    for (GameObject* part : body->PlayerParts)
      if (part && !Finite(part->transform())) finite_ = false;
  }
}

void FightSession::WriteTrace() {
  if (!trace_) return;
  const std::string t = Fixed(engine_->clock().time, 4);
  for (const auto& f : fighters_) {
    const RagdollCharacter* fighter = f.body;
    if (!fighter) continue;  // destroyed: no pose to write
    const auto& parts = fighter->PlayerParts;
    // Indices 0 and 1 are the body and the pelvis, the same order as kRoles in StartPoseTrace. A
    // part that is absent is written as zeros, which keeps the number of columns constant.
    GameObject* pelvis = parts.size() > 1 ? parts[1] : nullptr;
    GameObject* body = parts.size() > 0 ? parts[0] : nullptr;
    const Vector3 p = pelvis ? pelvis->transform().position() : Vector3(0);
    const float bodyY = body ? body->transform().position().y : 0.0f;
    const float facingZ = pelvis ? pelvis->transform().forward().z : 0.0f;
    const Vector3 com = fighter->COM;
    trace_ << t << ',' << f.stats.name << ',' << Fixed(p.x, 5) << ',' << Fixed(p.y, 5) << ',' << Fixed(p.z, 5) << ','
           << Fixed(bodyY, 5) << ',' << Fixed(com.x, 5) << ',' << Fixed(com.y, 5) << ',' << Fixed(com.z, 5) << ','
           << Fixed(facingZ, 5) << ',' << (fighter->Fall ? 1 : 0) << ',' << (fighter->Falling ? 1 : 0) << ','
           << (fighter->WalkF ? 1 : 0) << ',' << (fighter->WalkB ? 1 : 0) << ',' << Fixed(f.stats.health, 5) << ','
           << (f.stats.dead ? 1 : 0) << ',' << (f.hits && f.hits->receiveHit ? 1 : 0) << '\n';
  }
}

// A new level (the first, or one reloaded by the level's flow) starts a new part of
// the pose trace: its first line names the fighters' parts and the joints' rest poses.
void FightSession::StartPoseTrace() {
  std::vector<PoseTraceRig> rigs;
  // Entry i names PlayerParts[i], so index 4 is the upper right leg and 13 the lower right arm.
  // Reordering either list alone would mislabel the poses.
  static const char* kRoles[RagdollCharacter::kPartCount] = {
      "Body",          "Pelvis",       "UpperRightArm", "UpperLeftArm", "UpperRightLeg",
      "LowerRightLeg", "RightFoot",    "UpperLeftLeg",  "LowerLeftLeg", "LeftFoot",
      "ComMarker",     "ComPointer",   "CameraRig",     "LowerRightArm", "LowerLeftArm"};
  for (const auto& f : fighters_) {
    const RagdollCharacter* fighter = f.body;
    if (!fighter) continue;
    PoseTraceRig rig{f.stats.name, f.stats.tag, {}};
    const auto& parts = fighter->PlayerParts;
    for (size_t i = 0; i < parts.size() && i < RagdollCharacter::kPartCount; ++i)
      rig.parts.emplace_back(kRoles[i], parts[i]);
    // A body part without a Rigidbody is still listed, with a null object, so its role does not
    // vanish from the rig.
    auto add = [&](const char* role, Rigidbody* rb) {
      rig.parts.emplace_back(role, rb ? rb->gameObject() : nullptr);
    };
    add("Head", fighter->Head);
    add("RightHand", fighter->RightHand);
    add("LeftHand", fighter->LeftHand);
    rigs.push_back(std::move(rig));
  }
  // The new writer replaces the previous one but continues on the same open file, so the parts of
  // a run follow one another.
  poses_ = std::make_unique<PoseTraceWriter>(engine_->scene(), posesFile_, std::move(rigs));
}

void FightSession::WritePoses() {
  if (!poses_) return;
  std::vector<PoseTraceFighter> states;
  states.reserve(fighters_.size());
  // Unlike the CSV trace, this includes fighters whose body is gone, with their last health and
  // dead set.
  for (const auto& f : fighters_) states.push_back({f.stats.name, f.stats.tag, f.stats.dead, f.stats.health});
  poses_->WriteFrame(engine_->clock().time, Input::stick(), states);
}

// Advances one frame and returns whether the run goes on. The frame that ends the run already
// returns false, and later calls do nothing.
bool FightSession::Step(float frameSeconds) {
  if (finished_) return false;
  engine_->RunFrame(frameSeconds);
  if (engine_->levelLoadCount() != levelLoadsSeen_) {
    levelLoadsSeen_ = engine_->levelLoadCount();
    if (sideDeadAt_ >= 0) {
      // Once the first fight has been watched its --after seconds, a level
      // started over begins a fight nobody asked to watch.
      if (engine_->clock().time >= sideDeadAt_ + options_.afterDeathSeconds - 1e-9) {
        Note("level reloaded: the run ends");
        Finish();
        return false;
      }
      // A later fight's end was watched for as long as its level lasted.
      watchUntil_ = sideDeadAt_ + options_.afterDeathSeconds;
    }
    Note("level reloaded");
    FindFighters();
    if (poses_) StartPoseTrace();
  }
  Observe();
  WriteTrace();
  WritePoses();

  const double now = engine_->clock().time;
  int players = 0, playersDead = 0, enemies = 0, enemiesDead = 0;
  std::string enemyTag;
  for (const auto& f : fighters_) {
    if (IsPlayerSide(f.stats.tag)) {
      players++;
      playersDead += f.stats.dead;
    } else if (IsEnemySide(f.stats.tag)) {
      enemies++;
      enemiesDead += f.stats.dead;
      if (enemyTag.empty()) enemyTag = f.stats.tag;
    }
  }
  // A side must have at least one member to be out; otherwise an empty side would lose at once, as
  // 0 equals 0. With two enemies, both have to be down.
  const bool playerOut = players > 0 && playersDead == players;
  const bool enemyOut = enemies > 0 && enemiesDead == enemies;
  const bool sideOut = playerOut || enemyOut;
  // A later fight of the run that ends while it is still watched (in the level
  // started over, or after a revival) is watched as long: a run cut off just
  // after it showed that fight's end but not what followed.
  if (sideOut && !sideWasOut_) watchUntil_ = std::max(watchUntil_, now + options_.afterDeathSeconds);
  sideWasOut_ = sideOut;
  // A negative sideDeadAt_ means undecided. It is set once, so later fights in the same run change
  // neither the winner nor the draw flag.
  if (sideDeadAt_ < 0) {
    if (sideOut) {
      sideDeadAt_ = now;
      // A winning enemy side is named by the tag of its first listed fighter, so it may read
      // "Enemy" or "Boss".
      if (playerOut && !enemyOut) winner_ = enemyTag;
      if (enemyOut && !playerOut) winner_ = "Player";
      // The first side down loses; both in the same frame is a draw.
      draw_ = playerOut && enemyOut;
      Note(winner_ ? "winner: " + *winner_ : std::string("draw: both sides went down in the same frame"));
    }
  }
  // The time limit also cuts the watching short: with a limit of 60 s, a side that goes down at 59
  // s is watched for 1 s only.
  if (now >= options_.maxSeconds - 1e-9) finished_ = true;
  if (sideDeadAt_ >= 0 && now >= watchUntil_ - 1e-9) finished_ = true;
  if (finished_) Finish();
  return !finished_;
}

// Flushes so that the trace files can be read while the session still exists. Wall time counts
// from the start of the constructor, so it includes loading.
void FightSession::Finish() {
  finished_ = true;
  if (trace_) trace_.flush();
  if (posesFile_.is_open()) posesFile_.flush();
  wallSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
}

FightReport FightSession::Run() {
  while (Step()) {
  }
  return Report();
}

// Can be called between steps too, but the wall time is filled in only by Finish. The decided time
// is negative as long as no side has gone down.
FightReport FightSession::Report() const {
  FightReport r;
  r.level = options_.level;
  r.seed = options_.seed;
  r.simSeconds = engine_->clock().time;
  r.frames = engine_->clock().frameCount;
  r.fixedSteps = engine_->clock().fixedStepCount;
  r.winner = winner_;
  r.draw = draw_;
  r.decidedSeconds = sideDeadAt_;
  for (const auto& f : fighters_) r.fighters.push_back(f.stats);
  r.finite = finite_;
  r.wallSeconds = wallSeconds_;
  r.timeline = timeline_;
  r.hits = hits_;
  r.specialMoves = specialMoves_;
  return r;
}

// Holds back the log entries made during configuration and writes them again on success, once the
// capture has gone out of scope. On failure they are not repeated, and the exception carries the
// error text alone.
void ConfigureServicesForRun(const services::ServiceOptions& options) {
  std::string error;
  bool ok = false;
  std::vector<LogEntry> logged;
  {
    LogCapture capture;
    ok = services::ConfigureServices(options, &error);
    logged = capture.entries();
  }
  if (!ok) throw FightSetupError(error);
  for (const LogEntry& e : logged) Log::Write(e.level, e.message);
}

// Returns an empty string when the scene can hold a fight, otherwise a reason listing the fighters
// found, such as "A tagged Player, B tagged (none)".
std::string WhyNoFight(Scene& scene) {
  int players = 0, enemies = 0;
  std::string found;
  for (GameObject* o : scene.objects()) {
    if (!o->GetComponent<RagdollCharacter>()) continue;
    const bool beatable = o->GetComponent<HitController>() != nullptr;
    found += (found.empty() ? "" : ", ") + o->name + " tagged " + (o->tag.empty() ? "(none)" : o->tag) +
             (beatable ? "" : " without a HitController");
    // A fighter without a HitController is listed in the message but counts for neither side.
    if (!beatable) continue;
    if (FightSession::IsPlayerSide(o->tag)) ++players;
    else if (FightSession::IsEnemySide(o->tag)) ++enemies;
  }
  if (players > 0 && enemies > 0) return {};
  std::string why = "it cannot hold a fight: it needs a fighter (RagdollCharacter and HitController) tagged Player "
                    "and one tagged Enemy or Boss, and it has ";
  return why + (found.empty() ? "no fighter" : found);
}

std::string FightReportJson(const FightReport& r) {
  nlohmann::ordered_json j;
  j["level"] = r.level;
  j["seed"] = r.seed;
  // Times and health are rounded to six decimals, so 12.3456789 becomes 12.345679.
  j["sim_seconds"] = std::round(r.simSeconds * 1e6) / 1e6;
  j["frames"] = r.frames;
  j["fixed_steps"] = r.fixedSteps;
  // A default-constructed JSON value is null, which is what a draw or an undecided run gets here.
  j["winner"] = r.winner ? nlohmann::ordered_json(*r.winner) : nlohmann::ordered_json();
  j["draw"] = r.draw;
  j["fighters"] = nlohmann::ordered_json::array();
  for (const auto& f : r.fighters) {
    nlohmann::ordered_json fj;
    fj["name"] = f.name;
    fj["tag"] = f.tag;
    // The clamp in Observe lets NaN through, because std::max returns its first argument when the
    // comparison is false. Non-finite health is therefore written as 0.
    fj["health"] = std::isfinite(f.health) ? std::round(f.health * 1e6) / 1e6 : 0.0;
    fj["dead"] = f.dead;
    fj["hits_landed"] = f.hitsLanded;
    fj["hits_taken"] = f.hitsTaken;
    fj["lying_seconds"] = std::round(f.lyingSeconds * 1e6) / 1e6;
    j["fighters"].push_back(std::move(fj));
  }
  j["hits"] = nlohmann::ordered_json::array();
  for (const auto& h : r.hits) {
    nlohmann::ordered_json hj;
    hj["t"] = std::round(h.t * 1e6) / 1e6;
    hj["attacker"] = h.attacker;
    hj["target"] = h.target;
    hj["part"] = h.part;
    hj["striker"] = h.striker;
    // The struck fighter's health after the hit (null when it has no health bar).
    hj["health"] = std::isfinite(h.health) ? nlohmann::ordered_json(std::round(std::max(h.health, 0.0f) * 1e6) / 1e6)
                                           : nlohmann::ordered_json();
    j["hits"].push_back(std::move(hj));
  }
  j["special_moves"] = nlohmann::ordered_json::array();
  for (const auto& m : r.specialMoves)
    j["special_moves"].push_back({{"t", std::round(m.t * 1e6) / 1e6}, {"fighter", m.fighter}, {"move", m.move}});
  j["finite"] = r.finite;
  j["wall_seconds"] = std::round(r.wallSeconds * 1e4) / 1e4;
  // Names come from files and paths; a byte that is not UTF-8 shows as U+FFFD
  // instead of aborting the report.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string FightReportText(const FightReport& r) {
  std::ostringstream os;
  os << "ragbrawl fight: " << r.level << " (seed " << r.seed << ")\n";
  for (const auto& line : r.timeline) os << "  " << line << "\n";
  for (const auto& f : r.fighters)
    os << "  " << f.name << " [" << f.tag << "]: health " << Fixed(std::max(f.health, 0.0f), 2)
       << (f.dead ? ", down" : "") << ", hits landed " << f.hitsLanded << ", taken " << f.hitsTaken << ", lying "
       << Fixed(f.lyingSeconds, 1) << " s\n";
  // The winner is tested first, then the draw; what remains is a run that ended with no side down.
  const std::string result =
      r.winner ? *r.winner + " wins" : r.draw ? std::string("draw, both sides went down in the same frame") : std::string("no winner");
  os << "  result: " << result << " after "
     << Fixed(r.simSeconds, 2) << " s of game time (" << r.frames << " frames, " << r.fixedSteps
     << " physics steps, " << Fixed(r.wallSeconds, 2) << " s wall" << (r.finite ? "" : ", NON-FINITE POSES SEEN")
     << ")\n";
  return os.str();
}
