// Triangles a rasteriser holds back for its threads (see RasterBands.cpp).
#pragma once

#include "SoftRaster.h"

#include <memory>
#include <vector>

namespace kvd3d {

struct Rasterizer::Pending {
    // The state, target and textures of held triangles, as they were.
    struct Batch {
        RasterState state;
        TextureView tex[2];
        uint32_t palette[2][256];
        PixelBuffer target, depth;
        bool bDepth = false;
    };
    // Whether two batches draw alike: the same state, textures and target.
    static bool SameDrawing(const Batch& a, const Batch& b);
    struct Triangle {
        uint32_t v[3];       // in vertices
        uint32_t nBatch;
        int32_t top, bottom; // rows it may reach
    };
    std::vector<ScreenVertex> vertices;
    bool bArrayKept = false; // the vertex array is in vertices, from nArrayAt on
    uint32_t nArrayAt = 0;
    std::vector<std::unique_ptr<Batch>> batches; // the first nBatches are in use
    size_t nBatches = 0;
    bool bStale = true; // the next triangle needs a new batch
    std::vector<Triangle> triangles;
    std::vector<std::vector<uint32_t>> bands; // triangles by band
    std::vector<std::unique_ptr<Rasterizer>> helpers; // one per slot
};

} // namespace kvd3d
