// Physics components and the scene system that runs the World for them.
#include "engine/physics/PhysicsComponents.h"

#include <algorithm>

#include "engine/Engine.h"

namespace rb {

namespace {

// Expects the component to sit on an object inside a scene, since neither pointer is checked;
// tear-down paths go through FindSystemOf instead.
PhysicsSystem& SystemOf(const Component& c) { return c.gameObject()->scene()->System<PhysicsSystem>(); }
// For tear-down paths: never creates the system.
PhysicsSystem* FindSystemOf(const Component& c) {
  Scene* scene = c.gameObject() ? c.gameObject()->scene() : nullptr;
  return scene ? scene->FindSystem<PhysicsSystem>() : nullptr;
}

// Counts the ancestors by walking up the parent links: a root object gives 0, its grandchild 2.
// WriteBack sorts by this number.
int Depth(const GameObject* o) {
  int d = 0;
  for (const GameObject* p = o->parent(); p; p = p->parent()) ++d;
  return d;
}

// Compares exactly, with no tolerance, so the smallest edit counts as a change. The key takes part
// too: two colliders with equal dimensions still give different shapes.
bool SameShape(const physics::ShapeDesc& a, const physics::ShapeDesc& b) {
  auto mat = [](const physics::ShapeDesc& s) {
    // A missing material becomes the pair (-1, -1), so that gaining or losing a material shows up
    // as a difference.
    return s.material ? std::make_pair(s.material->friction, s.material->bounciness) : std::make_pair(-1.0f, -1.0f);
  };
  return a.type == b.type && a.halfExtents == b.halfExtents && a.radius == b.radius && a.height == b.height &&
         a.direction == b.direction && a.position == b.position && a.rotation == b.rotation &&
         a.trigger == b.trigger && a.key == b.key && mat(a) == mat(b);
}

// Keeps dimensions positive when an object is mirrored by a negative scale.
Vector3 Abs(const Vector3& v) { return Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// Fills in what all collider kinds share. The position is the scaled centre in the collider's own
// axes; for a collider on a rigid body, ShapesFor then moves it into the body's frame.
physics::ShapeDesc BaseShape(const Collider& c, const Vector3& scale) {
  physics::ShapeDesc s;
  s.position = c.center * scale;
  s.trigger = c.isTrigger;
  // Of the two friction values only dynamicFriction is handed on. Without a material the field is
  // left as ShapeDesc made it.
  if (c.material) s.material = physics::Material{c.material->dynamicFriction, c.material->bounciness};
  // The collider's address identifies the shape from here on: SyncBeforeStep and Deliver cast it
  // back to a Collider, so it must be stored as a Collider pointer.
  s.key = &c;
  return s;
}

}  // namespace

// ---------------------------------------------------------------- Rigidbody

physics::Body* Rigidbody::body() { return SystemOf(*this).EnsureBody(this); }
// Reading does not create the physics body; until there is one the velocity reads as zero. The
// setters go through body(), which creates it.
Vector3 Rigidbody::velocity() const { return body_ ? body_->velocity() : Vector3(0, 0, 0); }
void Rigidbody::SetVelocity(const Vector3& v) { body()->SetVelocity(v); }
Vector3 Rigidbody::angularVelocity() const { return body_ ? body_->angularVelocity() : Vector3(0, 0, 0); }
void Rigidbody::SetAngularVelocity(const Vector3& w) { body()->SetAngularVelocity(w); }
// Before the body exists the transform is the only holder of the pose.
Vector3 Rigidbody::position() const { return body_ ? body_->position() : transform().position(); }
Quaternion Rigidbody::rotation() const { return body_ ? body_->rotation() : transform().rotation(); }
// The transform is set first, so a body that body() has to create here already starts at the new
// place. Setting only the body would not last: the next SyncBeforeStep compares the transform with
// the last written pose, not with the body.
void Rigidbody::SetPosition(const Vector3& p) {
  transform().SetPosition(p);
  body()->SetPosition(p);
}
void Rigidbody::SetRotation(const Quaternion& q) {
  transform().SetRotation(q);
  body()->SetRotation(q);
}
// The centre of mass comes from the physics body, which may have to be created first; hence the
// const_cast in a method that is const to its callers.
Vector3 Rigidbody::worldCenterOfMass() const {
  return const_cast<Rigidbody*>(this)->body()->worldCenterOfMass();
}
// A component without a body yet counts as awake.
bool Rigidbody::IsSleeping() const { return body_ && body_->sleeping(); }
void Rigidbody::WakeUp() { body()->WakeUp(); }
void Rigidbody::AddForce(const Vector3& f, ForceMode mode) { body()->AddForce(f, mode); }
void Rigidbody::AddForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
  body()->AddForceAtPosition(f, p, mode);
}
void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) { body()->AddTorque(t, mode); }
// Only puts the component on the system's list. The physics body follows on first use or in the
// next SyncBeforeStep, whichever comes first.
void Rigidbody::Awake() { SystemOf(*this).Register(this); }
void Rigidbody::OnDestroy() {
  if (PhysicsSystem* s = FindSystemOf(*this)) s->Unregister(this);
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass);
  t.Field("drag", &Rigidbody::drag);
  t.Field("angularDrag", &Rigidbody::angularDrag);
  t.Field("sleepThreshold", &Rigidbody::sleepThreshold)
      .Help("Metres per second below which the body may sleep once everything it touches is as slow; 0 never sleeps");
  t.Field("restDrag", &Rigidbody::restDrag)
      .Help("Drag per second on the body's motion while it is slower than restDragSpeed (a slow tip or creep); 0 is none");
  t.Field("restDragSpeed", &Rigidbody::restDragSpeed)
      .Help("Metres per second below which restDrag acts (turning: the same speed 0.2 m from the centre of mass)");
  t.Field("useGravity", &Rigidbody::useGravity);
  t.Field("isKinematic", &Rigidbody::isKinematic);
  t.Field("collisionDetectionMode", &Rigidbody::collisionDetectionMode);
  t.Field("constraints", &Rigidbody::constraints);
}

