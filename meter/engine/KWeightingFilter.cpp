/*
 * Clears both stages' delay lines, and re-derives both stages from their 48 kHz designs for a new
 * rate.
 */
#include "meter/engine/KWeightingFilter.h"

void KWeightingFilter::ClearState() {
    shelfState = {};
    shelfOutput = 0;
    highPassState = {};
    highPassOutput = 0;
}

void KWeightingFilter::Redesign(int32_t sampleRate) {
    shelf.rate = sampleRate;
    RedesignBiquad(shelfDesign, shelf);
    highPass.rate = sampleRate;
    RedesignBiquad(highPassDesign, highPass);
    // Recorded last, so PrepareFor skips the redesign until the rate changes again.
    lastRate = sampleRate;
}
