// `ragbrawl play` run as a user would: a timed run writes its last frame as a
// PNG of the window's size; bad options give one line and exit 2.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include "app/CliRunner.h"
#include "WindowEvents.h"

using cli_test::CliResult;
using cli_test::RunProgram;
using cli_test::ScratchDir;

namespace {

// The fixture's scratch directory is named after the running test, so the screenshot and stderr
// file of one test do not land in the directory of the other.
class PlayCli : public ::testing::Test {
 protected:
  PlayCli() : dir(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  CliResult Play(const std::string& args) { return RunProgram("play " + args, dir.path() / "stderr.txt"); }
  ScratchDir dir;
};

TEST_F(PlayCli, TimedRunWritesTheLastFrameAsAPng) {
  SKIP_WITHOUT_DISPLAY();
  const std::string png = (dir.path() / "shot.png").string();
  const CliResult r = Play("--hidden --input bot --seconds 1 --width 640 --height 360 --screenshot " + png);
  ASSERT_EQ(r.code, 0) << r.err;
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes the buffer RGBA whatever the PNG holds, which the step of 4 bytes
  // per pixel below relies on.
  unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  // The picture holds the sky, the floor and both fighters' colours.
  int blue = 0, red = 0;
  for (int i = 0; i < w * h; ++i) {
    const unsigned char* p = pixels + 4 * i;
    // Ratios are kept in integers: blue must exceed twice red and 1.5 times green. A pixel (20,
    // 60, 100) counts, since 100 > 40 and 200 > 180.
    blue += p[2] > 60 && p[2] > 2 * p[0] && p[2] * 2 > 3 * p[1];
    red += p[0] > 60 && p[0] * 2 > 5 * p[1] && p[0] * 2 > 5 * p[2];
  }
  stbi_image_free(pixels);
  EXPECT_GT(blue, 500);
  EXPECT_GT(red, 500);
}

TEST_F(PlayCli, BadOptionsGiveOneLineAndExitTwo) {
  struct Case {
    std::string args;
    std::string reason;
  };
  const Case cases[] = {
      {"--screenshot x.png", "--screenshot needs --seconds"},
      {"--input idle", "--input takes bot or a CSV file"},
      {"--width 10", "--width"},
      {"--seconds -1", "--seconds"},
      {"--replay x.rec --level assets/levels/boss.json", "drop --record"},
      {"--frobnicate", "--frobnicate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliResult r = Play(c.args);
    EXPECT_EQ(r.code, 2);
    // With a start position of 0, rfind can match only at index 0, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("ragbrawl play: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // Exactly one newline means the message is terminated and no usage text follows it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // These options are well formed; the failure comes from opening the file, and it must give the
  // same exit code.
  const CliResult missing = Play("--hidden --replay " + (dir.path() / "none.rec").string());
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("cannot open the recording"), std::string::npos) << missing.err;
}

}  // namespace
