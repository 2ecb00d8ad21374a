#pragma once

#include <cstdint>

// An integer rectangle in editor pixels (x to the right, y downwards). Right and bottom are exclusive for
// points. The all-zero rectangle is the empty one; any other rectangle, even an inverted one, is not empty.
struct IRECT {
    int32_t L = 0;
    int32_t T = 0;
    int32_t R = 0;
    int32_t B = 0;

    bool IsEmpty() const { return L == 0 && T == 0 && R == 0 && B == 0; }

    // Mouse hit test: L <= x < R and T <= y < B; never true for the empty rectangle.
    bool Contains(int32_t x, int32_t y) const { return !IsEmpty() && L <= x && x < R && T <= y && y < B; }

    // Drawing overlap test with this rectangle as A and `other` as B. Deliberately not symmetric: A's right
    // or bottom edge touching B's left or top edge counts as overlap, the opposite touch does not.
    bool Intersects(const IRECT& other) const {
        if (IsEmpty() || other.IsEmpty()) {
            return false;
        }
        return R >= other.L && L < other.R && B >= other.T && T < other.B;
    }

    // Bounding rectangle of both; an empty operand leaves the other unchanged.
    IRECT Union(const IRECT& other) const {
        if (IsEmpty()) {
            return other;
        }
        if (other.IsEmpty()) {
            return *this;
        }
        return {L < other.L ? L : other.L, T < other.T ? T : other.T, R > other.R ? R : other.R,
                B > other.B ? B : other.B};
    }

    bool operator==(const IRECT&) const = default;
};
