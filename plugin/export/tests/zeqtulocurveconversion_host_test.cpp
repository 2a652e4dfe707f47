// Host curves exported as users export them (the constant key reducer on), checked against the host's
// own evaluation at its frames, between frames and at the keys, at 24, 30 and 60 frames a second:
// slow and fast tangents, generated curves of every tangent kind, and keys whose tick is not simply
// the nearest to their seconds (a hair after a frame, far along the time line, "next" keys on frames
// up to 20,000,000 s either side of 0); what the export says of a curve, counted from what it lost.
#include "zeqtulo_test_support.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fcurve/kfcurve.h"
#include "plugin/export/zeqtulocurveconversion.h"
#include "tfnanimcurve.h"
#include "tfntransform.h"
#include "zeqtulo_random_curve.h"

using namespace zeqsdk_400;

namespace {

enum : int { kFixed = 1, kLinear = 2, kFlat = 3, kSmooth = 4, kStep = 5, kSlow = 6, kFast = 7, kClamped = 8 };

struct Rate {
    const char* name;
    int mUnit;
    int mPerSecond;
};
void PrintTo(const Rate& rate, std::ostream* out) { *out << rate.name; }

const Rate kFilm{"Film24", TTime::kFilm, 24};
// The host has no unit of 25 frames a second: its keys at 25 a second are keyed in seconds.
const Rate kPal{"Pal25", TTime::kSeconds, 25};
const Rate kNtsc{"Ntsc30", TTime::kNTSCFrame, 30};
const Rate kShowScan{"ShowScan48", TTime::kShowScan, 48};
const Rate kPalField{"PalField50", TTime::kPALField, 50};
const Rate kField{"Field60", TTime::kNTSCField, 60};

struct Key {
    double mSeconds;
    double mValue;
    int mIn;
    int mOut;
};

class CurveHostPlayTest : public HostTest {
protected:
    void UseRate(const Rate& rate) {
        mRate = rate;
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, rate.mUnit);
    }
    TFnAnimCurve Curve(const std::vector<Key>& keys) {
        TFnAnimCurve curve;
        curve.create(TFnDependencyNode(standin::createNode("transform")).findPlug("translateX"));
        for (const Key& k : keys) curve.addKey(TTime(k.mSeconds, TTime::kSeconds), k.mValue, k.mIn, k.mOut);
        return curve;
    }
    void Export(const TFnAnimCurve& host) { ZeqTuloSetFCurve(host, mCurve, 1.0, mOptions); }
    long long FrameTicks() const { return KTime::kTicksPerSecond / mRate.mPerSecond; }
    // The host plays frame n at n / rate seconds.
    double FrameSeconds(double frame) const { return frame / mRate.mPerSecond; }
    double Host(const TFnAnimCurve& host, double seconds) const {
        return host.evaluate(TTime(seconds, TTime::kSeconds));
    }
    double Copy(long long tick) { return mCurve.Evaluate(KTime(tick)); }
    // The largest difference between the copy and the host beyond the rounding of the host's value to
    // a float (two of its last bits: the file holds values in floats), as a part of the range the host
    // plays (a hundredth at least): at every frame and half frame from a frame before the first key to
    // one after the last, the host at the frame's seconds and the copy at its tick, and at the ticks
    // about each key, the host at their seconds.
    double WorstOff(const TFnAnimCurve& host) {
        std::vector<std::pair<double, long long>> at;
        const unsigned n = host.numKeys();
        const long long first = std::floor(host.unitlessInput(0) * mRate.mPerSecond) - 1;
        const long long last = std::ceil(host.unitlessInput(n - 1) * mRate.mPerSecond) + 1;
        for (long long f = first; f <= last; ++f) {
            at.emplace_back(FrameSeconds(f), f * FrameTicks());
            at.emplace_back(FrameSeconds(f + 0.5), f * FrameTicks() + FrameTicks() / 2);
        }
        for (unsigned k = 0; k < n; ++k) {
            const long long t = std::llround(host.unitlessInput(k) * KTime::kTicksPerSecond);
            for (long long d = -1; d <= 1; ++d) at.emplace_back(KTime(t + d).GetSecondDouble(), t + d);
        }
        double low = HUGE_VAL, high = -HUGE_VAL, worst = 0;
        for (const auto& p : at) low = std::min(low, Host(host, p.first)), high = std::max(high, Host(host, p.first));
        for (const auto& p : at) {
            const double value = Host(host, p.first);
            worst = std::max(worst, std::fabs(Copy(p.second) - value) - std::ldexp(std::fabs(value), -22));
        }
        return worst / std::max(high - low, 1e-2);
    }
    // A frame at or after the given second whose tick has other seconds than the frame (far along,
    // where a tick's seconds are rounded twice): later ones, or earlier ones where no tick has the
    // frame's seconds (where a tick has them, the host plays a key there from that tick on, not from
    // the frame's); 0 when none within 10,000 frames.
    long long FrameWhoseTickHasOtherSeconds(double seconds) const {
        const long long start = std::llround(seconds * mRate.mPerSecond);
        for (long long f = start; f < start + 10000; ++f) {
            const double own = FrameSeconds(static_cast<double>(f));
            long long t = f * FrameTicks();
            if (KTime(t).GetSecondDouble() > own) return f;
            if (KTime(t).GetSecondDouble() == own) continue;
            while (KTime(t).GetSecondDouble() < own) ++t;
            if (KTime(t).GetSecondDouble() > own) return f;
        }
        return 0;
    }

