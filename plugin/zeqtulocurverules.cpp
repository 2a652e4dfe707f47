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

}  // namespace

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

KeyTicks KeyTicksOf(double seconds, const HostFrames& frames) {
    KeyTicks at;
    if (!(std::fabs(seconds) <= kReachSeconds)) return at;
    const double frame = std::nearbyint(seconds * frames.mPerSecond);
    at.mOnFrame = frames.mTicks > 0 && FrameSeconds(frame) == seconds;
    at.mFrame = at.mOnFrame ? static_cast<Ticks>(frame) * frames.mTicks : 0;
    at.mFirst = FirstTickFrom(seconds);
    at.mExact = SecondsOf(at.mFirst) == seconds;
    if (at.mOnFrame && !at.mExact) at.mFirst = std::min(at.mFirst, at.mFrame);
    at.mInRange = at.mFirst >= kFirstTick && at.mFirst <= kLastTick;
    return at;
}

KTime KeyTime(double seconds) { return ZeqTimeOf(seconds, FramesOfTheHost()); }

double HostSecondsOf(kLongLong tick) {
    const Ticks frame = FramesOfTheHost().mTicks;
    if (frame > 0 && tick % frame == 0) return FrameSeconds(static_cast<double>(tick / frame));
    return SecondsOf(tick);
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
