// Recordings in the window: what `play --record` writes replays headless to the
// same poses, and `play --replay` seeks forward and back to exactly the poses
// of the headless replay at that frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/runner/Recording.h"
#include "fighter/RagdollCharacter.h"
#include "viewer/Viewer.h"
#include "WindowEvents.h"

using namespace viewer;
using namespace window_test;

namespace {

// Equality is exact, float by float and with equal part counts; a replay that drifts by one bit
// fails.
struct Poses {
  std::vector<Vector3> p;
  bool operator==(const Poses&) const = default;
};

// Positions are listed fighter by fighter in PlayerParts order with null slots left out, so two
// results compare only between sessions with the same fighters. Rotations are not included.
Poses PosesOf(FightSession& s) {
  Poses out;
  for (const auto& f : s.fighters())
    for (GameObject* part : f.body->PlayerParts)
      if (part) out.p.push_back(part->transform().position());
  return out;
}

class ReplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    path_ = (std::filesystem::temp_directory_path() /
             ("ragbrawl-replay-window-" + std::to_string(::getpid()) + ".rec")).string();
  }
  // This runs after a skipped SetUp too, when path_ is still empty.
  void TearDown() override {
    if (!path_.empty()) std::filesystem::remove(path_);
  }
  std::string path_;
};

TEST_F(ReplayWindow, WhatTheWindowRecordsReplaysHeadlessToTheSamePoses) {
  Poses played;
  long long frames = 0;
  {
    // The fight's own limits lie well beyond the window's 2.5 seconds, so the window's time is
    // what ends the run.
    ViewerOptions o;
    o.hidden = true;
    o.seconds = 2.5;
    o.record = path_;
    o.fight.maxSeconds = 10;
    o.fight.afterDeathSeconds = 1e6;
    Viewer v(o);
    const int x0 = 150, y0 = v.height() - 150;
    for (int frame = 0;; ++frame) {
      if (frame == 10) PushButton(SDL_MOUSEBUTTONDOWN, x0, y0);
      if (frame == 12) PushMotion(x0 + 40, y0 - 10);
      if (frame == 90) PushButton(SDL_MOUSEBUTTONUP, x0 + 40, y0 - 10);
      if (!v.Frame()) break;
    }
    // Poses and frame count are read while the viewer lives; it is destroyed with this block,
    // before the recording is loaded.
    played = PosesOf(v.session());
    frames = v.session().engine().clock().frameCount;
  }
  const Recording rec = LoadRecording(path_);
  EXPECT_EQ(rec.source, "window");
  ASSERT_EQ(static_cast<long long>(rec.frames.size()), frames);
  ReplaySession replay(rec);
  replay.Run();
  EXPECT_EQ(PosesOf(replay.session()), played);
}

TEST_F(ReplayWindow, SeekingForwardAndBackLandsOnTheHeadlessReplaysPoses) {
  {
    FightOptions o;
    o.input = "bot";
    o.seed = 7;
    o.maxSeconds = 4;
    FightSession s(o);
    RecordingWriter w(path_, s, "bot");
    while (s.Step()) w.EndFrame(o.frameSeconds);
    // The loop body is skipped when Step returns false, so the final frame is closed here.
    w.EndFrame(o.frameSeconds);
  }
  const Recording rec = LoadRecording(path_);
  // Each call replays from the first frame in a fresh session, so the expected poses owe nothing
  // to the viewer's seeking.
  auto headlessAt = [&](size_t frame) {
    ReplaySession r(rec);
    while (r.frame() < frame && r.Step()) {
    }
    return PosesOf(r.session());
  };
  ViewerOptions o;
  o.hidden = true;
  o.replay = path_;
  Viewer v(o);
  ASSERT_TRUE(v.replaying());
  EXPECT_EQ(v.replayFrames(), rec.frames.size());
  v.SeekTo(150);
  EXPECT_EQ(v.replayFrame(), 150u);
  EXPECT_EQ(PosesOf(v.session()), headlessAt(150));
  v.SeekTo(40);  // back: the run starts over
  EXPECT_EQ(v.replayFrame(), 40u);
  EXPECT_EQ(PosesOf(v.session()), headlessAt(40));
  // Paused, one step is one recorded frame.
  v.paused = true;
  // A paused Frame must leave the replay at 40; only the F7 queued next moves it to 41.
  v.Frame();
  EXPECT_EQ(v.replayFrame(), 40u);
  PushKey(SDLK_F7);
  v.Frame();
  EXPECT_EQ(v.replayFrame(), 41u);
  EXPECT_EQ(PosesOf(v.session()), headlessAt(41));
}

}  // namespace
