#include "meter/display/MaskBlend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// SSE2 belongs to every x86-64 processor, the deliverables' baseline.
#include <emmintrin.h>

namespace {

// An integer that a double holds exactly and that leaves room for pixel offsets.
bool WholePixels(double value, int32_t& out) {
    constexpr double kLimit = 1 << 24;
    if (!(std::abs(value) <= kLimit) || std::floor(value) != value)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// a × b / 255 in each 16-bit lane (bytes widened), rounded as cairo's pixel arithmetic rounds it:
// t = a × b + 128, then (t + t / 256) / 256.
inline __m128i MultiplyLanes(__m128i a, __m128i b) {
    const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(a, b), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

// Two pixels (widened, alpha in lanes 3 and 7) of the source through their mask values over the background.
inline __m128i OverLanes(__m128i source, __m128i mask, __m128i background) {
    const __m128i masked = MultiplyLanes(source, mask);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(masked, 0xFF), 0xFF);
    const __m128i keep = _mm_xor_si128(alpha, _mm_set1_epi16(0xFF));
    return _mm_adds_epu16(masked, MultiplyLanes(background, keep));
}

// Four pixels through their four mask values (one byte each, first pixel lowest).
inline __m128i OverFour(__m128i source, uint32_t masks, __m128i background) {
    const __m128i zero = _mm_setzero_si128();
    __m128i m = _mm_cvtsi32_si128(static_cast<int>(masks));
    m = _mm_unpacklo_epi8(m, m);
    m = _mm_unpacklo_epi16(m, m);
    const __m128i low = OverLanes(source, _mm_unpacklo_epi8(m, zero), _mm_unpacklo_epi8(background, zero));
    const __m128i high = OverLanes(source, _mm_unpackhi_epi8(m, zero), _mm_unpackhi_epi8(background, zero));
    return _mm_packus_epi16(low, high);
}

// Four mask values as one word, the first in the lowest byte.
inline uint32_t FourBytes(const uint8_t* values) {
    uint32_t word = 0;
    std::memcpy(&word, values, sizeof word);
    return word;
}

inline bool AllEqual(__m128i a, __m128i b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF;
}

// Blends one colour through mask values into rows of pixels. Equal mask values over equal background
// pixels blend to equal pixels, and under the curves' areas and the overlays a pixel mostly has the mask
// value and the background of the pixel above it: each column's last blend is reused while they match.
class RowBlender {
public:
    explicit RowBlender(uint32_t pixel)
        : source(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(pixel)), _mm_setzero_si128())) {}

    // Blends `count` pixels of a row; `last` holds the last blend of each of their columns.
    void Row(uint32_t* row, const uint8_t* values, int32_t count, const MaskBlend::LastBlends& last) {
        int32_t i = 0;
        // Four pixels at a time, then one by one.
        for (; i + 4 <= count; i += 4) {
            const uint32_t masks = FourBytes(values + i);
            if (masks == 0)
                continue;
            auto* at = reinterpret_cast<__m128i*>(row + i);
            auto* backgrounds = reinterpret_cast<__m128i*>(last.backgrounds + i);
            auto* results = reinterpret_cast<__m128i*>(last.results + i);
            const __m128i background = _mm_loadu_si128(at);
            if (masks == FourBytes(last.masks + i) && AllEqual(background, _mm_loadu_si128(backgrounds))) {
                _mm_storeu_si128(at, _mm_loadu_si128(results));
                continue;
            }
            const __m128i result = OverFour(source, masks, background);
            _mm_storeu_si128(at, result);
            std::memcpy(last.masks + i, &masks, sizeof masks);
            _mm_storeu_si128(backgrounds, background);
            _mm_storeu_si128(results, result);
        }
        for (; i < count; ++i) {
            const uint8_t m = values[i];
            if (m == 0)
                continue;
            const uint32_t background = row[i];
            if (m != last.masks[i] || background != last.backgrounds[i]) {
                last.masks[i] = m;
                last.backgrounds[i] = background;
                last.results[i] = OverOne(m, background);
            }
            row[i] = last.results[i];
        }
    }

