// Limits, targets, pivots, cameras and lights: round trips in six forms, hand-made records, 5.8 omissions.

#include <cmath>
#include <gtest/gtest.h>
#include "content/kzeqcamera.h"
#include "content/kzeqlight.h"
#include "content/kzeqnull.h"
#include "fcurve/kfcurve.h"
#include "fileio/tests/fileio_test_support.h"
#include "io/tests/zeqroundtrip.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqnodelimits.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;
using namespace zeqiotest;
using namespace zeqcompare;

namespace {
typedef KZeqCamera C;
typedef KZeqNodeLimits L;
// V builds a four-component vector whose fourth component is 0; it serves rotations, translations,
// limits and up vectors, while the camera's position, up vector and interest pass 1 there
// explicitly.
KZeqVector4 V(double x, double y, double z) { return KZeqVector4(x, y, z, 0); }

// Limits automatic and manual, targets with up vectors ((360, 0, 0) and (180, 180, 180) among them), a
// camera with every field away from its default, one of known formats, three lights.
struct CameraLightTest : ::testing::TestWithParam<ZeqFileCase> {
    CameraLightTest() {
        // Automatic keeps its limits on their automatic defaults but gets pre- and post-rotations,
        // so RoundTrip can later find the pre-rotation's Y of 45 as "RYDefault: 45" in its 5.8
        // limits record.
        KZeqNode* automatic = Node("Automatic");
        automatic->SetPreRotation(KZeqNode::eSOURCE_SET, V(0, 45, 0));
        automatic->SetPostRotation(KZeqNode::eSOURCE_SET, V(10, 0, -5));
        // GetLimits returns a reference, so the calls below change the node's own limits; all
        // three kinds are switched off automatic first, making every later value a manual one.
        L& limits = Node("Manual")->GetLimits();
        for (auto kind : {L::eT, L::eR, L::eS}) limits.SetAuto(kind, false);
        // Only translation limits are enabled; the scaling minimum and maximum below are set while
        // their kind stays disabled, and RoundTrip later turns the scaling maximum's Y into NaN.
        limits.SetEnable(L::eT, true), limits.SetMin(L::eT, V(-1, 0, -3)), limits.SetMax(L::eT, V(1, 2, 0));
        limits.SetMin(L::eS, V(1, 1, 1)), limits.SetMax(L::eS, V(2, 1, 3));
        limits.SetDefault(L::eR, V(0, 30, 0)), limits.SetRotationAxis(V(0, 0, 90));
        limits.SetRotationType(L::eROTATION_SPHERIC_XYZ), limits.SetAxisLength(2.5);
        // Goal and Up are plain nodes that only serve as targets; Aim uses both plus an up vector
        // and a full-turn post-target rotation, Turned only a target with (180, 180, 180), and
        // UpOnly an up node with no target at all.
        KZeqNode *goal = Node("Goal"), *up = Node("Up"), *aim = Node("Aim"), *turned = Node("Turned");
        aim->SetTarget(goal), aim->SetTargetUp(up), aim->SetPostTargetRotation(V(360, 0, 0));
        aim->SetTargetUpVector(V(0, 1, 0)), turned->SetTarget(goal), turned->SetPostTargetRotation(V(180, 180, 180));
        Node("UpOnly")->SetTargetUp(up), mScene->GetRootNode()->FindChild("UpOnly")->SetTargetUpVector(V(1, 0, 0));
        // Node attaches the camera given to it, so casting the node's attribute back to KZeqCamera
        // matches the object just created; the settings below move each camera field away from its
        // default.
        KZeqCamera* c = static_cast<KZeqCamera*>(Node("Camera", mManager.CreateKZeqCamera())->GetNodeAttribute());
        c->SetPosition(KZeqVector4(1, 2, 3, 1)), c->SetUpVector(KZeqVector4(0, 0, 1, 1));
        c->SetDefaultCameraInterestPosition(KZeqVector4(4, 5, 6, 1)), c->SetRoll(12), c->SetTurnTable(3);
        c->SetProjectionType(C::eORTHOGONAL), c->SetAspect(C::eFIXED_RESOLUTION, 800, 600), c->SetPixelRatio(1.5);
        c->SetMouseLock(true), c->SetApertureMode(C::eVERTICAL), c->SetApertureWidth(1.2), c->SetApertureHeight(0.7);
        c->SetSqueezeRatio(2), c->SetNearPlane(2), c->SetFarPlane(9000), c->SetFocalLength(50);
        c->SetDefaultFieldOfViewX(33), c->SetDefaultOpticalCenterY(0.25), c->SetBackgroundDisplayMode(C::eALWAYS);
        c->SetBackgroundDrawingMode(C::eBACKGROUND_AND_FOREGROUND), c->SetForegroundMatteThresholdEnable(false);
        c->SetForegroundMatteThreshold(0.25), c->SetBackgroundPlacementOptions(9), c->SetBackgroundDistance(50);
        c->SetBackgroundDistanceMode(C::eRELATIVE_TO_CAMERA), c->SetViewCameraInterest(false);
        c->SetViewNearFarPlanes(true), c->SetShowGrid(false), c->SetShowAxis(false), c->SetShowName(false);
        c->SetShowInfoOnMoving(false), c->SetShowTimeCode(true), c->SetDisplaySafeArea(true);
        c->SetSafeAreaStyle(C::eROUND), c->SetDisplaySafeAreaOnRender(true), c->SetShowAudio(true);
        c->SetAudioColor(KZeqColor(0.5, 0.25, 1, 1)), c->SetBackgroundColor(KZeqColor(0.1, 0.2, 0.3, 1));
        c->SetUseFrameColor(true), c->SetFrameColor(KZeqColor(0.9, 0.8, 0.7, 1)), c->SetUseDepthOfField(true);
        c->SetFocusDistanceSource(C::eSPECIFIC_DISTANCE), c->SetFocusAngle(4), c->SetSpecificDistance(120);
        c->SetUseAntialiasing(true), c->SetAntialiasingMethod(C::eHARDWARE_ANTIALIASING);
        c->SetAntialiasingIntensity(0.5), c->SetNumberOfSamples(9), c->SetSamplingType(C::eSTOCHASTIC);
        c->SetUseAccumulationBuffer(true), c->SetRenderOptionsUsageTime(C::eINTERACTIVE);
        // The second camera sets a named format and then an aperture format, so one camera carries
        // both through the round trip.
        Node("Pal", mManager.CreateKZeqCamera())->GetCamera()->SetFormat(C::ePAL);
        mScene->GetRootNode()->FindChild("Pal")->GetCamera()->SetApertureFormat(C::eIMAX);
        // The loop index doubles as the light type (0, 1, 2) and varies every value: light 1 alone
        // casts no light, green is 0, 0.25, 0.5, intensity 80 to 82, cone angle 30 to 32 and fog
        // 0, 0.5, 1.
        for (int type = 0; type < 3; ++type) {
            KZeqLight* light = Node(("Light" + std::to_string(type)).c_str(), mManager.CreateKZeqLight())->GetLight();
            light->SetLightType(static_cast<KZeqLight::ELightType>(type)), light->SetCastLight(type != 1);
            light->SetDefaultColor(KZeqColor(0.5, 0.25 * type, 1, 1)), light->SetDefaultIntensity(80 + type);
            light->SetDefaultConeAngle(30 + type), light->SetDefaultFog(type * 0.5);
        }
    }
    // Every node of the fixture is created here as a direct child of the root, which lets the
    // tests find it with FindChild on the root; without an attribute it gets a fresh null.
    KZeqNode* Node(const char* name, KZeqNodeAttribute* attribute = nullptr) {
        KZeqNode* node = mManager.CreateKZeqNode(name);
        node->SetNodeAttribute(attribute ? attribute : mManager.CreateKZeqNull());
        mScene->GetRootNode()->AddChild(node);
        return node;
    }
    // mDir holds the written files for the test's lifetime.
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
    // Declared after mManager, so the manager exists when this initializer creates the scene from
    // it.
    KZeqScene* mScene = mManager.CreateKZeqScene();
    // Collects the reader's and writer's messages for the assertion output.
    std::string mError;
};
}  // namespace

