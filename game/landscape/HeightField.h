// The cameras' height field: how far the current landscape reaches (its x and z bounds),
// optionally with a grid of ground heights sampled from it. The filtered camera clamps its
// target into the bounds; the mouse engine's thread reads them too, so a record is never
// changed once published: the main thread builds a new one and swaps the holder.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct HeightField {
    int32_t nCellsX = 0;
    int32_t nCellsZ = 0;
    float fMinX = 0.0f;
    float fMaxX = 0.0f;
    float fMinZ = 0.0f;
    float fMaxZ = 0.0f;
    std::vector<float> heights;   // rows from min z upwards, each from min x upwards

    // A field whose min x is exactly 0 counts as not filled yet.
    bool IsEmpty() const { return fMinX == 0.0f; }
};

// A shared holder of the current record; the record lives while anyone holds it.
class HeightFieldHolder {
public:
    // The current record (null when the holder is empty).
    std::shared_ptr<const HeightField> Get() const;
    // The current record, an empty one being created first when the holder has none; two
    // threads asking at once get the same record.
    std::shared_ptr<const HeightField> GetOrCreate();
    // Publishes a new record in one step.
    void Set(std::shared_ptr<const HeightField> pField);

private:
    mutable std::mutex m_Lock;
    std::shared_ptr<const HeightField> m_pField;
};

extern HeightFieldHolder g_pHeightField;

// Releases the holder's record and gives it a new empty one.
void ResetHeightField(HeightFieldHolder* pHolder);
// Publishes a record holding the landscape's bounds and no samples (nothing without a
// landscape).
void FillHeightFieldBounds();
// Publishes a record with the landscape's bounds and n x n ground heights, n being a tenth
// of the landscape's x extent (nothing without a landscape).
void SampleHeightField();
