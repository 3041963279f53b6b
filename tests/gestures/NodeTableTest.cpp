/*
 * Pins the stick's fixed points and the small types around them by calling them directly, with no
 * engine or scene behind the tests. The node table is checked for its values, its order and the
 * independence of each returned list, and the clamp for what it scales down and what it must hand
 * back untouched. Table values are compared exactly, so a node that is off by one rounding step
 * fails. The last test derives a sprite from a gesture definition before and after it is given a
 * texture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gestures/DirectionEight.h"
#include "gestures/JoystickGestureDefinition.h"
#include "gestures/NubblyInput.h"

using Nubbly::JoystickGestureDefinition;
using Nubbly::Utilities::NubblyInput;

namespace {

// Uses plain float == on both components, so no tolerance can hide a rounding step; 0 and -0 still
// count as equal.
bool Identical(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

TEST(NodeTable, CornersUseTheExactSinglePrecisionConstants) {
  EXPECT_EQ(NubblyInput::c_innerCorner, 0.349999994f);
  EXPECT_EQ(NubblyInput::c_outerCorner, 0.699999988f);
  EXPECT_TRUE(Identical(NubblyInput::NodeOuterUpRight(), Vector2(0.7f, 0.7f)));
  EXPECT_TRUE(Identical(NubblyInput::NodeInnerDownLeft(), Vector2(-0.35f, -0.35f)));
  // The corners sit inside the rings they belong to, not on them.
  EXPECT_NEAR(std::sqrt(0.7f * 0.7f * 2.0f), 0.98995f, 1e-4f);
}

TEST(NodeTable, AllNodesListsTheTableInTieBreakOrder) {
  // Centre first, then the outer axes at 1 to 4, outer corners at 5 to 8, inner axes at 9 to 12
  // and inner corners at 13 to 16.
  const Vector2 expected[17] = {{0, 0},         {-1, 0},        {1, 0},       {0, 1},       {0, -1},
                                {-0.7f, 0.7f},  {0.7f, 0.7f},   {-0.7f, -0.7f}, {0.7f, -0.7f}, {-0.5f, 0},
                                {0.5f, 0},      {0, 0.5f},      {0, -0.5f},   {-0.35f, 0.35f}, {0.35f, 0.35f},
                                {-0.35f, -0.35f}, {0.35f, -0.35f}};
  std::vector<Vector2> first = NubblyInput::AllNodes();
  ASSERT_EQ(first.size(), 17u);
  for (int i = 0; i < 17; ++i) EXPECT_TRUE(Identical(first[i], expected[i])) << "index " << i;

  // Each call builds its own list; changing one touches neither the other nor the table.
  std::vector<Vector2> second = NubblyInput::AllNodes();
  EXPECT_NE(first.data(), second.data());
  // Index 3 is outer up, so the checks below read the same slot in the older copy and in a fresh
  // list.
  first[3] = Vector2(9, 9);
  first.pop_back();
  EXPECT_TRUE(Identical(second[3], NubblyInput::NodeOuterUp()));
  EXPECT_EQ(NubblyInput::AllNodes().size(), 17u);
  EXPECT_TRUE(Identical(NubblyInput::AllNodes()[3], Vector2(0, 1)));
}

TEST(NodeTable, ClampInputToCircle) {
  struct Case {
    Vector2 in;
    Vector2 out;
    bool exact;  // the input must come back bit for bit
  };
  const Case cases[] = {
      {{3, 4}, {0.6f, 0.8f}, false},
      {{0.6f, 0.8f}, {0.6f, 0.8f}, true},
      {{0, 0}, {0, 0}, true},
      {{1, 0}, {1, 0}, true},  // length exactly 1 passes unchanged
      {{0, -1}, {0, -1}, true},
      {{1, 1}, {0.70710678f, 0.70710678f}, false},
      {{-2, 0}, {-1, 0}, false},
      {{0.2f, -0.3f}, {0.2f, -0.3f}, true},
  };
  for (const Case& c : cases) {
    const Vector2 got = NubblyInput::ClampInputToCircle(c.in.x, c.in.y);
    if (c.exact) {
      EXPECT_TRUE(Identical(got, c.out)) << c.in.x << "," << c.in.y;
    } else {
      // Scaling to length 1 rounds: (3, 4) has length 5, and its 0.6 and 0.8 are only expected to
      // within 1e-6.
      EXPECT_NEAR(got.x, c.out.x, 1e-6f) << c.in.x << "," << c.in.y;
      EXPECT_NEAR(got.y, c.out.y, 1e-6f) << c.in.x << "," << c.in.y;
    }
  }
  // The clamped diagonal is close to, but never identical with, the outer corner node.
  EXPECT_FALSE(Identical(NubblyInput::ClampInputToCircle(1, 1), NubblyInput::NodeOuterUpRight()));
}

TEST(NodeTable, NodeIdentityIsBitExact) {
  EXPECT_FALSE(Identical(Vector2(0.7071f, 0.7071f), NubblyInput::NodeOuterUpRight()));
  EXPECT_TRUE(Identical(Vector2(0.5f, 0.0f), NubblyInput::NodeInnerRight()));
  // A double-precision 0.7 narrowed to float is the table value; 0.70000001 is too.
  EXPECT_TRUE(Identical(Vector2(static_cast<float>(0.7), static_cast<float>(0.7)), NubblyInput::NodeOuterUpRight()));
  // Floats just above 0.7 are about 6e-8 apart, so 0.7000001f lands two steps up from 0.7f.
  EXPECT_FALSE(Identical(Vector2(0.7000001f, 0.7f), NubblyInput::NodeOuterUpRight()));
}

TEST(NodeTable, DirectionEightValues) {
  using Nubbly::DirectionEight;
  EXPECT_EQ(static_cast<int>(DirectionEight::None), 0);
  EXPECT_EQ(static_cast<int>(DirectionEight::Up), 1);
  EXPECT_EQ(static_cast<int>(DirectionEight::Right), 3);
  EXPECT_EQ(static_cast<int>(DirectionEight::Down), 5);
  EXPECT_EQ(static_cast<int>(DirectionEight::UpLeft), 8);
  // A change of the underlying size stops the build instead of failing a test run.
  static_assert(sizeof(DirectionEight) == 4);
}

TEST(GestureDefinition, SpriteCoversTheWholeTextureFreshOnEveryRead) {
  JoystickGestureDefinition definition;
  EXPECT_EQ(definition.gestureGroup, "Uncategorized");
  EXPECT_FALSE(definition.gestureSprite().has_value());

  auto texture = std::make_shared<Nubbly::Texture2D>();
  texture->width = 256;
  texture->height = 128;
  definition.gestureTexture = texture;
  auto first = definition.gestureSprite();
  auto second = definition.gestureSprite();
  // Both optionals are dereferenced below, so an empty one has to end the test here.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->rect, (Nubbly::SpriteRect{0, 0, 256, 128}));
  EXPECT_TRUE(Identical(first->pivot, Vector2(0, 0)));
  EXPECT_EQ(first->texture.get(), texture.get());
  EXPECT_EQ(second->rect, first->rect);
}

}  // namespace
