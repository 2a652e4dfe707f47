// Seconds into ticks as export and import share them: the first tick at or after the seconds, as
// a Zeq time at the ends of the time line, and sampling periods from rates.
#include "plugin/zeqtulocurverules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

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

// At 24 frames a second (the host's), a key on a frame of any common rate goes on the frame's tick:
// 1/25 s and 1/1000 s as 1/24 s; one between frames stays strictly between their ticks, on either side
// of 0 (the tick of frame 0 is a frame's like any other).
TEST(CurveRulesTest, KeysOnFramesOfEveryCommonRateGoOnTheirTicks) {
    const rules::HostFrames film{24, KTime::kTicksPerSecond / 24};
    for (const int rate : {24, 25, 30, 1000}) {
        for (const kLongLong f : {kLongLong(1), kLongLong(-7), kLongLong(4321987) * rate + 1}) {
            const rules::KeyTicks at = rules::KeyTicksOf(double(f) / rate, film);
            EXPECT_TRUE(at.mOnFrame) << f << " at " << rate;
            EXPECT_EQ(at.mFirst, rules::Ticks(f) * (KTime::kTicksPerSecond / rate)) << f << " at " << rate;
        }
    }
    for (const double seconds : {-1e-4, 1e-4, -0.5 / 1000, std::nextafter(4321987.0 + 1.0 / 24, 0.0)}) {
        const rules::AmongFrames about = rules::FramesAboutSeconds(seconds, film);
        ASSERT_TRUE(about.mFramed) << seconds;
        EXPECT_FALSE(about.mOn) << seconds;
        EXPECT_LT(about.mBeforeSeconds, seconds);
        EXPECT_GT(about.mAfterSeconds, seconds);
        const rules::KeyTicks at = rules::KeyTicksOf(seconds, film);
        EXPECT_GT(at.mFirst, about.mBefore) << seconds;
        EXPECT_LE(at.mFirst, about.mAfter) << seconds;
    }
    EXPECT_EQ(rules::FramesAboutTick(-1, film).mAfter, 0);
    EXPECT_TRUE(rules::FramesAboutTick(-1, film).mFramed);
    EXPECT_FALSE(rules::FramesAboutTick(-1, rules::HostFrames{}).mFramed);
}

// The other way, far along (random frames past 2^53 ticks, where a tick's seconds are rounded
// twice), under the host's unit: a frame's tick plays at the frame's seconds, the ticks beside it
// strictly before and after them, so that a key a tick after a frame comes in after it.
TEST(CurveRulesTest, TicksBesideAFrameComeInOnTheirSideOfIt) {
    const rules::HostFrames host = rules::FramesOfTheHost();
    ASSERT_GT(host.mTicks, 0);
    std::mt19937 random(170);
    std::uniform_real_distribution<double> exponent(5.3, 8.29);
    int crossed = 0;
    for (int n = 0; n < 2000; ++n) {
        const rules::Ticks frame = std::llround(std::pow(10.0, exponent(random)) * host.mPerSecond) * (n % 2 ? -1 : 1);
        const kLongLong tick = static_cast<kLongLong>(frame * host.mTicks);
        const double at = rules::FrameSeconds(static_cast<double>(frame));
        ASSERT_EQ(rules::HostSecondsOf(tick), at) << tick;
        ASSERT_LT(rules::HostSecondsOf(tick - 1), at) << tick;
        ASSERT_GT(rules::HostSecondsOf(tick + 1), at) << tick;
        crossed += !(rules::SecondsOf(tick + 1) > at) || !(rules::SecondsOf(tick - 1) < at);
    }
    EXPECT_GT(crossed, 100) << "ticks whose own seconds are on the frame's other side";
}

}  // namespace
