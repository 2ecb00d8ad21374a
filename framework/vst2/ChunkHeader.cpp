/*
 * Writes and reads the magic-and-version header in front of state chunks; reading leaves position
 * unchanged when the magic is missing.
 */
#include "framework/vst2/ChunkHeader.h"

void WriteChunkHeader(StateChunk* chunk) {
    chunk->Clear();
    chunk->Put(kChunkMagic);
    chunk->Put(kChunkVersion);
}

int32_t ReadChunkHeader(const StateChunk* chunk, int32_t* position) {
    int32_t magic = 0;
    if (chunk->Get(&magic, *position) < 0 || magic != kChunkMagic)
        return 0;
    int32_t version = 0;
    *position = chunk->Get(&version, *position + 4);
    return *position < 0 ? 0 : version;
}