// ---------------------------------------------------------------- settings

void PhysicsSettings::Awake() {
  // The flag is read here, once, and not compared again before each step as the Rigidbody fields
  // are.
  SystemOf(*this).world().SetContactFriction(frictionCone ? physics::ContactFriction::Cone
                                                          : physics::ContactFriction::Row);
}

void PhysicsSettings::OnDestroy() { SystemOf(*this).world().SetContactFriction(physics::ContactFriction::Row); }

void PhysicsSettings::Reflect(TypeBuilder<PhysicsSettings>& t) {
  t.Field("frictionCone", &PhysicsSettings::frictionCone)
      .Help("Contact friction in two rows per point held within one circle of friction x normal force, none on a "
            "point that no longer pushes; off: one row along the slip");
}

// ---------------------------------------------------------------- colliders

Rigidbody* Collider::attachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }
void Collider::Awake() { SystemOf(*this).Register(this); }
// Only raises a flag; the next SyncBeforeStep gathers the shapes again, so switching many
// colliders in one frame costs one rebuild.
void Collider::OnEnable() { SystemOf(*this).ShapesChanged(); }
void Collider::OnDisable() {
  if (PhysicsSystem* s = FindSystemOf(*this)) s->ShapesChanged();
}
void Collider::OnDestroy() {
  if (PhysicsSystem* s = FindSystemOf(*this)) s->Unregister(this);
}
void Collider::Reflect(TypeBuilder<Collider>& t) {
  t.Field("isTrigger", &Collider::isTrigger);
  t.Field("material", &Collider::material);
  t.Field("center", &Collider::center);
}

physics::ShapeDesc BoxCollider::Shape(const Vector3& scale) const {
  physics::ShapeDesc s = BaseShape(*this, scale);
  s.type = physics::ShapeType::Box;
  // The size is a full edge length and the shape wants half of it: size (2, 1, 1) at scale (-2, 1,
  // 1) gives (4, 1, 1), then half extents (2, 0.5, 0.5).
  s.halfExtents = Abs(size * scale) * 0.5f;
  return s;
}
void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  t.Base<Collider>();
  t.Field("size", &BoxCollider::size);
}

