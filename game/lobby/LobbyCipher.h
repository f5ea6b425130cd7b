// The cipher of the lobby's encrypted messages: RC4 with a 40-bit key made from the MD5 digest
// of a pass phrase (its first 5 bytes and 11 zero bytes of salt, a 16-byte RC4 key), as the
// lobby server expects it. Encryption runs one key stream over the whole data; decryption
// starts the key stream afresh at every 1,024-byte block. Both rules are what the server
// speaks, so data of more than 1,024 bytes does not decrypt back to itself.
#pragma once

#include <cstddef>
#include <cstdint>

class CLobbyCipher {
public:
    static constexpr uint32_t kBlockBytes = 1024;
    static constexpr size_t kKeyBytes = 16;
    static constexpr size_t kDigestKeyBytes = 5;

    // Makes the cipher ready (while the lobby connection is open); the ready flag.
    bool Acquire();
    void Release();
    bool IsReady() const { return m_bReady != 0; }

    // The RC4 key of a pass phrase's bytes; false without a pass phrase.
    bool DeriveKey(const uint8_t* pPassPhrase, size_t cbPassPhrase, uint8_t abKey[kKeyBytes]) const;

    // Encrypts (decrypts) cbData bytes with the key of the zero-terminated pass phrase (hashed
    // without its terminator). With bAllocate, *ppOut receives a new block of the output's
    // length (at least one byte), which the caller frees with free(); without, *ppOut is the
    // caller's block of at least cbData bytes. *pcbOut receives the number of bytes. False,
    // nothing written, while not ready or without a pass phrase or an output.
    bool Encrypt(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut,
                 uint32_t* pcbOut, bool bAllocate);
    bool Decrypt(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut,
                 uint32_t* pcbOut, bool bAllocate);

    uint8_t m_bReady = 0;

private:
    bool Run(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut, uint32_t* pcbOut,
             bool bAllocate, bool bRestartEveryBlock, const char* pszKeyFailure);
};

extern CLobbyCipher g_LobbyCipher;

bool AcquireLobbyCipher();
void ReleaseLobbyCipher();
bool EncryptLobbyData(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut,
                      uint32_t* pcbOut, bool bAllocate);
bool DecryptLobbyData(const uint8_t* pData, uint32_t cbData, const char* pszPassPhrase, uint8_t** ppOut,
                      uint32_t* pcbOut, bool bAllocate);
