// Hands the local player's radio messages about objects to the test's function for as long
// as it lives; the radio window itself is not built.
#pragma once

#include "interface/InterfaceSeams.h"

#include <cstdint>
#include <functional>
#include <utility>

class RadioListener final : public ObjectInterfaceListener {
public:
    using Fn = std::function<void(int nEvent, uint16_t oi)>;
    explicit RadioListener(Fn onRadio) : m_OnRadio(std::move(onRadio)) { SetObjectInterfaceListener(this); }
    ~RadioListener() override { SetObjectInterfaceListener(nullptr); }
    RadioListener(const RadioListener&) = delete;
    RadioListener& operator=(const RadioListener&) = delete;

    void PostRadioEvent(int nEvent, uint16_t oi) override { m_OnRadio(nEvent, oi); }

private:
    Fn m_OnRadio;
};
