// Producing units for the tasks' requests.
#include "CompPlayer.h"

bool CCompPlayer::ProduceForRequests(int /*nDomain*/, CAITask* /*pFirst*/, int /*nTemplate*/) { return false; }

void CCompPlayer::SetInfantryLimit() {}

uint16_t CCompPlayer::FindFactory(int /*nDomain*/) { return 0xFFFF; }

bool CCompPlayer::TryBuyUnit(int /*nSpec*/) { return false; }

bool CCompPlayer::TransferUnit(int /*nSourceDomain*/, int /*nSourceRole*/, int /*nTargetDomain*/,
                               int /*nTargetRole*/, int /*nTemplate*/)
{
    return false;
}
