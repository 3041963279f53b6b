// Strikes of the fighter: punches and kicks (wind-up, throw, recovery), the
// state-machine strike requests, the weapon search and the right hand's contact.
#include "fighter/RagdollCharacter.h"

void RagdollCharacter::PlayerPunch() {}
void RagdollCharacter::PlayerKick() {}
void RagdollCharacter::PlayerPunchingRightFSM() {}
void RagdollCharacter::PlayerPunchingLefttFSM() {}
void RagdollCharacter::PlayerKickingLefttFSM() {}
void RagdollCharacter::PlayerKickingRighttFSM() {}
GameObject* RagdollCharacter::GetClosestWeapon(Transform* /*fromThis*/) { return nullptr; }
HandContact* RagdollCharacter::getHandContactComponent() { return nullptr; }

Routine RagdollCharacter::RightPunchRecovery() { co_return; }
Routine RagdollCharacter::LeftPunchRecovery() { co_return; }
Routine RagdollCharacter::RightKickRecovery() { co_return; }
Routine RagdollCharacter::LeftKickRecovery() { co_return; }
