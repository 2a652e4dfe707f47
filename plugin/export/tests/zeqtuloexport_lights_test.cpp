// Light export: default values (intensity x 100, cone angle in degrees, fog 0), curves into
// "Take 001" only when keyed, and the second constant-key reduction.
#include "zeqtuloexport_anim_support.h"

#include <cmath>
#include <string>

#include "plugin/export/zeqtuloexport_tables.h"
#include "tfnlight.h"

using namespace zeqsdk_400;

namespace {

// Fixture for the light tests: each test builds one light, registers its transform as an export
// node carrying a light attribute, and hands the node and its path to ExportLights.
class LightExportTest : public ExportAnimTest {
protected:
    // Set is any light function set with create(); the shape it creates sits under a transform,
    // parent(0), and that transform is the node being exported.
    template <class Set>
    ZeqTuloNode* Light(Set& set) {
        TObject shape = set.create();
        mLight = TFnDagNode(shape).parent(0);
        ZeqTuloNode* node = Node(mLight, nullptr, mExport->mSdkManager.CreateKZeqLight());
        // The path is copied out of the node so that each test can pass it to ExportLights
        // alongside the node.
        mPath = *node->GetDagPath();
        return node;
    }
    TObject mLight;
    TDagPath mPath;
};

// With nothing keyed, ExportLights returns false and writes only defaults: intensity 2 becomes
// 200, the preset fog of 3 is reset to 0, the point light's preset cone angle of 7 is left as is,
// and no take is added.
TEST_F(LightExportTest, StillPointLightWritesDefaultsOnly) {
    TFnPointLight point;
    ZeqTuloNode* node = Light(point);
    point.setColor(TColor(1, 0.5f, 0.25f));
    point.setIntensity(2);
    KZeqTakeNode* take = node->GetDefaultTakeNode();
    take->GetLightFog()->SetValue(3);
    take->GetLightConeAngle()->SetValue(7);
    EXPECT_FALSE(mExport->ExportLights(mPath, *node));
    EXPECT_FLOAT_EQ(take->GetColorG()->GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(take->GetColorB()->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(take->GetLightIntensity()->GetValue(), 200.0f);
    EXPECT_FLOAT_EQ(take->GetLightFog()->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(take->GetLightConeAngle()->GetValue(), 7.0f);
    EXPECT_EQ(node->GetTakeNodeCount(), 1);
}

// A keyed intensity of 0.5 becomes a key of 50 in the current take, while the unkeyed red channel
// gets no keys and keeps its default of 1.
TEST_F(LightExportTest, AnimatedIntensityIsKeyedInPercent) {
    TFnPointLight point;
    ZeqTuloNode* node = Light(point);
    Keys(point.object(), "intensity", {{0, 0.5}, {1, 1}});
    ASSERT_TRUE(mExport->ExportLights(mPath, *node));
    ASSERT_STREQ(TakeName(*node), "Take 001");
    KZeqTakeNode* take = node->GetCurrentTakeNode();
    ASSERT_EQ(take->GetLightIntensity()->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(take->GetLightIntensity()->KeyGetPtr(0)->GetValue(), 50.0f);
    EXPECT_EQ(take->GetColorR()->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(take->GetColorR()->GetValue(), 1.0f);
}

TEST_F(LightExportTest, SpotConeAngleIsInDegrees) {
    TFnSpotLight spot;
    ZeqTuloNode* node = Light(spot);
    spot.setConeAngle(0.5);
    Keys(spot.object(), "coneAngle", {{0, 0.5}, {1, 1.0}});
    ASSERT_TRUE(mExport->ExportLights(mPath, *node));
    // Radians to degrees: 0.5 × 180 / π = 28.6479, and the key of 1.0 below gives 57.2958.
    EXPECT_NEAR(node->GetDefaultTakeNode()->GetLightConeAngle()->GetValue(), 28.6479, 1e-4);
    KFCurve* cone = node->GetCurrentTakeNode()->GetLightConeAngle();
    ASSERT_EQ(cone->KeyGetCount(), 2);
    EXPECT_NEAR(cone->KeyGetPtr(1)->GetValue(), 57.2958, 1e-4);
}

// A directional light keeps the preset cone angle and gets no cone keys; the keyed red channel
// alone is enough for ExportLights to return true.
TEST_F(LightExportTest, DirectionalLightHasNoConeAngle) {
    TFnDirectionalLight directional;
    ZeqTuloNode* node = Light(directional);
    node->GetDefaultTakeNode()->GetLightConeAngle()->SetValue(7);
    Keys(directional.object(), "colorR", {{0, 0}, {1, 1}});
    ASSERT_TRUE(mExport->ExportLights(mPath, *node));
    EXPECT_FLOAT_EQ(node->GetDefaultTakeNode()->GetLightConeAngle()->GetValue(), 7.0f);
    EXPECT_EQ(node->GetCurrentTakeNode()->GetLightConeAngle()->KeyGetCount(), 0);
    EXPECT_EQ(node->GetCurrentTakeNode()->GetColorR()->KeyGetCount(), 2);
}

// Three equal keys are removed by the constant-key reducer, so nothing counts as animated and no
// take is added; with the reducer switched off, the same curve is exported with all three keys.
TEST_F(LightExportTest, ConstantCurvesCountOnlyWithoutTheReducer) {
    TFnPointLight point;
    ZeqTuloNode* node = Light(point);
    Keys(point.object(), "intensity", {{0, 1}, {1, 1}, {2, 1}});
    EXPECT_FALSE(mExport->ExportLights(mPath, *node));
    EXPECT_EQ(node->GetTakeNodeCount(), 1);
    ZeqTuloUserParams::Instance()->SetBoolParam(ZeqTuloUserParams::kExportApplyCstKeyRed, false);
    ASSERT_TRUE(mExport->ExportLights(mPath, *node));
    EXPECT_EQ(node->GetCurrentTakeNode()->GetLightIntensity()->KeyGetCount(), 3);
}

// An intensity held, then left on a smooth slope (0.5 at 0.3 s, at 0.876 s holding and at 1.14275 s,
// 1.2 at 1.4095 s, at 30 a second): the export's reduction and the light's own second one take the
// hold's key, and the automatic key after it still arrives flat. Every frame and half frame plays the
// host's intensity in percent, within a millionth of its range (70).
TEST_F(LightExportTest, AHeldIntensityPlaysTheHostAfterBothReductions) {
    // 30 frames a second, so one half frame is a sixtieth of a second in ticks.
    standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, TTime::kNTSCFrame);
    TFnPointLight point;
    ZeqTuloNode* node = Light(point);
    TFnAnimCurve host;
    host.create(TFnDependencyNode(point.object()).findPlug("intensity"));
    const struct {
        double seconds, value;
        int in, out;
    } keys[] = {{0.3, 0.5, 3, 4}, {0.876, 0.5, 3, 5}, {1.14275, 0.5, 8, 6}, {1.4095, 1.2, 2, 2}};
    for (const auto& k : keys) host.addKey(TTime(k.seconds, TTime::kSeconds), k.value, k.in, k.out);
    ASSERT_TRUE(mExport->ExportLights(mPath, *node));
    KFCurve& intensity = *node->GetCurrentTakeNode()->GetLightIntensity();
    // Of the four host keys, the reductions leave three.
    EXPECT_EQ(intensity.KeyGetCount(), 3);
    const kLongLong halfFrame = KTime::kTicksPerSecond / 60;
    std::string off;
    // Half frames 0 to 90 run from 0 to 1.5 s, which takes in every key and the stretch after the
    // last one at 1.4095 s.
    for (kLongLong h = 0; h <= 90; ++h) {
        // The host's value is scaled by 100 because the exported intensity is in percent; the
        // tolerance of 7e-5 is a millionth of the range 0.5 to 1.2 once scaled (70).
        const double want = 100.0 * host.evaluate(TTime(KTime(h * halfFrame).GetSecondDouble(), TTime::kSeconds));
        const double got = intensity.Evaluate(KTime(h * halfFrame));
        // The test is written as a negated <= so that a NaN also counts as off, and gathering the
        // mismatches into one string lets a single failure report every half frame that is wrong.
        if (!(std::fabs(got - want) <= 7e-5)) off += " " + std::to_string(h) + ": " + std::to_string(got);
    }
    EXPECT_EQ(off, "") << "half frames playing otherwise than the host";
}

// This node is made without a light attribute, so ExportLights returns false and no take is added.
TEST_F(LightExportTest, AmbientLightIsLeftAlone) {
    TObject transform = Transform("ambient");
    standin::createNode("ambientLight", "", transform);
    ZeqTuloNode* node = Node(transform);
    TDagPath path = *node->GetDagPath();
    EXPECT_FALSE(mExport->ExportLights(path, *node));
    EXPECT_EQ(node->GetTakeNodeCount(), 1);
}

// An area light shape is created straight under its transform, and a keyed intensity of 2 is
// exported as 200.
TEST_F(LightExportTest, AreaLightIntensityIsKeyed) {
    TObject transform = Transform("area");
    TObject shape = standin::createNode("areaLight", "", transform);
    ZeqTuloNode* node = Node(transform, nullptr, mExport->mSdkManager.CreateKZeqLight());
    Keys(shape, "intensity", {{0, 1}, {1, 2}});
    TDagPath path = *node->GetDagPath();
    ASSERT_TRUE(mExport->ExportLights(path, *node));
    EXPECT_FLOAT_EQ(node->GetCurrentTakeNode()->GetLightIntensity()->KeyGetPtr(1)->GetValue(), 200.0f);
}

}  // namespace
