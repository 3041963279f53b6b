// The `ragbrawl gestures` commands, run as a user would run them.
#include <gtest/gtest.h>
#include <unistd.h>

#include "CliRunner.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using Result = cli_test::CliResult;

// Fixture for the gestures command. It makes its own temporary folder, fills it with small traces
// and gesture sets, and removes it after each test.
class GesturesCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid keeps runs of the suite from other checkouts on this machine apart.
    dir = fs::temp_directory_path() /
          ("gestures-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // GoogleTest calls this even after a failed assertion, so the folder goes either way; what a
  // failure needs to show must be in its message.
  void TearDown() override { fs::remove_all(dir); }

  // The unnamed stream is closed at the end of its statement, so the text is on disk before the
  // path reaches the program.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }

  Result Run(const std::string& args) { return cli_test::RunProgram("gestures " + args, dir / "stderr.txt"); }

  // A quarter circle forward on the rim of the stick at 64 frames per second
  // (exact binary frame times), then a hold at forward.
  std::string QuarterCircleTrace() {
    std::ostringstream csv;
    // The default of six digits would cut 81 / 64 = 1.265625 short, and the JSON check on that
    // time would fail.
    csv.precision(10);
    csv << "t,x,y\n";
    int frame = 0;
    // Each call is one frame: the counter moves on with every row, so times rise evenly by 1/64 s.
    auto row = [&](double x, double y) { csv << frame++ / 64.0 << ',' << x << ',' << y << '\n'; };
    // Frames 0 to 4 rest at the centre.
    for (int i = 0; i < 5; ++i) row(0, 0);
    // Seven angles from down (-90) to forward (0), two rows each, fill frames 5 to 18. The cosine
    // at -90 degrees comes out as a tiny non-zero number, so the trace also holds a value in
    // exponent form.
    for (int a = -90; a <= 0; a += 15) {
      row(std::cos(a * M_PI / 180), std::sin(a * M_PI / 180));
      row(std::cos(a * M_PI / 180), std::sin(a * M_PI / 180));
    }
    // Frames 19 to 88, so the trace ends at 88 / 64 = 1.375 s. That is seven frames after the
    // confirmation at frame 81; a much shorter hold would lose the detection.
    for (int i = 0; i < 70; ++i) row(1, 0);
    return Write("qcf.csv", csv.str());
  }

  fs::path dir;
  const std::string fighting = std::string(RAGBRAWL_ASSET_DIR) + "/gestures/fighting.json";
};

TEST_F(GesturesCli, DetectPrintsEachDetectionWithItsRowTime) {
  const std::string trace = QuarterCircleTrace();
  Result r = Run("detect --gestures " + fighting + " --trace " + trace);
  ASSERT_EQ(r.code, 0) << r.err;
  // Forward is entered on frame 17 (t = 0.265625); the hold confirms it 64 frames later.
  EXPECT_EQ(r.out, "t=1.266 Quarter Circle Forward\n");

  r = Run("detect --gestures " + fighting + " --trace " + trace + " --json");
  ASSERT_EQ(r.code, 0) << r.err;
  // The text output rounds this time to 1.266, while JSON keeps it in full.
  EXPECT_NE(r.out.find("\"t\": 1.265625"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"gesture\": \"Quarter Circle Forward\""), std::string::npos) << r.out;

  // A longer dwell time means the hold is too short to confirm.
  r = Run("detect --gestures " + fighting + " --trace " + trace + " --traversal 1.5");
  ASSERT_EQ(r.code, 0) << r.err;
  // Forward is entered at 0.265625 s, so a dwell of 1.5 s would end at 1.765625 s, after the last
  // row at 1.375 s. Finding nothing is still a success with exit code 0.
  EXPECT_EQ(r.out, "");
}

TEST_F(GesturesCli, PracticeReportsEveryCheckerEventWithTheGestureItConcerns) {
  // One path gives its point as coordinates and the other by node name, so both forms are read.
  const std::string gestures = Write("taps.json", R"([
      {"gestureName": "Tap Right", "gesturePath": [[0.5, 0]]},
      {"gestureName": "Tap Up", "gesturePath": ["NodeInnerUp"]}])");
  // Right is completed, Up is started and then failed by swinging to the far side,
  // and retried: the list stays on Up.
  const std::string trace = Write("taps.csv",
                                  "t,x,y\n0,0,0\n0.1,0.3,0\n0.2,0.5,0\n0.3,0,0\n0.4,0,0.3\n0.5,0,-0.5\n"
                                  "0.6,0,0\n0.7,0,0.2\n0.8,0,0.45\n");
  const Result r = Run("practice --gestures " + gestures + " --trace " + trace);
  ASSERT_EQ(r.code, 0) << r.err;
  // The full text is compared, so the rows at 0.3 s and 0.6 s, where the stick returns to the
  // centre, must print nothing.
  EXPECT_EQ(r.out,
            "t=0.100 started Tap Right\n"
            "t=0.200 completed Tap Right\n"
            "t=0.400 started Tap Up\n"
            "t=0.500 failed Tap Up\n"
            "t=0.700 started Tap Up\n"
            "t=0.800 completed Tap Up\n");
}

