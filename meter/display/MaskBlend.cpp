#include "meter/display/MaskBlend.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstring>

// SSE2 belongs to every x86-64 processor, the deliverables' baseline; the wider lanes are chosen at run time.
#include <immintrin.h>

// The vector helpers are always inlined into loops built for an instruction set; no call passes a vector.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// An integer that a double holds exactly and that leaves room for pixel offsets.
bool WholePixels(double value, int32_t& out) {
    constexpr double kLimit = 1 << 24;
    if (!(std::abs(value) <= kLimit) || std::floor(value) != value)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// A band of rows that the same runs of columns cover.
struct Band {
    // The target's pixel at column 0 of the band's first row, and the distance between two rows in bytes.
    uint32_t* pixels;
    int32_t stride;
    int32_t rows;
    // The mask's values of the band's first row (the value of target column x at x − moveX), and the
    // distance between two rows (0: the same values in every row).
    const uint8_t* values;
    int32_t maskStride;
    int32_t moveX;
    // The runs of target columns [left, right), left to right.
    std::span<const std::pair<int32_t, int32_t>> runs;
    // Each column's last blend, from column 0 on.
    MaskBlend::LastBlends last;
};

// A step of the blend loops over every lane, or over the first n (0 < n < kWidth).
struct Whole {};
struct Part {
    int32_t n;
};

// Mask values held as one integer word, the first in the lowest byte (the baseline's and AVX2's lanes).
namespace maskwords {
template <typename Word> [[gnu::always_inline]] inline Word Load(const uint8_t* values, Whole) {
    Word masks = 0;
    std::memcpy(&masks, values, sizeof masks);
    return masks;
}
template <typename Word> [[gnu::always_inline]] inline Word Load(const uint8_t* values, Part part) {
    Word masks = 0;
    for (int32_t k = 0; k < part.n; ++k)
        masks |= static_cast<Word>(values[k]) << (8 * k);
    return masks;
}
template <std::unsigned_integral Word>
[[gnu::always_inline]] inline void StoreMasks(uint8_t* values, Word masks, Whole) {
    std::memcpy(values, &masks, sizeof masks);
}
template <std::unsigned_integral Word>
[[gnu::always_inline]] inline void StoreMasks(uint8_t* values, Word masks, Part part) {
    for (int32_t k = 0; k < part.n; ++k)
        values[k] = static_cast<uint8_t>(masks >> (8 * k));
}
template <std::unsigned_integral Word> [[gnu::always_inline]] inline bool NoMask(Word masks) {
    return masks == 0;
}
template <std::unsigned_integral Word> [[gnu::always_inline]] inline bool Same(Word a, Word b) {
    return a == b;
}
} // namespace maskwords

// One pixel of a colour through mask value m over a background, in the baseline's lanes: the rows' few last
// pixels of a run go one by one.
[[gnu::always_inline]] inline uint32_t OverOnePixel(uint32_t pixel, uint32_t m, uint32_t background);

// Two 16-bit lanes of a byte shuffle's control, each taking the mask value at `byte` into its low half and 0
// into its high half: the controls that spread a pixel's mask value over its four widened components.
constexpr int WidenedTwice(int byte) {
    return static_cast<int>(0x80008000u | static_cast<uint32_t>(byte) << 16 | static_cast<uint32_t>(byte));
}

// The lanes of each instruction set. Their arithmetic is the same in all of them, on pixels widened to 16
// bits a component: a × b / 255 rounded as cairo's pixel arithmetic rounds it, t = a × b + 128, then
// (t + t / 256) / 256 (the high half of t × 257); and the blend is the source through the mask (masked) plus
// the background through 255 minus the masked alpha.
namespace baseline {
#define CORVANE_LANES [[gnu::always_inline]] inline
#define CORVANE_LANES_ENTRY

constexpr int32_t kWidth = 4;
using Source = __m128i;
using Masks = uint32_t;
using Pixels = __m128i;

CORVANE_LANES __m128i Multiply(__m128i a, __m128i b) {
    const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(a, b), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

// Two pixels (widened, alpha in lanes 3 and 7) of the source through their mask values over the background.
CORVANE_LANES __m128i OverWords(__m128i source, __m128i mask, __m128i background) {
    const __m128i masked = Multiply(source, mask);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(masked, 0xFF), 0xFF);
    const __m128i keep = _mm_xor_si128(alpha, _mm_set1_epi16(0xFF));
    return _mm_adds_epu16(masked, Multiply(background, keep));
}

CORVANE_LANES Source SourceOf(uint32_t pixel) {
    return _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(pixel)), _mm_setzero_si128());
}

