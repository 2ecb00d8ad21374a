#include "meter/display/ColumnBoxes.h"

#include "meter/display/MaskBlend.h"

#include <algorithm>
#include <cmath>
#include <optional>

void ColumnBoxes::Begin(const IRECT& newArea) {
    area = newArea;
    boxes.clear();
}

void ColumnBoxes::Add(double left, double right) {
    if (!(right > left))
        return;
    if (!boxes.empty() && left <= boxes.back().second && right >= boxes.back().first) {
        boxes.back().first = std::min(boxes.back().first, left);
        boxes.back().second = std::max(boxes.back().second, right);
        return;
    }
    boxes.emplace_back(left, right);
}

void ColumnBoxes::Paint(cairo_t* context, MaskBlend& blend) {
    cairo_new_path(context);
    const int32_t width = area.R - area.L;
    const int32_t height = area.B - area.T;
    if (boxes.empty() || width <= 0 || height <= 0)
        return;
    const std::optional<uint32_t> pixel = blend.SourcePixel();
    if (!pixel) {
        for (const auto& [left, right] : boxes) {
            const double from = std::max(left, static_cast<double>(area.L));
            const double to = std::min(right, static_cast<double>(area.R));
            if (to > from)
                cairo_rectangle(context, from, area.T, to - from, height);
        }
        cairo_fill(context);
        return;
    }
    // The columns that the boxes reach into (area columns, in order, apart): the columns between them
    // are not covered, and the boxes of a curve's stretches reach into few of a graph's columns.
    touched.clear();
    for (const auto& [left, right] : boxes) {
        const double from = std::max(left, static_cast<double>(area.L)) - area.L;
        const double to = std::min(right, static_cast<double>(area.R)) - area.L;
        if (to > from)
            touched.emplace_back(static_cast<int32_t>(std::floor(from)), static_cast<int32_t>(std::ceil(to)));
    }
    if (touched.empty())
        return;
    if (!std::is_sorted(touched.begin(), touched.end()))
        std::sort(touched.begin(), touched.end());
    size_t merged = 0;
    for (size_t i = 1; i < touched.size(); ++i) {
        if (touched[i].first <= touched[merged].second)
            touched[merged].second = std::max(touched[merged].second, touched[i].second);
        else
            touched[++merged] = touched[i];
    }
    touched.resize(merged + 1);
    // Each column's share of the boxes, as cairo's coverage of a box's edge within a pixel: a box covers the
    // columns between the one or two that its edges cross wholly.
    shares.resize(static_cast<size_t>(width));
    for (const auto& [first, end] : touched)
        std::fill(shares.begin() + first, shares.begin() + end, 0.0);
    for (const auto& [left, right] : boxes) {
        const double from = std::max(left, static_cast<double>(area.L)) - area.L;
        const double to = std::min(right, static_cast<double>(area.R)) - area.L;
        if (!(to > from))
            continue;
        auto edge = [&](int32_t column) {
            shares[static_cast<size_t>(column)] += std::min(to, column + 1.0) - std::max(from, 1.0 * column);
        };
        const auto wholeFrom = static_cast<int32_t>(std::ceil(from));
        const auto wholeTo = std::max(static_cast<int32_t>(std::floor(to)), wholeFrom);
        for (auto column = static_cast<int32_t>(std::floor(from)); column < wholeFrom; ++column)
            edge(column);
        for (int32_t column = wholeFrom; column < wholeTo; ++column)
            shares[static_cast<size_t>(column)] += 1.0;
        for (int32_t column = wholeTo; column < to; ++column)
            edge(column);
    }
    values.resize(static_cast<size_t>(width));
    runs.clear();
    for (const auto& [first, end] : touched) {
        for (int32_t column = first; column < end; ++column)
            values[static_cast<size_t>(column)] =
                static_cast<uint8_t>(std::clamp(shares[static_cast<size_t>(column)], 0.0, 1.0) * 255.0 + 0.5);
        // The runs of columns of nonzero value.
        for (int32_t column = first; column < end;) {
            while (column < end && values[static_cast<size_t>(column)] == 0)
                ++column;
            const int32_t runFrom = column;
            while (column < end && values[static_cast<size_t>(column)] != 0)
                ++column;
            if (runFrom < column)
                runs.push_back({runFrom, 0, column, height});
        }
    }
    blend.Blend({values.data(), 0, area.L, area.T}, runs, 0, height, *pixel);
}
