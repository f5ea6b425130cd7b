// Turret defence sites of the computer player.
#include "CompPlayer.h"

void CCompPlayer::SetUpTurretDefence() {}

bool CCompPlayer::RecordCoastPoint(int /*nKey*/, int /*nColumn*/, int /*nRow*/) { return true; }

int CCompPlayer::GetCellClass(int /*nColumn*/, int /*nRow*/) const { return 0; }

Vec3 CCompPlayer::GetCellCentre(int /*nColumn*/, int /*nRow*/) const { return Vec3(); }