// Four mask values as one word.
CORVANE_LANES Masks LoadMasks(const uint8_t* values, Whole whole) {
    return maskwords::Load<Masks>(values, whole);
}
CORVANE_LANES Masks LoadMasks(const uint8_t* values, Part part) {
    return maskwords::Load<Masks>(values, part);
}
using maskwords::NoMask;
using maskwords::Same;
using maskwords::StoreMasks;

CORVANE_LANES Pixels LoadPixels(const uint32_t* pixels, Whole) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
}
// One, two or three pixels, straight into the register (a copy through memory would stall its load).
CORVANE_LANES Pixels LoadPixels(const uint32_t* pixels, Part part) {
    const __m128i first = part.n == 1 ? _mm_cvtsi32_si128(static_cast<int>(pixels[0]))
                                      : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
    return part.n == 3 ? _mm_unpacklo_epi64(first, _mm_cvtsi32_si128(static_cast<int>(pixels[2]))) : first;
}
CORVANE_LANES void StorePixels(uint32_t* pixels, Pixels values, Whole) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), values);
}
CORVANE_LANES void StorePixels(uint32_t* pixels, Pixels values, Part part) {
    if (part.n == 1) {
        pixels[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(values));
        return;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), values);
    if (part.n == 3)
        pixels[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(values, values)));
}
CORVANE_LANES bool Same(Pixels a, Pixels b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF;
}

CORVANE_LANES Pixels Over(const Source& source, Masks masks, Pixels background) {
    const __m128i zero = _mm_setzero_si128();
    __m128i m = _mm_cvtsi32_si128(static_cast<int>(masks));
    m = _mm_unpacklo_epi8(m, m);
    m = _mm_unpacklo_epi16(m, m);
    const __m128i low = OverWords(source, _mm_unpacklo_epi8(m, zero), _mm_unpacklo_epi8(background, zero));
    const __m128i high = OverWords(source, _mm_unpackhi_epi8(m, zero), _mm_unpackhi_epi8(background, zero));
    return _mm_packus_epi16(low, high);
}

#include "meter/display/MaskBlendLanes.inc"
#undef CORVANE_LANES
#undef CORVANE_LANES_ENTRY
} // namespace baseline

uint32_t OverOnePixel(uint32_t pixel, uint32_t m, uint32_t background) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i words =
        baseline::OverWords(baseline::SourceOf(pixel), _mm_set1_epi16(static_cast<int16_t>(m)),
                            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(background)), zero));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

namespace avx2 {
#define CORVANE_LANES [[gnu::target("avx2"), gnu::always_inline]] inline
#define CORVANE_LANES_ENTRY [[gnu::target("avx2")]]

constexpr int32_t kWidth = 8;
using Source = __m256i;
using Masks = uint64_t;
using Pixels = __m256i;

CORVANE_LANES __m256i Multiply(__m256i a, __m256i b) {
    const __m256i t = _mm256_adds_epu16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(0x80));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x101));
}

CORVANE_LANES __m256i OverWords(__m256i source, __m256i mask, __m256i background) {
    const __m256i masked = Multiply(source, mask);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(masked, 0xFF), 0xFF);
    const __m256i keep = _mm256_xor_si256(alpha, _mm256_set1_epi16(0xFF));
    return _mm256_adds_epu16(masked, Multiply(background, keep));
}

CORVANE_LANES Source SourceOf(uint32_t pixel) {
    return _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(pixel)), _mm256_setzero_si256());
}

