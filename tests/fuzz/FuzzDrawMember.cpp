// libFuzzer entry: every input is a draw member of the component library; one the check takes
// holds only team numbers of the tournament's teams.
#include "campaign/TournamentDraw.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int nTeams : {8, 16, 32}) {
        std::string why;
        if (!CheckDrawMember(data, size, nTeams, &why)) {
            if (why.empty()) std::abort();
            continue;
        }
        for (size_t i = 0; i + 4 <= size; i += 4) {
            int32_t n;
            std::memcpy(&n, data + i, 4);
            if (n < 0 || n > nTeams) std::abort();
        }
    }
    return 0;
}
