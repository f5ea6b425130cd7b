// A model from a text description (the model tool's format), written to the file layout,
// loaded through the engine's reader and prepared. The caller owns the model.
#pragma once

#include "Model.h"

#include "../../tools/a3dmake/ModelDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline C3DModel* LoadDescribedModel(const std::string& text)
{
    std::string error;
    auto desc = a3d::ParseModelDescription(text, error);
    EXPECT_TRUE(desc) << error;
    if (!desc)
        return nullptr;
    const std::vector<uint8_t> bytes = a3d::WriteA3d(*desc);
    CMemoryModelSource src(bytes.data(), bytes.size());
    C3DModel* m = new C3DModel();
    EXPECT_EQ(1, m->Load(&src)) << m->GetReadError();
    return m;
}
