// Light and camera settings and animation onto stand-in lights and cameras.
#include "zeqtuloimport_animation_test_support.h"

#include "content/kzeqcamera.h"
#include "content/kzeqlight.h"
#include "tfncamera.h"
#include "tfndagnode.h"
#include "tfnlight.h"

using namespace zeqsdk_400;

namespace {

// Fixture for the light tests. MakeLight stores the light's shape and transform path in mShape and
// mPath, and Plug and Animated read mShape, so those helpers always see the light made most
// recently.
class LightTest : public ImportAnimationTest {
protected:
    // A host light of the kind with its transform, and its bridge node.
    template <class Light>
    ZeqTuloNode* MakeLight(const char* name) {
        Light light;
        TStatus status;
        // The light is created with a null parent, so the object it returns is the shape. Its
        // parent, index 0, is the transform that receives the test's name.
        mShape = light.create(TObject::kNullObj, true, &status);
        EXPECT_TRUE(status);
        TDagPath::getAPathTo(TFnDagNode(mShape).parent(0), mPath);
        TFnDependencyNode(mPath.node()).setName(name);
        ZeqTuloNode* node = Node(name, &mPath, nullptr, mManager.CreateKZeqLight());
        // The address of the fixture's own member is passed, so it stays valid for as long as the
        // fixture lives.
        node->SetShapeObject(&mShape);
        return node;
    }
    double Plug(const char* attribute) {
        double value = 0;
        TFnDependencyNode(mShape).findPlug(attribute).getValue(value);
        return value;
    }
    bool Animated(const char* attribute) {
        TStatus status;
        // The curve function set binds only when an animation curve drives the plug. A success
        // status therefore means the import keyed the attribute, and any other status means it
        // left a static value.
        TFnAnimCurve curve(TFnDependencyNode(mShape).findPlug(attribute), &status);
        return status.statusCode() == TStatus::kSuccess;
    }
    TObject mShape;
    TDagPath mPath;
};

// Setting the current take to 0 makes the import use only the default take's static values. The
// keys at 0 s and 1 s must produce no curve, and the intensity of 40 must arrive as 0.4 on the
// host.
TEST_F(LightTest, DefaultTakeGivesStaticValuesOnly) {
    ZeqTuloNode* node = MakeLight<TFnSpotLight>("spot");
    AddKey(*node->GetDefaultTakeNode()->GetLightIntensity(), 0.0, 10.0f);
    AddKey(*node->GetDefaultTakeNode()->GetLightIntensity(), 1.0, 20.0f);
    node->GetDefaultTakeNode()->GetLightIntensity()->SetValue(40.0f);
    node->GetDefaultTakeNode()->GetLightConeAngle()->SetValue(20.0f);
    node->SetCurrentTakeNode(0);
    mImport->ImportAnimationLight(*node);
    EXPECT_FALSE(Animated("intensity"));
    EXPECT_FALSE(Animated("coneAngle"));
    EXPECT_FLOAT_EQ(TFnLight(mShape).intensity(), 0.4f);
    EXPECT_NEAR(TFnSpotLight(mShape).coneAngle(), 20 * M_PI / 180, 1e-9);
    // The default take's curves were not rescaled.
    EXPECT_EQ(node->GetDefaultTakeNode()->GetLightIntensity()->GetValue(), 40.0f);
}

TEST_F(LightTest, RefusedConeAngleKeepsTheHostsAndIsLogged) {
    ZeqTuloNode* node = MakeLight<TFnSpotLight>("spot");
    const double before = TFnSpotLight(mShape).coneAngle();
    // 200 degrees is 200 * pi / 180, about 3.4907 radians, which is the figure the log line below
    // must start with.
    node->GetDefaultTakeNode()->GetLightConeAngle()->SetValue(200.0f);
    mImport->ImportAnimationLight(*node);
    EXPECT_EQ(TFnSpotLight(mShape).coneAngle(), before);
    const std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), 1u);
    // rfind with a start position of 0 can only match at the beginning, so this checks that the
    // line starts with the given text.
    EXPECT_EQ(log[0].rfind("spot: the host refused the cone angle 3.49", 0), 0u) << log[0];
}

