#pragma once

#include "framework/graphics/IARGB.h"
#include "framework/graphics/IRECT.h"
#include "meter/engine/TruePeakInterpolation.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Paints one colour through an 8-bit mask straight into the pixels of a context's target, giving the pixels
// that cairo's mask paint with the OVER operator gives (the same 8-bit colour and the same rounding), without
// cairo's set-up per paint and clip. It serves a target that is an RGB24 or ARGB32 image surface, drawn on
// through a transformation that moves by whole pixels only, with the OVER operator and a clip of whole-pixel
// rectangles; for anything else Ready() is false and the caller paints through cairo. The target is flushed
// when the blend is made and the pixels written are marked dirty when it ends. The blend runs in the widest
// vector lanes the processor has (every instruction set gives the same pixels). Editor thread only.
class MaskBlend {
public:
    // An 8-bit mask whose pixel (0, 0) lies at (left, top) in the context's user space; a stride of 0 repeats
    // the first row in every row.
    struct Mask {
        const uint8_t* data = nullptr;
        int32_t stride = 0;
        int32_t left = 0;
        int32_t top = 0;
    };

    explicit MaskBlend(cairo_t* context);
    // In the lanes of `set`, which the processor must run.
    MaskBlend(cairo_t* context, InstructionSet set);
    ~MaskBlend();
    MaskBlend(const MaskBlend&) = delete;
    MaskBlend& operator=(const MaskBlend&) = delete;

    bool Ready() const { return ready; }
    // The context's source as a premultiplied pixel, when the blend is ready and the source is one colour.
    std::optional<uint32_t> SourcePixel() const;
    // The premultiplied pixel that cairo paints for a source colour (components 0..1, clamped).
    static uint32_t PixelOf(double red, double green, double blue, double alpha);
    // The colour's R, G and B with `alpha` (0..1) in place of its A, as SetSourceColour sets it.
    static uint32_t PixelOf(const IARGB& colour, double alpha);

    // Blends `pixel` through the mask's pixels in `boxes` (mask coordinates, rows [T, B) and columns [L, R);
    // boxes that do not overlap) and in the rows [top, bottom) that lie within the clip and the target.
    // Nothing unless Ready().
    void Blend(const Mask& mask, std::span<const IRECT> boxes, int32_t top, int32_t bottom, uint32_t pixel);

    // Each column's last blend, from a column on: mask value (0: none yet), background and result.
    struct LastBlends {
        uint8_t* masks;
        uint32_t* backgrounds;
        uint32_t* results;
    };

    // The blend loops of one instruction set.
    struct Lanes;

private:
    cairo_t* context = nullptr;
    const Lanes* lanes = nullptr;
    cairo_surface_t* target = nullptr;
    bool ready = false;
    uint8_t* pixels = nullptr;
    int32_t stride = 0;
    // The target pixel of user point (0, 0), and the target's device offset (whole pixels).
    int32_t shiftX = 0;
    int32_t shiftY = 0;
    int32_t deviceX = 0;
    int32_t deviceY = 0;
    // The clip's rectangles within the target, in target pixels.
    std::vector<IRECT> clip;
    // The target pixels written, in target pixels.
    IRECT written{};
    // The boxes of the last blend, the rows where each begins and ends (row × 2^32 + box) and a bit for each
    // that continues the box before it; during a blend: a bit for each box that holds the rows being
    // blended, and the runs of boxes that hold them.
    std::vector<IRECT> eventBoxes;
    std::vector<int64_t> events;
    std::vector<uint64_t> holding;
    std::vector<uint64_t> joining;
    std::vector<std::pair<int32_t, int32_t>> runs;
    // Per column of the target, the last blend of the colour being blended (made at the first blend through
    // a mask of several rows; each blend sets the columns it reads).
    std::unique_ptr<uint8_t[]> lastMasks;
    std::unique_ptr<uint32_t[]> lastBackgrounds;
    std::unique_ptr<uint32_t[]> lastResults;
};
