#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fcurve/tests/fcurve_test_support.h"

using namespace fcurvetest;
using namespace fcurvetest::core;

namespace {

class KFCurveCandidateTest : public ::testing::Test {
protected:
    // Keys at 0, 1, 2, 3 s with broken user tangents that differ per side.
    void SetUp() override {
        for (int i = 0; i < 4; ++i)
            Add(curve, i, MakeKey(float(i * i), kCubic, KFCURVE_TANGEANT_USER_BREAK, 1.0f + i, 2.0f - i));
    }
    int Key(int mode, bool isBreak = false, bool tangent = true, KTime time = KTime::Infinite(),
            double tolerance = 0.0) {
        return curve.CandidateKey(nullptr, KFCURVE_INTERPOLATION_CUBIC, mode, isBreak, tangent, time, tolerance);
    }
    KFCurve curve;
};

}  // namespace

TEST(KFCurveCandidateEmptyTest, AnEmptyCurveGetsExactlyOneKeyOfTheAskedKind) {
    const struct {
        unsigned int interpolation;
        int mode;
        bool isBreak;
        unsigned int expectedMode;  // TCB keys are never broken
    } cases[] = {{kCubic, KFCURVE_TANGEANT_USER, false, KFCURVE_TANGEANT_USER},
                 {kCubic, KFCURVE_TANGEANT_AUTO, true, KFCURVE_TANGEANT_AUTO_BREAK},
                 {kCubic, KFCURVE_TANGEANT_TCB, true, KFCURVE_TANGEANT_TCB}};
    for (const auto& c : cases) {
        KFCurve curve;
        curve.CandidateSet(Sec(2.0), 3.5);
        int last = -1;
        ASSERT_EQ(curve.CandidateKey(&last, c.interpolation, c.mode, c.isBreak), 0);
        EXPECT_EQ(last, 0);
        ASSERT_EQ(curve.KeyGetCount(), 1);
        const KFCurveKey* key = curve.KeyGetPtr(0);
        EXPECT_TRUE(key->GetTime() == Sec(2.0) && key->GetValue() == 3.5f);
        EXPECT_EQ(key->GetInterpolation() | key->GetTangeantMode(), c.interpolation | c.expectedMode);
    }
}

TEST_F(KFCurveCandidateTest, ANewKeyTakesTheCurvesValueAndSlopesAndLeavesTheNeighbours) {
    const KTime t = Sec(1.25);
    const float value = curve.CandidateEvaluate(t);
    const float slope = curve.EvaluateLeftDerivative(t);
    const std::vector<float> before = Sample(curve, -0.5, 3.5, 160);
    ASSERT_EQ(Key(KFCURVE_TANGEANT_USER), 0);
    ASSERT_EQ(curve.KeyGetCount(), 5);
    EXPECT_EQ(curve.KeyGetPtr(2)->GetTime(), t);
    EXPECT_EQ(curve.KeyGetPtr(2)->GetValue(), value);
    EXPECT_TRUE(AllNear({slope, slope}, Derivatives(curve, 2), 1e-6));
    EXPECT_TRUE(AllNear(before, Sample(curve, -0.5, 3.5, 160), 1e-4));
}

