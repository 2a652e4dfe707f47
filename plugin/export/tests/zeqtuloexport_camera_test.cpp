// Camera export: planes, film fits, projection, look-at targets as the host knows them, field-of-view
// curves from the focal length (values and user tangents, and playing it at every time whatever its
// keys' kinds), keyed settings no curve holds said, roll from the look-at twist.
#include "zeqtuloexport_anim_support.h"

#include <cmath>
#include <string>
#include <vector>

#include "plugin/export/zeqtuloexport_tables.h"
#include "plugin/zeqtulolookatrig.h"
#include "tfncamera.h"

using namespace zeqsdk_400;

namespace {

class CameraExportTest : public ExportAnimTest {
protected:
    static KZeqCamera& Attribute(ZeqTuloNode* node) { return *static_cast<KZeqCamera*>(node->GetNodeAttribute()); }
    static TFnCamera Host(ZeqTuloNode* node) { return TFnCamera(*node->GetDagPath()); }
    // The field of view of a focal length over an aperture size in millimetres.
    static double Fov(double focal, double size) { return 2 * std::atan(0.5 * size / focal) * 57.29577951308232; }
    // The host's focal-length curve of the camera, its film 1.417 inches wide, fitted horizontally.
    static TFnAnimCurve FocalCurve(ZeqTuloNode* node) {
        TFnCamera host = Host(node);
        host.setHorizontalFilmAperture(1.417);
        host.setFilmFit(1);
        TFnAnimCurve focal;
        focal.create(host.findPlug("focalLength"));
        return focal;
    }
};

// The far plane goes out as its whole part; where that is no longer beyond the near plane (0.8 with
// 0.5), the file's far plane is the near plane's, and that is said.
TEST_F(CameraExportTest, ClippingPlanes) {
    struct Case {
        double hostNear, hostFar, near, far;
        bool said;
    };
    for (const Case& c : {Case{-1, 1000.75, 0.01, 1000, false}, Case{2, 4e5 + 0.5, 2, 4e5, false},
                          Case{1, -20, -1, -1, false}, Case{0.5, 0.8, 0.5, 0.5, true}, Case{0.5, 1.8, 0.5, 1, false}}) {
        ZeqTuloNode* node = Camera("cam");
        TFnCamera host = Host(node);
        // Raw plug values: the camera set refuses what a scene file may still hold.
        host.findPlug("nearClipPlane").setValue(c.hostNear);
        host.findPlug("farClipPlane").setValue(c.hostFar);
        standin::clearTranscript();
        mExport->ExportCamera(*node);
        EXPECT_EQ(transcribed(": its far clipping plane 0.8 goes out as its whole part, 0, not beyond its near "
                              "clipping plane 0.5: the file's far plane is 0.5."),
                  c.said)
            << c.hostFar;
        EXPECT_EQ(transcribed("far clipping plane"), c.said) << c.hostFar;
        if (c.near >= 0) {
            EXPECT_DOUBLE_EQ(Attribute(node).GetNearPlane(), c.near);
        }
        if (c.far >= 0) {
            EXPECT_DOUBLE_EQ(Attribute(node).GetFarPlane(), c.far);
        } else {
            // A negative far plane is 0, within the attribute's bounds, never a wrapped number.
            EXPECT_LE(Attribute(node).GetFarPlane(), 1.0);
        }
    }
}

struct FitCase {
    const char* name;
    int fit;
    double width, height;
    int mode;
};

class CameraFitTest : public CameraExportTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(CameraFitTest, FilmFitGivesApertureMode) {
    ZeqTuloNode* node = Camera("cam");
    TFnCamera host = Host(node);
    host.setFilmFit(GetParam().fit);
    host.setHorizontalFilmAperture(GetParam().width);
    host.setVerticalFilmAperture(GetParam().height);
    mExport->ExportCamera(*node);
    EXPECT_EQ(Attribute(node).GetApertureMode(), GetParam().mode);
    EXPECT_DOUBLE_EQ(Attribute(node).GetApertureWidth(), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Fits, CameraFitTest,
                         ::testing::Values(FitCase{"FillWide", 0, 1.417, 0.945, 2},
                                           FitCase{"OverscanWide", 3, 1.417, 0.945, 1},
                                           FitCase{"FillSquare", 0, 1, 1, 1}, FitCase{"OverscanSquare", 3, 1, 1, 2},
                                           FitCase{"Horizontal", 1, 1.417, 0.945, 1},
                                           FitCase{"Vertical", 2, 1.417, 0.945, 2}),
                         CaseName());

TEST_F(CameraExportTest, OrthographicProjection) {
    ZeqTuloNode* node = Camera("cam");
    Host(node).setIsOrtho(true);
    mExport->ExportCamera(*node);
    EXPECT_EQ(Attribute(node).GetProjectionType(), KZeqCamera::eORTHOGONAL);
}

TEST_F(CameraExportTest, FocalKeysBecomeFieldOfViewKeys) {
    struct Case {
        int fit;
        double fovX, fovY;
    };
    for (const Case& c : {Case{1, 54.4216, -1}, Case{2, -1, 37.8537}, Case{4, 54.4216, 37.8537}}) {
        ZeqTuloNode* node = Camera("cam");
        TFnCamera host = Host(node);
        host.setHorizontalFilmAperture(1.417);
        host.setVerticalFilmAperture(0.945);
        host.findPlug("filmFit").setValue(c.fit);
        host.setFocalLength(50);
        Keys(host.object(), "focalLength", {{0, 35}, {1, 70}});
        ASSERT_TRUE(mExport->ExportCamera(*node)) << c.fit;
        KZeqTakeNode* take = node->GetCurrentTakeNode();
        if (c.fit != 4) {
            KFCurve* fov = take->GetCameraFieldOfView();
            ASSERT_GE(fov->KeyGetCount(), 2);
            EXPECT_NEAR(fov->KeyGetPtr(0)->GetValue(), c.fit == 1 ? c.fovX : c.fovY, 1e-4);
            const double size = (c.fit == 1 ? 1.417 : 0.945) * 25.4;
            EXPECT_NEAR(fov->KeyGetPtr(fov->KeyGetCount() - 1)->GetValue(), Fov(70, size), 1e-4);
            // The take's default is the field of view of the camera's focal length now (35 at 0 s).
            EXPECT_NEAR(fov->GetValue(), Fov(35, (c.fit == 1 ? 1.417 : 0.945) * 25.4), 1e-4);
            EXPECT_EQ(take->GetCameraFieldOfViewX()->KeyGetCount(), 0);
        } else {
            ASSERT_GE(take->GetCameraFieldOfViewX()->KeyGetCount(), 2);
            EXPECT_NEAR(take->GetCameraFieldOfViewX()->KeyGetPtr(0)->GetValue(), c.fovX, 1e-4);
            EXPECT_NEAR(take->GetCameraFieldOfViewY()->KeyGetPtr(0)->GetValue(), c.fovY, 1e-4);
        }
    }
}

TEST_F(CameraExportTest, UserTangentsFollowTheChainRule) {
    ZeqTuloNode* node = Camera("cam");
    TFnAnimCurve focal = FocalCurve(node);
    focal.addKey(TTime(0.0, TTime::kSeconds), 35, 1, 1);
    focal.addKey(TTime(1.0, TTime::kSeconds), 70, 1, 1);
    standin::setKeyTangent(focal.object(), 0, false, 10.0, 0);
    standin::setKeyTangent(focal.object(), 1, true, 20.0, 0);
    ASSERT_TRUE(mExport->ExportCamera(*node));
    KFCurve& fov = *node->GetCurrentTakeNode()->GetCameraFieldOfView();
    const double a = 1.417 * 25.4;
    const auto slope = [a](double f) { return -4 * 57.29577951308232 * a / (4 * f * f + a * a); };
    EXPECT_NEAR(fov.KeyGetRightDerivative(0), slope(35) * 10, 1e-3);
    EXPECT_NEAR(fov.KeyGetLeftDerivative(fov.KeyGetCount() - 1), slope(70) * 20, 1e-3);
}

struct LensKey {
    double mSeconds, mValue;
    int mIn, mOut;
};

struct LensCase {
    const char* mName;
    std::vector<LensKey> mKeys;
    bool mWeighted;
};

// The focal length keyed with every tangent kind, steps, weights and keys off frames: the field of
// view written plays the host's focal length at every frame of 24, 30 and 60 a second and 0.37 of a
// frame after, within 1e-3 degrees of the angle computed here, under the export's defaults.
TEST_F(CameraExportTest, FieldOfViewPlaysTheFocalLengthAtEveryTime) {
    using A = TFnAnimCurve;
    const LensCase cases[] = {
        {"Linear", {{0, 35, A::kTangentLinear, A::kTangentLinear}, {1, 85, A::kTangentLinear, A::kTangentLinear}}, false},
        {"Smooth",
         {{0, 35, A::kTangentSmooth, A::kTangentSmooth}, {0.5, 85, A::kTangentSmooth, A::kTangentSmooth},
          {1.1, 50, A::kTangentSmooth, A::kTangentSmooth}},
         false},
        {"FlatClampedSlowFast",
         {{0.01, 20, A::kTangentFlat, A::kTangentFlat}, {0.37, 60, A::kTangentClamped, A::kTangentClamped},
          {0.81, 45, A::kTangentSlow, A::kTangentSlow}, {1.23, 120, A::kTangentFast, A::kTangentFast}},
         false},
        {"Steps", {{0, 35, A::kTangentStep, A::kTangentStep}, {0.5, 85, A::kTangentLinear, A::kTangentStep},
                   {1, 50, A::kTangentLinear, A::kTangentLinear}}, false},
        {"Weighted", {{0, 35, A::kTangentFixed, A::kTangentFixed}, {1, 85, A::kTangentFixed, A::kTangentFixed}}, true},
    };
    for (const LensCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ZeqTuloNode* node = Camera("cam");
        TFnAnimCurve focal = FocalCurve(node);
        for (const LensKey& k : c.mKeys) focal.addKey(TTime(k.mSeconds, TTime::kSeconds), k.mValue, k.mIn, k.mOut);
        if (c.mWeighted) {
            focal.setIsWeighted(true);
            standin::setKeyTangent(focal.object(), 0, false, 300.0, 0.1);
            standin::setKeyTangent(focal.object(), 1, true, -100.0, 0.8);
        }
        ASSERT_TRUE(mExport->ExportCamera(*node));
        KFCurve& fov = *node->GetCurrentTakeNode()->GetCameraFieldOfView();
        double worst = 0, at = 0;
        for (const double rate : {24.0, 30.0, 60.0})
            for (int f = static_cast<int>(-0.2 * rate); f <= static_cast<int>(1.4 * rate); ++f)
                for (const double s : {f / rate, (f + 0.37) / rate}) {
                    KTime t;
                    t.SetSecondDouble(s);
                    const double off = std::fabs(fov.Evaluate(t) - Fov(focal.evaluate(TTime(s, TTime::kSeconds)), 1.417 * 25.4));
                    if (!(off <= worst)) worst = off, at = s;
                }
        EXPECT_LE(worst, 1e-3) << "at " << at << " s";
    }
}

// A focal length keyed from 10 to -10 mm passes 0, where its angle jumps from 180 degrees to -180,
// which no field of view follows: said once, with how far it plays off.
TEST_F(CameraExportTest, AFocalLengthPassingZeroIsSaid) {
    OpenLog();
    ZeqTuloNode* node = Camera("cam");
    Keys(Host(node).object(), "focalLength", {{0, 10}, {1, -10}});
    ASSERT_TRUE(mExport->ExportCamera(*node));
    const std::string log = Log();
    EXPECT_EQ(Count(log, "ZEQ Export Warning: cam: its field of view plays its keyed focal length up to "), 1) << log;
    EXPECT_EQ(Count(log, " degrees off in places."), 1) << log;
}

// Keyed settings a Zeq camera holds no curve for go out at their values at the current time, said
// once per camera naming what is keyed; a camera keying none of them says nothing.
TEST_F(CameraExportTest, KeyedSettingsWithoutACurveAreSaid) {
    OpenLog();
    ZeqTuloNode* plain = Camera("plain");
    mExport->ExportCamera(*plain);
    ZeqTuloNode* near = Camera("near");
    Keys(Host(near).object(), "nearClipPlane", {{0, 2}, {1, 5}});
    mExport->ExportCamera(*near);
    EXPECT_DOUBLE_EQ(Attribute(near).GetNearPlane(), 2);
    ZeqTuloNode* all = Camera("all");
    for (const char* plug : {"focusDistance", "nearClipPlane", "farClipPlane"}) Keys(Host(all).object(), plug, {{0, 10}, {1, 20}});
    mExport->ExportCamera(*all);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "plain:"), 0) << log;
    EXPECT_EQ(Count(log, "ZEQ Export Warning: near: its keyed near clipping plane goes out as its value at the current "
                         "time: a Zeq camera holds no curve for it."),
              1)
        << log;
    EXPECT_EQ(Count(log, "ZEQ Export Warning: all: its keyed focus distance, near clipping plane and far clipping plane "
                         "go out as their values at the current time: a Zeq camera holds no curve for them."),
              1)
        << log;
}

