#include "fcurve/kfcurvefilterconstantkeyreducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fcurve/tests/fcurvenode_test_support.h"

using namespace nodetest;

namespace {

// Whether two curves play within a millionth of each other from 0 to end s, every twentieth of a second.
::testing::AssertionResult PlaysAlike(KFCurve& a, KFCurve& b, double end) {
    const int n = static_cast<int>(end * 20);
    return fcurvetest::core::AllNear(fcurvetest::Sample(a, 0, end, n), fcurvetest::Sample(b, 0, end, n), 1e-6);
}

// Keys at 0, 1, 2, ... s with flat user tangents.
void FlatKeys(KFCurve& curve, const std::vector<float>& values) {
    int t = 0;
    for (float v : values) Add(curve, t++, MakeKey(v));
}

TEST(KFCurveFilterConstantKeyReducerCurve, FlatRunsLoseTheirInnerKeys) {
    // Flat keys, options and span (NAN: open), what is left and whether Apply
    // says the curve changed; a curve left without keys holds the first key's value.
    const std::vector<float> allFive(10, 5.0f);
    const struct {
        std::vector<float> values;
        bool keepFirstAndLast, keepOne;
        double start, stop;
        std::vector<KTime> remaining;
        bool changed;
    } cases[] = {
        {{0, 1, 1, 1, 1, 2}, false, false, NAN, NAN, Secs({0, 1, 4, 5}), true},
        // A constant curve: no key but the default value, or the kept ones.
        {allFive, false, false, NAN, NAN, {}, true},
        {allFive, true, false, NAN, NAN, Secs({0, 9}), true},
        {allFive, false, true, NAN, NAN, Secs({0}), true},
        {allFive, true, true, NAN, NAN, Secs({0, 9}), true},
        // The span's start key 2 (before it) and stop key 7 (after it) stay.
        {allFive, false, false, 3, 6, Secs({0, 1, 2, 7, 8, 9}), true},
        {{4, 4}, false, false, NAN, NAN, {}, true},
        {{4, 4}, false, false, NAN, 0.5, Secs({1}), true},  // a key outside the span stays
        {{7}, false, false, 3, NAN, Secs({0}), false},  // the key lies before the span
        {{0, 1, 2, 3}, false, false, NAN, NAN, Secs({0, 1, 2, 3}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.values.size() << " keys, until " << c.stop);
        KFCurve curve;
        FlatKeys(curve, c.values);
        KFCurveFilterConstantKeyReducer filter;
        filter.SetKeepFirstAndLastKeys(c.keepFirstAndLast);
        filter.SetKeepOneKey(c.keepOne);
        if (!std::isnan(c.start)) filter.SetStartTime(Sec(c.start));
        if (!std::isnan(c.stop)) filter.SetStopTime(Sec(c.stop));
        const int updateId = curve.GetUpdateId();
        EXPECT_EQ(filter.Apply(curve), c.changed);
        EXPECT_EQ(Times(curve), c.remaining);
        if (c.remaining.empty()) {
            EXPECT_FLOAT_EQ(curve.GetValue(), c.values[0]);
        }
        EXPECT_TRUE(c.changed || curve.GetUpdateId() == updateId);
    }
}

TEST(KFCurveFilterConstantKeyReducerCurve, ManyRunsAreReportedOnce) {
    KFCurve curve;
    for (int i = 0; i < 300; ++i) Add(curve, i, MakeKey(static_cast<float>(i / 5)));
    int events = 0;
    curve.CallbackRegister(CountEvents, &events);
    KFCurveFilterConstantKeyReducer filter;
    EXPECT_TRUE(filter.Apply(curve));
    EXPECT_EQ(curve.KeyGetCount(), 120) << "runs of five keep their two end keys";
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(curve.CheckCurve());
}

// A hold leaving on a slope of its own: 0 at 0, 0.3 and 0.6 s, the first two linear, the last
// cubic leaving with 30 a second for 9 at 0.9 s, which arrives with 3 a second. The key at 0.3 s
// goes; the key at 0.6 s arrives flat and still leaves with 30: 5.5125 at 0.75 s, not the 4.3875 a
// flattened right slope plays. The key keeps its kind: an unbroken key arriving otherwise than it
// leaves does so still.
TEST(KFCurveFilterConstantKeyReducerCurve, TheKeyAfterARemovedRunKeepsItsSlopes) {
    const struct {
        unsigned int mode;
        float right;
        unsigned int modeAfter;
        double at075;
    } cases[] = {
        {kUser, 30.0f, kUser, 5.5125},
        {kUserBreak, 30.0f, kUserBreak, 5.5125},
        {kUser, 0.0f, kUser, 4.3875},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", leaving with " << c.right);
        KFCurve curve;
        Add(curve, 0.0, MakeKey(0, kLinear));
        Add(curve, 0.3, MakeKey(0, kLinear));
        Add(curve, 0.6, MakeKey(0, kCubic, c.mode, c.right, 3.0f));
        Add(curve, 0.9, MakeKey(9, kCubic, kUser));
        ASSERT_NEAR(curve.Evaluate(Sec(0.75)), c.at075, 1e-5);
        KFCurveFilterConstantKeyReducer filter;
        filter.SetKeepFirstAndLastKeys(true);
        EXPECT_TRUE(filter.Apply(curve));
        EXPECT_EQ(Times(curve), Secs({0, 0.6, 0.9}));
        EXPECT_EQ(curve.KeyGetPtr(1)->GetTangeantMode(), c.modeAfter);
        EXPECT_EQ(curve.KeyGetLeftDerivative(1), 0.0f);
        EXPECT_EQ(curve.KeyGetRightDerivative(1), c.right);
        EXPECT_EQ(curve.KeyGetLeftDerivative(2), 3.0f);
        EXPECT_NEAR(curve.Evaluate(Sec(0.75)), c.at075, 1e-5);
    }
}

// 0 at 0 s (automatic), a hold of 0 at 1 s, 0 at 2 s, 6 at 3 s: flat 0 up to 2 s. The hold goes,
// and the key at 2 s is still reached flat, whatever its kind: 0 at 1 s and 1.5 s, not the -0.75 and
// -0.84375 that arriving with 3 a second plays (3, the mean of the slopes on either side of the key,
// is what its automatic parameter 0 gives once a cubic key comes before it). With the end keys kept,
// as an export runs the filter, and without, as a second pass does.
TEST(KFCurveFilterConstantKeyReducerCurve, TheKeyAfterARemovedHoldIsStillReachedFlat) {
    const struct {
        const char* name;
        KFCurveKey key;
    } seams[] = {
        {"automatic", MakeKey(0, kCubic, kAuto)},
        {"automatic, broken", MakeKey(0, kCubic, KFCURVE_TANGEANT_AUTO_BREAK)},
        {"linear", MakeKey(0, kLinear)},
        {"hold", MakeKey(0, kConstant)},
        {"user", MakeKey(0, kCubic, kUser, 0.0f, 2.0f)},
    };
    for (const auto& seam : seams) {
        for (const bool keepEnds : {true, false}) {
            SCOPED_TRACE(::testing::Message() << seam.name << (keepEnds ? ", end keys kept" : ""));
            KFCurve curve;
            Add(curve, 0, MakeKey(0, kCubic, kAuto));
            Add(curve, 1, MakeKey(0, kConstant));
            Add(curve, 2, seam.key);
            Add(curve, 3, MakeKey(6, kCubic, kUser));
            std::vector<float> before;
            for (int k = 0; k <= 30; ++k) before.push_back(curve.Evaluate(Sec(k / 10.0)));
            ASSERT_EQ(before[10], 0.0f);
            ASSERT_EQ(before[15], 0.0f);
            KFCurveFilterConstantKeyReducer filter;
            filter.SetKeepFirstAndLastKeys(keepEnds);
            EXPECT_TRUE(filter.Apply(curve));
            EXPECT_EQ(Times(curve), Secs({0, 2, 3}));
            EXPECT_EQ(curve.KeyGetLeftDerivative(1), 0.0f);
            EXPECT_EQ(curve.Evaluate(Sec(1)), 0.0f);
            EXPECT_EQ(curve.Evaluate(Sec(1.5)), 0.0f);
            std::string changed;
            for (int k = 0; k <= 30; ++k)
                if (std::fabs(curve.Evaluate(Sec(k / 10.0)) - before[k]) > 1e-6) changed += " " + std::to_string(k / 10.0);
            EXPECT_EQ(changed, "") << "seconds where the curve plays otherwise";
        }
    }
}

// Automatic keys at 120 a second whose values are noise about 0 (a joint's channel read from a
// motion file, within 1.4e-14 of 0): three of them are one run under the default tolerance and the
// middle one goes. No parameter of the key after it gives its old slope among its new neighbours
// (the one found gives -573 a second), so it keeps the parameter it had, and the curve plays as it
// did, not 1.4 off.
TEST(KFCurveFilterConstantKeyReducerCurve, TheKeyAfterARunOfNoiseKeepsItsParameter) {
    const float values[] = {7.2059401e-16f, -8.15016965e-15f, 2.48481003e-17f, -1.12313003e-14f,
                            3.08116006e-15f, 4.14963008e-15f, 1.38155004e-14f, -8.44835003e-16f};
    KFCurve curve;
    for (int k = 0; k < 8; ++k) Add(curve, (41 + k) / 120.0, MakeKey(values[k], kCubic, KFCURVE_TANGEANT_AUTO));
    KFCurve before;
    before.CopyFrom(curve, true);
    KFCurveFilterConstantKeyReducer filter;
    ASSERT_TRUE(filter.Apply(curve));
    ASSERT_LT(curve.KeyGetCount(), 8);
    for (int q = 41 * 8; q <= 48 * 8; ++q)
        EXPECT_NEAR(curve.Evaluate(Sec(q / 960.0)), before.Evaluate(Sec(q / 960.0)), 1e-12) << q << "/960 s";
}

// Keys of one value that all arrive and leave with one slope other than 0 shape a wave, not a flat
// run: 0 at 0, 1, 2 and 3 s, each with 1 a second on both sides (a motion keyed once a cycle), plays
// 0.09375 at 0.25 s and -0.09375 at 0.75 s, where one segment from 0 s to 3 s with the same slopes
// would play 0.28125, and no key at all 0. The keys stay, two such keys alike. A run whose slope
// moves it by no more than the value tolerance is still one: 0, 0.0001, 0.0002 and 0.0003 a
// thirtieth of a second apart, each with 0.003 a second, under tolerances of 0.0005, keeps its end
// keys only and plays the same line.
TEST(KFCurveFilterConstantKeyReducerCurve, KeysOfOneValueOnASlopeAreNoFlatRun) {
    for (const int count : {4, 2}) {
        for (const bool keepEnds : {true, false}) {
            SCOPED_TRACE(::testing::Message() << count << " keys" << (keepEnds ? ", end keys kept" : ""));
            KFCurve curve;
            for (int k = 0; k < count; ++k) Add(curve, k, MakeKey(0, kCubic, kUser, 1.0f, 1.0f));
            ASSERT_NEAR(curve.Evaluate(Sec(0.25)), 0.09375, 1e-6);
            ASSERT_NEAR(curve.Evaluate(Sec(0.75)), -0.09375, 1e-6);
            KFCurveFilterConstantKeyReducer filter;
            filter.SetKeepFirstAndLastKeys(keepEnds);
            EXPECT_FALSE(filter.Apply(curve));
            EXPECT_EQ(curve.KeyGetCount(), count);
            EXPECT_NEAR(curve.Evaluate(Sec(0.75)), -0.09375, 1e-6);
        }
    }
    KFCurve drift;
    for (int k = 0; k < 4; ++k) Add(drift, k / 30.0, MakeKey(k * 0.0001f, kCubic, kUser, 0.003f, 0.003f));
    KFCurveFilterConstantKeyReducer filter;
    filter.SetValueTolerance(0.0005);
    filter.SetDerivativeTolerance(0.0005);
    filter.SetKeepFirstAndLastKeys(true);
    EXPECT_TRUE(filter.Apply(drift));
    EXPECT_EQ(Times(drift), Secs({0, 0.1}));
    for (int k = 0; k <= 6; ++k) EXPECT_NEAR(drift.Evaluate(Sec(k / 60.0)), k * 0.00005, 1e-8) << k << "/60 s";
}

// A flat stretch of 5 from 0 to 2 s, starting at a key of every kind and ending at a key of every kind
// that leaves on a slope of its own, before 10 at 3 s and 0 at 4 s. The key at 1 s goes where the key
// at 2 s, reached from the key at 0 s, still arrives flat and leaves as it did; a key whose removal
// would change that stays. Once, after a TCB key, the key at 2 s (broken) arrived by the TCB key's
// parameters with 2.5 a second, half the slope after it, and 1.5 s played 4.297, not 5.
TEST(KFCurveFilterConstantKeyReducerCurve, AFlatStretchAfterAKeyOfAnyKindPlaysAsItDid) {
    const struct {
        const char* name;
        KFCurveKey key;
        bool goes;  // whether the key after it holds the slope arriving at a key past the stretch
    } firsts[] = {
        {"hold", MakeKey(5, kConstant, 0), true},
        {"linear", MakeKey(5, kLinear, 0), true},
        {"user", MakeKey(5, kCubic, kUser), true},
        {"user, broken", MakeKey(5, kCubic, kUserBreak), true},
        {"automatic", MakeKey(5, kCubic, kAuto), true},
        {"automatic, broken", MakeKey(5, kCubic, KFCURVE_TANGEANT_AUTO_BREAK), true},
        {"TCB", fcurvetest::TcbKey(5, 0.0f, 0.0f, 0.0f), false},
        {"TCB, tense", fcurvetest::TcbKey(5, 0.5f, -0.5f, 0.5f), false},
    };
    // Whether the key at 1 s goes beside each last key: a TCB key arrives on the slopes about it (5
    // from a flat stretch: no run), a hold after anything arrives flat, the others as the key before
    // them has it.
    enum Goes { kNever, kAfterAnyKey, kAfterAStoredSlope };
    const struct {
        const char* name;
        KFCurveKey key;
        float right;  // set apart, on a user key
        Goes goes;
    } lasts[] = {
        {"user, broken", MakeKey(5, kCubic, kUserBreak, 30.0f), 0.0f, kAfterAStoredSlope},
        {"user leaving apart", MakeKey(5, kCubic, kUser), 30.0f, kAfterAStoredSlope},
        {"linear", MakeKey(5, kLinear, 0), 0.0f, kAfterAStoredSlope},
        {"hold", MakeKey(5, kConstant, 0), 0.0f, kAfterAnyKey},
        {"TCB", fcurvetest::TcbKey(5, 0.0f, 0.0f, 0.0f), 0.0f, kNever},
    };
    for (const auto& first : firsts) {
        for (const auto& last : lasts) {
            SCOPED_TRACE(::testing::Message() << "from a key " << first.name << " to a key " << last.name);
            KFCurve curve;
            Add(curve, 0, first.key);
            Add(curve, 1, MakeKey(5));
            Add(curve, 2, last.key);
            Add(curve, 3, MakeKey(10));
            Add(curve, 4, MakeKey(0));
            if (last.right != 0.0f) curve.KeySetRightDerivative(2, last.right);
            KFCurve before;
            before.CopyFrom(curve);
            KFCurveFilterConstantKeyReducer filter;
            const bool changed = filter.Apply(curve);
            const bool goes = last.goes == kAfterAnyKey || (last.goes == kAfterAStoredSlope && first.goes);
            EXPECT_EQ(changed, goes);
            EXPECT_EQ(curve.KeyGetCount(), goes ? 4 : 5);
            EXPECT_TRUE(PlaysAlike(before, curve, 4.0));
        }
    }
}

// Where the run's ends cannot meet, a key beside one stays: 5 from 0 to 3 s, then 10 at 4 s and 0 at
// 5 s. After a TCB key the key after it stays, so that the key ending the run keeps its predecessor;
// before a TCB key reached from a hold (which makes it arrive flat) the hold stays.
TEST(KFCurveFilterConstantKeyReducerCurve, AKeyBesideARunsEndStaysWhereTheEndsCannotMeet) {
    const struct {
        const char* name;
        KFCurveKey keys[4];
        std::vector<KTime> remaining;
    } cases[] = {
        {"after a TCB key",
         {fcurvetest::TcbKey(5, 0, 0, 0), MakeKey(5), MakeKey(5), MakeKey(5, kCubic, kUserBreak, 30.0f)},
         Secs({0, 1, 3, 4, 5})},
        {"before a TCB key after a hold",
         {MakeKey(5), MakeKey(5), MakeKey(5, kConstant, 0), fcurvetest::TcbKey(5, 0, 0, 0)},
         Secs({0, 2, 3, 4, 5})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KFCurve curve;
        for (int k = 0; k < 4; ++k) Add(curve, k, c.keys[k]);
        Add(curve, 4, MakeKey(10));
        Add(curve, 5, MakeKey(0));
        KFCurve before;
        before.CopyFrom(curve);
        KFCurveFilterConstantKeyReducer filter;
        EXPECT_TRUE(filter.Apply(curve));
        EXPECT_EQ(Times(curve), c.remaining);
        EXPECT_TRUE(PlaysAlike(before, curve, 5.0));
    }
}

// ---- Tree form: thresholds by channel -----------------------------------------

// X, Y, Z whose curves wander by 0.0002 around 0.
KFCurveNode* Wandering(const char* name) {
    KFCurveNode* node = KFCurveNodeCreate(name);
    for (const char* child : {"X", "Y", "Z"})
        FlatKeys(*node->FindOrCreate(child)->FCurveGet(), {0, 0, 0.0002f, 0.0001f, 0, 0});
    return node;
}

TEST(KFCurveFilterConstantKeyReducerTree, EachChannelChoosesTheThresholdOfItsName) {
    NodePtr rotation(Wandering("Lcl Rotation")), translation(Wandering("T"));
    KFCurveFilterConstantKeyReducer filter;
    EXPECT_TRUE(filter.Apply(*rotation, true));
    EXPECT_TRUE(filter.Apply(*translation, true));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(C(rotation, c).KeyGetCount(), 0) << "all within 0.0005 of each other";
        EXPECT_EQ(C(translation, c).KeyGetCount(), 6) << "no run of more than two keys";
    }
    EXPECT_EQ(filter.GetValueTolerance(), 5e-13);  // the chosen thresholds do not stay

    // Under a parent each channel still chooses its own, not the parent's default.
    NodePtr root(KFCurveNodeCreate("Transform"));
    root->Add(Wandering("T"));
    root->Add(Wandering("R"));
    filter.SetDefaultThreshold(0.01);
    filter.SetTranslationThreshold(1e-6);
    EXPECT_TRUE(filter.Apply(*root, true));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(C(*root->Get(0), c).KeyGetCount(), 6);
        EXPECT_EQ(C(*root->Get(1), c).KeyGetCount(), 0);
    }
}

