// Scene settings, camera switcher, gobos, marker sets, actors and poses
// through both writers and back, and the edge cases of their records read
// from hand-made files.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "character/kzeqactor.h"
#include "character/kzeqmarkerset.h"
#include "content/kzeqcamera.h"
#include "content/kzeqcameraswitcher.h"
#include "content/kzeqglobalcamerasettings.h"
#include "content/kzeqgobo.h"
#include "content/kzeqlight.h"
#include "content/kzeqmesh.h"
#include "fcurve/kfcurve.h"
#include "fileio/tests/fileio_test_support.h"
#include "io/kzeqimporter.h"
#include "io/kzeqreaderzeq.h"
#include "io/tests/zeqroundtrip.h"
#include "scene/kzeqentity.h"
#include "scene/kzeqglobalsettings.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqpose.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;
using namespace zeqiotest;
using namespace zeqcompare;

namespace {

// Whole seconds are scaled by the same constant as the other file's kSecond. Keys are constant
// with zero slopes and unweighted, and the add time is taken back from the key itself.
void Key(KFCurve* curve, int seconds, float value) {
    KFCurveKey key;
    key.Set(KTime(46186158000LL * seconds), value, KFCURVE_INTERPOLATION_CONSTANT, 0, 0, 0, KFCURVE_WEIGHTED_NONE, 0, 0, 0, 0);
    curve->KeyAdd(key.GetTime(), key);
}
// The 16 doubles run base, base+1, ..., base+15, so Matrix(1) spans 1 to 16 and each pose entry is
// distinguishable after a round trip.
KZeqMatrix Matrix(double base) {
    KZeqMatrix matrix;
    for (int i = 0; i < 16; ++i) static_cast<double*>(matrix)[i] = base + i;
    return matrix;
}

struct SettingsRecordTest : ::testing::Test {
    // Attaches the node under the root of the given scene, or under mScene when none is given.
    KZeqNode* Node(const std::string& name, KZeqNodeAttribute* attribute, KZeqScene* scene = nullptr) {
        KZeqNode* node = mManager.CreateKZeqNode(name.c_str());
        node->SetNodeAttribute(attribute);
        (scene ? scene : mScene)->GetRootNode()->AddChild(node);
        return node;
    }
    // Each call builds a new h.zeq from the version and record text, then reads it. A failed read
    // leaves its message in mError.
    KZeqScene* Read(int version, const std::string& fields) {
        MakeZeqFile(mDir / "h.zeq", version, 0, fields);
        return ReadZeqFile(mManager, mDir / "h.zeq", "", &mError);
    }
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
    KZeqScene* mScene = mManager.CreateKZeqScene();
    std::string mError;
};

// The same fixture, parameterised by file form for the round-trip test.
struct SettingsTest : SettingsRecordTest, ::testing::WithParamInterface<ZeqFileCase> {};

}  // namespace

