// Handles to objects, components and transforms read as none once what they name
// is destroyed, even when the slot and the memory go to a newer object.
#include <gtest/gtest.h>

#include <thread>

#include "engine/Engine.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"

namespace {

// Each test takes handles while their targets live, then destroys the target, loads or copies it,
// or changes which engine is current, and checks what Get() gives. Anchor is a component to point
// at, and Watcher holds handle fields of three kinds plus a list, so the loader and Instantiate
// have something to fill. Both are registered before any test runs, because the loading test names
// them in its JSON. Destroy only takes effect at the end of a frame, so a frame must run before a
// handle is expected to read none.
class Anchor : public Component {
  RB_COMPONENT(Anchor)
 public:
  int mark = 0;
  static void Reflect(TypeBuilder<Anchor>& t) { t.Field("mark", &Anchor::mark); }
};

class Watcher : public Component {
  RB_COMPONENT(Watcher)
 public:
  Handle<GameObject> object;
  Handle<Transform> pivot;
  Handle<Anchor> anchor;
  // A list is reflected like the single handles: its entries are loaded, saved and re-pointed in a
  // copy one by one.
  std::vector<Handle<GameObject>> crowd;
  static void Reflect(TypeBuilder<Watcher>& t) {
    t.Field("object", &Watcher::object).Field("pivot", &Watcher::pivot).Field("anchor", &Watcher::anchor);
    t.Field("crowd", &Watcher::crowd);
  }
};

struct Registered {
  Registered() {
    TypeRegistry::Add<Anchor>();
    TypeRegistry::Add<Watcher>();
  }
} registered;

TEST(Handles, StaleHandlesReadNoneWhenTheSlotIsReused) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject* a = scene.CreateObject("A");
  Anchor* anchorOfA = a->AddComponent<Anchor>();
  const Handle<GameObject> toA = a;
  const Handle<Transform> toTransformOfA = &a->transform();
  const Handle<Anchor> toAnchorOfA = anchorOfA;
  // Kept by value because a and anchorOfA must not be dereferenced once the frame has destroyed
  // them.
  const HandleRef slotOfA = a->handleRef();
  const HandleRef slotOfAnchor = anchorOfA->handleRef();

  scene.Destroy(a);
  EXPECT_EQ(toA, a) << "destruction takes effect at the end of the frame";
  engine.RunFrame();

  // B takes A's slots (and, often, its memory): the old handles must not see it.
  GameObject* b = scene.CreateObject("B");
  Anchor* anchorOfB = b->AddComponent<Anchor>();
  // If B landed in a fresh slot, the null reads below would pass without showing that a handle
  // tells the old owner of a slot from the new one.
  ASSERT_EQ(b->handleRef().index, slotOfA.index) << "the test needs a reused slot";
  ASSERT_EQ(anchorOfB->handleRef().index, slotOfAnchor.index);
  EXPECT_EQ(toA.Get(), nullptr);
  EXPECT_EQ(toTransformOfA.Get(), nullptr);
  EXPECT_EQ(toAnchorOfA.Get(), nullptr);
  // empty() and Get() answer different questions: a stale handle is not empty, yet it resolves to
  // null.
  EXPECT_FALSE(toA.empty()) << "set, but naming a destroyed object";
  EXPECT_EQ(Handle<GameObject>(b).Get(), b);
  EXPECT_EQ(Handle<Anchor>(anchorOfB)->gameObject(), b);
  EXPECT_FALSE(Handle<GameObject>(b) == toA);
}

TEST(Handles, ADestroyedComponentReadsNoneWhileItsObjectLives) {
  Engine engine;
  GameObject* o = engine.scene().CreateObject("O");
  const Handle<Anchor> anchor = o->AddComponent<Anchor>();
  const Handle<GameObject> object = o;
  // Only the component goes, so the handle to its object must still resolve after the same frame.
  Destroy(anchor.Get());
  engine.RunFrame();
  EXPECT_EQ(anchor.Get(), nullptr);
  EXPECT_EQ(object.Get(), o);
}

