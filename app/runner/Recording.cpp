/*
 * Saves a run as a header line plus one line per frame, and plays such a file back.
 * RecordingWriter wraps the engine's input driver: Poll captures what the inner driver produced,
 * and EndFrame writes it once the frame's length is known. Frame lines hold mostly changes, which
 * LoadRecording expands into a full input per frame. ReplaySession then builds a session from the
 * header and steps it with the recorded lengths, while ReplayInput hands out the inputs. The two
 * share one position, which ReplayInput::Poll advances.
 */
#include "app/runner/Recording.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "engine/SceneLoader.h"
#include "engine/Prelude.h"

namespace {

std::string ReadText(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecordingError(path + ": cannot read the " + what + " file to record it");
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

// Keys become names and the pressed object becomes its path, because a pointer means nothing in
// another run. ReplayInput::Poll does the reverse.
RecordedInput Capture(const InputFrame& f) {
  RecordedInput r;
  r.stick = f.stick;
  for (KeyCode k : f.heldKeys) r.keys.push_back(KeyName(k));
  for (const auto& [name, value] : f.axes) r.axes.emplace_back(name, value);
  if (f.pointerPressOn) r.press = f.pointerPressOn->Path();
  r.focus = f.hasFocus;
  return r;
}

}  // namespace

// ------------------------------------------------------------------ writing

RecordingWriter::RecordingWriter(const std::string& path, FightSession& session, const std::string& source)
    : session_(session), path_(path) {
  // The whole header is gathered before the output is opened, so an unreadable input file throws
  // before an existing recording is truncated.
  const FightOptions& o = session.options();
  Json header;
  header["ragbrawl_recording"] = Recording::kVersion;
  header["level"] = o.level;
  // The document as it was run, so the recording replays even after the file changes.
  header["level_document"] = o.levelDocument.is_null() ? SceneLoader::ReadJsonFile(o.level) : o.levelDocument;
  header["seed"] = o.seed;
  // Null records that the run had no such file, which LoadRecording keeps apart from a file with
  // empty text.
  header["settings"] = o.settings.empty() ? Json() : Json(ReadText(o.settings, "settings"));
  header["ads"] = o.ads.empty() ? Json() : Json(ReadText(o.ads, "ads"));
  header["level_number"] = o.levelNumber;
  header["max_seconds"] = o.maxSeconds;
  header["after_death_seconds"] = o.afterDeathSeconds;
  header["screen"] = Json::array({Screen::width(), Screen::height(), Screen::dpi()});
  header["source"] = source;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) throw RecordingError(path + ": cannot write the recording");
  out_ << header.dump() << '\n';
  // The driver is swapped last: if an earlier step throws, no destructor runs, and the engine
  // would be left pointing at a dead writer.
  inner_ = session.engine().inputDriver();
  session.engine().SetInputDriver(this);
}

RecordingWriter::~RecordingWriter() {
  // The inner driver is put back only if this writer is still the installed one, so a driver set
  // later is not displaced. The session must outlive the writer.
  if (session_.engine().inputDriver() == this) session_.engine().SetInputDriver(inner_);
  out_.flush();
}

void RecordingWriter::Poll(InputFrame& next, double time, long long frame) {
  // The inner driver must fill the frame first, or the capture would miss its input.
  if (inner_) inner_->Poll(next, time, frame);
  current_ = Capture(next);
  pending_ = true;
}

void RecordingWriter::EndFrame(float seconds) {
  // Without a poll since the last call there is no input to pair with this length, so nothing is
  // written.
  if (!pending_) return;
  pending_ = false;
  Json line;
  line["dt"] = seconds;
  // A stick held still for 60 frames is written once. The first frame writes stick, keys, axes and
  // focus in full, even where they equal the defaults in last_.
  if (first_ || current_.stick != last_.stick) line["stick"] = Json::array({current_.stick.x, current_.stick.y});
  if (first_ || current_.keys != last_.keys) line["keys"] = current_.keys;
  if (first_ || current_.axes != last_.axes) {
    Json axes = Json::object();
    for (const auto& [name, value] : current_.axes) axes[name] = value;
    line["axes"] = axes;
  }
  // A press belongs to a single frame, so it is written whenever present and not compared with the
  // previous frame.
  if (!current_.press.empty()) line["press"] = current_.press;
  if (first_ || current_.focus != last_.focus) line["focus"] = current_.focus;
  out_ << line.dump() << '\n';
  if (!out_) throw RecordingError(path_ + ": cannot write the recording");
  last_ = current_;
  first_ = false;
  ++written_;
}