// Writes the fixture in the parameter's form, reads it back and compares the scenes allowing the
// form's losses; an empty report means nothing else differs.
TEST_P(CameraLightTest, RoundTrip) {
    const std::string path = mDir / "scene.zeq";
    ASSERT_TRUE(WriteZeqFile(mManager, *mScene, GetParam(), path, "", &mError)) << mError;
    KZeqScene* read = ReadZeqFile(mManager, path, "", &mError);
    ASSERT_NE(nullptr, read) << mError;
    EXPECT_EQ("", CompareScenes(*mScene, *read, GetParam().mLosses).Report());
    // The text checks run only for the 5.8 form with mode 0, whose file the test then searches as
    // text.
    if (GetParam().mFileVersion != 5800 || GetParam().mMode != 0) return;
    // A NaN scaling maximum Y on Manual must still be written as a field, as the check on "SYMax:
    // " expects; the file is rewritten at the same path.
    mScene->GetRootNode()->FindChild("Manual")->GetLimits().SetMax(L::eS, V(2, std::nan(""), 3));
    ASSERT_TRUE(WriteZeqFile(mManager, *mScene, GetParam(), path, "", &mError)) << mError;
    // 5.8 limits: "Auto" alone for automatic kinds (and pivot set 0's rotations), no default component, NaN.
    const std::string text = zeqtest::ReadFile(path);
    // The slices assume the records come in the order Automatic, Manual, then one naming Goal; a
    // missing Automatic header leaves at as npos and substr throws, failing the test.
    const std::size_t at = text.find("\nModel: \"Model::Automatic\""), mid = text.find("\nModel: \"Model::Manual\"");
    const std::string automatic = text.substr(at, mid - at), manual = text.substr(mid, text.find("Goal", mid) - mid);
    const auto none = std::string::npos;
    // Automatic's record must hold neither an enable nor a minimum field, and Manual's scaling
    // minimum X must be absent too.
    EXPECT_TRUE(automatic.find("TEnable") == none && automatic.find("SXMin") == none && manual.find("SXMin") == none);
    EXPECT_TRUE(automatic.find("RYDefault: 45") != none && manual.find("SYMax: ") != none);
}
// Runs every test of the fixture once per file case, named by ZeqFileCaseName.
INSTANTIATE_TEST_SUITE_P(Forms, CameraLightTest, ::testing::ValuesIn(kZeqFileCases), ZeqFileCaseName);