class LookAtTest : public CameraExportTest {
protected:
    // A look-at group holding the camera and `extra` more transforms, all exported.
    ZeqTuloNode* Rig(int extra) {
        mGroup = standin::createNode("lookAt", "rig_group");
        ZeqTuloNode* groupNode = Node(mGroup);
        ZeqTuloNode* camera = Camera("cam", mGroup, groupNode);
        for (int i = 0; i < extra; ++i) mChildren[i] = Node(Transform(i ? "up" : "aim", mGroup), groupNode);
        return camera;
    }
    TObject mGroup;
    ZeqTuloNode* mChildren[2] = {nullptr, nullptr};
};

TEST_F(LookAtTest, TargetsByChildIndex) {
    EXPECT_EQ(mExport->ExportCamera(*Rig(0)), false);
    ZeqTuloNode* alone = Rig(0);
    EXPECT_EQ(alone->GetTarget(), nullptr);
    ZeqTuloNode* aimed = Rig(1);
    mExport->ExportCamera(*aimed);
    EXPECT_EQ(aimed->GetTarget(), mChildren[0]);
    EXPECT_EQ(aimed->GetTargetUp(), nullptr);
    ZeqTuloNode* full = Rig(2);
    mExport->ExportCamera(*full);
    EXPECT_EQ(full->GetTarget(), mChildren[0]);
    EXPECT_EQ(full->GetTargetUp(), mChildren[1]);
}

