#include "meter/display/MaskBlend.h"

#include "meter/display/CurveCoverage.h"
#include "meter/display/corvane_cairo_gui.h"
#include "tests/meter/display/DirectPaintSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// A background of one colour in its left half (as under the curves) and of random pixels in its right half;
// premultiplied pixels for ARGB32.
cairo_surface_t* Background(cairo_format_t format, uint32_t seed) {
    cairo_surface_t* surface = cairo_image_surface_create(format, kWidth, kHeight);
    std::mt19937 random(seed);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t value = x < kWidth / 2 ? 0xFF141414u : random();
            uint32_t pixel = value | 0xFF000000u;
            if (format == CAIRO_FORMAT_ARGB32) {
                const uint32_t alpha = x < kWidth / 2 ? 0xFF : value >> 24;
                pixel = alpha << 24;
                for (const int32_t shift : {0, 8, 16})
                    pixel |= ((value >> shift) & 0xFF) * alpha / 255 << shift;
            }
            PixelAt(surface, x, y) = pixel;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// A mask with runs of equal values (whole rows, as under the curves) and random values, its width a
// multiple of four plus some.
struct TestMask {
    static constexpr int32_t kMaskWidth = 43;
    static constexpr int32_t kMaskHeight = 30;

    explicit TestMask(uint32_t seed)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, kMaskWidth, kMaskHeight)) {
        std::mt19937 random(seed);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int32_t stride = cairo_image_surface_get_stride(surface);
        for (int32_t y = 0; y < kMaskHeight; ++y) {
            const auto run = static_cast<unsigned char>(y % 3 == 0 ? 0 : y % 3 == 1 ? 100 : 255);
            for (int32_t x = 0; x < kMaskWidth; ++x)
                data[y * stride + x] = y < kMaskHeight / 2 ? run : static_cast<unsigned char>(random());
        }
        cairo_surface_mark_dirty(surface);
    }
    ~TestMask() { cairo_surface_destroy(surface); }
    TestMask(const TestMask&) = delete;
    TestMask& operator=(const TestMask&) = delete;

    MaskBlend::Mask At(int32_t left, int32_t top) const {
        return {cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), left, top};
    }

    cairo_surface_t* surface;
};

struct Placement {
    double moveX = 0;
    double moveY = 0;
    double deviceX = 0;
    double deviceY = 0;
    // Clip rectangles in user space (x, y, width, height); none: no clip.
    std::vector<std::array<double, 4>> clip;
};

// The instruction sets whose lanes the blend can run here, the baseline first.
std::vector<InstructionSet> SetsThisProcessorRuns() {
    std::vector<InstructionSet> sets;
    for (const InstructionSet set :
         {InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512}) {
        if (ProcessorRuns(set))
            sets.push_back(set);
    }
    return sets;
}

// Whether two images hold the same bytes in every pixel, the unused byte of RGB24 too.
bool SameBytes(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    for (int32_t y = 0; y < cairo_image_surface_get_height(a); ++y) {
        for (int32_t x = 0; x < cairo_image_surface_get_width(a); ++x) {
            if (PixelAt(a, x, y) != PixelAt(b, x, y))
                return false;
        }
    }
    return true;
}

// What MaskBlend::Blend gives, painted by cairo: the context's source through `mask` at (left, top), within
// `boxes` (mask coordinates) cut to the mask rows [fromRow, toRow).
void CairoMaskInBoxes(cairo_t* context, cairo_surface_t* mask, int32_t left, int32_t top,
                      const std::vector<IRECT>& boxes, int32_t fromRow, int32_t toRow) {
    cairo_save(context);
    for (const IRECT& box : boxes) {
        const int32_t from = std::max(box.T, fromRow);
        const int32_t to = std::min(box.B, toRow);
        if (from < to)
            cairo_rectangle(context, left + box.L, top + from, box.R - box.L, to - from);
    }
    cairo_clip(context);
    cairo_mask_surface(context, mask, left, top);
    cairo_restore(context);
}

cairo_t* ContextOn(cairo_surface_t* surface, const Placement& placement) {
    cairo_surface_set_device_offset(surface, placement.deviceX, placement.deviceY);
    cairo_t* context = cairo_create(surface);
    cairo_translate(context, placement.moveX, placement.moveY);
    for (const auto& r : placement.clip)
        cairo_rectangle(context, r[0], r[1], r[2], r[3]);
    if (!placement.clip.empty())
        cairo_clip(context);
    return context;
}