// Pivot set 0 as it takes part in the evaluation: "Idle" holds pivots and rotations in an inactive
// set, "Busy" the same in an active one, each over a child. A 6.0 file says only what the
// evaluation uses, so both read back evaluating as written and Idle's set stays off; 5.8 keeps the
// rotations of either set in the limits record, and its reader leaves them off.
TEST_P(CameraLightTest, PivotSetZeroReadsBackAsItTakesPart) {
    // Both nodes get the same translation, rotation, pivots, offsets and geometric scaling of 2,
    // plus a tip child at (0, 5, 0), so their global matrices exercise every pivot term; only the
    // pivot state set later differs.
    for (const char* name : {"Idle", "Busy"}) {
        KZeqNode* node = Node(name);
        node->SetDefaultT(V(1, 2, 3)), node->SetDefaultR(V(10, 20, 30));
        node->SetPreRotation(KZeqNode::eSOURCE_SET, V(0, 45, 0));
        node->SetPostRotation(KZeqNode::eSOURCE_SET, V(10, 0, -5));
        node->SetRotationPivot(KZeqNode::eSOURCE_SET, V(1, 0, 0));
        node->SetRotationOffset(KZeqNode::eSOURCE_SET, V(0, 2, 0));
        node->SetGeometricScaling(KZeqNode::eSOURCE_SET, KZeqVector4(2, 2, 2, 1));
        KZeqNode* tip = mManager.CreateKZeqNode((std::string(name) + "Tip").c_str());
        tip->SetNodeAttribute(mManager.CreateKZeqNull());
        tip->SetDefaultT(V(0, 5, 0));
        node->AddChild(tip);
    }
    // Only Busy is switched to active; Idle keeps the state it was created with, which reads back
    // as reference.
    mScene->GetRootNode()->FindChild("Busy")->SetPivotState(KZeqNode::eSOURCE_SET, KZeqNode::ePIVOT_STATE_ACTIVE);
    const std::string path = mDir / "pivots.zeq";
    ASSERT_TRUE(WriteZeqFile(mManager, *mScene, GetParam(), path, "", &mError)) << mError;
    KZeqScene* read = ReadZeqFile(mManager, path, "", &mError);
    ASSERT_NE(nullptr, read) << mError;
    const bool version6 = GetParam().mFileVersion == 6000;
    for (const char* name : {"Idle", "IdleTip", "Busy", "BusyTip"}) {
        // The tips sit under Idle and Busy, not under the root, so the lookup has to reach past
        // the root's direct children.
        KZeqNode *a = mScene->GetRootNode()->FindChild(name, true), *b = read->GetRootNode()->FindChild(name, true);
        ASSERT_TRUE(a && b) << name;
        if (!version6 && std::string(name).find("Busy") == 0) continue;  // 5.8 has no pivot state
        const KgeAMatrix &x = a->GetGlobalMatrix(KZeqNode::eSOURCE_SET, true),
                         &y = b->GetGlobalMatrix(KZeqNode::eSOURCE_SET, true);
        // Compares the first three columns of all four rows within 1e-9; the fourth column is left
        // out.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[i][j], y[i][j], 1e-9) << name << " [" << i << "][" << j << "]";
    }
    KZeqNode *idle = read->GetRootNode()->FindChild("Idle"), *busy = read->GetRootNode()->FindChild("Busy");
    KZeqNode::EPivotState state;
    idle->GetPivotState(KZeqNode::eSOURCE_SET, state);
    EXPECT_EQ(KZeqNode::ePIVOT_STATE_REFERENCE, state);
    // In 6.0 the inactive set's rotations are not read back, so they are 0; in 5.8 the reader
    // finds the fixture's 45 and -5.
    EXPECT_EQ(version6 ? 0.0 : 45.0, idle->GetPreRotation(KZeqNode::eSOURCE_SET)[1]);
    EXPECT_EQ(version6 ? 0.0 : -5.0, idle->GetPostRotation(KZeqNode::eSOURCE_SET)[2]);
    // Busy's state and rotations are checked only in 6.0, since 5.8 keeps no pivot state.
    if (!version6) return;
    busy->GetPivotState(KZeqNode::eSOURCE_SET, state);
    EXPECT_EQ(KZeqNode::ePIVOT_STATE_ACTIVE, state);
    EXPECT_EQ(45.0, busy->GetPreRotation(KZeqNode::eSOURCE_SET)[1]);
}

