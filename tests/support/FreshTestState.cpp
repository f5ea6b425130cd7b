// Linked into every test program: each test starts with the state a test program has when
// it runs that test alone, whatever tests ran before it in the same process.
//
// The floating-point rounding mode is per thread and the engine's conversions leave it at
// toward zero on purpose; a test that runs after one of them would otherwise compute in
// another mode than when it runs alone.
#include <gtest/gtest.h>

#include <cfenv>

namespace {

class FreshTestState : public ::testing::EmptyTestEventListener {
public:
    FreshTestState() : m_nRounding(std::fegetround()) {}
    void OnTestStart(const ::testing::TestInfo&) override { std::fesetround(m_nRounding); }

private:
    int m_nRounding; // the mode the program started in
};

const bool g_bInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshTestState);
    return true;
}();

} // namespace
