// Direct solve of each tree of jointed bodies (see internal/JointTree.h).
//
// Notation of the elimination: every node (a body or a joint) carries the
// diagonal block D of the system; a body's is positive (its mass plus what its
// eliminated joints add), a joint's negative (minus its softness minus what its
// eliminated bodies add), so each node keeps E = D (body) or E = -D (joint),
// both positive definite, and its Cholesky factor. Eliminating node i into its
// parent p:  G_i = D_i^-1 H_ip,  D_p -= H_ip^T G_i,  b_p -= G_i^T b_i;  then from
// the root down  x_i = D_i^-1 b_i - G_i x_p.  H between a joint and one of its
// bodies is -J (the joint's rows on that body).
#include "engine/physics/internal/JointTree.h"

#include <cmath>

#include "engine/physics/internal/JointConstraint.h"

namespace rb {

namespace physics {

namespace {

// The part of a hard row's position correction (its bias velocity, m/s or rad/s)
// kept in the velocity solve when the position pass is on. Small errors are
// then corrected where the contacts and friction see it: with all of it in the
// position pass, which moves bodies past friction, the test ragdoll's feet
// crept and it drifted 15 cm in 30 s standing still.
constexpr double kBiasKept = 0.1;

// Softness given to a contact row in the block, as a share of its own effective
// mass's inverse: a contact with a static body is a leaf of the tree, and a leaf
// with no softness at all cannot be eliminated. At a thousandth it holds as hard
// as the iterations make it.
//
// Only the contacts' normal rows join the block. With the friction rows in it as
// well (bounded by the normal impulse, the same active set) the test ragdoll stood
// at 1-2 substeps, but a light body whose points lay nearly on a line spun up (50-
// 130 rad/s per solve) and some fights blew up; friction stays with the iterations.
constexpr double kContactSoftness = 1e-3;

// In-place Cholesky factor (lower triangle) of an n x n row-major matrix; -1, or
// the first pivot where it is not safely positive definite.
int Cholesky(double* a, int n) {
  double scale = 0;
  for (int i = 0; i < n; ++i) scale = std::fmax(scale, std::fabs(a[i * n + i]));
  const double floor = 1e-12 * scale;
  for (int j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (int k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
    if (!(d > floor)) return j;
    d = std::sqrt(d);
    a[j * n + j] = d;
    for (int i = j + 1; i < n; ++i) {
      double s = a[i * n + j];
      for (int k = 0; k < j; ++k) s -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = s / d;
    }
  }
  return -1;
}

// The inverse of L L^T from its factor: L^-1 by substitution, then L^-T L^-1
// (symmetric, one triangle computed).
void InvertFromCholesky(const double* l, int n, double* inv) {
  double li[12 * 12];
  for (int i = 0; i < n; ++i) {
    li[i * n + i] = 1 / l[i * n + i];
    for (int j = 0; j < i; ++j) {
      double s = 0;
      for (int k = j; k < i; ++k) s -= l[i * n + k] * li[k * n + j];
      li[i * n + j] = s * li[i * n + i];
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0;
      for (int k = i; k < n; ++k) s += li[k * n + i] * li[k * n + j];
      inv[i * n + j] = s;
      inv[j * n + i] = s;
    }
}

bool Invert3(const btMatrix3x3& m, double out[9]) {
  double a[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r * 3 + c] = m[r][c];
  const double c00 = a[4] * a[8] - a[5] * a[7], c01 = a[5] * a[6] - a[3] * a[8], c02 = a[3] * a[7] - a[4] * a[6];
  const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
  if (!(std::fabs(det) > 1e-30)) return false;
  const double k = 1 / det;
  out[0] = c00 * k;
  out[1] = (a[2] * a[7] - a[1] * a[8]) * k;
  out[2] = (a[1] * a[5] - a[2] * a[4]) * k;
  out[3] = c01 * k;
  out[4] = (a[0] * a[8] - a[2] * a[6]) * k;
  out[5] = (a[2] * a[3] - a[0] * a[5]) * k;
  out[6] = c02 * k;
  out[7] = (a[1] * a[6] - a[0] * a[7]) * k;
  out[8] = (a[0] * a[4] - a[1] * a[3]) * k;
  return true;
}

inline double Dot6(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] + a[4] * b[4] + a[5] * b[5];
}

inline void Axpy6(double* y, double a, const double* x) {
  for (int k = 0; k < 6; ++k) y[k] += a * x[k];
}

bool ZeroOrOne(const btVector3& v) {
  for (int k = 0; k < 3; ++k)
    if (v[k] != 0 && v[k] != 1) return false;
  return true;
}

// J v of a row from the bodies' velocity changes so far.
double RowVelocity(const btAlignedObjectArray<btSolverBody>& bodies, const btSolverConstraint& c) {
  const btSolverBody& a = bodies[c.m_solverBodyIdA];
  const btSolverBody& b = bodies[c.m_solverBodyIdB];
  return double(c.m_contactNormal1.dot(a.m_deltaLinearVelocity)) +
         double(c.m_relpos1CrossNormal.dot(a.m_deltaAngularVelocity)) +
         double(c.m_contactNormal2.dot(b.m_deltaLinearVelocity)) +
         double(c.m_relpos2CrossNormal.dot(b.m_deltaAngularVelocity));
}

int Find(std::vector<int>& parent, int i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

}  // namespace

bool JointTreeSolver::Dynamic(const btSolverBody& b) const {
  return b.m_originalBody && b.m_originalBody->getInvMass() > 0;
}

void JointTreeSolver::ApplyImpulse(btSolverConstraint& c, btScalar impulse) const {
  btSolverBody& a = (*pools_.bodies)[c.m_solverBodyIdA];
  btSolverBody& b = (*pools_.bodies)[c.m_solverBodyIdB];
  if (a.m_originalBody) a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, impulse);
  if (b.m_originalBody) b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, impulse);
}

void JointTreeSolver::RowBlock(const Node& rowsNode, const Node& body, double* out) const {
  for (int r = 0; r < rowsNode.dim; ++r) {
    const btSolverConstraint& c = *rowsNode.rows[r].c;
    const bool sideA = c.m_solverBodyIdA == body.id;
    const btVector3& lin = sideA ? c.m_contactNormal1 : c.m_contactNormal2;
    const btVector3& ang = sideA ? c.m_relpos1CrossNormal : c.m_relpos2CrossNormal;
    for (int k = 0; k < 3; ++k) {
      out[r * 6 + k] = body.mask[k] ? double(lin[k]) : 0.0;
      out[r * 6 + 3 + k] = body.mask[3 + k] ? double(ang[k]) : 0.0;
    }
  }
}

void JointTreeSolver::Release(const Row& r) {
  if (r.kind == RowKind::Joint) r.c->m_overrideNumSolverIterations = iterations_;
  else contactTaken_[r.c - contactBase_] = 0;
}

void JointTreeSolver::RemoveRow(Node& n, int r) {
  Release(n.rows[r]);
  for (int s = r; s + 1 < n.dim; ++s) {
    n.rows[s] = n.rows[s + 1];
    n.x[s] = n.x[s + 1];
  }
  --n.dim;
}

void JointTreeSolver::Setup(const Pools& pools, int iterations, bool positionPass) {
  pools_ = pools;
  iterations_ = iterations;
  positionPass_ = positionPass;
  joints_.clear();
  nodes_.clear();
  trees_.clear();
  contactTaken_.clear();
  ++counters_.setups;
  btAlignedObjectArray<btSolverBody>& bodies = *pools.bodies;
  btConstraintArray& rows = *pools.joints;
  const int rowCount = rows.size();
  const int bodyCount = bodies.size();
  if (rowCount == 0) return;

  // A body takes part when the solver moves it and its rotation is either free
  // or frozen whole (a partly frozen rotation couples its axes in a way the
  // block would not match); -2 marks a body that moves but cannot take part.
  auto kind = [&](int id) {
    const btSolverBody& b = bodies[id];
    if (!Dynamic(b)) return -1;
    const btVector3& af = b.m_angularFactor;
    const bool whole = (af.x() == af.y() && af.y() == af.z()) && (af.x() == 0 || af.x() == 1);
    return whole && ZeroOrOne(b.m_linearFactor) ? id : -2;
  };

  parentOf_.resize(bodyCount);
  for (int i = 0; i < bodyCount; ++i) parentOf_[i] = i;
  for (int i = 0; i < rowCount;) {
    const void* owner = rows[i].m_originalContactPoint;
    int end = i + 1;
    while (end < rowCount && rows[end].m_originalContactPoint == owner) ++end;
    const auto* typed = static_cast<const btTypedConstraint*>(owner);
    if (typed && typed->getUserConstraintType() == JointConstraint::kUserType) {
      Joint j;
      j.first = i;
      j.count = end - i;
      j.bodyA = kind(rows[i].m_solverBodyIdA);
      j.bodyB = kind(rows[i].m_solverBodyIdB);
      bool take = j.bodyA != -2 && j.bodyB != -2 && (j.bodyA >= 0 || j.bodyB >= 0);
      if (take && j.bodyA >= 0 && j.bodyB >= 0) {
        // A joint between two bodies already in one tree closes a loop.
        const int ra = Find(parentOf_, j.bodyA), rb = Find(parentOf_, j.bodyB);
        if (ra == rb) take = false;
        else parentOf_[ra] = rb;
      }
      if (take) joints_.push_back(j);
    }
    i = end;
  }
  if (joints_.empty()) return;

  // Joints of each body, then the trees breadth first from the lowest body id.
  adjacencyStart_.assign(bodyCount + 1, 0);
  for (const Joint& j : joints_) {
    if (j.bodyA >= 0) ++adjacencyStart_[j.bodyA + 1];
    if (j.bodyB >= 0) ++adjacencyStart_[j.bodyB + 1];
  }
  for (int i = 0; i < bodyCount; ++i) adjacencyStart_[i + 1] += adjacencyStart_[i];
  adjacency_.resize(adjacencyStart_[bodyCount]);
  queue_.assign(adjacencyStart_.begin(), adjacencyStart_.end() - 1);  // fill cursors
  for (int k = 0; k < static_cast<int>(joints_.size()); ++k) {
    if (joints_[k].bodyA >= 0) adjacency_[queue_[joints_[k].bodyA]++] = k;
    if (joints_[k].bodyB >= 0) adjacency_[queue_[joints_[k].bodyB]++] = k;
  }

  // Contacts of a jointed body with a body the solver does not move (the
  // ground): each manifold's normal rows are one leaf of the tree. Contacts
  // between moving bodies stay with the iterations.
  contactStart_.assign(bodyCount + 1, 0);
  contactGroups_.clear();
  if (pools.contacts && pools.contacts->size() > 0) {
    btConstraintArray& contacts = *pools.contacts;
    const int n = contacts.size();
    contactBase_ = &contacts[0];
    contactTaken_.assign(n, 0);
    // (body, first, count) triples in pool order, then sorted into per-body lists.
    queue_.clear();
    for (int i = 0; i < n;) {
      const int a = contacts[i].m_solverBodyIdA, b = contacts[i].m_solverBodyIdB;
      int end = i + 1;
      while (end < n && contacts[end].m_solverBodyIdA == a && contacts[end].m_solverBodyIdB == b &&
             end - i < kMaxRows)
        ++end;
      const int ka = kind(a), kb = kind(b);
      const int body = ka >= 0 && kb == -1 ? a : (kb >= 0 && ka == -1 ? b : -1);
      if (body >= 0 && adjacencyStart_[body] != adjacencyStart_[body + 1]) {
        queue_.push_back(body);
        queue_.push_back(i);
        queue_.push_back(end - i);
        ++contactStart_[body + 1];
      }
      i = end;
    }
    for (int i = 0; i < bodyCount; ++i) contactStart_[i + 1] += contactStart_[i];
    contactGroups_.resize(2 * contactStart_[bodyCount]);
    std::vector<int>& cursor = parentOf_;  // reused: union-find is done
    cursor.assign(contactStart_.begin(), contactStart_.end() - 1);
    for (size_t k = 0; k + 3 <= queue_.size(); k += 3) {
      const int slot = cursor[queue_[k]]++;
      contactGroups_[2 * slot] = queue_[k + 1];
      contactGroups_[2 * slot + 1] = queue_[k + 2];
    }
  }

  bodyNode_.assign(bodyCount, -1);
  auto addNode = [&](bool body, int id, int parent) {
    nodes_.emplace_back();
    Node& n = nodes_.back();
    n.body = body;
    n.id = id;
    n.parent = parent;
    return static_cast<int>(nodes_.size()) - 1;
  };
  // A joint to the world (or to a body the solver does not move) with hard rows
  // cannot be eliminated as a leaf (its block is zero): such a joint roots its
  // tree, and the hard rows of any second one in the same tree are left to the
  // iterations.
  auto hardUnary = [&](const Joint& j) {
    if (j.bodyA >= 0 && j.bodyB >= 0) return false;
    const auto* owner = static_cast<const JointConstraint*>(rows[j.first].m_originalContactPoint);
    for (int k = 0; k < j.count; ++k)
      if (owner->rowExact(k) && !(rows[j.first + k].m_cfm > 0)) return true;
    return false;
  };
  auto grow = [&](Tree& t) {
    for (int q = t.first; q < static_cast<int>(nodes_.size()); ++q) {
      if (!nodes_[q].body) continue;
      const int body = nodes_[q].id;
      for (int e = adjacencyStart_[body]; e < adjacencyStart_[body + 1]; ++e) {
        Joint& j = joints_[adjacency_[e]];
        if (j.node >= 0) continue;
        j.node = addNode(false, adjacency_[e], q);
        const int other = j.bodyA == body ? j.bodyB : j.bodyA;
        if (other >= 0) bodyNode_[other] = addNode(true, other, j.node);
      }
      for (int g = contactStart_[body]; g < contactStart_[body + 1]; ++g) {
        const int node = addNode(false, -1 - g, q);  // id < 0: a contact group
        (void)node;
      }
    }
    t.count = static_cast<int>(nodes_.size()) - t.first;
    trees_.push_back(t);
  };
  for (int k = 0; k < static_cast<int>(joints_.size()); ++k) {
    Joint& j = joints_[k];
    const int body = j.bodyA >= 0 ? j.bodyA : j.bodyB;
    if (bodyNode_[body] >= 0 || !hardUnary(j)) continue;
    Tree t;
    t.first = static_cast<int>(nodes_.size());
    j.node = addNode(false, k, -1);
    bodyNode_[body] = addNode(true, body, j.node);
    grow(t);
  }
  for (int root = 0; root < bodyCount; ++root) {
    if (adjacencyStart_[root] == adjacencyStart_[root + 1] || bodyNode_[root] >= 0) continue;
    Tree t;
    t.first = static_cast<int>(nodes_.size());
    bodyNode_[root] = addNode(true, root, -1);
    grow(t);
  }

  // Each node's own data: a body's mass matrix, a joint's or contact's block rows.
  for (Node& n : nodes_) {
    if (n.body) {
      const btSolverBody& sb = bodies[n.id];
      const btRigidBody& rb = *sb.m_originalBody;
      const double mass = 1.0 / double(rb.getInvMass());
      for (int k = 0; k < 36; ++k) n.M[k] = 0;
      for (int k = 0; k < 3; ++k) {
        n.mask[k] = sb.m_linearFactor[k] != 0;
        n.M[k * 6 + k] = n.mask[k] ? mass : 1.0;
      }
      double inertia[9];
      const bool turns = sb.m_angularFactor.x() != 0 && Invert3(rb.getInvInertiaTensorWorld(), inertia);
      for (int r = 0; r < 3; ++r) {
        n.mask[3 + r] = turns;
        for (int c = 0; c < 3; ++c) n.M[(3 + r) * 6 + 3 + c] = turns ? inertia[r * 3 + c] : (r == c ? 1.0 : 0.0);
      }
      n.dim = 6;
      continue;
    }
    n.dim = 0;
    if (n.id < 0) {
      // A contact group: each point's normal row.
      btConstraintArray& contacts = *pools.contacts;
      const int g = -1 - n.id;
      const int first = contactGroups_[2 * g], count = contactGroups_[2 * g + 1];
      for (int k = first; k < first + count; ++k) {
        btSolverConstraint& c = contacts[k];
        if (!(c.m_jacDiagABInv > 0)) continue;
        Row& normal = n.rows[n.dim++];
        normal = Row();
        normal.c = &c;
        normal.kind = RowKind::Contact;
        normal.gamma = double(c.m_cfm) / double(c.m_jacDiagABInv) + kContactSoftness / double(c.m_jacDiagABInv);
        normal.target = double(c.m_rhs) / double(c.m_jacDiagABInv);
        contactTaken_[k] = 1;
      }
      counters_.blockRows += n.dim;
      continue;
    }
    const Joint& j = joints_[n.id];
    const auto* owner = static_cast<const JointConstraint*>(rows[j.first].m_originalContactPoint);
    const bool leaf = n.parent >= 0 && (j.bodyA < 0 || j.bodyB < 0);
    for (int k = 0; k < j.count && n.dim < kMaxRows; ++k) {
      btSolverConstraint& c = rows[j.first + k];
      if (!owner->rowExact(k) || !(c.m_jacDiagABInv > 0)) continue;
      if (leaf && !(c.m_cfm > 0)) continue;
      Row& r = n.rows[n.dim++];
      r = Row();
      r.c = &c;
      r.gamma = double(c.m_cfm) / double(c.m_jacDiagABInv);
      r.target = double(c.m_rhs) / double(c.m_jacDiagABInv);
      if (positionPass_ && !(c.m_cfm > 0)) {
        const double bias = double(owner->rowBias(k));
        const double kept = std::fmax(-kBiasKept, std::fmin(kBiasKept, bias));
        r.bias = bias - kept;
        r.target -= r.bias;
        // Should the row leave the block, the iterations must not put it back.
        c.m_rhs -= btScalar(r.bias * double(c.m_jacDiagABInv));
      }
      c.m_overrideNumSolverIterations = 0;
      ++counters_.blockRows;
    }
  }
  for (Node& n : nodes_) {
    n.dim0 = n.dim;
    for (int r = 0; r < n.dim; ++r) n.rows0[r] = n.rows[r];
  }
  for (Tree& t : trees_) {
    ++counters_.trees;
    if (!Factor(t)) Release(t);
  }
}

bool JointTreeSolver::Factor(Tree& t) {
  // A row the joint's bodies cannot answer (it moves only frozen components, or
  // repeats another row) makes its block singular: it goes to the iterations and
  // the tree is factored again.
  for (int attempt = 0; attempt < 2 * kMaxRows; ++attempt) {
    int node = -1, row = -1;
    if (FactorOnce(t, node, row)) return true;
    if (node < 0 || nodes_[node].body) return false;
    RemoveRow(nodes_[node], row);
    ++counters_.refactors;
  }
  return false;
}

bool JointTreeSolver::FactorOnce(Tree& t, int& failedNode, int& failedRow) {
  for (int i = t.first; i < t.first + t.count; ++i) {
    Node& n = nodes_[i];
    if (n.body) {
      for (int k = 0; k < 36; ++k) n.L[k] = n.M[k];
    } else {
      for (int k = 0; k < n.dim * n.dim; ++k) n.L[k] = 0;
      for (int r = 0; r < n.dim; ++r) n.L[r * n.dim + r] = n.rows[r].gamma;
    }
  }
  double j[kMaxRows * 6];
  for (int i = t.first + t.count - 1; i >= t.first; --i) {
    Node& n = nodes_[i];
    const int d = n.dim;
    if (d > 0) {
      const int pivot = Cholesky(n.L, d);
      if (pivot >= 0) {
        failedNode = i;
        failedRow = pivot;
        return false;
      }
      InvertFromCholesky(n.L, d, n.inv);
    }
    if (n.parent < 0) continue;
    Node& p = nodes_[n.parent];
    if (n.body) {
      // Into its parent joint: G = -E^-1 J^T (6 x m, kept transposed as m x 6),
      // S_p += J E^-1 J^T = -J G.
      const int m = p.dim;
      RowBlock(p, n, j);
      for (int r = 0; r < m; ++r)
        for (int k = 0; k < 6; ++k) {
          double sum = 0;
          for (int l = 0; l < 6; ++l) sum += n.inv[k * 6 + l] * j[r * 6 + l];
          n.G[r * 6 + k] = -sum;
        }
      for (int s = 0; s < m; ++s)
        for (int r = 0; r <= s; ++r) {
          const double sum = -Dot6(j + s * 6, n.G + r * 6);
          p.L[s * m + r] += sum;
          if (r != s) p.L[r * m + s] += sum;
        }
    } else {
      // Into its parent body: G = S^-1 J (m x 6), E_p += J^T G.
      if (d == 0) continue;
      RowBlock(n, p, j);
      for (int r = 0; r < d; ++r)
        for (int k = 0; k < 6; ++k) {
          double sum = 0;
          for (int s = 0; s < d; ++s) sum += n.inv[r * d + s] * j[s * 6 + k];
          n.G[r * 6 + k] = sum;
        }
      for (int k = 0; k < 6; ++k)
        for (int l = 0; l <= k; ++l) {
          double sum = 0;
          for (int r = 0; r < d; ++r) sum += j[r * 6 + k] * n.G[r * 6 + l];
          p.L[k * 6 + l] += sum;
          if (l != k) p.L[l * 6 + k] += sum;
        }
    }
  }
  return true;
}

namespace {

// The elimination's right-hand side sweep (leaves to root) and the back
// substitution (root to leaves) of one tree, shared by both passes.
template <typename Nodes>
void SweepAndSubstitute(Nodes& nodes, int first, int end) {
  for (int i = end - 1; i > first; --i) {
    const auto& n = nodes[i];
    auto& p = nodes[n.parent];
    if (n.body) {
      for (int r = 0; r < p.dim; ++r) p.b[r] -= Dot6(n.G + r * 6, n.b);
    } else {
      for (int r = 0; r < n.dim; ++r) Axpy6(p.b, -n.b[r], n.G + r * 6);
    }
  }
  for (int i = first; i < end; ++i) {
    auto& n = nodes[i];
    const int d = n.dim;
    const double sign = n.body ? 1.0 : -1.0;  // a row node's D is -S
    for (int r = 0; r < d; ++r) {
      double sum = 0;
      for (int k = 0; k < d; ++k) sum += n.inv[r * d + k] * n.b[k];
      n.x[r] = sign * sum;
    }
    if (n.parent < 0) continue;
    const auto& p = nodes[n.parent];
    if (n.body) {
      for (int r = 0; r < p.dim; ++r) Axpy6(n.x, -p.x[r], n.G + r * 6);
    } else {
      for (int r = 0; r < n.dim; ++r) n.x[r] -= Dot6(n.G + r * 6, p.x);
    }
  }
}

}  // namespace

void JointTreeSolver::SolvePositions(btScalar turnErp) {
  if (!positionPass_ || !(turnErp > 0)) return;
  btAlignedObjectArray<btSolverBody>& bodies = *pools_.bodies;
  for (Tree& t : trees_) {
    if (!t.ok) continue;
    const int end = t.first + t.count;
    // Rows that left the block during the iterations (a limit not pushing, a
    // drive at its cap) still have their position error: factor the tree again
    // with every row it started with.
    bool changed = false;
    for (int i = t.first; i < end; ++i) changed = changed || nodes_[i].dim != nodes_[i].dim0;
    if (changed) {
      for (int i = t.first; i < end; ++i) {
        Node& n = nodes_[i];
        n.dim = n.dim0;
        for (int r = 0; r < n.dim; ++r) n.rows[r] = n.rows0[r];
      }
      ++counters_.refactors;
      if (!Factor(t)) continue;
    }
    for (int i = t.first; i < end; ++i) {
      Node& n = nodes_[i];
      for (int r = 0; r < n.dim; ++r) n.b[r] = 0;
      if (n.body) continue;
      for (int r = 0; r < n.dim; ++r) {
        // Contact rows keep the contacts' own push as it is (b = 0): the pass
        // neither presses a foot into the ground nor lifts it off.
        if (n.rows[r].kind != RowKind::Joint) continue;
        const btSolverConstraint& c = *n.rows[r].c;
        const btSolverBody& a = bodies[c.m_solverBodyIdA];
        const btSolverBody& b = bodies[c.m_solverBodyIdB];
        // The pseudo-velocities so far (the contacts' push out of penetration);
        // Bullet turns a body by turnErp of its turn velocity.
        const double jv = double(c.m_contactNormal1.dot(a.m_pushVelocity)) +
                          double(c.m_relpos1CrossNormal.dot(a.m_turnVelocity)) * turnErp +
                          double(c.m_contactNormal2.dot(b.m_pushVelocity)) +
                          double(c.m_relpos2CrossNormal.dot(b.m_turnVelocity)) * turnErp;
        n.b[r] = jv - n.rows[r].bias;
      }
    }
    SweepAndSubstitute(nodes_, t.first, end);
    for (int i = t.first; i < end; ++i) {
      Node& n = nodes_[i];
      if (!n.body) continue;
      btSolverBody& sb = bodies[n.id];
      sb.m_pushVelocity += btVector3(btScalar(n.x[0]), btScalar(n.x[1]), btScalar(n.x[2]));
      sb.m_turnVelocity += btVector3(btScalar(n.x[3]), btScalar(n.x[4]), btScalar(n.x[5])) / turnErp;
    }
  }
}

void JointTreeSolver::Release(Tree& t) {
  t.ok = false;
  ++counters_.failures;
  for (int i = t.first; i < t.first + t.count; ++i) {
    Node& n = nodes_[i];
    if (n.body) continue;
    for (int r = 0; r < n.dim; ++r) Release(n.rows[r]);
    n.dim = 0;
  }
}

btScalar JointTreeSolver::Solve() {
  constexpr int kMaxPasses = 4;
  btAlignedObjectArray<btSolverBody>& bodies = *pools_.bodies;
  double residual = 0;
  for (Tree& t : trees_) {
    if (!t.ok) continue;
    const int end = t.first + t.count;
    for (int pass = 0;; ++pass) {
      // Right-hand side: each block row's error J v + gamma l - target.
      for (int i = t.first; i < end; ++i) {
        Node& n = nodes_[i];
        for (int r = 0; r < n.dim; ++r) n.b[r] = 0;
        if (n.body) continue;
        for (int r = 0; r < n.dim; ++r) {
          const Row& row = n.rows[r];
          n.b[r] = RowVelocity(bodies, *row.c) + row.gamma * double(row.c->m_appliedImpulse) - row.target;
        }
      }
      SweepAndSubstitute(nodes_, t.first, end);
      // Rows whose impulse would leave its bounds are held at the bound and
      // left to the iterations; the rest is solved again without them. A
      // contact's bounds are [0, inf).
      bool clamped = false;
      const bool last = pass + 1 >= kMaxPasses;
      for (int i = t.first; i < end; ++i) {
        Node& n = nodes_[i];
        if (n.body) continue;
        for (int r = 0; r < n.dim;) {
          const Row& row = n.rows[r];
          btSolverConstraint& c = *row.c;
          const double applied = double(c.m_appliedImpulse);
          const double next = applied + n.x[r];
          double lo = double(c.m_lowerLimit), hi = double(c.m_upperLimit);
          if (row.kind == RowKind::Contact) {
            lo = 0;
            hi = SIMD_INFINITY;
          }
          // Within a hair of a bound (round-off about a zero impulse) counts as in.
          constexpr double kTolerance = 1e-7;
          if (next >= lo - kTolerance && next <= hi + kTolerance) {
            ++r;
            continue;
          }
          const btScalar bound = btScalar(next < lo ? lo : hi);
          ApplyImpulse(c, bound - c.m_appliedImpulse);
          residual += (double(bound) - applied) * (double(bound) - applied);
          c.m_appliedImpulse = bound;
          RemoveRow(n, r);
          clamped = true;
        }
      }
      if (clamped && !last) {
        ++counters_.refactors;
        if (!Factor(t)) {
          Release(t);
          break;
        }
        continue;
      }
      // Within bounds, a body's part of the solution is its velocity change. Out
      // of passes with rows just held, the rest is applied row by row (the
      // bodies' part counted the held rows unclamped).
      for (int i = t.first; i < end; ++i) {
        Node& n = nodes_[i];
        if (clamped) {
          for (int r = 0; n.body ? false : r < n.dim; ++r) {
            btSolverConstraint& c = *n.rows[r].c;
            c.m_appliedImpulse = c.m_appliedImpulse + btScalar(n.x[r]);
            ApplyImpulse(c, btScalar(n.x[r]));
            residual += n.x[r] * n.x[r];
          }
          continue;
        }
        if (n.body) {
          btSolverBody& sb = bodies[n.id];
          sb.m_deltaLinearVelocity += btVector3(btScalar(n.x[0]), btScalar(n.x[1]), btScalar(n.x[2]));
          sb.m_deltaAngularVelocity += btVector3(btScalar(n.x[3]), btScalar(n.x[4]), btScalar(n.x[5]));
          continue;
        }
        for (int r = 0; r < n.dim; ++r) {
          btSolverConstraint& c = *n.rows[r].c;
          c.m_appliedImpulse = c.m_appliedImpulse + btScalar(n.x[r]);
          residual += n.x[r] * n.x[r];
        }
      }
      if (clamped) {
        // Out of passes with rows just held: factor for the next iteration.
        ++counters_.refactors;
        if (!Factor(t)) Release(t);
      }
      break;
    }
  }
  return btScalar(residual);
}

}  // namespace physics

}  // namespace rb
