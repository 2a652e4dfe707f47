#ifndef ZEQ_PLUGIN_ZEQTULOCURVERULES_H
#define ZEQ_PLUGIN_ZEQTULOCURVERULES_H

#include "base/ktime.h"

// Rules of time that the export and the import of curves share, each written once here.
namespace ZeqTuloCurveRules {

// A count of ticks with room for the sums, differences and products of Zeq times.
using Ticks = __int128;

// Beyond this many seconds from 0 no tick holds a time (a Zeq time holds 199699919 s either way).
constexpr double kReachSeconds = 2.0e8;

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

// A sampling rate (per second) gives a period when it is a finite, positive number of at most one
// sample a tick and at least one in the time a Zeq time holds.
bool IsUsableRate(double rate);
// The rate put in place of an unusable one.
constexpr double kFallbackRate = 30.0;
// The period of a usable rate on the rule above (30 per second in place of an unusable one).
zeqsdk_400::KTime PeriodOf(double rate);

}  // namespace ZeqTuloCurveRules

#endif
