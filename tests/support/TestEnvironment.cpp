// Linked into every test program: run on its own (not through ctest), a test program finds
// the tests' data and the built game folder where ctest's environment would point it. A
// value already in the environment (ctest's, or one a developer sets) is kept.
#include <cstdlib>

namespace {

const bool g_bDefaultsSet = [] {
    setenv("KOLVANE_TEST_DATA", KOLVANE_TEST_DATA_DEFAULT, 0);
    setenv("KOLVANE_GAME_DIR", KOLVANE_GAME_DIR_DEFAULT, 0);
    return true;
}();

} // namespace
