#pragma once
// The physics components of scene objects: Rigidbody, the colliders, the joints,
// and the static Physics helpers. They keep their settings in plain public
// fields (loadable from scene data under the same names); PhysicsSystem copies
// them into the physics World before every step, so every change takes effect at
// the next step, and writes body poses back to the transforms after it.
#include <optional>

#include "engine/Collision.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/physics/PhysicsWorld.h"

namespace rb {

using ForceMode = physics::ForceMode;
using JointDrive = physics::JointDrive;
using ConfigurableJointMotion = physics::JointMotion;

namespace physics {
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(JointDrive, positionSpring, positionDamper, maximumForce)
}  // namespace physics

struct PhysicMaterial {
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0.0f;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PhysicMaterial, dynamicFriction, staticFriction, bounciness)

}  // namespace rb

// A collider's material in scene data: an object, or null for none.
namespace nlohmann {
template <>
struct adl_serializer<std::optional<rb::PhysicMaterial>> {
  static void to_json(json& j, const std::optional<rb::PhysicMaterial>& m) { j = m ? json(*m) : json(nullptr); }
  static void from_json(const json& j, std::optional<rb::PhysicMaterial>& m) {
    if (j.is_null()) m.reset();
    else m = j.get<rb::PhysicMaterial>();
  }
};
}  // namespace nlohmann

namespace rb {

struct SoftJointLimit {
  float limit = 0.0f;  // degrees (metres for a linear limit)
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SoftJointLimit, limit)

struct JointLimits {
  float min = 0.0f, max = 0.0f;  // degrees
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(JointLimits, min, max)

class PhysicsSystem;

class Rigidbody : public Component {
  RB_COMPONENT(Rigidbody)

 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  // Metres per second below which the body may sleep once everything it
  // touches is as slow (physics::Body::SetSleepThreshold); 0 never sleeps.
  float sleepThreshold = 0.0f;
  // Drag per second on what moves slower than restDragSpeed (metres per
  // second; physics::Body::SetRestDrag); 0 for either is none.
  float restDrag = 0.0f;
  float restDragSpeed = 0.0f;
  bool useGravity = true;
  bool isKinematic = false;
  int collisionDetectionMode = 0;  // discrete 0, continuous 1
  int constraints = 0;             // freeze flags (physics::Freeze); a set replaces all

  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);
  // Pose of the object; setting it teleports the body (and the transform).
  Vector3 position() const;
  Quaternion rotation() const;
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& q);
  Vector3 worldCenterOfMass() const;
  bool IsSleeping() const;
  void WakeUp();

  void AddForce(const Vector3& f, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& f, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& t, ForceMode mode = ForceMode::Force);

  // The physics body, created on first need.
  physics::Body* body();

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(TypeBuilder<Rigidbody>& t);

 private:
  friend class PhysicsSystem;
  friend class Joint;
  physics::Body* body_ = nullptr;
};

class Collider : public Component {
  RB_COMPONENT(Collider)

 public:
  bool isTrigger = false;
  std::optional<PhysicMaterial> material;  // none: the default material
  Vector3 center{0, 0, 0};

  // The body this collider is part of: its own or a parent's rigid body, else static.
  Rigidbody* attachedRigidbody() const;
  virtual physics::ShapeDesc Shape(const Vector3& scale) const = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  static void Reflect(TypeBuilder<Collider>& t);

 private:
  friend class PhysicsSystem;
  physics::Body* staticBody_ = nullptr;
};

class BoxCollider : public Collider {
  RB_COMPONENT(BoxCollider)

 public:
  Vector3 size{1, 1, 1};
  physics::ShapeDesc Shape(const Vector3& scale) const override;
  static void Reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
  RB_COMPONENT(SphereCollider)

 public:
  float radius = 0.5f;
  physics::ShapeDesc Shape(const Vector3& scale) const override;
  static void Reflect(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
  RB_COMPONENT(CapsuleCollider)

 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 X, 1 Y, 2 Z
  physics::ShapeDesc Shape(const Vector3& scale) const override;
  static void Reflect(TypeBuilder<CapsuleCollider>& t);
};

// Base of the joints: the jointed body is the Rigidbody on the same object.
class Joint : public Component {
  RB_COMPONENT(Joint)