// The blend's pixels match cairo's mask paint of the same colour through the same mask, boxes, rows, clip
// and placement: on a uniform and a random background, RGB24 and ARGB32, opaque and translucent colours.
TEST(MaskBlend, BlendsAsCairosMaskPaintDoes) {
    struct Case {
        std::string name;
        cairo_format_t format;
        double red, green, blue, alpha;
        Placement placement;
    };
    const Case cases[] = {
        {"opaque, no clip", CAIRO_FORMAT_RGB24, 158 / 255.0, 65 / 255.0, 50 / 255.0, 1.0, {}},
        {"area alpha, moved",
         CAIRO_FORMAT_RGB24,
         114 / 255.0,
         172 / 255.0,
         204 / 255.0,
         100 / 255.0,
         {-10, 4, 0, 0, {}}},
        {"translucent, two clip rectangles",
         CAIRO_FORMAT_RGB24,
         0.8,
         0.8,
         0.8,
         150 / 255.0,
         {3, 2, 0, 0, {{0, 0, 20, 40}, {30, 5, 20, 10}}}},
        {"fractional alpha, device offset",
         CAIRO_FORMAT_RGB24,
         0.3,
         0.9,
         0.1,
         0.37,
         {5, -3, -7, 9, {{-100, 2, 300, 20}}}},
        {"premultiplied target", CAIRO_FORMAT_ARGB32, 1.0, 0.5, 0.0, 0.61, {2, 6, 0, 0, {{0, 0, 40, 30}}}},
    };
    // Boxes of the mask that do not overlap, neighbours among them, and the rows painted.
    const std::vector<IRECT> boxes{{0, 2, 8, 28}, {8, 0, 16, 30}, {16, 5, 21, 12}, {24, 1, 43, 29}};
    const int32_t top = 1;
    const int32_t bottom = 27;
    const int32_t maskLeft = 12;
    const int32_t maskTop = 9;
    const TestMask mask(7);
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cairo_surface_t* ours = Background(c.format, seed);
        cairo_surface_t* theirs = Background(c.format, seed++);
        cairo_t* context = ContextOn(ours, c.placement);
        cairo_set_source_rgba(context, c.red, c.green, c.blue, c.alpha);
        {
            MaskBlend blend(context);
            ASSERT_TRUE(blend.Ready());
            ASSERT_TRUE(blend.SourcePixel().has_value());
            EXPECT_EQ(*blend.SourcePixel(), MaskBlend::PixelOf(c.red, c.green, c.blue, c.alpha));
            blend.Blend(mask.At(maskLeft, maskTop), boxes, top, bottom, *blend.SourcePixel());
        }
        cairo_destroy(context);

        context = ContextOn(theirs, c.placement);
        cairo_set_source_rgba(context, c.red, c.green, c.blue, c.alpha);
        CairoMaskInBoxes(context, mask.surface, maskLeft, maskTop, boxes, top, bottom);
        cairo_destroy(context);

        EXPECT_EQ(LargestDifference(ours, theirs), 0);
        cairo_surface_destroy(ours);
        cairo_surface_destroy(theirs);
    }
}