    // The export's warnings since the transcript was last cleared.
    static std::vector<std::string> Said() {
        std::vector<std::string> said;
        for (const std::string& line : standin::transcript())
            if (line.rfind("// Warning: ZEQExport: ", 0) == 0) said.push_back(line);
        return said;
    }
    // The frames among those given (and the frame on either side of each) at which the copy does not
    // play what the host plays (beyond the rounding of a float of 10, where given), "frame: copy for
    // host" each; the first ten of them.
    std::string FramesOff(const TFnAnimCurve& host, const std::vector<long long>& frames, double tolerance = 0) {
        std::string off;
        int count = 0;
        for (const long long f : frames) {
            for (const long long at : {f - 1, f, f + 1}) {
                const double want = Host(host, FrameSeconds(static_cast<double>(at))), got = Copy(at * FrameTicks());
                if (std::fabs(got - want) <= tolerance || ++count > 10) continue;
                off += " " + std::to_string(at) + ": " + std::to_string(got) + " for " + std::to_string(want);
            }
        }
        return count > 10 ? off + " and " + std::to_string(count - 10) + " more" : off;
    }

    // A random host curve of every tangent kind at the rate (zeqtulo_random_curve.h).
    TFnAnimCurve RandomCurve(std::mt19937& random, bool weighted, int heldThirds = 1) {
        const TPlug plug = TFnDependencyNode(standin::createNode("transform")).findPlug("translateX");
        return ZeqTuloRandomCurve(random, weighted, mRate.mPerSecond, plug, heldThirds);
    }

    Rate mRate = kFilm;
    ZeqTuloCurveOptions mOptions;
    KFCurve mCurve;
};

class CurveAtRatesTest : public CurveHostPlayTest, public ::testing::WithParamInterface<Rate> {
protected:
    void SetUp() override {
        CurveHostPlayTest::SetUp();
        UseRate(GetParam());
    }
};

// The host plays slow and fast tangents as smooth ones: they go out key for key, a Zeq key for each
// of the host's, and play as the host.
TEST_P(CurveAtRatesTest, SlowAndFastTangentsGoOutKeyForKeyAsTheHostPlaysThem) {
    const std::vector<std::pair<const char*, std::vector<Key>>> curves = {
        {"slow in-tangent on a first key, shaping nothing",
         {{0, 0, kSlow, kLinear}, {0.5, 10, kStep, kStep}, {1, 3, kLinear, kLinear}}},
        {"fast out-tangent beside a step",
         {{0, 0, kLinear, kLinear}, {0.5, 4, kSmooth, kFast}, {1, 8, kStep, kStep}, {1.5, 2, kLinear, kLinear}}},
        {"fast in-tangent into a step", {{0, 0, kSmooth, kSmooth}, {0.5, 6, kFast, kStep}, {1, 2, kLinear, kLinear}}},
        {"slow and fast on every side", {{0, 1, kFast, kSlow}, {0.4, -3, kSlow, kFast}, {1.1, 2, kFast, kSlow}}},
    };
    for (const auto& c : curves) {
        SCOPED_TRACE(c.first);
        const TFnAnimCurve host = Curve(c.second);
        Export(host);
        EXPECT_EQ(mCurve.KeyGetCount(), static_cast<int>(host.numKeys()));
        EXPECT_LE(WorstOff(host), 1e-6);
    }
}

// Generated curves of every tangent kind (slow and fast among them), weighted and not, with keys off
// frames, steps and held values, play as the host: unweighted within a millionth of their range,
// weighted within what the file's steps of weights and its evaluation in floats give (2e-4; the
// host's curves found in the worst case 1.5e-4 off).
TEST_P(CurveAtRatesTest, GeneratedCurvesOfEveryTangentKindPlayAsTheHost) {
    std::mt19937 random(157u + static_cast<unsigned>(GetParam().mPerSecond));
    for (int n = 0; n < 200; ++n) {
        const bool weighted = n % 2 == 1;
        const TFnAnimCurve host = RandomCurve(random, weighted);
        SCOPED_TRACE("curve " + std::to_string(n) + (weighted ? ", weighted" : ""));
        Export(host);
        EXPECT_LE(WorstOff(host), weighted ? 2e-4 : 1e-6);
    }
}

