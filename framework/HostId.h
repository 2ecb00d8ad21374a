#pragma once

#include <cstdint>

// The host's identity number: -1 not yet known, 0 unrecognised, else the matching host-table entry's number.
using HostId = int32_t;
constexpr HostId kHostUnknown = -1;
constexpr HostId kHostUnrecognised = 0;

// Looks the product name up (case-insensitive substring search in table order); null or no match gives 0.
HostId HostIdFromName(const char* productName);