// Random masks (rows of 0, of one value, of a few values among zeros, of random values; or one row repeated),
// boxes of random widths with gaps between them (sometimes more than 64, sometimes out of order), rows,
// clips, translations and formats, with two colours blended one after the other through one blend (in some
// rounds the second through other boxes, as many, in the same vector): in every instruction set's lanes the
// pixels are those of cairo's two mask paints, and every byte is that of the baseline's.
TEST(MaskBlend, EveryInstructionSetBlendsRandomMasksAsCairoDoes) {
    const std::vector<InstructionSet> sets = SetsThisProcessorRuns();
    std::mt19937 random(2024);
    auto uniform = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int32_t round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Every third round: more than 64 boxes, one or two columns wide, the mask moved left to the target.
        const bool manyBoxes = round % 3 == 2;
        const int32_t maskWidth = manyBoxes ? uniform(100, 160) : uniform(1, 60);
        const int32_t maskHeight = uniform(1, 30);
        const bool repeatedRow = round % 5 == 4;
        cairo_surface_t* maskSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, maskWidth, maskHeight);
        unsigned char* data = cairo_image_surface_get_data(maskSurface);
        const int32_t maskStride = cairo_image_surface_get_stride(maskSurface);
        for (int32_t y = 0; y < maskHeight; ++y) {
            unsigned char* row = data + y * maskStride;
            if (repeatedRow && y > 0) {
                std::copy_n(data, maskWidth, row);
                continue;
            }
            const int32_t kind = uniform(0, 3);
            const auto value = static_cast<unsigned char>(uniform(1, 255));
            for (int32_t x = 0; x < maskWidth; ++x) {
                row[x] = kind == 0   ? 0
                         : kind == 1 ? value
                         : kind == 2 ? (uniform(0, 5) == 0 ? static_cast<unsigned char>(uniform(0, 255)) : 0)
                                     : static_cast<unsigned char>(uniform(0, 255));
            }
        }
        cairo_surface_mark_dirty(maskSurface);
        std::vector<IRECT> boxes;
        for (int32_t left = 0; left < maskWidth;) {
            const int32_t right = std::min(maskWidth, left + uniform(1, manyBoxes ? 2 : 20));
            const int32_t top = uniform(0, maskHeight - 1);
            if (uniform(0, 4) != 0)
                boxes.push_back({left, top, right, uniform(top + 1, maskHeight)});
            left = right;
        }
        // In some rounds out of order, as the blend takes them.
        if (round % 7 == 3)
            std::shuffle(boxes.begin(), boxes.end(), random);
        // The same columns in other rows.
        const bool otherBoxes = round % 4 >= 2;
        std::vector<IRECT> secondBoxes = boxes;
        if (otherBoxes) {
            for (IRECT& box : secondBoxes) {
                const int32_t top = uniform(0, maskHeight - 1);
                box = {box.L, top, box.R, uniform(top + 1, maskHeight)};
            }
        }
        const cairo_format_t format = round % 2 == 0 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        Placement placement{static_cast<double>(uniform(-8, 8)),
                            static_cast<double>(uniform(-8, 8)),
                            static_cast<double>(uniform(-4, 4)),
                            static_cast<double>(uniform(-4, 4)),
                            {}};
        for (int32_t i = uniform(0, 2); i > 0; --i)
            placement.clip.push_back(
                {static_cast<double>(uniform(-5, 40)), static_cast<double>(uniform(-5, 30)),
                 static_cast<double>(uniform(1, 50)), static_cast<double>(uniform(1, 30))});
        const int32_t maskLeft = manyBoxes ? uniform(-90, -20) : uniform(-10, kWidth - 10);
        const int32_t maskTop = uniform(-10, kHeight - 10);
        struct Stroke {
            int32_t top, bottom;
            double red, green, blue, alpha;
            const std::vector<IRECT>* boxes;
        };
        const int32_t split = uniform(0, maskHeight);
        const Stroke strokes[] = {
            {uniform(-2, split), split, 0.9, 0.3, 0.1, uniform(1, 255) / 255.0, &boxes},
            {split, maskHeight + uniform(0, 2), 0.2, 0.6, 0.8, uniform(1, 255) / 255.0, &secondBoxes}};
        const uint32_t seed = static_cast<uint32_t>(round);

        cairo_surface_t* theirs = Background(format, seed);
        cairo_t* context = ContextOn(theirs, placement);
        // Box by box: cairo 1.16 paints some pixels outside a clip of two rectangles intersected with one
        // of two boxes.
        for (const Stroke& s : strokes) {
            for (const IRECT& box : *s.boxes) {
                const int32_t from = std::max(box.T, s.top);
                const int32_t to = std::min(box.B, s.bottom);
                if (from >= to)
                    continue;
                cairo_save(context);
                cairo_rectangle(context, maskLeft + box.L, maskTop + from, box.R - box.L, to - from);
                cairo_clip(context);
                cairo_set_source_rgba(context, s.red, s.green, s.blue, s.alpha);
                cairo_mask_surface(context, maskSurface, maskLeft, maskTop);
                cairo_restore(context);
            }
        }
        cairo_destroy(context);

        cairo_surface_t* baseline = nullptr;
        for (const InstructionSet set : sets) {
            SCOPED_TRACE(testing::Message() << "instruction set " << static_cast<int>(set));
            cairo_surface_t* ours = Background(format, seed);
            context = ContextOn(ours, placement);
            {
                MaskBlend blend(context, set);
                ASSERT_TRUE(blend.Ready());
                const MaskBlend::Mask mask{data, repeatedRow ? 0 : maskStride, maskLeft, maskTop};
                std::vector<IRECT> strokeBoxes;
                for (const Stroke& s : strokes) {
                    strokeBoxes.assign(s.boxes->begin(), s.boxes->end());
                    blend.Blend(mask, strokeBoxes, s.top, s.bottom,
                                MaskBlend::PixelOf(s.red, s.green, s.blue, s.alpha));
                }
            }
            cairo_destroy(context);
            EXPECT_EQ(LargestDifference(ours, theirs), 0);
            if (baseline) {
                EXPECT_TRUE(SameBytes(ours, baseline));
                cairo_surface_destroy(ours);
            } else {
                baseline = ours;
            }
        }
        for (cairo_surface_t* s : {baseline, theirs, maskSurface})
            cairo_surface_destroy(s);
    }
}