// ---- Against one deletion per run ----------------------------------------------

// Deletes keys first to last; the key after them is reached with the slope it was reached with and
// keeps its right side: the slope put back, unless the parameter found for it among its new neighbours
// gives one further off than the parameter it had (an unbroken user key holds it as set, or cannot).
void DeleteKeepingTheSlopes(KFCurve& curve, int first, int last) {
    const float left = curve.KeyGetLeftDerivative(last + 1);
    curve.Delete(first, last);
    const KFCurveKey* key = curve.KeyGetPtr(first);
    if (key->GetInterpolation() == kCubic && key->GetTangeantMode() == kUser) return;
    const KFCurveTangeantInfo had = curve.KeyGetLeftDerivativeInfo(first);
    const float played = curve.KeyGetLeftDerivative(first);
    curve.KeySetLeftDerivative(first, left);
    if (std::fabs(curve.KeyGetLeftDerivative(first) - double(left)) > std::fabs(played - double(left)))
        curve.KeySetLeftDerivativeInfo(first, had);
}

// Whether trial, curve without the keys between a and b, plays as the tolerances allow. Where a or b is
// a cubic key neither user nor user-break and one of their slopes changes, the segments ending at a,
// from a to b and starting at b are compared, at seven times each: within twice the value tolerance,
// the derivative tolerance over the segment's seconds and the floats' rounding.
bool PlaysAsItDid(KFCurve& curve, KFCurve& trial, int a, int b, double dTol, double vTol) {
    const auto stored = [&](int k) {
        const KFCurveKey* key = curve.KeyGetPtr(k);
        return key->GetInterpolation() != kCubic || key->GetTangeantMode() == kUser ||
               key->GetTangeantMode() == kUserBreak;
    };
    if (stored(a) && stored(b)) return true;
    const int bInTrial = a + 1;
    using fcurvetest::core::Derivatives;
    if (Derivatives(curve, a) == Derivatives(trial, a) && Derivatives(curve, b) == Derivatives(trial, bInTrial))
        return true;
    for (const auto& [from, to] : {std::make_pair(a - 1, a), std::make_pair(a, b), std::make_pair(b, b + 1)}) {
        if (from < 0 || to >= curve.KeyGetCount()) continue;
        const KTime t0 = curve.KeyGetPtr(from)->GetTime(), t1 = curve.KeyGetPtr(to)->GetTime();
        double largest = 0.0, worst = 0.0;
        for (int j = 1; j < 8; ++j) {
            const KTime t = t0 + KTime((t1 - t0).Get() / 8 * j);
            const double was = curve.Evaluate(t), is = trial.Evaluate(t);
            largest = std::max({largest, std::fabs(was), std::fabs(is)});
            worst = std::max(worst, std::fabs(is - was));
        }
        if (!(worst <= 2.0 * vTol + dTol * (t1 - t0).GetSecondDouble() + 8.0 * FLT_EPSILON * largest)) return false;
    }
    return true;
}

