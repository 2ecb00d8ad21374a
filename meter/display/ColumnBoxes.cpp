#include "meter/display/ColumnBoxes.h"

#include <algorithm>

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

void ColumnBoxes::AppendPath(cairo_t* context) const {
    if (area.B <= area.T)
        return;
    for (const auto& [left, right] : boxes) {
        const double from = std::max(left, static_cast<double>(area.L));
        const double to = std::min(right, static_cast<double>(area.R));
        if (to > from)
            cairo_rectangle(context, from, area.T, to - from, area.B - area.T);
    }
}