// The premultiplied pixel of every 8-bit component at every 8-bit alpha, and at fractional alphas, is the
// one cairo paints onto a clear target.
TEST(MaskBlend, PixelOfIsThePixelCairoPaints) {
    std::vector<double> alphas;
    for (int32_t a = 0; a <= 255; ++a)
        alphas.push_back(a / 255.0);
    for (const double a : {0.37, 0.5, 0.25 * 150.0 / 255.0, 0.75 * 100.0 / 255.0, 0.999})
        alphas.push_back(a);
    const auto rows = static_cast<int32_t>(alphas.size());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, rows);
    cairo_t* context = cairo_create(surface);
    auto colour = [](int32_t x) {
        return std::array<double, 3>{x / 255.0, (255 - x) / 255.0, (x * 97 % 256) / 255.0};
    };
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            const auto [red, green, blue] = colour(x);
            cairo_set_source_rgba(context, red, green, blue, alphas[static_cast<size_t>(y)]);
            cairo_rectangle(context, x, y, 1, 1);
            cairo_fill(context);
        }
    }
    cairo_destroy(context);
    cairo_surface_flush(surface);
    int32_t differing = 0;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            const auto [red, green, blue] = colour(x);
            differing += MaskBlend::PixelOf(red, green, blue, alphas[static_cast<size_t>(y)]) !=
                         PixelAt(surface, x, y);
        }
    }
    EXPECT_EQ(differing, 0);
    cairo_surface_destroy(surface);
    // Components beyond 0..1 are held there, as cairo holds them; what is not a number counts as 0.
    EXPECT_EQ(MaskBlend::PixelOf(1.5, -0.5, 0.5, 2.0), MaskBlend::PixelOf(1.0, 0.0, 0.5, 1.0));
    EXPECT_EQ(MaskBlend::PixelOf(std::nan(""), 1.0, 1.0, std::nan("")), 0u);
}

// A mask of one row repeated (stride 0) paints every row as that row.
TEST(MaskBlend, AMaskOfStrideZeroRepeatsItsRow) {
    cairo_surface_t* surface = Background(CAIRO_FORMAT_RGB24, 3);
    const std::vector<uint8_t> row{0, 255, 128, 20, 20, 20, 20, 0, 255};
    cairo_t* context = cairo_create(surface);
    {
        MaskBlend blend(context);
        const IRECT box{0, 0, static_cast<int32_t>(row.size()), 1000};
        blend.Blend({row.data(), 0, 4, 8}, {&box, 1}, 2, 5, MaskBlend::PixelOf(1.0, 1.0, 1.0, 1.0));
    }
    cairo_destroy(context);
    cairo_surface_flush(surface);
    for (int32_t y = 8; y < 16; ++y) {
        const bool painted = y >= 10 && y < 13;
        EXPECT_EQ(PixelAt(surface, 4, y), 0xFF141414u) << y;
        EXPECT_EQ(PixelAt(surface, 5, y) & 0xFFFFFF, painted ? 0xFFFFFFu : 0x141414u) << y;
        EXPECT_EQ(PixelAt(surface, 9, y), painted ? PixelAt(surface, 9, 10) : 0xFF141414u) << y;
    }
    cairo_surface_destroy(surface);
}

