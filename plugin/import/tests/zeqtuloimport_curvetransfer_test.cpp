// Curve transfer onto the stand-in: key kinds and their tangent types and locks, explicit tangents
// under two unit settings (checked by evaluating both curves), weights, TCB resampling, empty
// curves, locked and driven plugs, and keys the host refuses.
#include "zeqtuloimport_animation_test_support.h"

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fcurve/kfcurveutils.h"
#include "plugin/import/zeqtuloimport_curvetransfer.h"
#include "plugin/zeqtulocurverules.h"
#include "tglobal.h"

using namespace zeqsdk_400;

namespace {

class CurveTransferTest : public ImportAnimationTest {
protected:
    void SetUp() override {
        ImportAnimationTest::SetUp();
        mBox = HostPath("transform", "box");
        mTransform.setObject(mBox);
    }
    TPlug Plug(const char* attribute) { return mTransform.findPlug(attribute); }
    TFnAnimCurve HostCurve(const char* attribute) {
        TStatus status;
        TFnAnimCurve curve(Plug(attribute), &status);
        EXPECT_TRUE(status) << attribute;
        return curve;
    }
    // The three forms of the transfer (by plug, by attribute name, onto a host curve), each under the
    // watchdog: a search that does not end fails the test in seconds.
    TStatus Transfer(const char* attribute, KFCurve& curve, double valueDivisor = 1.0, double slopeDivisor = 1.0,
                     TFnAnimCurve::AnimCurveType type = TFnAnimCurve::kAnimCurveTU) {
        TPlug plug = Plug(attribute);
        return Watched(std::string("the transfer onto ") + attribute,
                       [&] { return mImport->SetTuloCurve(plug, curve, type, valueDivisor, slopeDivisor); });
    }
    TStatus TransferNamed(const char* attribute, KFCurve& curve, TFnAnimCurve::AnimCurveType type, double valueDivisor,
                          double slopeDivisor) {
        return Watched(std::string("the transfer onto ") + attribute, [&] {
            return mImport->SetTuloCurve(mTransform, attribute, curve, type, valueDivisor, slopeDivisor, nullptr);
        });
    }
    TStatus TransferKeys(TFnAnimCurve& host, KFCurve& curve, double valueDivisor = 1.0, TStatus attached = TStatus()) {
        return Watched("the transfer onto a host curve",
                       [&] { return mImport->SetTuloCurve(host, curve, valueDivisor, 1.0, &attached); });
    }
    bool HasCurve(const char* attribute) {
        TStatus status;
        TFnAnimCurve curve(Plug(attribute), &status);
        return status.statusCode() == TStatus::kSuccess;
    }