// Fog, ambient colour, shadow planes, time markers, the switcher over two
// takes, lights L0, L1, L2 with gobos A, B, A, marker sets, actors and poses.
TEST_P(SettingsTest, WholeSceneSettings) {
    const ZeqFileCase& form = GetParam();
    KZeqGlobalLightSettings& light = *mScene->GetGlobalLightSettings();
    light.SetAmbientColor(KZeqColor(0.1, 0.2, 0.3, 0.5)), light.SetFogEnable(true), light.SetFogEnd(2000.0);
    light.SetFogStart(1500.0), light.SetFogColor(KZeqColor(0.5, 0.25, 0.125, 1.0)), light.SetFogDensity(0.01);
    KZeqGlobalLightSettings::KZeqShadowPlane plane;
    plane.mOrigin = KZeqVector4(1, 2, 3, 0), plane.mEnable = false;
    // The second plane is default-constructed, so the file holds one set plane and one default
    // plane.
    light.AddShadowPlane(plane), light.AddShadowPlane(KZeqGlobalLightSettings::KZeqShadowPlane());
    light.SetShadowEnable(true), light.SetShadowIntensity(150.0);
    KZeqGlobalTimeSettings& time = *mScene->GetGlobalTimeSettings();
    time.SetTimeMode(KTime::eModePal), time.SetSnapOnFrame(true), time.SetTimeProtocol(KTime::eProtocolSmpte);
    // Markers M0 to M2 sit at times 0, 1000 and 2000, and only M1 loops.
    for (int i = 0; i < 3; ++i) time.AddTimeMarker({KString(("M" + std::to_string(i)).c_str()), KTime(1000 * i), i == 1});
    time.SetCurrentTimeMarker(2);
    mScene->GetGlobalCameraSettings()->SetDefaultCamera("Producer Top");

    KZeqNode* cameras[] = {Node("CamA", mManager.CreateKZeqCamera()), Node("CamB", mManager.CreateKZeqCamera())};
    // The camera switcher node's attribute is cast so camera names can be added. Names come from
    // the nodes just created.
    auto& switcher = static_cast<KZeqCameraSwitcher&>(*mScene->GetCameraSwitcher()->GetNodeAttribute());
    for (KZeqNode* camera : cameras) switcher.AddCameraName(camera->GetName());
    switcher.SetDefaultCameraIndex(2);
    KZeqNode& node = *mScene->GetCameraSwitcher();
    // Each take keys the switcher's camera index to 1 at 0 s and 2 at 1 s.
    for (const char* take : {"One", "Two"}) {
        mScene->CreateTake(take), node.SetCurrentTakeNode(take);
        Key(node.GetCurrentTakeNode()->GetCameraIndex(), 0, 1.0f), Key(node.GetCurrentTakeNode()->GetCameraIndex(), 1, 2.0f);
    }
    node.SetCurrentTakeNode(0);
    mScene->SetCurrentTake("One");
    KZeqGobo* a = mManager.CreateKZeqGobo("A");
    KZeqGobo* b = mManager.CreateKZeqGobo("B");
    a->SetFileName("a.tif"), a->SetGroundProjection(true), b->SetFrontVolumetricProjection(true);
    for (KZeqGobo* gobo : {a, b, a})
        Node("L" + std::to_string(mScene->GetRootNode()->GetChildCount()), mManager.CreateKZeqLight())->GetLight()->SetGobo(gobo);
    // Set s links to camera s under body parts 10+s and s. Set 0's link has the name
    // "Model::Named". Set 1's link has an empty name, is oriented and has a z offset of 4.
    for (int s = 0; s < 2; ++s) {
        KZeqMarkerSet& set = *mScene->GetMarkerSet(mScene->CreateMarkerSet(("Set" + std::to_string(s)).c_str()));
        KZeqMarkerSetLink link;
        link.mNode = cameras[s], link.mName = s ? "" : "Model::Named", link.mOriented = s == 1;
        link.mTranslationOffset = KZeqVector4(1, 2, 3 + s, 1), link.mRotationOffset = KZeqVector4(4, 5, 6, 1);
        set.AddMarkerSetLink(static_cast<EActorBodyPart>(10 + s), link);
        set.AddMarkerSetLink(static_cast<EActorBodyPart>(s), link);
    }
    KZeqActor& actor = *mScene->GetActor(mScene->CreateActor("Walker"));
    // Walker takes set 1 as input and a scale on part 20. Idle keeps every default.
    actor.SetInputMarkerSet(mScene->GetMarkerSet(1)), actor.SetScale(static_cast<EActorBodyPart>(20), KZeqVector4(2, 3, 4, 1));
    mScene->CreateActor("Idle");
    for (bool bind : {true, false}) {
        KZeqPose* pose = mManager.CreateKZeqPose(bind ? "Bind" : "Rest", bind);
        // Bind gives CamA Matrix(1) and Rest gives it Matrix(2). CamB always gets Matrix(3), with
        // the local flag set only in Rest.
        pose->Add("Model::CamA", Matrix(bind ? 1 : 2), false), pose->Add("Model::CamB", Matrix(3), !bind);
        mScene->AddPose(pose);
    }
    mScene->AddPose(mManager.CreateKZeqPose("Empty", false));

    std::string error;
    // The manager's node count is taken before writing, so the check after it shows the write left
    // no extra node behind.
    const int nodes = mManager.GetKZeqNodeCount();
    ASSERT_TRUE(WriteZeqFile(mManager, *mScene, form, mDir / "s.zeq", "", &error)) << error;
    EXPECT_EQ(nodes, mManager.GetKZeqNodeCount()) << "the producer cameras' carrier node is gone";
    KZeqScene* read = ReadZeqFile(mManager, mDir / "s.zeq", "", &error);
    ASSERT_NE(nullptr, read) << error;
    EXPECT_EQ("", CompareScenes(*mScene, *read, form.mLosses).Report());
    EXPECT_EQ(2, read->GetEntity()->GetGoboCount());
}
INSTANTIATE_TEST_SUITE_P(Forms, SettingsTest, ::testing::ValuesIn(kZeqFileCases), ZeqFileCaseName);