// The aim and up node the camera command marked by their locators are the camera's targets
// wherever they stand; the user's nodes beside them (a null's locator of its own among them) and
// the camera's place in the group change nothing.
TEST_F(LookAtTest, TargetsByTheirLocatorsWhereverTheyStand) {
    mGroup = standin::createNode("lookAt", "rig_group");
    ZeqTuloNode* groupNode = Node(mGroup);
    const auto located = [&](const char* name, const char* locator) {
        TObject node = Transform(name, mGroup);
        standin::createNode("locator", locator, node);
        return Node(node, groupNode);
    };
    ZeqTuloNode* mine = located("mine", "mineShape");
    ZeqTuloNode* camera = Camera("cam", mGroup, groupNode);
    ZeqTuloNode* up = located("target2", "camera1_upShape");
    ZeqTuloNode* other = located("other", "otherShape");
    ZeqTuloNode* aim = located("target1", "camera1_aimShape");
    mExport->ExportCamera(*camera);
    EXPECT_EQ(camera->GetTarget(), aim);
    EXPECT_EQ(camera->GetTargetUp(), up);
    for (ZeqTuloNode* node : {mine, other}) {
        EXPECT_EQ(node->GetTarget(), nullptr);
    }
    // The whole group reads back as the rig, the user's nodes beside it.
    const ZeqTuloLookAtRig rig = FindLookAtRig(groupNode);
    EXPECT_EQ(rig.mCamera, camera);
    EXPECT_EQ(rig.mAim, aim);
    EXPECT_EQ(rig.mUp, up);
}

