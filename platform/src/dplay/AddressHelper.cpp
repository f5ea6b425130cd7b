// The identifiers of the session layer, its time-out settings, the objects it makes by
// class id, and the address helper (IDirectPlayLobby3A), which only builds and walks
// compound addresses.
#include "../ComObject.h"
#include "../LayerInternal.h"
#include "Packets.h"
#include "SessionObject.h"
#include "win/dplay.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// Keeps the process-wide settings of the session layer and makes its objects by class id. The
// time-outs live in four atomics, while the port list and the host address share one mutex. Ports
// set by DirectPlaySetPorts win over those of the environment, which win over the default port.
// DirectPlayCreateInstance makes a session object or the lobby object; the lobby passes compound
// addresses through EncodeAddress and DecodeAddress and touches none of the settings.
const GUID CLSID_DirectPlay = {0x7E804EB7, 0x204B, 0x45B8, {0xBA, 0x09, 0x44, 0xE0, 0x9D, 0xBB, 0x23, 0x6E}};
const GUID CLSID_DirectPlayLobby = {0x291223DA, 0x6359, 0x4B4A, {0xA7, 0x64, 0x21, 0xC5, 0x6C, 0x76, 0xAB, 0xE6}};
const GUID IID_IDirectPlay4A = {0x8890FA66, 0x61EE, 0x452D, {0x84, 0x8A, 0xF4, 0xD7, 0xB5, 0x32, 0xDF, 0x10}};
const GUID IID_IDirectPlayLobby3A = {0xB744C13A, 0xB2AB, 0x4085, {0xB6, 0x7E, 0x3B, 0xE2, 0xD1, 0x66, 0x87, 0x45}};
const GUID DPSPGUID_TCPIP = {0x673FF86F, 0xFBD6, 0x4448, {0xB6, 0xCB, 0x91, 0xA4, 0xD2, 0x27, 0x4A, 0x45}};
const GUID DPSPGUID_IPX = {0xFA370F91, 0xAAC9, 0x44F5, {0xA8, 0x3B, 0xE2, 0x7F, 0xCF, 0xF3, 0x6A, 0xDF}};
const GUID DPSPGUID_MODEM = {0xC51BCE97, 0xE477, 0x48F2, {0xA2, 0xD3, 0xE1, 0x18, 0xFF, 0x69, 0x40, 0x19}};
const GUID DPSPGUID_SERIAL = {0x782E1F44, 0x3E0C, 0x46D9, {0x82, 0x29, 0xF8, 0x23, 0xC6, 0x66, 0xCC, 0xD0}};
const GUID DPAID_ServiceProvider = {0x3C5F206F, 0x642A, 0x4AF5, {0xA3, 0xBE, 0x30, 0x7B, 0xDA, 0xA1, 0x2E, 0xD0}};
const GUID DPAID_INet = {0xA110E4D7, 0x68AB, 0x4B60, {0xB3, 0xFA, 0xA3, 0x55, 0x22, 0x09, 0xDE, 0xAD}};
const GUID DPAID_INetPort = {0x66E87CC0, 0x61EF, 0x48FC, {0xBA, 0xE6, 0xD5, 0xCB, 0xC0, 0xA6, 0xA7, 0xE2}};
const GUID DPAID_Modem = {0xAE359ED9, 0xD646, 0x492A, {0xAB, 0x97, 0x5A, 0x42, 0x43, 0xD5, 0x38, 0xA4}};
const GUID DPAID_Phone = {0x4DF082C3, 0xF781, 0x460C, {0x83, 0xDF, 0x10, 0x9C, 0x4E, 0x83, 0x3B, 0x14}};
const GUID DPAID_ComPort = {0x89ACD3BB, 0xEDD8, 0x4440, {0x9A, 0xE2, 0xC8, 0x48, 0xAD, 0x15, 0xB0, 0xA2}};