// ------------------------------------------------------------------ reading

Recording LoadRecording(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecordingError(path + ": cannot open the recording");
  Recording r;
  std::string text;
  int lineNo = 0;
  // Carries the last known input from line to line, and each frame stores a full copy. If one line
  // sets the stick to [1, 0] and the next has only "dt", both frames get [1, 0].
  RecordedInput state;
  // RecordingError is not a Json::exception, so a failure raised inside the try blocks passes
  // their handlers and keeps its own message.
  auto fail = [&](const std::string& why) { throw RecordingError(path + ":" + std::to_string(lineNo) + ": " + why); };
  while (std::getline(in, text)) {
    ++lineNo;
    // Blank lines are counted before they are skipped, which keeps the line numbers in error
    // messages true.
    if (text.empty()) continue;
    Json j;
    try {
      j = Json::parse(text);
    } catch (const Json::parse_error& e) {
      fail(std::string("not JSON: ") + e.what());
    }
    if (!j.is_object()) fail("expected a JSON object");
    try {
      if (lineNo == 1) {
        if (!j.contains("ragbrawl_recording")) fail("not a ragbrawl recording (no \"ragbrawl_recording\" field)");
        if (j["ragbrawl_recording"].get<int>() != Recording::kVersion)
          fail("recording version " + j["ragbrawl_recording"].dump() + " is not known (this program reads " +
               std::to_string(Recording::kVersion) + ")");
        r.level = j.at("level").get<std::string>();
        r.levelDocument = j.at("level_document");
        if (!r.levelDocument.is_object()) fail("\"level_document\" must be the level's JSON object");
        r.seed = j.at("seed").get<uint64_t>();
        // The at() call throws when the field is missing, so a header must name "settings" and
        // "ads" even when they are null.
        if (!j.at("settings").is_null()) r.settingsText = j["settings"].get<std::string>();
        if (!j.at("ads").is_null()) r.adsText = j["ads"].get<std::string>();
        r.levelNumber = j.at("level_number").get<int>();
        r.maxSeconds = j.at("max_seconds").get<double>();
        r.afterDeathSeconds = j.at("after_death_seconds").get<double>();
        const Json& s = j.at("screen");
        if (!s.is_array() || s.size() != 3) fail("\"screen\" must be [width, height, dpi]");
        r.screenWidth = s[0].get<int>();
        r.screenHeight = s[1].get<int>();
        r.screenDpi = s[2].get<float>();
        r.source = j.value("source", std::string());
        continue;
      }
      RecordedFrame f;
      f.seconds = j.at("dt").get<float>();
      // Written as a negation so that NaN, which fails every comparison, would be refused too.
      // Both 0 and 10 are accepted.
      if (!(f.seconds >= 0) || f.seconds > 10) fail("\"dt\" must be a frame length in [0, 10] seconds");
      if (j.contains("stick")) {
        const Json& s = j["stick"];
        if (!s.is_array() || s.size() != 2) fail("\"stick\" must be [x, y]");
        state.stick = {s[0].get<float>(), s[1].get<float>()};
      }
      if (j.contains("keys")) {
        // A present field replaces the whole list, so an empty "keys" array means that all keys
        // were released.
        state.keys.clear();
        for (const Json& k : j["keys"]) {
          const std::string name = k.get<std::string>();
          // Checking names here lets ReplayInput::Poll convert them without an error path.
          if (KeyCodeFromName(name) == KeyCode::None) fail("unknown key '" + name + "'");
          state.keys.push_back(name);
        }
      }
      if (j.contains("axes")) {
        state.axes.clear();
        for (const auto& [name, value] : j["axes"].items()) state.axes.emplace_back(name, value.get<float>());
      }
      if (j.contains("focus")) state.focus = j["focus"].get<bool>();
      f.input = state;
      // Read from this line alone: a press must not carry over into the next frame as the other
      // fields do.
      f.input.press = j.value("press", std::string());
      r.frames.push_back(std::move(f));
    } catch (const Json::exception& e) {
      fail(std::string("bad field: ") + e.what());
    }
  }
  if (lineNo == 0) throw RecordingError(path + ": empty recording");
  return r;
}

