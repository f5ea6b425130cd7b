// The computer player's think cycle and its surrender offer.
#include "CompPlayer.h"

int32_t g_nDomainChoiceCounter = 59;
int32_t g_nTemplateChoiceCounter = 59;

int CCompPlayer::Update() { return 0; }

void CCompPlayer::UpdateAllTasks() {}

void CCompPlayer::AcceptSurrender() {}

int CCompPlayer::ChooseDomain() { return 0; }

void CCompPlayer::UpdateTemplateWeights(int /*nDomain*/) {}

int CCompPlayer::ChooseTemplate(int /*nDomain*/) { return kAINoTemplate; }

bool CCompPlayer::IsBaseIncomplete() const { return false; }

float GetArmedStrength(int /*nPlayer*/) { return 0.0f; }

float GetArmedStrengthRatio(int /*nPlayerA*/, int /*nPlayerB*/) { return 0.0f; }