// Only the group's first camera is the rig's: a camera serving as its aim keeps no target.
TEST_F(LookAtTest, ACameraAsTheAimGetsNoTarget) {
    mGroup = standin::createNode("lookAt", "rig_group");
    ZeqTuloNode* groupNode = Node(mGroup);
    ZeqTuloNode* camera = Camera("cam", mGroup, groupNode);
    ZeqTuloNode* aim = Camera("other", mGroup, groupNode);
    mExport->ExportCamera(*camera);
    mExport->ExportCamera(*aim);
    EXPECT_EQ(camera->GetTarget(), aim);
    EXPECT_EQ(aim->GetTarget(), nullptr);
    EXPECT_EQ(aim->GetTargetUp(), nullptr);
}

TEST_F(LookAtTest, TwistBecomesRoll) {
    ZeqTuloNode* camera = Rig(1);
    TFnDependencyNode(mGroup).findPlug("twist").setValue(0.5);
    EXPECT_FALSE(mExport->ExportCamera(*camera));
    EXPECT_NEAR(camera->GetDefaultTakeNode()->GetCameraRoll()->GetValue(), -28.6479, 1e-4);
    EXPECT_EQ(camera->GetTakeNodeCount(), 1);

    ZeqTuloNode* keyed = Rig(1);
    Keys(mGroup, "twist", {{0, 0.5}, {1, 0}});
    ASSERT_TRUE(mExport->ExportCamera(*keyed));
    KZeqTakeNode* take = keyed->GetCurrentTakeNode();
    ASSERT_EQ(take->GetCameraRoll()->KeyGetCount(), 2);
    EXPECT_NEAR(take->GetCameraRoll()->KeyGetPtr(0)->GetValue(), -28.6479, 1e-4);
    EXPECT_EQ(take->GetCameraFieldOfView()->KeyGetCount(), 0);
}

TEST_F(CameraExportTest, CamerasUnderOneTopNodeKeepTheirOwnSettings) {
    TObject rig = Transform("rig");
    ZeqTuloNode* rigNode = Node(rig);
    ZeqTuloNode* first = Camera("first", rig, rigNode);
    ZeqTuloNode* second = Camera("second", rig, rigNode);
    Host(first).setFocalLength(20);
    Host(second).setFocalLength(80);
    mExport->ExportCamera(*first);
    mExport->ExportCamera(*second);
    EXPECT_DOUBLE_EQ(Attribute(first).GetFocalLength(), 20);
    EXPECT_DOUBLE_EQ(Attribute(second).GetFocalLength(), 80);
    EXPECT_EQ(first->GetTarget(), nullptr);
}

TEST_F(CameraExportTest, NoRecordNoExport) {
    ZeqTuloNode* node = Camera("cam");
    mExport->mCameraInfos.clear();
    Host(node).setFocalLength(20);
    EXPECT_FALSE(mExport->ExportCamera(*node));
    EXPECT_NE(Attribute(node).GetFocalLength(), 20);
}

}  // namespace