physics::ShapeDesc SphereCollider::Shape(const Vector3& scale) const {
  physics::ShapeDesc s = BaseShape(*this, scale);
  s.type = physics::ShapeType::Sphere;
  const Vector3 a = Abs(scale);
  // A sphere cannot be stretched, so the largest axis scale decides: radius 0.5 at scale (1, 3, 2)
  // gives 1.5.
  s.radius = radius * std::max({a.x, a.y, a.z});
  return s;
}
void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>();
  t.Field("radius", &SphereCollider::radius);
}

physics::ShapeDesc CapsuleCollider::Shape(const Vector3& scale) const {
  physics::ShapeDesc s = BaseShape(*this, scale);
  s.type = physics::ShapeType::Capsule;
  const Vector3 a = Abs(scale);
  // Also keeps the index into the scale within 0 to 2: a direction of 7 from scene data reads as
  // 2, the Z axis.
  const int d = std::clamp(direction, 0, 2);
  const float along = a[d];
  // The remainder picks the two axes other than d: for d = 1 they are 2 and 0. The larger one
  // scales the radius, so the cross-section stays round.
  const float across = std::max(a[(d + 1) % 3], a[(d + 2) % 3]);
  s.direction = d;
  s.radius = radius * across;
  // The height is never less than the two round ends together. Radius 0.5 and height 2 along Y at
  // scale (3, 1, 1) give radius 1.5 and height max(2, 3) = 3, which is just a sphere.
  s.height = std::max(height * along, 2 * s.radius);
  return s;
}
void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>();
  t.Field("radius", &CapsuleCollider::radius);
  t.Field("height", &CapsuleCollider::height);
  t.Field("direction", &CapsuleCollider::direction);
}

// ---------------------------------------------------------------- joints

void Joint::Awake() { SystemOf(*this).Register(this); }
void Joint::OnDestroy() {
  if (PhysicsSystem* s = FindSystemOf(*this)) s->Unregister(this);
}
void Joint::Reflect(TypeBuilder<Joint>& t) {
  t.Field("connectedBody", &Joint::connectedBody);
  t.Field("anchor", &Joint::anchor);
  t.Field("axis", &Joint::axis);
  t.Field("breakForce", &Joint::breakForce);
  t.Field("enableCollision", &Joint::enableCollision);
}

physics::JointFrameDesc Joint::Frame() const {
  physics::JointFrameDesc f;
  const Rigidbody* other = connectedBody;
  // Reads the other side's body as it is now, without creating it. EnsureJoint therefore calls
  // EnsureBody on the connected body before it asks for the frame.
  f.connectedBody = other ? other->body_ : nullptr;
  // The anchor is given in the object's local units; scaling it keeps it at the same spot of a
  // scaled object.
  f.anchor = anchor * transform().lossyScale();
  f.axis = axis;
  // Picks a second axis that cannot be parallel to the first. The default axis (1, 0, 0) has y = 0
  // and gets Y; an axis within about 26 degrees of Y, where the normalized y reaches 0.9, gets Z.
  f.secondaryAxis = std::fabs(Normalized(axis).y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
  f.enableCollision = enableCollision;
  return f;
}

physics::JointFrameDesc ConfigurableJoint::Frame() const {
  // Starts from the common frame and replaces the second axis that was picked there with the one
  // set on this joint.
  physics::JointFrameDesc f = Joint::Frame();
  f.secondaryAxis = secondaryAxis;
  f.configuredInWorldSpace = configuredInWorldSpace;
  return f;
}

physics::JointSettings ConfigurableJoint::Settings() const {
  physics::JointSettings s;
  // A number outside the enumeration (scene data is not checked against it) reads as the nearest motion.
  auto motion = [](physics::JointMotion m) {
    // For example 5 becomes 2 (free) and -1 becomes 0 (locked).
    return static_cast<physics::JointMotion>(std::clamp(static_cast<int>(m), 0, 2));
  };
  s.xMotion = motion(xMotion);
  s.yMotion = motion(yMotion);
  s.zMotion = motion(zMotion);
  s.angularXMotion = motion(angularXMotion);
  s.angularYMotion = motion(angularYMotion);
  s.angularZMotion = motion(angularZMotion);
  s.linearLimit = linearLimit.limit;
  s.lowAngularXLimit = lowAngularXLimit.limit;
  s.highAngularXLimit = highAngularXLimit.limit;
  s.angularYLimit = angularYLimit.limit;
  s.angularZLimit = angularZLimit.limit;
  s.angularXDrive = angularXDrive;
  s.angularYZDrive = angularYZDrive;
  s.targetRotation = targetRotation;
  s.breakForce = breakForce;
  return s;
}

void ConfigurableJoint::Reflect(TypeBuilder<ConfigurableJoint>& t) {
  t.Base<Joint>();
  t.Field("secondaryAxis", &ConfigurableJoint::secondaryAxis);
  t.Field("xMotion", &ConfigurableJoint::xMotion);
  t.Field("yMotion", &ConfigurableJoint::yMotion);
  t.Field("zMotion", &ConfigurableJoint::zMotion);
  t.Field("angularXMotion", &ConfigurableJoint::angularXMotion);
  t.Field("angularYMotion", &ConfigurableJoint::angularYMotion);
  t.Field("angularZMotion", &ConfigurableJoint::angularZMotion);
  t.Field("linearLimit", &ConfigurableJoint::linearLimit);
  t.Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit);
  t.Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit);
  t.Field("angularYLimit", &ConfigurableJoint::angularYLimit);
  t.Field("angularZLimit", &ConfigurableJoint::angularZLimit);
  t.Field("angularXDrive", &ConfigurableJoint::angularXDrive);
  t.Field("angularYZDrive", &ConfigurableJoint::angularYZDrive);
  t.Field("targetRotation", &ConfigurableJoint::targetRotation);
  t.Field("configuredInWorldSpace", &ConfigurableJoint::configuredInWorldSpace);
}

