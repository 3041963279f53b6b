/*
 * Builds a bridge once, at Start, as children of the generator's object and then removes the
 * generator component. GenerateBridge lays the planks in a row along world x and holds both ends
 * still, LinkHingeJoints ties each plank to the one before, and AddEndPosts measures the far posts
 * from the last plank. The order matters: linking relies on the finished plankList and on the
 * planks' order in the hierarchy, and the posts rely on _planky still being the last plank made.
 */
#include "props/plankton.h"

#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"
#include "props/PhysicsSeam.h"

namespace Spanwright {

namespace {

// Depth-first, parent before children, components in their order: the order a
// hierarchy search visits them. Joints already queued for removal this frame
// still count, because the engine only removes them at the end of the frame.
void CollectHinges(GameObject& o, std::vector<HingeJoint*>& out) {
  // An inactive object hides its whole subtree, so hinges below it take no number in the linking.
  if (!o.activeInHierarchy()) return;
  for (const auto& c : o.components())
    if (auto* h = dynamic_cast<HingeJoint*>(c.get())) out.push_back(h);
  for (GameObject* child : o.children()) CollectHinges(*child, out);
}

void RaiseWorldY(Transform* t, float dy) {
  // Rails are looked up by path and may not be found; a missing one is simply not moved.
  if (!t) return;
  t->SetPosition(t->position() + Vector3(0, dy, 0));
}

}  // namespace

// These are the names given to Resources::Load, so they must match the template resources exactly.
const char* plankton::PlankTemplateName() const {
  if (rigidPlatform) return includeHandRails ? "Planky_w_rope_RIGID_and_railsLOW" : "Planky_w_rope_RIGID";
  return includeHandRails ? "Planky_w_rope_and_rails" : "Planky_w_rope";
}

const char* plankton::NamePrefix() const { return rigidPlatform ? "Rigidbridge_" : "Ropebridge_"; }

const char* plankton::NameSuffix() const { return includeHandRails ? "_WithHandrails" : "_WithoutHandrails"; }

void plankton::Start() { GenerateBridge(); }

// An excessive count or a missing template returns before anything is made and leaves the
// component in place. A count of zero or less goes through to the end and yields an empty, named
// bridge.
void plankton::GenerateBridge() {
  Transform& gen = transform();
  const Vector3 G = gen.position();
  const char* templateName = PlankTemplateName();
  if (plankNumber > kMaxPlanks) {
    // A count set at run time; one from scene data is refused at load.
    Log::Error("plankton: plankNumber " + std::to_string(plankNumber) + " is above the limit of " +
                   std::to_string(kMaxPlanks) + "; no bridge is built",
               gameObject());
    return;
  }
  GameObject* plankTemplate = plankNumber > 0 ? Resources::Load(templateName) : nullptr;
  if (plankNumber > 0 && !plankTemplate) {
    // Nothing half built: without its template the generator stays and does nothing.
    Log::Error(std::string("plankton: plank template '") + templateName + "' could not be loaded", gameObject());
    return;
  }

  // Composed again for every plank; set here too so an empty bridge is still named.
  Bridgename = NamePrefix() + std::to_string(plankNumber) + NameSuffix();
  for (int i = 0; i < plankNumber; ++i) {
    _planky = Instantiate(plankTemplate);
    if (!_planky) {
      Log::Error(std::string("plankton: plank template '") + templateName + "' could not be instantiated", gameObject());
      return;
    }
    Bridgename = NamePrefix() + std::to_string(plankNumber) + NameSuffix();

    Transform& plank = _planky->transform();
    plank.SetPosition(G);
    // The quaternion components are used as Euler degrees here, so a turned
    // generator barely turns its planks: the bridge keeps running along world x.
    const Quaternion genRot = gen.rotation();
    const Quaternion ownRot = plank.rotation();
    plank.SetRotation(Euler(genRot.x, genRot.y, ownRot.z));
    plank.SetParent(&gen, true);

    // Spacing is measured from the generator, not from the previous plank: with G.x 5 and a gap of
    // 1.1, plank 3 sits at 8.3.
    _offsetPlankPosition = Vector3(G.x + _plankGap * static_cast<float>(i), G.y, G.z);
    plank.SetPosition(_offsetPlankPosition);
    plank.SetLocalScale(Vector3(0.8f, 0.2f, plankWidth));

    if (i == 0) {
      _planky->name = "PlankFirst";
      // Kinematic end planks are not moved by forces, so they carry the planks hinged between
      // them.
      if (auto* rb = _planky->GetComponent<Rigidbody>()) SetKinematic(*rb, true);
      // The first plank has no predecessor to hang on. A one-plank bridge also takes this branch,
      // so it has a PlankFirst and no PlankLast.
      if (auto* hinge = _planky->GetComponent<HingeJoint>()) Destroy(hinge);
      if (includeHandRails) {
        // The path contains the name given above, so the plank must be renamed and parented before
        // this lookup.
        topLeftRopeS = gen.Find("PlankFirst/LeftRail");
        topRightRopeS = gen.Find("PlankFirst/RightRail");
        if (!rigidPlatform) {
          RaiseWorldY(topLeftRopeS, 0.05f);
          RaiseWorldY(topRightRopeS, 0.05f);
        }
      }
    } else if (i < plankNumber - 1) {
      // Ten planks are named PlankFirst, Plank1 to Plank8 and PlankLast.
      _planky->name = "Plank" + std::to_string(i);
    } else {
      _planky->name = "PlankLast";
      if (auto* rb = _planky->GetComponent<Rigidbody>()) SetKinematic(*rb, true);
      if (includeHandRails) {
        topLeftRopeE = gen.Find("PlankLast/LeftRail");
        topRightRopeE = gen.Find("PlankLast/RightRail");
        if (!rigidPlatform) {
          RaiseWorldY(topLeftRopeE, -0.05f);
          RaiseWorldY(topRightRopeE, -0.05f);
        }
      }
    }
    // The index in this list is the plank's place in the row, which the linking uses to find the
    // previous plank.
    plankList.push_back(_planky);
  }

  LinkHingeJoints();

  if (includeEndPosts && _planky) {
    Bridgename += "WithEndposts";
    AddEndPosts();
  } else {
    // Below one plank there is no far end to stand posts at.
    if (includeEndPosts) Log::Warning("plankton: no planks were built, so no end posts are added", gameObject());
    Bridgename += "WithoutEndposts";
  }
  // The name is complete only here, for example Ropebridge_20_WithHandrailsWithEndposts.
  if (autoRenameBridge) gameObject()->name = Bridgename;
  // Removes the component alone; the object stays as the parent of the bridge.
  Destroy(this);
}

// Numbers the hinges in hierarchy order and connects each to a plank by that number. The first
// plank's hinge, though queued for removal, is still numbered, which keeps the later hinges in
// step.
void plankton::LinkHingeJoints() {
  std::vector<HingeJoint*> hinges;
  CollectHinges(*gameObject(), hinges);
  for (HingeJoint* hinge : hinges) {
    const int k = counter;
    // Hinge 2 is connected to plank 0 and hinge 3 to plank 1; the bounds keep k - 2 between 0 and
    // plankNumber - 1, inside plankList.
    if (k >= 2 && k <= plankNumber + 1) {
      GameObject* previous = plankList[static_cast<size_t>(k - 2)];
      SetConnectedBody(*hinge, previous->GetComponent<Rigidbody>());
    }
    ++counter;
  }
}

void plankton::AddEndPosts() {
  if (!_planky) return;  // no last plank to measure the far posts from
  GameObject* postTemplate = Resources::Load("EndPost");
  if (!postTemplate) {
    Log::Error("plankton: end post template 'EndPost' could not be loaded", gameObject());
    return;
  }
  Transform& gen = transform();
  const Vector3 G = gen.position();
  const Vector3 L = _planky->transform().position();
  const float w = plankWidth;
  // The far posts follow the real end of the row: a last plank at x 10 with a gap of 1 puts them
  // at 10.8.
  const float endX = L.x + 0.5f * _plankGap + 0.3f;

  struct PostSpec {
    Handle<GameObject>* field;
    Vector3* offset;
    const char* name;
    Vector3 position;
  };
  // Sideways offsets grow with the plank width: at width 2 the far posts stand 0.9 to either side.
  // Heights come from the generator, which the planks were laid level with.
  const PostSpec posts[] = {
      {&_endPostStart1, &_offsetPostPosition1, "EndpostStart(Left)", Vector3(G.x - 0.98f, G.y + 0.47f, G.z + 0.435f * w)},
      {&_endPostStart2, &_offsetPostPosition2, "EndpostStart(Right)", Vector3(G.x - 0.98f, G.y + 0.47f, G.z - 0.45f * w)},
      {&_endPostStart3, &_offsetPostPosition3, "EndpostEnd(Left)", Vector3(endX, G.y + 0.47f, G.z + 0.45f * w)},
      {&_endPostStart4, &_offsetPostPosition4, "EndpostEnd(Right)", Vector3(endX, G.y + 0.47f, G.z - 0.45f * w)},
  };
  for (const PostSpec& p : posts) {
    GameObject* post = Instantiate(postTemplate);
    if (!post) return;
    *p.field = post;
    post->transform().SetParent(&gen, true);
    post->name = p.name;
    *p.offset = p.position;
    post->transform().SetPosition(*p.offset);
  }
}

// Only sets up a generator with its default settings; the planks are made by its Start.
GameObject* plankton::CreateBridge() {
  GameObject* o = Engine::Get().scene().CreateObject("SpanwrightGenerator");
  o->AddComponent<plankton>();
  return o;
}

// The range notes are descriptive text, while Limit ties plankNumber to kMaxPlanks. Negative
// counts are within the limit and build no planks.
void plankton::Reflect(TypeBuilder<plankton>& t) {
  t.Field("plankNumber", &plankton::plankNumber)
      .Limit(-2147483648.0, kMaxPlanks)
      .Header("Plank Settings")
      .Help("Best results are up to 50 planks.  If you remove the slider and exceed this, you may see unpredictable results.");
  t.Note("range.plankNumber", "10 50");
  t.Field("_plankGap", &plankton::_plankGap)
      .Help("Best results are up to a 1.1 gap.  If you remove the slider and exceed this, you may see unpredictable results.");
  t.Note("range._plankGap", "1 1.1");
  t.Field("plankWidth", &plankton::plankWidth)
      .Help("Best results are up to a 10 plank width.  If you remove the slider and exceed this, you may see unpredictable results.");
  t.Note("range.plankWidth", "2 10");
  t.Field("rigidPlatform", &plankton::rigidPlatform)
      .Header("Bridge Settings")
      .Help("Do you want a straight wooden bridge, or a rope bridge that hangs down and reacts to physics?");
  t.Field("includeHandRails", &plankton::includeHandRails);
  t.Field("includeEndPosts", &plankton::includeEndPosts);
  t.Field("autoRenameBridge", &plankton::autoRenameBridge);
}

}  // namespace Spanwright