TEST(Handles, LoadedFieldsFollowTheirObjectsAndAClonePointsIntoItself) {
  Engine engine;
  // The string "Group/Member" serves three fields, and the field's type decides whether the
  // object, its transform or its Anchor is picked. The null in crowd keeps its place, so the list
  // has three entries and "/Loner" stays at index 1.
  engine.LoadLevelData(Json::parse(R"({"objects": [
    {"name": "Group", "components": [{"type": "Watcher", "object": "Group/Member", "pivot": "Group/Member",
                                      "anchor": "Group/Member", "crowd": ["Group/Member", "/Loner", null]}],
     "children": [{"name": "Member", "components": [{"type": "Anchor", "mark": 7}]}]},
    {"name": "Loner"}
  ]})"), "handles.json");
  Scene& scene = engine.scene();
  GameObject* member = scene.Find("/Group/Member");
  GameObject* loner = scene.Find("Loner");
  auto* w = scene.Find("Group")->GetComponent<Watcher>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->object, member);
  EXPECT_EQ(w->pivot, &member->transform());
  EXPECT_EQ(w->anchor->mark, 7);
  ASSERT_EQ(w->crowd.size(), 3u);
  EXPECT_EQ(w->crowd[1], loner);
  EXPECT_EQ(w->crowd[2], nullptr);

  // Written back as the same reference strings.
  const Json saved = SceneLoader::Serialize(*scene.Find("Group"));
  const Json& fields = saved["components"][0];
  EXPECT_TRUE(fields["object"].is_string());
  EXPECT_TRUE(fields["crowd"][2].is_null());

  GameObject* copy = Instantiate(scene.Find("Group"));
  ASSERT_NE(copy, nullptr);
  auto* cw = copy->GetComponent<Watcher>();
  ASSERT_NE(cw, nullptr);
  GameObject* copiedMember = copy->FindChild("Member");
  ASSERT_NE(copiedMember, nullptr);
  // A reference inside the copied tree moves to the matching object of the copy. Otherwise
  // cw->object would still name the original member and die with it below.
  EXPECT_EQ(cw->object, copiedMember);
  EXPECT_EQ(cw->anchor, copiedMember->GetComponent<Anchor>());
  EXPECT_EQ(cw->crowd[1], loner) << "outside the copied tree: the same object";

  // Destroying member empties three of w's handles at once, since its transform and Anchor go with
  // it. The shared loner empties crowd[1] in both the original and the copy.
  Destroy(loner);
  Destroy(member);
  engine.RunFrame();
  EXPECT_EQ(w->object, nullptr);
  EXPECT_EQ(w->pivot, nullptr);
  EXPECT_EQ(w->anchor, nullptr);
  EXPECT_EQ(w->crowd[1], nullptr);
  EXPECT_EQ(cw->object, copiedMember) << "the copy's member lives on";
  EXPECT_EQ(cw->crowd[1], nullptr);
}

TEST(Handles, AnotherEnginesHandleReadsNone) {
  // Held by pointer so that the test can end this engine while the handle still exists.
  auto first = std::make_unique<Engine>();
  GameObject* inFirst = first->scene().CreateObject("First");
  const Handle<GameObject> handle = inFirst;
  {
    Engine second;  // now current on this thread
    GameObject* inSecond = second.scene().CreateObject("Second");
    // With equal slot numbers, a lookup by index alone would return inSecond here, so the null
    // below shows that the handle is also tied to its engine.
    ASSERT_EQ(inSecond->handleRef().index, inFirst->handleRef().index) << "same slot number in both tables";
    EXPECT_EQ(handle.Get(), nullptr);
    // Makes the first engine current until the block ends. Locals are destroyed in reverse order,
    // so this scope ends before second does.
    Engine::CurrentScope back(*first);
    EXPECT_EQ(handle.Get(), inFirst);
  }
  EXPECT_EQ(Engine::Current(), first.get()) << "the surviving engine is current again";
  EXPECT_EQ(handle.Get(), inFirst);
  first.reset();
  EXPECT_EQ(Engine::Current(), nullptr);
  EXPECT_EQ(handle.Get(), nullptr) << "no engine running";
}

TEST(Handles, EachThreadResolvesThroughItsOwnEngine) {
  Engine engine;
  const Handle<GameObject> handle = engine.scene().CreateObject("Here");
  // A non-null start value, never dereferenced, so that the null expected below can only come from
  // the thread's assignment. The join makes reading it afterwards free of a race.
  GameObject* seenElsewhere = reinterpret_cast<GameObject*>(1);
  std::thread([&] { seenElsewhere = handle.Get(); }).join();
  EXPECT_EQ(seenElsewhere, nullptr);
  EXPECT_NE(handle.Get(), nullptr);
}

}  // namespace