namespace {

// The starting values come from a default-constructed DirectPlayTimeouts, so the defaults are
// written down in that type alone. Each value is atomic by itself; the four are not read or
// written as one unit.
std::atomic<DWORD> g_dwDropMs{DirectPlayTimeouts().dwDropMs};
std::atomic<DWORD> g_dwJoinMs{DirectPlayTimeouts().dwJoinMs};
std::atomic<DWORD> g_dwEnumMs{DirectPlayTimeouts().dwEnumMs};
std::atomic<DWORD> g_dwEnumKeepMs{DirectPlayTimeouts().dwEnumKeepMs};

// Caps both the list given to DirectPlaySetPorts and the one read from the environment.
constexpr size_t kMaxPorts = 8;
std::mutex g_portLock;
std::vector<uint16_t> g_ports; // empty: the environment's or the default

// The ports the environment lists; words that are no port end the list.
std::vector<uint16_t> PortsOfEnvironment()
{
    // For example "2300,2400x,2500" gives 2300 and 2400: the 'x' after 2400 is no comma, so the
    // reading stops there. "2300,0,2400" gives 2300 alone, since 0 is refused before it is stored.
    std::vector<uint16_t> ports;
    const char* psz = std::getenv("KOLVANE_DPLAY_PORTS");
    while (psz && *psz && ports.size() < kMaxPorts) {
        char* pEnd = nullptr;
        const unsigned long n = std::strtoul(psz, &pEnd, 10);
        // No digits leave pEnd at psz. A number too long for strtoul comes back as its largest
        // value, so the range test catches that as well.
        if (pEnd == psz || n == 0 || n > 65535) break;
        ports.push_back(uint16_t(n));
        psz = *pEnd == ',' ? pEnd + 1 : pEnd;
        if (*pEnd != ',') break;
    }
    // The result is never empty, which lets DirectPlayGetPorts rely on at least one port.
    if (ports.empty()) ports.push_back(DPLAY_DEFAULT_PORT);
    return ports;
}

class CDirectPlayLobby : public CComObject<IDirectPlayLobby3A> {
public:
    CDirectPlayLobby() : CComObject<IDirectPlayLobby3A>(IID_IDirectPlayLobby3A) {}

    // *lpdwAddressSize is the room in the buffer on entry and the size of the address on return,
    // both on success and when the buffer is too small.
    HRESULT CreateCompoundAddress(LPCDPCOMPOUNDADDRESSELEMENT lpElements, DWORD dwElementCount, LPVOID lpAddress,
                                  LPDWORD lpdwAddressSize) override
    {
        // A null element array is accepted only with a count of zero, which gives an address of
        // the 8-byte header alone.
        if (!lpdwAddressSize || (dwElementCount && !lpElements)) return DPERR_INVALIDPARAMS;
        for (DWORD i = 0; i < dwElementCount; ++i)
            if (lpElements[i].dwDataSize && !lpElements[i].lpData) return DPERR_INVALIDPARAMS;
        // The size is found by encoding the whole address first. One element with 4 bytes of data
        // takes 8 for the header, 16 for its GUID, 4 for its length and 4 for the data: 32 bytes.
        std::vector<uint8_t> bytes = kv::dplay::EncodeAddress(lpElements, dwElementCount);
        if (!lpAddress || *lpdwAddressSize < bytes.size()) {
            *lpdwAddressSize = DWORD(bytes.size());
            return DPERR_BUFFERTOOSMALL;
        }
        std::memcpy(lpAddress, bytes.data(), bytes.size());
        *lpdwAddressSize = DWORD(bytes.size());
        return DP_OK;
    }

    HRESULT EnumAddress(LPDPENUMADDRESSCALLBACK lpEnumAddressCallback, LPCVOID lpAddress, DWORD dwAddressSize,
                        LPVOID lpContext) override
    {
        if (!lpEnumAddressCallback) return DPERR_INVALIDPARAMS;
        // The whole address is decoded before the first callback, so a malformed one is refused
        // without the caller having seen part of it.
        std::vector<kv::dplay::AddressElement> elements;
        if (!kv::dplay::DecodeAddress(static_cast<const uint8_t*>(lpAddress), dwAddressSize, &elements)) {
            kv::Trace("dplay: a compound address runs past its %u bytes", unsigned(dwAddressSize));
            return DPERR_INVALIDPARAMS;
        }
        // A callback that returns zero ends the walk, and the result is still DP_OK. The GUID and
        // data handed over belong to the local list, so a callback that needs them after
        // EnumAddress returns must copy them.
        for (const kv::dplay::AddressElement& e : elements)
            if (!lpEnumAddressCallback(e.guid, DWORD(e.data.size()), e.data.empty() ? nullptr : e.data.data(),
                                       lpContext))
                break;
        return DP_OK;
    }
};

} // namespace