TEST_F(KFCurveCandidateTest, ABrokenKeyGetsFlatOrOneSidedTangentsAndTheNeighboursKeepTheirs) {
    // Around the fixture's key k its left derivative is 3 - k and its right one 1 + k.
    auto neighbours = [this](int before, int after) {
        return std::vector<float>{curve.KeyGetLeftDerivative(before), curve.KeyGetRightDerivative(before),
                                  curve.KeyGetLeftDerivative(after), curve.KeyGetRightDerivative(after)};
    };
    // A new user key: flat on both sides.
    curve.CandidateSet(Sec(1.5), 7.0);
    ASSERT_EQ(Key(KFCURVE_TANGEANT_USER, true), 0);
    ASSERT_EQ(curve.KeyGetCount(), 5);
    const KFCurveKey* key = curve.KeyGetPtr(2);
    EXPECT_TRUE(key->GetTime() == Sec(1.5) && key->GetValue() == 7.0f);
    EXPECT_EQ(key->GetTangeantMode(), unsigned(KFCURVE_TANGEANT_USER));
    EXPECT_EQ(Derivatives(curve, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(neighbours(1, 3), (std::vector<float>{2, 2, 1, 3}));
    curve.KeyRemove(2);

    // An existing key within the tolerance, made auto with break: its sides take the slopes
    // to its neighbours (4 from the key before, -4/3 to the key after).
    curve.CandidateSet(Sec(1.25), 5.0);
    ASSERT_EQ(Key(KFCURVE_TANGEANT_AUTO, true, true, KTime::Infinite(), 0.5), 0);
    ASSERT_EQ(curve.KeyGetCount(), 4);
    key = curve.KeyGetPtr(1);
    EXPECT_TRUE(key->GetTime() == Sec(1.25) && key->GetValue() == 5.0f);
    EXPECT_EQ(key->GetTangeantMode(), unsigned(KFCURVE_TANGEANT_AUTO_BREAK));
    EXPECT_TRUE(AllNear({4.0f, -4.0f / 3.0f}, Derivatives(curve, 1), 1e-6));
    EXPECT_EQ(curve.KeyGetRightDerivative(0), 1.0f);
    EXPECT_EQ(curve.KeyGetLeftDerivative(2), 1.0f);

    // Not rebuilt: the key only takes the candidate's value.
    curve.CandidateSet(Sec(3.0), 8.0);
    ASSERT_EQ(Key(KFCURVE_TANGEANT_AUTO, false, false), 0);
    EXPECT_EQ(curve.KeyGetPtr(3)->GetValue(), 8.0f);
    EXPECT_EQ(curve.KeyGetPtr(3)->GetTangeantMode(), unsigned(KFCURVE_TANGEANT_USER_BREAK));

    // TCB: a discontinuity (continuity -1).
    curve.CandidateSet(Sec(2.5), 1.0);
    ASSERT_EQ(Key(KFCURVE_TANGEANT_TCB, true), 0);
    key = curve.KeyGetPtr(3);
    EXPECT_EQ(key->GetTangeantMode(), unsigned(KFCURVE_TANGEANT_TCB));
    EXPECT_EQ(std::vector<float>({key->GetDataDouble(KFCURVEKEY_TCB_TENSION),
                                  key->GetDataDouble(KFCURVEKEY_TCB_CONTINUITY), key->GetDataDouble(KFCURVEKEY_TCB_BIAS)}),
              (std::vector<float>{0, -1, 0}));
}

// A key put on a weighted segment splits it where the segment's time reaches the key's: with
// unequal weights (0.99 and 0.0001, where a float secant does not converge) as with even ones, the
// curve plays as before, at the key and around it.
TEST(KFCurveCandidateWeightedTest, AKeyOnAWeightedSegmentKeepsItsShape) {
    const float weights[][2] = {{0.99f, 0.0001f}, {0.0001f, 0.99f}, {0.3f, 0.5f}};
    for (const auto& w : weights) {
        for (const double at : {0.1, 0.37, 0.8}) {
            KFCurve curve;
            KFCurveKey first = MakeKey(0.0f, kCubic, KFCURVE_TANGEANT_USER_BREAK, 100.0f, 100.0f,
                                       KFCURVE_WEIGHTED_ALL, w[0], w[1]);
            KFCurveKey last = MakeKey(1.0f);
            curve.KeyAdd(Sec(0.0), first);
            curve.KeyAdd(Sec(1.0), last);
            const std::vector<float> before = Sample(curve, 0.0, 1.0, 200);
            const auto [low, high] = std::minmax_element(before.begin(), before.end());
            curve.CandidateEvaluate(Sec(at));
            ASSERT_EQ(curve.CandidateKey(nullptr, kCubic, KFCURVE_TANGEANT_USER, false), 0);
            ASSERT_EQ(curve.KeyGetCount(), 3);
            EXPECT_TRUE(AllNear(before, Sample(curve, 0.0, 1.0, 200), 1e-4 * (*high - *low)))
                << "weights " << w[0] << ", " << w[1] << ", key at " << at << " s";
        }
    }
}

namespace {

// A weighted segment from v0 at 0 s to v1 at seconds, user keys broken as asked, leaving at slope m0
// on weight w0 and arriving at slope m1 on weight w1.
KFCurve& WeightedSegmentCurve(KFCurve& curve, float v0, float m0, float w0, float v1, float m1, float w1,
                              double seconds, unsigned int mode = KFCURVE_TANGEANT_USER_BREAK) {
    KFCurveKey first = MakeKey(v0, kCubic, mode, m0, m1, KFCURVE_WEIGHTED_ALL, w0, w1);
    KFCurveKey last = MakeKey(v1, kCubic, mode, m1, m1);
    curve.KeyAdd(KTime(0), first);
    curve.KeyAdd(KTime(static_cast<kLongLong>(seconds * KTime::kTicksPerSecond)), last);
    return curve;
}

// The weights the two halves of segment 0 split at tick t need, by de Casteljau's construction on
// its time Bezier at the parameter of t: the first key's right, the new key's left and right, the
// last key's left, each in parts of its half.
std::vector<long double> SplitWeights(KFCurve& curve, kLongLong t) {
    const WeightedSegment g(curve, 0);
    const long double s = g.ParameterAt(t);
    const auto lerp = [s](long double a, long double b) { return a + (b - a) * s; };
    const long double t01 = lerp(0, g.w1), t12 = lerp(g.w1, 1 - g.w2), t23 = lerp(1 - g.w2, 1);
    const long double t012 = lerp(t01, t12), t123 = lerp(t12, t23), tm = lerp(t012, t123);
    return {t01 / tm, (tm - t012) / tm, (t123 - tm) / (1 - tm), (1 - t23) / (1 - tm)};
}

}  // namespace

// A flat ease from 0 at 0 s to 1 at 1 s, weights 0.9 and 0.9, a key inserted at 0.25 s: the half after
// it needs its last handle 1.06 of the half long, which no key holds; the closest half whose handle
// is 0.99 long plays within 2.8% of the range (the weights truncated before, 0.5 s played 0.389, 11%
// off). Weights 0.99 and 0.99 (a handle 1.18 long): within 11% (24% before). Leaving at 1e4 a second
// on the shortest weight but one (0.001), arriving flat on 0.5, a key at 0.5 s: every weight the
// halves need fits, and the curve plays within 1.5e-4 of its range (3.7% before).
TEST(KFCurveCandidateWeightedTest, KeysOnEasesPlayAsNearAsTheWeightsHold) {
    const struct {
        float m0, w0, w1;
        double at, within;
        bool fits;
    } cases[] = {{0.0f, 0.9f, 0.9f, 0.25, 0.028, false},
                 {0.0f, 0.99f, 0.99f, 0.25, 0.11, false},
                 {1e4f, 0.001f, 0.5f, 0.5, 1.5e-4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("weights " + std::to_string(c.w0) + ", " + std::to_string(c.w1));
        KFCurve curve;
        WeightedSegmentCurve(curve, 0.0f, c.m0, c.w0, 1.0f, 0.0f, c.w1, 1.0, KFCURVE_TANGEANT_USER);
        const WeightedSegment was(curve, 0);
        const std::vector<long double> needed = SplitWeights(curve, Sec(c.at).Get());
        EXPECT_EQ(*std::max_element(needed.begin(), needed.end()) <= 0.99L, c.fits);
        ASSERT_EQ(curve.KeyInsert(Sec(c.at)), 1);
        EXPECT_LE(WorstOffTheSegment(curve, was), c.within);
        EXPECT_EQ(curve.KeyGetPtr(1)->GetTangeantMode(), unsigned(KFCURVE_TANGEANT_USER));
        EXPECT_EQ(curve.KeyGetLeftDerivative(1), curve.KeyGetRightDerivative(1)) << "the new key stays smooth";
    }
}

// Random keys inserted on weighted segments, the first of the set kfcurve.h measures its bound over
// (seed 187): five kinds of segment, drawn alike, of two long weights (0.9 to 0.99), of weights of
// every order of magnitude, of a short steep handle out (0.0001 to 0.01 of the segment rising 100 to
// 1e5 a second), of weights 0.99 and 0.0001 either way round, and of a short steep handle in (rising
// 100 to 1e6 a second); slopes of 0 and 0.01 to 1e4 a second either way, segments of 0.01 to 10 s,
// from 0 a third of the time, keys anywhere and down to 1e-7 of the segment beside either end. Where
// every weight the halves need (de Casteljau's construction, here) lies within what a key holds,
// each weight is the nearest step of it and the curve plays within the bound; where a half needs a
// handle longer than 0.99 of it, that handle is 0.99 long and the curve plays within 20% of its
// range (the closest such half; both weights 0.9 and longer and a key mid-segment the worst).
TEST(KFCurveCandidateWeightedTest, RandomKeysOnWeightedSegmentsKeepTheShapeTheWeightsHold) {
    constexpr int kInserts = 800;  // of the 20,000 of the set
    std::mt19937_64 random(187);
    const auto unit = [&random] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
    const auto sign = [&random] { return random() % 2 ? 1.0f : -1.0f; };
    int fitting = 0, longer = 0;
    double worst = 0.0;
    for (int n = 0; n < kInserts; ++n) {
        const int kind = static_cast<int>(random() % 5);
        const auto size = [&](double low, double decades) {
            return static_cast<float>(std::pow(10.0, low + decades * unit()));
        };
        const auto weight = [&] {
            return static_cast<float>(kind == 0 ? 0.9 + 0.09 * unit() : 0.99 * std::pow(10.0, -4.0 + 4.0 * unit()));
        };
        const auto slope = [&] { return random() % 5 == 0 ? 0.0f : sign() * size(-2.0, 6.0); };
        float w0 = weight(), w1 = weight(), m0 = slope(), m1 = slope();
        if (kind == 2) w0 = size(-4.0, 2.0), m0 = sign() * size(2.0, 3.0);
        if (kind == 3) {
            w0 = 0.99f, w1 = 0.0001f;
            if (random() % 2) std::swap(w0, w1);
        }
        if (kind == 4) w1 = size(-4.0, 2.0), m1 = sign() * size(2.0, 4.0);
        const double seconds = size(-2.0, 3.0);
        const double beside = std::pow(10.0, -7.0 * unit());
        const double at = random() % 3 ? unit() : random() % 2 ? beside : 1 - beside;
        const float v0 = random() % 3 ? 0.0f : static_cast<float>(20 * unit() - 10);
        KFCurve curve;
        WeightedSegmentCurve(curve, v0, m0, w0, static_cast<float>(20 * unit() - 10), m1, w1, seconds);
        const WeightedSegment was(curve, 0);
        const kLongLong t = static_cast<kLongLong>((was.t1 - was.t0) * at);
        if (t <= was.t0 || t >= was.t1) continue;
        const std::vector<long double> needed = SplitWeights(curve, t);
        SCOPED_TRACE("insert " + std::to_string(n));
        ASSERT_EQ(curve.KeyInsert(KTime(t)), 1);
        const float held[4] = {curve.KeyGetRightTangeantWeight(0), curve.KeyGetLeftTangeantWeight(1),
                               curve.KeyGetRightTangeantWeight(1), curve.KeyGetLeftTangeantWeight(2)};
        const double step = 1 / KFCURVE_WEIGHT_DIVIDER;
        const bool fits = std::all_of(needed.begin(), needed.end(),
                                      [&](long double w) { return w >= step / 2 && w <= 9899.5 * step; });
        const double off = WorstOffTheSegment(curve, was);
        if (fits) {
            ++fitting;
            worst = std::max(worst, off);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(held[k], static_cast<double>(needed[k]), step / 2 + 1e-7) << k;
            EXPECT_LE(off, kInsertBound);
        } else {
            ++longer;
            for (int k = 0; k < 4; ++k) {
                if (needed[k] > 9899.5 * step) {
                    EXPECT_FLOAT_EQ(held[k], static_cast<float>(9899 * step)) << k;
                }
            }
            EXPECT_LE(off, 0.2);
        }
    }
    RecordProperty("fitting", fitting);
    RecordProperty("worstFitting", std::to_string(worst));
    EXPECT_GT(fitting, kInserts * 3 / 4);
    EXPECT_GT(longer, kInserts / 20);
}

// A flat segment of 1 s leaving on 0.99, arriving on 0.0001: arriving at -2 a second, a key at
// 0.4724 s; arriving at -1e6 a second, a key 0.8 microseconds before the end. Every weight fits,
// one of the halves' short handles is a step and a half long, and the curve plays within the bound.
TEST(KFCurveCandidateWeightedTest, KeysBesideHandlesOfAStepAndAHalfPlayWithinTheBound) {
    for (const auto& [slope, at] : {std::pair<float, double>{-2.0f, 0.4724}, {-1e6f, 0.9999992}}) {
        KFCurve curve;
        WeightedSegmentCurve(curve, 0.0f, 0.0f, 0.99f, 0.0f, slope, 0.0001f, 1.0);
        const WeightedSegment was(curve, 0);
        ASSERT_EQ(curve.KeyInsert(Sec(at)), 1);
        EXPECT_LE(WorstOffTheSegment(curve, was), kInsertBound) << "a key at " << at << " s";
    }
}

namespace {

// Keys at 0, 1, 2, 3 s of value 0; segment 1 leaves at 1e4 a second and arrives at -1e4 on handles
// of steps steps, the others weighted (0.3, 0.4) or not, and flat.
void SteepMiddle(KFCurve& curve, int steps, bool othersWeighted) {
    const float weight = static_cast<float>((steps + 0.5) / KFCURVE_WEIGHT_DIVIDER);
    const unsigned int others = othersWeighted ? KFCURVE_WEIGHTED_ALL : KFCURVE_WEIGHTED_NONE;
    Add(curve, 0, MakeKey(0.0f, kCubic, KFCURVE_TANGEANT_USER_BREAK, 0.0f, 1e4f, others, 0.3f, 0.4f));
    Add(curve, 1, MakeKey(0.0f, kCubic, KFCURVE_TANGEANT_USER_BREAK, 1e4f, -1e4f, KFCURVE_WEIGHTED_ALL, weight, weight));
    Add(curve, 2, MakeKey(0.0f, kCubic, KFCURVE_TANGEANT_USER_BREAK, -1e4f, 0.0f, others, 0.3f, 0.4f));
    Add(curve, 3, MakeKey(0.0f, kCubic, KFCURVE_TANGEANT_USER_BREAK));
}

}  // namespace

// Keys inserted beside a segment, before and after it, leave it as it was: its handles of three
// steps at 1e4 a second still play 2.25 at 1.5 s (a step lost on each side played 1.50, a third of
// its range). And at every step its weights hold, through its keys keyed again and inserts beside
// it.
TEST(KFCurveCandidateWeightedTest, KeysBesideASegmentLeaveItsWeightsAtEveryStep) {
    for (const bool othersWeighted : {false, true}) {
        KFCurve curve;
        SteepMiddle(curve, 3, othersWeighted);
        const std::vector<float> before = Sample(curve, 1.0, 2.0, 100);
        EXPECT_NEAR(curve.Evaluate(Sec(1.5)), 2.25, 1e-3);
        ASSERT_EQ(curve.KeyInsert(Sec(0.5)), 1);
        ASSERT_EQ(curve.KeyInsert(Sec(2.5)), 4);
        EXPECT_EQ(Sample(curve, 1.0, 2.0, 100), before) << (othersWeighted ? "weighted" : "plain") << " neighbours";
    }
    int held = 0;
    for (int steps = 1; steps <= 9899; ++steps) {
        KFCurve curve;
        SteepMiddle(curve, steps, false);
        const float out = curve.KeyGetRightTangeantWeight(1), in = curve.KeyGetLeftTangeantWeight(2);
        ASSERT_EQ(std::lround(out * KFCURVE_WEIGHT_DIVIDER), steps);
        for (const double at : {1.0, 2.0}) {
            curve.CandidateSet(Sec(at), 0.0);
            curve.CandidateKey(nullptr, kCubic, KFCURVE_TANGEANT_USER_BREAK, false, false);
        }
        curve.KeyInsert(Sec(0.5));
        curve.KeyInsert(Sec(2.5));
        held += curve.KeyGetRightTangeantWeight(2) == out && curve.KeyGetLeftTangeantWeight(3) == in;
    }
    EXPECT_EQ(held, 9899);
}
