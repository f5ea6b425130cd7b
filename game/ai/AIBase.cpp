// Base development and purchases of the computer player.
#include "CompPlayer.h"

void CCompPlayer::DevelopBase() {}

uint16_t CCompPlayer::BuyBuildingForResource(int /*nResource*/) { return 0xFFFF; }

uint16_t CCompPlayer::BuyUnitOfType(int /*nTypeCode*/) { return 0xFFFF; }

uint16_t CCompPlayer::BuyUnit(int /*nSpec*/) { return 0xFFFF; }

bool CCompPlayer::WantsVehicleFactory() { return false; }

bool CCompPlayer::WantsHanger() { return false; }

bool CCompPlayer::WantsShipyard() { return false; }

void CCompPlayer::OnTurretDestroyed()
{
    if (m_nTurretsBought > 0) --m_nTurretsBought;
}

int CountPowerStations(int /*nPlayer*/, int /*nPowerStationSpec*/, int /*nTruckSpec*/) { return 0; }