 public:
  // The other body (none: the joint hangs on the world). Reads as none once that
  // body is destroyed, so the joint then hangs on the world.
  Handle<Rigidbody> connectedBody;
  Vector3 anchor{0, 0, 0};
  Vector3 axis{1, 0, 0};
  float breakForce = math::kInfinity;
  bool enableCollision = false;

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(TypeBuilder<Joint>& t);

 protected:
  friend class PhysicsSystem;
  virtual physics::JointFrameDesc Frame() const;
  virtual physics::JointSettings Settings() const = 0;
  physics::Joint* joint_ = nullptr;
  Handle<Rigidbody> createdFor_;  // the body joint_ was made for (the object's Rigidbody can be replaced)
};

class ConfigurableJoint : public Joint {
  RB_COMPONENT(ConfigurableJoint)

 public:
  Vector3 secondaryAxis{0, 1, 0};
  // Scene data stores the motions as numbers: locked 0, limited 1, free 2.
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free, yMotion = ConfigurableJointMotion::Free,
                          zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free,
                          angularYMotion = ConfigurableJointMotion::Free,
                          angularZMotion = ConfigurableJointMotion::Free;
  SoftJointLimit linearLimit;
  SoftJointLimit lowAngularXLimit, highAngularXLimit, angularYLimit, angularZLimit;
  JointDrive angularXDrive;
  JointDrive angularYZDrive;
  Quaternion targetRotation{1, 0, 0, 0};  // raw components, normalised by the solver
  bool configuredInWorldSpace = false;

  static void Reflect(TypeBuilder<ConfigurableJoint>& t);

 protected:
  physics::JointFrameDesc Frame() const override;
  physics::JointSettings Settings() const override;
};

class FixedJoint : public Joint {
  RB_COMPONENT(FixedJoint)

 public:
  static void Reflect(TypeBuilder<FixedJoint>& t);

 protected:
  physics::JointSettings Settings() const override;
};

class HingeJoint : public Joint {
  RB_COMPONENT(HingeJoint)

 public:
  bool useLimits = false;
  JointLimits limits;
  static void Reflect(TypeBuilder<HingeJoint>& t);

 protected:
  physics::JointSettings Settings() const override;
};

// Settings of the level's physics world, read when the level loads.
class PhysicsSettings : public Component {
  RB_COMPONENT(PhysicsSettings)

 public:
  // Contact friction as two rows per point held within one circle
  // (physics::ContactFriction::Cone); off: one row along the slip.
  bool frictionCone = false;
  void Awake() override;
  // The scene's physics world outlives the level: the next level loaded
  // without settings of its own gets the default friction back.
  void OnDestroy() override;
  static void Reflect(TypeBuilder<PhysicsSettings>& t);
};

class Physics {
 public:
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
};

// The scene's physics: one World, stepped once per engine fixed step.
class PhysicsSystem : public SceneSystem {
 public:
  explicit PhysicsSystem(Scene& scene);
  ~PhysicsSystem() override;

  physics::World& world() { return world_; }
  void FixedStep(float dt) override;
  void OnObjectActiveChanged(GameObject& o, bool active) override;

  void Register(Rigidbody* rb);
  void Register(Collider* c);
  void Register(Joint* j);
  void Unregister(Rigidbody* rb);
  void Unregister(Collider* c);
  void Unregister(Joint* j);
  physics::Body* EnsureBody(Rigidbody* rb);
  void ShapesChanged() { dirtyShapes_ = true; }

 private:
  void CreatePending();
  void RebuildShapes(Rigidbody* rb);
  void EnsureStatic(Collider* c);
  void EnsureJoint(Joint* j);
  void SyncBeforeStep();
  void WriteBack();
  void Deliver();

  Scene& scene_;
  physics::World world_;
  std::vector<Rigidbody*> bodies_;  // registration (creation) order
  std::vector<Collider*> colliders_;
  std::vector<Joint*> joints_;
  bool dirtyShapes_ = true;
  struct Written {
    Vector3 p;
    Quaternion q;
  };
  std::vector<std::pair<Rigidbody*, Written>> written_;  // bodies in write-back order
  std::vector<physics::ContactEvent> deliverBuffer_;  // Deliver's copy of the events, reused
  std::vector<std::pair<Handle<Collider>, Handle<Collider>>> deliverParties_;  // their colliders, reused
  std::vector<ContactPoint> contactRoom_;  // a delivered Collision's contact list, reused
};

}  // namespace rb
