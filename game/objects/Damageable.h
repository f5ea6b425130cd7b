// Hit points as an interface: game objects embed it (and replace its operations with
// their own), and objects that are not game objects, such as trees, use it as it stands.
#pragma once

#include <cstdint>
#include <vector>

class CDamageable {
public:
    static constexpr uint32_t RECORD_BYTES = 12;

    virtual ~CDamageable() = default;

    // Current hit points less the amount, never below 0; returns the new value.
    virtual int TakeDamage(int nAmount);
    // The stand-alone record: the three members, 4 bytes each, little-endian.
    virtual void Save(std::vector<uint8_t>& out) const;
    // Reads the record back when nLength is above 0. False, with nothing changed, when
    // fewer than RECORD_BYTES bytes are given.
    virtual bool Load(const uint8_t* pData, int nLength);

    uint32_t m_dwMaxHitPoints = 0;
    uint32_t m_dwCurrentHitPoints = 0;
    uint32_t m_dwTimeOfDeath = 0;
};
