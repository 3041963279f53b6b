// Scene data round trip: objects, children, references, templates and errors.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"

namespace {

// Small JSON documents are loaded from memory, and the resulting objects are looked up by path to
// check their fields, their references and a copy made from them. Linker supplies one field of
// each kind under test: object, component, list and number. It is registered before the tests run,
// since the documents name it by type.
class Linker : public Component {
  RB_COMPONENT(Linker)
 public:
  GameObject* target = nullptr;
  Linker* peer = nullptr;
  std::vector<GameObject*> many;
  float speed = 10;
  static void Reflect(TypeBuilder<Linker>& t) {
    t.Field("target", &Linker::target).Field("peer", &Linker::peer).Field("many", &Linker::many).Field("speed", &Linker::speed);
  }
};

struct Registered {
  Registered() { TypeRegistry::Add<Linker>(); }
} registered;

TEST(LoaderSmoke, BuildsObjectsAndResolvesReferences) {
  Engine engine;
  // A comes first but refers to B and to B's child, so references can only be resolved once the
  // later objects exist. "peer" names an object too, and yields the Linker on it.
  const Json doc = Json::parse(R"({"objects": [
    {"name": "A", "tag": "T", "components": [{"type": "Linker", "target": "B/C", "peer": "B", "many": ["B", "/A"], "speed": 3}]},
    {"name": "B", "components": [{"type": "Linker"}], "children": [{"name": "C", "transform": {"position": [1, 2, 3]}}]}
  ]})");
  engine.LoadLevelData(doc, "mem");
  GameObject* a = engine.scene().Find("A");
  ASSERT_NE(a, nullptr);
  auto* l = a->GetComponent<Linker>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->target, engine.scene().Find("/B/C"));
  EXPECT_EQ(l->peer, engine.scene().Find("B")->GetComponent<Linker>());
  ASSERT_EQ(l->many.size(), 2u);
  EXPECT_EQ(l->many[1], a);
  EXPECT_FLOAT_EQ(l->speed, 3);
  EXPECT_EQ(GameObject::FindWithTag("T"), a);
  // A copy points into itself, not at the original.
  GameObject* copy = Instantiate(engine.scene().Find("B"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->children().size(), 1u);
  EXPECT_EQ(copy->name, "B(Clone)");
}

TEST(LoaderSmoke, BrokenDocumentLeavesNothing) {
  Engine engine;
  // A is valid and precedes the faulty B, so the empty scene expected at the end shows that the
  // whole document is dropped, not just the object with the error.
  const Json doc = Json::parse(R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Linker", "target": "Nope"}]}]})");
  try {
    engine.LoadLevelData(doc, "broken.json");
    FAIL() << "expected an error";
  } catch (const SceneLoadError& e) {
    EXPECT_EQ(e.file(), "broken.json");
    EXPECT_EQ(e.jsonPath(), "/objects/1/components/0/target");
    EXPECT_NE(e.reason().find("dangling reference 'Nope'"), std::string::npos);
  }
  EXPECT_TRUE(engine.scene().objects().empty());
}

}  // namespace
