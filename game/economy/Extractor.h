// The resource-holding building: one product store (kind, amount held, capacity) on top of
// the employer building, and the machinery of a mine: it links the nearest deposit of its
// product and takes from it each working slice an amount that falls with the distance and
// rises with the workers' work rate. Plants, factories, the airfield and the stock yard
// derive from it for the store.
#pragma once

#include "economy/Building.h"
#include "economy/Resources.h"

#include <cstdint>
#include <vector>

class CResourceDeposit;
class CRecordReader;

// The extractor's save record after the employer building's: five int32.
constexpr size_t kExtractorRecordBytes = 20;

// The three per-kind tables of a unit record.
enum SpecResourceTable { SPEC_CAPACITY = 0, SPEC_INITIAL = 1, SPEC_RATE = 2 };

class CExtractor : public CBuilding, public CResourceHolder {
public:
    CExtractor(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CExtractor() override;

    void Destroy() override;
    void ShowInfo() override;
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    void WriteTunnelItemRef(std::vector<uint8_t>& out) const override;
    bool ReadTunnelItemRef(CRecordReader& in, int nLength) override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;
    // The building's rest, then the deposit it works.
    void SaveRest(std::vector<uint8_t>& out) const override;
    bool ReadRest(CRecordReader& in, bool bApply) override;
    void GetResourceFields(ResourceHolderFields* pFields) override;
    CResourceHolder* AsResourceHolderObject() override { return this; }
    CExtractor* AsExtractorObject() override { return this; }

    void AddToStore(int32_t nAmount);
    void SetRemaining(int32_t nAmount);
    void RemoveFromStore(int32_t nAmount);
    // A transporter loading here: at least 15 per call, at most the base rate.
    int32_t LoadTruck(int32_t nAmount);
    // Takes from the product store, or from a plant's input reserve of another kind.
    virtual int32_t TakeResource(int nKind, int32_t nAmount);
    // Drops the deposit link (packing up).
    void ReleaseDeposit();
    // max(5, distance rate x work rate / 2.5).
    void RecomputeExtractRate();
    // Links a deposit: the distance rate from the distance, the store grown to hold it.
    void LinkDeposit(CResourceDeposit* pDeposit);

    // Members, in order.
    int32_t MyProduct = 0;
    int32_t ExtractRateSync = 0;
    int32_t ExtractRate = 0;
    int32_t Capacity = 0;
    int32_t m_lDistanceRate = 0;
    int32_t Remaining = 0;
    CResourceDeposit* m_pLandRes = nullptr;
};

// The name of a resource kind (a game text); "" outside 0..10.
const char* ResourceName(int nKind);
// The economy's information rows are shown for the local player's buildings and those of
// the army he controls as partner.
bool ShowsEconomyRowsTo(int nOwner);

// The first kind whose rate in the unit record is above 0; 0 when none.
int ProductOfSpec(const UnitSpec* pSpec);
// The base rate: the record's rate, for a computer player rate + rate / division.
int32_t ExtractorBaseRate(int32_t nRate, bool bComputer, int nDivision);
// The distance rate of a base rate at a distance d from the deposit.
int32_t DistanceRate(int32_t nBaseRate, float fDistance);

// A resource holder (both bits of TYPE_RESOURCE_HOLDER) as an extractor; null for anything else.
CExtractor* AsExtractor(CGameObject* pObject);

// What the service units ask of a building through the attack hooks: TakeResource, and the
// amount held of a kind (the product store or an input reserve); 0 for anything else.
int32_t ExtractorTakeResource(CGameObject* pBuilding, int nKind, int32_t nAmount);
int32_t ExtractorStockOf(CGameObject* pBuilding, int nKind);
// A stock that a construction truck hands to the building it became: the product store for
// the building's product, else a processing plant's input reserve of that kind; other kinds
// and objects that hold no resources are left alone.
void SetBuildingStock(CGameObject* pBuilding, int nResource, int32_t nValue);

// The object factory's constructor of the extractor.
CGameObject* ConstructExtractor(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);

