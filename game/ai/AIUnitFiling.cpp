// Filing the computer player's new units, and the queries of its tasks.
#include "CompPlayer.h"

void CCompPlayer::OnUnitBuilt(uint16_t /*oi*/) {}

void SendLorryOnRun(uint16_t /*oiLorry*/, uint16_t /*oiFirst*/, uint16_t /*oiSecond*/) {}

bool CCompPlayer::IsFrontQuiet() const { return false; }

CScoutPoint* CCompPlayer::GetScoutPoint(int /*nInterval*/) { return nullptr; }

void CCompPlayer::ExploreScoutPoint() {}

void CCompPlayer::AddScoutPointBeyond(CScoutPoint* /*pPoint*/) {}

void CCompPlayer::BindScoutPoint(CAITask* pTask, CScoutPoint* pPoint)
{
    if (pTask) pTask->BindScoutPoint(pPoint);
}
