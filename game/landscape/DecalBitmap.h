// Ground-mark bitmaps shared by reference count: the record (CDecalBitmap) holds 16-bit
// texels in the layout of the ground textures, and every handle (CDecalBitmapPtr) that
// points at it counts once. The record goes when the last handle lets go. The six scorch
// marks of the program live in global handles from first use until exit.
#pragma once

#include <cstdint>
#include <memory>

class CDecalBitmap {
public:
    CDecalBitmap() = default;
    virtual ~CDecalBitmap() { Free(); }
    CDecalBitmap(const CDecalBitmap&) = delete;
    CDecalBitmap& operator=(const CDecalBitmap&) = delete;

    // Replaces the texels: width x height of them, copied from pSrc when it is given.
    // Negative sizes, or a product that does not fit in an int32, leave the bitmap empty.
    void Set(int nWidth, int nHeight, const uint16_t* pSrc);
    // Empties the bitmap; the reference count stays.
    void Free();

    const uint16_t* GetTexels() const { return m_pTexels.get(); }
    uint16_t* GetTexels() { return m_pTexels.get(); }

    std::unique_ptr<uint16_t[]> m_pTexels;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nRefs = 0;
};

class CDecalBitmapPtr {
public:
    CDecalBitmapPtr() = default;
    // Takes a record (new or shared) and counts it once.
    explicit CDecalBitmapPtr(CDecalBitmap* pBitmap);
    CDecalBitmapPtr(const CDecalBitmapPtr& other) { Assign(other); }
    CDecalBitmapPtr& operator=(const CDecalBitmapPtr& other) { return Assign(other); }
    ~CDecalBitmapPtr() { Release(); }

    // Lets go of the record, freeing it when this was its last handle; the handle is
    // empty afterwards. Returns this handle while the record lives on (or when there
    // was none), null once the record was freed.
    CDecalBitmapPtr* Release();
    // Shares the other handle's record (nothing changes when other is this handle).
    CDecalBitmapPtr& Assign(const CDecalBitmapPtr& other);

    CDecalBitmap* Get() const { return m_pBitmap; }
    CDecalBitmap* operator->() const { return m_pBitmap; }
    explicit operator bool() const { return m_pBitmap != nullptr; }

private:
    CDecalBitmap* m_pBitmap = nullptr;
};

// The scorch marks, in this order: "sc_tank.bmp", "sc_man.bmp", "sc_bld1.bmp",
// "sc_pol.bmp", "sc_imp3.bmp", "sc_imp1.bmp". Empty until the impact code loads them.
constexpr int kScorchBitmaps = 6;
extern const char* const g_apszScorchBitmapNames[kScorchBitmaps];
extern CDecalBitmapPtr g_aScorchBitmaps[kScorchBitmaps];

// At program exit: releases the six scorch handles in order.
void ReleaseScorchBitmaps();