// ------------------------------------------------------------------ replaying

void ReplayInput::Poll(InputFrame& next, double, long long) {
  // Past the last frame the position stays put and the stick is centred, with no keys added.
  if (next_ >= recording_.frames.size()) {
    next.stick = {0, 0};
    next.axes.clear();
    return;
  }
  const RecordedInput& in = recording_.frames[next_++].input;
  next.stick = in.stick;
  for (const std::string& k : in.keys) next.heldKeys.push_back(KeyCodeFromName(k));
  next.axes.clear();
  for (const auto& [name, value] : in.axes) next.axes[name] = value;
  next.pointerPressOn = in.press.empty() ? nullptr : engine_.scene().Find(in.press);
  next.hasFocus = in.focus;
}

// Only the three output paths are taken from outputs; whatever shapes the fight comes from the
// recording. The recording is held by reference and must outlive this object.
ReplaySession::ReplaySession(const Recording& recording, const FightOptions* outputs) : recording_(recording) {
  FightOptions o;
  if (outputs) {
    o.trace = outputs->trace;
    o.poses = outputs->poses;
    o.analytics = outputs->analytics;
  }
  o.level = recording.level;
  o.levelDocument = recording.levelDocument;
  o.seed = recording.seed;
  o.levelNumber = recording.levelNumber;
  o.maxSeconds = recording.maxSeconds;
  o.afterDeathSeconds = recording.afterDeathSeconds;
  o.input = "idle";
  // The services read their files by name: hand them private copies.
  auto scratch = [&](const std::string& text, const char* name) {
    // The process id keeps parallel programs apart and the index separates the files of one
    // session: with id 4711, settings become ragbrawl-replay-4711-0-settings.json.
    const auto p = std::filesystem::temp_directory_path() /
                   ("ragbrawl-replay-" + std::to_string(::getpid()) + "-" + std::to_string(scratch_.size()) + "-" + name);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // session opens the file.
    std::ofstream(p, std::ios::binary) << text;
    scratch_.push_back(p.string());
    return p.string();
  };
  if (recording.settingsText) o.settings = scratch(*recording.settingsText, "settings.json");
  if (recording.adsText) o.ads = scratch(*recording.adsText, "ads.json");
  Screen::Set(recording.screenWidth, recording.screenHeight, recording.screenDpi);
  session_ = std::make_unique<FightSession>(o);
  // The copies are deleted at once, which relies on the session having read them by the end of its
  // constructor.
  for (const auto& p : scratch_) std::filesystem::remove(p);
  scratch_.clear();
  input_ = std::make_unique<ReplayInput>(recording, session_->engine());
  session_->engine().SetInputDriver(input_.get());
}

ReplaySession::~ReplaySession() {
  // input_ is declared after session_ and so is destroyed first; clearing the driver keeps the
  // engine from holding a dangling pointer while the session shuts down.
  if (session_) session_->engine().SetInputDriver(nullptr);
}

bool ReplaySession::Step() {
  if (input_->next() >= recording_.frames.size() || session_->finished()) return false;
  // The length is read before the session polls, since that poll moves next() on to the following
  // frame.
  session_->Step(recording_.frames[input_->next()].seconds);
  // False can also follow a frame that did run: three recorded frames in an unfinished fight
  // return true, true, false, and all three are played.
  return input_->next() < recording_.frames.size() && !session_->finished();
}

FightReport ReplaySession::Run() {
  // Continues from wherever earlier Step calls stopped; an empty recording goes straight to the
  // report.
  while (Step()) {
  }
  return session_->Report();
}
