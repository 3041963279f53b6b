/*
 * Checks how gesture definitions are read from JSON, both from text passed straight to the parser
 * and from files on disk. The text tests cover values, defaults and the wording of errors. The
 * file tests build their input in a temporary folder, load it back and look at texture paths,
 * sharing and row order, and the last one loads the shipped fighting set. The stb define makes
 * this source file hold the PNG writer's function bodies, so no other source linked into the same
 * program may define it too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "gestures/GestureDefinitionLoader.h"
#include "gestures/NubblyInput.h"

using Nubbly::GestureFileError;
using Nubbly::LoadGestureDefinitions;
using Nubbly::ParseGestureDefinitions;
using Nubbly::Utilities::NubblyInput;

namespace fs = std::filesystem;

namespace {

// Owns a folder for the length of one test. The destructor also runs when an ASSERT_ macro returns
// early, so a failed test still removes its files.
class TempDir {
 public:
  TempDir() {
    // current_test_info() is null outside a running test, so a TempDir has to be created inside a
    // test body. The test name keeps the folders of different tests in this suite apart.
    path_ = fs::temp_directory_path() / ("gesture-loader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path p = path_ / name;
    // An output stream does not create folders, so a name with subfolders needs them made first.
    fs::create_directories(p.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Binary mode keeps line ends as given.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(DefinitionLoader, ReadsPointsNodeNamesAndDefaults) {
  const auto defs = ParseGestureDefinitions(R"([
      {"gestureName": "A", "gesturePath": [[0.5, 0], "NodeOuterUpRight", [0.7, -0.7]]},
      {"gestureName": "B", "gestureGroup": "Specials", "gesturePath": ["NodeOrigin"]}
    ])",
                                            "mem.json", ".");
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0]->gestureName, "A");
  // Entry A gives no group and gets the default; entry B below keeps its own.
  EXPECT_EQ(defs[0]->gestureGroup, "Uncategorized");
  ASSERT_EQ(defs[0]->gesturePath.size(), 3u);
  // Node names and decimal literals land on the exact table values.
  EXPECT_TRUE(defs[0]->gesturePath[0] == NubblyInput::NodeInnerRight());
  EXPECT_TRUE(defs[0]->gesturePath[1] == NubblyInput::NodeOuterUpRight());
  // EXPECT_EQ allows floats no tolerance, so the literal 0.7 has to become the very same float as
  // the table's.
  EXPECT_EQ(defs[0]->gesturePath[2].x, NubblyInput::NodeOuterDownRight().x);
  EXPECT_EQ(defs[0]->gesturePath[2].y, NubblyInput::NodeOuterDownRight().y);
  EXPECT_FALSE(defs[0]->gestureSprite().has_value());
  EXPECT_EQ(defs[1]->gestureGroup, "Specials");
}

TEST(DefinitionLoader, RejectsBadDocumentsNamingTheFieldAndReason) {
  struct Case {
    const char* text;
    const char* expected;  // part of the message after "bad.json: "
  };
  const Case cases[] = {
      {"[", "line 1: invalid JSON"},
      {"[\n{\"gestureName\": \"A\",\n \"gesturePath\": [[0, 0]]\n,}]", "line 4: invalid JSON"},
      {"{}", "(top level): expected an array"},
      {"[3]", "[0]: expected an object, found number"},
      {R"([{"gesturePath": [[0,0]]}])", "[0]: missing field \"gestureName\""},
      {R"([{"gestureName": 5, "gesturePath": [[0,0]]}])", "[0].gestureName: expected a string, found number"},
      {R"([{"gestureName": "", "gesturePath": [[0,0]]}])", "[0].gestureName: must not be empty"},
      {R"([{"gestureName": "A"}])", "[0]: missing field \"gesturePath\""},
      {R"([{"gestureName": "A", "gesturePath": []}])", "[0].gesturePath: must hold at least one point"},
      {R"([{"gestureName": "A", "gesturePath": {}}])", "[0].gesturePath: expected an array of points"},
      {R"([{"gestureName": "A", "gesturePath": [[0,0], [1]]}])", "[0].gesturePath[1]: a point must be [x, y]"},
      {R"([{"gestureName": "A", "gesturePath": [[0,"x"]]}])", "[0].gesturePath[0]: a point must be [x, y]"},
      {R"([{"gestureName": "A", "gesturePath": ["NodeInnerMiddle"]}])",
       "[0].gesturePath[0]: unknown node name \"NodeInnerMiddle\""},
      {R"([{"gestureName": "A", "gesturePath": [true]}])", "[0].gesturePath[0]: expected [x, y] or a node name"},
      {R"([{"gestureName": "A", "gesturePath": [[1e39, 0]]}])", "[0].gesturePath[0]: point coordinates must be finite"},
      {R"([{"gestureName": "A", "gesturePath": [[0,0]], "gestureGroup": 1}])", "[0].gestureGroup: expected a string"},
      {R"([{"gestureName": "A", "gesturePath": [[0,0]], "gesturepath": 1}])", "[0].gesturepath: unknown field"},
      {R"([{"gestureName": "A", "gesturePath": [[0,0]], "gestureTexture": 3}])",
       "[0].gestureTexture: expected a file path"},
      {R"([{"gestureName": "A", "gesturePath": [[0,0]]}, {"gestureName": "B", "gesturePath": [[0,0]], "gestureTexture": "missing.png"}])",
       "[1].gestureTexture: cannot read"},
  };
  for (const Case& c : cases) {
    try {
      ParseGestureDefinitions(c.text, "bad.json", ".");
      // ADD_FAILURE records the failure without leaving the loop, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const GestureFileError& e) {
      const std::string message = e.what();
      // rfind with position 0 can match at the very start alone, which makes this a "starts with"
      // test.
      EXPECT_EQ(message.rfind("bad.json: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << "got: " << message << "\nwanted: " << c.expected;
      EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
    }
  }
}

TEST(DefinitionLoader, TexturesResolveAgainstTheFileAndAreShared) {
  TempDir dir;
  fs::create_directories(dir.path() / "pics");
  // 3 x 2 image, top row red, bottom row blue.
  unsigned char pixels[3 * 2 * 4];
  for (int i = 0; i < 6; ++i) {
    // Pixels 0 to 2 form the top row. Pixel 4, for example, fills bytes 16 to 19 with 0, 0, 255,
    // 255: opaque blue.
    const bool top = i < 3;
    pixels[i * 4 + 0] = top ? 255 : 0;
    pixels[i * 4 + 1] = 0;
    pixels[i * 4 + 2] = top ? 0 : 255;
    pixels[i * 4 + 3] = 255;
  }
  // The writer returns 0 on failure and does not create folders, so "pics" is made above. The last
  // argument is the row length in bytes, 12.
  ASSERT_NE(stbi_write_png((dir.path() / "pics" / "g.png").string().c_str(), 3, 2, 4, pixels, 3 * 4), 0);
  // The detour through "set/.." is deliberate: the texture name expected below has no trace of it,
  // so the loader has to tidy the path.
  const std::string file = dir.Write("set/../defs.json", R"([
      {"gestureName": "A", "gesturePath": [[0, 0]], "gestureTexture": "pics/g.png"},
      {"gestureName": "B", "gesturePath": [[0, 0]], "gestureTexture": "pics/g.png"}])");
  const auto defs = LoadGestureDefinitions(file);
  ASSERT_EQ(defs.size(), 2u);
  ASSERT_TRUE(defs[0]->gestureTexture);
  // Compares addresses, not contents: both entries must hold one and the same texture object.
  EXPECT_EQ(defs[0]->gestureTexture.get(), defs[1]->gestureTexture.get());
  // Named after the file it came from, so an image can show it by name.
  EXPECT_EQ(defs[0]->gestureTexture->name, (dir.path() / "pics" / "g.png").string());
  const auto sprite = defs[0]->gestureSprite();
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->rect, (Nubbly::SpriteRect{0, 0, 3, 2}));
  // Rows are kept bottom-up: the first stored row is the image's bottom (blue).
  EXPECT_EQ(defs[0]->gestureTexture->rgba[0], 0);
  // Bytes 0 and 2 are the red and blue of the first stored pixel; with rows kept top-down they
  // would be 255 and 0.
  EXPECT_EQ(defs[0]->gestureTexture->rgba[2], 255);
}

TEST(DefinitionLoader, MissingFileAndCorruptImage) {
  TempDir dir;
  try {
    LoadGestureDefinitions((dir.path() / "none.json").string());
    ADD_FAILURE();
  } catch (const GestureFileError& e) {
    EXPECT_NE(std::string(e.what()).find("none.json: cannot open file"), std::string::npos);
  }
  // Unlike a missing image, this file exists and can be opened, but its bytes do not decode as a
  // picture.
  dir.Write("broken.png", "not an image");
  const std::string file =
      dir.Write("d.json", R"([{"gestureName": "A", "gesturePath": [[0,0]], "gestureTexture": "broken.png"}])");
  EXPECT_THROW(LoadGestureDefinitions(file), GestureFileError);
}

TEST(DefinitionLoader, ShippedFightingSetIsMadeOfTableNodes) {
  const auto defs = LoadGestureDefinitions(std::string(RAGBRAWL_ASSET_DIR) + "/gestures/fighting.json");
  ASSERT_GE(defs.size(), 8u);
  std::set<std::string> names;
  for (const auto& d : defs) {
    // insert() reports false in second when the name is already in the set. Names must be unique
    // because scenes can refer to a gesture as "file#name".
    EXPECT_TRUE(names.insert(d->gestureName).second) << "duplicate " << d->gestureName;
    for (const Vector2& p : d->gesturePath) EXPECT_TRUE(Nubbly::IsTableNode(p)) << d->gestureName;
    // ASSERT rather than EXPECT, since the next line dereferences the texture.
    ASSERT_TRUE(d->gestureTexture) << d->gestureName;
    EXPECT_GT(d->gestureTexture->width, 0);
  }
}

}  // namespace