TEST_F(GesturesCli, PracticeStartsAtTheNamedGestureAndReportsAsJson) {
  const std::string gestures = Write("taps.json", R"([
      {"gestureName": "Tap Right", "gesturePath": [[0.5, 0]]},
      {"gestureName": "Tap Up", "gesturePath": ["NodeInnerUp"]}])");
  // Up first: pushing up completes it, then the screen wraps round to Right.
  const std::string trace = Write("up.csv", "t,x,y\n0,0,0\n0.1,0,0.3\n0.2,0,0.45\n0.3,0,0\n0.4,0.3,0\n0.5,0.5,0\n");
  Result r = Run("practice --gestures " + gestures + " --trace " + trace + " --gesture 'Tap Up'");
  ASSERT_EQ(r.code, 0) << r.err;
  // Tap Up is last in the set, so the move to Tap Right shows the wrap to the beginning.
  EXPECT_EQ(r.out,
            "t=0.100 started Tap Up\n"
            "t=0.200 completed Tap Up\n"
            "t=0.400 started Tap Right\n"
            "t=0.500 completed Tap Right\n");

  // The value is joined with an equals sign here, while the run above passes it as a separate
  // argument; both spellings must work.
  r = Run("practice --gestures " + gestures + " --trace " + trace + " --gesture='Tap Up' --json");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 4u);
  // Compares the whole object, so an extra or missing field fails too, and the time must read back
  // as exactly 0.2.
  EXPECT_EQ(j[1], (nlohmann::json{{"t", 0.2}, {"event", "completed"}, {"gesture", "Tap Up"}}));
  EXPECT_EQ(j[3]["gesture"], "Tap Right");

  r = Run("practice --gestures " + gestures + " --trace " + trace + " --gesture Spin");
  EXPECT_EQ(r.code, 2);
  // The message lists the names in the order of the file, which helps a user who mistyped one.
  EXPECT_NE(r.err.find("taps.json: no gesture named 'Spin' (the set has 'Tap Right', 'Tap Up')"), std::string::npos)
      << r.err;
}

TEST_F(GesturesCli, BadInputGivesOneErrorLineAndExitCodeTwo) {
  // Cases about a bad gesture file use this good trace, and those about a bad trace use the good
  // gesture set, so the message can come from one fault only.
  const std::string goodTrace = QuarterCircleTrace();
  const std::string badTrace = Write("bad.csv", "t,x,y\n0,0,0\n0.1,zero,0\n");
  // The expected message counts from zero, [0].gesturePath[0], while trace errors count lines from
  // one with the header included.
  const std::string badGestures = Write("bad.json", R"([{"gestureName": "A", "gesturePath": ["NodeNowhere"]}])");
  struct Case {
    std::string args;
    std::string expected;
  };
  // The wave case lacks a trace as well, yet the subcommand is what must be reported. The arrival
  // case asks only that the message name the option, which leaves its wording free.
  const Case cases[] = {
      {"detect --gestures " + fighting + " --trace " + badTrace, "bad.csv: line 3: field x: not a finite number"},
      {"detect --gestures " + badGestures + " --trace " + goodTrace,
       "bad.json: [0].gesturePath[0]: unknown node name \"NodeNowhere\""},
      {"detect --gestures " + fighting + " --trace " + goodTrace + " --arrival 2", "--arrival"},
      {"detect --gestures " + fighting, "--trace is required"},
      {"practice --gestures " + badGestures + " --trace " + goodTrace, "bad.json: [0].gesturePath[0]"},
      {"practice --gestures " + fighting + " --trace " + badTrace, "bad.csv: line 3"},
      {"wave --gestures " + fighting, "unknown subcommand 'wave'"},
      {"detect --gestures " + fighting + " --trace " + (dir / "none.csv").string(), "none.csv: cannot open file"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    // Nothing may reach standard output on an error, so a caller that reads it never takes partial
    // results for real ones.
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.args << "\n" << r.err;
  }
}

}  // namespace
