// The computer player's economy upkeep.
#include "CompPlayer.h"

void CCompPlayer::RunEconomy() {}

void CCompPlayer::KeepLandSupport() {}

void CCompPlayer::KeepSeaSupport() {}

void CCompPlayer::ManageResources() {}