// Generated curves of every tangent kind, weighted and not, two thirds of their keys holding the
// value before (so that runs of one value, with holds, automatic and fixed keys in them, are common):
// exported with the constant key reducer on, as users export, each plays the host within the bound
// it plays within with the reducer off (a millionth of its range unweighted, 2e-4 weighted, or, for
// the few weighted curves further off than that without it, no further off), at every frame, between
// frames and at the ticks about each key.
TEST_P(CurveAtRatesTest, TheReducerTakesOnlyKeysThatChangeNothingTheHostPlays) {
    std::mt19937 random(165u + static_cast<unsigned>(GetParam().mPerSecond));
    int reduced = 0;
    for (int n = 0; n < 1500; ++n) {
        const bool weighted = n % 2 == 1;
        const TFnAnimCurve host = RandomCurve(random, weighted, 2);
        SCOPED_TRACE("curve " + std::to_string(n) + (weighted ? ", weighted" : ""));
        mOptions.mApplyConstantKeyReducer = false;
        Export(host);
        const int written = mCurve.KeyGetCount();
        const double without = WorstOff(host);
        mOptions.mApplyConstantKeyReducer = true;
        Export(host);
        reduced += mCurve.KeyGetCount() < written;
        EXPECT_LE(WorstOff(host), std::max(without, weighted ? 2e-4 : 1e-6));
    }
    EXPECT_GT(reduced, 300) << "curves the reducer took keys from";
}

