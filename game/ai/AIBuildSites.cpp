// Building sites for the computer player's construction trucks.
#include "CompPlayer.h"

Vec3 CCompPlayer::ChooseBuildSite(ConstructionTruck* /*pTruck*/) { return m_vBasePosition; }

Vec3 CCompPlayer::ChooseDefenceSite(ConstructionTruck* /*pTruck*/, int /*nDomain*/) { return m_vBasePosition; }

Vec3* CCompPlayer::NextDefenceSite(int /*nDomain*/) { return nullptr; }

void CCompPlayer::OrderTruckToBuild(ConstructionTruck* /*pTruck*/, CGameObject* /*pEntryDoor*/) {}

void CCompPlayer::ResiteTruck(ConstructionTruck* /*pTruck*/) {}
