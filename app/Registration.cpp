// Every module's component types, registered once before scene data is read.
#include "app/Commands.h"
#include "app/runner/FightRunner.h"

void RegisterAllTypes() { RegisterGameTypes(); }
