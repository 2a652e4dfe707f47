#include "plugin/zeqtulocurverules.h"

#include <cmath>

#include "plugin/zeqtuloutility.h"
#include "tunits.h"

using namespace zeqsdk_400;

namespace ZeqTuloCurveRules {

namespace {

// A frame of so many a second in ticks; 0 where no whole number of ticks makes one.
Ticks WholeTicksOfAFrame(double perSecond) {
    const double ticks = static_cast<double>(KTime::kTicksPerSecond) / perSecond;
    const bool whole = std::isfinite(ticks) && ticks >= 1.0 && ticks < 1e15 && ticks == std::floor(ticks);
    return whole ? static_cast<Ticks>(ticks) : 0;
}

// A Zeq time on the key's tick: no number 0, beyond what a Zeq time holds the infinity on its side.
KTime ZeqTimeOf(double seconds, const HostFrames& frames) {
    if (std::isnan(seconds)) return KTime(0);
    const KeyTicks at = KeyTicksOf(seconds, frames);
    if (!at.mInRange) return seconds > 0 ? KTime::Infinite() : KTime::MinusInfinite();
    return KTime(static_cast<kLongLong>(at.mFirst));
}

// The frames of a rate: so many a second, so many ticks each; the host's own play at its seconds.
struct Grid {
    double mPerSecond;
    Ticks mTicks;
    bool mHosts;
};
constexpr int kCommonRates[] = {15, 24, 25, 30, 48, 50, 60, 100, 120, 1000};
constexpr int kMostGrids = 1 + static_cast<int>(sizeof(kCommonRates) / sizeof(kCommonRates[0]));

// The host's frames first, then the common rates' (none where keys stand on no frame).
int GridsOf(const HostFrames& frames, Grid (&grids)[kMostGrids]) {
    if (frames.mTicks <= 0) return 0;
    int count = 0;
    grids[count++] = {frames.mPerSecond, frames.mTicks, true};
    for (const int rate : kCommonRates)
        grids[count++] = {static_cast<double>(rate), KTime::kTicksPerSecond / rate, false};
    return count;
}

double SecondsOfFrame(const Grid& grid, double frame) {
    return grid.mHosts ? FrameSeconds(frame) : frame / grid.mPerSecond;
}

// Narrows the frames about a time to one grid's frame at or before it (tick, seconds) and the one
// after, where they are nearer.
void Narrow(AmongFrames& about, Ticks before, double beforeSeconds, Ticks after, double afterSeconds) {
    if (!about.mFramed || before > about.mBefore) about.mBefore = before, about.mBeforeSeconds = beforeSeconds;
    if (!about.mFramed || after < about.mAfter) about.mAfter = after, about.mAfterSeconds = afterSeconds;
    about.mFramed = true;
}

}  // namespace

Ticks MultipleAtOrBefore(Ticks t, Ticks step) { return (t / step - (t % step < 0 ? 1 : 0)) * step; }

// From a guess, widened until it brackets the tick, then halved: far along, many ticks share one
// double's seconds, and the guess may stand on either side of the first of them.
Ticks FirstTickFrom(double seconds) {
    Ticks high = static_cast<Ticks>(std::ceil(static_cast<long double>(seconds) * KTime::kTicksPerSecond));
    for (Ticks step = 1; SecondsOf(high) < seconds; step *= 2) high += step;
    Ticks low = high - 1;
    for (Ticks step = 1; SecondsOf(low) >= seconds; step *= 2) low -= step;
    while (high - low > 1) {
        const Ticks middle = low + (high - low) / 2;
        (SecondsOf(middle) >= seconds ? high : low) = middle;
    }
    return high;
}

// Without frames, a key's tick is the first at or after its seconds.
KTime TimeFrom(double seconds) { return ZeqTimeOf(seconds, HostFrames{}); }

HostFrames FramesOfTheHost(bool timed) {
    HostFrames frames;
    frames.mPerSecond = ZeqTuloUtility::TimeUnitRatio();
    if (timed) frames.mTicks = WholeTicksOfAFrame(frames.mPerSecond);
    return frames;
}

double FrameSeconds(double frame) { return TTime(frame, TTime::uiUnit()).seconds(); }

AmongFrames FramesAboutSeconds(double seconds, const HostFrames& frames) {
    AmongFrames about;
    Grid grids[kMostGrids];
    const int count = GridsOf(frames, grids);
    for (int g = 0; g < count; ++g) {
        const Grid& grid = grids[g];
        // The nearest frame, or the one before it where the nearest plays after the seconds.
        double frame = std::nearbyint(seconds * grid.mPerSecond);
        if (SecondsOfFrame(grid, frame) > seconds) frame -= 1;
        const double at = SecondsOfFrame(grid, frame);
        const Ticks tick = static_cast<Ticks>(frame) * grid.mTicks;
        Narrow(about, tick, at, tick + grid.mTicks, SecondsOfFrame(grid, frame + 1));
        about.mOn = about.mOn || at == seconds;
    }
    return about;
}

AmongFrames FramesAboutTick(Ticks tick, const HostFrames& frames) {
    AmongFrames about;
    Grid grids[kMostGrids];
    const int count = GridsOf(frames, grids);
    for (int g = 0; g < count; ++g) {
        const Grid& grid = grids[g];
        const Ticks before = MultipleAtOrBefore(tick, grid.mTicks);
        const double frame = static_cast<double>(before / grid.mTicks);
        Narrow(about, before, SecondsOfFrame(grid, frame), before + grid.mTicks,
               SecondsOfFrame(grid, frame + 1));
        about.mOn = about.mOn || before == tick;
    }
    return about;
}

KeyTicks KeyTicksOf(double seconds, const HostFrames& frames) {
    KeyTicks at;
    if (!(std::fabs(seconds) <= kReachSeconds)) return at;
    at.mFirst = FirstTickFrom(seconds);
    at.mExact = SecondsOf(at.mFirst) == seconds;
    at.mLast = kLastTick;
    const AmongFrames about = FramesAboutSeconds(seconds, frames);
    if (about.mOn) {
        at.mOnFrame = true;
        at.mFrame = at.mFirst = at.mLast = about.mBefore;
    } else if (about.mFramed) {
        at.mLast = about.mAfter;
        at.mFirst = std::min(std::max(at.mFirst, about.mBefore + 1), at.mLast);
    }
    at.mInRange = at.mFirst >= kFirstTick && at.mFirst <= kLastTick;
    return at;
}

KTime KeyTime(double seconds) { return ZeqTimeOf(seconds, FramesOfTheHost()); }

double HostSecondsOf(kLongLong tick) {
    const AmongFrames about = FramesAboutTick(tick, FramesOfTheHost());
    if (!about.mFramed) return SecondsOf(tick);
    if (about.mOn) return about.mBeforeSeconds;
    const double low = std::nextafter(about.mBeforeSeconds, HUGE_VAL);
    const double high = std::nextafter(about.mAfterSeconds, -HUGE_VAL);
    return std::min(std::max(SecondsOf(tick), low), high);
}

double HostUnitsOf(kLongLong tick) {
    const Ticks frame = FramesOfTheHost().mTicks;
    if (frame > 0 && tick % frame == 0) return static_cast<double>(tick / frame);
    return HostSecondsOf(tick) * ZeqTuloUtility::TimeUnitRatio();
}

TFnAnimCurve::TangentType PlayedKind(int type) {
    switch (type) {
    case TFnAnimCurve::kTangentGlobal:
    case TFnAnimCurve::kTangentSlow:
    case TFnAnimCurve::kTangentFast: return TFnAnimCurve::kTangentSmooth;
    default: return static_cast<TFnAnimCurve::TangentType>(type);
    }
}

bool IsUsableRate(double rate) {
    if (!(rate > 0 && rate <= static_cast<double>(KTime::kTicksPerSecond))) return false;
    const double seconds = 1.0 / rate;
    return seconds <= kReachSeconds && FirstTickFrom(seconds) < KTime::kInfiniteTicks;
}

KTime PeriodOf(double rate) { return TimeFrom(1.0 / (IsUsableRate(rate) ? rate : kFallbackRate)); }

}  // namespace ZeqTuloCurveRules