// Fixed and hinge joints are expressed in the same JointSettings as a configurable joint, so
// EnsureJoint handles all kinds alike.
physics::JointSettings FixedJoint::Settings() const { return physics::FixedJointSettings(breakForce); }
void FixedJoint::Reflect(TypeBuilder<FixedJoint>& t) { t.Base<Joint>(); }

physics::JointSettings HingeJoint::Settings() const {
  return physics::HingeJointSettings(useLimits, limits.min, limits.max, breakForce);
}
void HingeJoint::Reflect(TypeBuilder<HingeJoint>& t) {
  t.Base<Joint>();
  t.Field("useLimits", &HingeJoint::useLimits);
  t.Field("limits", &HingeJoint::limits);
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  // A missing collider makes the call do nothing. The pair is recorded in the world of the first
  // collider's scene.
  if (!a || !b) return;
  SystemOf(*a).world().IgnoreCollision(a, b, ignore);
}

// ---------------------------------------------------------------- system

PhysicsSystem::PhysicsSystem(Scene& scene) : scene_(scene) {}
// The world goes away with this object, so components that are still alive must not keep pointers
// into it. This body runs before the members are destroyed, while the lists are still usable.
PhysicsSystem::~PhysicsSystem() {
  for (Joint* j : joints_) j->joint_ = nullptr;
  for (Rigidbody* rb : bodies_) rb->body_ = nullptr;
  for (Collider* c : colliders_) c->staticBody_ = nullptr;
}

// A new rigid body can take over colliders that were static or belonged to a body further up, so
// the shapes of all bodies are gathered again.
void PhysicsSystem::Register(Rigidbody* rb) {
  bodies_.push_back(rb);
  dirtyShapes_ = true;
}
void PhysicsSystem::Register(Collider* c) {
  colliders_.push_back(c);
  dirtyShapes_ = true;
}
// Joints carry no shapes, so the shape flag stays as it is.
void PhysicsSystem::Register(Joint* j) { joints_.push_back(j); }