// Two colours blended one after the other through one blend, as a split curve is: where the second colour's
// mask is 0 the pixels stay as they are, though the first colour blended those columns over the same
// background and the boxes of the second group the columns differently from one band of rows to the next;
// and where the first colour blended the same mask values over the same background, the second is blended,
// the mask at the target's left edge or moved right.
TEST(MaskBlend, ASecondColourLeavesUnmaskedPixelsAsTheyAre) {
    constexpr int32_t kMaskWidth = 24;
    constexpr int32_t kMaskHeight = 20;
    cairo_surface_t* maskSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, kMaskWidth, kMaskHeight);
    unsigned char* data = cairo_image_surface_get_data(maskSurface);
    const int32_t maskStride = cairo_image_surface_get_stride(maskSurface);
    for (int32_t y = 0; y < kMaskHeight; ++y) {
        for (int32_t x = 13; x < kMaskWidth; ++x)
            data[y * maskStride + x] = (x == 21 || x == 22) && y >= 5 ? 0 : 200;
    }
    cairo_surface_mark_dirty(maskSurface);
    // The first box's run starts at column 13, the second's alone at column 16.
    const std::vector<IRECT> boxes{{13, 0, 16, 10}, {16, 0, 24, 20}};
    struct Stroke {
        int32_t top, bottom;
        double red, green, blue;
    };
    const Stroke strokes[] = {{0, 5, 1.0, 0.0, 0.0}, {5, 20, 0.0, 0.0, 1.0}};

    // Both within the background's uniform left half.
    for (const int32_t maskLeft : {0, 8}) {
        cairo_surface_t* theirs = Background(CAIRO_FORMAT_RGB24, 5);
        cairo_t* context = cairo_create(theirs);
        for (const Stroke& s : strokes) {
            cairo_set_source_rgb(context, s.red, s.green, s.blue);
            CairoMaskInBoxes(context, maskSurface, maskLeft, 0, boxes, s.top, s.bottom);
        }
        cairo_destroy(context);

        // In every lane width: the columns that four, eight or sixteen lanes take together differ.
        for (const InstructionSet set : SetsThisProcessorRuns()) {
            SCOPED_TRACE(testing::Message()
                         << "instruction set " << static_cast<int>(set) << ", mask at " << maskLeft);
            cairo_surface_t* ours = Background(CAIRO_FORMAT_RGB24, 5);
            context = cairo_create(ours);
            {
                MaskBlend blend(context, set);
                ASSERT_TRUE(blend.Ready());
                const MaskBlend::Mask mask{data, maskStride, maskLeft, 0};
                for (const Stroke& s : strokes)
                    blend.Blend(mask, boxes, s.top, s.bottom,
                                MaskBlend::PixelOf(s.red, s.green, s.blue, 1.0));
            }
            cairo_destroy(context);
            EXPECT_EQ(LargestDifference(ours, theirs), 0);
            EXPECT_EQ(PixelAt(ours, maskLeft + 21, 15), 0xFF141414u) << "mask 0 leaves the background";
            cairo_surface_destroy(ours);
        }
        cairo_surface_destroy(theirs);
    }
    cairo_surface_destroy(maskSurface);
}

