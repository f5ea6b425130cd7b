// Construction of a computer player and its set-up at the start of a match.
#include "CompPlayer.h"

CCompPlayer::CCompPlayer(int nPlayer) : m_nPlayer(nPlayer)
{
    for (CAITask& pool : m_aPool) pool.m_nPlayer = nPlayer;
}

void CCompPlayer::SetUpForMatch() {}

CAITask* CCompPlayer::CreateTask(int /*nDomain*/, int /*nRole*/, int /*nTemplate*/) { return nullptr; }