void DirectPlaySetTimeouts(const DirectPlayTimeouts& timeouts)
{
    // A drop or join time of zero is raised to 1 ms; the two enumeration times are stored as
    // given, zero included.
    g_dwDropMs = timeouts.dwDropMs ? timeouts.dwDropMs : 1;
    g_dwJoinMs = timeouts.dwJoinMs ? timeouts.dwJoinMs : 1;
    g_dwEnumMs = timeouts.dwEnumMs;
    g_dwEnumKeepMs = timeouts.dwEnumKeepMs;
}

void DirectPlaySetPorts(const uint16_t* pPorts, size_t nCount)
{
    std::lock_guard<std::mutex> guard(g_portLock);
    // The new list replaces the old one. Zeros are skipped and do not count towards the limit: {0,
    // 5000, 0, 5001} stores 5000 and 5001. A null array or one of zeros leaves the list empty,
    // which brings back the environment's ports.
    g_ports.clear();
    for (size_t i = 0; pPorts && i < nCount && g_ports.size() < kMaxPorts; ++i)
        if (pPorts[i]) g_ports.push_back(pPorts[i]);
}

namespace {
std::string g_strHostAddress; // guarded by g_portLock
} // namespace

bool DirectPlaySetHostAddress(const char* pszAddress)
{
    // Null and "" both clear the address, without a lookup.
    const std::string address = pszAddress ? pszAddress : "";
    if (!address.empty()) {
        ENetAddress resolved{};
        // The lookup only proves that the name resolves; its result is dropped and the text is
        // what gets stored. It runs before the lock is taken, so a slow lookup holds up no other
        // user of the settings, and a failure leaves the former address in place.
        if (enet_address_set_host(&resolved, address.c_str()) != 0) return false;
    }
    std::lock_guard<std::mutex> guard(g_portLock);
    g_strHostAddress = address;
    return true;
}

std::string DirectPlayGetHostAddress()
{
    std::lock_guard<std::mutex> guard(g_portLock);
    return g_strHostAddress;
}

size_t DirectPlayGetPorts(uint16_t* pPorts, size_t nMax)
{
    // The list is copied under the lock and the environment is read outside it, anew on each call
    // while no ports are set.
    std::vector<uint16_t> ports;
    {
        std::lock_guard<std::mutex> guard(g_portLock);
        ports = g_ports;
    }
    if (ports.empty()) ports = PortsOfEnvironment();
    // The return value is the number of ports that fit in nMax, not the length of the list. With a
    // null pPorts nothing is written but the same count is returned.
    const size_t n = std::min(nMax, ports.size());
    for (size_t i = 0; pPorts && i < n; ++i) pPorts[i] = ports[i];
    return n;
}

DirectPlayTimeouts DirectPlayGetTimeouts()
{
    DirectPlayTimeouts t;
    t.dwDropMs = g_dwDropMs;
    t.dwJoinMs = g_dwJoinMs;
    t.dwEnumMs = g_dwEnumMs;
    t.dwEnumKeepMs = g_dwEnumKeepMs;
    return t;
}

HRESULT DirectPlayCreateInstance(REFCLSID rclsid, REFIID riid, void** ppv)
{
    // The out pointer is cleared before the class is looked up, so an unknown class id leaves null
    // in it.
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid == CLSID_DirectPlayLobby) return HandOverObject<IDirectPlayLobby3A>(new CDirectPlayLobby(), riid, ppv);
    if (rclsid == CLSID_DirectPlay) return HandOverObject<IDirectPlay4A>(kv::dplay::NewSessionObject(), riid, ppv);
    return REGDB_E_CLASSNOTREG;
}
