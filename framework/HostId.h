#pragma once

#include <cstdint>

// The host's identity number: -1 not yet known, 0 unrecognised, else the matching host-table entry's number.
using HostId = int32_t;
constexpr HostId kHostUnknown = -1;
constexpr HostId kHostUnrecognised = 0;
// The numbers are fixed per host (6, 10, 11 and 19 name none); they do not follow the order of the search.
constexpr HostId kHostReaper = 1;
constexpr HostId kHostProTools = 2;
constexpr HostId kHostCubase = 3;
constexpr HostId kHostNuendo = 4;
constexpr HostId kHostCakewalk = 5;
constexpr HostId kHostFruity = 7;
constexpr HostId kHostSamplitude = 8;
constexpr HostId kHostLive = 9;
constexpr HostId kHostMelodyne = 12;
constexpr HostId kHostVstManLib = 13;
constexpr HostId kHostAuLab = 14;
constexpr HostId kHostForte = 15;
constexpr HostId kHostChainer = 16;
constexpr HostId kHostAudition = 17;
constexpr HostId kHostOrion = 18;
constexpr HostId kHostSawStudio = 20;
constexpr HostId kHostLogic = 21;
constexpr HostId kHostGarageBand = 22;
constexpr HostId kHostDigitalPerformer = 23;
constexpr HostId kHostStandalone = 24;
constexpr HostId kHostAudioMulch = 25;
constexpr HostId kHostPreSonus = 26;
constexpr HostId kHostVst3TestHost = 27;
constexpr HostId kHostArdour = 28;

// Looks the product name up (case-insensitive substring search in table order); null or no match gives 0.
HostId HostIdFromName(const char* productName);
