// The see-through node of the building tools: the states it sets around its own drawing for
// each blend mode, and nothing for a hidden node or a mode it does not know.
#include "effects/BlendedObject.h"

#include "Direct3DDevice.h"

#include "../engine/FakeDirect3D.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class StateRecorder : public FakeDevice3 {
public:
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        m_States.emplace_back(state, value);
        return D3D_OK;
    }
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> m_States;
};

using States = std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>>;

TEST(BlendedObjectTest, EachModeSetsItsStatesAroundTheDrawing)
{
    StateRecorder device;
    LPDIRECT3DDEVICE3 pSaved = g_lpD3DDevice3;
    g_lpD3DDevice3 = &device;
    const struct Case {
        int32_t nMode;
        States expected;
    } kCases[] = {
        {CBlendedObject::BLEND_WIREFRAME,
         {{D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME}, {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID}}},
        {CBlendedObject::BLEND_ADDITIVE,
         {{D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
          {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
          {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE},
          {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE}}},
        {1, {}},   // any other mode: a plain node
        {7, {}},
    };
    for (const Case& c : kCases) {
        CBlendedObject node;
        node.m_nBlendMode = c.nMode;
        node.Show();
        device.m_States.clear();
        node.Render();
        EXPECT_EQ(c.expected, device.m_States) << "mode " << c.nMode;
    }
    CBlendedObject hidden;
    EXPECT_EQ(CBlendedObject::BLEND_ADDITIVE, hidden.m_nBlendMode) << "additive unless told";
    device.m_States.clear();
    EXPECT_EQ(0, hidden.Render());
    EXPECT_TRUE(device.m_States.empty()) << "a hidden node sets nothing";
    g_lpD3DDevice3 = pSaved;
}

} // namespace