// A second colour through the same mask value over the same background as the first, in boxes that take
// none, some or all of the first's columns, alone at its left or right edge (a column blended pixel by pixel)
// or a vector's width: each pixel of the second is blended anew, none takes the first colour's last blend of
// its column.
TEST(MaskBlend, ASecondColourTakesNoLastBlendOfTheFirst) {
    constexpr int32_t kMaskWidth = 20;
    constexpr int32_t kMaskHeight = 10;
    cairo_surface_t* maskSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, kMaskWidth, kMaskHeight);
    unsigned char* data = cairo_image_surface_get_data(maskSurface);
    const int32_t maskStride = cairo_image_surface_get_stride(maskSurface);
    std::fill_n(data, maskStride * kMaskHeight, 200);
    cairo_surface_mark_dirty(maskSurface);
    const std::vector<IRECT> first{{0, 0, kMaskWidth, 5}};
    const struct {
        std::string name;
        std::vector<IRECT> second;
    } cases[] = {
        {"all columns", {{0, 5, kMaskWidth, 10}}},
        {"the left column", {{0, 5, 1, 10}}},
        {"the right column", {{kMaskWidth - 1, 5, kMaskWidth, 10}}},
        {"both edge columns", {{0, 5, 1, 10}, {kMaskWidth - 1, 5, kMaskWidth, 10}}},
        {"three columns from the left", {{0, 5, 3, 10}}},
    };
    const int32_t maskLeft = 3;
    for (const auto& c : cases) {
        cairo_surface_t* theirs = Background(CAIRO_FORMAT_RGB24, 9);
        cairo_t* context = cairo_create(theirs);
        for (const auto* boxes : {&first, &c.second}) {
            cairo_set_source_rgb(context, boxes == &first ? 1.0 : 0.0, 0.0, boxes == &first ? 0.0 : 1.0);
            CairoMaskInBoxes(context, maskSurface, maskLeft, 0, *boxes, 0, kMaskHeight);
        }
        cairo_destroy(context);

        for (const InstructionSet set : SetsThisProcessorRuns()) {
            SCOPED_TRACE(testing::Message() << c.name << ", instruction set " << static_cast<int>(set));
            cairo_surface_t* ours = Background(CAIRO_FORMAT_RGB24, 9);
            context = cairo_create(ours);
            {
                MaskBlend blend(context, set);
                ASSERT_TRUE(blend.Ready());
                const MaskBlend::Mask mask{data, maskStride, maskLeft, 0};
                blend.Blend(mask, first, 0, kMaskHeight, MaskBlend::PixelOf(1.0, 0.0, 0.0, 1.0));
                blend.Blend(mask, c.second, 0, kMaskHeight, MaskBlend::PixelOf(0.0, 0.0, 1.0, 1.0));
            }
            cairo_destroy(context);
            EXPECT_EQ(LargestDifference(ours, theirs), 0);
            cairo_surface_destroy(ours);
        }
        cairo_surface_destroy(theirs);
    }
    cairo_surface_destroy(maskSurface);
}

