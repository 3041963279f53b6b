#include "engine/SceneReloader.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"

namespace rb {

void SceneReloader::Reload() { Engine::Get().RequestReload(); }

void SceneReloader::LoadLevel(std::string level) {
  if (level.empty()) {
    Log::Warning("SceneReloader: no level named", gameObject());
    return;
  }
  // Scene data names levels inside the asset folder; never let it climb out.
  if (level.find("..") != std::string::npos) {
    Log::Error("SceneReloader: level path may not contain '..': " + level, gameObject());
    return;
  }
  Engine::Get().RequestLoad(level[0] == '/' ? level : Resources::Path(level));
}

void SceneReloader::Reflect(TypeBuilder<SceneReloader>& t) {
  t.Method("Reload", &SceneReloader::Reload).Method("LoadLevel", &SceneReloader::LoadLevel);
}

}  // namespace rb