// ---- Cameras.

class CameraTest : public ImportAnimationTest {
protected:
    // A camera transform with its shape, under a look-at group when asked, and its bridge node.
    ZeqTuloNode* MakeCamera(bool withTarget = false) {
        // A parent stays null unless an aim is asked for. In that case the camera goes under a
        // lookAt group whose path is kept in mGroup so Twist can read it.
        TObject parent;
        if (withTarget) {
            parent = standin::createNode("lookAt", "cam_group");
            TDagPath::getAPathTo(parent, mGroup);
        }
        mPath = HostPath("transform", "cam", parent);
        mShape = standin::createNode("camera", "camShape", mPath.node());
        mCamera = mManager.CreateKZeqCamera();
        ZeqTuloNode* node = Node("cam", &mPath, nullptr, mCamera);
        // The aim node is made without a host path.
        if (withTarget) node->SetTarget(Node("cam_aim", nullptr));
        return node;
    }
    TFnCamera Host() { return TFnCamera(mShape); }
    double Twist() {
        double value = 0;
        TFnDependencyNode(mGroup.node()).findPlug("twist").getValue(value);
        return value;
    }
    // A horizontal request gives the X field-of-view curve, and anything else gives the general
    // curve. The focal cases pass horizontal only for aperture mode 0.
    KFCurve* FieldOfView(ZeqTuloNode* node, bool horizontal) {
        return horizontal ? node->GetCurrentTakeNode()->GetCameraFieldOfViewX()
                          : node->GetCurrentTakeNode()->GetCameraFieldOfView();
    }

    TDagPath mPath, mGroup;
    TObject mShape;
    KZeqCamera* mCamera = nullptr;
};

// Each camera setting is set on the file's camera and then read back from the host's matching
// attribute after one import.
TEST_F(CameraTest, SettingsInTheirOrder) {
    ZeqTuloNode* node = MakeCamera();
    mCamera->SetSqueezeRatio(1.5);
    mCamera->SetNearPlane(0.5);
    mCamera->SetFarPlane(5000);
    mCamera->SetProjectionType(KZeqCamera::eORTHOGONAL);
    mCamera->SetApertureMode(KZeqCamera::eVERTICAL);
    mCamera->SetApertureWidth(1.2);
    mCamera->SetApertureHeight(0.9);
    mCamera->SetSpecificDistance(250);
    EXPECT_TRUE(mImport->ImportAnimationCamera(*node));
    TFnCamera host = Host();
    EXPECT_DOUBLE_EQ(host.lensSqueezeRatio(), 1.5);
    EXPECT_DOUBLE_EQ(host.nearClippingPlane(), 0.5);
    EXPECT_DOUBLE_EQ(host.farClippingPlane(), 5000);
    EXPECT_EQ(host.filmFit(), TFnCamera::kVerticalFilmFit);
    EXPECT_TRUE(host.isOrtho());
    EXPECT_DOUBLE_EQ(host.horizontalFilmAperture(), 1.2);
    EXPECT_DOUBLE_EQ(host.verticalFilmAperture(), 0.9);
    EXPECT_DOUBLE_EQ(host.focusDistance(), 250);
}

// One aperture mode with its film size in inches, its squeeze and the focal length and film fit
// the host must end with.
struct FocalCase {
    std::string name;
    int apertureMode;
    double width, height, squeeze;
    // For an angle of 90 degrees, tan(45) is 1, so the focal length is half the fitted aperture in
    // millimetres. For example, a width of 1.0 inch is 25.4 mm, giving 12.7.
    double focal;  // millimetres for an angle of view of 90 degrees
    int filmFit;
};

