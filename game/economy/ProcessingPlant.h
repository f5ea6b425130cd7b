// The processing plant: input reserves for every kind it consumes, transport requests when a
// reserve runs low, and per slice a conversion of inputs into its product, slowed by damage,
// the work rate and a lack of power. Power stations (0x60106) also run their owner's power
// supply. Base of the vehicle factory, the airfield, the shipyard and the stock yard.
#pragma once

#include "economy/Extractor.h"

#include <cstdint>

// The plant's own types; the others (TYPE_PRODUCER, TYPE_VEHICLE_FACTORY, TYPE_HANGER,
// TYPE_SHIPYARD, TYPE_POWER_STATION, TYPE_STOCK_YARD) are the employer building's.
constexpr uint32_t TYPE_PROCESSING_PLANT = 0x60101;
constexpr uint32_t TYPE_OIL_REFINERY = 0x60105;
// A waiting request without a delivery for this long is filed again (ms of game time).
constexpr uint32_t kDeliveryLateMs = 600000;
// The plant's save record after the extractor's.
constexpr size_t kPlantRecordBytes = 191;

class CProcessingPlant : public CExtractor {
public:
    CProcessingPlant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CProcessingPlant() override;

    void ShowInfo() override;
    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;
    int32_t TakeResource(int nKind, int32_t nAmount) override;
    void GetResourceFields(ResourceHolderFields* pFields) override;

    // 0 here; the factory classes answer by type.
    virtual int CanProduce(int nTypeCode);
    // Whether a vehicle is on order (false here; the factory classes answer): a factory with
    // none asks for its inputs only up to 30 percent of its capacities.
    virtual bool HasVehicleOnOrder() const;

    void Deliver(int nKind, int32_t nAmount, int bDedicated);
    void SetInputReserve(int nKind, int32_t nAmount);
    int32_t GetInputReserve(int nKind) const;
    bool IsDeliveryLate(uint32_t dwTime, int nKind) const;

    // Members, in order.
    int32_t m_anInputReserves[11] = {};
    int32_t m_anResourceCapacity[11] = {};
    int32_t m_anResourceProductionRate[11] = {};
    uint32_t m_aLastTimeResourceDelivered[11] = {};
    uint32_t m_dwLastTime = 0;
    uint8_t m_abWaitingForDelivery[11] = {};

protected:
    // The stock yard's step (no product): keep every consumed kind requested.
    void RequestStock();
    // Files the requests of the consumed kinds and, for a producing plant, converts.
    void Produce();
    // Files a transport request for the kind; sets the waiting mark when queued.
    void FileRequest(int nKind);
};

// A plant-class building (TYPE_PRODUCER) as a processing plant; null for anything else.
CProcessingPlant* AsProcessingPlant(CGameObject* pObject);

// The object factory's constructor of the processing plant.
CGameObject* ConstructProcessingPlant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
