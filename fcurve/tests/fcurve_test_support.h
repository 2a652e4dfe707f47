#ifndef ZEQ_FCURVE_TESTS_FCURVE_TEST_SUPPORT_H
#define ZEQ_FCURVE_TESTS_FCURVE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "fcurve/kfcurve.h"

namespace fcurvetest {

using namespace zeqsdk_400;

inline KTime Sec(double seconds) {
    KTime t;
    t.SetSecondDouble(seconds);
    return t;
}

constexpr unsigned int kConstant = KFCURVE_INTERPOLATION_CONSTANT;
constexpr unsigned int kLinear = KFCURVE_INTERPOLATION_LINEAR;
constexpr unsigned int kCubic = KFCURVE_INTERPOLATION_CUBIC;

// A key of the given kind; data0 is the key's right derivative (or auto
// parameter), data1 the next key's left one.
inline KFCurveKey MakeKey(float value, unsigned int interpolation = kCubic, unsigned int mode = KFCURVE_TANGEANT_USER,
                          float data0 = 0.0f, float data1 = 0.0f, unsigned int weightMode = KFCURVE_WEIGHTED_NONE,
                          float weight0 = KFCURVE_DEFAULT_WEIGHT, float weight1 = KFCURVE_DEFAULT_WEIGHT) {
    KFCurveKey key{};
    key.Set(KTime(0), value, interpolation, mode, data0, data1, weightMode, weight0, weight1, 0.0f, 0.0f);
    return key;
}

inline KFCurveKey TcbKey(float value, float tension, float continuity, float bias) {
    KFCurveKey key{};
    key.SetTCB(KTime(0), value, tension, continuity, bias);
    return key;
}

inline void Add(KFCurve& curve, double seconds, KFCurveKey key) { curve.KeyAdd(Sec(seconds), key); }

// A number as part of a test name: "Minus" for the sign, "p" for the point.
inline std::string NameOf(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    std::string name;
    for (char c : text) name += c == '-' ? std::string("Minus") : c == '.' ? std::string("p") : std::string(1, c);
    return name;
}

// The curve's values at n + 1 evenly spread times over [from, to].
inline std::vector<float> Sample(KFCurve& curve, double from, double to, int n) {
    std::vector<float> values;
    for (int k = 0; k <= n; ++k) values.push_back(curve.Evaluate(Sec(from + (to - from) * k / n)));
    return values;
}

template <class T>
inline T Bezier(T p0, T p1, T p2, T p3, T s) {
    const T r = 1 - s;
    return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
}

// A weighted segment as its keys give it (values, slopes, weights, times), with its value at a time
// found apart from the SDK: its time Bezier (0, w1, 1 - w2, 1) inverted by plain bisection and its
// value Bezier at that parameter, in long double.
struct WeightedSegment {
    WeightedSegment(KFCurve& curve, int i)
        : t0(curve.KeyGetPtr(i)->GetTime().Get()), t1(curve.KeyGetPtr(i + 1)->GetTime().Get()) {
        const long double seconds = static_cast<long double>(t1 - t0) / KTime::kTicksPerSecond;
        w1 = curve.KeyGetRightTangeantWeight(i);
        w2 = curve.KeyGetLeftTangeantWeight(i + 1);
        p[0] = curve.KeyGetPtr(i)->GetValue();
        p[3] = curve.KeyGetPtr(i + 1)->GetValue();
        p[1] = p[0] + curve.KeyGetRightDerivative(i) * seconds * w1;
        p[2] = p[3] - curve.KeyGetLeftDerivative(i + 1) * seconds * w2;
    }
    long double ParameterAt(kLongLong t) const {
        const long double u = static_cast<long double>(t - t0) / (t1 - t0);
        long double lo = 0, hi = 1;
        for (int k = 0; k < 70; ++k) {
            const long double mid = (lo + hi) / 2;
            (Bezier<long double>(0, w1, 1 - w2, 1, mid) < u ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    }
    long double At(kLongLong t) const { return Bezier(p[0], p[1], p[2], p[3], ParameterAt(t)); }
    // The spread of its values, the value Bezier sampled densely.
    long double Range() const {
        long double lo = p[0], hi = p[0];
        for (int k = 0; k <= 2000; ++k) {
            lo = std::min(lo, Bezier(p[0], p[1], p[2], p[3], k / 2000.0L));
            hi = std::max(hi, Bezier(p[0], p[1], p[2], p[3], k / 2000.0L));
        }
        return hi - lo;
    }
    // How near the SDK plays it: a millionth of its range, plus the resolution of the float control
    // values and answer, which no float beats.
    double Tolerance() const {
        long double largest = 0;
        for (long double q : p) largest = std::max(largest, std::fabs(q));
        return static_cast<double>(1e-6L * Range() + 2 * FLT_EPSILON * largest);
    }
    kLongLong t0, t1;
    long double w1, w2, p[4];
};

// How far KeyInsert may move a weighted segment where every weight its halves need fits, as a part
// of the segment's range (kfcurve.h).
constexpr double kInsertBound = 7e-3;

// The largest difference between the keys of curve, played exactly, and the segment it was (exact),
// as a part of its range: over 200 times evenly spread and, about each key within it, the ticks
// beside it and times closing in on it tenfold every two and a half (where a short handle plays).
inline double WorstOffTheSegment(KFCurve& curve, const WeightedSegment& was) {
    std::vector<kLongLong> ticks;
    for (int k = 1; k < 200; ++k) ticks.push_back(was.t0 + static_cast<kLongLong>((was.t1 - was.t0) * (k / 200.0L)));
    std::vector<WeightedSegment> segments;
    for (int i = 0; i + 1 < curve.KeyGetCount(); ++i) segments.emplace_back(curve, i);
    for (int i = 0; i < curve.KeyGetCount(); ++i) {
        const kLongLong t = curve.KeyGetPtr(i)->GetTime().Get();
        if (t < was.t0 || t > was.t1) continue;
        ticks.insert(ticks.end(), {t - 1, t + 1});
        for (int k = 1; k <= 25; ++k) {
            const auto d = static_cast<kLongLong>((was.t1 - was.t0) * std::pow(10.0L, -k / 2.5L));
            ticks.insert(ticks.end(), {t - d, t + d});
        }
    }
    double worst = 0.0;
    for (const kLongLong t : ticks) {
        if (t <= was.t0 || t >= was.t1) continue;
        std::size_t i = 0;
        while (segments[i].t1 < t) ++i;
        worst = std::max(worst, static_cast<double>(std::fabs(segments[i].At(t) - was.At(t))));
    }
    return worst / static_cast<double>(was.Range());
}

// Helpers of the tests of the curve itself, in their own namespace so that
// they never collide with the names of other test files.
namespace core {

// {type, first key, last key, count} of an event.
inline std::vector<int> Summary(const KFCurveEvent& e) {
    return {e.mType, e.mKeyIndexStart, e.mKeyIndexStop, e.mEventCount};
}

// Records every delivery of a curve's callbacks.
struct EventLog {
    std::vector<KFCurveEvent> events;
    static void Record(KFCurve*, KFCurveEvent* event, void* data) {
        static_cast<EventLog*>(data)->events.push_back(*event);
    }
    // The summary of the one event delivered; {} when there was not exactly one.
    std::vector<int> Single() const { return events.size() == 1 ? Summary(events[0]) : std::vector<int>{}; }
};

inline std::vector<double> KeyTimes(const KFCurve& curve) {
    std::vector<double> times;
    for (int i = 0; i < curve.KeyGetCount(); ++i) times.push_back(curve.KeyGetPtr(i)->GetTime().GetSecondDouble());
    return times;
}

inline std::vector<float> KeyValues(const KFCurve& curve) {
    std::vector<float> values;
    for (int i = 0; i < curve.KeyGetCount(); ++i) values.push_back(curve.KeyGetPtr(i)->GetValue());
    return values;
}

// The left and right derivatives of key i.
inline std::vector<float> Derivatives(KFCurve& curve, int i) {
    return {curve.KeyGetLeftDerivative(i), curve.KeyGetRightDerivative(i)};
}

inline ::testing::AssertionResult KeysOrdered(const KFCurve& curve) {
    for (int i = 1; i < curve.KeyGetCount(); ++i)
        if (!(curve.KeyGetPtr(i - 1)->GetTime() < curve.KeyGetPtr(i)->GetTime()))
            return ::testing::AssertionFailure() << "key " << i << " is not after key " << i - 1;
    return ::testing::AssertionSuccess();
}

inline void SetExtrapolation(KFCurve& curve, int preMode, unsigned int preCount, int postMode,
                             unsigned int postCount) {
    curve.SetPreExtrapolation(preMode);
    curve.SetPreExtrapolationCount(preCount);
    curve.SetPostExtrapolation(postMode);
    curve.SetPostExtrapolationCount(postCount);
}

// Values (samples of two curves, derivatives) agree within tol x (1 + |expected|).
inline ::testing::AssertionResult AllNear(const std::vector<float>& expected, const std::vector<float>& actual,
                                          double tol) {
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "the counts differ";
    for (std::size_t k = 0; k < expected.size(); ++k)
        if (!(std::abs(actual[k] - expected[k]) <= tol * (1.0 + std::abs(expected[k]))))
            return ::testing::AssertionFailure() << "at " << k << ": " << actual[k] << ", not " << expected[k];
    return ::testing::AssertionSuccess();
}

}  // namespace core

}  // namespace fcurvetest

#endif
