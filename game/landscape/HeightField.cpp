/*
 * Publishes what the cameras know of the landscape's reach as records that are read-only once
 * handed over. FillHeightFieldBounds and SampleHeightField each build a private record through
 * BoundsRecord and give it to the global holder, whose mutex covers just the pointer exchange and
 * not the sampling. A reader gets its own shared reference and can go on using it after a newer
 * record replaces it. Without a landscape both functions return early and the earlier record stays
 * in place.
 */
#include "landscape/HeightField.h"

#include "landscape/GroundHeight.h"

#include "3derr.h"
#include "3dmath.h"

#include "win/windows.h"

HeightFieldHolder g_pHeightField;

std::shared_ptr<const HeightField> HeightFieldHolder::Get() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_pField;
}

std::shared_ptr<const HeightField> HeightFieldHolder::GetOrCreate()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_pField) m_pField = std::make_shared<const HeightField>();
    return m_pField;
}

void HeightFieldHolder::Set(std::shared_ptr<const HeightField> pField)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_pField.swap(pField);
    // The old record is released outside the lock, when the last reader lets it go.
}

void ResetHeightField(HeightFieldHolder* pHolder)
{
    if (pHolder) pHolder->Set(std::make_shared<const HeightField>());
}

namespace {

// A record with the landscape's bounds and no samples; false without a landscape.
bool BoundsRecord(HeightField* pField)
{
    float fTop = 0.0f;
    return GetLandscapeBounds(&pField->fMinX, &pField->fMaxX, &pField->fMinZ, &pField->fMaxZ, &fTop);
}

float Seconds() { return float(timeGetTime()) / 1000.0f; }

} // namespace

void FillHeightFieldBounds()
{
    auto pField = std::make_shared<HeightField>();
    if (!BoundsRecord(pField.get())) return;
    EngineTrace("\nBuilding heightfield...\n");
    const float fStart = Seconds();
    g_pHeightField.Set(std::move(pField));
    EngineTrace("...Done (%f secs)\n", double(Seconds() - fStart));
}

void SampleHeightField()
{
    auto pField = std::make_shared<HeightField>();
    if (!BoundsRecord(pField.get())) return;
    const float fExtentX = pField->fMaxX - pField->fMinX;
    const float fExtentZ = pField->fMaxZ - pField->fMinZ;
    // Both directions take their count from the x extent.
    int32_t n = FloatToInt(fExtentX / 10.0f);
    if (n < 0) n = 0;
    EngineTrace("\nBuilding heightfield...\n");
    const float fStart = Seconds();
    pField->nCellsX = n;
    pField->nCellsZ = n;
    // n points span n - 1 steps, so the last sample falls on the far edge: an extent of 1000 gives
    // n = 100 and a step of 1000 / 99, about 10.1. A count of 1 would divide by zero, so it is
    // published with no heights.
    if (n > 1) {
        const float fStepX = fExtentX / float(n - 1);
        const float fStepZ = fExtentZ / float(n - 1);
        pField->heights.reserve(size_t(n) * size_t(n));
        for (int32_t j = 0; j < n; ++j) {
            const float z = pField->fMinZ + float(j) * fStepZ;
            for (int32_t i = 0; i < n; ++i)
                pField->heights.push_back(GetLandscapeHeight(pField->fMinX + float(i) * fStepX, z));
        }
    }
    EngineTrace("Heightfield(%f x %f): %d bytes\n", double(fExtentX), double(fExtentZ),
                int(4 * pField->heights.size()));
    // The move leaves pField null, so the trace above has to read it first.
    g_pHeightField.Set(std::move(pField));
    EngineTrace("...Done (%f secs)\n", double(Seconds() - fStart));
}
