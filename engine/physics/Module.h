#pragma once

namespace rb {
// Registers this module's component types with the reflection registry (call once
// before loading scene data).
void RegisterPhysicsTypes();

}  // namespace rb
