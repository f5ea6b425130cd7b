// Spawn requests and the emitters that repeat them.
#include "effects/EffectEmitter.h"

#include "effects/EffectSeams.h"

#include <cstring>

void EffectSpawnInfo::SetFloat(int nWord, float f)
{
    std::memcpy(&adwWords[nWord], &f, 4);
}

float EffectSpawnInfo::GetFloat(int nWord) const
{
    float f;
    std::memcpy(&f, &adwWords[nWord], 4);
    return f;
}

void CEffectEmitter::OnFrameChanged(bool bChanged)
{
    if (bChanged)
        EmitEffect(&m_Info, m_pObject);
}
