#include "meter/engine/TransportTracker.h"

#include "framework/IEffectBase.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int32_t kSecondsPerDay = 86400;

// Truncates toward zero into a sample position; values beyond the range a double holds exactly are clamped
// and a value that is not a number becomes 0, so no conversion is undefined.
int64_t ToSamples(double value) {
    constexpr double kLimit = 9007199254740992.0; // 2^53
    if (std::isnan(value))
        return 0;
    return static_cast<int64_t>(std::fmax(-kLimit, std::fmin(kLimit, value)));
}

} // namespace

int32_t SecondsOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
}

TransportTracker::TransportTracker(IEffectBase* owner_) : owner(owner_) {}

double TransportTracker::SampleRate() const {
    return owner->SampleRate();
}

int64_t TransportTracker::Update(int32_t blockSize, bool bypassed) {
    owner->FillTransportInfo(&transport);
    const bool isPlaying = transport.playing && !bypassed;
    playing.store(isPlaying, relaxed);
    const bool timeCode = modeTimeCode.load(relaxed);
    const bool systemTime = modeSystemTime.load(relaxed);
    if (systemTime && !wasPlaying && isPlaying)
        UpdateSystemTime();

    // Samples per quarter note; a tempo of 0 gives no conversion rather than a division by zero.
    const double rate = SampleRate();
    const double samplesPerBeat = transport.tempo != 0 ? 60.0 / transport.tempo * rate : 0.0;
    const int64_t host = ToSamples(samplesPerBeat * transport.musicalPosition);
    hostPosition.store(host, relaxed);
    runningHostPosition.store(host, relaxed);
    loopStart = ToSamples(samplesPerBeat * transport.loopStart);
    loopEnd = ToSamples(samplesPerBeat * transport.loopEnd);

    jumped = std::llabs(lastHostPosition - host + lastBlockSize) > lastBlockSize;
    if (transport.tempo != previousTempo || rate != previousRate)
        jumped = false; // the conversion changed, not the position
    // A host that suspended the plug-in may have played on without calling it: a move forward is that, a move
    // back a relocation.
    if (suspended && host >= lastHostPosition)
        jumped = false;
    // The first block after a suspend or a bypass, when blocks came before it: the host was away from us.
    const bool cameBack = (suspended || (wasBypassed && !bypassed)) && lastBlockSize > 0;
    suspended = false;
    loopWrapped = host != lastHostPosition && std::llabs(host - loopStart) < blockSize &&
                  std::llabs((loopEnd - lastBlockSize) - lastHostPosition) < lastBlockSize;

    const bool resetOnJump = autoReset.load(relaxed);
    if (modeElapsed.load(relaxed)) {
        if (jumped && !loopWrapped) {
            position.store(0, relaxed);
            if (resetOnJump)
                resetRequested = true;
        }
    } else if (timeCode) {
        if (jumped && loopWrapped) {
            const int64_t moved = position.load(relaxed) + loopStart - loopEnd;
            if (moved < 0) {
                loopShortfall = -moved;
                position.store(0, relaxed);
            } else {
                position.store(moved, relaxed);
            }
        } else {
            loopShortfall = 0;
        }
        if (resetOnJump) {
            if (jumped && !loopWrapped) {
                position.store(0, relaxed);
                resetRequested = true;
            }
        } else if (jumped || cameBack) {
            position.store(host, relaxed); // back on the host's timeline
        }
    } else if (systemTime && resetOnJump) {
        // The end of a bypass is no start of the transport.
        if ((jumped && !loopWrapped && isPlaying) || (isPlaying && !wasPlaying && !wasBypassed)) {
            resetRequested = true;
            position.store(0, relaxed);
            startSecondsOfDay.store(secondsOfDay(), relaxed);
        }
    }

    previousTempo = transport.tempo;
    previousRate = rate;
    wasPlaying = isPlaying;
    wasBypassed = bypassed;
    lastBlockSize = blockSize;
    lastHostPosition = host;
    return host;
}

bool TransportTracker::IsRunning() {
    const bool first = firstRun.exchange(false);
    return first || playing.load(relaxed);
}

void TransportTracker::Restart() {
    loadedSlots = -1;
    if (modeTimeCode.load(relaxed))
        position.store(autoReset.load(relaxed) ? 0 : hostPosition.load(relaxed), relaxed);
    else
        position.store(0, relaxed);
    startSecondsOfDay.store(secondsOfDay(), relaxed);
}

void TransportTracker::UpdateSystemTime() {
    // The clock reads the time of day only: an earlier time than the origin is the next day's (the session
    // ran across midnight). A session that has run for more than a day gets as many whole days more as put
    // the position no more than half a day behind where the session stood: the position only moves on with
    // time, so a time further behind is one a day later.
    int32_t elapsed = secondsOfDay() - startSecondsOfDay.load(relaxed);
    if (elapsed < 0)
        elapsed += kSecondsPerDay;
    const double rate = SampleRate();
    double seconds = elapsed;
    const double behind = rate > 0 ? static_cast<double>(position.load(relaxed)) / rate - elapsed : 0.0;
    if (behind > kSecondsPerDay / 2)
        seconds += std::ceil((behind - kSecondsPerDay / 2) / kSecondsPerDay) * kSecondsPerDay;
    position.store(ToSamples(std::floor(seconds * rate)), relaxed);
}

void TransportTracker::AdvancePosition(int64_t samples) {
    position.store(position.load(relaxed) + samples, relaxed);
    runningHostPosition.store(runningHostPosition.load(relaxed) + samples, relaxed);
    jumped = false;
    resetRequested = false;
}

void TransportTracker::Suspend() {
    suspended = true;
}

void TransportTracker::RescalePositions(int64_t fromSlot, int64_t toSlot) {
    if (fromSlot <= 0 || toSlot <= 0 || fromSlot == toSlot || loadedSlots >= 0)
        return;
    // In doubles, held to the range ToSamples gives: an absurd host position must not overflow. Slots are
    // counted by floor division, so that a position before 0 keeps its slot too.
    const auto rescale = [from = static_cast<double>(fromSlot), to = static_cast<double>(toSlot)](int64_t at) {
        const double samples = static_cast<double>(at);
        const double slot = std::floor(samples / from);
        return ToSamples(slot * to + std::floor((samples - slot * from) * to / from));
    };
    position.store(rescale(position.load(relaxed)), relaxed);
    runningHostPosition.store(rescale(runningHostPosition.load(relaxed)), relaxed);
}
