// A frame's rasteriser work recorded for benchmarks: the triangles, clears and
// states drawn into the frame's target, with copies of their textures, so that
// the same frame can be drawn again on its own (by this rasteriser at any
// thread count, or by another renderer for comparison) with the same pixels.
#pragma once

#include "SoftRaster.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvd3d {

struct RasterCapture {
    struct Texture {
        PixelFormat format = PixelFormat::Unknown;
        int32_t nWidth = 0, nHeight = 0, nPitch = 0;
        std::vector<uint8_t> bytes;
        bool bColorKey = false;
        uint32_t dwKeyLow = 0, dwKeyHigh = 0;
        std::vector<uint32_t> palette; // 256 entries for palettised textures
    };
    struct State {
        RasterState state; // its texture pointers null: see tex
        int32_t tex[2] = {-1, -1};
        bool bDepth = false;
    };
    enum Kind : uint8_t { Triangle, ClearColour, ClearZ };
    struct Op {
        uint8_t kind = Triangle;
        uint32_t nState = 0;
        ScreenVertex v[3] = {};
        int32_t rect[4] = {};
        uint32_t dwValue = 0;
        float z = 0;
    };
    int32_t nWidth = 0, nHeight = 0;
    PixelFormat targetFormat = PixelFormat::R5G6B5;
    std::vector<Texture> textures;
    std::vector<State> states;
    std::vector<Op> ops;
};

// Records from now on what the rasterisers draw on this thread with one drawing
// thread, until EndRasterCapture keeps what went into the target drawn most.
void BeginRasterCapture();
bool EndRasterCapture(RasterCapture* pCapture);
bool WriteRasterCapture(const RasterCapture& capture, const std::string& path, std::string* pError);
bool ReadRasterCapture(const std::string& path, RasterCapture* pCapture, std::string* pError);

// Draws the captured frame with r (its threads as set) into the 16-bit colour
// and depth buffers, sized for it here; returns the pixels written. A
// rasteriser kept from frame to frame keeps its memory, as a device's does.
uint64_t DrawRasterCapture(const RasterCapture& capture, Rasterizer& r, std::vector<uint16_t>* pColour,
                           std::vector<uint16_t>* pDepth);

// The rasteriser's hooks (inside the rasteriser: no effect unless capturing).
void CaptureTriangle(const Rasterizer& r, const ScreenVertex* const pv[3]);
void CaptureClear(const Rasterizer& r, bool bColour, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  uint32_t dwValue, float z);
bool RasterCaptureOn();
// Set while a drawing thread draws held work (its triangles were recorded as they were held).
void SetDrawingHeldWork(bool bHeld);

} // namespace kvd3d
