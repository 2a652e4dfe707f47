#ifndef ZEQ_PLUGIN_ZEQTULOCURVERULES_H
#define ZEQ_PLUGIN_ZEQTULOCURVERULES_H

// The contract of curves between the host and a Zeq file, which the export (host curves into Zeq
// curves) and the import (Zeq curves onto host curves) both keep: how seconds become ticks, where a
// key on one of the host's frames stands and at what seconds the host plays a tick, the host's
// tangent kinds and how a tangent read from the host gives a slope, the gap between a "next" key and
// its step key, when two slopes are one, and a sampling rate's period. Each rule is written here once
// and both sides call it: what one side writes, the other reads back by the same rule, where two
// copies would part at the first case neither author pictured.

#include <algorithm>
#include <cmath>

#include "base/ktime.h"
#include "tfnanimcurve.h"

namespace ZeqTuloCurveRules {

// ---- Ticks and seconds ---------------------------------------------------------------------------

// A count of ticks with room for the sums, differences and products of Zeq times.
using Ticks = __int128;

// Beyond this many seconds from 0 no tick holds a time (a Zeq time holds 199699919 s either way).
constexpr double kReachSeconds = 2.0e8;
// The ticks a Zeq time holds (the two outermost stand for the infinities).
constexpr Ticks kFirstTick = zeqsdk_400::KTime::kMinusInfiniteTicks + 1;
constexpr Ticks kLastTick = zeqsdk_400::KTime::kInfiniteTicks - 1;

// A tick's seconds as every reader of a Zeq time takes them (KTime::GetSecondDouble); a count within
// 64 bits goes to a double the faster way, rounded alike.
inline double SecondsOf(Ticks tick) {
    using zeqsdk_400::KTime;
    const bool narrow = tick >= KTime::kMinusInfiniteTicks && tick <= KTime::kInfiniteTicks;
    const double ticks =
        narrow ? static_cast<double>(static_cast<zeqsdk_400::kLongLong>(tick)) : static_cast<double>(tick);
    return ticks / static_cast<double>(KTime::kTicksPerSecond);
}

// Seconds into ticks, for keys, spans and periods alike: the first tick whose seconds, as every
// reader takes them (SecondsOf), are at or after the given ones (|seconds| within kReachSeconds).
// A reader then plays the time from where the host does; a truncated product of the seconds and
// the ticks a second falls a tick short wherever the product rounds below the whole count (11/30 s
// reads back as 10.999999999350456 frames).
Ticks FirstTickFrom(double seconds);

// The same as a Zeq time: a time that is no number is 0, one beyond reach the infinity on its side,
// as KTime::SetSecondDouble has them.
zeqsdk_400::KTime TimeFrom(double seconds);

// ---- The host's frames ---------------------------------------------------------------------------

// The host's frames: its UI time units a second (ZeqTuloUtility::TimeUnitRatio), and a frame's ticks,
// 0 where no whole number of ticks makes one, or where keys stand on no frame (a driven key's curve,
// whose keys are not in time).
struct HostFrames {
    double mPerSecond = 0;
    Ticks mTicks = 0;
};
HostFrames FramesOfTheHost(bool timed = true);
// The seconds at which the host plays frame number frame of its UI time unit: far along the time
// line not always the seconds of the frame's tick, which are rounded twice.
double FrameSeconds(double frame);

// Where a key at the host's seconds stands: from mFirst, the first tick whose seconds are at or after
// the key's (mExact: its seconds are the key's). A key whose seconds are a host frame's (mOnFrame;
// mFrame the frame's tick) and no tick's (far along, where the seconds of the frame's tick may be a
// neighbour's) stands from the frame's tick where that comes first, so that the frame plays it as the
// host does. mInRange: the tick is one a Zeq time holds.
struct KeyTicks {
    Ticks mFirst = 0;
    Ticks mFrame = 0;
    bool mExact = false;
    bool mOnFrame = false;
    bool mInRange = false;
};
KeyTicks KeyTicksOf(double seconds, const HostFrames& frames);
// The tick a key at the host's seconds goes out on, as a Zeq time, for what must agree with the keys
// (a take's span); a time no Zeq time holds is the infinity on its side, no number 0.
zeqsdk_400::KTime KeyTime(double seconds);
// The other way: the seconds at which the host plays a Zeq time. A frame's tick at the seconds the
// host plays that frame at (far along the time line the tick's own seconds may be a neighbour's of
// the frame's), so that the frame plays what the file plays on its tick; any other tick at its own.
double HostSecondsOf(zeqsdk_400::kLongLong tick);

// ---- "Next" keys -----------------------------------------------------------------------------------

// The host takes keys within a nanosecond of each other for one.
constexpr double kOneKeySeconds = 1e-9;
// A Zeq constant key taking the next key's value goes to the host as two keys: the key holding its
// own value and, ten nanoseconds on (ten times kOneKeySeconds, whatever the rounding of the times in
// seconds), a step key holding the next value. The export merges such a pair back into one key.
constexpr zeqsdk_400::kLongLong kNextStepTicks = zeqsdk_400::KTime::kTicksPerSecond / 100000000;

// ---- Tangents ------------------------------------------------------------------------------------

// The host's tangent kinds are the host API's own (TFnAnimCurve::TangentType); the host plays a global,
// slow or fast side as a smooth one: the slope its neighbours give, a third of the segment long.
TFnAnimCurve::TangentType PlayedKind(int type);

// The slope of a tangent read from the host as (x, y) (TFnAnimCurve::getTangent, in the host's UI
// units): y / x, or no number where the read gives none (no x: a weighted tangent of no length, or one
// too steep for a double; or parts that are no numbers). No number, not 0: a slope the host plays is
// unknown there, and the import must not take it for a file's slope of 0; the export, which must write
// a number, writes 0 for it.
inline double TangentSlope(double x, double y) {
    return std::isfinite(x) && std::isfinite(y) && x != 0 ? y / x : std::nan("");
}

// ---- When two slopes are one ---------------------------------------------------------------------

// Two slopes are one where they part by at most a millionth of the size they are weighed against: a
// slope written once through a tangent handle in floats (as the import writes them; a float holds
// about 6e-8 of a number) comes back well within that.
inline bool WithinAMillionthOf(double a, double b, double size) { return std::fabs(a - b) <= 1e-6 * size; }
// A key's two slopes weighed against the larger (the import locks such a key, the export keeps it
// unbroken).
inline bool SlopesAgree(double a, double b) {
    return WithinAMillionthOf(a, b, std::max(std::fabs(a), std::fabs(b)));
}

// ---- Sampling rates ------------------------------------------------------------------------------

// A sampling rate (per second) gives a period when it is a finite, positive number of at most one
// sample a tick and at least one in the time a Zeq time holds.
bool IsUsableRate(double rate);
// The rate put in place of an unusable one.
constexpr double kFallbackRate = 30.0;
// The period of a usable rate on the rule above (30 per second in place of an unusable one).
zeqsdk_400::KTime PeriodOf(double rate);

}  // namespace ZeqTuloCurveRules

#endif