    TDagPath mBox;
    TFnTransform mTransform;
    KFCurve mCurve;
};

// ---- Key kinds: one key takes its own type, locked unless the file's key is broken (as an export
// writes a key whose tangents were unlocked).

struct OneKeyCase {
    std::string name;
    unsigned interpolation, mode;
    int in, out;  // as the host shows them (written tangents make a side fixed)
    bool locked;
};

class OneKeyTest : public CurveTransferTest, public ::testing::WithParamInterface<OneKeyCase> {};

TEST_P(OneKeyTest, TakesItsOwnTypeLockedUnlessBroken) {
    AddKey(mCurve, 0.5, 2.0f, GetParam().interpolation, GetParam().mode);
    ASSERT_TRUE(Transfer("scaleX", mCurve));
    TFnAnimCurve host = HostCurve("scaleX");
    ASSERT_EQ(host.numKeys(), 1u);
    EXPECT_EQ(host.inTangentType(0), GetParam().in);
    EXPECT_EQ(host.outTangentType(0), GetParam().out);
    EXPECT_EQ(host.tangentsLocked(0), GetParam().locked);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OneKeyTest,
    ::testing::Values(OneKeyCase{"Constant", KFCURVE_INTERPOLATION_CONSTANT, 0, 5, 5, true},
                      OneKeyCase{"Linear", KFCURVE_INTERPOLATION_LINEAR, 0, 2, 2, true},
                      OneKeyCase{"Auto", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 4, 4, true},
                      OneKeyCase{"User", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1, 1, true},
                      OneKeyCase{"UserBreak", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK, 1, 1, false},
                      OneKeyCase{"AutoBreak", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, 1, 1, false}),
    CaseName());

// The last key after an automatic one is clamped, whatever its own kind (an automatic key, a line or
// a hold): it plays the line from the key before as a smooth one would, and an export writes a smooth
// last key as an automatic key, which comes back clamped.
TEST_F(CurveTransferTest, TwoAutoKeysAreSmoothThenClamped) {
    for (const unsigned last : {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_INTERPOLATION_LINEAR, KFCURVE_INTERPOLATION_CONSTANT}) {
        SCOPED_TRACE(last);
        KFCurve curve;
        AddKey(curve, 0.0, 1.0f);
        AddKey(curve, 1.0, 3.0f, last, last == KFCURVE_INTERPOLATION_CUBIC ? KFCURVE_TANGEANT_AUTO : 0u);
        ASSERT_TRUE(Transfer("scaleY", curve));
        TFnAnimCurve host = HostCurve("scaleY");
        ASSERT_EQ(host.numKeys(), 2u);
        EXPECT_EQ(host.inTangentType(0), TFnAnimCurve::kTangentSmooth);
        EXPECT_EQ(host.outTangentType(0), TFnAnimCurve::kTangentSmooth);
        EXPECT_EQ(host.inTangentType(1), TFnAnimCurve::kTangentClamped);
        EXPECT_EQ(host.outTangentType(1), TFnAnimCurve::kTangentClamped);
        EXPECT_TRUE(host.tangentsLocked(0));
        EXPECT_TRUE(host.tangentsLocked(1));
    }
}

// The last key is locked though its two sides differ in type (its out-side plays nothing): an
// automatic key after linear ones takes the line in and leaves clamped; it is not broken in the file,
// and does not come in so.
TEST_F(CurveTransferTest, ALastKeyOfTwoTypesComesInLocked) {
    AddKey(mCurve, 0.0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(mCurve, 1.0, 1.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(mCurve, 2.0, 3.0f);
    ASSERT_TRUE(Transfer("scaleX", mCurve));
    TFnAnimCurve host = HostCurve("scaleX");
    ASSERT_EQ(host.numKeys(), 3u);
    EXPECT_EQ(host.inTangentType(2), TFnAnimCurve::kTangentLinear);
    EXPECT_EQ(host.outTangentType(2), TFnAnimCurve::kTangentClamped);
    EXPECT_TRUE(host.tangentsLocked(2));
}

// Linear, user after linear, user after user, user-break, constant, last auto key.
TEST_F(CurveTransferTest, TypesFollowTheKeyBeforeAndLocksFollowTheTypes) {
    AddKey(mCurve, 0.0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddUserKey(mCurve, 1.0, 1.0f);
    AddUserKey(mCurve, 2.0, 2.0f);
    AddUserKey(mCurve, 3.0, 1.0f, true);
    AddKey(mCurve, 4.0, 5.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD);
    AddKey(mCurve, 5.0, 0.0f);
    SetDerivatives(mCurve, 1, 0.5f, 0.5f);
    SetDerivatives(mCurve, 2, 1.0f, 1.0f);
    SetDerivatives(mCurve, 3, 2.0f, -2.0f);
    ASSERT_TRUE(Transfer("scaleZ", mCurve));
    TFnAnimCurve host = HostCurve("scaleZ");
    ASSERT_EQ(host.numKeys(), 6u);
    // A user key's two sides are written as fixed: locked, though the linear key before it carried
    // its type into the in-side (a second export would otherwise write it as a break).
    EXPECT_TRUE(host.tangentsLocked(1));
    EXPECT_EQ(host.inTangentType(1), TFnAnimCurve::kTangentFixed);
    EXPECT_TRUE(host.tangentsLocked(2));   // in 1, out 1
    EXPECT_FALSE(host.tangentsLocked(3));  // broken
    // Written with the slope the user-break key's segment ends with (not the type it carried).
    EXPECT_EQ(host.inTangentType(4), TFnAnimCurve::kTangentFixed);
    EXPECT_EQ(host.outTangentType(4), TFnAnimCurve::kTangentStep);
    EXPECT_FALSE(host.tangentsLocked(4));
    // The last key of a smooth kind is clamped.
    EXPECT_EQ(host.inTangentType(5), TFnAnimCurve::kTangentClamped);
    EXPECT_EQ(host.outTangentType(5), TFnAnimCurve::kTangentClamped);
    // The broken key keeps its two slopes: -2 and 2 per second are y/x per UI frame (24 per second).
    double x = 0, y = 0;
    host.getTangent(3, x, y, true);
    EXPECT_NEAR(y / x, 2.0 / 24, 1e-6);
    host.getTangent(3, x, y, false);
    EXPECT_NEAR(y / x, -2.0 / 24, 1e-6);
}

// After a linear key the Zeq curve runs straight to the next key, whatever that key's own kind: so
// does the host, the next key taking the line in. A stretch that holds, ended by an automatic
// key whose next neighbour has moved on, holds in the host as in the SDK; that key leaves with the
// mean of its segments' slopes (5 a second), not with the host's smooth one (the line between its
// neighbours, 5/3): its sides are written, the in-side with the line's slope. The line key after it
// arrives with the file's slope too.
TEST_F(CurveTransferTest, AKeyAfterALinearKeyTakesTheLineIn) {
    // 2 held from 0 to 0.5 s, then automatic; a line from 3 at 0.6 s down to 0 at the last key.
    const unsigned linear = KFCURVE_INTERPOLATION_LINEAR, cubic = KFCURVE_INTERPOLATION_CUBIC;
    const std::pair<double, unsigned> keys[] = {{0.0, linear}, {0.5, cubic}, {0.6, linear}, {1.0, cubic}};
    const float values[] = {2.0f, 2.0f, 3.0f, 0.0f};
    for (int k = 0; k < 4; ++k) AddKey(mCurve, keys[k].first, values[k], keys[k].second);
    ASSERT_TRUE(Transfer("scaleX", mCurve));
    TFnAnimCurve host = HostCurve("scaleX");
    const int in[] = {host.inTangentType(1), host.outTangentType(1), host.inTangentType(3)};
    EXPECT_EQ(std::vector<int>(in, in + 3),
              std::vector<int>({TFnAnimCurve::kTangentFixed, TFnAnimCurve::kTangentFixed, TFnAnimCurve::kTangentLinear}));
    for (double s : {0.1, 0.25, 0.4, 0.49, 0.52, 0.55, 0.58, 0.7, 0.85, 0.95}) {
        KTime time;
        time.SetSecondDouble(s);
        EXPECT_NEAR(host.evaluate(TTime(s, TTime::kSeconds)), mCurve.Evaluate(time), 1e-6) << s;
    }
    EXPECT_NEAR(host.evaluate(TTime(0.4, TTime::kSeconds)), 2.0, 1e-9);
}

// A key with written tangents shapes the segment after it up to the next key, whatever that key's
// own kind: a step or a line after it takes the segment's end slope in, as the Zeq curve does. 2
// held from 0 s to a step at 0.5 s (a baked hold: a flat user-break key, then a constant key), then
// from 5 at 1 s falling at 4 a second into a linear key reached at 20 a second, down to 0 at 1.5 s.
TEST_F(CurveTransferTest, AStepOrALineAfterWrittenTangentsTakesTheirSegmentsEndSlopeIn) {
    AddUserKey(mCurve, 0.0, 2.0f, true);
    AddKey(mCurve, 0.5, 2.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD);
    AddUserKey(mCurve, 1.0, 5.0f);
    AddKey(mCurve, 1.5, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(mCurve, 2.0, 1.0f);
    SetDerivatives(mCurve, 0, 0.0f, 0.0f);
    SetDerivatives(mCurve, 1, 0.0f, 0.0f);
    SetDerivatives(mCurve, 2, -4.0f, -4.0f);
    SetDerivatives(mCurve, 3, -20.0f, 2.0f);
    ASSERT_TRUE(Transfer("scaleX", mCurve));
    TFnAnimCurve host = HostCurve("scaleX");
    for (int i = 0; i <= 100; ++i) {
        const double s = i * 0.02;
        EXPECT_NEAR(host.evaluate(TTime(s, TTime::kSeconds)), mCurve.Evaluate(Seconds(s)), 1e-5) << s;
    }
    EXPECT_NEAR(host.evaluate(TTime(0.25, TTime::kSeconds)), 2.0, 1e-9);
}

// ---- Explicit tangents under both unit settings: the host curve evaluates as the Zeq curve does.

struct UnitCase {
    std::string name;
    int distance, angle, time;
};

class UnitTransferTest : public CurveTransferTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(UnitTransferTest, UserTangentsKeepTheShape) {
    standin::setUnits(GetParam().distance, GetParam().angle, GetParam().time);
    KFCurve translation, rotation;
    AddUserKey(translation, 0.0, 0.0f);
    AddUserKey(translation, 0.5, 10.0f, true);
    AddUserKey(translation, 1.0, 4.0f);
    AddUserKey(translation, 2.0, 8.0f);
    SetDerivatives(translation, 0, 0.0f, 30.0f);
    SetDerivatives(translation, 1, -5.0f, 12.0f);
    SetDerivatives(translation, 2, 3.0f, 3.0f);
    SetDerivatives(translation, 3, -1.0f, 0.0f);
    AddUserKey(rotation, 0.0, 0.0f);
    AddUserKey(rotation, 1.0, 45.0f, true);
    AddUserKey(rotation, 2.0, -20.0f);
    SetDerivatives(rotation, 0, 90.0f, 90.0f);
    SetDerivatives(rotation, 1, -30.0f, 200.0f);
    SetDerivatives(rotation, 2, 10.0f, 10.0f);
    const double angleFactor = GetParam().angle == TAngle::kDegrees ? 0.017453292519943295 : 1.0;
    ASSERT_TRUE(TransferNamed("translateX", translation, TFnAnimCurve::kAnimCurveTL, 1.0,
                              ZeqTuloUtility::DistanceUnitRatio()));
    ASSERT_TRUE(TransferNamed("rotateY", rotation, TFnAnimCurve::kAnimCurveTA, 57.29577951308232, angleFactor));
    TFnAnimCurve tx = HostCurve("translateX"), ry = HostCurve("rotateY");
    for (int i = 0; i <= 200; ++i) {
        const double t = i * 0.01;
        // Host values are internal: centimetres and radians.
        EXPECT_NEAR(tx.evaluate(TTime(t, TTime::kSeconds)), translation.Evaluate(Seconds(t)), 1e-4) << t;
        EXPECT_NEAR(ry.evaluate(TTime(t, TTime::kSeconds)), rotation.Evaluate(Seconds(t)) / 57.29577951308232, 1e-5)
            << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Units, UnitTransferTest,
                         ::testing::Values(UnitCase{"CentimetreDegree24", TDistance::kCentimeters, TAngle::kDegrees,
                                                    TTime::kFilm},
                                           UnitCase{"InchRadian30", TDistance::kInches, TAngle::kRadians,
                                                    TTime::kNTSCFrame}),
                         CaseName());

// ---- Weights.

TEST_F(CurveTransferTest, WeightedEndTangentsTakeAThirdOfASecond) {
    AddUserKey(mCurve, 0.0, 0.0f);
    AddUserKey(mCurve, 2.0, 4.0f);
    SetDerivatives(mCurve, 0, 6.0f, 6.0f);
    SetDerivatives(mCurve, 1, -3.0f, -3.0f);
    mCurve.KeySetRightTangeantWeightedMode(0, true);
    mCurve.KeySetRightTangeantWeight(0, 0.25f);
    ASSERT_TRUE(HasWeightedTangent(mCurve));
    ASSERT_TRUE(Transfer("scaleX", mCurve, 2.0, 0.5));
    TFnAnimCurve host = HostCurve("scaleX");
    ASSERT_TRUE(host.isWeighted());
    const double F = 24.0;  // UI frames per second
    double x = 0, y = 0;
    // In-tangent of the first key: no segment before it, L = 0.33.
    host.getTangent(0, x, y, true);
    EXPECT_NEAR(x, 0.33 * F, 1e-4);
    EXPECT_NEAR(y, 6.0 / 0.5 * 0.33 / 2.0, 1e-4);
    // Out-tangent of the first key: L = 3 w dt, w = 0.25 as the curve stores it, dt = 2.
    const double length = 3 * mCurve.KeyGetRightTangeantWeight(0) * 2.0;
    EXPECT_NEAR(length, 1.5, 1e-3);
    host.getTangent(0, x, y, false);
    EXPECT_NEAR(x, length * F, 1e-4);
    EXPECT_NEAR(y, 6.0 / 0.5 * length / 2.0, 1e-4);
}

// A weighted curve of user keys, under both unit settings: the host draws the curve the file holds
// (handles of w x dt, which the host's tangents give as three handles). (An auto key's slope is
// the host's own, so it is left out here.)
TEST_P(UnitTransferTest, WeightedKeysEvaluateAsTheFileCurve) {
    standin::setUnits(GetParam().distance, GetParam().angle, GetParam().time);
    KFCurve curve;
    AddUserKey(curve, 0.0, 0.0f);
    AddUserKey(curve, 0.25, 3.0f);
    AddUserKey(curve, 0.5, 1.0f);
    AddUserKey(curve, 0.75, 2.0f, true);
    AddUserKey(curve, 1.25, -1.0f);
    SetDerivatives(curve, 0, 0.0f, 10.0f);
    SetDerivatives(curve, 1, 48.0f, 48.0f);
    SetDerivatives(curve, 2, -8.0f, -8.0f);
    SetDerivatives(curve, 3, 4.0f, -6.0f);
    SetDerivatives(curve, 4, 2.0f, 2.0f);
    const float weights[][2] = {{0.3333f, 0.1f}, {0.0278f, 0.0139f}, {0.3333f, 0.3333f}, {0.5f, 0.2f}, {0.25f, 0.3333f}};
    for (int i = 0; i < 5; ++i) {
        curve.KeySetLeftTangeantWeightedMode(i, true);
        curve.KeySetRightTangeantWeightedMode(i, true);
        curve.KeySetLeftTangeantWeight(i, weights[i][0]);
        curve.KeySetRightTangeantWeight(i, weights[i][1]);
    }
    ASSERT_TRUE(
        TransferNamed("translateY", curve, TFnAnimCurve::kAnimCurveTL, 1.0, ZeqTuloUtility::DistanceUnitRatio()));
    TFnAnimCurve host = HostCurve("translateY");
    ASSERT_TRUE(host.isWeighted());
    for (int i = 0; i <= 125; ++i) {
        const double t = i * 0.01;
        EXPECT_NEAR(host.evaluate(TTime(t, TTime::kSeconds)), curve.Evaluate(Seconds(t)), 1e-5) << t;
    }
}

// ---- The file's slopes: a side keeps its type where the host plays the file's slope with it, and
// is written where the type would play another.

// 0 at 0 s (automatic), 5 at 0.5 s (held or straight), 8 at 1 s (straight): the middle key arrives
// with the slope the automatic key's parameter gives it (0 or 40 a second, as an export writes a
// step key's or a steep fixed in-tangent), not with the smooth slope of the type it carried, which
// the host reads off the line to 8 at 1 s (8 a second); where the parameter gives that slope too,
// the smooth type stays.
TEST_F(CurveTransferTest, AStepOrALineAfterAnAutomaticKeyArrivesWithTheFilesSlope) {
    for (const unsigned interpolation : {KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_INTERPOLATION_LINEAR}) {
        for (const float arriving : {0.0f, 40.0f, 8.0f}) {
            SCOPED_TRACE(std::to_string(interpolation) + " arriving at " + std::to_string(arriving));
            KFCurve curve;
            AddKey(curve, 0.0, 0.0f);
            AddKey(curve, 0.5, 5.0f, interpolation, KFCURVE_CONSTANT_STANDARD);
            AddKey(curve, 1.0, 8.0f, KFCURVE_INTERPOLATION_LINEAR);
            curve.KeySetLeftDerivative(1, arriving);
            ASSERT_NEAR(curve.KeyGetLeftDerivative(1), arriving, 1e-4);
            ASSERT_TRUE(Transfer("scaleX", curve));
            TFnAnimCurve host = HostCurve("scaleX");
            ASSERT_EQ(host.numKeys(), 3u);
            for (int i = 0; i <= 40; ++i) {
                const double t = i * 0.025;
                EXPECT_NEAR(host.evaluate(TTime(t, TTime::kSeconds)), curve.Evaluate(Seconds(t)), 1e-5) << t;
            }
            // The automatic key keeps its smooth type (the host's slope there is the file's).
            EXPECT_EQ(host.outTangentType(0), TFnAnimCurve::kTangentSmooth);
            EXPECT_EQ(host.inTangentType(1), arriving == 8.0f ? TFnAnimCurve::kTangentSmooth : TFnAnimCurve::kTangentFixed);
        }
    }
}

// Automatic keys evenly spaced play the host's own smooth slopes: none is written. Where a key's
// parameter turns its out-side off the mean of its segments' slopes, that key's sides are written
// (fixed, as a second trip would bring them back), and the key, whose two sides now part, is
// unlocked.
TEST_F(CurveTransferTest, EvenlySpacedAutomaticKeysKeepTheirTypes) {
    const float values[] = {0.0f, 3.0f, -1.0f, 2.0f, 2.0f};
    for (int k = 0; k < 5; ++k) AddKey(mCurve, 0.25 * k, values[k]);
    for (const float parameter : {0.0f, 50.0f}) {
        SCOPED_TRACE(parameter);
        mCurve.KeySetRightAuto(2, parameter);
        ASSERT_TRUE(Transfer("scaleX", mCurve));
        TFnAnimCurve host = HostCurve("scaleX");
        ASSERT_EQ(host.numKeys(), 5u);
        for (unsigned i = 0; i < 4; ++i) {
            const bool written = parameter != 0 && i == 2;
            const int type = written ? TFnAnimCurve::kTangentFixed : TFnAnimCurve::kTangentSmooth;
            EXPECT_EQ(host.inTangentType(i), type) << i;
            EXPECT_EQ(host.outTangentType(i), type) << i;
            EXPECT_EQ(host.tangentsLocked(i), !written) << i;
        }
        EXPECT_EQ(host.inTangentType(4), TFnAnimCurve::kTangentClamped);
        for (int i = 0; i <= 20; ++i)
            EXPECT_NEAR(host.evaluate(TTime(i * 0.05, TTime::kSeconds)), mCurve.Evaluate(Seconds(i * 0.05)), 1e-5) << i;
    }
}

// An automatic key between unevenly spaced keys has both sides written (fixed), with the one slope the
// file gives it; on a weighted curve each side with its handle's own length, so that the host gives
// the two slopes back apart in a float's last bits. The key is locked all the same: its sides are one
// slope. 0 at 0 s, v at t (automatic), 2 at 1 s, weighted, for 60 values v and times t.
TEST_F(CurveTransferTest, AnAutomaticKeyWhoseSidesAreWrittenStaysLocked) {
    std::mt19937 random(165);
    std::uniform_real_distribution<double> time(0.1, 0.45), value(-3, 3);
    int apart = 0;
    for (int c = 0; c < 60; ++c) {
        KFCurve curve;
        AddKey(curve, 0, 0.0f);
        AddKey(curve, time(random), static_cast<float>(value(random)));
        AddKey(curve, 1, 2.0f);
        for (int k = 0; k < 3; ++k) {
            curve.KeySetRightTangeantWeightedMode(k, true);
            curve.KeySetLeftTangeantWeightedMode(k, true);
        }
        ASSERT_TRUE(Transfer("scaleX", curve));
        TFnAnimCurve host = HostCurve("scaleX");
        ASSERT_EQ(host.numKeys(), 3u);
        EXPECT_EQ(host.inTangentType(1), TFnAnimCurve::kTangentFixed) << c;
        EXPECT_EQ(host.outTangentType(1), TFnAnimCurve::kTangentFixed) << c;
        double inX = 0, inY = 0, outX = 0, outY = 0;
        host.getTangent(1, inX, inY, true);
        host.getTangent(1, outX, outY, false);
        apart += inY / inX != outY / outX;
        EXPECT_TRUE(host.tangentsLocked(1)) << c;
    }
    EXPECT_GT(apart, 0) << "no key's written slopes came back apart";
}

// Random curves of every key form the transfer copies key for key: held (the key's own value or the
// next key's), straight, cubic automatic (parameters 0 or not, broken or not), user and user-break,
// unweighted and weighted; keys off the frames, with the time between them from 1/50 s to 1 s.
struct GeneratedCurve {
    KFCurve mCurve;
    std::string mKeys;  // what the keys are, for a failure's message
};

void Generate(std::mt19937& random, GeneratedCurve& out) {
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    struct Form {
        const char* mName;
        unsigned mInterpolation, mMode;
        bool mAutoParameters;
    };
    static const Form kForms[] = {
        {"hold", KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD, false},
        {"next", KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_NEXT, false},
        {"line", KFCURVE_INTERPOLATION_LINEAR, 0, false},
        {"auto", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, false},
        {"auto~", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, true},
        {"autobreak", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, true},
        {"user", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, false},
        {"userbreak", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK, false},
    };
    const int count = 2 + pick(7);
    const bool weighted = pick(2) == 1;
    kLongLong time = std::llround(uniform(-1, 1) * KTime::kTicksPerSecond);
    out.mKeys = weighted ? "weighted:" : "";
    for (int k = 0; k < count; ++k) {
        const Form& form = kForms[pick(8)];
        const float value = static_cast<float>(uniform(-2, 2));
        // Slopes for user keys, parameters for automatic ones.
        const bool user = form.mMode == KFCURVE_TANGEANT_USER || form.mMode == KFCURVE_TANGEANT_USER_BREAK;
        const double spread = user ? 10 : form.mAutoParameters ? 150 : 0;
        const float right = static_cast<float>(uniform(-spread, spread));
        const float nextLeft = form.mMode == KFCURVE_TANGEANT_USER ? right : static_cast<float>(uniform(-spread, spread));
        KFCurveKey key;
        key.Set(KTime(time), value, form.mInterpolation, form.mMode, right, nextLeft, KFCURVE_WEIGHTED_NONE,
                KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
        out.mCurve.KeyAdd(KTime(time), key);
        out.mKeys += " " + std::to_string(time) + ":" + std::to_string(value) + ":" + form.mName;
        time += std::llround(uniform(0.02, 1.0) * KTime::kTicksPerSecond);
    }
    if (!weighted) return;
    for (int k = 0; k < count; ++k) {
        out.mCurve.KeySetRightTangeantWeightedMode(k, true);
        out.mCurve.KeySetLeftTangeantWeightedMode(k, true);
        out.mCurve.KeySetRightTangeantWeight(k, static_cast<float>(uniform(0.05, 0.95)));
        out.mCurve.KeySetLeftTangeantWeight(k, static_cast<float>(uniform(0.05, 0.95)));
    }
}

// The ticks where a curve is weighed: inside each segment, at each key and a microsecond on either
// side of it (past the step key a "next" key brings), and half a second beyond the ends.
std::vector<kLongLong> WeighedTicks(KFCurve& curve) {
    const kLongLong micro = KTime::kTicksPerSecond / 1000000;
    const int n = curve.KeyGetCount();
    std::vector<kLongLong> ticks;
    for (int k = 0; k < n; ++k) {
        const kLongLong t = curve.KeyGetPtr(k)->GetTime().Get();
        ticks.insert(ticks.end(), {t - micro, t, t + micro});
        if (k + 1 == n) break;
        const kLongLong next = curve.KeyGetPtr(k + 1)->GetTime().Get();
        for (int part = 1; part < 10; ++part) ticks.push_back(t + (next - t) / 10 * part);
    }
    ticks.push_back(curve.KeyGetPtr(0)->GetTime().Get() - KTime::kTicksPerSecond / 2);
    ticks.push_back(curve.KeyGetPtr(n - 1)->GetTime().Get() + KTime::kTicksPerSecond / 2);
    return ticks;
}

TEST_P(UnitTransferTest, GeneratedCurvesOfEveryKeyFormPlayAsTheFile) {
    standin::setUnits(GetParam().distance, GetParam().angle, GetParam().time);
    std::mt19937 random(157);
    int failed = 0;
    std::string report;
    for (int c = 0; c < 400; ++c) {
        GeneratedCurve generated;
        Generate(random, generated);
        KFCurve& curve = generated.mCurve;
        ASSERT_TRUE(TransferNamed("translateX", curve, TFnAnimCurve::kAnimCurveTL, 1.0,
                                  ZeqTuloUtility::DistanceUnitRatio()));
        TFnAnimCurve host = HostCurve("translateX");
        const std::vector<kLongLong> ticks = WeighedTicks(curve);
        std::vector<double> file;
        for (const kLongLong t : ticks) file.push_back(curve.Evaluate(KTime(t)));
        // A millionth of the range the file plays, of 1 at least (the file's values are floats); ten
        // times that on a weighted curve, whose time the file's own evaluation finds in floats to a
        // millionth of a segment's parameter (the host's is exact).
        const double range = *std::max_element(file.begin(), file.end()) - *std::min_element(file.begin(), file.end());
        const double tolerance = (HasWeightedTangent(curve) ? 1e-5 : 1e-6) * std::max(range, 1.0);
        double worst = 0;
        kLongLong at = 0;
        for (std::size_t j = 0; j < ticks.size(); ++j) {
            const double off = std::fabs(host.evaluate(TTime(KTime(ticks[j]).GetSecondDouble(), TTime::kSeconds)) - file[j]);
            if (off <= worst) continue;
            worst = off, at = ticks[j];
            if (std::isnan(off)) break;
        }
        if (worst <= tolerance) continue;
        if (++failed <= 3)
            report += "\n" + generated.mKeys + ": " + std::to_string(worst) + " off at " + std::to_string(at);
    }
    EXPECT_EQ(failed, 0) << "curves off (the first three):" << report;
}

// ---- Keys closer than the host holds apart (it takes keys within a nanosecond for one).

// Where the host plays otherwise than the file by more than a millionth of the range the file plays
// (its keys' and its values at the instants weighed, 1 at least): at every frame of the host's unit
// from one before the first key to one after the last, and 0.37 of a frame after each. The file
// plays a frame at its tick, the host at the frame's seconds; "frame: got for want", the first five.
std::string FramesOff(const TFnAnimCurve& host, KFCurve& file, int unit) {
    const kLongLong frame = std::llround(double(KTime::kTicksPerSecond) / TTime::unitsPerSecond(unit));
    const kLongLong first = file.KeyGetPtr(0)->GetTime().Get() / frame - 1;
    const kLongLong last = file.KeyGetPtr(file.KeyGetCount() - 1)->GetTime().Get() / frame + 1;
    std::vector<std::pair<std::string, std::pair<double, double>>> played;  // where: host, file
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (int k = 0; k < file.KeyGetCount(); ++k) {
        low = std::min(low, double(file.KeyGetPtr(k)->GetValue()));
        high = std::max(high, double(file.KeyGetPtr(k)->GetValue()));
    }
    for (kLongLong f = first; f <= last; ++f) {
        const kLongLong between = f * frame + std::llround(0.37 * double(frame));
        played.push_back({std::to_string(f), {host.evaluate(TTime(double(f), unit)), file.Evaluate(KTime(f * frame))}});
        const double hostBetween = host.evaluate(TTime(KTime(between).GetSecondDouble(), TTime::kSeconds));
        played.push_back({std::to_string(f) + ".37", {hostBetween, file.Evaluate(KTime(between))}});
        for (const double want : {played[played.size() - 2].second.second, played.back().second.second})
            low = std::min(low, want), high = std::max(high, want);
    }
    std::string off;
    int count = 0;
    for (const auto& [where, values] : played)
        if (!(std::fabs(values.first - values.second) <= 1e-6 * std::max(high - low, 1.0)) && ++count <= 5)
            off += " " + where + ": " + std::to_string(values.first) + " for " + std::to_string(values.second);
    return off;
}

// A Zeq key of the close-keys cases: seconds and ticks, value, kind, and for a user key the slope
// leaving it and arriving at the next (flat by default).
enum class Form { kLine, kHold, kNext, kUser, kAuto };
struct CloseKey {
    double mSeconds;
    kLongLong mTicks;
    float mValue;
    Form mForm;
    float mSlope = 0;
};
struct CloseCase {
    std::string name;
    std::vector<CloseKey> mKeys;
};

void AddCloseKeys(KFCurve& curve, const std::vector<CloseKey>& keys) {
    for (const CloseKey& k : keys) {
        const KTime time(Seconds(k.mSeconds).Get() + k.mTicks);
        const bool cubic = k.mForm == Form::kUser || k.mForm == Form::kAuto;
        const unsigned interpolation = k.mForm == Form::kLine ? KFCURVE_INTERPOLATION_LINEAR
                                       : cubic                ? KFCURVE_INTERPOLATION_CUBIC
                                                              : KFCURVE_INTERPOLATION_CONSTANT;
        const unsigned mode = k.mForm == Form::kNext   ? KFCURVE_CONSTANT_NEXT
                              : k.mForm == Form::kHold ? KFCURVE_CONSTANT_STANDARD
                              : k.mForm == Form::kUser ? KFCURVE_TANGEANT_USER
                                                       : KFCURVE_TANGEANT_AUTO;
        KFCurveKey key;
        key.Set(time, k.mValue, interpolation, mode, k.mSlope, k.mSlope, KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT,
                KFCURVE_DEFAULT_WEIGHT, 0, 0);
        curve.KeyAdd(time, key);
    }
}

class CloseKeysTest : public CurveTransferTest, public ::testing::WithParamInterface<CloseCase> {};

// Two keys the host cannot hold apart come in as the jump the file makes there: the earlier key's
// value and the side it arrives with up to its instant, the later key's value and the side it leaves
// with from the first instant the host holds after it (or, where the later key is on a frame, from
// the frame, the earlier key going before it; a frame between them gets the file's value there). No
// key is left out, nothing is said, and every frame of 24, 30 and 60 a second and every instant
// between plays the file: not, as a slope across the one tick would play, 1.77e10 at 1.0417 s.
TEST_P(CloseKeysTest, ComeInAsTheFilesJump) {
    AddCloseKeys(mCurve, GetParam().mKeys);
    ASSERT_EQ(mCurve.KeyGetCount(), int(GetParam().mKeys.size()));
    for (const int unit : {TTime::kFilm, TTime::kNTSCFrame, TTime::kNTSCField}) {
        SCOPED_TRACE(unit);
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, unit);
        ASSERT_TRUE(Transfer("scaleX", mCurve));
        TFnAnimCurve host = HostCurve("scaleX");
        EXPECT_GE(host.numKeys(), unsigned(mCurve.KeyGetCount()));
        EXPECT_EQ(FramesOff(host, mCurve, unit), "");
        // Inside a jump (host keys within 2 ns) the host passes from the one value to the other, no
        // slope of the file's across the tick overshooting them there.
        for (unsigned k = 0; k + 1 < host.numKeys(); ++k) {
            const double from = host.unitlessInput(k), to = host.unitlessInput(k + 1);
            if (to - from >= 2e-9) continue;
            const double low = std::min(host.value(k), host.value(k + 1));
            const double high = std::max(host.value(k), host.value(k + 1));
            for (int part = 1; part < 10; ++part) {
                const double played = host.evaluate(TTime(from + (to - from) * part / 10, TTime::kSeconds));
                EXPECT_TRUE(played >= low && played <= high) << played << " between keys " << k << " and " << k + 1;
            }
        }
    }
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

const kLongLong kTick = 1;
// 0 at 0 s, 0 at 1 s and before ticks on, 10 at 1 s and after ticks on, 10 at 2 s, all of one form.
std::vector<CloseKey> Jump(Form form, kLongLong before, kLongLong after) {
    return {{0, 0, 0, form}, {1, before, 0, form}, {1, after, 10, form}, {2, 0, 10, form}};
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseKeysTest,
    ::testing::Values(
        CloseCase{"LinesOneTickApart", Jump(Form::kLine, 0, kTick)},
        CloseCase{"LinesTwentyTicksApart", Jump(Form::kLine, 0, 20)}, CloseCase{"Holds", Jump(Form::kHold, 0, kTick)},
        CloseCase{"FlatUserKeys", Jump(Form::kUser, 0, kTick)},
        // User keys, the first of the two leaving with a slope that rises 6.5 over the tick.
        CloseCase{"SteepUserKeys",
                  {{0, 0, 0, Form::kUser}, {1, 0, 0, Form::kUser, 3e11f}, {1, kTick, 10, Form::kUser},
                   {2, 0, 10, Form::kUser}}},
        // 5 at 1 s taking the next value, 5 again, then 8 from a tick on (not 5 up to 2 s).
        CloseCase{"NextKeysOfOneValue",
                  {{0, 0, 0, Form::kHold}, {1, 0, 5, Form::kNext}, {1, kTick, 5, Form::kNext}, {2, 0, 8, Form::kHold}}},
        // Automatic keys take the mean of their segments' slopes, the one across the tick among them.
        CloseCase{"AutomaticKeys", Jump(Form::kAuto, 0, kTick)},
        CloseCase{"ThreeWithinANanosecond",
                  {{0, 0, 0, Form::kLine}, {1, 0, 0, Form::kLine}, {1, 10, 4, Form::kLine}, {1, 20, 10, Form::kLine},
                   {2, 0, 10, Form::kLine}}},
        // The later key on the frame (1 s), the earlier a tick before it.
        CloseCase{"OntoAFrame", Jump(Form::kLine, -kTick, 0)},
        // The frame between them plays 5, halfway up the file's line.
        CloseCase{"AroundAFrame", Jump(Form::kLine, -kTick, kTick)},
        CloseCase{"NextAroundAFrame",
                  {{0, 0, 0, Form::kHold}, {1, -kTick, 4, Form::kNext}, {1, kTick, 10, Form::kLine},
                   {2, 0, 2, Form::kLine}}},
        // Held apart (100 ticks), but closer than a "next" key's step: the frame between plays 10.
        CloseCase{"NextAroundAFrameHeldApart",
                  {{0, 0, 0, Form::kHold}, {1, -50, 4, Form::kNext}, {1, 50, 10, Form::kLine},
                   {2, 0, 2, Form::kLine}}}),
    CaseName());

// A "next" key steps to the next value on the first frame after it of any common rate, not of the
// host's unit alone: on a 24 fps host, 4 a tick before 1/25 s taking the next value, 8 at 0.5 s, the
// host plays 8 at 0.04 s, as the file does (a step ten nanoseconds on would leave it 4 there).
TEST_F(CurveTransferTest, ANextKeyStepsOntoTheFirstFrameOfAnyRate) {
    standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, TTime::kFilm);
    AddCloseKeys(mCurve, {{0, 0, 0, Form::kHold}, {0.04, -kTick, 4, Form::kNext}, {0.5, 0, 8, Form::kHold}});
    ASSERT_EQ(mCurve.Evaluate(Seconds(0.04)), 8.0f);
    ASSERT_TRUE(Transfer("scaleX", mCurve));
    TFnAnimCurve host = HostCurve("scaleX");
    EXPECT_EQ(host.evaluate(TTime(0.04, TTime::kSeconds)), 8.0);
    EXPECT_EQ(host.evaluate(TTime(0.04 - 5e-9, TTime::kSeconds)), 4.0);
    EXPECT_EQ(FramesOff(host, mCurve, TTime::kFilm), "");
}

// 100,000,000 s on, where a tick's own seconds are a 24 fps frame's (they step by 15 ns there), a key a
// tick after the frame comes in after the frame's seconds: with a key on the frame, the host holds all
// four keys and the next frame plays 5; without one, the frame plays the 0 held before it, not the
// key's 5.
TEST_F(CurveTransferTest, AKeyATickAfterAFarFrameComesInAfterIt) {
    standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, TTime::kFilm);
    const double at = 1e8;
    const kLongLong frame = KTime::kTicksPerSecond / 24, f = std::llround(at * 24);
    ASSERT_EQ(KTime(f * frame + 1).GetSecondDouble(), at) << "a tick whose seconds are the frame's";
    for (const bool keyOnFrame : {true, false}) {
        SCOPED_TRACE(keyOnFrame ? "a key on the frame" : "none on the frame");
        KFCurve curve;
        std::vector<CloseKey> keys = {{at - 1, 0, 0, Form::kHold}, {at, 0, 0, Form::kLine}, {at, kTick, 5, Form::kLine},
                                      {at + 1, 0, 5, Form::kLine}};
        if (!keyOnFrame) keys.erase(keys.begin() + 1);
        AddCloseKeys(curve, keys);
        ASSERT_TRUE(Transfer("scaleX", curve));
        TFnAnimCurve host = HostCurve("scaleX");
        EXPECT_EQ(host.numKeys(), keys.size());
        EXPECT_EQ(host.evaluate(TTime(double(f), TTime::kFilm)), 0.0);
        EXPECT_EQ(host.evaluate(TTime(double(f + 1), TTime::kFilm)), 5.0);
        EXPECT_EQ(FramesOff(host, curve, TTime::kFilm), "");
    }
}

// Far along the host plays a key at seconds some of their last bits off its tick's instant (2 ns at
// 1e7 s): a frame between keys nanoseconds apart gets a key of the file's value, nothing said. A line
// from 0 three ticks before 24 fps frame 240,000,007 (1e7 s on, not a whole second's) to 10 a thousand
// ticks on plays the file's 0.03 at the frame (not the 0.84 the keys' seconds give), the key on it
// linear. User keys 100 ticks apart about frame 2,500,013 of 25 a second (1e5 s on, a last bit 0.7
// ticks there) play the file at that frame of a 24 fps host, the key on it fixed, leaving and arriving
// on the curve's slope, locked. A line a second long far along takes no key.
TEST_F(CurveTransferTest, AFrameBetweenKeysNanosecondsApartFarAlongPlaysTheFile) {
    standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, TTime::kFilm);
    const kLongLong film = 240000007 * (KTime::kTicksPerSecond / 24), pal = 2500013 * (KTime::kTicksPerSecond / 25);
    struct Case {
        std::vector<CloseKey> mKeys;
        double mFrameSeconds;
        kLongLong mFrame;
        unsigned mHostKeys;
        int mType;
    };
    const Case cases[] = {
        {{{0, film - 3, 0, Form::kLine}, {0, film + 997, 10, Form::kLine}}, 240000007 / 24.0, film, 3,
         TFnAnimCurve::kTangentLinear},
        {{{0, pal - 40, -5, Form::kUser, 4e9f}, {0, pal + 60, 5, Form::kUser, 5e9f}}, 2500013 / 25.0, pal, 3,
         TFnAnimCurve::kTangentFixed},
        {{{0, film - 3, 0, Form::kLine}, {0, film + KTime::kTicksPerSecond, 10, Form::kLine}}, 240000007 / 24.0,
         film, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mHostKeys);
        KFCurve curve;
        AddCloseKeys(curve, c.mKeys);
        ASSERT_TRUE(Transfer("scaleX", curve));
        TFnAnimCurve host = HostCurve("scaleX");
        EXPECT_NEAR(host.evaluate(TTime(c.mFrameSeconds, TTime::kSeconds)), curve.Evaluate(KTime(c.mFrame)), 1e-5);
        EXPECT_EQ(FramesOff(host, curve, TTime::kFilm), "");
        EXPECT_EQ(host.numKeys(), c.mHostKeys);
        if (c.mHostKeys < 3 || host.numKeys() != c.mHostKeys) continue;
        EXPECT_EQ(host.unitlessInput(1), c.mFrameSeconds);
        EXPECT_EQ(host.inTangentType(1), c.mType);
        EXPECT_EQ(host.outTangentType(1), c.mType);
        EXPECT_TRUE(host.tangentsLocked(1));
    }
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

// A key moved a nanosecond back from a frame's key moves the end of the segment before it: the frames
// there are weighed again. 100,007 s on, a line from 0 to 10 three ticks before the 1000 fps frame at
// .021 s, then to 10.1 a thousand ticks on: the key before the frame goes back a nanosecond, and the 48 fps
// frame at .0208 s, inside the line from 0 begun a 6000th of a second before it, plays the file within
// a millionth of the range, on a key of its own (not 1.4 millionths off).
TEST_F(CurveTransferTest, AFrameBeforeAKeyMovedBackFromAFrameKeyPlaysTheFile) {
    standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, TTime::kFilm);
    const kLongLong point = KTime::kTicksPerSecond / 6000, at48 = 600042125 * point, at1000 = at48 + point;
    AddCloseKeys(mCurve, {{0, at48 - point, 0, Form::kLine}, {0, at1000 - 3, 10, Form::kLine},
                          {0, at1000 + 997, 10.1f, Form::kLine}});
    ASSERT_TRUE(Transfer("scaleX", mCurve));
    TFnAnimCurve host = HostCurve("scaleX");
    for (const kLongLong frame : {at48, at1000}) {
        const double seconds = double(frame / point) / 6000;
        EXPECT_NEAR(host.evaluate(TTime(seconds, TTime::kSeconds)), mCurve.Evaluate(KTime(frame)), 1.01e-5) << seconds;
    }
    EXPECT_EQ(host.numKeys(), 5u);
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

// ---- TCB keys: the whole curve is resampled on the import rate's grid.

// ---- TCB keys: the whole curve is resampled on the import rate's grid, and the first and last keys
// are samples of their own; before the first and from the last the host holds, as the file does.

struct ResampleCase {
    std::string name;
    double first, last, rate;
    double start;  // expected first sample
    int samples;   // grid points
    int keys;      // end keys off the grid
};

class ResampleTest : public CurveTransferTest, public ::testing::WithParamInterface<ResampleCase> {};

TEST_P(ResampleTest, SamplesCoverTheKeysOnTheGrid) {
    const ResampleCase& c = GetParam();
    ZeqTuloUserParams::Instance()->SetDoubleParam(zeqsdk_400::KZeqUserParams::kImportSamplingRate, c.rate);
    AddKey(mCurve, c.first, 1.0f);
    KFCurveKey tcb;
    tcb.SetTCB(Seconds((c.first + c.last) / 2), 3.0f, 0.2f, 0.1f, 0.0f);
    mCurve.KeyAdd(Seconds((c.first + c.last) / 2), tcb);
    AddKey(mCurve, c.last, 2.0f);
    TFnAnimCurve existing;
    existing.create(Plug("scaleX"));
    existing.setIsWeighted(true);
    ASSERT_TRUE(Transfer("scaleX", mCurve, 2.0));
    TFnAnimCurve host = HostCurve("scaleX");
    ASSERT_EQ(host.numKeys(), static_cast<unsigned>(c.samples + c.keys));
    const double period = Seconds(1.0 / (c.rate > 0 ? c.rate : 30.0)).GetSecondDouble();
    EXPECT_NEAR(host.time(0).as(TTime::kSeconds), c.start, 1e-9);
    // The first sample at or before the first key: the host plays the curve from the key on.
    EXPECT_LE(host.time(0).as(TTime::kSeconds), Seconds(c.first).GetSecondDouble());
    EXPECT_NEAR(host.time(host.numKeys() - 1).as(TTime::kSeconds), c.start + (c.samples - 1) * period, 1e-9);
    EXPECT_GE(host.time(host.numKeys() - 1).as(TTime::kSeconds), c.last - 1e-9);
    // Held samples step out; the first after a hold leaves along the chord, the first of one arrives
    // along it.
    const auto held = [&](unsigned i) {
        const double t = host.time(i).as(TTime::kSeconds);
        return t < c.first - 1e-9 || t > c.last - 1e-9;
    };
    for (unsigned i = 0; i < host.numKeys(); ++i) {
        const bool afterHold = i > 0 && held(i - 1);
        EXPECT_EQ(host.inTangentType(i), held(i) && !afterHold ? TFnAnimCurve::kTangentLinear
                                                                : TFnAnimCurve::kTangentGlobal) << i;
        EXPECT_EQ(host.outTangentType(i), held(i)      ? TFnAnimCurve::kTangentStep
                                          : afterHold ? TFnAnimCurve::kTangentLinear
                                                      : TFnAnimCurve::kTangentGlobal) << i;
        const double t = host.time(i).as(TTime::kSeconds);
        EXPECT_NEAR(host.value(i), mCurve.Evaluate(Seconds(t)) / 2.0, 1e-6);
    }
    EXPECT_TRUE(host.isWeighted());  // the resampling road leaves the weighting alone
}

INSTANTIATE_TEST_SUITE_P(Grids, ResampleTest,
                         ::testing::Values(
                             // 0.05 s: grid point 1/30 at or before it; 0.95 s: 29/30 at or after it.
                             ResampleCase{"PositiveTimes", 0.05, 0.95, 30.0, 1.0 / 30, 29, 2},
                             // -0.05 s starts at -2/30, before the key, as a positive one does.
                             ResampleCase{"NegativeFirstKey", -0.05, 0.5, 30.0, -2.0 / 30, 18, 1},
                             ResampleCase{"OnTheGrid", 0.0, 1.0, 10.0, 0.0, 11, 0},
                             ResampleCase{"OnTheGridBeforeZero", -0.1, 0.5, 30.0, -0.1, 19, 0},
                             // A rate that is not positive samples at 30 per second.
                             ResampleCase{"ZeroRate", 0.0, 1.0, 0.0, 0.0, 31, 0},
                             ResampleCase{"NegativeRate", 0.0, 1.0, -5.0, 0.0, 31, 0}),
                         CaseName());

// The grid point at or before a time, whatever its sign; at the start of the time line, where none
// is a Zeq time, the time itself.
TEST(ResampleGridTest, StartsAtOrBeforeTheFirstKey) {
    const KTime period(10);
    EXPECT_EQ(ZeqTuloImportGridStart(KTime(25), period), KTime(20));
    EXPECT_EQ(ZeqTuloImportGridStart(KTime(-25), period), KTime(-30));
    EXPECT_EQ(ZeqTuloImportGridStart(KTime(-30), period), KTime(-30));
    EXPECT_EQ(ZeqTuloImportGridStart(KTime(0), period), KTime(0));
    const KTime first(KTime::kMinusInfiniteTicks + 3);
    EXPECT_EQ(ZeqTuloImportGridStart(first, KTime(KTime::kTicksPerSecond)), first);
}

// The resampled curve plays the file's within a share of its range, bounded about 5% above what these
// curves measure (docs/limits.md's figures are checked in zeqtuloimport_tcbsampling_test.cpp): over
// TCB curves as keyed by hand (3 to 8 keys a quarter second to a second apart, tension, continuity and
// bias within +-0.5, from up to two seconds before zero), the host's play against the file's at every
// tenth of a sample (the median and the worst curve), at the frames of 24, 30 and 60 a second, and at
// each key's own instant; keys on frames of the rate, then between them.
TEST_F(CurveTransferTest, ResampledTcbCurvesPlayTheFileWithinAShareOfTheirRange) {
    std::mt19937 random(165);
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    int run = 0;
    for (const bool onFrames : {true, false}) {
        std::vector<double> shares;
        double worstFrame = 0, worstKey = 0;
        for (int curve = 0; curve < 100; ++curve, ++run) {
            KFCurve file;
            const int keys = 3 + curve % 6;
            double t = uniform(-2.0, 1.0);
            for (int k = 0; k < keys; ++k, t += uniform(0.25, 1.0)) {
                const double at = onFrames ? std::round(t * 30) / 30 : t;
                KFCurveKey tcb;
                tcb.SetTCB(Seconds(at), static_cast<float>(uniform(-10, 10)), static_cast<float>(uniform(-0.5, 0.5)),
                           static_cast<float>(uniform(-0.5, 0.5)), static_cast<float>(uniform(-0.5, 0.5)));
                file.KeyAdd(Seconds(at), tcb);
            }
            mTransform.setObject(HostPath("transform", ("tcb" + std::to_string(run)).c_str()));
            TFnAnimCurve host;
            host.create(Plug("scaleX"));
            ASSERT_TRUE(TransferKeys(host, file));
            const double first = file.KeyGetPtr(0)->GetTime().GetSecondDouble();
            const double last = file.KeyGetPtr(keys - 1)->GetTime().GetSecondDouble();
            double low = HUGE_VAL, high = -HUGE_VAL;
            for (double at = first; at <= last; at += 1.0 / 300) {
                const double played = file.Evaluate(Seconds(at));
                low = std::min(low, played), high = std::max(high, played);
            }
            const auto off = [&](double at) {
                return std::fabs(host.evaluate(TTime(at, TTime::kSeconds)) - file.Evaluate(Seconds(at))) / (high - low);
            };
            double between = 0, frames = 0, keyed = 0;
            for (double at = first; at <= last; at += 1.0 / 300) between = std::max(between, off(at));
            for (const int rate : {24, 30, 60})
                for (double f = std::ceil(first * rate); f <= last * rate; ++f)
                    frames = std::max(frames, off(f / rate));
            for (int k = 0; k < keys; ++k) keyed = std::max(keyed, off(file.KeyGetPtr(k)->GetTime().GetSecondDouble()));
            shares.push_back(between);
            worstFrame = std::max(worstFrame, frames);
            worstKey = std::max(worstKey, keyed);
        }
        std::sort(shares.begin(), shares.end());
        const char* const where = onFrames ? "keys on frames" : "keys between frames";
        EXPECT_LE(shares[shares.size() / 2], onFrames ? 2.1e-3 : 2.7e-3) << where;
        EXPECT_LE(shares.back(), onFrames ? 8.1e-3 : 1.22e-2) << where;
        EXPECT_LE(worstFrame, onFrames ? 7.7e-3 : 1.07e-2) << where;
        EXPECT_LE(worstKey, onFrames ? 1e-6 : 1.3e-2) << where;
    }
}

// The host's warnings since the transcript was last cleared.
std::vector<std::string> HostWarnings() {
    std::vector<std::string> warnings;
    const std::string mark = "// Warning: ";
    for (const std::string& line : standin::transcript())
        if (line.find(mark) != std::string::npos) warnings.push_back(line.substr(line.find(mark) + mark.size()));
    return warnings;
}

// A TCB curve whose keys span more samples than a host curve should take (a million seconds at 30 per
// second) is refused before the host is asked for a key, said in the log and as a warning. One whose
// keys end within a sample period of the time line's end (0, 5 and 3 a half second apart, the last
// 100 ticks before it) comes in, the grid point after its last key, past the time line, left to the
// last key's own sample; nothing is said.
TEST_F(CurveTransferTest, ResamplingTooLongASpanIsRefusedAndSaidAndTheTimeLinesEndComesIn) {
    AddKey(mCurve, 0.0, 1.0f);
    KFCurveKey tcb;
    tcb.SetTCB(Seconds(1.0), 3.0f, 0.2f, 0.1f, 0.0f);
    mCurve.KeyAdd(Seconds(1.0), tcb);
    AddKey(mCurve, 1e6, 2.0f);
    TFnAnimCurve host;
    host.create(Plug("scaleX"));
    standin::clearTranscript();
    EXPECT_FALSE(TransferKeys(host, mCurve));
    // The curve is not left empty (it would drive scaleX to 0): it holds the first key's value.
    ASSERT_EQ(host.numKeys(), 1u);
    EXPECT_EQ(host.value(0), 1.0);
    const std::string line = "box_scaleX: the keys span too long a time to be sampled. Cannot transfer animation data.";
    EXPECT_EQ(LogLines(), std::vector<std::string>({line}));
    EXPECT_EQ(HostWarnings(), std::vector<std::string>({line}));

    KFCurve end;
    const kLongLong last = KTime::kInfiniteTicks - 100, half = KTime::kTicksPerSecond / 2;
    for (const auto& [tick, value] : {std::pair{last - 2 * half, 0.0f}, {last - half, 5.0f}, {last, 3.0f}}) {
        KFCurveKey key;
        key.SetTCB(KTime(tick), value, 0.2f, 0.1f, 0.0f);
        end.KeyAdd(KTime(tick), key);
    }
    TFnAnimCurve ending;
    ending.create(Plug("scaleY"));
    standin::clearTranscript();
    EXPECT_TRUE(TransferKeys(ending, end));
    ASSERT_GT(ending.numKeys(), 30u);
    const unsigned final = ending.numKeys() - 1;
    EXPECT_EQ(ending.unitlessInput(final), ZeqTuloCurveRules::HostSecondsOf(last));
    EXPECT_EQ(ending.value(final), 3.0);
    for (unsigned k = 0; k < final; ++k) {
        const double seconds = ending.unitlessInput(k);
        EXPECT_LT(seconds, ZeqTuloCurveRules::HostSecondsOf(last));
        EXPECT_NEAR(ending.value(k), end.Evaluate(ZeqTuloCurveRules::TimeFrom(seconds)), 1e-6) << k;
    }
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(HostWarnings(), std::vector<std::string>{});
}

// A TCB curve's keys of no number are left out and said as keys, once, however many samples beside
// them play no number: among TCB keys half a second apart, one of no number (the forty samples its
// slopes reach with it), one among straight keys, a tick either side (which no sample sees), or two.
TEST_F(CurveTransferTest, ATcbCurvesKeysOfNoNumberAreSaidAsKeys) {
    const kLongLong half = KTime::kTicksPerSecond / 2;
    const float nan = std::nanf("");
    struct Case {
        const char* mAttribute;
        std::vector<std::tuple<kLongLong, float, bool>> mKeys;  // tick, value, straight (else TCB)
        std::string mSaid;
    };
    const Case cases[] = {
        {"scaleX",
         {{0, 0, false}, {half, nan, false}, {2 * half, 2, false}, {3 * half, 3, false}, {4 * half, 4, false}},
         "1 key"},
        {"scaleY",
         {{0, 0, false}, {half, 1, true}, {2 * half, 2, true}, {2 * half + 1, nan, true}, {2 * half + 2, 2, true},
          {3 * half, 3, false}, {4 * half, 4, false}},
         "1 key"},
        {"scaleZ",
         {{0, 0, false}, {half, nan, false}, {2 * half, 2, false}, {3 * half, nan, false}, {4 * half, 4, false}},
         "2 keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttribute);
        KFCurve curve;
        for (const auto& [tick, value, straight] : c.mKeys) {
            KFCurveKey key;
            key.SetTCB(KTime(tick), value, 0.2f, 0.1f, 0.0f);
            if (straight) key.SetInterpolation(KFCURVE_INTERPOLATION_LINEAR);
            curve.KeyAdd(KTime(tick), key);
        }
        TFnAnimCurve host;
        host.create(Plug(c.mAttribute));
        EXPECT_FALSE(TransferKeys(host, curve));
        ASSERT_GT(host.numKeys(), 0u);
        for (unsigned k = 0; k < host.numKeys(); ++k) EXPECT_TRUE(std::isfinite(host.value(k))) << k;
        EXPECT_EQ(host.evaluate(TTime(2.0, TTime::kSeconds)), 4.0);
        const std::string why = " left out (a value that is not a number, or a time too close to another key).";
        EXPECT_EQ(LogLines().back(), "box_" + std::string(c.mAttribute) + ": " + c.mSaid + why);
    }
    EXPECT_EQ(LogLines().size(), 3u);
}

// ---- Empty curves.

TEST_F(CurveTransferTest, EmptyCurveNeverWritesIntoAHostCurve) {
    mCurve.SetValue(4.0f);
    EXPECT_TRUE(Transfer("scaleX", mCurve));
    EXPECT_FALSE(HasCurve("scaleX"));
    TFnAnimCurve existing;
    existing.create(Plug("scaleY"));
    existing.addKey(TTime(0.0, TTime::kSeconds), 1.0);
    existing.addKey(TTime(1.0, TTime::kSeconds), 2.0);
    EXPECT_TRUE(Transfer("scaleY", mCurve));
    EXPECT_EQ(HostCurve("scaleY").numKeys(), 2u);
}

TEST_F(CurveTransferTest, EmptyCurveLeavesOneKeyHoldingTheDefaultInHostUnits) {
    TFnAnimCurve existing;
    existing.create(Plug("rotateX"));
    for (int i = 1; i <= 3; ++i) existing.addKey(TTime(i, TTime::kSeconds), i);
    mCurve.SetValue(90.0f);
    EXPECT_TRUE(TransferKeys(existing, mCurve, 57.29577951308232));
    ASSERT_EQ(existing.numKeys(), 1u);
    EXPECT_EQ(existing.time(0).as(TTime::kSeconds), 0.0);
    EXPECT_NEAR(existing.value(0), M_PI / 2, 1e-6);  // 90 degrees, divided as key values are
    // Without an attached curve nothing happens.
    TFnAnimCurve none;
    EXPECT_TRUE(TransferKeys(none, mCurve, 1.0, TStatus::kNotFound));
}

// ---- Locked plugs.

TEST_F(CurveTransferTest, LockedPlugWithoutDialogsIsUnlockedOrKeptByTheOption) {
    AddKey(mCurve, 0.0, 1.0f);
    AddKey(mCurve, 1.0, 2.0f);
    Plug("scaleX").setLocked(true);
    Plug("scaleY").setLocked(true);
    SetBool(ZeqTuloUserParams::kSetLockedAttrib, true);
    EXPECT_TRUE(Transfer("scaleX", mCurve));
    EXPECT_TRUE(Plug("scaleX").isLocked());
    EXPECT_FALSE(HasCurve("scaleX"));
    EXPECT_EQ(mImport->mLockedAttributePolicy, 2);
    SetBool(ZeqTuloUserParams::kSetLockedAttrib, false);
    EXPECT_TRUE(Transfer("scaleY", mCurve));
    EXPECT_FALSE(Plug("scaleY").isLocked());
    EXPECT_EQ(HostCurve("scaleY").numKeys(), 2u);
    EXPECT_EQ(mImport->mLockedAttributePolicy, 0);
    EXPECT_EQ(LogLines(), std::vector<std::string>({"box.sx: this attribute is locked. Cannot transfer animation data.",
                                                     "box.sy: this attribute is locked. Cannot transfer animation data."}));
    EXPECT_TRUE(standin::dialogs().records().empty());
}

struct AnswerCase {
    std::string name;
    std::string answer;  // empty: the dialog is closed
    int policy;
    bool transferred;
    bool asksAgain;
};

class LockedDialogTest : public CurveTransferTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LockedDialogTest, TheAnswerIsRememberedForTheImport) {
    SetBool(ZeqTuloUserParams::kImportShowUI, true);
    AddKey(mCurve, 0.0, 1.0f);
    AddKey(mCurve, 1.0, 2.0f);
    Plug("scaleX").setLocked(true);
    Plug("scaleY").setLocked(true);
    if (!GetParam().answer.empty()) standin::dialogs().push(GetParam().answer, "ZEQ import Warning");
    Transfer("scaleX", mCurve);
    if (GetParam().answer.empty()) expectFaults({"unanswered dialog"});
    EXPECT_EQ(mImport->mLockedAttributePolicy, GetParam().policy);
    EXPECT_EQ(HasCurve("scaleX"), GetParam().transferred);
    EXPECT_EQ(Plug("scaleX").isLocked(), !GetParam().transferred);
    ASSERT_EQ(standin::dialogs().records().size(), 1u);
    const standin::DialogRecord& dialog = standin::dialogs().records()[0];
    EXPECT_EQ(dialog.title, "ZEQ import Warning");
    EXPECT_EQ(dialog.message,
              "box.sx: this attribute is locked. Cannot transfer animation data.\n\nNOTE: Clicking 'Unlock All' or "
              "'Keep All Locked' will silence this dialog\n      until the end of the import (the affected "
              "attributes will still be printed in the log file).\n");
    EXPECT_EQ(dialog.buttons, std::vector<std::string>({" Unlock All ", " Unlock ", " Keep All Locked "}));

    // The second locked plug asks again only after " Unlock ".
    if (GetParam().asksAgain) standin::dialogs().push(" Keep All Locked ", "ZEQ import Warning");
    Transfer("scaleY", mCurve);
    EXPECT_EQ(standin::dialogs().records().size(), GetParam().asksAgain ? 2u : 1u);
    EXPECT_EQ(LogLines().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Answers, LockedDialogTest,
                         ::testing::Values(AnswerCase{"UnlockAll", " Unlock All ", 0, true, false},
                                           AnswerCase{"Unlock", " Unlock ", 1, true, true},
                                           AnswerCase{"KeepAllLocked", " Keep All Locked ", 2, false, false},
                                           AnswerCase{"Closed", "", 0, true, false}),
                         CaseName());

TEST_F(CurveTransferTest, LockedParentIsUnlockedWithoutAFailingCurveCreation) {
    AddKey(mCurve, 0.0, 1.0f);
    AddKey(mCurve, 1.0, 2.0f);
    Plug("translate").setLocked(true);
    Plug("translateX").setLocked(true);
    EXPECT_TRUE(Transfer("translateX", mCurve, 1.0, 1.0, TFnAnimCurve::kAnimCurveTL));
    EXPECT_FALSE(Plug("translateX").isLocked());
    EXPECT_FALSE(Plug("translate").isLocked());
    EXPECT_EQ(HostCurve("translateX").numKeys(), 2u);
    // The host saw no curve made on a locked plug: the fixture's teardown checks for faults.
}

TEST_F(CurveTransferTest, EmptyCurveOnALockedPlugUnlocksItAndItsParent) {
    Plug("translate").setLocked(true);
    EXPECT_TRUE(Transfer("translateY", mCurve));
    EXPECT_FALSE(Plug("translateY").isLocked());
    EXPECT_FALSE(HasCurve("translateY"));
    EXPECT_EQ(LogLines(), std::vector<std::string>({"box.ty: this attribute is locked. Cannot transfer data."}));
    // A plug without parent: unlocked, and the result is a failure.
    Plug("visibility").setLocked(true);
    EXPECT_FALSE(Transfer("visibility", mCurve));
    EXPECT_FALSE(Plug("visibility").isLocked());
}

// ---- Driven keys.

TEST_F(CurveTransferTest, DrivenPlugsAreLeftAloneWhenProtected) {
    TDagPath driver = HostPath("transform", "driver");
    TFnTransform driverTransform(driver);
    TObject driven = standin::createDrivenCurve(driverTransform.findPlug("translateX"), Plug("scaleX"), 7);
    TFnAnimCurve drivenCurve(driven);
    drivenCurve.addKey(TTime(0.0, TTime::kSeconds), 1.0);
    AddKey(mCurve, 0.0, 5.0f);
    AddKey(mCurve, 1.0, 6.0f);
    SetBool(ZeqTuloUserParams::kProtectDrivenKeys, true);
    EXPECT_TRUE(Transfer("scaleX", mCurve));  // the attach status
    EXPECT_EQ(drivenCurve.numKeys(), 1u);
    // "No drivers.": an ordinary plug is transferred.
    EXPECT_TRUE(Transfer("scaleY", mCurve));
    EXPECT_EQ(HostCurve("scaleY").numKeys(), 2u);
    TPlug scaleY = Plug("scaleY");
    EXPECT_FALSE(IsDriven(scaleY));
    TPlug scaleX = Plug("scaleX");
    EXPECT_TRUE(IsDriven(scaleX));
    SetBool(ZeqTuloUserParams::kProtectDrivenKeys, false);
    const std::size_t sent = SentCommands().size();
    EXPECT_FALSE(IsDriven(scaleX));  // not asked
    EXPECT_EQ(SentCommands().size(), sent);
}

// ---- Bad input: keys the host refuses are left out, the others go, one log line per channel.

// A key of no number is left out, and said once a transfer; a key 10 ticks after another (within the
// host's 1e-9 s), of another value, is not: the host plays the line the file runs from it (4 at 1.5 s,
// not the 2.5 of a line from the key before it).
TEST_F(CurveTransferTest, RefusedKeysAreLeftOutAndLoggedOnce) {
    AddKey(mCurve, 0.0, 1.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(mCurve, 0.5, std::nanf(""), KFCURVE_INTERPOLATION_LINEAR);
    AddKey(mCurve, 1.0, 2.0f, KFCURVE_INTERPOLATION_LINEAR);
    KFCurveKey key;
    key.Set(KTime(Seconds(1.0).Get() + 10), 5.0f, KFCURVE_INTERPOLATION_LINEAR, 0, 0, 0, KFCURVE_WEIGHTED_NONE, 0.3f,
            0.3f, 0, 0);
    mCurve.KeyAdd(key.GetTime(), key);
    AddKey(mCurve, 2.0, 3.0f, KFCURVE_INTERPOLATION_LINEAR);
    ASSERT_EQ(mCurve.KeyGetCount(), 5);
    // The plug form answers for the curve it made; the key conversion's failure shows in the log.
    EXPECT_TRUE(Transfer("scaleX", mCurve));
    TFnAnimCurve host = HostCurve("scaleX");
    ASSERT_EQ(host.numKeys(), 4u);
    EXPECT_FALSE(TransferKeys(host, mCurve));
    ASSERT_EQ(host.numKeys(), 4u);
    EXPECT_EQ(host.value(2), 5.0);
    for (const double at : {1.0, 1.25, 1.5, 1.75, 2.0})
        EXPECT_NEAR(host.evaluate(TTime(at, TTime::kSeconds)), mCurve.Evaluate(Seconds(at)), 1e-6) << at;
    const std::string line =
        "box_scaleX: 1 key left out (a value that is not a number, or a time too close to another key).";
    EXPECT_EQ(LogLines(), std::vector<std::string>({line, line}));
}

// An automatic key after a key of no number leaves with no number for a slope, and so plays no number
// up to the key after: the frames of that segment (here 26,000,000 s long, 185,000,000 s before 0) get
// no key of the file's value, and are not weighed one by one (which took hours). The key is left out,
// said once; the others hold 2.
TEST_F(CurveTransferTest, ASlopeOfNoNumberBeforeALongSegmentWeighsNoFrame) {
    for (const double at : {-1.845e8, -1.8449e8, -1.8448e8, -1.586e8}) AddKey(mCurve, at, 2.0f);
    mCurve.KeyGetPtr(1)->SetValue(std::nanf(""));
    ASSERT_TRUE(std::isnan(mCurve.KeyGetRightDerivative(2)));
    EXPECT_TRUE(Transfer("scaleX", mCurve));
    TFnAnimCurve host = HostCurve("scaleX");
    EXPECT_EQ(host.numKeys(), 3u);
    EXPECT_EQ(host.evaluate(TTime(-1.7e8, TTime::kSeconds)), 2.0);
    EXPECT_EQ(LogLines(), std::vector<std::string>(
                              {"box_scaleX: 1 key left out (a value that is not a number, or a time too close to "
                               "another key)."}));
}

// ---- Extrapolation modes (1 constant, 2 repetition, 3 mirror, 4 keep slope) to host infinity types
// (0 constant, 1 linear, 3 cycle, 4 cycle relative); any other mode counts as constant.

TEST_F(CurveTransferTest, InfinityTypeOfEachExtrapolationMode) {
    // Constant, repetition as cycle, mirror as oscillation, keep-slope as linear.
    const std::pair<int, int> modes[] = {{1, 0}, {2, 3}, {3, 5}, {4, 1}, {0, 0}, {5, 0}, {-1, 0}};
    for (const auto& mode : modes) EXPECT_EQ(mImport->GetInfinityType(mode.first), mode.second) << mode.first;
}

}  // namespace