// The reduction as plain successive deletions: the behaviour the filter must
// reproduce without their cost.
bool ReduceByDeletions(KFCurve& curve, KFCurveFilterConstantKeyReducer& options, int startKey, int stopKey) {
    const double dTol = options.GetDerivativeTolerance();
    const double vTol = options.GetValueTolerance();
    auto within = [](double x, double c, double t) { return x >= c - t && x <= c + t; };
    const int s = startKey;
    int i = std::min(stopKey, curve.KeyGetCount() - 1);
    bool changed = false;
    for (;;) {
        const double v = curve.KeyGetPtr(i)->GetValue();
        const double l = curve.KeyGetLeftDerivative(i);
        int n = 1;
        int k = s - 1;
        for (int j = i - 1; j >= s; --j) {
            const KFCurveKey* key = curve.KeyGetPtr(j);
            if ((key->GetInterpolation() != kLinear && !within(curve.KeyGetRightDerivative(j), l, dTol)) ||
                !within(key->GetValue(), v, vTol)) {
                k = j;
                break;
            }
            ++n;
            if (j > 0 && curve.KeyGetPtr(j - 1)->GetInterpolation() != kLinear &&
                !within(curve.KeyGetLeftDerivative(j), l, dTol)) {
                k = j;
                break;
            }
        }
        // A run whose slope moves it by more than the value tolerance is a wave: it stays.
        const auto flat = [&](int first, int last, double slope) {
            return within(slope * (curve.KeyGetPtr(last)->GetTime() - curve.KeyGetPtr(first)->GetTime()).GetSecondDouble(),
                          0.0, vTol);
        };
        if (n > 2 && flat(i - n + 1, i, l)) {
            if (n == curve.KeyGetCount() && !options.GetKeepFirstAndLastKeys()) {
                if (options.GetKeepOneKey()) {
                    curve.Delete(1, curve.KeyGetCount() - 1);
                } else {
                    const float first = curve.KeyGetPtr(0)->GetValue();
                    curve.KeyClear();
                    curve.SetValue(first);
                }
            } else {
                // Where that changes what plays, the key after the run's first or the one before its
                // last stays, or both, or every key.
                const int first = i - n + 1;
                for (const auto& [a, b] : {std::make_pair(first, i), std::make_pair(first + 1, i),
                                           std::make_pair(first, i - 1), std::make_pair(first + 1, i - 1)}) {
                    if (a + 1 >= b) continue;
                    KFCurve trial;
                    trial.CopyFrom(curve);
                    DeleteKeepingTheSlopes(trial, a + 1, b - 1);
                    if (PlaysAsItDid(curve, trial, a, b, dTol, vTol)) {
                        curve.CopyFrom(trial);
                        changed = true;
                        break;
                    }
                }
            }
        }
        if (k <= s) break;
        i = k;
    }
    if (options.GetKeepFirstAndLastKeys()) return changed;
    auto inSpan = [&](int index) {
        return curve.KeyGetPtr(index)->GetTime() >= options.GetStartTime() &&
               curve.KeyGetPtr(index)->GetTime() <= options.GetStopTime();
    };
    if (curve.KeyGetCount() == 1 && !options.GetKeepOneKey() && inSpan(0)) {
        curve.SetValue(curve.KeyGetPtr(0)->GetValue());
        curve.KeyClear();
        return true;
    }
    if (curve.KeyGetCount() != 2) return changed;
    const float v0 = curve.KeyGetPtr(0)->GetValue();
    const double l0 = curve.KeyGetLeftDerivative(0);
    const double span = (curve.KeyGetPtr(1)->GetTime() - curve.KeyGetPtr(0)->GetTime()).GetSecondDouble();
    if (!within(v0, curve.KeyGetPtr(1)->GetValue(), vTol) || !within(curve.KeyGetRightDerivative(0), l0, dTol) ||
        !within(curve.KeyGetLeftDerivative(1), l0, dTol) || !within(curve.KeyGetRightDerivative(1), l0, dTol) ||
        !within(l0 * span, 0.0, vTol))
        return changed;
    int budget = options.GetKeepOneKey() ? 1 : 2;
    if (inSpan(1)) {
        curve.KeyRemove(1);
        --budget;
        changed = true;
    }
    if (budget > 0 && inSpan(0)) {
        curve.KeyRemove(0);
        changed = true;
    }
    if (curve.KeyGetCount() == 0) {
        curve.KeyClear();
        curve.SetValue(v0);
    }
    return changed;
}

