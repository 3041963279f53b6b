/*
 * Each UpdateCheck call clamps the raw axes and snaps the stick to a node. A changed node passes
 * through EnterNewNode into the history and on to ProcessNewNode, while an unchanged one only
 * feeds the dwell timer. The candidate list, the tentative gesture and the path walked since it
 * are shared state: ProcessNewNode narrows them, DetectGesture restores them. Awake has to run
 * first, because until then the candidate list is empty and nothing can match.
 */
#include "gestures/ContinuousJoystickGestureChecker.h"

#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "gestures/GestureBroadcast.h"
#include "gestures/NubblyInput.h"

namespace Nubbly {

using Utilities::NubblyInput;

namespace {

// The tolerance that decides whether the stick is still in its current node.
bool SamePosition(Vector2 a, Vector2 b) {
  // The limit is on the squared distance: 1e-10 corresponds to a distance of 1e-5.
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy < 1e-10f;
}

// Nodes are identical only when both components are bit-for-bit equal.
bool SameNode(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

bool PathsEqual(const std::vector<Vector2>& a, const std::vector<Vector2>& b) {
  // Equal sizes are what make indexing b with a's range valid below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameNode(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// NodeQueue

void ContinuousJoystickGestureChecker::NodeQueue::Enqueue(Vector2 node) {
  // There is no check for a full queue, so the caller must Dequeue first. The write wraps round:
  // with head_ 3 and count_ 14 the slot is 17 % 15 = 2.
  items_[(head_ + count_) % NODE_HISTORY_MAX] = node;
  ++count_;
}

// Drops the oldest node by moving the head; its slot keeps the old value until it is overwritten.
// The queue must not be empty, since count_ is unsigned and would wrap.
void ContinuousJoystickGestureChecker::NodeQueue::Dequeue() {
  head_ = (head_ + 1) % NODE_HISTORY_MAX;
  --count_;
}

// The node is passed by value, so one read from this same queue survives the overwrite of slot 0.
void ContinuousJoystickGestureChecker::NodeQueue::ResetTo(Vector2 node) {
  head_ = 0;
  count_ = 1;
  items_[0] = node;
}

// ---------------------------------------------------------------------------

void ContinuousJoystickGestureChecker::Reflect(TypeBuilder<ContinuousJoystickGestureChecker>& t) {
  t.TypeHelp("Recognises the configured gestures in free stick movement and broadcasts \"Gesture Detected\".");
  t.Field("gesturesToDetect", &ContinuousJoystickGestureChecker::gesturesToDetect)
      .Help("Every gesture the detector knows; the list order is the priority order of matching.");
  t.Field("arrivalDistance", &ContinuousJoystickGestureChecker::arrivalDistance)
      .Header("Settings")
      .Help("The stick is in a node when it is at most this far from it (slider 0.01 to 0.5).");
  t.Field("nodeTraversalTime", &ContinuousJoystickGestureChecker::nodeTraversalTime)
      .Help("Seconds allowed to move to the next node; resting this long finalises the input (slider 0.25 to 1.5).");
  t.Field("debug", &ContinuousJoystickGestureChecker::debug).Help("Write progress messages to the log.");
  // The ranges are only notes; detection uses both fields as they are, without clamping.
  t.Note("arrivalDistance.range", "0.01 0.5");
  t.Note("nodeTraversalTime.range", "0.25 1.5");
}

ContinuousJoystickGestureChecker::ContinuousJoystickGestureChecker() {
  _pathSinceTentativeDetection.reserve(32);
}

void ContinuousJoystickGestureChecker::Awake() {
  _stickNodeQueue.Enqueue(NubblyInput::NodeOrigin());
  // This copies the list but shares the definitions, so narrowing the candidates leaves
  // gesturesToDetect intact. A later change to gesturesToDetect takes effect at the next
  // detection.
  _possibleGestures = gesturesToDetect;
}

// Returns a copy, oldest node first.
std::vector<Vector2> ContinuousJoystickGestureChecker::NodeHistory() const {
  std::vector<Vector2> out;
  out.reserve(_stickNodeQueue.Count());
  for (std::size_t i = 0; i < _stickNodeQueue.Count(); ++i) out.push_back(_stickNodeQueue.At(i));
  return out;
}

// The returned pointers own nothing; they stay valid only while something else, such as
// gesturesToDetect, holds the definitions.
std::vector<const JoystickGestureDefinition*> ContinuousJoystickGestureChecker::PossibleGestures() const {
  std::vector<const JoystickGestureDefinition*> out;
  for (const auto& g : _possibleGestures) out.push_back(g.get());
  return out;
}

Vector2 ContinuousJoystickGestureChecker::FindClosestNodePosition(Vector2 stick) const {
  const auto& nodes = NubblyInput::NodeTable();
  std::size_t closest = 0;
  float closestSquared = 0.0f;
  float closestDistance = 0.0f;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const float dx = stick.x - nodes[i].x;
    const float dy = stick.y - nodes[i].y;
    const float squared = dx * dx + dy * dy;
    if (i != 0 && squared >= closestSquared) continue;  // cannot be strictly closer
    // Decide on true distances, not squared ones: two squares that differ can
    // round to the same distance, and such a tie must keep the earlier node.
    const float distance = std::sqrt(squared);
    // The first node seeds the minimum, so the 0.0f starting values are not mistaken for a real
    // distance.
    if (i == 0 || distance < closestDistance) {
      closest = i;
      closestSquared = squared;
      closestDistance = distance;
    }
  }
  // The limit is inclusive. With arrivalDistance 0.25, a nearest node 0.3 away is not reached and
  // the last node stands. A NaN distance fails the comparison too and ends the same way.
  if (closestDistance <= arrivalDistance) return nodes[closest];
  // Between nodes the stick still counts as being in the node it last reached.
  return _stickNodeQueue.Newest();
}

void ContinuousJoystickGestureChecker::UpdateCheck(float xAxis, float yAxis) {
  _input = Vector2{xAxis, yAxis};
  const Vector2 stick = NubblyInput::ClampInputToCircle(xAxis, yAxis);
  const Vector2 last = _stickNodeQueue.Newest();
  const Vector2 node = FindClosestNodePosition(stick);

  // The timer is cleared after EnterNewNode, and the arriving frame's own delta time is not
  // counted as rest.
  if (!SamePosition(node, last)) {
    EnterNewNode(node);
    _timeSpentInCurrentNode = 0.0f;
    return;
  }

  // Time spent between nodes counts as rest too, because the snapping then reports the last node.
  _timeSpentInCurrentNode += Time::deltaTime();
  if (_timeSpentInCurrentNode < nodeTraversalTime) return;

  // The path starts as the gesture's own path and grows with each further node, so equality means
  // the stick has not left the gesture's final node.
  if (_tentativeGesture && PathsEqual(_tentativeGesture->gesturePath, _pathSinceTentativeDetection)) {
    // The dwell timer keeps running here; the next resting frame restarts it.
    DetectGesture(_tentativeGesture);
    return;
  }
  if (_tentativeGesture) {
    // The stick went on past the tentative gesture and rested on a later node.
    _stickNodeQueue.ResetTo(last);
  }
  // Without a tentative gesture only the timer starts over; the history stays, so its nodes can
  // still be part of a later match.
  _timeSpentInCurrentNode = 0.0f;
}

// The node is queued before any detection because DetectGesture shrinks the history to its newest
// entry. The node that ended one gesture can therefore begin the next.
void ContinuousJoystickGestureChecker::EnterNewNode(Vector2 node) {
  if (_stickNodeQueue.Count() == NODE_HISTORY_MAX) _stickNodeQueue.Dequeue();
  _stickNodeQueue.Enqueue(node);

  if (_tentativeGesture) {
    _pathSinceTentativeDetection.push_back(node);
    if (debug) {
      Log::Info("Path since tentative detection:\n" + VectorListToString(_pathSinceTentativeDetection), gameObject());
    }
    // After a tentative A, B the next node C gives the path A, B, C. A candidate A, B, C, D keeps
    // the decision open; if no candidate begins with A, B, C, the tentative gesture is confirmed
    // at once.
    bool extensionPossible = false;
    for (const auto& candidate : _possibleGestures) {
      if (GestureStartsWithPath(*candidate, _pathSinceTentativeDetection)) {
        extensionPossible = true;
        break;
      }
    }
    if (!extensionPossible) {
      if (debug) Log::Info("<i>No extended gestures available. Detecting tentative gesture</i>", gameObject());
      DetectGesture(_tentativeGesture);
    }
  }
  // This also runs right after a detection, now with a one-node history and the full candidate
  // list. Otherwise it may replace the tentative gesture with a longer one that is now complete.
  ProcessNewNode();
}

GestureDefinitionRef ContinuousJoystickGestureChecker::SearchPathsForGesture(
    const std::array<Vector2, NODE_HISTORY_MAX>& history, std::size_t n) const {
  // Every contiguous run of the history is a possible match; only runs as long
  // as a candidate's path can equal it, so each candidate is tried at each start
  // that leaves room for its whole path. The first candidate in list order that
  // equals any run wins, whichever run that is.
  for (const auto& candidate : _possibleGestures) {
    const std::vector<Vector2>& path = candidate->gesturePath;
    const std::size_t length = path.size();
    // An empty path would match at any start, so it is skipped. A path longer than the 15 nodes of
    // history cannot match. With n = 4 and length = 3, starts 0 and 1 are tried.
    if (length == 0 || length > n) continue;
    for (std::size_t start = 0; start + length <= n; ++start) {
      std::size_t i = 0;
      while (i < length && SameNode(history[start + i], path[i])) ++i;
      if (i == length) return candidate;
    }
  }
  return nullptr;
}

void ContinuousJoystickGestureChecker::ProcessNewNode() {
  // Copying unrolls the ring, so index 0 is the oldest node. Entries from n on are filler, which
  // the search does not read.
  std::array<Vector2, NODE_HISTORY_MAX> history{};
  const std::size_t n = _stickNodeQueue.Count();
  for (std::size_t i = 0; i < n; ++i) history[i] = _stickNodeQueue.At(i);

  GestureDefinitionRef result = SearchPathsForGesture(history, n);
  if (!result) return;

  _tentativeGesture = result;
  // Starting from the whole gesture path lets later nodes be compared with longer gestures from
  // their first point.
  _pathSinceTentativeDetection = result->gesturePath;
  if (debug) Log::Info("New tentative gesture:\n" + result->gestureName, gameObject());

  for (auto it = _possibleGestures.begin(); it != _possibleGestures.end(); ++it) {
    if (*it == result) {
      _possibleGestures.erase(it);
      break;
    }
  }
  // Only strictly longer gestures that begin with the result remain, in their priority order.
  // After A, B is found, A, B, C stays and B, C is out until the next detection.
  std::vector<GestureDefinitionRef> extensions;
  for (const auto& candidate : _possibleGestures) {
    if (candidate->gesturePath.size() > result->gesturePath.size() &&
        GestureStartsWithPath(*candidate, result->gesturePath)) {
      extensions.push_back(candidate);
    }
  }
  _possibleGestures = std::move(extensions);
}

// A path of equal length counts as a match. EnterNewNode depends on this, so that an extension
// completed by the newest node is not ruled out before ProcessNewNode can find it.
bool ContinuousJoystickGestureChecker::GestureStartsWithPath(const JoystickGestureDefinition& gesture,
                                                             const std::vector<Vector2>& path) {
  const std::vector<Vector2>& own = gesture.gesturePath;
  if (own.size() < path.size()) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!SameNode(own[i], path[i])) return false;
  }
  return true;
}

// The by-value parameter keeps the definition alive when _tentativeGesture, which callers pass in,
// is reset at the end. State machines are told before the listeners, and both still see the old
// tentative gesture and path.
void ContinuousJoystickGestureChecker::DetectGesture(GestureDefinitionRef gesture) {
  _stickNodeQueue.ResetTo(_stickNodeQueue.Newest());
  if (debug) Log::Info("Gesture detected:\n" + gesture->gestureName, gameObject());
  BroadcastGestureDetected(gesture->gestureName);
  OnGestureDetected.Invoke(*gesture);
  _possibleGestures = gesturesToDetect;
  _pathSinceTentativeDetection.clear();
  _tentativeGesture.reset();
}

// An empty list gives the two braces with two spaces between them.
std::string ContinuousJoystickGestureChecker::VectorListToString(const std::vector<Vector2>& list) {
  std::string text = "{ ";
  char buffer[64];
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ", ";
    // One decimal is for reading only, so nodes that differ by less can look alike in the log.
    // Text too long for the buffer is cut off by snprintf.
    std::snprintf(buffer, sizeof buffer, "(%.1f, %.1f)", static_cast<double>(list[i].x),
                  static_cast<double>(list[i].y));
    text += buffer;
  }
  text += " }";
  return text;
}

}  // namespace Nubbly