// Bytes of memory between two pages that may not be touched, placed against the one after them or the one
// before: a read or write past either end faults.
class GuardedBytes {
public:
    GuardedBytes(size_t size, bool againstEnd) {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t inner = (size + page - 1) / page * page;
        length = inner + 2 * page;
        void* mapped = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        start = static_cast<unsigned char*>(mapped);
        if (mprotect(start + page, inner, PROT_READ | PROT_WRITE) != 0)
            return;
        data = againstEnd ? start + page + inner - size : start + page;
    }
    ~GuardedBytes() {
        if (start)
            munmap(start, length);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    unsigned char* data = nullptr;

private:
    unsigned char* start = nullptr;
    size_t length = 0;
};

// Targets and masks whose first or last pixel lies against a page that may not be touched: every tail width
// of every lane width (1 to 70 pixels), strides past the width, masks reaching beyond the target's left, top,
// right and bottom edges or a clip's, boxes one to three columns wide (more than 64 of them in the wider
// masks) among empty ones, and masks of stride 0, blend without touching a byte outside the pixels they
// cover, and as cairo paints.
TEST(MaskBlend, TouchesNothingBeyondTheTargetsAndMasksPixels) {
    constexpr int32_t kRows = 3;
    std::mt19937 random(70);
    for (const InstructionSet set : SetsThisProcessorRuns()) {
        for (int32_t width = 1; width <= 70; ++width) {
            for (const bool againstEnd : {true, false}) {
                for (const bool repeatedRow : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "instruction set " << static_cast<int>(set) << ", width " << width
                                 << (againstEnd ? ", at the end" : ", at the start")
                                 << (repeatedRow ? ", one row repeated" : ""));
                    const cairo_format_t format = width % 2 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
                    const int32_t stride = 4 * (width + (width % 3 == 0 ? 0 : width % 5));
                    const bool clipped = width % 4 == 1;
                    // The mask begins left of and above the target on some widths and ends at its right edge
                    // and below its bottom one.
                    const int32_t maskLeft = -(width % 3);
                    const int32_t maskTop = -(width % 2);
                    const int32_t maskWidth = width - maskLeft;
                    const int32_t maskHeight = kRows - maskTop + 1;

                    GuardedBytes targetBytes(static_cast<size_t>((kRows - 1) * stride + 4 * width),
                                             againstEnd);
                    GuardedBytes maskBytes(
                        static_cast<size_t>(repeatedRow ? maskWidth : maskWidth * maskHeight), againstEnd);
                    ASSERT_TRUE(targetBytes.data && maskBytes.data);
                    std::vector<uint8_t> values(static_cast<size_t>(maskWidth * maskHeight));
                    for (int32_t y = 0; y < maskHeight; ++y) {
                        for (int32_t x = 0; x < maskWidth; ++x) {
                            const auto value = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());
                            values[static_cast<size_t>(y * maskWidth + x)] =
                                repeatedRow && y > 0 ? values[static_cast<size_t>(x)] : value;
                        }
                    }
                    // The last column covered, so that every tail reaches the last pixel.
                    for (int32_t y = 0; y < maskHeight; ++y)
                        values[static_cast<size_t>(y * maskWidth + maskWidth - 1)] = 255;
                    std::copy_n(values.begin(), repeatedRow ? maskWidth : maskWidth * maskHeight,
                                maskBytes.data);

                    cairo_surface_t* ours =
                        cairo_image_surface_create_for_data(targetBytes.data, format, width, kRows, stride);
                    cairo_surface_t* theirs = cairo_image_surface_create(format, width, kRows);
                    for (int32_t y = 0; y < kRows; ++y) {
                        for (int32_t x = 0; x < width; ++x)
                            PixelAt(ours, x, y) = PixelAt(theirs, x, y) = 0xFF000000u | (random() & 0xFFFFFF);
                    }
                    cairo_surface_mark_dirty(ours);
                    cairo_surface_mark_dirty(theirs);

                    // Boxes of all rows, one to three columns wide, an empty one (no columns or no rows)
                    // after every few.
                    std::vector<IRECT> boxes;
                    for (int32_t left = 0; left < maskWidth;) {
                        const int32_t right =
                            std::min(maskWidth, left + 1 + static_cast<int32_t>(random() % 3));
                        boxes.push_back({left, 0, right, maskHeight});
                        if (boxes.size() % 4 == 0)
                            boxes.push_back(random() % 2 ? IRECT{right, 0, right, maskHeight}
                                                         : IRECT{right, 1, right + 1, 1});
                        left = right;
                    }
                    const uint32_t pixel = MaskBlend::PixelOf(0.9, 0.4, 0.2, 200 / 255.0);
                    // The clip touches the target's right and bottom edges.
                    auto prepare = [&](cairo_t* context) {
                        if (clipped) {
                            cairo_rectangle(context, width / 2, 1, width, kRows);
                            cairo_clip(context);
                        }
                    };

                    cairo_t* context = cairo_create(ours);
                    prepare(context);
                    {
                        MaskBlend blend(context, set);
                        ASSERT_TRUE(blend.Ready());
                        blend.Blend({maskBytes.data, repeatedRow ? 0 : maskWidth, maskLeft, maskTop}, boxes,
                                    0, maskHeight, pixel);
                    }
                    cairo_destroy(context);

                    cairo_surface_t* maskSurface =
                        cairo_image_surface_create(CAIRO_FORMAT_A8, maskWidth, maskHeight);
                    for (int32_t y = 0; y < maskHeight; ++y)
                        std::copy_n(values.begin() + y * maskWidth, maskWidth,
                                    cairo_image_surface_get_data(maskSurface) +
                                        y * cairo_image_surface_get_stride(maskSurface));
                    cairo_surface_mark_dirty(maskSurface);
                    context = cairo_create(theirs);
                    prepare(context);
                    cairo_set_source_rgba(context, 0.9, 0.4, 0.2, 200 / 255.0);
                    cairo_mask_surface(context, maskSurface, maskLeft, maskTop);
                    cairo_destroy(context);

                    EXPECT_EQ(LargestDifference(ours, theirs), 0);
                    for (cairo_surface_t* s : {ours, theirs, maskSurface})
                        cairo_surface_destroy(s);
                }
            }
        }
    }
}

