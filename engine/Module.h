#pragma once

namespace rb {
// Registration of component types, module by module. A program calls these once
// before loading scene data (RegisterAllTypes in app/ calls every module's).
void RegisterEngineTypes();

}  // namespace rb
