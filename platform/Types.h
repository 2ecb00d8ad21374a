#pragma once
// Basic values of the platform layer: rectangles, points and the opaque handles it hands out.

#include <cstdint>

namespace platform {

// Integer rectangle; right and bottom are exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Intersection of two rectangles; an empty rectangle ({0, 0, 0, 0}) when they do not overlap.
Rect Intersect(const Rect& a, const Rect& b);
// Smallest rectangle holding both; an empty operand is ignored.
Rect Bound(const Rect& a, const Rect& b);

struct Window;
struct Module;
struct Menu;
struct DeviceContext;
struct SystemFont;

using WindowHandle = Window*;
using ModuleHandle = const Module*;
using MenuHandle = Menu*;
using FontHandle = SystemFont*;

} // namespace platform
