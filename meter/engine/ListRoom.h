#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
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

// Allocates one element into `spares`, owned by `owned`, without exceptions. The spares keep room for every
// owned element, so that whatever gives elements back to them allocates nothing. Null when the memory cannot
// be had.
template <typename T> T* AddOwnedSpare(std::vector<std::unique_ptr<T>>& owned, std::vector<T*>& spares) {
    if (!RoomForOneMore(owned) || !RoomFor(spares, owned.size() + 1))
        return nullptr;
    T* element = new (std::nothrow) T;
    if (!element)
        return nullptr;
    owned.emplace_back(element);
    spares.push_back(element);
    return element;
}
