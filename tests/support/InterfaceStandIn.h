// Stands in for the in-game interface as the game objects see it, for as long as it lives:
// what it is told (radio messages, panel rows, selections, orders, map pings) goes to the
// test's functions, unset ones do nothing; the panel and the map are hidden unless the test
// shows them.
#pragma once

#include "interface/InterfaceSeams.h"

#include <cstdint>
#include <functional>
#include <utility>

class InterfaceStandIn final : public ObjectInterfaceListener {
public:
    using RadioFn = std::function<void(int nEvent, uint16_t oi)>;
    explicit InterfaceStandIn(RadioFn onRadio = {}) : onRadio(std::move(onRadio)) { SetObjectInterfaceListener(this); }
    ~InterfaceStandIn() override { SetObjectInterfaceListener(nullptr); }
    InterfaceStandIn(const InterfaceStandIn&) = delete;
    InterfaceStandIn& operator=(const InterfaceStandIn&) = delete;

    RadioFn onRadio;
    bool bPanelShown = false;
    std::function<void(const char* pszLabel, const char* pszText)> onText;
    std::function<void(const char* pszLabel, int nValue, int nMax, int nColour1, int nColour2)> onBar;
    std::function<void(const char* pszLabel, float fValue, float fMax, int nColour1, int nColour2)> onBarF;
    std::function<void(CGameObject* pObject, bool bFeedback)> onSelectSingle;
    std::function<void(CGameObject* pObject)> onAddToSelection;
    std::function<void(CGameObject* pTarget)> onAttack;
    std::function<bool(CGameObject* pTarget)> onEnter;

    void PostRadioEvent(int nEvent, uint16_t oi) override
    {
        if (onRadio) onRadio(nEvent, oi);
    }
    bool IsInfoPanelShown() override { return bPanelShown; }
    void AddInfoPanelText(const char* pszLabel, const char* pszText) override
    {
        if (onText) onText(pszLabel, pszText);
    }
    void AddInfoPanelBar(const char* pszLabel, int nValue, int nMax, int nColour1, int nColour2) override
    {
        if (onBar) onBar(pszLabel, nValue, nMax, nColour1, nColour2);
    }
    void AddInfoPanelBarF(const char* pszLabel, float fValue, float fMax, int nColour1, int nColour2) override
    {
        if (onBarF) onBarF(pszLabel, fValue, fMax, nColour1, nColour2);
    }
    void SelectSingleObject(CGameObject* pObject, bool bFeedback) override
    {
        if (onSelectSingle) onSelectSingle(pObject, bFeedback);
    }
    void AddToSelection(CGameObject* pObject) override
    {
        if (onAddToSelection) onAddToSelection(pObject);
    }
    void OrderSelectionToAttack(CGameObject* pTarget) override
    {
        if (onAttack) onAttack(pTarget);
    }
    bool OrderSelectionToEnter(CGameObject* pTarget) override { return onEnter && onEnter(pTarget); }
};
