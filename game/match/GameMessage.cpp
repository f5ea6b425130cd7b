/*
 * Fills in message headers and copies single fields to and from raw message bytes. The copies go
 * through memcpy, so an offset needs no alignment. The offset is used as given: a caller first
 * compares the message size with the field's end, as the clock's command handlers do.
 */
#include "GameMessage.h"

#include <cstring>

void CGameMessage::Init(int32_t type, int32_t size)
{
    nType = type;
    nSize = size;
    nSender = 0;
}

void CGameMessage::Clear(int32_t type, int32_t size)
{
    // The size counts from the header, so the buffer behind this object must hold that many bytes.
    if (size > 0) std::memset(static_cast<void*>(this), 0, size_t(size));
    Init(type, size);
}

void CommandBundle::Reset(int32_t type)
{
    header.Init(type, int32_t(kBundleHeaderSize));
    // Position 24 is the first byte of abMessages, whose old contents stay.
    nWritePos = int32_t(kBundleHeaderSize);
    nCount = 0;
    nTotal = 0;
    nSlice = 0;
}

int32_t ReadMessageI32(const void* pMessage, size_t nOffset)
{
    int32_t n;
    std::memcpy(&n, static_cast<const uint8_t*>(pMessage) + nOffset, 4);
    return n;
}

uint16_t ReadMessageU16(const void* pMessage, size_t nOffset)
{
    uint16_t n;
    std::memcpy(&n, static_cast<const uint8_t*>(pMessage) + nOffset, 2);
    return n;
}

float ReadMessageF32(const void* pMessage, size_t nOffset)
{
    float f;
    std::memcpy(&f, static_cast<const uint8_t*>(pMessage) + nOffset, 4);
    return f;
}

void WriteMessageI32(void* pMessage, size_t nOffset, int32_t nValue)
{
    std::memcpy(static_cast<uint8_t*>(pMessage) + nOffset, &nValue, 4);
}

void WriteMessageU16(void* pMessage, size_t nOffset, uint16_t nValue)
{
    std::memcpy(static_cast<uint8_t*>(pMessage) + nOffset, &nValue, 2);
}

void WriteMessageF32(void* pMessage, size_t nOffset, float fValue)
{
    std::memcpy(static_cast<uint8_t*>(pMessage) + nOffset, &fValue, 4);
}