// A light whose channels were set without its properties, as the host plug-in sets them: the 6.0
// property block tells the channels' values, and the light keeps the properties it had.
TEST(LightPropertyBlock, TellsTheChannelsValues) {
    zeqtest::TempDir dir;
    KZeqSdkManager manager;
    KZeqScene* scene = manager.CreateKZeqScene();
    KZeqNode* node = manager.CreateKZeqNode("Lamp");
    KZeqLight* light = manager.CreateKZeqLight();
    node->SetNodeAttribute(light);
    scene->GetRootNode()->AddChild(node);
    KZeqTakeNode* take = node->GetDefaultTakeNode();
    // The values go onto the default take's channels only, leaving the light's properties
    // untouched.
    take->GetLightIntensity()->SetValue(200.0f), take->GetColorG()->SetValue(0.5f), take->GetLightFog()->SetValue(0.0f);
    const std::string path = dir / "lamp.zeq";
    // The first file case is the one whose text holds the property lines searched below.
    ASSERT_TRUE(WriteZeqFile(manager, *scene, kZeqFileCases[0], path));
    const std::string text = zeqtest::ReadFile(path);
    // Each expected line carries a channel's value: Color's middle component is the 0.5 set on G,
    // Intensity the 200 and Fog the 0; the trailing newline stops 200 from also matching a longer
    // number.
    for (const char* line : {"Property: \"Color\",\"Color\",\"AK\",1,0.5,1\n", "Property: \"Fog\",\"Fog\",\"AK\",0\n",
                             "Property: \"Intensity\",\"Intensity\",\"AK\",200\n"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    // Writing does not copy the channel values into the light's own properties, so its intensity
    // stays 100.
    EXPECT_EQ(100.0, light->GetPropertyHandler()->mIntensity->AsDouble());
    // The channels keep theirs: putting the property back does not reach them.
    EXPECT_EQ(200.0f, take->GetLightIntensity()->GetValue());
    EXPECT_EQ(0.5f, take->GetColorG()->GetValue());
}