namespace {

// A hand-made file case: test name, file version, the record text placed in the file, and checks
// on the scene read back.
struct Row {
    const char* mName;
    int mVersion;
    const char* mFields;
    std::function<void(KZeqScene&)> mCheck;
};
KZeqGlobalLightSettings& Light(KZeqScene& scene) { return *scene.GetGlobalLightSettings(); }
KZeqGlobalTimeSettings& Time(KZeqScene& scene) { return *scene.GetGlobalTimeSettings(); }
int Mode(KZeqScene& scene) { return static_cast<int>(Time(scene).GetTimeMode()); }
// Two light models, placed before the records of any row whose name contains "Gobo", so LightGobo
// records have lights to name.
const char* const kLights = "Model: \"Model::L0\" {;Type: \"Light\";};Model: \"Model::L1\" {;Type: \"Light\";};";
// What a row reads, as one line of text to compare. Without "FogColor" the
// restored colour stays (white with alpha 0).
std::function<void(KZeqScene&)> Fog(const char* expected) {
    // Prints enable as 0 or 1, then density, start, end, fog red and fog alpha.
    return [expected](KZeqScene& s) {
        const KZeqGlobalLightSettings& l = Light(s);
        const KZeqColor c = l.GetFogColor();
        EXPECT_EQ(expected, testing::PrintToString(std::vector<double>{l.GetFogEnable() * 1.0, l.GetFogDensity(),
                                                                        l.GetFogStart(), l.GetFogEnd(), c.mRed, c.mAlpha}));
    };
}
// Checks the plane count, the shadow flag and the intensity as read.
std::function<void(KZeqScene&)> Shadows(int planes, bool enable, double intensity) {
    return [=](KZeqScene& s) {
        EXPECT_EQ(planes, Light(s).GetShadowPlaneCount()); EXPECT_EQ(enable, Light(s).GetShadowEnable());
        EXPECT_EQ(intensity, Light(s).GetShadowIntensity());
    };
}
std::function<void(KZeqScene&)> TimeMode(int mode) {
    return [mode](KZeqScene& s) { EXPECT_EQ(mode, Mode(s)); };
}

// Edge cases as the checks record them. An end below the start reads back equal to the start (5
// becomes 10). A count of 3 with two Plane lines gives 2 planes, and intensity 500 gives 300. A
// negative count gives 0 planes and no shadows, and intensity -1 gives 0. A FrameRate that parses
// (25, or the label PAL under Version5) decides the time mode. A FrameRate of 0.0 with TimeMode 10
// gives mode 7. An unparsed one falls back, so "pal" with TimeMode 2 gives mode 6.
const Row kRows[] = {
    {"FogStartAboveRestoredEnd", 5800, "FogOptions: {;FogStart: 1500;FogEnd: 2000;FogColor: 0.5;}",
     Fog("{ 0, 0, 1500, 2000, 0.5, 1 }")},
    {"FogStartAboveEnd", 5800, "FogOptions: {;FlogEnable: 1;FogStart: 10;FogEnd: 5;}", Fog("{ 1, 0, 10, 10, 1, 0 }")},
    {"FogEmptyBlock", 5800, "FogOptions: {;}", Fog("{ 0, 0, 0, 0, 1, 0 }")},
    {"ShadowCountAbovePlanes", 5800,
     "ShadowPlanes: {;Count: 3;Plane: 1,2,3,0,0,1,0;Plane: 0,0,0,0,1,0,1;UseShadow: 1;ShadowIntensity: 500;}",
     Shadows(2, true, 300.0)},
    {"ShadowNegativeCount", 5800, "ShadowPlanes: {;Count: -1;Plane: 1,2,3,0,0,1,0;UseShadow: 1;}", Shadows(0, false, 0.0)},
    {"ShadowIntensityBelowZero", 5800, "ShadowPlanes: {;Count: 1;Plane: 1,2,3;ShadowIntensity: -1;}", Shadows(1, false, 0.0)},
    {"TimeMode10WithFrameRateZero", 5800, "Settings: {;FrameRate: \"0.0\";TimeMode: 10;}", TimeMode(7)},
    {"FrameRateWinsOverTimeMode", 5800, "Settings: {;FrameRate: \"25\";TimeMode: 8;}", TimeMode(10)},
    {"FrameRateLabel", 6000, "Version5: {;Settings: {;FrameRate: \"PAL\";};}", TimeMode(10)},
    {"FrameRateUnknown", 5800, "Settings: {;FrameRate: \"pal\";TimeMode: 2;}", TimeMode(6)},
    {"OldCodeOf48Fps", 5800, "Settings: {;TimeMode: 3;}", TimeMode(6)},
    {"ReferenceTimeIndexOutside", 5800,
     "Settings: {;ReferenceTimeIndex: 5;TimeMarker: \"a\" {;Loop: 1;};TimeMarker: \"b\" {;};TimeMarker: \"c\";}",
     [](KZeqScene& s) {
         // Marker "c" has no block and is not counted. Index 5 points past the two markers that
         // remain, so no current marker is set.
         EXPECT_EQ(2, Time(s).GetTimeMarkerCount()); EXPECT_EQ(-1, Time(s).GetCurrentTimeMarker());
         EXPECT_TRUE(Time(s).GetTimeMarker(0)->mLoop);
     }},
    {"UnnamedMarkerSetsAndOldBodyParts", 5800,
     "Model: \"Model::M\";MARKERSET: {;MARKER: {;NODEINDEX: 9;DEFAULTY: 1;MODEL: \"M\";};MARKER: {;NODEINDEX: 8;"
     "MODEL: \"M\";};MARKER: {;NODEINDEX: 20;MODEL: \"M\";};MARKER: {;VERSION: 0;NODEINDEX: 3;MODEL: \"X\";};};"
     "MARKERSET: {;};MARKERSET: {;};ACTOR: {;MARKERSETINDEX: 5;NODESCALE: 2,3,4;}",
     [](KZeqScene& s) {
         // The two empty MARKERSET blocks get generated names. Of the first set's four MARKER
         // records, two survive: one counted under part 8 and one found under part 10.
         ASSERT_EQ(3, s.GetMarkerSetCount());
         EXPECT_STREQ("MarkerSet::Marker Set1", s.GetMarkerSet(1)->GetName());
         EXPECT_STREQ("MarkerSet::Marker Set2", s.GetMarkerSet(2)->GetName());
         KZeqMarkerSet& set = *s.GetMarkerSet(0);
         KZeqMarkerSetLink link;
         ASSERT_EQ(2, set.GetMarkerSetLinkCount()); EXPECT_EQ(1, set.GetMarkerSetLinkCount(static_cast<EActorBodyPart>(8)));
         EXPECT_TRUE(set.GetMarkerSetLink(static_cast<EActorBodyPart>(10), 0, link));
         EXPECT_DOUBLE_EQ(11.8, link.mTranslationOffset[1]); EXPECT_EQ(2.0, link.mTranslationOffset[2]);
         EXPECT_STREQ("Model::M", link.mName.Buffer());
         // ACTOR gets a default name. MARKERSETINDEX 5 is past the three sets, so no input set is
         // attached. The three NODESCALE values land on the first body part, while part 1 keeps
         // 1.0.
         ASSERT_EQ(1, s.GetActorCount()); EXPECT_STREQ("Constraint::Actor", s.GetActor(0)->GetName());
         EXPECT_EQ(nullptr, s.GetActor(0)->GetInputMarkerSet()); EXPECT_EQ(3.0, s.GetActor(0)->GetScale(eActorBodyPartFirst)[1]);
         EXPECT_EQ(1.0, s.GetActor(0)->GetScale(static_cast<EActorBodyPart>(1))[1]);
     }},
    {"PoseCountsAndTypes", 5800,
     "SceneGenericPersistence: {;Pose: \"NoType\" {;NbPoseNodes: 1;PoseNode: {;Node: \"A\";};};"
     "Pose: \"Pose::Neg\" {;Type: \"RestPose\";NbPoseNodes: -1;PoseNode: {;Node: \"A\";};};"
     "Pose: \"\" {;Type: \"BindPose\";NbPoseNodes: 9;PoseNode: {;Node: \"A\";Local: 1;};"
     "PoseNode: {;Node: \"A\";Matrix: 2,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;};PoseNode: {;Node: \"B\";Matrix: 5;};};}",
     [](KZeqScene& s) {
         // "NoType" has no Type record and is not read, so two poses remain. Pose::Neg's negative
         // node count reads as zero entries.
         ASSERT_EQ(2, s.GetPoseCount());
         EXPECT_STREQ("Pose::Neg", s.GetPose(0)->GetName()); EXPECT_EQ(0, s.GetPose(0)->GetCount());
         KZeqPose& bind = *s.GetPose(1);
         // The empty name becomes "Pose::Name". NbPoseNodes 9 is not what sets the count: of the
         // three PoseNode records, A's second is dropped.
         EXPECT_STREQ("Pose::Name", bind.GetName()); ASSERT_EQ(2, bind.GetCount()) << "A's second entry conflicts";
         // A's entry has no Matrix, so its first element reads 1.0, and it is not local despite
         // Local: 1. B's single value 5 fills element 0, while element 5 stays 1.0.
         EXPECT_FALSE(bind.IsLocalMatrix(0)); EXPECT_EQ(1.0, static_cast<double*>(bind.GetMatrix(0))[0]);
         EXPECT_EQ(5.0, static_cast<double*>(bind.GetMatrix(1))[0]); EXPECT_EQ(1.0, static_cast<double*>(bind.GetMatrix(1))[5]);
     }},
    {"GobosNamedTwiceOrUnused", 5800,
     "GoboManager: {;Gobo: {;GoboName: \"A\";GoboPath: \"1\";};Gobo: {;GoboName: \"A\";GoboPath: \"2\";};"
     "Gobo: {;GoboName: \"C\";DrawComponent: 1,1,1;};LightGobo: \"Model::L1\", \"A\";"
     "LightGobo: \"L0\", \"A\";LightGobo: \"Model::Nobody\", \"C\";LightGobo: \"L0\", \"Z\";}",
     [](KZeqScene& s) {
         // Of the two gobos named A, the first (path "1") is kept, and L0 and L1 share it. C's
         // only light is missing and Z names no gobo, so a single gobo remains.
         KZeqLight* l0 = s.GetRootNode()->FindChild("L0")->GetLight();
         ASSERT_NE(nullptr, l0->GetGobo()); EXPECT_STREQ("1", l0->GetGobo()->GetFileName());
         EXPECT_EQ(l0->GetGobo(), s.GetRootNode()->FindChild("L1")->GetLight()->GetGobo());
         EXPECT_EQ(1, s.GetEntity()->GetGoboCount());
     }},
};

struct RecordRows : SettingsRecordTest, ::testing::WithParamInterface<Row> {};

}  // namespace