// Eight mask values as one word.
CORVANE_LANES Masks LoadMasks(const uint8_t* values, Whole whole) {
    return maskwords::Load<Masks>(values, whole);
}
CORVANE_LANES Masks LoadMasks(const uint8_t* values, Part part) {
    return maskwords::Load<Masks>(values, part);
}
using maskwords::NoMask;
using maskwords::Same;
using maskwords::StoreMasks;

// The first n lanes, as a mask of the masked loads and stores.
CORVANE_LANES __m256i LanesOf(Part part) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(part.n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
CORVANE_LANES Pixels LoadPixels(const uint32_t* pixels, Whole) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}
// A part of four pixels or fewer (as the overlays' runs of a column or two have in every row) goes through
// the baseline's loads and stores, as a half: AVX2's masked store is slow on some processors.
CORVANE_LANES Pixels LoadPixels(const uint32_t* pixels, Part part) {
    if (part.n < 4)
        return _mm256_zextsi128_si256(baseline::LoadPixels(pixels, part));
    if (part.n == 4)
        return _mm256_zextsi128_si256(baseline::LoadPixels(pixels, Whole{}));
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(pixels), LanesOf(part));
}
CORVANE_LANES void StorePixels(uint32_t* pixels, Pixels values, Whole) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), values);
}
CORVANE_LANES void StorePixels(uint32_t* pixels, Pixels values, Part part) {
    if (part.n < 4)
        baseline::StorePixels(pixels, _mm256_castsi256_si128(values), part);
    else if (part.n == 4)
        baseline::StorePixels(pixels, _mm256_castsi256_si128(values), Whole{});
    else
        _mm256_maskstore_epi32(reinterpret_cast<int*>(pixels), LanesOf(part), values);
}
CORVANE_LANES bool Same(Pixels a, Pixels b) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1;
}

// Each 128-bit half widens the mask values of its own four pixels: the low of them through the low
// control, the high through the high one, as the halves' unpacking widens the background.
CORVANE_LANES Pixels Over(const Source& source, Masks masks, Pixels background) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i m = _mm256_set1_epi64x(static_cast<long long>(masks));
    const __m256i lowControl =
        _mm256_setr_epi32(WidenedTwice(0), WidenedTwice(0), WidenedTwice(1), WidenedTwice(1), WidenedTwice(4),
                          WidenedTwice(4), WidenedTwice(5), WidenedTwice(5));
    const __m256i highControl =
        _mm256_setr_epi32(WidenedTwice(2), WidenedTwice(2), WidenedTwice(3), WidenedTwice(3), WidenedTwice(6),
                          WidenedTwice(6), WidenedTwice(7), WidenedTwice(7));
    const __m256i low =
        OverWords(source, _mm256_shuffle_epi8(m, lowControl), _mm256_unpacklo_epi8(background, zero));
    const __m256i high =
        OverWords(source, _mm256_shuffle_epi8(m, highControl), _mm256_unpackhi_epi8(background, zero));
    return _mm256_packus_epi16(low, high);
}

#include "meter/display/MaskBlendLanes.inc"
#undef CORVANE_LANES
#undef CORVANE_LANES_ENTRY
} // namespace avx2

namespace avx512 {
#define CORVANE_LANES [[gnu::target("avx512f,avx512bw,avx512vl,avx2"), gnu::always_inline]] inline
#define CORVANE_LANES_ENTRY [[gnu::target("avx512f,avx512bw,avx512vl,avx2")]]

constexpr int32_t kWidth = 16;
using Source = __m512i;
using Masks = __m128i;
using Pixels = __m512i;

CORVANE_LANES __m512i Multiply(__m512i a, __m512i b) {
    const __m512i t = _mm512_adds_epu16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(0x80));
    return _mm512_mulhi_epu16(t, _mm512_set1_epi16(0x101));
}

CORVANE_LANES __m512i OverWords(__m512i source, __m512i mask, __m512i background) {
    const __m512i masked = Multiply(source, mask);
    const __m512i alpha = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(masked, 0xFF), 0xFF);
    const __m512i keep = _mm512_xor_si512(alpha, _mm512_set1_epi16(0xFF));
    return _mm512_adds_epu16(masked, Multiply(background, keep));
}

