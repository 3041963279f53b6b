// The fight tests load the real levels, which use component types of every module.
#include "app/runner/FightRunner.h"

void RegisterTestTypes() { RegisterGameTypes(); }
