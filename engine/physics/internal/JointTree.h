#pragma once
// Direct solve of the joint rows of each tree of jointed bodies. Included only by
// engine/physics/*.
//
// The bodies and joints of a fighter form a tree (body - joint - body - ...). Its
// joint rows are one linear system
//     [ M   -J^T ] [dv]   [ 0 ]
//     [ -J  -G   ] [dl] = [-r ]
// (M the bodies' masses, J the rows, G the rows' softness, r their velocity error),
// whose graph is the tree itself, so eliminating leaves first factors it with no
// fill: linear in the number of bodies, and exact in one pass. Each iteration of
// the sequential-impulse loop solves every tree's rows this way once, as one block,
// after the contacts and the rows left to the iterations.
//
// The block holds the equality rows (locked axes), the soft drive rows, the
// limit rows already past their limit and the normal rows of the tree's contacts
// with the ground (leaves of the tree; their coupling with the joints is what the
// standing ragdoll needed the substeps for). A row whose impulse would leave its bounds
// (a drive at its force cap, a limit that would pull) is held at the bound and
// handed to the iterations for the rest of the solver step, and the tree is
// factored again without it. Joints that close a loop, rows of bodies with a
// partly frozen rotation and trees whose factor fails stay in the iterations.
//
// Position pass. Baumgarte correction (a bias velocity in the row's target) would
// leave the correction's speed in the bodies: a limb pushed back from past its
// limit keeps swinging. With split impulses on, the hard rows' bias (beyond a
// small part, see kBiasKept) leaves the velocity solve, and after the iterations
// one more solve with the same factor turns it into Bullet's pseudo-velocities,
// which move the bodies once and are then dropped.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace rb {

namespace physics {

class JointTreeSolver {
 public:
  struct Counters {
    long long setups = 0;     // solver groups set up
    long long trees = 0;      // trees factored at set-up, summed
    long long blockRows = 0;  // rows in the blocks at set-up, summed
    long long refactors = 0;  // factors again after rows left the block
    long long failures = 0;   // trees handed back to the iterations
  };
  // The solver's row pools the block may take rows from.
  struct Pools {
    btAlignedObjectArray<btSolverBody>* bodies = nullptr;
    btConstraintArray* joints = nullptr;
    btConstraintArray* contacts = nullptr;  // null: contacts stay with the iterations
  };

  // Groups the joint rows (and, with contacts, the normal rows of the contacts of
  // a tree's bodies with bodies the solver does not move) into trees and factors
  // each; the joint rows it takes get an iteration count of 0, the contact rows
  // are reported by Skips.
  void Setup(const Pools& pools, int iterations, bool positionPass = false);
  // One exact solve of every tree given the bodies' current velocities; returns
  // the sum of squared impulse changes (the solver's residual).
  btScalar Solve();
  // The position pass: one exact solve of the hard rows' position error as
  // pseudo-velocities (the bodies move, their velocities do not change).
  void SolvePositions(btScalar turnErp);
  // Whether a contact row is the block's (the iterations skip it).
  bool Skips(const btSolverConstraint& c) const {
    return &c >= contactBase_ && &c < contactBase_ + contactTaken_.size() && contactTaken_[&c - contactBase_] != 0;
  }
  void Clear() {
    trees_.clear();
    contactTaken_.clear();
  }
  bool empty() const { return trees_.empty(); }
  bool takesContacts() const { return !contactTaken_.empty(); }
  const Counters& counters() const { return counters_; }

 private:
  static constexpr int kMaxRows = 12;
  enum class RowKind : unsigned char { Joint, Contact };
  struct Row {
    btSolverConstraint* c = nullptr;
    double gamma = 0, target = 0, bias = 0;  // softness, J v + gamma l target, position pass bias
    RowKind kind = RowKind::Joint;
  };
  struct Node {
    bool body = false;
    int id = 0;         // solver body id (body)
    int parent = -1;    // node index
    int dim = 0;        // 6 for a body, its block rows for a joint or contact
    bool mask[6] = {};  // body: which of its velocity components may change
    double M[36] = {};  // body: its mass matrix (identity on frozen components)
    double L[kMaxRows * kMaxRows] = {};    // E, then its Cholesky factor (E = D for a body, -D otherwise)
    double inv[kMaxRows * kMaxRows] = {};  // E^-1
    double G[kMaxRows * 6] = {};  // D^-1 H(node, parent), or its transpose: the rows x 6
    double b[kMaxRows] = {}, x[kMaxRows] = {};
    Row rows[kMaxRows];
    Row rows0[kMaxRows];  // the rows it started the solver step with
    int dim0 = 0;
  };
  struct Joint {
    int first = 0, count = 0;    // its rows in the pool
    int bodyA = -1, bodyB = -1;  // solver body ids, -1 when fixed
    int node = -1;
  };
  struct Tree {
    int first = 0, count = 0;  // nodes, parents before children
    bool ok = true;
  };

  bool Factor(Tree& t);
  bool FactorOnce(Tree& t, int& failedNode, int& failedRow);
  // J block of a node's rows on one of its bodies (dim x 6, masked).
  void RowBlock(const Node& rows, const Node& body, double* out) const;
  // Hands a row back to the iterations.
  void Release(const Row& r);
  void Release(Tree& t);
  void RemoveRow(Node& n, int r);
  void ApplyImpulse(btSolverConstraint& c, btScalar impulse) const;
  bool Dynamic(const btSolverBody& b) const;
  void AddContacts(int bodyNode);

  Pools pools_;
  std::vector<Joint> joints_;
  std::vector<Node> nodes_;
  std::vector<Tree> trees_;
  std::vector<int> bodyNode_, parentOf_, adjacencyStart_, adjacency_, queue_;
  std::vector<int> contactStart_, contactGroups_;  // per body: contact groups (first row, count) of it
  std::vector<char> contactTaken_;
  const btSolverConstraint* contactBase_ = nullptr;
  bool positionPass_ = false;
  int iterations_ = 0;
  Counters counters_;
};

}  // namespace physics

}  // namespace rb