CORVANE_LANES Source SourceOf(uint32_t pixel) {
    return _mm512_unpacklo_epi8(_mm512_set1_epi32(static_cast<int>(pixel)), _mm512_setzero_si512());
}

CORVANE_LANES __mmask16 LanesOf(Part part) {
    return static_cast<__mmask16>((1u << part.n) - 1);
}
CORVANE_LANES Masks LoadMasks(const uint8_t* values, Whole) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
}
CORVANE_LANES Masks LoadMasks(const uint8_t* values, Part part) {
    return _mm_maskz_loadu_epi8(LanesOf(part), values);
}
CORVANE_LANES void StoreMasks(uint8_t* values, Masks masks, Whole) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values), masks);
}
CORVANE_LANES void StoreMasks(uint8_t* values, Masks masks, Part part) {
    _mm_mask_storeu_epi8(values, LanesOf(part), masks);
}
CORVANE_LANES bool NoMask(Masks masks) {
    return _mm_testz_si128(masks, masks) != 0;
}
CORVANE_LANES bool Same(Masks a, Masks b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF;
}

CORVANE_LANES Pixels LoadPixels(const uint32_t* pixels, Whole) {
    return _mm512_loadu_si512(pixels);
}
// A part of four pixels or fewer (as the overlays' runs of a column or two have in every row) is loaded and
// stored as a quarter: the whole width, though masked, would cross into a second cache line as often as not.
CORVANE_LANES Pixels LoadPixels(const uint32_t* pixels, Part part) {
    if (part.n <= 4)
        return _mm512_zextsi128_si512(_mm_maskz_loadu_epi32(LanesOf(part), pixels));
    return _mm512_maskz_loadu_epi32(LanesOf(part), pixels);
}
CORVANE_LANES void StorePixels(uint32_t* pixels, Pixels values, Whole) {
    _mm512_storeu_si512(pixels, values);
}
// The quarter goes through a register of its own before its masked store: the compiler would else fold the
// two into a masked extract to memory, which may fault on the bytes of masked-off lanes (past a row that
// ends just before a page that may not be touched), where a masked store does not.
CORVANE_LANES void StorePixels(uint32_t* pixels, Pixels values, Part part) {
    if (part.n <= 4) {
        __m128i quarter = _mm512_maskz_extracti32x4_epi32(0xF, values, 0);
        asm("" : "+v"(quarter));
        _mm_mask_storeu_epi32(pixels, LanesOf(part), quarter);
    } else {
        _mm512_mask_storeu_epi32(pixels, LanesOf(part), values);
    }
}
CORVANE_LANES bool Same(Pixels a, Pixels b) {
    return _mm512_cmpneq_epi32_mask(a, b) == 0;
}

// Every 128-bit quarter holds all sixteen mask values and widens those of its own four pixels, as in the
// AVX2 lanes.
CORVANE_LANES Pixels Over(const Source& source, Masks masks, Pixels background) {
    const __m512i zero = _mm512_setzero_si512();
    // (The unmasked broadcast trips a false warning of GCC 12 in its own header.)
    const __m512i m = _mm512_maskz_broadcast_i32x4(0xFFFF, masks);
    const __m512i lowControl = _mm512_setr_epi32(
        WidenedTwice(0), WidenedTwice(0), WidenedTwice(1), WidenedTwice(1), WidenedTwice(4), WidenedTwice(4),
        WidenedTwice(5), WidenedTwice(5), WidenedTwice(8), WidenedTwice(8), WidenedTwice(9), WidenedTwice(9),
        WidenedTwice(12), WidenedTwice(12), WidenedTwice(13), WidenedTwice(13));
    const __m512i highControl = _mm512_setr_epi32(
        WidenedTwice(2), WidenedTwice(2), WidenedTwice(3), WidenedTwice(3), WidenedTwice(6), WidenedTwice(6),
        WidenedTwice(7), WidenedTwice(7), WidenedTwice(10), WidenedTwice(10), WidenedTwice(11),
        WidenedTwice(11), WidenedTwice(14), WidenedTwice(14), WidenedTwice(15), WidenedTwice(15));
    const __m512i low =
        OverWords(source, _mm512_shuffle_epi8(m, lowControl), _mm512_unpacklo_epi8(background, zero));
    const __m512i high =
        OverWords(source, _mm512_shuffle_epi8(m, highControl), _mm512_unpackhi_epi8(background, zero));
    return _mm512_packus_epi16(low, high);
}

