// The computer player's preferences block and its templates.
#include "AIPrefs.h"

CAIUnitTemplate::CAIUnitTemplate() : m_nSpec(0) {}

void CAIUnitTemplate::Resolve(int /*nPlayer*/) {}

void CAIPrefs::Load() {}
