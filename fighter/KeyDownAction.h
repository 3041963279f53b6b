#pragma once
// State-machine action for the fighter's scenes: waits for a key press.
void RegisterFighterActions();