void PhysicsSystem::Unregister(Joint* j) {
  if (j->joint_) world_.DestroyJoint(j->joint_);
  j->joint_ = nullptr;
  joints_.erase(std::remove(joints_.begin(), joints_.end(), j), joints_.end());
}
void PhysicsSystem::Unregister(Rigidbody* rb) {
  // Joints made for this body go with its physics body; joints connected to it
  // hang on the world from now on (their handle reads none once it is released).
  for (Joint* j : joints_)
    if (j->joint_ && j->createdFor_ == rb) world_.DestroyJoint(j->joint_), j->joint_ = nullptr;
  // The joints made for this body were destroyed just above, while it still existed.
  if (rb->body_) world_.DestroyBody(rb->body_);
  rb->body_ = nullptr;
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), rb), bodies_.end());
  // SyncBeforeStep dereferences the body of each entry here without a check, so an entry must not
  // outlive the physics body.
  written_.erase(std::remove_if(written_.begin(), written_.end(), [&](const auto& w) { return w.first == rb; }),
                 written_.end());
  // Colliders that belonged to this body now fall to a rigid body further up, or become static.
  dirtyShapes_ = true;
}
void PhysicsSystem::Unregister(Collider* c) {
  // The collider's address has served as a shape key; the world is told to drop it before the
  // collider is gone.
  world_.ForgetShape(c);
  if (c->staticBody_) world_.DestroyBody(c->staticBody_);
  c->staticBody_ = nullptr;
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
  // A rigid body may still list a shape keyed by this collider. The flag sends the next sync down
  // the branch that rebuilds the lists, instead of the one that dereferences the keys.
  dirtyShapes_ = true;
}

// Gathers the enabled, active colliders whose nearest rigid body is rb and expresses them in that
// body's frame. The result follows the order of the collider list, which lets SyncBeforeStep
// compare old and new shapes index by index.
static std::vector<physics::ShapeDesc> ShapesFor(Rigidbody* rb, const std::vector<Collider*>& colliders) {
  std::vector<physics::ShapeDesc> shapes;
  const Transform& bt = rb->transform();
  const Vector3 bp = bt.position();
  const Quaternion inv = Inverse(bt.rotation());
  for (Collider* c : colliders) {
    if (!c->enabled() || c->attachedRigidbody() != rb || !c->gameObject()->activeInHierarchy()) continue;
    const Transform& ct = c->transform();
    physics::ShapeDesc s = c->Shape(ct.lossyScale());
    const Quaternion local = inv * ct.rotation();
    // First the collider's offset from the body, then its scaled centre turned into the body's
    // axes. With no rotation, a body at x = 10, a collider at x = 12 and centre 1 at scale 2 give
    // 2 + 2 = 4. Lengths stay in world units: the body's own scale is not divided out.
    s.position = inv * (ct.position() - bp) + local * s.position;
    s.rotation = local;
    shapes.push_back(s);
  }
  return shapes;
}

// Creates the physics body from the component's current fields and transform, at most once while
// body_ is set. Each body created here also gets its entry in written_, which WriteBack and the
// teleport check rely on.
physics::Body* PhysicsSystem::EnsureBody(Rigidbody* rb) {
  if (rb->body_) return rb->body_;
  physics::BodyDesc d;
  const Transform& t = rb->transform();
  d.position = t.position();
  d.rotation = t.rotation();
  d.mass = rb->mass;
  d.kinematic = rb->isKinematic;
  d.useGravity = rb->useGravity;
  d.constraints = rb->constraints;
  // A number outside 0 to 3 is moved to the nearest end before the cast: 9 reads as 3.
  d.collisionDetectionMode = static_cast<physics::CollisionDetectionMode>(std::clamp(rb->collisionDetectionMode, 0, 3));
  d.drag = rb->drag;
  d.angularDrag = rb->angularDrag;
  d.sleepThreshold = rb->sleepThreshold;
  d.restDrag = rb->restDrag;
  d.restSpeed = rb->restDragSpeed;
  d.shapes = ShapesFor(rb, colliders_);
  d.user = rb;
  rb->body_ = world_.CreateBody(d);
  rb->body_->SetEnabled(rb->gameObject()->activeInHierarchy() && rb->enabled());
  // Records the starting pose as already written, so the next sync does not take a new body for
  // one that the game has moved.
  written_.push_back({rb, {d.position, d.rotation}});
  return rb->body_;
}

