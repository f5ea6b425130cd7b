// The computer player's record: freeing it and reading it from a saved game.
#include "CompPlayer.h"

#include "AIRecordIO.h"

CCompPlayer::~CCompPlayer() { FreeData(); }

void CCompPlayer::FreeData() {}

bool CCompPlayer::Load(CAIRecordReader& in) { return !in.Failed(); }

bool CCompPlayer::LoadLinks(CAIRecordReader& in) { return !in.Failed(); }

void CCompPlayer::Save(CAIRecordWriter& /*out*/) const {}

void CCompPlayer::SaveLinks(CAIRecordWriter& /*out*/) const {}

bool LoadAIPrefsFromSave(CAIPrefs& /*prefs*/, CAIRecordReader& in) { return !in.Failed(); }

void SaveAIPrefs(const CAIPrefs& /*prefs*/, CAIRecordWriter& /*out*/) {}
