#pragma once
// The physics world: bodies, joints, ignored shape pairs, and the step.
//
// One Step(dt) runs `substeps` solver steps of dt / substeps each (default 4,
// with 8 solver iterations: fewer substeps with more iterations pass the tests
// but let the fighters' joints give way under blows; bench/README.md has the
// figures of each budget). After a step, contactEvents() lists the
// shape pairs that began touching (once per touching episode; triggers never)
// and brokenJoints() the joints that broke. Deterministic: the same calls in the
// same order give the same results, bit for bit.
#include <memory>
#include <vector>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJoint.h"

namespace rb {

namespace physics {

struct WorldState;

// How the joint rows are solved. Iterative: row by row in every sequential-impulse
// iteration, with the contacts. Tree: the rows of each tree of jointed bodies
// (a ragdoll), with their contacts with the ground, as one exact block per
// iteration, linear in its bodies, and their
// position error corrected in a pass of its own that leaves no speed behind;
// joints that close a loop and rows at their bounds stay with the iterations.
// Iterative is the default: the tree solve costs more per step and has not yet
// bought fewer substeps (bench/README.md has the figures).
enum class JointSolver { Iterative, Tree };

// How the contacts' friction is solved. Row: Bullet's single row per contact
// point along the slip the solver step begins with; slip across it is free, and
// a point that has stopped pushing keeps the friction it was warm-started with.
// Cone: a second row across the slip, the pair held within friction x normal
// impulse, and no friction on a point that no longer pushes. Row is the default:
// the fighters' data is tuned to it.
enum class ContactFriction { Row, Cone };

class World {
 public:
  static constexpr int kDefaultSubsteps = 4;

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Vector3 gravity() const;
  void SetGravity(const Vector3& g);
  int substeps() const;
  void SetSubsteps(int n);  // at least 1
  int solverIterations() const;
  void SetSolverIterations(int n);
  JointSolver jointSolver() const;
  void SetJointSolver(JointSolver solver);
  // Limit projection (on by default): after each solver step, joints past an
  // angular limit are turned back about their anchor (positions only, to within
  // 0.02 rad): the limb beyond the joint whole, or where it rests on something
  // still, the joint's two bodies by at most 0.05 rad per axis and step (0.2,
  // and the resting limb turned too, once more than 3 degrees past), and limit
  // rows look ahead by the joint's turning rate. Holds limbs within a few
  // degrees of their ranges under loads and blows that carry them 10-70
  // degrees past with the velocity rows alone; bench/README.md has what it does
  // to the fights. Off leaves the limits to the velocity rows alone.
  bool limitProjection() const;
  void SetLimitProjection(bool on);
  ContactFriction contactFriction() const;
  void SetContactFriction(ContactFriction friction);

  Body* CreateBody(const BodyDesc& desc);
  // Removes the body and every joint attached to it.
  void DestroyBody(Body* body);

  // Captures the joint frames from the current poses (the joint's "start").
  Joint* CreateJoint(Body* body, const JointFrameDesc& frame, const JointSettings& settings = {},
                     void* user = nullptr);
  void DestroyJoint(Joint* joint);

  // Shapes are named by their ShapeDesc::key.
  void IgnoreCollision(const void* shapeA, const void* shapeB, bool ignore = true);
  bool IsIgnoringCollision(const void* shapeA, const void* shapeB) const;
  // Drops every ignore rule naming this shape (its owner is going away).
  void ForgetShape(const void* shape);

  void Step(float dt);

  const std::vector<ContactEvent>& contactEvents() const;
  const std::vector<Joint*>& brokenJoints() const;

  // Bodies in creation order.
  const std::vector<Body*>& bodies() const;

  // What the still bodies (the floor, static walls) did to a body's contacts,
  // summed over the solver steps since the body was last read: for measuring
  // grip, e.g. whether a foot slides with its friction at the bound or below it.
  // Collected only while the probe is on (a pass over the contacts per solver
  // step); reading resets the body's sums.
  struct SupportImpulse {
    Vector3 normal{0, 0, 0};    // N s, summed normal impulse on the body
    Vector3 friction{0, 0, 0};  // N s, summed friction impulse on the body
    float frictionUsed = 0;     // sum over points and steps of |friction impulse|
    float frictionBound = 0;    // sum over points and steps of friction * normal impulse
    float slip = 0;             // m/s: sliding speed over the surface at the points, summed like pointSteps
    int pointSteps = 0;         // points that pushed, summed over the steps
    int solverSteps = 0;        // solver steps summed
  };
  void SetSupportProbe(bool on);
  SupportImpulse TakeSupportImpulse(const Body* body);

  // What the steps cost, for benchmarks: counted always, timed only while
  // profiling is on (a clock read per step).
  struct StepProfile {
    long long steps = 0;
    long long bodySteps = 0;  // moving bodies in the world, summed over the steps
    double seconds = 0;       // wall time inside Step, while profiling
  };
  void SetProfiling(bool on);
  const StepProfile& profile() const;

  WorldState& state() const { return *s_; }

 private:
  void StepOnce(float dt);
  std::unique_ptr<WorldState> s_;
};

}  // namespace physics

}  // namespace rb
