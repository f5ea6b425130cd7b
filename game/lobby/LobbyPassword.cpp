// AES-256-GCM from nettle under a per-user key; the key file is made once, owner-only.
#include "LobbyPassword.h"

#include "3derr.h"
#include "win/platform.h"

#include <nettle/gcm.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = GCM_IV_SIZE;   // 12
constexpr size_t kTagBytes = GCM_DIGEST_SIZE; // 16
constexpr size_t kMaxPasswordBytes = 256;
constexpr const char* kKeyFileName = "lobby.key";
// Bound into every text, so a text of another purpose does not open as a password.
constexpr const char kAssociated[] = "kolvane lobby password";

// getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes on
// until the whole buffer is filled. On false the buffer may be partly written and must not be
// used.
bool FillRandom(uint8_t* p, size_t cb)
{
    while (cb) {
        const ssize_t n = getrandom(p, cb, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        cb -= size_t(n);
    }
    return true;
}

// Reads exactly cb bytes. End of file before that counts as failure, which is how a key file that
// is too short is refused.
bool ReadAll(int fd, uint8_t* p, size_t cb)
{
    while (cb) {
        const ssize_t n = read(fd, p, cb);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        cb -= size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* p, size_t cb)
{
    while (cb) {
        const ssize_t n = write(fd, p, cb);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        cb -= size_t(n);
    }
    return true;
}

// The user's key: read from the key file, which is made (owner-only) when bCreate and there is
// none. False when there is no key to use.
bool UserKey(uint8_t abKey[kKeyBytes], bool bCreate)
{
    const std::string path = PlatformUserFolder() + "/" + kKeyFileName;
    // With O_NOFOLLOW a symbolic link at this name fails with an error other than ENOENT, so it is
    // neither read through nor taken as a missing key to be made.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && bCreate) {
        // Written whole under a temporary name, then linked in: two runs making it at once keep one.
        uint8_t abNew[kKeyBytes];
        if (!FillRandom(abNew, sizeof abNew)) return false;
        std::string temp = path + ".XXXXXX";
        const int fdTemp = mkostemp(temp.data(), O_CLOEXEC);
        if (fdTemp < 0) return false;
        // The key is flushed to disk before it gets its final name, so that name does not lead to
        // a key that is only partly written.
        const bool bWritten = fchmod(fdTemp, 0600) == 0 && WriteAll(fdTemp, abNew, sizeof abNew) && fsync(fdTemp) == 0;
        close(fdTemp);
        // Unlike rename, link does not replace an existing file. If another run made its key
        // first, this fails with EEXIST and the open below takes up that run's key, under which
        // passwords may already be stored.
        const bool bLinked = bWritten && link(temp.c_str(), path.c_str()) == 0;
        unlink(temp.c_str());
        std::memset(abNew, 0, sizeof abNew);
        if (!bLinked && errno != EEXIST) {
            EngineTrace("The lobby password key \"%s\" cannot be made", path.c_str());
            return false;
        }
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) return false;
    struct stat st;
    uint8_t abExtra;
    // Accepts only a regular file of the effective user, with no group or other permission bits
    // and exactly 32 bytes: mode 0640 fails because 0640 & 077 is 040, and a 33-byte file fails
    // because the extra read returns 1, not 0.
    const bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                     (st.st_mode & 077) == 0 && ReadAll(fd, abKey, kKeyBytes) && read(fd, &abExtra, 1) == 0;
    close(fd);
    if (!bOk) EngineTrace("The lobby password key \"%s\" is not this user's own 32-byte file", path.c_str());
    return bOk;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsProtectedLobbyPassword(const char* pszStored)
{
    return pszStored && std::strncmp(pszStored, kProtectedPasswordMarker, std::strlen(kProtectedPasswordMarker)) == 0;
}

// Builds nonce, ciphertext and tag in one buffer and writes it as hex after the marker. A password
// of 8 bytes gives 12 + 8 + 16 = 36 bytes, so 72 hex digits. One over 256 bytes gives an empty
// text, like the other failures.
std::string ProtectLobbyPassword(const char* pszPassword)
{
    const size_t cb = pszPassword ? std::strlen(pszPassword) : 0;
    if (cb == 0 || cb > kMaxPasswordBytes) return "";
    uint8_t abKey[kKeyBytes];
    if (!UserKey(abKey, true)) return "";
    std::vector<uint8_t> sealed(kNonceBytes + cb + kTagBytes);
    // GCM requires that a nonce is not repeated under the same key, so each text gets a new random
    // one. The same password therefore gives a different text each time.
    if (!FillRandom(sealed.data(), kNonceBytes)) return "";
    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, abKey);
    gcm_aes256_set_iv(&ctx, kNonceBytes, sealed.data());
    // The associated bytes go in before the password, without their terminator.
    // ReadStoredLobbyPassword must feed the same bytes in the same order, or the tags differ.
    gcm_aes256_update(&ctx, sizeof kAssociated - 1, reinterpret_cast<const uint8_t*>(kAssociated));
    gcm_aes256_encrypt(&ctx, cb, sealed.data() + kNonceBytes, reinterpret_cast<const uint8_t*>(pszPassword));
    gcm_aes256_digest(&ctx, kTagBytes, sealed.data() + kNonceBytes + cb);
    std::memset(&ctx, 0, sizeof ctx);
    std::memset(abKey, 0, sizeof abKey);
    static const char kHex[] = "0123456789abcdef";
    std::string text = kProtectedPasswordMarker;
    for (uint8_t b : sealed) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

std::string ReadStoredLobbyPassword(const char* pszStored)
{
    if (!pszStored) return "";
    if (!IsProtectedLobbyPassword(pszStored)) return pszStored;
    const char* pszHex = pszStored + std::strlen(kProtectedPasswordMarker);
    const size_t cchHex = std::strlen(pszHex);
    // Needs whole bytes and at least one byte of password: 29 to 284 bytes, so 58 to 568 hex
    // digits. This also keeps the subtraction for cb below from going under zero.
    if (cchHex % 2 || cchHex / 2 <= kNonceBytes + kTagBytes || cchHex / 2 > kNonceBytes + kTagBytes + kMaxPasswordBytes)
        return "";
    std::vector<uint8_t> sealed(cchHex / 2);
    for (size_t i = 0; i < sealed.size(); ++i) {
        const int hi = HexDigit(pszHex[2 * i]), lo = HexDigit(pszHex[2 * i + 1]);
        if (hi < 0 || lo < 0) return "";
        sealed[i] = uint8_t(hi << 4 | lo);
    }
    uint8_t abKey[kKeyBytes];
    // Reading does not make a key, since a new one could not open a text sealed under another.
    if (!UserKey(abKey, false)) return "";
    const size_t cb = sealed.size() - kNonceBytes - kTagBytes;
    std::string password(cb, '\0');
    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, abKey);
    gcm_aes256_set_iv(&ctx, kNonceBytes, sealed.data());
    gcm_aes256_update(&ctx, sizeof kAssociated - 1, reinterpret_cast<const uint8_t*>(kAssociated));
    gcm_aes256_decrypt(&ctx, cb, reinterpret_cast<uint8_t*>(password.data()), sealed.data() + kNonceBytes);
    uint8_t abTag[kTagBytes];
    gcm_aes256_digest(&ctx, kTagBytes, abTag);
    std::memset(&ctx, 0, sizeof ctx);
    std::memset(abKey, 0, sizeof abKey);
    // The tag is compared in constant time; a text that does not open reads empty.
    uint8_t diff = 0;
    for (size_t i = 0; i < kTagBytes; ++i) diff |= uint8_t(abTag[i] ^ sealed[kNonceBytes + cb + i]);
    // ProtectLobbyPassword takes its length from strlen, so it does not seal a zero byte. A text
    // that holds one is refused rather than cut short by callers that use C strings.
    if (diff != 0 || password.find('\0') != std::string::npos) return "";
    return password;
}
