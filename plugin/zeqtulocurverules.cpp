#include "plugin/zeqtulocurverules.h"

#include <cmath>

using namespace zeqsdk_400;

namespace ZeqTuloCurveRules {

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

KTime TimeFrom(double seconds) {
    if (std::isnan(seconds)) return KTime(0);
    if (!(std::fabs(seconds) <= kReachSeconds)) return seconds > 0 ? KTime::Infinite() : KTime::MinusInfinite();
    const Ticks tick = FirstTickFrom(seconds);
    if (tick >= KTime::kInfiniteTicks) return KTime::Infinite();
    if (tick <= KTime::kMinusInfiniteTicks) return KTime::MinusInfinite();
    return KTime(static_cast<kLongLong>(tick));
}

bool IsUsableRate(double rate) {
    if (!(rate > 0 && rate <= static_cast<double>(KTime::kTicksPerSecond))) return false;
    const double seconds = 1.0 / rate;
    return seconds <= kReachSeconds && FirstTickFrom(seconds) < KTime::kInfiniteTicks;
}

KTime PeriodOf(double rate) { return TimeFrom(1.0 / (IsUsableRate(rate) ? rate : kFallbackRate)); }

}  // namespace ZeqTuloCurveRules