// Gives each collider without a rigid body a static body of its own, and takes that away once a
// rigid body claims the collider.
void PhysicsSystem::EnsureStatic(Collider* c) {
  const bool wanted = !c->attachedRigidbody();
  if (!wanted) {
    // The collider has come under a rigid body, by re-parenting or a new component. ShapesFor now
    // supplies its shape, and keeping the static body would make it collide twice.
    if (c->staticBody_) world_.DestroyBody(c->staticBody_), c->staticBody_ = nullptr;
    return;
  }
  const Transform& t = c->transform();
  // Checked every step: the vector is only made when the shape really changed.
  const physics::ShapeDesc shape = c->Shape(t.lossyScale());
  if (c->staticBody_) {
    // A static body holds exactly one shape, created below, so index 0 is valid. The shape needs
    // no conversion as in ShapesFor, since the body takes the collider's own pose.
    if (!SameShape(c->staticBody_->shapes()[0], shape)) c->staticBody_->SetShapes({shape});
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    if (c->staticBody_->position() != p || c->staticBody_->rotation() != q) c->staticBody_->SetPose(p, q);
  } else {
    physics::BodyDesc d;
    d.isStatic = true;
    d.position = t.position();
    d.rotation = t.rotation();
    d.shapes = {shape};
    c->staticBody_ = world_.CreateBody(d);
  }
  // A disabled or inactive collider keeps its static body, switched off, whereas ShapesFor leaves
  // such a collider out of a rigid body's list.
  c->staticBody_->SetEnabled(c->enabled() && c->gameObject()->activeInHierarchy());
}

void PhysicsSystem::EnsureJoint(Joint* j) {
  Rigidbody* own = j->GetComponent<Rigidbody>();
  if (!own || !j->enabled() || !j->gameObject()->activeInHierarchy()) return;
  // Both bodies must exist before the frame is taken: Frame reads the connected body's body_ and
  // CreateJoint needs this one's.
  EnsureBody(own);
  // A connected body being destroyed (its physics body already gone) gets no new one.
  if (Rigidbody* other = j->connectedBody; other && !other->destroyRequested()) EnsureBody(other);
  const physics::JointFrameDesc frame = j->Frame();
  // A joint is tied to the body it was created on, so a replaced Rigidbody on the object means a
  // new joint rather than an update.
  if (!j->joint_ || j->createdFor_ != own) {
    if (j->joint_) world_.DestroyJoint(j->joint_);
    j->joint_ = world_.CreateJoint(own->body_, frame, j->Settings(), j);
    j->createdFor_ = own;
    // The new joint was given the current frame and settings, so there is nothing left to compare.
    return;
  }
  // The frame is set again only when some part of it differs, while the settings below are copied
  // on every step.
  const physics::JointFrameDesc& f = j->joint_->frame();
  if (f.connectedBody != frame.connectedBody || f.anchor != frame.anchor || f.axis != frame.axis ||
      f.secondaryAxis != frame.secondaryAxis || f.configuredInWorldSpace != frame.configuredInWorldSpace ||
      f.enableCollision != frame.enableCollision)
    j->joint_->SetFrame(frame);
  // A broken joint keeps the settings it broke with; Deliver destroys its component.
  if (!j->joint_->broken()) j->joint_->settings() = j->Settings();
}

