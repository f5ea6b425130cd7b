// The computer players' driver, once every slice, and the worker steps of the economy.
#include "CompPlayer.h"

void UpdateComputerPlayers() {}

void UpdateComputerPlayer(int /*nPlayer*/) {}

void HireWorkers(int /*nPlayer*/) {}

int HireWorkerForBuilding(int /*nWorkerSpec*/, int /*nPlayer*/, uint16_t /*oiBuilding*/) { return 0; }

void SendTiredWorkerToRest(int /*nPlayer*/) {}
