// Special moves of the fighter: quick punch, jumping kicks, spin kick,
// somersault kick and headbutt, with the tween callbacks that turn the pelvis.
#include "fighter/RagdollCharacter.h"

void RagdollCharacter::deneme1() {}
void RagdollCharacter::deneme2() {}
void RagdollCharacter::deneme3() {}
void RagdollCharacter::deneme4() {}
void RagdollCharacter::deneme6() {}
void RagdollCharacter::deneme7() {}
void RagdollCharacter::changeMotionBlur(float /*newValue*/) {}
void RagdollCharacter::changeMotionBlur2(float /*newValue*/) {}

Routine RagdollCharacter::Deneme1Strike() { co_return; }
Routine RagdollCharacter::Deneme2Strike() { co_return; }
Routine RagdollCharacter::Deneme3Strike() { co_return; }
Routine RagdollCharacter::Deneme4Strike() { co_return; }
Routine RagdollCharacter::Deneme6Flip() { co_return; }
Routine RagdollCharacter::Deneme7Headbutt() { co_return; }