TEST_P(RecordRows, ReadFromHandMadeFile) {
    const Row& row = GetParam();
    // Only rows whose name contains "Gobo" get the two light models placed before their records.
    const bool gobos = std::string(row.mName).find("Gobo") != std::string::npos;
    KZeqScene* scene = Read(row.mVersion, (gobos ? kLights : "") + std::string(row.mFields));
    ASSERT_NE(nullptr, scene) << mError;
    row.mCheck(*scene);
}
// Each instance is named after its row's mName.
INSTANTIATE_TEST_SUITE_P(Records, RecordRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.mName; });

// Names A then B; the traversal meets B's node first.
TEST_F(SettingsRecordTest, SwitcherIndicesRenumberedOverCameraNodes) {
    // Nodes are created B, then A, then Other. Other is a camera that the switcher never names.
    for (const char* name : {"B", "A", "Other"}) Node(name, mManager.CreateKZeqCamera());
    KZeqNode& node = *mScene->GetCameraSwitcher();
    // Index 3 names a camera with no node, and 4 is past the three names.
    for (const char* name : {"Model::A", "Model::B", "Model::Missing"})
        static_cast<KZeqCameraSwitcher*>(node.GetNodeAttribute())->AddCameraName(name);
    mScene->CreateTake("T"), node.SetCurrentTakeNode("T");
    KFCurve* curve = node.GetCurrentTakeNode()->GetCameraIndex();
    // After renumbering, 1 and 2 swap and 2.7 reads as 1. The values 0, 3 and 4 stay, and the
    // curve's own value 2 becomes 1.
    const float values[] = {1.0f, 2.0f, 1.0f, 2.7f, 0.0f, 4.0f, 3.0f};
    for (int i = 0; i < 7; ++i) Key(curve, i, values[i]);
    curve->SetValue(2.0f);
    KZeqImporter importer(mManager);
    KZeqReaderZeq reader(mManager, importer);
    // The reader's pass runs directly on the built scene, with no file in between.
    reader.ReorderCameraSwitcherIndices(*mScene);
    const float expected[] = {2.0f, 1.0f, 2.0f, 1.0f, 0.0f, 4.0f, 3.0f};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], curve->KeyGetPtr(i)->GetValue()) << i;
    EXPECT_EQ(1.0f, curve->GetValue());
}

