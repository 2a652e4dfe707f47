// A lens curve turned each way plays the turn, computed here apart, at every time: keys of every
// kind (lines, automatic, user and broken, weighted, TCB, holds in both modes, keys off frames) as
// a focal length into the field of view and as a field of view into the focal length. Holds stay
// holds; a focal length passing 0, where the angle jumps from 180 to -180 degrees, is said.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fcurve/kfcurve.h"
#include "plugin/zeqtulolenscurve.h"

using namespace zeqsdk_400;

namespace {

// A film gate 1.417 inches wide, fitted horizontally.
constexpr double kSize = 1.417 * 25.4;
double FieldOfView(double focal) { return 2 * std::atan(kSize / (2 * focal)) * 180 / M_PI; }

ZeqCameraAperture Gate() {
    ZeqCameraAperture gate;
    gate.mApertureWidth = kSize;
    gate.mApertureHeight = 0.945 * 25.4;
    gate.mApertureMode = 1;
    return gate;
}

KTime At(double seconds) {
    KTime t;
    t.SetSecondDouble(seconds);
    return t;
}

struct Key {
    double mSeconds;
    float mValue;
    unsigned mInterpolation;
    unsigned mMode;
    float mRight = 0, mNextLeft = 0;  // a user key's slopes: leaving it, arriving at the next
};

constexpr unsigned kCubic = KFCURVE_INTERPOLATION_CUBIC, kLinear = KFCURVE_INTERPOLATION_LINEAR,
                   kHold = KFCURVE_INTERPOLATION_CONSTANT;

struct LensCase {
    const char* mName;
    std::vector<Key> mKeys;
    // Weights leaving the first key and arriving at the second, where given.
    float mWeights[2] = {0, 0};
};

const LensCase kCases[] = {
    {"Linear", {{0, 35, kLinear, 0}, {1, 85, kLinear, 0}}},
    {"AutomaticOffFrames",
     {{0.013, 35, kCubic, KFCURVE_TANGEANT_AUTO}, {0.4, 60, kCubic, KFCURVE_TANGEANT_AUTO},
      {1.21, 24, kCubic, KFCURVE_TANGEANT_AUTO}}},
    {"UserAndBroken",
     {{0, 35, kCubic, KFCURVE_TANGEANT_USER, 120, -30}, {0.5, 70, kCubic, KFCURVE_TANGEANT_USER_BREAK, -40, 0},
      {1, 28, kCubic, KFCURVE_TANGEANT_USER}}},
    {"Tcb", {{0, 35, kCubic, KFCURVE_TANGEANT_TCB}, {0.3, 90, kCubic, KFCURVE_TANGEANT_TCB},
             {0.8, 40, kCubic, KFCURVE_TANGEANT_TCB}, {1.2, 60, kCubic, KFCURVE_TANGEANT_TCB}}},
    {"Holds",
     {{0, 35, kHold, KFCURVE_CONSTANT_STANDARD}, {0.25, 50, kHold, KFCURVE_CONSTANT_NEXT},
      {0.5, 90, kCubic, KFCURVE_TANGEANT_AUTO}, {1, 30, kLinear, 0}, {1.2, 60, kHold, KFCURVE_CONSTANT_STANDARD}}},
    {"Weighted", {{0, 35, kCubic, KFCURVE_TANGEANT_USER, 200, -150}, {1, 85, kCubic, KFCURVE_TANGEANT_USER}}, {0.1f, 0.8f}},
};

// The case's curve; values times scale (degrees for the other way).
void Fill(KFCurve& curve, const LensCase& c, float scale) {
    for (const Key& k : c.mKeys) {
        KFCurveKey key;
        if (k.mMode == KFCURVE_TANGEANT_TCB && k.mInterpolation == kCubic)
            key.SetTCB(At(k.mSeconds), k.mValue * scale, 0.2f, -0.3f, 0.4f);
        else
            key.Set(At(k.mSeconds), k.mValue * scale, k.mInterpolation, k.mMode, k.mRight * scale, k.mNextLeft * scale,
                    KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
        curve.KeyAdd(At(k.mSeconds), key);
    }
    if (c.mWeights[0] > 0) {
        curve.KeySetRightTangeantWeightedMode(0, true);
        curve.KeySetLeftTangeantWeightedMode(1, true);
        curve.KeySetRightTangeantWeight(0, c.mWeights[0]);
        curve.KeySetLeftTangeantWeight(1, c.mWeights[1]);
    }
}

// Every 240th of a second and 0.37 of one after it, from before the keys to after them, and a
// microsecond about each key.
std::vector<double> Instants(const LensCase& c) {
    std::vector<double> seconds;
    for (int f = -60; f <= 360; ++f) seconds.insert(seconds.end(), {f / 240.0, (f + 0.37) / 240.0});
    for (const Key& k : c.mKeys) seconds.insert(seconds.end(), {k.mSeconds - 1e-6, k.mSeconds, k.mSeconds + 1e-6});
    return seconds;
}

class LensCurveTest : public ::testing::TestWithParam<LensCase> {};

TEST_P(LensCurveTest, PlaysTheTurnAtEveryTimeBothWays) {
    const LensCase& c = GetParam();
    for (const bool toFieldOfView : {true, false}) {
        SCOPED_TRACE(toFieldOfView ? "focal length into field of view" : "field of view into focal length");
        KFCurve source, turned;
        // As a field of view, 35 to 90 millimetres are 21 to 54 degrees.
        Fill(source, c, toFieldOfView ? 1.0f : 0.6f);
        const ZeqTuloLensNotes notes = ZeqTuloTurnLensCurve(source, Gate(), toFieldOfView, turned);
        EXPECT_EQ(notes.mWorstDegrees, 0);
        double worst = 0, at = 0;
        for (const double s : Instants(c)) {
            const double want = toFieldOfView ? FieldOfView(source.Evaluate(At(s))) : source.Evaluate(At(s));
            const double got = toFieldOfView ? turned.Evaluate(At(s)) : FieldOfView(turned.Evaluate(At(s)));
            if (!(std::fabs(got - want) <= worst)) worst = std::fabs(got - want), at = s;
        }
        EXPECT_LE(worst, 2 * kZeqTuloLensToleranceDegrees) << "at " << at << " s";
        // A key of the source at each of its times, holding where it held.
        for (const Key& k : c.mKeys) {
            const double index = turned.KeyFind(At(k.mSeconds));
            ASSERT_EQ(index, std::floor(index)) << k.mSeconds;
            const KFCurveKey& key = *turned.KeyGetPtr(static_cast<int>(index));
            EXPECT_EQ(key.GetInterpolation() == kHold, k.mInterpolation == kHold) << k.mSeconds;
            if (k.mInterpolation == kHold) {
                EXPECT_EQ(key.GetConstantMode(), k.mMode) << k.mSeconds;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LensCurveTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LensCase>& info) { return std::string(info.param.mName); });

// A focal length keyed 10 to -10 millimetres passes 0, where the angle jumps from 180 degrees to
// -180: keys come as close to the jump as a microsecond, the rest plays the turn, and the jump's
// error is said; nothing runs on without end.
TEST(LensCurve, AFocalLengthPassingZeroIsSaid) {
    KFCurve source, turned;
    Fill(source, {"Through0", {{0, 10, kLinear, 0}, {1, -10, kLinear, 0}}}, 1.0f);
    const ZeqTuloLensNotes notes = ZeqTuloTurnLensCurve(source, Gate(), true, turned);
    EXPECT_GT(notes.mWorstDegrees, 90);
    EXPECT_LT(notes.mAdded, 200u);
    for (const double s : {0.0, 0.2, 0.49, 0.51, 0.8, 1.0})
        EXPECT_NEAR(turned.Evaluate(At(s)), FieldOfView(source.Evaluate(At(s))), 2 * kZeqTuloLensToleranceDegrees) << s;
}

}  // namespace
