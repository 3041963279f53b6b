#pragma once
// Lets scene logic (state machines, buttons) reload the current level or load
// another one; the load happens at the end of the frame.
#include <string>

#include "engine/GameObject.h"

namespace rb {

class SceneReloader : public Component {
  RB_COMPONENT(SceneReloader)
 public:
  void Reload();
  // A level file under the asset folder ("levels/arena.json"), or an absolute path.
  void LoadLevel(std::string level);
  static void Reflect(TypeBuilder<SceneReloader>& t);
};

}  // namespace rb
