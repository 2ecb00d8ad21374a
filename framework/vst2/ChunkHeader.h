#pragma once

#include "framework/StateChunk.h"

#include <cstdint>

// The 8-byte header in front of the VST2 library's program and bank chunks: int32 'pfft', int32 version.
constexpr int32_t kChunkMagic = 0x70666674;
constexpr int32_t kChunkVersion = 0x00010000;

// Empties the chunk and appends the header.
void WriteChunkHeader(StateChunk* chunk);
// The header's version, and position moved past it. A chunk that does not start with the magic is headerless:
// version 0, position unchanged. A magic without the version word gives version 0 and position -1.
int32_t ReadChunkHeader(const StateChunk* chunk, int32_t* position);
