#include "meter/engine/BlockStores.h"

#include <algorithm>

void SetHistoryValue(std::vector<float>& store, int64_t index, float value, float gapFill) {
    const auto position = static_cast<size_t>(index);
    if (position < store.size()) {
        store[position] = value;
        return;
    }
    store.resize(position, gapFill);
    store.push_back(value);
}

void InsertSorted(std::vector<float>& ascending, float value) {
    ascending.insert(std::lower_bound(ascending.begin(), ascending.end(), value), value);
}
