#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

// Makes room in `list` for `size` elements, so that growing it up to that size cannot throw. False when the
// memory cannot be had; the list is unchanged then.
template <typename T> bool RoomFor(std::vector<T>& list, size_t size) {
    if (size <= list.capacity())
        return true;
    try {
        list.reserve(std::max<size_t>({16, 2 * list.capacity(), size}));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Makes room in `list` for one more element, so that the next push_back cannot throw.
template <typename T> bool RoomForOneMore(std::vector<T>& list) {
    return RoomFor(list, list.size() + 1);
}
