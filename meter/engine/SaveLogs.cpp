/*
 * Makes the analyzer's histories, both block stores and range multiset record into these logs,
 * then brackets each save: Open fixes the snapshot's lengths and the histories' layout generation,
 * and Close checks every log and that generation before handing back the entries. AttachTo must
 * come before Open, since Open reads the attached histories.
 */
#include "meter/engine/SaveLogs.h"

#include "meter/engine/LoudnessAnalyzer.h"

#include <limits>

void SaveLogs::AttachTo(LoudnessAnalyzer& analyzer) {
    histories_ = &analyzer.histories;
    analyzer.histories.AttachLog(&slots_);
    analyzer.momentaryBlockPowers.AttachLog(&blocks_[0]);
    analyzer.shortTermBlockPowers.AttachLog(&blocks_[1]);
    analyzer.rangePowers.AttachLog(&leaves_);
}

void SaveLogs::Open(int64_t slots, const int64_t (&blocks)[2]) {
    layoutGeneration_ = histories_->LayoutGeneration();
    slots_.Open(slots);
    blocks_[0].Open(blocks[0]);
    blocks_[1].Open(blocks[1]);
    // The multiset's order moves elements between places: every leaf is logged, whatever its place.
    leaves_.Open(std::numeric_limits<int64_t>::max());
    open_ = true;
}

bool SaveLogs::Close(Rewrites* rewrites) {
    const bool spoiled = slots_.Spoiled() || blocks_[0].Spoiled() || blocks_[1].Spoiled() || leaves_.Spoiled() ||
                         histories_->LayoutGeneration() != layoutGeneration_;
    // A null `rewrites` only closes the logs; a spoiled snapshot copies nothing and must be taken
    // again.
    if (rewrites && !spoiled) {
        rewrites->slots.assign(slots_.begin(), slots_.end());
        for (int k = 0; k < 2; ++k)
            rewrites->blocks[k].assign(blocks_[k].begin(), blocks_[k].end());
        rewrites->leaves.assign(leaves_.begin(), leaves_.end());
    }
    slots_.Close();
    blocks_[0].Close();
    blocks_[1].Close();
    leaves_.Close();
    open_ = false;
    return spoiled;
}