// A hold, then a "next" key on a frame 1,000,000 s on, as the import writes one: 0 from half a second
// before, 5 at the frame, 8 from ten nanoseconds on. The frame's tick has the frame's own seconds, as
// most frames' ticks do, and so do the ticks just after it. The key goes out on the frame's tick,
// which plays 5 as the host plays it at the frame; the frames about it play the hold and 8. Nothing
// is lost, nothing said.
TEST_P(CurveAtRatesTest, ANextKeyOnAFarFramePlaysItsOwnValueOnTheFramesTick) {
    const long long f = 1000000LL * mRate.mPerSecond;
    const double at = FrameSeconds(static_cast<double>(f));
    ASSERT_EQ(KTime(f * FrameTicks()).GetSecondDouble(), at) << "a frame whose tick has its own seconds";
    const TFnAnimCurve host = Curve({{at - 0.5, 0, kLinear, kStep},
                                     {at, 5, kStep, kStep},
                                     {at + 1e-8, 8, kStep, kStep},
                                     {at + 0.5, 8, kLinear, kLinear}});
    Export(host);
    ASSERT_EQ(mCurve.KeyGetCount(), 3);
    EXPECT_EQ(mCurve.KeyGetPtr(1)->GetConstantMode(), unsigned(KFCURVE_CONSTANT_NEXT));
    EXPECT_EQ(mCurve.KeyGetPtr(1)->GetTime().Get(), f * FrameTicks());
    EXPECT_EQ(Host(host, at), 5.0);
    EXPECT_EQ(Copy(f * FrameTicks()), 5.0);
    EXPECT_EQ(FramesOff(host, {f}), "");
    EXPECT_EQ(Said(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rates, CurveAtRatesTest, ::testing::Values(kFilm, kNtsc, kField), CaseName());

// A time the host holds apart from at (more than a nanosecond away), gap from it or, where a double's
// seconds step by more than that, the nearest beyond.
double Apart(double at, double gap) {
    double t = at + gap;
    while (!(std::fabs(t - at) > 1e-9)) t = std::nextafter(t, gap > 0 ? HUGE_VAL : -HUGE_VAL);
    return t;
}

// A form of keys about a frame at the given seconds, and what the host plays at the frame.
struct FarForm {
    const char* mName;
    std::vector<Key> (*mKeys)(double at);
};
const FarForm kFarForms[] = {
    // A hold, then a step onto the frame: the frame plays the step's value.
    {"a step after a hold on the frame",
     [](double at) -> std::vector<Key> {
         return {{at - 0.5, 0, kLinear, kStep}, {at, 5, kLinear, kLinear}, {at + 0.5, 8, kLinear, kLinear}};
     }},
    // A key on the frame, then 10 in 10 ns: the frame plays the key's value, not the rise.
    {"a key on the frame before a steep segment",
     [](double at) -> std::vector<Key> {
         return {{at - 0.5, 0, kLinear, kLinear},
                 {at, 0, kLinear, kLinear},
                 {Apart(at, 1e-8), 10, kLinear, kLinear},
                 {at + 0.5, 10, kLinear, kLinear}};
     }},
    // A "next" key on the frame: its own value there, the next value after it.
    {"a next key on the frame",
     [](double at) -> std::vector<Key> {
         return {{at - 0.5, 0, kLinear, kStep}, {at, 5, kStep, kStep}, {Apart(at, 1e-8), 8, kStep, kStep},
                 {at + 0.5, 8, kLinear, kLinear}};
     }},
    // A step onto the seconds just after the frame's (a double on), or just before: the frame plays
    // the hold, or the step's value.
    {"a step just after the frame",
     [](double at) -> std::vector<Key> {
         return {{at - 0.5, 0, kLinear, kStep}, {std::nextafter(at, HUGE_VAL), 5, kStep, kStep},
                 {at + 0.5, 8, kLinear, kLinear}};
     }},
    {"a step just before the frame",
     [](double at) -> std::vector<Key> {
         return {{at - 0.5, 0, kLinear, kStep}, {std::nextafter(at, -HUGE_VAL), 5, kStep, kStep},
                 {at + 0.5, 8, kLinear, kLinear}};
     }},
    // A "next" key 10 ns before the frame with its step key on it: the next value at the frame.
    {"a next key before the frame with its step on it",
     [](double at) -> std::vector<Key> {
         return {{at - 0.5, 0, kLinear, kStep}, {Apart(at, -1e-8), 5, kStep, kStep}, {at, 8, kStep, kStep},
                 {at + 0.5, 8, kLinear, kLinear}};
     }},
};

// Every common rate: the host's units of frames, and 25 a second, which it keys in seconds.
class FarFramesTest : public CurveAtRatesTest {
protected:
    // count random frames (none a whole second's) from 1,000 s to 199,000,000 s, spread evenly in
    // their logarithm, half of them before 0, at least two seconds apart.
    std::vector<long long> RandomFarFrames(std::mt19937& random, int count) const {
        std::uniform_real_distribution<double> exponent(3.0, std::log10(1.99e8));
        std::vector<long long> frames;
        for (int k = 0; k < count; ++k) {
            long long f = std::llround(std::pow(10.0, exponent(random)) * mRate.mPerSecond);
            if (f % mRate.mPerSecond == 0) ++f;
            frames.push_back(k % 2 ? -f : f);
        }
        std::sort(frames.begin(), frames.end());
        std::vector<long long> apart;
        for (const long long f : frames)
            if (apart.empty() || f - apart.back() >= 2 * mRate.mPerSecond) apart.push_back(f);
        return apart;
    }
};

// Random frames far along the time line (never whole seconds, whose ticks all have their frames'
// seconds), both ways, each in one curve per form: the frame, and the frames on either side of it,
// play as in the host, and nothing is said, for nothing is lost.
TEST_P(FarFramesTest, EveryFormPlaysTheHostAtRandomFarFrames) {
    std::mt19937 random(170u + static_cast<unsigned>(GetParam().mPerSecond));
    const std::vector<long long> frames = RandomFarFrames(random, 400);
    ASSERT_GT(frames.size(), 350u);
    for (const FarForm& form : kFarForms) {
        SCOPED_TRACE(form.mName);
        std::vector<Key> keys;
        for (const long long f : frames) {
            const std::vector<Key> about = form.mKeys(FrameSeconds(static_cast<double>(f)));
            keys.insert(keys.end(), about.begin(), about.end());
        }
        standin::clearTranscript();
        const TFnAnimCurve host = Curve(keys);
        ASSERT_EQ(host.numKeys(), keys.size());
        Export(host);
        EXPECT_EQ(FramesOff(host, frames, 1e-5), "");
        EXPECT_EQ(Said(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FarFramesTest, ::testing::Values(kFilm, kPal, kNtsc, kShowScan, kPalField, kField),
                         CaseName());

// A "next" key as the import writes it (0 at 0.5 s, 5 at 1 s and, ten nanoseconds on, a step key of
// 8; 8 at 1.5 s) goes out as its one Zeq key: three keys written, nothing lost and nothing said.
// Beside it, keys beyond what a Zeq time holds are said with their own count.
TEST_F(CurveHostPlayTest, OnlyTheKeysReallyLeftOutAreSaid) {
    const std::vector<Key> pair = {
        {0.5, 0, kLinear, kStep}, {1, 5, kStep, kStep}, {1 + 1e-8, 8, kStep, kStep}, {1.5, 8, kLinear, kLinear}};
    const TFnAnimCurve whole = Curve(pair);
    Export(whole);
    EXPECT_EQ(mCurve.KeyGetCount(), 3);
    EXPECT_EQ(FramesOff(whole, {12, 24, 36}), "");
    EXPECT_EQ(Said(), std::vector<std::string>{});
    for (const int beyond : {1, 2}) {
        SCOPED_TRACE(beyond);
        std::vector<Key> keys = pair;
        for (int k = 1; k <= beyond; ++k) keys.push_back({2e8 + k, 2, kLinear, kLinear});
        standin::clearTranscript();
        const TFnAnimCurve host = Curve(keys);
        Export(host);
        EXPECT_EQ(mCurve.KeyGetCount(), 3);
        const std::string said = std::string("// Warning: ZEQExport: ") + host.name().asChar() + ": " +
                                 (beyond == 1 ? "1 key" : "2 keys") +
                                 " left out: a Zeq file holds times within 199699919 s of 0, a tick (1/46186158000 "
                                 "s) apart.";
        EXPECT_EQ(Said(), std::vector<std::string>{said});
    }
}

// -5.7882 at 0.3 s (flat in, smooth out), at 0.876 s (flat in, step out) and at 1.14275 s (clamped
// in, slow out), 8.1166 at 1.4095 s, weighted and locked, at 30 a second: the host holds -5.7882 from
// 0.876 s to 1.14275 s and leaves it on a smooth slope, which an automatic key plays there (its
// neighbours are evenly spaced). The reducer takes the hold's key (the three keys before 1.4095 s are
// one run of one value), and the automatic key after it still arrives flat: the copy plays the host
// as closely as without the reducer, not 23% of the range off (about 3.2 below the host at 1 s).
TEST_F(CurveHostPlayTest, AKeyAfterAHoldTheReducerTakesStillArrivesFlat) {
    UseRate(kNtsc);
    TFnAnimCurve host = Curve({{0.3, -5.7882, kFlat, kSmooth},
                               {0.876, -5.7882, kFlat, kStep},
                               {1.14275, -5.7882, kClamped, kSlow},
                               {1.4095, 8.1166, kLinear, kLinear}});
    host.setIsWeighted(true);
    for (unsigned k = 0; k < host.numKeys(); ++k) host.setTangentsLocked(k, true);
    mOptions.mApplyConstantKeyReducer = false;
    Export(host);
    ASSERT_EQ(mCurve.KeyGetCount(), 4);
    const double without = WorstOff(host);
    EXPECT_LE(without, 2e-4);
    mOptions.mApplyConstantKeyReducer = true;
    Export(host);
    ASSERT_EQ(mCurve.KeyGetCount(), 3) << "the hold's key taken";
    ASSERT_NE(mCurve.KeyGetPtr(1)->GetTangeantMode() & KFCURVE_TANGEANT_AUTO, 0u) << "an automatic key after it";
    EXPECT_EQ(Host(host, 1.0), -5.7882);
    EXPECT_NEAR(Copy(KTime::kTicksPerSecond), -5.7882, 1e-5);
    EXPECT_LE(WorstOff(host), std::max(without, 1e-6));
    EXPECT_EQ(Said(), std::vector<std::string>{});
}

// Keys of one value that all arrive and leave with one slope other than 0 (0 at 0, 1, 2 and 3 s, each
// fixed at 1 a second, as a motion keyed once a cycle) shape a wave, not a held value: the reducer
// takes none of them, and the copy plays the host's wave (0.09375 at 0.25 s, -0.09375 at 0.75 s).
TEST_F(CurveHostPlayTest, KeysOfOneValueOnOneSlopeAreAWaveTheReducerKeeps) {
    UseRate(kNtsc);
    TFnAnimCurve host = Curve({{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1}});
    for (unsigned k = 0; k < host.numKeys(); ++k)
        for (const bool in : {true, false}) standin::setKeyTangent(host.object(), k, in, 1.0, 1.0 / 3);
    ASSERT_NEAR(Host(host, 0.75), -0.09375, 1e-9);
    mOptions.mApplyConstantKeyReducer = true;
    Export(host);
    EXPECT_EQ(mCurve.KeyGetCount(), 4);
    EXPECT_LE(WorstOff(host), 1e-6);
    EXPECT_EQ(Said(), std::vector<std::string>{});
}

// A step runs into a key whose seconds lie a hair after a frame (0.1 + 0.2 s, after frame 9 at 30 a
// second): the frame plays the hold, as in the host, and the key's value plays from the first tick
// after the frame.
TEST_F(CurveHostPlayTest, AKeyAHairAfterAFrameGoesOutOnItsOwnTick) {
    UseRate(kNtsc);
    const TFnAnimCurve host = Curve({{0, 1, kStep, kStep}, {0.1 + 0.2, 5, kStep, kStep}, {1, 2, kLinear, kLinear}});
    Export(host);
    ASSERT_EQ(mCurve.KeyGetCount(), 3);
    const long long frame9 = 9 * FrameTicks();
    EXPECT_EQ(mCurve.KeyGetPtr(1)->GetTime().Get(), frame9 + 1);
    EXPECT_EQ(Host(host, FrameSeconds(9)), 1.0);
    EXPECT_EQ(Copy(frame9), 1.0);
    EXPECT_EQ(Host(host, KTime(frame9 + 1).GetSecondDouble()), 5.0);
    EXPECT_EQ(Copy(frame9 + 1), 5.0);
    EXPECT_LE(WorstOff(host), 1e-6);
}

// Far along (1e6 and 1e7 s, past 2^53 ticks) a frame's tick may have other seconds than the frame: a
// step onto a frame there goes out on the frame's tick or before it, and the frame plays the step's
// value, the frame before the hold, as in the host.
TEST_F(CurveHostPlayTest, AFarStepOnAFrameGoesOutOnTheFramesTick) {
    UseRate(kFilm);
    for (const double far : {1e6, 1e7}) {
        SCOPED_TRACE(far);
        const long long f = FrameWhoseTickHasOtherSeconds(far);
        ASSERT_NE(f, 0);
        const TFnAnimCurve host = Curve({{FrameSeconds(f - 24.0), 1, kStep, kStep},
                                         {FrameSeconds(static_cast<double>(f)), 2, kStep, kStep},
                                         {FrameSeconds(f + 24.0), 3, kLinear, kLinear}});
        Export(host);
        ASSERT_EQ(mCurve.KeyGetCount(), 3);
        EXPECT_LE(mCurve.KeyGetPtr(1)->GetTime().Get(), f * FrameTicks());
        for (const long long at : {f - 1, f, f + 1}) {
            EXPECT_EQ(Copy(at * FrameTicks()), Host(host, FrameSeconds(static_cast<double>(at)))) << at;
        }
    }
}

// A hold, then a "next" key on a 24 fps frame (a key and, ten nanoseconds on, a step key of the next
// value) 1e6 s on, on a frame whose seconds are no tick's: the frame plays the key's own value, as in
// the host, the frame after it the next value.
TEST_F(CurveHostPlayTest, FarNextKeysOnFramesPlayTheHostAtTheirFrames) {
    UseRate(kFilm);
    for (const double far : {1e6}) {
        SCOPED_TRACE(far);
        const long long f = FrameWhoseTickHasOtherSeconds(far);
        ASSERT_NE(f, 0);
        const double at = FrameSeconds(static_cast<double>(f));
        const TFnAnimCurve host = Curve({{FrameSeconds(f - 24.0), 0, kLinear, kStep},
                                         {at, 5, kStep, kStep},
                                         {at + 1e-8, 8, kStep, kStep},
                                         {FrameSeconds(f + 24.0), 8, kLinear, kLinear}});
        Export(host);
        ASSERT_EQ(mCurve.KeyGetCount(), 3);
        EXPECT_EQ(mCurve.KeyGetPtr(1)->GetConstantMode(), unsigned(KFCURVE_CONSTANT_NEXT));
        EXPECT_EQ(Host(host, at), 5.0);
        for (const long long frame : {f - 1, f, f + 1}) {
            EXPECT_EQ(Copy(frame * FrameTicks()), Host(host, FrameSeconds(static_cast<double>(frame)))) << frame;
        }
    }
}

// At 24 frames a second, 431,480.54 s on (frame 10,355,533, whose tick reads as other seconds): a
// hold of 0 from half a second before, then 5 on the frame and 8 half a second on, both linear; and a
// key of 0 on the frame before a rise to 10 in 10 ns. The frame plays 5, then 0, as in the host: each
// key on the frame goes out on the frame's tick.
TEST_F(CurveHostPlayTest, AKeyOnAFarFrameGoesOutOnTheFramesTick) {
    UseRate(kFilm);
    const long long f = 10355533;
    const double at = FrameSeconds(static_cast<double>(f));
    ASSERT_NE(KTime(f * FrameTicks()).GetSecondDouble(), at) << "a frame whose tick reads as other seconds";
    const TFnAnimCurve step = Curve({{FrameSeconds(f - 12.0), 0, kLinear, kStep},
                                     {at, 5, kLinear, kLinear},
                                     {FrameSeconds(f + 12.0), 8, kLinear, kLinear}});
    Export(step);
    ASSERT_EQ(mCurve.KeyGetCount(), 3);
    EXPECT_EQ(mCurve.KeyGetPtr(1)->GetTime().Get(), f * FrameTicks());
    EXPECT_EQ(Host(step, at), 5.0);
    EXPECT_EQ(FramesOff(step, {f}, 1e-5), "");
    const TFnAnimCurve steep = Curve({{FrameSeconds(f - 12.0), 0, kLinear, kLinear},
                                      {at, 0, kLinear, kLinear},
                                      {at + 1e-8, 10, kLinear, kLinear},
                                      {FrameSeconds(f + 12.0), 10, kLinear, kLinear}});
    Export(steep);
    ASSERT_EQ(mCurve.KeyGetCount(), 4);
    EXPECT_EQ(mCurve.KeyGetPtr(1)->GetTime().Get(), f * FrameTicks());
    EXPECT_EQ(Host(steep, at), 0.0);
    EXPECT_EQ(FramesOff(steep, {f}, 1e-5), "");
    EXPECT_EQ(Said(), std::vector<std::string>{});
}

// At 24 frames a second, -117,039,376.125 s (a frame) holds a key of 0 and the next seconds a double
// holds (15 ns on, 688 ticks) one of 10, between 0 and 10 half a second either side: a Zeq file
// holds the two apart, and they go out on ticks of their own, the frame's and the one after, the
// frame playing 0 as in the host. Two keys off the frames a double apart, whose first ticks at or
// after their seconds are one, go out on neighbouring ticks too. Nothing is left out, nothing said.
TEST_F(CurveHostPlayTest, KeysCloserThanATicksSecondsGoOutOnTicksOfTheirOwn) {
    UseRate(kFilm);
    const long long f = -2808945027;
    const double at = FrameSeconds(static_cast<double>(f));
    ASSERT_EQ(at, -117039376.125);
    const TFnAnimCurve host = Curve({{-117039376.625, 0, kLinear, kLinear},
                                     {at, 0, kLinear, kLinear},
                                     {std::nextafter(at, HUGE_VAL), 10, kLinear, kLinear},
                                     {-117039375.625, 10, kLinear, kLinear}});
    ASSERT_EQ(host.unitlessInput(2), -117039376.12499999);
    Export(host);
    ASSERT_EQ(mCurve.KeyGetCount(), 4);
    EXPECT_EQ(mCurve.KeyGetPtr(1)->GetTime().Get(), f * FrameTicks());
    EXPECT_EQ(mCurve.KeyGetPtr(2)->GetTime().Get(), f * FrameTicks() + 1);
    EXPECT_EQ(FramesOff(host, {f}, 1e-5), "");
    EXPECT_EQ(Said(), std::vector<std::string>{});

    // Off the frames, 120,000,000.3 s on (where a tick's seconds step by 22 ns, a double's by 15 ns):
    // the first seconds whose first tick at or after them the next seconds share.
    const auto firstTick = [](double seconds) {
        long long t = std::llround(seconds * KTime::kTicksPerSecond);
        while (KTime(t).GetSecondDouble() >= seconds) t -= 1024;
        while (KTime(t).GetSecondDouble() < seconds) ++t;
        return t;
    };
    double first = 120000000.3;
    for (int n = 0; n < 100 && firstTick(first) != firstTick(std::nextafter(first, HUGE_VAL)); ++n)
        first = std::nextafter(first, HUGE_VAL);
    const double second = std::nextafter(first, HUGE_VAL);
    ASSERT_EQ(firstTick(first), firstTick(second)) << "two seconds a double apart sharing their first tick";
    const TFnAnimCurve close = Curve({{first - 0.5, 0, kLinear, kStep},
                                      {first, 4, kStep, kStep},
                                      {second, 6, kStep, kStep},
                                      {second + 0.5, 8, kLinear, kLinear}});
    standin::clearTranscript();
    Export(close);
    ASSERT_EQ(mCurve.KeyGetCount(), 4);
    EXPECT_EQ(mCurve.KeyGetPtr(1)->GetTime().Get(), firstTick(first));
    EXPECT_EQ(mCurve.KeyGetPtr(2)->GetTime().Get(), firstTick(first) + 1);
    EXPECT_EQ(Said(), std::vector<std::string>{});
}

// What the export says of what a Zeq key cannot hold, each once, counted from what was lost: a slope
// too steep for the host's tangent read (1e160 a second, whose tangent's x is 0) goes out as the
// largest float, said; beside a value of 1.7e308 the value and the two slopes that reach it (smooth
// keys) are said, and two the host gives as no number (a chord past a double); a fixed in-handle
// after a hold, which plays nothing, is written and not said, and one too long for its cubic segment
// is, with the slope changed to suit the length the file holds. Every line is checked, not only the
// last.
TEST_F(CurveHostPlayTest, EveryLossIsSaidAndNothingElse) {
    UseRate(kFilm);
    const auto said = [](const TFnAnimCurve& host, const std::string& what) {
        return std::vector<std::string>{"// Warning: ZEQExport: " + std::string(host.name().asChar()) + ": " + what};
    };
    const std::string slopes = " beyond what a Zeq key holds (a float, within 3.40282e+38 of 0 a second) made the "
                               "nearest it holds.";
    const TFnAnimCurve steep = Curve({{0, 0, kFixed, kFixed}, {1, 1, kFixed, kFixed}});
    ASSERT_TRUE(standin::setKeyTangent(steep.object(), 0, false, 1e160, 0.1));
    double x = 1, y = 1;
    steep.getTangent(0, x, y, false);
    ASSERT_EQ(x, 0.0) << "a tangent too steep for the read";
    standin::clearTranscript();
    Export(steep);
    EXPECT_EQ(mCurve.KeyGetRightDerivative(0), FLT_MAX);
    EXPECT_EQ(Said(), said(steep, "1 slope" + slopes));

    const TFnAnimCurve huge =
        Curve({{0, 0, kSmooth, kSmooth}, {1, 1.7e308, kSmooth, kSmooth}, {2, 0, kSmooth, kSmooth}});
    standin::clearTranscript();
    Export(huge);
    const std::vector<std::string> both = {
        said(huge, "1 key value beyond what a Zeq key holds (a float, within 3.40282e+38 of 0) made the nearest it "
                   "holds.")[0],
        said(huge, "2 slopes" + slopes)[0]};
    EXPECT_EQ(Said(), both);
    // From 1.7e308 to -1.7e308 in a second: a chord past a double, whose tangents read as no number.
    const TFnAnimCurve past = Curve({{0, 1.7e308, kSmooth, kSmooth}, {1, -1.7e308, kSmooth, kSmooth}});
    standin::clearTranscript();
    Export(past);
    EXPECT_EQ(mCurve.KeyGetRightDerivative(0), 0.0f);
    const std::vector<std::string> unknown = {
        said(past, "2 key values beyond what a Zeq key holds (a float, within 3.40282e+38 of 0) made the nearest it "
                   "holds.")[0],
        said(past, "2 slopes that the host gives as no number made 0.")[0]};
    EXPECT_EQ(Said(), unknown);

    TFnAnimCurve held = Curve({{0, 0, kStep, kStep}, {1, 5, kFixed, kFixed}, {2, 3, kLinear, kLinear}});
    held.setIsWeighted(true);
    ASSERT_TRUE(standin::setKeyTangent(held.object(), 1, true, 3.0, 1.5));
    standin::clearTranscript();
    Export(held);
    EXPECT_EQ(Said(), std::vector<std::string>{});
    EXPECT_LE(WorstOff(held), 2e-4);
    TFnAnimCurve shaped = Curve({{0, 0, kLinear, kLinear}, {1, 5, kFixed, kFixed}, {2, 3, kLinear, kLinear}});
    shaped.setIsWeighted(true);
    ASSERT_TRUE(standin::setKeyTangent(shaped.object(), 1, true, 3.0, 1.5));
    standin::clearTranscript();
    Export(shaped);
    EXPECT_EQ(Said(), said(shaped, "1 weighted tangent of a length that no Zeq weight holds (0.0001 to 0.99 of its "
                                   "segment) made the nearest it holds, the slope changed to suit that length."));
    // A weighted tangent of no length plays no slope: it goes out flat at the shortest weight, which
    // plays the host's flat segment, said as that alone (not as a slope of no number).
    TFnAnimCurve none = Curve({{0, 5, kFlat, kFlat}, {1, 5, kFixed, kFixed}, {2, 3, kLinear, kLinear}});
    none.setIsWeighted(true);
    ASSERT_TRUE(standin::setKeyTangent(none.object(), 1, true, 3.0, 0.0));
    none.getTangent(1, x, y, true);
    ASSERT_EQ(x, 0.0) << "a tangent of no length";
    standin::clearTranscript();
    Export(none);
    EXPECT_EQ(mCurve.KeyGetLeftDerivative(1), 0.0f);
    EXPECT_LE(WorstOff(none), 2e-4);
    EXPECT_EQ(Said(), said(none, "1 weighted tangent of a length that no Zeq weight holds (0.0001 to 0.99 of its "
                                 "segment) made the nearest it holds."));
}

}  // namespace
