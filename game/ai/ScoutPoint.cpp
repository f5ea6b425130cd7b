// Scout points and their lists.
#include "ScoutPoint.h"

#include "AIRecordIO.h"

CScoutPoint::CScoutPoint(int nPlayer, RouteNode* pNode, int nListFlag)
    : m_nPlayer(nPlayer), m_nListFlag(nListFlag), m_pNode(pNode)
{
}

bool CScoutPoint::Load(CAIRecordReader& in) { return !in.Failed(); }

void CScoutPoint::Save(CAIRecordWriter& /*out*/) const {}

void CScoutPointList::Append(CScoutPoint* /*pPoint*/) {}

CScoutPoint* CScoutPointList::Find(int /*nId*/) const { return nullptr; }

void CScoutPointList::Free() {}

bool CScoutPointList::Load(CAIRecordReader& in) { return !in.Failed(); }

void CScoutPointList::Save(CAIRecordWriter& /*out*/) const {}