// The scene's switcher names A then B, the traversal meeting B's node first.
// 6.0 keeps the names, 5.8 none. Either way the indices come back as written:
// the renumbering pass runs before a 6.0 file's connections put the cameras
// under the root, and before any file's takes. A node of the tree carrying a
// switcher of its own writes the switcher's record, whose "CameraName" is the
// camera its 1-based "CameraId" names; the record has no "Type", so the node
// reads back as a mesh.
TEST_F(SettingsRecordTest, SwitchersThroughEachWriter) {
    for (const char* name : {"B", "A"}) Node(name, mManager.CreateKZeqCamera());
    KZeqNode& node = *mScene->GetCameraSwitcher();
    auto& switcher = static_cast<KZeqCameraSwitcher&>(*node.GetNodeAttribute());
    // A second switcher on the stack, attached to the "Switch" node. It is detached at the end,
    // before it goes out of scope.
    KZeqCameraSwitcher own(mManager);
    KZeqNode* carrier = Node("Switch", &own);
    for (KZeqCameraSwitcher* names : {&switcher, &own})
        for (const char* name : {"Model::A", "Model::B"}) names->AddCameraName(name);
    switcher.SetDefaultCameraIndex(2), own.SetDefaultCameraIndex(2);
    mScene->CreateTake("T"), node.SetCurrentTakeNode("T");
    Key(node.GetCurrentTakeNode()->GetCameraIndex(), 0, 1.0f), Key(node.GetCurrentTakeNode()->GetCameraIndex(), 1, 2.0f);
    node.SetCurrentTakeNode(0);
    for (const ZeqFileCase& form : kZeqFileCases) {
        SCOPED_TRACE(form.mName);
        // Only the 6000 form is expected to keep the switcher's names and write its "Switcher:"
        // record.
        const bool six = form.mFileVersion == 6000;
        std::string error;
        ASSERT_TRUE(WriteZeqFile(mManager, *mScene, form, mDir / "w.zeq", "", &error)) << error;
        // For mode-0 forms the written file is searched as text: the carrier's record names
        // Model::B as CameraId 2.
        if (form.mMode == 0) {
            const std::string text = zeqtest::ReadFile(mDir / "w.zeq");
            EXPECT_NE(std::string::npos, text.find("CameraId: 2")) << "the carrier's record";
            EXPECT_NE(std::string::npos, text.find("CameraName: \"Model::B\""));
            EXPECT_EQ(six, text.find("Switcher:") != std::string::npos);
        }
        KZeqScene* read = ReadZeqFile(mManager, mDir / "w.zeq", "", &error);
        ASSERT_NE(nullptr, read) << error;
        auto& names = static_cast<KZeqCameraSwitcher&>(*read->GetCameraSwitcher()->GetNodeAttribute());
        ASSERT_EQ(six ? 2 : 0, names.GetCameraNameCount());
        if (six) {
            EXPECT_STREQ("Model::B", names.GetCameraName(1));
        }
        ASSERT_TRUE(read->GetCameraSwitcher()->SetCurrentTakeNode("T"));
        KFCurve* keys = read->GetCameraSwitcher()->GetCurrentTakeNode()->GetCameraIndex();
        // The keys must read back as the 1 and 2 written, whatever the file version.
        ASSERT_TRUE(keys && keys->KeyGetCount() == 2);
        EXPECT_TRUE(keys->KeyGetPtr(0)->GetValue() == 1.0f && keys->KeyGetPtr(1)->GetValue() == 2.0f);
        KZeqNode* readCarrier = read->GetRootNode()->FindChild("Switch");
        ASSERT_TRUE(readCarrier && readCarrier->GetMesh());
        EXPECT_EQ(0, readCarrier->GetMesh()->GetControlPointsCount());
        // Each form reads a new scene, so it is destroyed before the next one.
        mManager.DestroyKZeqScene(read);
    }
    carrier->SetNodeAttribute(nullptr);
}

// Every time mode through one form of each writer.
TEST_F(SettingsRecordTest, TimeModesThroughBothWriters) {
    // Indices 0 and 3 of kZeqFileCases are the forms used here. Modes 1 to 13 each round-trip to
    // themselves, except mode 12, which reads back as 6.
    for (int form : {0, 3}) {
        for (int mode = 1; mode <= 13; ++mode) {
            mScene->GetGlobalTimeSettings()->SetTimeMode(static_cast<KTime::ETimeMode>(mode));
            ASSERT_TRUE(WriteZeqFile(mManager, *mScene, kZeqFileCases[form], mDir / "t.zeq"));
            KZeqScene* read = ReadZeqFile(mManager, mDir / "t.zeq");
            ASSERT_NE(nullptr, read);
            EXPECT_EQ(mode == 12 ? 6 : mode, Mode(*read)) << kZeqFileCases[form].mName << " mode " << mode;
            mManager.DestroyKZeqScene(read);
        }
    }
}