#include "meter/display/MaskBlendLanes.inc"
#undef CORVANE_LANES
#undef CORVANE_LANES_ENTRY
} // namespace avx512

} // namespace

struct MaskBlend::Lanes {
    void (*rows)(uint32_t pixel, const Band& band);
    void (*columns)(uint32_t pixel, const Band& band);
};

namespace {

constexpr MaskBlend::Lanes kBaselineLanes{baseline::BlendRows, baseline::BlendColumns};
constexpr MaskBlend::Lanes kAvx2Lanes{avx2::BlendRows, avx2::BlendColumns};
constexpr MaskBlend::Lanes kAvx512Lanes{avx512::BlendRows, avx512::BlendColumns};

const MaskBlend::Lanes& LanesFor(InstructionSet set) {
    switch (set) {
    case InstructionSet::Avx512:
        return kAvx512Lanes;
    case InstructionSet::Avx2:
        return kAvx2Lanes;
    case InstructionSet::Baseline:
        break;
    }
    return kBaselineLanes;
}

// The widest lanes this processor runs, chosen once.
InstructionSet WidestSet() {
    static const InstructionSet widest = ProcessorRuns(InstructionSet::Avx512) ? InstructionSet::Avx512
                                         : ProcessorRuns(InstructionSet::Avx2) ? InstructionSet::Avx2
                                                                               : InstructionSet::Baseline;
    return widest;
}

} // namespace

MaskBlend::MaskBlend(cairo_t* givenContext) : MaskBlend(givenContext, WidestSet()) {}