// Brings the world up to date with the components before a step. Rigid bodies come first, then
// poses moved by the game, then static colliders; joints come last because their frames refer to
// the bodies.
void PhysicsSystem::SyncBeforeStep() {
  for (Rigidbody* rb : bodies_) {
    physics::Body* b = EnsureBody(rb);
    if (dirtyShapes_) {
      std::vector<physics::ShapeDesc> shapes = ShapesFor(rb, colliders_);
      const auto& now = b->shapes();
      bool same = shapes.size() == now.size();
      // Stops at the first difference. Both lists have the same length when the loop runs, so the
      // index is valid in each.
      for (size_t i = 0; same && i < shapes.size(); ++i) same = SameShape(shapes[i], now[i]);
      if (!same) b->SetShapes(shapes);
    } else {
      // Collider flags the game switches at run time.
      bool changed = false;
      for (const physics::ShapeDesc& s : b->shapes()) {
        // The key can be dereferenced here because a destroyed collider sets dirtyShapes_, which
        // leads to the other branch.
        const auto* c = static_cast<const Collider*>(s.key);
        if (!c) continue;
        changed = changed || c->isTrigger != s.trigger || c->material.has_value() != s.material.has_value() ||
                  (c->material && (s.material->friction != c->material->dynamicFriction ||
                                   s.material->bounciness != c->material->bounciness));
      }
      if (changed) b->SetShapes(ShapesFor(rb, colliders_));
    }
    // From here on each field is compared with the body's value, so a setter is called only for
    // what the game has changed.
    if (b->mass() != rb->mass) b->SetMass(rb->mass);
    if (b->useGravity() != rb->useGravity) b->SetUseGravity(rb->useGravity);
    if (b->isKinematic() != rb->isKinematic) b->SetKinematic(rb->isKinematic);
    if (b->constraints() != rb->constraints) b->SetConstraints(rb->constraints);
    const auto mode = static_cast<physics::CollisionDetectionMode>(std::clamp(rb->collisionDetectionMode, 0, 3));
    if (b->collisionDetectionMode() != mode) b->SetCollisionDetectionMode(mode);
    if (b->drag() != rb->drag || b->angularDrag() != rb->angularDrag) b->SetDrag(rb->drag, rb->angularDrag);
    if (b->sleepThreshold() != rb->sleepThreshold) b->SetSleepThreshold(rb->sleepThreshold);
    if (b->restDrag() != rb->restDrag || b->restSpeed() != rb->restDragSpeed) b->SetRestDrag(rb->restDrag, rb->restDragSpeed);
  }
  // A transform moved by the game since the last write-back teleports its body.
  for (auto& [rb, w] : written_) {
    const Transform& t = rb->transform();
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    // The exact comparison works because w holds the pose as read back from the transform. Moving
    // a parent object counts as well, since these are world poses.
    if (p != w.p || q != w.q) rb->body_->SetPose(p, q);
  }
  for (Collider* c : colliders_) EnsureStatic(c);
  // Cleared only after every rigid body has been through the loop above, since they all read the
  // flag.
  dirtyShapes_ = false;
  for (Joint* j : joints_) EnsureJoint(j);
}