// Targets, transformations, clips and operators that the blend does not serve: the caller paints through
// cairo.
TEST(MaskBlend, LeavesToCairoWhatItDoesNotServe) {
    struct Case {
        std::string name;
        cairo_surface_t* surface;
        void (*prepare)(cairo_t*);
    };
    auto image = [] { return cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight); };
    cairo_surface_t* scaledDevice = image();
    cairo_surface_set_device_scale(scaledDevice, 2.0, 2.0);
    const Case cases[] = {
        {"scaled", image(), [](cairo_t* c) { cairo_scale(c, 2.0, 2.0); }},
        {"rotated", image(), [](cairo_t* c) { cairo_rotate(c, 0.1); }},
        {"moved by half a pixel", image(), [](cairo_t* c) { cairo_translate(c, 0.5, 0.0); }},
        {"clipped to a circle", image(),
         [](cairo_t* c) {
             cairo_arc(c, 20, 20, 10, 0, 2 * std::numbers::pi);
             cairo_clip(c);
         }},
        {"clipped between pixels", image(),
         [](cairo_t* c) {
             cairo_rectangle(c, 0.5, 0, 10, 10);
             cairo_clip(c);
         }},
        {"another operator", image(), [](cairo_t* c) { cairo_set_operator(c, CAIRO_OPERATOR_SOURCE); }},
        {"a mask target", cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight), [](cairo_t*) {}},
        {"a recording", cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr), [](cairo_t*) {}},
        {"a scaled device", scaledDevice, [](cairo_t*) {}},
    };
    for (const Case& c : cases) {
        cairo_t* context = cairo_create(c.surface);
        c.prepare(context);
        EXPECT_FALSE(MaskBlend(context).Ready()) << c.name;
        EXPECT_FALSE(MaskBlend(context).SourcePixel().has_value()) << c.name;
        cairo_destroy(context);
        cairo_surface_destroy(c.surface);
    }
    // A source that is not one colour.
    cairo_surface_t* surface = image();
    cairo_t* context = cairo_create(surface);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 10, 0);
    cairo_set_source(context, gradient);
    EXPECT_TRUE(MaskBlend(context).Ready());
    EXPECT_FALSE(MaskBlend(context).SourcePixel().has_value());
    cairo_pattern_destroy(gradient);
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    EXPECT_FALSE(MaskBlend(nullptr).Ready());
}

// A curve's coverage painted whole and split in two colours gives the same pixels blended straight into an
// image as painted through cairo onto a target the blend does not serve (a recording, replayed onto the
// same background), but for the rounding of the replay.
TEST(MaskBlend, CoveragePaintsTheSamePixelsDirectlyAsThroughCairo) {
    constexpr IRECT kArea{6, 4, 58, 44};
    CurveCoverage coverage;
    coverage.Begin(kArea, {3.0, 1.0, 100.0 / 255.0, kArea.B});
    for (int32_t i = 0; i <= 52; ++i)
        coverage.AddPoint(kArea.L + i, kArea.T + 18.0 + 12.0 * std::sin(i * 0.4));
    coverage.End();
    const IARGB red{255, 158, 65, 50};
    const IARGB blue{200, 114, 172, 204};
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "whole");
        auto paint = [&](cairo_t* context) {
            cairo_rectangle(context, kArea.L, kArea.T, kArea.R - kArea.L, kArea.B - kArea.T);
            cairo_clip(context);
            if (split) {
                coverage.PaintSplit(context, kArea.T + 20.4, red, 1.0, blue, 1.0);
            } else {
                SetSourceColour(context, blue, 150.0 / 255.0);
                coverage.Paint(context);
            }
        };
        cairo_surface_t* direct = Background(CAIRO_FORMAT_RGB24, 11);
        cairo_t* context = cairo_create(direct);
        paint(context);
        cairo_destroy(context);

        cairo_surface_t* replayed = Background(CAIRO_FORMAT_RGB24, 11);
        PaintThroughCairo(replayed, paint);

        EXPECT_LE(LargestDifference(direct, replayed), 1);
        cairo_surface_flush(direct);
        EXPECT_NE(PixelAt(direct, 20, kArea.B - 2), 0xFF141414u) << "painted under the curve";
        for (cairo_surface_t* s : {direct, replayed})
            cairo_surface_destroy(s);
    }
}

} // namespace
