// libFuzzer entry: the session layer's own packets, the enumeration datagrams and the
// compound addresses. Each reader must refuse or accept without reading past the input,
// and whatever it accepts must write back to exactly the bytes it read.
#include "Packets.h"
#include "win/dplay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Require(bool b)
{
    if (!b) std::abort();
}

BOOL CountElement(REFGUID, DWORD dwSize, LPCVOID pData, LPVOID pContext)
{
    Require(dwSize == 0 || pData);
    ++*static_cast<size_t*>(pContext);
    return TRUE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::dplay;
    const std::vector<uint8_t> input(data, data + size);

    Packet packet;
    if (DecodePacket(data, size, &packet, nullptr)) Require(EncodePacket(packet) == input);

    EnumRequest request;
    if (DecodeEnumRequest(data, size, &request)) Require(EncodeEnumRequest(request) == input);
    EnumReply reply;
    if (DecodeEnumReply(data, size, &reply)) Require(EncodeEnumReply(reply) == input);

    std::vector<AddressElement> elements;
    if (DecodeAddress(data, size, &elements)) {
        std::vector<DPCOMPOUNDADDRESSELEMENT> raw;
        for (AddressElement& e : elements) raw.push_back({e.guid, DWORD(e.data.size()), e.data.data()});
        std::vector<uint8_t> again = EncodeAddress(raw.data(), DWORD(raw.size()));
        size_t whole = 0;
        Require(AddressSize(data, size, &whole) && whole <= size);
        Require(again == std::vector<uint8_t>(data, data + whole));
    }
    static IDirectPlayLobby3A* s_pLobby = [] {
        void* p = nullptr;
        DirectPlayCreateInstance(CLSID_DirectPlayLobby, IID_IDirectPlayLobby3A, &p);
        return static_cast<IDirectPlayLobby3A*>(p);
    }();
    size_t count = 0;
    s_pLobby->EnumAddress(CountElement, size ? data : nullptr, DWORD(size), &count);
    return 0;
}