void PhysicsSystem::WriteBack() {
  // Parents before children: a child's world pose is only right once its parent's
  // is. Sorted every step, since the game re-parents bodies (a gripped weapon).
  // An insertion sort: stable like std::stable_sort (same order), but without its
  // temporary buffer, and linear on the list that is almost always sorted already.
  for (size_t i = 1; i < written_.size(); ++i) {
    // With depths 0, 2, 1 the last entry has depth 1: j steps back past the 2 and stops at index
    // 1, and the rotation gives 0, 1, 2. The strict comparison leaves entries of equal depth in
    // their order.
    const int depth = Depth(written_[i].first->gameObject());
    size_t j = i;
    while (j > 0 && depth < Depth(written_[j - 1].first->gameObject())) --j;
    if (j != i) std::rotate(written_.begin() + static_cast<std::ptrdiff_t>(j),
                            written_.begin() + static_cast<std::ptrdiff_t>(i),
                            written_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  for (auto& [rb, w] : written_) {
    physics::Body* b = rb->body_;
    // The transform of a switched-off body is left to the game. Its recorded pose stays too, so a
    // move made meanwhile reaches the body in the next sync.
    if (!b || !b->enabled()) continue;
    w.p = b->position();
    w.q = b->rotation();
    rb->transform().SetPositionAndRotation(w.p, w.q);
    // Read back what the transform holds (parents may round it differently).
    w.p = rb->transform().position();
    // Without this, a rounding difference would look like a move by the game in the next
    // SyncBeforeStep and teleport the body.
    w.q = rb->transform().rotation();
  }
}

void PhysicsSystem::Deliver() {
  // The user pointer is the component that EnsureJoint passed to CreateJoint. Destroying the
  // component leads through its OnDestroy to Unregister, which removes the physics joint.
  for (physics::Joint* broken : world_.brokenJoints()) {
    if (auto* j = static_cast<Joint*>(broken->user())) scene_.Destroy(j);
  }
  // A copy, since handlers may change the world; kept between steps so its room is
  // reused (taken out of the member while in use, so a nested delivery starts empty).
  std::vector<physics::ContactEvent> events = std::move(deliverBuffer_);
  events.assign(world_.contactEvents().begin(), world_.contactEvents().end());
  // The colliders of every report by handle, taken before any handler runs: a
  // handler may destroy an object at once (Scene::DestroyImmediate), and the
  // reports after it may name its colliders.
  std::vector<std::pair<Handle<Collider>, Handle<Collider>>> parties = std::move(deliverParties_);
  // The list comes back from the previous delivery still filled; clearing drops the old handles
  // but keeps the room.
  parties.clear();
  for (const physics::ContactEvent& e : events)
    parties.emplace_back(static_cast<Collider*>(const_cast<void*>(e.shapeA)),
                         static_cast<Collider*>(const_cast<void*>(e.shapeB)));
  for (size_t i = 0; i < events.size(); ++i) {
    const physics::ContactEvent& e = events[i];
    const auto& [refA, refB] = parties[i];
    // Both sides must name a collider, as each is told about the other.
    if (refA.empty() || refB.empty()) continue;
    // Tells one side about the other. It is called twice per report, and the handles are resolved
    // anew each time, because the first side's handlers may have destroyed either collider.
    auto send = [&](const Handle<Collider>& selfRef, const Handle<Collider>& otherRef, const Vector3& normal,
                    const Vector3& relVel) {
      Collider* self = selfRef;
      Collider* other = otherRef;
      if (!self || !other) return;  // destroyed by an earlier handler
      Collision c;
      // The contact list's room is kept between reports (taken out while in use,
      // so a nested delivery starts with its own).
      c.contacts = std::move(contactRoom_);
      c.contacts.clear();
      // These fields describe the other party, not the receiver.
      c.gameObject = other->gameObject();
      c.collider = other;
      c.rigidbody = other->attachedRigidbody();
      c.transform = &other->transform();
      c.relativeVelocity = relVel;
      ContactPoint p;
      p.point = e.point;
      p.normal = normal;
      p.thisCollider = self;
      p.otherCollider = other;
      c.contacts.push_back(p);
      GameObject* own = self->gameObject();
      // The body is looked up before the handlers run and held by handle, so that it reads as none
      // if they destroy it.
      const Handle<Rigidbody> body = self->attachedRigidbody();
      own->SendCollisionEnter(c);
      // The body's object hears it too, if the first handlers left both sides standing.
      Rigidbody* rb = body;
      // When the body sits on the collider's own object, that object has already been told, and a
      // second call would report the same contact twice.
      if (rb && rb->gameObject() != own && selfRef && otherRef) rb->gameObject()->SendCollisionEnter(c);
      contactRoom_ = std::move(c.contacts);
    };
    // The two sides get opposite signs. With normal (0, 1, 0) and relative velocity (0, -3, 0),
    // side A receives (0, 1, 0) and (0, 3, 0), side B (0, -1, 0) and (0, -3, 0).
    send(refA, refB, e.normal, -e.relativeVelocity);
    send(refB, refA, -e.normal, e.relativeVelocity);
  }
  events.clear();
  deliverBuffer_ = std::move(events);
  deliverParties_ = std::move(parties);
}

// Events go out last, so handlers see transforms that already hold the new poses. What they change
// in components or transforms is picked up by the next step's sync.
void PhysicsSystem::FixedStep(float dt) {
  SyncBeforeStep();
  world_.Step(dt);
  WriteBack();
  Deliver();
}

// Switches the rigid body on this object at once. Static colliders follow in the next sync, where
// EnsureStatic reads the active state, and the flag makes ShapesFor filter the colliders of rigid
// bodies again.
void PhysicsSystem::OnObjectActiveChanged(GameObject& o, bool active) {
  for (Rigidbody* rb : bodies_)
    if (rb->gameObject() == &o && rb->body_) rb->body_->SetEnabled(active && rb->enabled());
  dirtyShapes_ = true;
}

}  // namespace rb