MaskBlend::MaskBlend(cairo_t* givenContext, InstructionSet set)
    : context(givenContext), lanes(&LanesFor(set)) {
    if (!context || cairo_status(context) != CAIRO_STATUS_SUCCESS ||
        cairo_get_operator(context) != CAIRO_OPERATOR_OVER)
        return;
    target = cairo_get_group_target(context);
    if (!target || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return;
    double scaleX = 0.0;
    double scaleY = 0.0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_matrix_t matrix;
    cairo_get_matrix(context, &matrix);
    if (scaleX != 1.0 || scaleY != 1.0 || matrix.xx != 1.0 || matrix.yy != 1.0 || matrix.xy != 0.0 ||
        matrix.yx != 0.0)
        return;
    double offsetX = 0.0;
    double offsetY = 0.0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    int32_t moveX = 0;
    int32_t moveY = 0;
    if (!WholePixels(offsetX, deviceX) || !WholePixels(offsetY, deviceY) || !WholePixels(matrix.x0, moveX) ||
        !WholePixels(matrix.y0, moveY))
        return;
    shiftX = moveX + deviceX;
    shiftY = moveY + deviceY;

    cairo_surface_flush(target);
    pixels = cairo_image_surface_get_data(target);
    stride = cairo_image_surface_get_stride(target);
    const int32_t width = cairo_image_surface_get_width(target);
    const int32_t height = cairo_image_surface_get_height(target);
    if (!pixels)
        return;
    cairo_rectangle_list_t* rectangles = cairo_copy_clip_rectangle_list(context);
    if (rectangles->status == CAIRO_STATUS_SUCCESS) {
        ready = true;
        for (int32_t i = 0; i < rectangles->num_rectangles && ready; ++i) {
            const cairo_rectangle_t& r = rectangles->rectangles[i];
            int32_t left = 0;
            int32_t top = 0;
            int32_t right = 0;
            int32_t bottom = 0;
            ready = WholePixels(r.x, left) && WholePixels(r.y, top) && WholePixels(r.x + r.width, right) &&
                    WholePixels(r.y + r.height, bottom);
            const IRECT inTarget{std::max(left + shiftX, 0), std::max(top + shiftY, 0),
                                 std::min(right + shiftX, width), std::min(bottom + shiftY, height)};
            if (inTarget.L < inTarget.R && inTarget.T < inTarget.B)
                clip.push_back(inTarget);
        }
    }
    cairo_rectangle_list_destroy(rectangles);
}

MaskBlend::~MaskBlend() {
    if (ready && written.L < written.R && written.T < written.B)
        cairo_surface_mark_dirty_rectangle(target, written.L - deviceX, written.T - deviceY,
                                           written.R - written.L, written.B - written.T);
}

std::optional<uint32_t> MaskBlend::SourcePixel() const {
    if (!ready)
        return std::nullopt;
    cairo_pattern_t* source = cairo_get_source(context);
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
    if (cairo_pattern_get_rgba(source, &red, &green, &blue, &alpha) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return PixelOf(red, green, blue, alpha);
}

uint32_t MaskBlend::PixelOf(double red, double green, double blue, double alpha) {
    // cairo keeps each premultiplied component in 16 bits, rounded, and paints with its high byte.
    // Held within 0..1 as cairo holds its colours; what is not a number counts as 0.
    auto unit = [](double value) { return value > 0.0 ? std::min(value, 1.0) : 0.0; };
    auto byte = [](double value) {
        return static_cast<uint32_t>(static_cast<uint16_t>(value * 65535.0 + 0.5)) >> 8;
    };
    alpha = unit(alpha);
    return byte(alpha) << 24 | byte(unit(red) * alpha) << 16 | byte(unit(green) * alpha) << 8 |
           byte(unit(blue) * alpha);
}

uint32_t MaskBlend::PixelOf(const IARGB& colour, double alpha) {
    return PixelOf(colour.R / 255.0, colour.G / 255.0, colour.B / 255.0, alpha);
}

void MaskBlend::Blend(const Mask& mask, std::span<const IRECT> boxes, int32_t top, int32_t bottom,
                      uint32_t pixel) {
    // A transparent source leaves every pixel as it is.
    if (!ready || !mask.data || top >= bottom || (pixel >> 24) == 0)
        return;
    // Mask pixel (x, y) lies at target pixel (x + moveX, y + moveY).
    const int32_t moveX = mask.left + shiftX;
    const int32_t moveY = mask.top + shiftY;
    // The rows where each box begins and ends, in order, and the boxes that continue the box before them in
    // the list (a box's left edge on its right edge): kept from the last blend through the same boxes, as
    // the colours painted through one mask are.
    const size_t words = (boxes.size() + 63) / 64;
    if (!std::equal(boxes.begin(), boxes.end(), eventBoxes.begin(), eventBoxes.end())) {
        eventBoxes.assign(boxes.begin(), boxes.end());
        events.clear();
        joining.assign(words, 0);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const IRECT& box = boxes[i];
            if (box.L < box.R && box.T < box.B)
                events.push_back(static_cast<int64_t>(box.T) << 32 | static_cast<int64_t>(i));
            if (i > 0 && box.L == boxes[i - 1].R)
                joining[i / 64] |= uint64_t{1} << (i % 64);
        }
        // Boxes of the same rows (the overlays' columns) leave the events in order already.
        for (size_t i = 0; i < boxes.size(); ++i) {
            const IRECT& box = boxes[i];
            if (box.L < box.R && box.T < box.B)
                events.push_back(static_cast<int64_t>(box.B) << 32 | static_cast<int64_t>(i));
        }
        if (!std::is_sorted(events.begin(), events.end()))
            std::sort(events.begin(), events.end());
    }
    // No column has a last blend of this colour yet. A column of mask value 0 must keep its background when
    // the columns of a vector are reused at once: its result starts equal to its background. Only a mask of
    // several rows reads them, and only in the boxes' columns.
    if (mask.stride != 0) {
        const int32_t width = cairo_image_surface_get_width(target);
        int32_t leftmost = width;
        int32_t rightmost = 0;
        for (const IRECT& box : boxes) {
            if (box.L < box.R && box.T < box.B) {
                leftmost = std::min(leftmost, std::max(box.L + moveX, 0));
                rightmost = std::max(rightmost, std::min(box.R + moveX, width));
            }
        }
        if (!lastMasks) {
            lastMasks = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(width));
            lastBackgrounds = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(width));
            lastResults = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(width));
        }
        if (leftmost < rightmost) {
            std::fill(lastMasks.get() + leftmost, lastMasks.get() + rightmost, 0);
            std::fill(lastBackgrounds.get() + leftmost, lastBackgrounds.get() + rightmost, 0);
            std::fill(lastResults.get() + leftmost, lastResults.get() + rightmost, 0);
        }
    }
    auto rowOf = [](int64_t event) { return static_cast<int32_t>(event >> 32); };
    auto flip = [&](int64_t event) {
        const auto i = static_cast<size_t>(event & 0xFFFFFFFF);
        holding[i / 64] ^= uint64_t{1} << (i % 64);
    };
    for (const IRECT& area : clip) {
        const int32_t first = std::max(top, area.T - moveY);
        const int32_t end = std::min(bottom, area.B - moveY);
        // A box holds the rows from its top to its bottom: its bit flips at both. Between two rows where
        // boxes begin or end, the same boxes hold every row.
        holding.assign(words, 0);
        size_t e = 0;
        for (; e < events.size() && rowOf(events[e]) <= first; ++e)
            flip(events[e]);
        for (int32_t from = first, to = first; from < end; from = to) {
            to = e < events.size() ? std::min(rowOf(events[e]), end) : end;
            // The runs of neighbouring boxes that hold these rows: a holding box that does not continue a
            // holding box before it begins a run, and one that the box after it does not continue ends it.
            runs.clear();
            size_t ended = 0;
            for (size_t w = 0; w < words; ++w) {
                const uint64_t carried = w > 0 ? holding[w - 1] >> 63 : 0;
                const uint64_t continued = joining[w] & holding[w] & (holding[w] << 1 | carried);
                const uint64_t nextContinued =
                    w + 1 < words ? joining[w + 1] & holding[w + 1] & holding[w] >> 63 & 1 : 0;
                for (uint64_t begins = holding[w] & ~continued; begins != 0; begins &= begins - 1)
                    runs.emplace_back(boxes[w * 64 + static_cast<size_t>(std::countr_zero(begins))].L, 0);
                for (uint64_t ends = holding[w] & ~(continued >> 1 | nextContinued << 63); ends != 0;
                     ends &= ends - 1)
                    runs[ended++].second = boxes[w * 64 + static_cast<size_t>(std::countr_zero(ends))].R;
            }
            for (; e < events.size() && rowOf(events[e]) == to; ++e)
                flip(events[e]);
            // Within the clip, in target columns.
            size_t kept = 0;
            for (const auto& [left, right] : runs) {
                const int32_t inLeft = std::max(left + moveX, area.L);
                const int32_t inRight = std::min(right + moveX, area.R);
                if (inLeft < inRight)
                    runs[kept++] = {inLeft, inRight};
            }
            runs.resize(kept);
            if (runs.empty())
                continue;
            const Band band{
                reinterpret_cast<uint32_t*>(pixels + static_cast<std::ptrdiff_t>(from + moveY) * stride),
                stride,
                to - from,
                mask.data + static_cast<std::ptrdiff_t>(from) * mask.stride,
                mask.stride,
                moveX,
                runs,
                {lastMasks.get(), lastBackgrounds.get(), lastResults.get()}};
            // Down the columns a vector's width at a time, each column's last blend at hand: through the one
            // value of each column of a mask of stride 0, else through each row's values.
            if (mask.stride == 0)
                lanes->columns(pixel, band);
            else
                lanes->rows(pixel, band);
            int32_t leftmost = area.R;
            int32_t rightmost = area.L;
            for (const auto& [left, right] : runs) {
                leftmost = std::min(leftmost, left);
                rightmost = std::max(rightmost, right);
            }
            const IRECT part{leftmost, from + moveY, rightmost, to + moveY};
            written = written.L < written.R ? written.Union(part) : part;
        }
    }
}