class FocalLengthTest : public CameraTest, public ::testing::WithParamInterface<FocalCase> {};

TEST_P(FocalLengthTest, AngleOfViewOfAnUnkeyedCurve) {
    const FocalCase& c = GetParam();
    ZeqTuloNode* node = MakeCamera();
    mCamera->SetApertureMode(static_cast<KZeqCamera::ECameraApertureMode>(c.apertureMode));
    mCamera->SetApertureWidth(c.width);
    mCamera->SetApertureHeight(c.height);
    mCamera->SetSqueezeRatio(c.squeeze);
    mCamera->SetAngleOfView(90);
    // This confirms the file's camera holds 90 degrees before the import, so any focal mismatch
    // comes from the import itself.
    ASSERT_NEAR(mCamera->GetAngleOfView(), 90, 1e-9);
    mImport->ImportAnimationCamera(*node);
    EXPECT_NEAR(Host().focalLength(), c.focal, 1e-5);
    EXPECT_EQ(Host().filmFit(), c.filmFit);
    // The curve the mode reads took the focal length as its default value.
    EXPECT_NEAR(FieldOfView(node, c.apertureMode == 0)->GetValue(), c.focal, 1e-5);
}

// The vertical case uses a height of 0.5 inches, giving 12.7 / 2 = 6.35. The squeezed case uses a
// width of 1.0 times a squeeze of 2, which is 50.8 mm, giving 25.4.
INSTANTIATE_TEST_SUITE_P(Modes, FocalLengthTest,
                         ::testing::Values(FocalCase{"HorizontalAndVertical", 0, 1.0, 0.75, 1.0, 12.7, 0},
                                           FocalCase{"Vertical", 2, 1.0, 0.5, 1.0, 6.35, 2},
                                           FocalCase{"HorizontalSqueezed", 1, 1.0, 0.75, 2.0, 25.4, 1},
                                           // Any other mode fits horizontally and reads the general curve.
                                           FocalCase{"OtherMode", 3, 1.0, 0.75, 1.0, 12.7, 1}),
                         CaseName());

