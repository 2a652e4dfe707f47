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

// The whole multiple of step at or before t, whatever t's sign (a quotient toward zero would lie after
// a negative t); in 128 bits, where times at the ends of the time line stay in range.
Ticks MultipleAtOrBefore(Ticks t, Ticks step);

// Seconds into ticks, for keys, spans and periods alike: the first tick whose seconds, as every
// reader takes them (SecondsOf), are at or after the given ones (|seconds| within kReachSeconds).
// A reader then plays the time from where the host does; a truncated product of the seconds and
// the ticks a second falls a tick short wherever the product rounds below the whole count (11/30 s
// reads back as 10.999999999350456 frames).
Ticks FirstTickFrom(double seconds);

// The same as a Zeq time: a time that is no number is 0, one beyond reach the infinity on its side,
// as KTime::SetSecondDouble has them.
zeqsdk_400::KTime TimeFrom(double seconds);

// ---- Frames ----------------------------------------------------------------------------------------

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

// Keys stand on frames: those of the rates files and hosts key at (15, 24, 25, 30, 48, 50, 60, 100,
// 120 and 1000 a second, each a whole number of ticks), whatever the host's unit (its frames are
// among them, or whole seconds). Frame n of a rate plays at n / rate seconds (the host's own at
// FrameSeconds(n)), and at its tick in a file: one instant, which far along the time line the tick's
// own seconds (rounded twice) may miss by a few of their last bits. Frames of two rates are one
// instant or at least 1/6000 s apart.
// Where a time stands among them (mFramed: there are frames; keys not in time have none): on a frame
// (mOn) or between two, the frames at or before it and after it as ticks (mBefore, mAfter) and the
// seconds they play at.
// The least time between two frames of the rates that are not one instant.
constexpr Ticks kLeastFrameGapTicks = zeqsdk_400::KTime::kTicksPerSecond / 6000;
struct AmongFrames {
    bool mFramed = false;
    bool mOn = false;
    Ticks mBefore = 0, mAfter = 0;
    double mBeforeSeconds = 0, mAfterSeconds = 0;
};
AmongFrames FramesAboutSeconds(double seconds, const HostFrames& frames);
AmongFrames FramesAboutTick(Ticks tick, const HostFrames& frames);

// Where a key at the host's seconds stands: a key on a frame (mOnFrame) goes on the frame's tick
// (mFrame), always, whatever that tick's own seconds; any other key on the first tick whose seconds
// are at or after its own (mExact: they are its own), kept after the tick of the frame before it and
// at most on the tick of the frame after it (on it only where that tick is the first at or after
// its seconds: the frame plays the key's value where the host plays the key's segment from a hair
// before), so that each frame plays the keys on its side of it as the host does. mLast: the last tick
// the key may take where the one before it stands on or after its tick (the frame's tick for a key on
// a frame, else that of the frame after it; with no frames, the last tick a Zeq time holds).
// mInRange: mFirst is a tick a Zeq time holds.
struct KeyTicks {
    Ticks mFirst = 0;
    Ticks mLast = 0;
    Ticks mFrame = 0;
    bool mExact = false;
    bool mOnFrame = false;
    bool mInRange = false;
};
KeyTicks KeyTicksOf(double seconds, const HostFrames& frames);
// The tick a key at the host's seconds goes out on, as a Zeq time, for what must agree with the keys
// (a take's span); a time no Zeq time holds is the infinity on its side, no number 0.
zeqsdk_400::KTime KeyTime(double seconds);
// The other way: the seconds at which the host plays a Zeq time (mAt), and those at which it may play
// it and keep it on its side of the frames about it (mLow to mHigh): a frame's tick its frame's
// seconds alone (so that the frame plays what the file plays on its tick), any other tick strictly
// between the seconds of the frames on either side of it, as KeyTicksOf keeps keys (anywhere where
// the host has no frames), at its own seconds kept within them.
struct HostSeconds {
    double mAt = 0;
    double mLow = -HUGE_VAL, mHigh = HUGE_VAL;
};
HostSeconds HostSecondsAbout(zeqsdk_400::kLongLong tick);
double HostSecondsOf(zeqsdk_400::kLongLong tick);
// The same in the host's UI time units: the tick of one of the host's frames is its frame's number
// exactly (seconds times frames a second may round to a hair beside it).
double HostUnitsOf(zeqsdk_400::kLongLong tick);

// ---- "Next" keys -----------------------------------------------------------------------------------

// The host takes keys within a nanosecond of each other for one; Zeq keys so many ticks apart or
// fewer lie that close.
constexpr double kOneKeySeconds = 1e-9;
constexpr zeqsdk_400::kLongLong kOneKeyTicks = zeqsdk_400::KTime::kTicksPerSecond / 1000000000;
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