// Up to 150 keys of every kind in flat runs, at frames a little apart.
std::vector<std::unique_ptr<KFCurve>> RunsOfKeys(std::mt19937& rng) {
    std::vector<std::unique_ptr<KFCurve>> curves;
    curves.push_back(std::make_unique<KFCurve>());
    KFCurve& curve = *curves.back();
    const int n = 2 + static_cast<int>(rng() % 150);
    float value = 0.0f;
    for (int k = 0; k < n; ++k) {
        if (rng() % 10 < 3) value = static_cast<float>(rng() % 3) * 0.5f;
        const float slopes[] = {0.0f, 0.0f, 0.0f, 0.5f};
        KFCurveKey key = RandomKey(rng, value, slopes[rng() % 4]);
        const int index = curve.KeyAppendFast(KTime(k * (kSecond / 24) + static_cast<kLongLong>(rng() % 1000)), 0);
        key.SetTime(curve.KeyGetPtr(index)->GetTime());
        *curve.KeyGetPtr(index) = key;
    }
    return curves;
}

class ReducerAgainstDeletions : public ::testing::TestWithParam<int> {};

TEST_P(ReducerAgainstDeletions, SameKeysByteForByte) {
    AgainstReference(static_cast<unsigned>(GetParam()), 40, RunsOfKeys,
                     [](std::mt19937& rng, std::vector<KFCurve*>& actual, std::vector<KFCurve*>& expected) {
                         KFCurve& curve = *actual[0];
                         const int n = curve.KeyGetCount();
                         KFCurveFilterConstantKeyReducer filter;
                         const double tolerances[] = {5e-13, 0.01, 0.6};
                         filter.SetValueTolerance(tolerances[rng() % 3]);
                         filter.SetDerivativeTolerance(tolerances[rng() % 3]);
                         filter.SetKeepFirstAndLastKeys(rng() % 4 == 0);
                         filter.SetKeepOneKey(rng() % 4 == 0);
                         if (rng() % 2) filter.SetStartTime(curve.KeyGetPtr(static_cast<int>(rng() % n))->GetTime());
                         if (rng() % 2)
                             filter.SetStopTime(curve.KeyGetPtr(static_cast<int>(rng() % n))->GetTime() + KTime(7));
                         const bool changed = ReduceByDeletions(*expected[0], filter, filter.GetStartKey(*expected[0]),
                                                                filter.GetStopKey(*expected[0]));
                         EXPECT_EQ(filter.Apply(curve), changed);
                     });
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReducerAgainstDeletions, ::testing::Range(1, 7),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
