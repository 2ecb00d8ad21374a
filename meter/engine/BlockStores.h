#pragma once

#include <cstdint>
#include <vector>

// Writes `value` at `index` of a per-block store: overwrites below the size, appends at it, and beyond it
// first appends `gapFill` until the size equals the index.
void SetHistoryValue(std::vector<float>& store, int64_t index, float value, float gapFill);

// Inserts `value` into an ascending vector before the first element that is not smaller than it.
void InsertSorted(std::vector<float>& ascending, float value);
