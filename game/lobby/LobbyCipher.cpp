// MD5 and RC4 from nettle, with the lobby's two key-stream rules.
#include "LobbyCipher.h"

#include "3derr.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// The one instance behind the free functions below; it starts not ready, so they fail until
// AcquireLobbyCipher is called.
CLobbyCipher g_LobbyCipher;

// Readiness is a flag and not a count: a single Release ends it, however often Acquire was called.
bool CLobbyCipher::Acquire()
{
    Release();
    m_bReady = 1;
    return true;
}

void CLobbyCipher::Release() { m_bReady = 0; }

// Does not need the ready flag. A null pointer is accepted only together with a length of 0.
bool CLobbyCipher::DeriveKey(const uint8_t* pPassPhrase, size_t cbPassPhrase, uint8_t abKey[kKeyBytes]) const
{
    if (!pPassPhrase && cbPassPhrase) return false;
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, cbPassPhrase, pPassPhrase);
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&md5, sizeof digest, digest);
    // Bytes 5 to 15 stay zero as the salt. They are part of the key, since Run hands RC4 all 16
    // bytes.
    std::memset(abKey, 0, kKeyBytes);
    std::memcpy(abKey, digest, kDigestKeyBytes);
    return true;
}

bool CLobbyCipher::Run(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut,
                       uint32_t* pcbOut, bool bAllocate, bool bRestartEveryBlock, const char* pszKeyFailure)
{
    // A missing caller's block or missing input is accepted only when there are no bytes to
    // process.
    if (!m_bReady || !ppOut || !pcbOut || (!pData && cbData) || (!bAllocate && !*ppOut && cbData)) return false;
    uint8_t key[kKeyBytes];
    if (!pszPassPhrase ||
        !DeriveKey(reinterpret_cast<const uint8_t*>(pszPassPhrase), std::strlen(pszPassPhrase), key)) {
        EngineTrace("%s", pszKeyFailure);
        return false;
    }
    // The result is built here first, so a failed allocation leaves the outputs untouched and the
    // caller's block may be the input itself.
    std::vector<uint8_t> out(cbData);
    arcfour_ctx rc4;
    arcfour_set_key(&rc4, sizeof key, key);
    // With 2,500 bytes the steps are 1,024, 1,024 and 452 bytes; a restart happens at offsets
    // 1,024 and 2,048, as offset 0 already has a fresh key.
    for (uint32_t at = 0; at < cbData; at += kBlockBytes) {
        const uint32_t cb = cbData - at < kBlockBytes ? cbData - at : kBlockBytes;
        if (bRestartEveryBlock && at) arcfour_set_key(&rc4, sizeof key, key);
        arcfour_crypt(&rc4, cb, out.data() + at, pData + at);
    }
    std::memset(key, 0, sizeof key);
    if (bAllocate) {
        // malloc(0) may return null, so at least one byte is asked for and null can only mean
        // failure.
        uint8_t* pBlock = static_cast<uint8_t*>(std::malloc(cbData ? cbData : 1));
        if (!pBlock) return false;
        *ppOut = pBlock;
    }
    if (cbData) std::memcpy(*ppOut, out.data(), cbData);
    *pcbOut = cbData;
    return true;
}

bool CLobbyCipher::Encrypt(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut,
                           uint32_t* pcbOut, bool bAllocate)
{
    return Run(pData, cbData, pszPassPhrase, ppOut, pcbOut, bAllocate, false,
               "Failed to create password hashed key for encryption");
}

bool CLobbyCipher::Decrypt(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut,
                           uint32_t* pcbOut, bool bAllocate)
{
    return Run(pData, cbData, pszPassPhrase, ppOut, pcbOut, bAllocate, true, "Failed to create password hashed key");
}

bool AcquireLobbyCipher() { return g_LobbyCipher.Acquire(); }
void ReleaseLobbyCipher() { g_LobbyCipher.Release(); }

bool EncryptLobbyData(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut,
                      uint32_t* pcbOut, bool bAllocate)
{
    return g_LobbyCipher.Encrypt(pData, cbData, pszPassPhrase, ppOut, pcbOut, bAllocate);
}

bool DecryptLobbyData(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut,
                      uint32_t* pcbOut, bool bAllocate)
{
    return g_LobbyCipher.Decrypt(pData, cbData, pszPassPhrase, ppOut, pcbOut, bAllocate);
}
