// Seconds into ticks as export and import share them: the first tick at or after the seconds, as
// a Zeq time at the ends of the time line, and sampling periods from rates.
#include "plugin/zeqtulocurverules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zeqsdk_400;
namespace rules = ZeqTuloCurveRules;

namespace {

constexpr kLongLong kThirtieth = KTime::kTicksPerSecond / 30;

kLongLong First(double seconds) { return static_cast<kLongLong>(rules::FirstTickFrom(seconds)); }

// 11 frames at 30 a second are 16934924600 ticks; the truncated product of their seconds and the
// ticks a second is one less.
TEST(CurveRulesTest, AFrameGoesOnItsOwnTick) {
    EXPECT_EQ(First(11.0 / 30), 11 * kThirtieth);
    EXPECT_EQ(First(-11.0 / 30), -11 * kThirtieth);
    KTime truncated;
    truncated.SetSecondDouble(11.0 / 30);
    EXPECT_EQ(truncated.Get(), 11 * kThirtieth - 1);
    EXPECT_EQ(rules::TimeFrom(11.0 / 30), KTime(11 * kThirtieth));
}

// The first tick at or after the seconds: the one before it reads earlier, near zero and far along
// (where many ticks share one double's seconds), both ways.
TEST(CurveRulesTest, TheFirstTickAtOrAfterTheSeconds) {
    int checked = 0;
    for (double seconds = 1e-3; seconds < 1.9e8; seconds *= 1.37) {
        for (const double s : {seconds, -seconds, seconds + 1.0 / 3, std::nextafter(seconds, 0.0)}) {
            const rules::Ticks tick = rules::FirstTickFrom(s);
            ASSERT_GE(rules::SecondsOf(tick), s) << s;
            ASSERT_LT(rules::SecondsOf(tick - 1), s) << s;
            EXPECT_EQ(rules::SecondsOf(tick), KTime(static_cast<kLongLong>(tick)).GetSecondDouble()) << s;
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
}

// As a Zeq time: no number is 0, seconds beyond reach the infinity on their side, as
// KTime::SetSecondDouble has them.
TEST(CurveRulesTest, TimesBeyondTheTimeLine) {
    EXPECT_EQ(rules::TimeFrom(std::numeric_limits<double>::quiet_NaN()), KTime(0));
    for (const double s : {3e8, HUGE_VAL}) {
        EXPECT_EQ(rules::TimeFrom(s), KTime::Infinite()) << s;
        EXPECT_EQ(rules::TimeFrom(-s), KTime::MinusInfinite()) << s;
    }
    EXPECT_LT(rules::TimeFrom(199699919.0), KTime::Infinite());
}

// A period on the same rule (29.97 a second: 1541079680 ticks, where truncation gives one less);
// a rate that gives none takes 30 a second.
TEST(CurveRulesTest, PeriodsOfRates) {
    EXPECT_EQ(rules::PeriodOf(30), KTime(kThirtieth));
    EXPECT_EQ(rules::PeriodOf(29.97), KTime(1541079680));
    EXPECT_EQ(rules::PeriodOf(static_cast<double>(KTime::kTicksPerSecond)), KTime(1));
    for (const double rate : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, 1e12, 1e-9}) {
        EXPECT_FALSE(rules::IsUsableRate(rate)) << rate;
        EXPECT_EQ(rules::PeriodOf(rate), KTime(kThirtieth)) << rate;
    }
    EXPECT_TRUE(rules::IsUsableRate(1e-8));  // a period of 1e8 s is still a Zeq time
}

}  // namespace