    // Blends `count` columns of `rows` pixels from `top` down (rows `stride` bytes apart), each column
    // through its one mask value.
    void Columns(uint32_t* top, int32_t stride, int32_t rows, const uint8_t* values, int32_t count) {
        int32_t i = 0;
        // Four columns at a time, then one by one.
        for (; i + 4 <= count; i += 4) {
            const uint32_t masks = FourBytes(values + i);
            if (masks == 0)
                continue;
            auto* at = reinterpret_cast<unsigned char*>(top + i);
            __m128i lastBackground = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            __m128i lastResult = OverFour(source, masks, lastBackground);
            for (int32_t y = 0; y < rows; ++y, at += stride) {
                const __m128i background = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                if (!AllEqual(background, lastBackground)) {
                    lastBackground = background;
                    lastResult = OverFour(source, masks, background);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), lastResult);
            }
        }
        for (; i < count; ++i) {
            const uint32_t m = values[i];
            if (m == 0)
                continue;
            auto* at = reinterpret_cast<unsigned char*>(top + i);
            uint32_t lastBackground = *reinterpret_cast<const uint32_t*>(at);
            uint32_t lastResult = OverOne(m, lastBackground);
            for (int32_t y = 0; y < rows; ++y, at += stride) {
                uint32_t& pixel = *reinterpret_cast<uint32_t*>(at);
                if (pixel != lastBackground) {
                    lastBackground = pixel;
                    lastResult = OverOne(m, pixel);
                }
                pixel = lastResult;
            }
        }
    }

private:
    // One pixel through mask value m.
    uint32_t OverOne(uint32_t m, uint32_t background) const {
        const __m128i lanes = OverLanes(
            source, _mm_set1_epi16(static_cast<int16_t>(m)),
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(background)), _mm_setzero_si128()));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
    }

    // The colour's pixel, its bytes widened.
    __m128i source;
};

} // namespace

MaskBlend::MaskBlend(cairo_t* givenContext) : context(givenContext) {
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
    RowBlender blender(pixel);
    // No column has a last blend of this colour yet. A column of mask value 0 must keep its background when
    // four columns are reused at once: its result starts equal to its background.
    const auto width = static_cast<size_t>(cairo_image_surface_get_width(target));
    lastMasks.assign(width, 0);
    lastBackgrounds.assign(width, 0);
    lastResults.assign(width, 0);
    // The rows where a box begins or ends: between two of them the same boxes hold every row.
    edges.clear();
    for (const IRECT& box : boxes) {
        if (box.L < box.R && box.T < box.B) {
            edges.push_back(std::clamp(box.T, top, bottom));
            edges.push_back(std::clamp(box.B, top, bottom));
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Mask pixel (x, y) lies at target pixel (x + moveX, y + moveY).
    const int32_t moveX = mask.left + shiftX;
    const int32_t moveY = mask.top + shiftY;
    for (const IRECT& area : clip) {
        for (size_t e = 1; e < edges.size(); ++e) {
            const int32_t from = std::max(edges[e - 1], area.T - moveY);
            const int32_t to = std::min(edges[e], area.B - moveY);
            if (from >= to)
                continue;
            // The runs of neighbouring boxes that hold these rows, within the clip (target columns).
            runs.clear();
            for (size_t i = 0; i < boxes.size();) {
                const IRECT& box = boxes[i++];
                if (box.L >= box.R || from < box.T || from >= box.B)
                    continue;
                int32_t right = box.R;
                for (; i < boxes.size() && boxes[i].L == right && from >= boxes[i].T && from < boxes[i].B;
                     ++i)
                    right = boxes[i].R;
                const int32_t left = std::max(box.L + moveX, area.L);
                right = std::min(right + moveX, area.R);
                if (left < right)
                    runs.emplace_back(left, right);
            }
            if (runs.empty())
                continue;
            auto* firstRow =
                reinterpret_cast<uint32_t*>(pixels + static_cast<std::ptrdiff_t>(from + moveY) * stride);
            if (mask.stride == 0) {
                // Each column's mask value is the same in every row: down the columns, a few at a time.
                for (const auto& [left, right] : runs)
                    blender.Columns(firstRow + left, stride, to - from, mask.data + (left - moveX),
                                    right - left);
            } else {
                for (int32_t y = from; y < to; ++y) {
                    uint32_t* row = firstRow + static_cast<std::ptrdiff_t>(y - from) * (stride / 4);
                    const uint8_t* values = mask.data + static_cast<std::ptrdiff_t>(y) * mask.stride;
                    for (const auto& [left, right] : runs)
                        blender.Row(row + left, values + (left - moveX), right - left,
                                    {lastMasks.data() + left, lastBackgrounds.data() + left,
                                     lastResults.data() + left});
                }
            }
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