// A field of view keyed with keys of every kind (automatic, TCB, user and broken, weighted, a line,
// holds in both modes) comes in as a focal length that plays it at every time: at every frame of
// 24, 30 and 60 a second and 0.37 of a frame after, the angle of the host's focal length, computed
// here, is the file's within 1e-3 degrees. The file's curve holds the focal lengths, a key at
// each of its keys' times.
TEST_F(CameraTest, KeyedFieldOfViewBecomesAFocalLengthPlayingIt) {
    ZeqTuloNode* node = MakeCamera();
    mCamera->SetApertureMode(KZeqCamera::eHORIZONTAL);
    mCamera->SetApertureWidth(1.0);
    mCamera->SetSqueezeRatio(1.0);
    KFCurve& fov = *FieldOfView(node, false);
    fov.SetValue(90.0f);
    // Key indices follow time order: 0 at 0 s, 1 at 0.4 s, 2 at 1.0 s, 3 at 1.3 s, 4 at 1.6 s, 5
    // at 1.8 s and 6 at 2.3 s. SetDerivatives below therefore sets the user keys at 1.0 s and 1.8
    // s, and the second of these gets a weighted right tangent of 0.1.
    AddKey(fov, 0.0, 90.0f);  // auto
    AddKey(fov, 0.4, 60.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_TCB);
    AddUserKey(fov, 1.0, 40.0f, true);
    AddKey(fov, 1.3, 20.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(fov, 1.6, 50.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_NEXT);
    AddUserKey(fov, 1.8, 30.0f);
    AddKey(fov, 2.3, 70.0f, KFCURVE_INTERPOLATION_CONSTANT);
    SetDerivatives(fov, 2, -10.0f, -60.0f);
    SetDerivatives(fov, 5, 100.0f, 100.0f);
    fov.KeySetRightTangeantWeightedMode(5, true);
    fov.KeySetRightTangeantWeight(5, 0.1f);
    // The degree curve is copied before the import, because the import rewrites the node's curve
    // in place into focal lengths.
    KFCurve degrees;
    degrees.CopyFrom(fov);
    mImport->ImportAnimationCamera(*node);
    // With a 1-inch aperture, focal gives the millimetres that show a given angle, and angle is
    // its inverse. For example, focal(90) = 12.7 and angle(12.7) = 90.
    auto focal = [](double angle) { return 0.5 * 25.4 / std::tan(angle * M_PI / 360); };
    auto angle = [](double focal) { return 2 * std::atan(0.5 * 25.4 / focal) * 180 / M_PI; };
    for (int k = 0; k < degrees.KeyGetCount(); ++k) {
        // KeyFind returns a fractional index for a time that falls between keys. A whole-number
        // result shows that the rewritten curve has a key exactly at the original key's time.
        const double index = fov.KeyFind(degrees.KeyGetPtr(k)->GetTime());
        ASSERT_EQ(index, std::floor(index)) << k;
        EXPECT_NEAR(fov.KeyGetPtr(static_cast<int>(index))->GetValue(), focal(degrees.KeyGetPtr(k)->GetValue()), 1e-4);
    }
    EXPECT_NEAR(Host().focalLength(), focal(90), 1e-4);
    TFnAnimCurve curve(Host().findPlug("focalLength"));
    double worst = 0, at = 0;
    // The frames run from a fifth of a second before the first key to 2.5 s, past the last key at
    // 2.3 s. At 24 frames a second that is f = -4 through 60, each frame sampled at the frame and
    // 0.37 after it.
    for (const double rate : {24.0, 30.0, 60.0})
        for (int f = static_cast<int>(-0.2 * rate); f <= static_cast<int>(2.5 * rate); ++f)
            for (const double s : {f / rate, (f + 0.37) / rate}) {
                const double off = std::fabs(angle(curve.evaluate(TTime(s, TTime::kSeconds))) - degrees.Evaluate(Seconds(s)));
                // This keeps the largest angle error found so far and the time it occurred, so the
                // final expectation can report where the worst error was.
                if (!(off <= worst)) worst = off, at = s;
            }
    EXPECT_LE(worst, 1e-3) << "at " << at << " s";
    EXPECT_EQ(LogLines(), std::vector<std::string>());
}

TEST_F(CameraTest, ZeroAngleGivesZeroWhichTheHostRefuses) {
    ZeqTuloNode* node = MakeCamera();
    mCamera->SetApertureMode(KZeqCamera::eHORIZONTAL_AND_VERTICAL);
    KFCurve& fov = *FieldOfView(node, true);
    AddKey(fov, 0.0, 0.0f);
    AddKey(fov, 1.0, 0.0f);
    fov.SetValue(0.0f);
    mImport->ImportAnimationCamera(*node);
    EXPECT_EQ(fov.KeyGetPtr(0)->GetValue(), 0.0f);
    // The file's key values must be unchanged at 0. The only log line must be the host's refusal
    // of a focal length of 0, along with its note that the host's existing value was kept.
    EXPECT_EQ(LogLines(), std::vector<std::string>({"cam: the host refused the focal length 0; the host's value was kept."}));
}

struct AngleUnitCase {
    std::string name;
    int angle;
};

class TwistTest : public CameraTest, public ::testing::WithParamInterface<AngleUnitCase> {};

// The twist is the negated roll in radians, with slopes in the UI angle unit.
TEST_P(TwistTest, RollBecomesTheGroupsTwist) {
    // The UI angle unit is the parameter, but the expected twist is in radians under both units.
    standin::setUnits(TDistance::kCentimeters, GetParam().angle, TTime::kFilm);
    ZeqTuloNode* node = MakeCamera(true);
    KFCurve& roll = *node->GetCurrentTakeNode()->GetCameraRoll();
    roll.SetValue(10.0f);
    mImport->ImportAnimationCamera(*node);
    // A static roll of 10 degrees becomes a twist of -10 * pi / 180, which is -0.17453 radians.
    EXPECT_NEAR(Twist(), -0.17453292519943295, 1e-7);
    AddUserKey(roll, 0.0, 10.0f);
    AddUserKey(roll, 1.0, 40.0f);
    SetDerivatives(roll, 0, 60.0f, 60.0f);
    SetDerivatives(roll, 1, -20.0f, -20.0f);
    // Importing again after keying the roll must replace the static twist with a two-key curve
    // that matches the negated roll, sampled every 0.05 s across the keys.
    mImport->ImportAnimationCamera(*node);
    TFnAnimCurve curve(TFnDependencyNode(mGroup.node()).findPlug("twist"));
    ASSERT_EQ(curve.numKeys(), 2u);
    for (double t = 0; t <= 1.0; t += 0.05)
        EXPECT_NEAR(curve.evaluate(TTime(t, TTime::kSeconds)), -roll.Evaluate(Seconds(t)) * M_PI / 180, 1e-6) << t;
}

INSTANTIATE_TEST_SUITE_P(AngleUnits, TwistTest,
                         ::testing::Values(AngleUnitCase{"Degrees", TAngle::kDegrees},
                                           AngleUnitCase{"Radians", TAngle::kRadians}),
                         CaseName());

// A spot light's cone angle curve, keyed in degrees, plays in radians under either UI angle unit:
// automatic keys unevenly spaced (whose slopes the host's smooth ones are not) and user keys.
class ConeAngleTest : public LightTest, public ::testing::WithParamInterface<AngleUnitCase> {};

TEST_P(ConeAngleTest, PlaysTheKeysInRadians) {
    standin::setUnits(TDistance::kCentimeters, GetParam().angle, TTime::kFilm);
    // Each mode builds a new light, and MakeLight overwrites mShape, so the curve is always read
    // from that mode's light.
    for (const unsigned mode : {KFCURVE_TANGEANT_AUTO, KFCURVE_TANGEANT_USER}) {
        SCOPED_TRACE(mode);
        ZeqTuloNode* node = MakeLight<TFnSpotLight>("spot");
        KFCurve& cone = *node->GetCurrentTakeNode()->GetLightConeAngle();
        const float values[] = {20.0f, 40.0f, 30.0f}, slopes[] = {10.0f, 60.0f, -5.0f};
        // k * k * 0.5 places the keys at 0, 0.5 and 2.0 s, giving unequal gaps between them.
        for (int k = 0; k < 3; ++k) AddKey(cone, k * k * 0.5, values[k], KFCURVE_INTERPOLATION_CUBIC, mode);
        if (mode == KFCURVE_TANGEANT_USER)
            for (int k = 0; k < 3; ++k) SetDerivatives(cone, k, slopes[k], slopes[k]);
        KFCurve degrees;
        // The copy keeps the cone angle in degrees as keyed, before the import converts it.
        degrees.CopyFrom(cone);
        mImport->ImportAnimationLight(*node);
        TFnAnimCurve curve(TFnDependencyNode(mShape).findPlug("coneAngle"));
        ASSERT_EQ(curve.numKeys(), 3u);
        // This takes 41 samples, from 0 s to 2.0 s at 0.05 s steps, covering all three keys.
        for (int i = 0; i <= 40; ++i) {
            const double t = i * 0.05;
            EXPECT_NEAR(curve.evaluate(TTime(t, TTime::kSeconds)), degrees.Evaluate(Seconds(t)) * M_PI / 180, 1e-6)
                << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AngleUnits, ConeAngleTest,
                         ::testing::Values(AngleUnitCase{"Degrees", TAngle::kDegrees},
                                           AngleUnitCase{"Radians", TAngle::kRadians}),
                         CaseName());

}  // namespace
