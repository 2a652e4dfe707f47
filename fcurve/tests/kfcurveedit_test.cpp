#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fcurve/tests/fcurve_test_support.h"

using namespace fcurvetest;
using namespace fcurvetest::core;

namespace {

// Curves of one kind of key, for the insertion that must not change the shape.
struct ShapeCase {
    const char* name;
    unsigned int interpolation;
    unsigned int mode;
    float spread;  // of the random tangents or auto parameters
    bool weighted;
    double tolerance;  // relative; weights are stored in steps of 1/9999
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class KFCurveInsertShape : public ::testing::TestWithParam<ShapeCase> {};

// Keys at the given times with values first + step x index and broken user
// tangents: right 0.5, next-left nextLeft + index.
void FillBroken(KFCurve& curve, const std::vector<double>& times, float first, float step, float nextLeft) {
    for (std::size_t i = 0; i < times.size(); ++i)
        Add(curve, times[i], MakeKey(first + step * i, kCubic, KFCURVE_TANGEANT_USER_BREAK, 0.5f, nextLeft + i));
}

class KFCurveMoveTest : public ::testing::Test {
protected:
    // Keys at 0 .. 5 s; each key's incoming tangent is 10 + its index.
    void SetUp() override {
        for (int i = 0; i < 6; ++i)
            Add(curve, i, MakeKey(float(i), kCubic, KFCURVE_TANGEANT_USER_BREAK, -1.0f - i, 11.0f + i));
    }
    float IncomingAt(double seconds) {
        for (int i = 0; i < curve.KeyGetCount(); ++i)
            if (curve.KeyGetPtr(i)->GetTime() == Sec(seconds)) return curve.KeyGetLeftDerivative(i);
        ADD_FAILURE() << "no key at " << seconds;
        return 0.0f;
    }
    KFCurve curve;
};

}  // namespace

TEST_P(KFCurveInsertShape, KeyInsertLeavesTheSamplesAsTheyWere) {
    const ShapeCase& c = GetParam();
    std::mt19937 random(21);
    auto pick = [&random](int n, float step, float from) { return static_cast<float>(random() % n) * step + from; };
    KFCurve curve;
    double end = 0.0;
    for (int k = 0; k < 12; ++k) {
        const float value = pick(200, 0.1f, -10.0f);
        const unsigned int mode = c.interpolation == kConstant ? (random() % 2 ? KFCURVE_CONSTANT_NEXT : 0u) : c.mode;
        const float d0 = pick(21, c.spread / 10, -c.spread);
        const float d1 = pick(21, c.spread / 10, -c.spread);
        const unsigned int weights = c.weighted ? static_cast<unsigned int>(random() % 4) << 24 : 0u;
        const float w0 = pick(7, 0.1f, 0.1f);
        const float w1 = pick(7, 0.1f, 0.1f);
        end += 0.2 + (random() % 10) * 0.1;
        Add(curve, end, MakeKey(value, c.interpolation, mode, d0, d1, weights, w0, w1));
    }
    const std::vector<float> before = Sample(curve, -1.0, end + 1.0, 1500);
    std::vector<double> times = {-0.5, end + 0.5};
    for (int k = 0; k < 12; ++k) times.push_back((random() % 10000) * end / 10000.0);
    for (double t : times) {
        const int index = curve.KeyInsert(Sec(t));
        ASSERT_GE(index, 0);
        EXPECT_EQ(curve.KeyGetPtr(index)->GetTime(), Sec(t)) << "the answer names the key at the time";
    }
    EXPECT_TRUE(KeysOrdered(curve));
    EXPECT_TRUE(AllNear(before, Sample(curve, -1.0, end + 1.0, 1500), c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KFCurveInsertShape,
    ::testing::Values(ShapeCase{"Constant", kConstant, 0, 0, false, 1e-6},
                      ShapeCase{"Linear", kLinear, 0, 0, false, 1e-5},
                      ShapeCase{"User", kCubic, KFCURVE_TANGEANT_USER, 4, false, 1e-5},
                      ShapeCase{"UserBreak", kCubic, KFCURVE_TANGEANT_USER_BREAK, 4, false, 1e-5},
                      ShapeCase{"Auto", kCubic, KFCURVE_TANGEANT_AUTO, 0, false, 1e-4},
                      ShapeCase{"AutoParameters", kCubic, KFCURVE_TANGEANT_AUTO, 90, false, 1e-4},
                      ShapeCase{"AutoBreak", kCubic, KFCURVE_TANGEANT_AUTO_BREAK, 60, false, 1e-4},
                      ShapeCase{"Weighted", kCubic, KFCURVE_TANGEANT_USER_BREAK, 4, true, 2e-3}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(KFCurveMoveTest, AMoveInsideTheGapStaysInPlaceAndOntoAKeyLandsOneToleranceLater) {
    // {key, to, answer}
    const double moves[][3] = {{2, 2.5, 2}, {0, -3, 0}, {5, 50, 5}, {6, 1, -1}, {-1, 1, -1}};
    for (const auto& m : moves) EXPECT_EQ(curve.KeyMove(int(m[0]), Sec(m[1])), int(m[2])) << m[0];
    EXPECT_EQ(KeyTimes(curve), (std::vector<double>{-3, 1, 2.5, 3, 4, 50}));
    // Onto key 3: the moved key and the keys after its old and new places keep their incoming tangents.
    const float movedIncoming = IncomingAt(1.0);
    const float afterOld = IncomingAt(2.5);
    const float afterNew = IncomingAt(4.0);
    ASSERT_EQ(curve.KeyMove(1, Sec(3.0)), 3);
    EXPECT_EQ(curve.KeyGetPtr(3)->GetTime(), Sec(3.0) + Sec(0.00001));
    EXPECT_EQ(KeyValues(curve), (std::vector<float>{0, 2, 3, 1, 4, 5}));
    EXPECT_EQ(curve.KeyGetLeftDerivative(3), movedIncoming);
    EXPECT_EQ(IncomingAt(2.5), afterOld);
    EXPECT_EQ(IncomingAt(4.0), afterNew);
}

TEST_F(KFCurveMoveTest, MovingSelectedKeysKeepsTheIncomingTangentsAndIsHeardOnce) {
    EventLog log;
    curve.CallbackRegister(&EventLog::Record, &log);
    for (int i : {2, 3}) curve.KeyGetPtr(i)->SetSelected(true);
    // By 1.5 s and +10: the key at 3 s passes the key at 4 s and changes place;
    // the key at 2 s, moved after it, stays in its gap.
    EXPECT_EQ(curve.KeyMoveOf(true, Sec(1.5), 10.0f), 0);
    EXPECT_EQ(KeyTimes(curve), (std::vector<double>{0, 1, 3.5, 4, 4.5, 5}));
    EXPECT_EQ(KeyValues(curve), (std::vector<float>{0, 1, 12, 4, 13, 5}));
    std::vector<float> incoming;
    for (double t : {3.5, 4.0, 4.5, 5.0}) incoming.push_back(IncomingAt(t));
    EXPECT_EQ(incoming, (std::vector<float>{12, 14, 13, 15}));
    EXPECT_EQ(log.Single(), (std::vector<int>{KFCURVEEVENT_KEY, 2, 3, 2}));

    // Every key, earlier: times and values shift together, the order kept.
    log.events.clear();
    curve.KeyMoveOf(false, Sec(-1.0), -1.0f);
    EXPECT_EQ(KeyTimes(curve), (std::vector<double>{-1, 0, 2.5, 3, 3.5, 4}));
    EXPECT_EQ(KeyValues(curve), (std::vector<float>{-1, 0, 11, 3, 12, 4}));
    EXPECT_EQ(log.Single(), (std::vector<int>{KFCURVEEVENT_KEY, 0, 5, 2}));
    curve.CallbackUnregister(&EventLog::Record, &log);

    // Without keys the default value moves, unless only a selection is asked for.
    KFCurve empty;
    empty.KeyMoveOf(true, Sec(1.0), 2.0f);
    EXPECT_EQ(empty.GetValue(), 0.0f);
    empty.SetSelected(true);
    empty.KeyMoveOf(true, Sec(1.0), 2.0f);
    EXPECT_EQ(empty.GetValue(), 2.0f);
}

TEST(KFCurveInsertTest, MergingKeepsTheIncomingTangentsAroundTheNewKeys) {
    KFCurve curve, source;
    FillBroken(curve, {0, 1, 2, 3, 4, 5}, 0, 1, 10);
    FillBroken(source, {0, 0.5, 1}, -1, 0, 20);
    const float into3 = curve.KeyGetLeftDerivative(3);
    const float into4 = curve.KeyGetLeftDerivative(4);
    curve.Insert(&source, Sec(2.25), 99.0f);
    EXPECT_EQ(KeyTimes(curve), (std::vector<double>{0, 1, 2, 2.25, 2.75, 3, 3.25, 4, 5}));
    // The seam, the source's own incoming tangents and the kept keys' incoming tangents.
    std::vector<float> incoming;
    for (int i = 3; i < 8; ++i) incoming.push_back(curve.KeyGetLeftDerivative(i));
    EXPECT_EQ(incoming, (std::vector<float>{99, 20, into3, 21, into4}));
}

TEST(KFCurveInsertTest, ACurveInsertsItselfAndKeysBeyondTheTimeLineStayOut) {
    KFCurve curve;
    for (int i = 0; i < 3; ++i) Add(curve, i, MakeKey(float(i)));
    curve.Insert(&curve, Sec(10.0));
    EXPECT_EQ(KeyTimes(curve), (std::vector<double>{0, 1, 2, 10, 11, 12}));
    KFCurve late;
    Add(late, 0.0, MakeKey(0.0f));
    late.Insert(&curve, KTime(LLONG_MAX - 5));  // only the first source key fits
    ASSERT_EQ(late.KeyGetCount(), 2);
    EXPECT_EQ(late.KeyGetPtr(1)->GetTime(), KTime(LLONG_MAX - 5));
    KFCurve none;
    curve.Insert(&none, Sec(1.0));
    curve.Insert(nullptr, Sec(1.0));
    EXPECT_EQ(curve.KeyGetCount(), 6);
}

namespace {

// A curve of broken user keys whose every segment is weighted, drawn at random: 3 to 6 segments of
// 0.05 to 5 s, values within 10 either way, slopes of 0 or 0.01 to 1e3 a second either way, and
// weights of every order of magnitude from one step to most.
void RandomWeightedCurve(KFCurve& curve, std::mt19937_64& random, double most) {
    const auto unit = [&random] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
    const auto slope = [&] {
        return random() % 5 == 0 ? 0.0f : (random() % 2 ? 1.0f : -1.0f) * static_cast<float>(std::pow(10.0, 5 * unit() - 2));
    };
    const auto weight = [&] {
        return static_cast<float>(std::min(std::pow(10.0, 4 * unit()) / KFCURVE_WEIGHT_DIVIDER, most));
    };
    const int segments = 3 + static_cast<int>(random() % 4);
    double at = 0.0;
    for (int i = 0; i <= segments; ++i) {
        const float value = static_cast<float>(20 * unit() - 10);
        Add(curve, at,
            i < segments ? MakeKey(value, kCubic, KFCURVE_TANGEANT_USER_BREAK, slope(), slope(), KFCURVE_WEIGHTED_ALL,
                                   weight(), weight())
                         : MakeKey(value, kCubic, KFCURVE_TANGEANT_USER_BREAK));
        at += 0.05 + 5 * unit();
    }
}

// What segment i holds and plays, to be compared bit for bit: its first key's whole record (the
// segment's slots: both sides' slopes, weights and velocities), the second key's time, value and kind,
// both sides' weights and slopes as read, and its values at 16 times within.
std::vector<double> Played(KFCurve& curve, int i) {
    const KFCurveKey* first = curve.KeyGetPtr(i);
    const KFCurveKey* second = curve.KeyGetPtr(i + 1);
    const KTime t0 = first->GetTime(), t1 = second->GetTime();
    std::uint32_t words[sizeof(KFCurveKey) / 4];
    std::memcpy(words, first, sizeof words);
    std::vector<double> played(std::begin(words), std::end(words));
    played.insert(played.end(), {static_cast<double>(t1.Get()), second->GetValue(),
                                 double(second->GetInterpolation() | second->GetTangeantMode()),
                                 curve.KeyGetRightTangeantWeight(i), curve.KeyGetRightDerivative(i),
                                 curve.KeyGetLeftTangeantWeight(i + 1), curve.KeyGetLeftDerivative(i + 1)});
    for (int k = 1; k <= 16; ++k) played.push_back(curve.Evaluate(KTime(t0.Get() + (t1.Get() - t0.Get()) / 17 * k)));
    return played;
}

std::map<std::pair<kLongLong, kLongLong>, std::vector<double>> SegmentsByTimes(KFCurve& curve) {
    std::map<std::pair<kLongLong, kLongLong>, std::vector<double>> segments;
    for (int i = 0; i + 1 < curve.KeyGetCount(); ++i)
        segments[{curve.KeyGetPtr(i)->GetTime().Get(), curve.KeyGetPtr(i + 1)->GetTime().Get()}] = Played(curve, i);
    return segments;
}

}  // namespace

// Inserts, removes and moves, ten in a row on random curves of weighted segments: every segment
// that neither holds the time a key lands on nor ends at a key that leaves or moves plays as it did,
// bit for bit (a weight read back and set again used to lose a step, half the time).
TEST(KFCurveWeightedEditTest, EditsLeaveTheSegmentsTheyDoNotTouchBitForBit) {
    std::mt19937_64 random(187);
    const auto unit = [&random] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
    int kept[3] = {};
    for (int n = 0; n < 60; ++n) {
        KFCurve curve;
        RandomWeightedCurve(curve, random, 0.99);
        for (int edit = 0; edit < 10; ++edit) {
            const auto before = SegmentsByTimes(curve);
            const int count = curve.KeyGetCount();
            const kLongLong first = curve.KeyGetPtr(0)->GetTime().Get();
            const kLongLong last = curve.KeyGetPtr(count - 1)->GetTime().Get();
            const KTime somewhere(first + static_cast<kLongLong>((last - first) * unit()));
            const int kind = static_cast<int>(random() % 3);
            const int key = static_cast<int>(random() % count);
            const kLongLong left = curve.KeyGetPtr(key)->GetTime().Get();
            // Segments ending at these times, or holding the one given, change.
            kLongLong ends = left, holds = LLONG_MIN;
            SCOPED_TRACE("curve " + std::to_string(n) + ", edit " + std::to_string(edit) + ", kind " +
                         std::to_string(kind));
            if (kind == 0) {
                ASSERT_GE(curve.KeyInsert(somewhere), 0);
                ends = LLONG_MIN, holds = somewhere.Get();
            } else if (kind == 1 && count > 3) {
                ASSERT_EQ(curve.KeyRemove(key), 0);
            } else {
                ASSERT_GE(curve.KeyMove(key, somewhere), 0);
                holds = somewhere.Get();
            }
            const auto after = SegmentsByTimes(curve);
            for (const auto& [times, played] : before) {
                if (times.first == ends || times.second == ends) continue;
                if (times.first <= holds && holds <= times.second) continue;
                const auto found = after.find(times);
                ASSERT_NE(found, after.end()) << "a segment from " << times.first << " went";
                EXPECT_EQ(found->second, played) << "the segment from " << times.first;
                ++kept[kind];
            }
        }
    }
    for (const int k : kept) EXPECT_GT(k, 300);
}

// Ten keys inserted in a row on random curves of weighted segments, weights to 0.5: each segment the
// curve had, played exactly, is still played within the bound KeyInsert gives (each insert beside a
// segment used to shorten its handles by a step, half the time: up to a third of its range).
TEST(KFCurveWeightedEditTest, TenInsertsInARowPlayTheCurveThatWas) {
    std::mt19937_64 random(1871);
    const auto unit = [&random] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
    for (int n = 0; n < 40; ++n) {
        KFCurve curve;
        RandomWeightedCurve(curve, random, 0.5);
        std::vector<WeightedSegment> was;
        for (int i = 0; i + 1 < curve.KeyGetCount(); ++i) was.emplace_back(curve, i);
        const kLongLong first = was.front().t0, last = was.back().t1;
        for (int k = 0; k < 10; ++k) ASSERT_GE(curve.KeyInsert(KTime(first + static_cast<kLongLong>((last - first) * unit()))), 0);
        for (std::size_t i = 0; i < was.size(); ++i)
            EXPECT_LE(WorstOffTheSegment(curve, was[i]), kInsertBound) << "curve " << n << ", segment " << i;
    }
}

// Whatever step a weight holds, it stays: a key moved past its neighbour keeps its incoming weight,
// as do the keys after its old and new places, and keys merged from another curve keep theirs.
TEST(KFCurveWeightedEditTest, MovesAndMergesKeepTheIncomingWeightsAtEveryStep) {
    int moved = 0, merged = 0;
    for (int steps = 1; steps <= 9899; ++steps) {
        const float weight = static_cast<float>((steps + 0.5) / KFCURVE_WEIGHT_DIVIDER);
        KFCurve curve, source;
        for (int i = 0; i < 5; ++i) {
            const KFCurveKey key = MakeKey(float(i), kCubic, KFCURVE_TANGEANT_USER_BREAK, 1.0f, -1.0f,
                                           KFCURVE_WEIGHTED_ALL, weight, weight);
            Add(curve, i, key);
            Add(source, i, key);
        }
        const float held = curve.KeyGetLeftTangeantWeight(1);
        // The key at 1 s to 3.5 s: the keys at 2 and 4 s follow its old and new places.
        ASSERT_EQ(curve.KeyMove(1, Sec(3.5)), 3);
        moved += curve.KeyGetLeftTangeantWeight(1) == held && curve.KeyGetLeftTangeantWeight(3) == held &&
                 curve.KeyGetLeftTangeantWeight(4) == held;
        // Between keys at 0 and 100 s, the source's keys at 10 to 14 s.
        KFCurve target;
        Add(target, 0, MakeKey(0.0f));
        Add(target, 100, MakeKey(0.0f));
        target.Insert(&source, Sec(10.0));
        bool kept = target.KeyGetCount() == 7;
        for (int i = 2; kept && i <= 5; ++i) kept = target.KeyGetLeftTangeantWeight(i) == held;
        merged += kept;
    }
    EXPECT_EQ(moved, 9899);
    EXPECT_EQ(merged, 9899);
}

namespace {

// Keys at 0 to 6 s, user keys but for the key at 2 s, of the kind named. Every user key has one slope
// on both sides but the key at 3 s, which arrives as its predecessor gives (0 after a hold, the
// line's slope after a linear key, its own right slope after a TCB key) and leaves with 5
// (KeySetRightDerivative).
struct Beside {
    const char* name;
    KFCurveKey key;
};

void BuildBeside(KFCurve& curve, const KFCurveKey& beside) {
    const float values[] = {0, 1, 3, 2, 4, 3, 5};
    const float slopes[] = {1, -1, 0, 0.5f, 2, -2, 1};
    for (int k = 0; k < 7; ++k) {
        KFCurveKey key = MakeKey(values[k], kCubic, KFCURVE_TANGEANT_USER, slopes[k], k < 6 ? slopes[k + 1] : 0.0f);
        if (k == 2) {
            key = beside;
            key.SetValue(values[k]);
            if (key.GetInterpolation() != kCubic || key.GetTangeantMode() != KFCURVE_TANGEANT_TCB)
                key.SetDataDouble(KFCURVEKEY_NEXT_LEFT_DERIVATIVE, slopes[3]);
        }
        Add(curve, k, key);
    }
    curve.KeySetRightDerivative(3, 5.0f);
}

struct SideEdit {
    const char* name;
    std::vector<double> leaving;  // keys that leave or move: the segments ending at them change
    std::vector<double> landing;  // times keys land on: the segments holding them change
    bool playsAsBefore;           // everywhere (but beside a TCB or automatic key with a new neighbour)
    void (*apply)(KFCurve&);
};

// A curve of two user keys, 0.25 s apart, each arriving flat and leaving with 3 a second.
void MergeSource(KFCurve& source) {
    Add(source, 0.0, MakeKey(2.5f, kCubic, KFCURVE_TANGEANT_USER, 3.0f, 0.0f));
    Add(source, 0.25, MakeKey(2.0f, kCubic, KFCURVE_TANGEANT_USER, 3.0f, 0.0f));
}

const SideEdit kSideEdits[] = {
    {"Remove", {2}, {}, false, [](KFCurve& c) { c.KeyRemove(2); }},
    {"RemoveTheKeyBefore", {1}, {}, false, [](KFCurve& c) { c.KeyRemove(1); }},
    {"Delete", {1, 2}, {}, false, [](KFCurve& c) { c.Delete(1, 2); }},
    {"DeleteByTime", {2}, {}, false, [](KFCurve& c) { c.Delete(Sec(1.5), Sec(2.5)); }},
    {"MovePastTwoKeys", {2}, {5.5}, false, [](KFCurve& c) { c.KeyMove(2, Sec(5.5)); }},
    {"MoveSelectedPastAKey", {2}, {4.25}, false,
     [](KFCurve& c) {
         c.KeyGetPtr(2)->SetSelected(true);
         c.KeyMoveOf(true, Sec(2.25), 0.5f);
     }},
    {"InsertAfter", {}, {2.5}, true, [](KFCurve& c) { c.KeyInsert(Sec(2.5)); }},
    {"InsertBefore", {}, {1.5}, true, [](KFCurve& c) { c.KeyInsert(Sec(1.5)); }},
    {"KeyTheCandidateAfter", {}, {2.75}, true,
     [](KFCurve& c) {
         c.CandidateEvaluate(Sec(2.75));
         c.CandidateKey();
     }},
    {"KeyTheCandidateBefore", {}, {1.25}, true,
     [](KFCurve& c) {
         c.CandidateEvaluate(Sec(1.25));
         c.CandidateKey();
     }},
    {"Merge", {}, {2.25, 2.5}, false,
     [](KFCurve& c) {
         KFCurve source;
         MergeSource(source);
         c.Insert(&source, Sec(2.25));
     }},
    {"SidesGotAndSetAgain", {}, {}, true,
     [](KFCurve& c) {
         for (int k : {2, 3}) {
             c.KeySetLeftDerivative(k, c.KeyGetLeftDerivative(k));
             c.KeySetRightDerivative(k, c.KeyGetRightDerivative(k));
             c.KeySetLeftAuto(k, c.KeyGetLeftAuto(k));
             c.KeySetRightAuto(k, c.KeyGetRightAuto(k));
             c.KeySetLeftDerivativeInfo(k, KFCURVE_ToSetAgain(c.KeyGetLeftDerivativeInfo(k)));
             c.KeySetRightDerivativeInfo(k, KFCURVE_ToSetAgain(c.KeyGetRightDerivativeInfo(k)));
         }
     }},
};

// The times of the TCB and automatic keys whose neighbours are not the keys they were: their slopes
// follow them.
std::vector<kLongLong> FollowersWithNewNeighbours(const KFCurve& before, const KFCurve& after) {
    auto neighbours = [](const KFCurve& c, kLongLong t) {
        const int n = c.KeyGetCount();
        for (int i = 0; i < n; ++i)
            if (c.KeyGetPtr(i)->GetTime().Get() == t)
                return std::make_pair(i > 0 ? c.KeyGetPtr(i - 1)->GetTime().Get() : LLONG_MIN,
                                      i + 1 < n ? c.KeyGetPtr(i + 1)->GetTime().Get() : LLONG_MAX);
        return std::make_pair(LLONG_MIN, LLONG_MIN);
    };
    std::vector<kLongLong> times;
    for (int i = 0; i < before.KeyGetCount(); ++i) {
        const KFCurveKey* key = before.KeyGetPtr(i);
        const kLongLong t = key->GetTime().Get();
        const unsigned int mode = key->GetTangeantMode();
        if (key->GetInterpolation() == kCubic && (mode == KFCURVE_TANGEANT_TCB || (mode & KFCURVE_TANGEANT_AUTO)) &&
            neighbours(before, t) != neighbours(after, t))
            times.push_back(t);
    }
    return times;
}

}  // namespace

// Each edit beside a hold, a "next" hold, a linear key, a TCB key, an automatic key and a user key:
// every segment the edit does not reach holds and plays as it did, bit for bit, and an insert plays
// the curve that was.
// The key after an edited one keeps the right slope it had (5) when its left slope is set again:
// once, removing a hold at 2 s made the key at 3 s leave flat, as it arrived, and 3.5 s play 2.75
// where it played 3.375. A candidate keyed with the default arguments takes the kind of its
// segment: once, a key in a hold made a cubic of the rest of it. The segments of a TCB or automatic
// key that gets another neighbour move (kfcurve.h).
TEST(KFCurveEditBesideTest, EditsLeaveTheSegmentsTheyDoNotReachBitForBit) {
    const Beside kinds[] = {
        {"Hold", MakeKey(0, kConstant, 0)},
        {"HoldNext", MakeKey(0, kConstant, KFCURVE_CONSTANT_NEXT)},
        {"Linear", MakeKey(0, kLinear, 0)},
        {"Tcb", TcbKey(0, 0.2f, 0.3f, -0.1f)},
        {"Automatic", MakeKey(0, kCubic, KFCURVE_TANGEANT_AUTO, -63.0f)},  // its slope set again gives -63.0000035
        {"User", MakeKey(0, kCubic, KFCURVE_TANGEANT_USER, 0.5f)},
        {"UserBreak", MakeKey(0, kCubic, KFCURVE_TANGEANT_USER_BREAK, -0.5f)},
    };
    int compared = 0;
    for (const Beside& beside : kinds) {
        for (const SideEdit& edit : kSideEdits) {
            SCOPED_TRACE(std::string(edit.name) + " beside a key " + beside.name);
            KFCurve curve, before;
            BuildBeside(curve, beside.key);
            before.CopyFrom(curve);
            const auto segments = SegmentsByTimes(curve);
            edit.apply(curve);
            ASSERT_TRUE(KeysOrdered(curve));
            const std::vector<kLongLong> followers = FollowersWithNewNeighbours(before, curve);
            const auto after = SegmentsByTimes(curve);
            for (const auto& [times, played] : segments) {
                const auto isAt = [&](kLongLong t) { return t == times.first || t == times.second; };
                if (std::any_of(followers.begin(), followers.end(), isAt)) continue;
                const double t0 = times.first / double(KTime::kTicksPerSecond);
                const double t1 = times.second / double(KTime::kTicksPerSecond);
                if (edit.playsAsBefore) {
                    EXPECT_TRUE(AllNear(Sample(before, t0, t1, 64), Sample(curve, t0, t1, 64), 1e-6)) << "from " << t0;
                }
                if (std::any_of(edit.leaving.begin(), edit.leaving.end(), [&](double s) { return isAt(Sec(s).Get()); }))
                    continue;
                if (std::any_of(edit.landing.begin(), edit.landing.end(), [&](double s) {
                        return times.first <= Sec(s).Get() && Sec(s).Get() <= times.second;
                    }))
                    continue;
                const auto found = after.find(times);
                ASSERT_NE(found, after.end()) << "the segment from " << t0 << " s went";
                EXPECT_EQ(found->second, played) << "the segment from " << t0 << " s";
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 200);
}

// Keys merged from another curve leave with the slopes the source gave, the seam (-1.5) setting only
// the incoming side of the first: once, it made the first copied key leave with -1.5 too. Merged
// after the hold at 2 s the key arrives flat, appended after the user key at 6 s with the seam.
TEST(KFCurveEditBesideTest, MergedKeysPlayTheSourcesSegment) {
    KFCurve source;
    MergeSource(source);
    for (const bool append : {false, true}) {
        KFCurve curve;
        BuildBeside(curve, MakeKey(0, kConstant, 0));
        const double at = append ? 7.0 : 2.25;
        curve.Insert(&source, Sec(at), -1.5f);
        int first = 0;
        while (curve.KeyGetPtr(first)->GetTime() != Sec(at)) ++first;
        EXPECT_EQ(curve.KeyGetLeftDerivative(first), append ? -1.5f : 0.0f);
        EXPECT_EQ(curve.KeyGetRightDerivative(first), 3.0f);
        for (int k = 0; k <= 16; ++k) {
            const KTime offset((Sec(0.25).Get() / 16) * k);
            EXPECT_EQ(curve.Evaluate(Sec(at) + offset), source.Evaluate(offset)) << at << " s and " << k << "/16";
        }
    }
}
