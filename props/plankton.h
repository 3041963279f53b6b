#pragma once
// Bridge generator: lays a row of plank templates along world +x under its own
// object, links their hinge joints into a hanging chain (or keeps them rigid),
// adds end posts, and then removes itself, leaving the bridge as plain children.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Prelude.h"

namespace rb { class Rigidbody; }
using rb::Rigidbody;

namespace Spanwright {

class plankton : public Component {
  RB_COMPONENT(plankton)

 public:
  // The most planks a bridge is built with. The editor's slider stops at 50 and
  // larger bridges are allowed (with unpredictable sway), but a count in the
  // thousands is a typing error that would build for minutes.
  static constexpr int kMaxPlanks = 1000;

  // --- Settings (editor-set).
  int plankNumber = 50;
  float _plankGap = 1.0f;
  float plankWidth = 4.0f;
  bool rigidPlatform = false;
  bool includeHandRails = true;
  bool includeEndPosts = true;
  bool autoRenameBridge = true;

  // --- Working state (private in spirit; public so tools and tests can read the result).
  Handle<GameObject> _planky;
  Vector3 _offsetPlankPosition{0, 0, 0};
  Vector3 _offsetPostPosition1{0, 0, 0};
  Vector3 _offsetPostPosition2{0, 0, 0};
  Vector3 _offsetPostPosition3{0, 0, 0};
  Vector3 _offsetPostPosition4{0, 0, 0};
  int counter = 1;
  Handle<GameObject> _endPostStart1;
  Handle<GameObject> _endPostStart2;
  Handle<GameObject> _endPostStart3;
  Handle<GameObject> _endPostStart4;
  Handle<Transform> topLeftRopeS;
  Handle<Transform> topRightRopeS;
  Handle<Transform> topLeftRopeE;
  Handle<Transform> topRightRopeE;
  std::vector<Handle<GameObject>> plankList;
  std::string Bridgename;

  // Resource names of the plank template and the name parts for the current settings.
  const char* PlankTemplateName() const;
  const char* NamePrefix() const;
  const char* NameSuffix() const;

  void Start() override;
  void GenerateBridge();
  void AddEndPosts();

  // Editor menu entry: a new object named "SpanwrightGenerator" carrying a generator
  // with the default settings (it builds when first enabled).
  static GameObject* CreateBridge();

  static void Reflect(TypeBuilder<plankton>& t);

 private:
  void LinkHingeJoints();
};

}  // namespace Spanwright
