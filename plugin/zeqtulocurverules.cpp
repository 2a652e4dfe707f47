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

// Every frame of the common rates is a whole number of 6000ths of a second (6000 is the least common
// multiple of the rates), a point of 7697693 ticks: the points that are multiples of 6 (the frames of
// 1000, 120, 100, 60, 50, 30 and 25 a second), of 50 (15, 24, 30, 60 and 120) or of 125 (24 and 48).
// A point's seconds, p / 6000, are those of each rate's frame there (one rational, rounded once).
constexpr int kPointsPerSecond = 6000;
constexpr Ticks kPointTicks = kLeastFrameGapTicks;
static_assert(kPointTicks * kPointsPerSecond == KTime::kTicksPerSecond, "a point is a whole number of ticks");
constexpr Ticks kFramePoints[] = {6, 50, 125};

double SecondsOfPoint(Ticks point) { return static_cast<double>(point) / kPointsPerSecond; }

// The frames about point b (at or before the time): the last at or before it and the first after it.
AmongFrames AboutPoint(Ticks b) {
    AmongFrames about;
    about.mFramed = true;
    Ticks before = 0, after = 0;
    for (const Ticks every : kFramePoints) {
        const Ticks at = MultipleAtOrBefore(b, every);
        if (every == kFramePoints[0] || at > before) before = at;
        if (every == kFramePoints[0] || at + every < after) after = at + every;
    }
    about.mBefore = before * kPointTicks, about.mBeforeSeconds = SecondsOfPoint(before);
    about.mAfter = after * kPointTicks, about.mAfterSeconds = SecondsOfPoint(after);
    return about;
}

// A host unit of a fraction of frames a second (minutes, hours) plays its frames at its own seconds
// (FrameSeconds), which may miss the points' by a last bit.
bool HostsOwnSeconds(const HostFrames& frames) { return frames.mPerSecond != std::floor(frames.mPerSecond); }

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
    if (frames.mTicks <= 0) return {};
    // The point at or before the seconds: the nearest, or the one before it.
    Ticks point = static_cast<Ticks>(std::nearbyint(seconds * kPointsPerSecond));
    if (SecondsOfPoint(point) > seconds) point -= 1;
    AmongFrames about = AboutPoint(point);
    about.mOn = about.mBefore == point * kPointTicks && about.mBeforeSeconds == seconds;
    if (!about.mOn && HostsOwnSeconds(frames)) {
        const double frame = std::nearbyint(seconds * frames.mPerSecond);
        if (FrameSeconds(frame) == seconds) {
            about.mOn = true;
            about.mBefore = static_cast<Ticks>(frame) * frames.mTicks, about.mBeforeSeconds = seconds;
        }
    }
    return about;
}

AmongFrames FramesAboutTick(Ticks tick, const HostFrames& frames) {
    if (frames.mTicks <= 0) return {};
    AmongFrames about = AboutPoint(MultipleAtOrBefore(tick, kPointTicks) / kPointTicks);
    about.mOn = about.mBefore == tick;
    if (about.mOn && HostsOwnSeconds(frames) && tick % frames.mTicks == 0)
        about.mBeforeSeconds = FrameSeconds(static_cast<double>(tick / frames.mTicks));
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

HostSeconds HostSecondsAbout(kLongLong tick) {
    const AmongFrames about = FramesAboutTick(tick, FramesOfTheHost());
    HostSeconds host;
    if (about.mOn) {
        host.mLow = host.mHigh = about.mBeforeSeconds;
    } else if (about.mFramed) {
        host.mLow = std::nextafter(about.mBeforeSeconds, HUGE_VAL);
        host.mHigh = std::nextafter(about.mAfterSeconds, -HUGE_VAL);
    }
    host.mAt = std::min(std::max(SecondsOf(tick), host.mLow), host.mHigh);
    return host;
}

double HostSecondsOf(kLongLong tick) { return HostSecondsAbout(tick).mAt; }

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
