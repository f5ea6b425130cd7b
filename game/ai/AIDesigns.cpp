// The computer player's choice of unit designs and turrets.
#include "CompPlayer.h"

void CCompPlayer::PrepareUnitTemplates() {}

int CCompPlayer::NextTurretSpec(int /*nDomain*/) { return -1; }

int FindPartVariant(int /*nKey*/, int nFirst, int /*nPlayer*/) { return nFirst; }
