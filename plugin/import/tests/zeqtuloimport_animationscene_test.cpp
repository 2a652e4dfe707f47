// Whole files through the module: an animated hierarchy with pivots, limits and visibility, and a
// scene of lights, cameras with targets, user attributes and blend shapes, imported under both unit
// settings and checked against the Zeq scene they were written from; the host program imports
// the same files strictly.
#include "importtest_support.h"

#include <cmath>
#include <map>

#include "content/kzeqcamera.h"
#include "content/kzeqlight.h"
#include "content/kzeqmesh.h"
#include "content/kzeqnurb.h"
#include "content/kzeqshape.h"
#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvenode.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqexporter.h"
#include "io/kzeqimporter.h"
#include "object/kproperty.h"
#include "plugin/zeqtulohelpers.h"
#include "plugin/zeqtuloutility.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqnodelimits.h"
#include "scene/kzeqpropertyhandler.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"
#include "scene/kzequserproperty.h"
#include "tfnanimcurve.h"
#include "tfncamera.h"
#include "tfndagnode.h"
#include "tfndeformer.h"
#include "tfnlight.h"
#include "tfnnurbssurface.h"
#include "tfntransform.h"

using namespace zeqsdk_400;
using importtest::AddNode;
using importtest::HostParent;
using importtest::HostPath;

namespace {

// Builds a KTime holding the given seconds. Keys and evaluations both go through it, so the file's
// curves and the host's times meet at the same instants.
KTime At(double seconds) {
    KTime t;
    t.SetSecondDouble(seconds);
    return t;
}

// Adds a cubic key whose two derivatives start at zero, with weights of one third. A key in a user
// tangent mode keeps those zeros until KeySetLeftDerivative and KeySetRightDerivative replace
// them, so Hierarchy sets its slopes only once every key of the curve exists.
void Cubic(KFCurve* curve, double seconds, float value, unsigned mode = KFCURVE_TANGEANT_AUTO) {
    KFCurveKey key;
    key.Set(At(seconds), value, KFCURVE_INTERPOLATION_CUBIC, mode, 0, 0, KFCURVE_WEIGHTED_NONE, 1 / 3.0f, 1 / 3.0f,
            0, 0);
    curve->KeyAdd(At(seconds), key);
}

// hip (joint, order ZXY) > knee (joint with pivots, orient, axis and a rotation limit) > foot
// (null with a translation limit and stepped visibility), keyed in "Walk" with user, auto and
// linear keys.
void Hierarchy(KZeqSdkManager& m, KZeqScene& s) {
    // hip hangs from the scene root, so ExpectedWorld stops at it; knee and foot take hip's local
    // matrix into their world matrices.
    KZeqNode* hip = AddNode(m, s.GetRootNode(), "hip", "skeleton:0");
    KZeqNode* knee = AddNode(m, hip, "knee", "skeleton:2");
    KZeqNode* foot = AddNode(m, knee, "foot", "null");
    // The order is read back from eSOURCE_SET by ExpectedLocal, and the test expects the host
    // transform to keep kZXY.
    hip->SetRotationOrder(KZeqNode::eSOURCE_SET, eEULER_ZXY);
    // The knee's translation curves hold no keys, so this default places it 40 units below the hip
    // and 2 forward at every time.
    knee->SetDefaultT(KZeqVector4(0, -40, 2, 0));
    // Rotation pivot, scaling pivot, pre- and post-rotation all go in eSOURCE_SET, the set
    // ExpectedLocal reads when it builds the knee's expected matrix.
    knee->SetRotationPivot(KZeqNode::eSOURCE_SET, KZeqVector4(0, 3, 0, 0));
    knee->SetScalingPivot(KZeqNode::eSOURCE_SET, KZeqVector4(1, 0, 0, 0));
    knee->SetPreRotation(KZeqNode::eSOURCE_SET, KZeqVector4(0, 0, 15, 0));
    knee->SetPostRotation(KZeqNode::eSOURCE_SET, KZeqVector4(5, 0, 0, 0));
    // In effect: an inactive set takes no part in the knee's evaluation, and no file carries it.
    knee->SetPivotState(KZeqNode::eSOURCE_SET, KZeqNode::ePIVOT_STATE_ACTIVE);
    // Rotation limits per axis: X has both min -10 and max 120 active; Z has only min -90 active,
    // so its max of 90 stays inert; Y has neither. The test checks MinX limited, MaxX at 120
    // degrees in radians, and MaxZ not limited.
    KZeqNodeLimits& kneeLimits = knee->GetLimits();
    kneeLimits.mRotationLimits.SetLimitMin(KZeqVector4(-10, 0, -90, 0));
    kneeLimits.mRotationLimits.SetLimitMax(KZeqVector4(120, 0, 90, 0));
    kneeLimits.mRotationLimits.SetLimitMinActive(true, false, true);
    kneeLimits.mRotationLimits.SetLimitMaxActive(true, false, false);
    kneeLimits.SetRotationLimitActive(true);
    foot->SetDefaultT(KZeqVector4(0, -35, 5, 0));
    KZeqNodeLimits& footLimits = foot->GetLimits();
    // Foot translate X limits of -5.08 and 2.54 are expected back unchanged under both unit cases,
    // since the host keeps limits in internal units.
    footLimits.mTranslationLimits.SetLimitMin(KZeqVector4(-5.08, 0, 0, 0));
    footLimits.mTranslationLimits.SetLimitMax(KZeqVector4(2.54, 0, 0, 0));
    footLimits.mTranslationLimits.SetLimitMinActive(true, false, false);
    footLimits.mTranslationLimits.SetLimitMaxActive(true, false, false);
    footLimits.SetTranslationLimitActive(true);

    // Each node's current take node must be Walk before its take curves are fetched, or the keys
    // would land in another take.
    s.CreateTake("Walk");
    for (KZeqNode* n : {hip, knee, foot}) n->SetCurrentTakeNode("Walk");
    KZeqTakeNode* walk = hip->GetCurrentTakeNode();
    // tx keys at 0, 0.5 and 1 s with values 0, 20 and 10. Key 1 is smooth with both slopes 10. Key
    // 2 is broken, entering at -40 and leaving at 5.
    KFCurve* tx = walk->GetTranslationX();
    Cubic(tx, 0.0, 0.0f, KFCURVE_TANGEANT_USER);
    Cubic(tx, 0.5, 20.0f, KFCURVE_TANGEANT_USER);
    Cubic(tx, 1.0, 10.0f, KFCURVE_TANGEANT_USER_BREAK);
    tx->KeySetRightDerivative(0, 30.0f);
    tx->KeySetLeftDerivative(1, 10.0f), tx->KeySetRightDerivative(1, 10.0f);
    tx->KeySetLeftDerivative(2, -40.0f), tx->KeySetRightDerivative(2, 5.0f);
    // Sets the Y translation curve's value without adding a key.
    walk->GetTranslationY()->SetValue(90.0f);
    // Auto-tangent keys rotate the hip from 0 to 90 degrees about Y over one second.
    Cubic(walk->GetEulerRotationY(), 0.0, 0.0f);
    Cubic(walk->GetEulerRotationY(), 1.0, 90.0f);
    walk->GetEulerRotationZ()->SetValue(20.0f);
    // Linear keys: knee X rotation goes from 0 to 60 degrees and Y scale from 1 to 1.5, so the
    // pivots act on a changing rotation and scale.
    importtest::Key(knee->GetCurrentTakeNode()->GetEulerRotationX(), 0.0, 0.0f);
    importtest::Key(knee->GetCurrentTakeNode()->GetEulerRotationX(), 1.0, 60.0f);
    importtest::Key(knee->GetCurrentTakeNode()->GetScaleY(), 0.0, 1.0f);
    importtest::Key(knee->GetCurrentTakeNode()->GetScaleY(), 1.0, 1.5f);
    // Visibility keys of 1, 0 and 1 at 0, 0.4 and 0.8 s. The test expects three host keys, a
    // linear out tangent on the first, and 0 as the second key's value.
    KFCurve* visibility = foot->GetCurrentTakeNode()->GetVisibility();
    importtest::Key(visibility, 0.0, 1.0f);
    importtest::Key(visibility, 0.4, 0.0f);
    importtest::Key(visibility, 0.8, 1.0f);
    // Walk becomes the scene's current take only after every node's keys are in place.
    s.SetCurrentTake("Walk");
}

// Only the first three entries of row 3 are written, the translation row for row vectors. Passing
// a sign of -1 gives the inverse of the same translation.
TMatrix Translation(const KZeqVector4& v, double sign = 1) {
    TMatrix m;
    for (int i = 0; i < 3; ++i) m.matrix[3][i] = sign * v[i];
    return m;
}

// The node's local matrix at a time from its take curves and pivot set 0, row vectors:
// Sp^-1 S Sp Soff Rp^-1 Rpost^-1 R Rpre Rp Roff T, R in the node's rotation order.
TMatrix ExpectedLocal(KZeqNode& node, double seconds) {
    // The nine curves of the current take, evaluated at the time. Indices 0-2 are translation, 3-5
    // rotation in degrees, 6-8 scale.
    KZeqTakeNode* take = node.GetCurrentTakeNode();
    KFCurve* curves[9] = {take->GetTranslationX(), take->GetTranslationY(), take->GetTranslationZ(),
                          take->GetEulerRotationX(), take->GetEulerRotationY(), take->GetEulerRotationZ(),
                          take->GetScaleX(),         take->GetScaleY(),         take->GetScaleZ()};
    double v[9];
    for (int i = 0; i < 9; ++i) v[i] = curves[i]->Evaluate(At(seconds));
    // Indexed by the ERotationOrder value, which relies on the SDK's eEULER_XYZ..eEULER_ZYX order
    // matching this table. eEULER_ZXY, value 4, gives kZXY.
    static const TEulerRotation::RotationOrder kOrders[6] = {TEulerRotation::kXYZ, TEulerRotation::kXZY,
                                                             TEulerRotation::kYZX, TEulerRotation::kYXZ,
                                                             TEulerRotation::kZXY, TEulerRotation::kZYX};
    // XYZ stays the answer if GetRotationOrder does not set the order.
    ERotationOrder order = eEULER_XYZ;
    node.GetRotationOrder(KZeqNode::eSOURCE_SET, order);
    // Degrees to radians; for example, 90 * k gives pi / 2.
    const double k = M_PI / 180;
    const TMatrix r = TEulerRotation(v[3] * k, v[4] * k, v[5] * k, kOrders[order]).asMatrix();
    const KZeqVector4& pre = node.GetPreRotation(KZeqNode::eSOURCE_SET);
    const KZeqVector4& post = node.GetPostRotation(KZeqNode::eSOURCE_SET);
    // Pre- and post-rotation are built without an order argument. Transposing the post-rotation
    // inverts it, since the matrix is a pure rotation.
    const TMatrix rpre = TEulerRotation(pre[0] * k, pre[1] * k, pre[2] * k).asMatrix();
    const TMatrix rpost = TEulerRotation(post[0] * k, post[1] * k, post[2] * k).asMatrix().transpose();
    TMatrix scale;
    // Scale sits on the diagonal, from curves 6-8.
    for (int i = 0; i < 3; ++i) scale.matrix[i][i] = v[6 + i];
    const KZeqVector4& sp = node.GetScalingPivot(KZeqNode::eSOURCE_SET);
    const KZeqVector4& rp = node.GetRotationPivot(KZeqNode::eSOURCE_SET);
    // Row vectors apply from left to right: the scaling pivot is undone, scale applied, the pivot
    // restored, then the rotation pivot wraps post-rotation, rotation and pre-rotation, and the
    // translation comes last.
    return Translation(sp, -1) * scale * Translation(sp) * Translation(node.GetScalingOffset(KZeqNode::eSOURCE_SET)) *
           Translation(rp, -1) * rpost * r * rpre * Translation(rp) *
           Translation(node.GetRotationOffset(KZeqNode::eSOURCE_SET)) *
           Translation(KZeqVector4(v[0], v[1], v[2], 0));
}

// The child's local comes first and each ancestor multiplies on the right. The loop stops before
// the scene root, the one ancestor without a parent, so the root's own take never enters the
// product.
TMatrix ExpectedWorld(KZeqNode& node, double seconds) {
    TMatrix world = ExpectedLocal(node, seconds);
    for (KZeqNode* up = node.GetParent(); up && up->GetParent(); up = up->GetParent())
        world = world * ExpectedLocal(*up, seconds);
    return world;
}

// One host unit setting per case: distance, angle and time enums, with the name shown in the
// test's name.
struct UnitCase {
    std::string name;
    int distance, angle, time;
    // An extra argument for the standalone host run, empty when the default units need none.
    const char* option;  // the host program's
};

class AnimationSceneTest : public ZeqTuloImportTest, public ::testing::WithParamInterface<UnitCase> {
protected:
    // Host units are set before each case, so the import converts the file into them.
    void SetUp() override {
        ZeqTuloImportTest::SetUp();
        standin::setUnits(GetParam().distance, GetParam().angle, GetParam().time);
    }
    void TearDown() override {
        // Back to centimetres, degrees and film, so whatever runs next starts in the default
        // units.
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, TTime::kFilm);
        ZeqTuloImportTest::TearDown();
    }
    // Writes the scene and keeps it for the comparison.
    std::string Keep(const char* name, const std::function<void(KZeqSdkManager&, KZeqScene&)>& build) {
        // The scene stays in mScene, owned by mManager, so ZeqNode can find the written nodes for
        // the expected matrices.
        mScene = mManager.CreateKZeqScene();
        build(mManager, *mScene);
        const std::string path = mDirectory + name + ".zeq";
        // Binary export with default stream options. A failed export is reported, not fatal, and
        // the path is returned either way.
        KZeqExporter exporter(mManager);
        exporter.Initialize(path.c_str());
        exporter.SetFileFormat(KZeqExporter::eZEQ_BINARY);
        KStreamOptionsZeq options;
        exporter.SetExportOptionsInfo(&options);
        EXPECT_TRUE(exporter.Export(*mScene)) << exporter.GetLastErrorString();
        return path;
    }
    // The manager holds model nodes under the "Model::" prefix, so a bare name is looked up with
    // it.
    KZeqNode* ZeqNode(const char* name) { return mManager.FindKZeqNode((std::string("Model::") + name).c_str()); }
    // Exit status of the host program importing the file strictly under this case's units.
    int Strict(const std::string& file, std::string& output) {
        // Runs the host program strictly with this case's unit option. It turns the import UI off
        // first, then imports take 0; the exit status is zero on success.
        return RunStandin(mDirectory, std::string("--strict ") + GetParam().option +
                                          " -c 'ZEQImportShowUI 0' -c 'ZEQImport -f \"" + file + "\" -take 0'",
                          output);
    }

    KZeqSdkManager mManager;
    KZeqScene* mScene = nullptr;
};

// The host's world matrices follow the Zeq scene's at every sampled time: translation, rotation in
// its order, scaling, pivots, joint orient and rotate axis together.
TEST_P(AnimationSceneTest, AnimatedHierarchyFollowsTheZeqScene) {
    // Writes the hierarchy and imports its take 0 through the module's command.
    const std::string file = Keep("walk", Hierarchy);
    ASSERT_TRUE(Run("ZEQImport -f \"" + file + "\" -take 0"));
    for (const char* name : {"hip", "knee", "foot"}) {
        ASSERT_FALSE(standin::find(name).isNull()) << name;
        KZeqNode* node = ZeqNode(name);
        ASSERT_TRUE(node);
        // Sample times fall between keys as well as on them, so the host's interpolation is
        // compared, not only its keyed values.
        for (double t : {0.0, 0.2, 0.45, 0.7, 1.0}) {
            // The host's current time must move before the world matrix is read, since the
            // transform evaluates at that time.
            TAnimControl::setCurrentTime(TTime(t, TTime::kSeconds));
            TMatrix host;
            ASSERT_TRUE(ExtractWorldMatrix(TFnTransform(standin::find(name)), host));
            const TMatrix expected = ExpectedWorld(*node, t);
            // Only columns 0-2 are compared; the last column of a row-vector affine matrix carries
            // no transform.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(host.matrix[r][c], expected.matrix[r][c], 1e-4)
                        << name << " at " << t << " [" << r << "][" << c << "]";
        }
    }
    // The order stays what the file says; the visibility fades as the file's linear keys do; limits
    // in internal units.
    TFnTransform hip(standin::find("hip")), knee(standin::find("knee")), foot(standin::find("foot"));
    // Checks host order, visibility keys and limits against the values Hierarchy wrote.
    EXPECT_EQ(hip.rotationOrder(), TTransformationMatrix::kZXY);
    TFnAnimCurve visibility(foot.findPlug("visibility"));
    ASSERT_EQ(visibility.numKeys(), 3u);
    EXPECT_EQ(visibility.outTangentType(0), TFnAnimCurve::kTangentLinear);
    EXPECT_EQ(visibility.value(1), 0.0);
    EXPECT_TRUE(knee.isLimited(TFnTransform::kRotateMinX));
    // The max of 120 degrees arrives as 120 * pi / 180, about 2.0944 radians, under both unit
    // cases.
    EXPECT_NEAR(knee.limitValue(TFnTransform::kRotateMaxX), 120 * M_PI / 180, 1e-9);
    EXPECT_FALSE(knee.isLimited(TFnTransform::kRotateMaxZ));
    EXPECT_NEAR(foot.limitValue(TFnTransform::kTranslateMinX), -5.08, 1e-9);
    EXPECT_NEAR(foot.limitValue(TFnTransform::kTranslateMaxX), 2.54, 1e-9);

    std::string output;
    // The strict run must exit with 0; its output is printed on failure.
    EXPECT_EQ(Strict(file, output), 0) << output;
}

// Two cases: centimetres, degrees and 24 fps with no option, and inches, radians and 30 fps NTSC
// passing "--units" to the host program.
INSTANTIATE_TEST_SUITE_P(Units, AnimationSceneTest,
                         ::testing::Values(UnitCase{"CentimetreDegree24", TDistance::kCentimeters, TAngle::kDegrees,
                                                    TTime::kFilm, ""},
                                           UnitCase{"InchRadian30", TDistance::kInches, TAngle::kRadians,
                                                    TTime::kNTSCFrame, "--units"}),
                         CaseName());

// A spot light, a camera with a target, user attributes of five types and a mesh with two shapes,
// animated in "Walk".
void Content(KZeqSdkManager& m, KZeqScene& s) {
    KZeqNode* root = s.GetRootNode();
    // A light node of the AddNode kind "light:2", whose intensity, cone angle and colour the test
    // reads back from the host's spot light.
    KZeqNode* spot = AddNode(m, root, "spot", "light:2");
    KZeqLight* light = spot->GetLight();
    light->SetDefaultIntensity(100);
    light->SetDefaultConeAngle(45);
    light->SetDefaultColor(KZeqColor(1, 0.5, 0.25, 1));
    KZeqNode* cam = AddNode(m, root, "cam", "camera");
    KZeqCamera* camera = cam->GetCamera();
    // Horizontal aperture 1 inch wide at 90 degrees gives a focal length of (25.4 / 2) / tan(45
    // degrees) = 12.7 mm, which the test expects.
    camera->SetApertureMode(KZeqCamera::eHORIZONTAL);
    camera->SetApertureWidth(1.0);
    camera->SetApertureHeight(0.75);
    camera->SetSqueezeRatio(1.0);
    camera->SetAngleOfView(90);
    // The target is another node at the root; the test expects the host to put the camera under a
    // look-at group.
    cam->SetTarget(AddNode(m, root, "cam_target"));
    KZeqNode* props = AddNode(m, root, "props");
    KZeqPropertyHandler* handler = props->GetPropertyHandler();
    // Five user properties, one per type. Each is created in the handler, wrapped as a
    // KZeqUserProperty flagged eUSER, and added to props before its default is set by name.
    const struct {
        const char* name;
        kPropertyType type;
    } kinds[] = {{"Flag", kPropertyTypeBool},    {"Count", kPropertyTypeInteger}, {"Speed", kPropertyTypeDouble},
                 {"Aim", kPropertyTypeVector},   {"Tint", kPropertyTypeColor}};
    for (const auto& kind : kinds) {
        KProperty* property = handler->CreatePropertyFromType(kind.name, kind.type, nullptr, true, true, nullptr);
        KZeqUserProperty* user = m.CreateKZeqUserProperty(property);
        user->SetPropertyHandler(handler);
        user->ModifyFlag(KZeqUserProperty::eUSER, true);
        props->AddProperty(user);
    }
    props->FindPropertyByName("Flag")->SetDefaultValue(true);
    props->FindPropertyByName("Count")->SetDefaultValue(7);
    props->FindPropertyByName("Speed")->SetDefaultValue(2.5);
    // Vector and colour defaults come back as the host's child plugs AimX/AimY/AimZ and
    // TintR/TintG/TintB. The test reads AimY as 2 and TintB as 0.75.
    props->FindPropertyByName("Aim")->SetDefaultValue(1.0, 2.0, 3.0);
    props->FindPropertyByName("Tint")->SetDefaultValue(0.25, 0.5, 0.75);
    KZeqNode* face = AddNode(m, root, "face", "mesh");
    KZeqMesh* mesh = face->GetMesh();
    mesh->InitControlPoints(4);
    // Points (0,0), (1,0), (0,1), (1,1). The polygon visits 0, 1, 3, 2, so it runs around the
    // quad's edge rather than across it.
    for (int i = 0; i < 4; ++i) mesh->GetControlPoints()[i] = KZeqVector4(i % 2, i / 2, 0, 1);
    mesh->BeginPolygon();
    for (int v : {0, 1, 3, 2}) mesh->AddPolygon(v);
    mesh->EndPolygon();
    // Two blend shapes, each with the base's four points lifted to z 0.5. "Face.Blink" checks that
    // the host target takes only the part after the first ".".
    for (const char* name : {"Smile", "Face.Blink"}) {
        KZeqShape* shape = m.CreateKZeqShape();
        shape->InitControlPoints(4);
        for (int i = 0; i < 4; ++i) shape->GetControlPoints()[i] = KZeqVector4(i % 2, i / 2, 0.5, 1);
        mesh->AddShape(shape, name);
    }

    // A 4 x 4 open bicubic surface with a shape that lifts it.
    KZeqNode* sheet = AddNode(m, root, "sheet", "none");
    KZeqNurb* nurb = m.CreateKZeqNurb();
    sheet->SetNodeAttribute(nurb);
    nurb->SetOrder(4, 4);
    // Order 4 and four open control points per direction give eight knots each way; the first four
    // are 0 and the rest 1.
    nurb->InitControlPoints(4, KZeqNurb::eOPEN, 4, KZeqNurb::eOPEN);
    for (int i = 0; i < 16; ++i) nurb->GetControlPoints()[i] = KZeqVector4(i % 4, i / 4, 0, 1);
    for (int k = 0; k < nurb->GetUKnotCount(); ++k) nurb->GetUKnotVector()[k] = k < 4 ? 0 : 1;
    for (int k = 0; k < nurb->GetVKnotCount(); ++k) nurb->GetVKnotVector()[k] = k < 4 ? 0 : 1;
    KZeqShape* lift = m.CreateKZeqShape();
    lift->InitControlPoints(16);
    // The Lift shape keeps x and y and raises every point to z 2, so the target's CV (2, 1) is
    // expected at z 2.
    for (int i = 0; i < 16; ++i) lift->GetControlPoints()[i] = KZeqVector4(i % 4, i / 4, 2, 1);
    nurb->AddShape(lift, "Lift");

    s.CreateTake("Walk");
    // Only these four nodes are made current in Walk before their channels are keyed.
    for (KZeqNode* n : {spot, cam, props, face}) n->SetCurrentTakeNode("Walk");
    // Intensity keyed 50 to 100; the host expects fractions, 0.5 and 1.0.
    importtest::Key(spot->GetCurrentTakeNode()->GetLightIntensity(), 0.0, 50.0f);
    importtest::Key(spot->GetCurrentTakeNode()->GetLightIntensity(), 1.0, 100.0f);
    // Roll 0 to 30 degrees, expected on the look-at group's twist as -30 degrees in radians.
    importtest::Key(cam->GetCurrentTakeNode()->GetCameraRoll(), 0.0, 0.0f);
    importtest::Key(cam->GetCurrentTakeNode()->GetCameraRoll(), 1.0, 30.0f);
    // The user property Speed's curve, found by name in the take's curve node tree.
    KFCurve* speed = props->GetCurrentTakeNode()->GetKFCurveNode()->FindRecursive("Speed")->FCurveGet();
    importtest::Key(speed, 0.0, 1.0f);
    importtest::Key(speed, 1.0, 3.0f);
    // Shape channel 0 of the mesh in Walk, keyed 0 to 100; the host weight is expected to reach
    // 1.0.
    KFCurve* smile = mesh->GetShapeChannel(face->GetCurrentTakeNode(), 0);
    importtest::Key(smile, 0.0, 0.0f);
    importtest::Key(smile, 1.0, 100.0f);
    s.SetCurrentTake("Walk");
}

using SceneContentTest = AnimationSceneTest;

TEST_P(SceneContentTest, LightsCamerasUserAttributesAndBlendShapes) {
    const std::string file = Keep("content", Content);
    // The same file is read under both unit cases, and checks below that depend on units convert
    // to internal values.
    ASSERT_TRUE(Run("ZEQImport -f \"" + file + "\" -take 0"));
    // Wraps a plug's animation curve and fails the case, naming the plug, when no curve drives it.
    auto curve = [](const TPlug& plug) {
        TStatus status;
        TFnAnimCurve c(plug, &status);
        EXPECT_TRUE(status) << plug.name().asChar();
        return c;
    };
    // Light: intensity keys as fractions (50 percent is 0.5), the cone angle in radians, the colour.
    TFnSpotLight spot(standin::find("spot"));
    TFnAnimCurve intensity = curve(spot.findPlug("intensity"));
    ASSERT_EQ(intensity.numKeys(), 2u);
    EXPECT_NEAR(intensity.value(0), 0.5, 1e-6);
    EXPECT_NEAR(intensity.value(1), 1.0, 1e-6);
    // 45 degrees is pi / 4, about 0.7853981633974483 radians.
    EXPECT_NEAR(spot.coneAngle(), 0.7853981633974483, 1e-7);
    EXPECT_FLOAT_EQ(spot.color().g, 0.5f);
    // Camera: the focal length of 90 degrees over an inch, the roll as the group's twist.
    EXPECT_NEAR(TFnCamera(standin::find("cam")).focalLength(), 12.7, 1e-4);
    // The host names the look-at group after the camera it first made.
    ASSERT_EQ(HostParent("cam"), "camera1_group") << HostPath("cam");
    TFnAnimCurve twist = curve(TFnDependencyNode(standin::find("camera1_group")).findPlug("twist"));
    ASSERT_EQ(twist.numKeys(), 2u);
    // A roll of 30 degrees becomes -30 * pi / 180, about -0.5236, on the twist.
    EXPECT_NEAR(twist.value(1), -30 * M_PI / 180, 1e-6);
    // User attributes.
    TFnTransform props(standin::find("props"));
    bool flag = false;
    int count = 0;
    double aimY = 0, tintB = 0;
    // Each value is read from the host plug of that name; AimY and TintB are children of the
    // vector and colour attributes.
    props.findPlug("Flag").getValue(flag);
    props.findPlug("Count").getValue(count);
    props.findPlug("AimY").getValue(aimY);
    props.findPlug("TintB").getValue(tintB);
    EXPECT_TRUE(flag);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(aimY, 2.0);
    EXPECT_NEAR(tintB, 0.75, 1e-6);
    EXPECT_EQ(curve(props.findPlug("Speed")).numKeys(), 2u);
    // Blend shapes: hidden targets, the deformer named after the node, the keyed weight.
    TObject faceShape = TFnDagNode(standin::find("face")).child(0);
    TObject deformer;
    // Walks upstream from the face's shape to its blend shape deformer, matching the type code
    // used in both arguments.
    ASSERT_TRUE(ZeqTuloUtility::GetDependencyOfThisType(&faceShape, 330, &deformer, TItDependencyGraph::kUpstream,
                                                        static_cast<TFn::Type>(330)));
    EXPECT_EQ(str(TFnDependencyNode(deformer).name()), "face_BlendShaper");
    // Weight element 0 is Smile's, the first shape added; its 100 percent key arrives as 1.0.
    TFnAnimCurve weight = curve(TFnDependencyNode(deformer).findPlug("weight").elementByLogicalIndex(0));
    ASSERT_EQ(weight.numKeys(), 2u);
    EXPECT_NEAR(weight.value(1), 1.0, 1e-6);
    // Target transforms at the world, named with the part of the shape's name after the first "."
    // (the weight's label, from which the export names the shape again), their shapes after them.
    EXPECT_EQ(HostPath("Smile|SmileShape"), "|Smile|SmileShape");
    EXPECT_EQ(HostPath("Blink|BlinkShape"), "|Blink|BlinkShape");
    // A NURBS target shares the base's knots and takes the shape's points.
    TObject sheetShape = TFnDagNode(standin::find("sheet")).child(0);
    TObject sheetDeformer;
    ASSERT_TRUE(ZeqTuloUtility::GetDependencyOfThisType(&sheetShape, 330, &sheetDeformer,
                                                        TItDependencyGraph::kUpstream, static_cast<TFn::Type>(330)));
    TObjectArray targets;
    // The sheet has exactly one target, the Lift shape, whose knot count matches the base's.
    TFnBlendShapeDeformer(sheetDeformer).getTargets(sheetShape, 0, targets);
    ASSERT_EQ(targets.length(), 1u);
    TFnNurbsSurface target(targets[0]), base(sheetShape);
    EXPECT_EQ(str(target.name()), "LiftShape");
    EXPECT_EQ(target.numKnotsInU(), base.numKnotsInU());
    TPoint cv;
    // CV (2, 1) keeps the lifted z of 2 from the Lift shape.
    target.getCV(2, 1, cv, TSpace::kObject);
    EXPECT_EQ(cv.z, 2.0);

    std::string output;
    EXPECT_EQ(Strict(file, output), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(Units, SceneContentTest,
                         ::testing::Values(UnitCase{"CentimetreDegree24", TDistance::kCentimeters, TAngle::kDegrees,
                                                    TTime::kFilm, ""},
                                           UnitCase{"InchRadian30", TDistance::kInches, TAngle::kRadians,
                                                    TTime::kNTSCFrame, "--units"}),
                         CaseName());

// ---- Export, import, export again under inch, radians and 30 frames per second.

using RoundTripTest = ZeqTuloImportTest;

// The nine transform curves of every node of a file's take, by node name.
std::map<std::string, std::vector<KFCurve*>> Curves(KZeqSdkManager& manager, const std::string& file) {
    // Every call imports into a fresh scene of the given manager, so two files compared need two
    // managers.
    KZeqScene* scene = manager.CreateKZeqScene();
    KZeqImporter* importer = manager.CreateKZeqImporter();
    EXPECT_TRUE(importer->Initialize(file.c_str()) && importer->Import(*scene)) << file;
    // Both files are read in "Take 001", the take the export writes from the host.
    scene->SetCurrentTake("Take 001");
    std::map<std::string, std::vector<KFCurve*>> curves;
    for (int i = 0; i < manager.GetKZeqNodeCount(); ++i) {
        KZeqNode* node = manager.GetKZeqNode(i);
        KZeqTakeNode* take = node->GetCurrentTakeNode();
        // Skips nodes without a take node and the root, which has no parent.
        if (!take || !node->GetParent()) continue;
        // Names lose their namespace prefix, so "arm" and "hand" match across the two files.
        curves[node->GetNameWithoutNameSpacePrefix().Buffer()] = {
            take->GetTranslationX(), take->GetTranslationY(), take->GetTranslationZ(),
            take->GetEulerRotationX(), take->GetEulerRotationY(), take->GetEulerRotationZ(),
            take->GetScaleX(),         take->GetScaleY(),         take->GetScaleZ()};
    }
    return curves;
}

TEST_F(RoundTripTest, KeyedHierarchyKeepsItsKeysAndSlopes) {
    std::string registered;
    Run("exists ZEQExport", &registered);
    // Without ZEQExport registered the round trip cannot run, so the test is skipped.
    if (registered != "1") GTEST_SKIP() << "no exporter in this build";
    // The round trip runs in inches, radians and 30 fps, so every export and import converts.
    standin::setUnits(TDistance::kInches, TAngle::kRadians, TTime::kNTSCFrame);
    // A parent and a child, keyed with fixed, smooth, linear and stepped tangents.
    TFnTransform arm, hand;
    arm.create();
    arm.setName("arm");
    hand.create(arm.object());
    hand.setName("hand");
    // Five channels, one per tangent type: fixed on the arm's translate X and rotate Y, smooth,
    // linear and stepped on the hand.
    const struct {
        TFnTransform* node;
        const char* plug;
        int type;
    } channels[] = {{&arm, "translateX", TFnAnimCurve::kTangentFixed}, {&arm, "rotateY", TFnAnimCurve::kTangentFixed},
                    {&hand, "rotateZ", TFnAnimCurve::kTangentSmooth}, {&hand, "translateY", TFnAnimCurve::kTangentLinear},
                    {&hand, "scaleX", TFnAnimCurve::kTangentStep}};
    for (const auto& channel : channels) {
        TFnAnimCurve curve;
        curve.create(channel.node->findPlug(channel.plug));
        // Keys at 0, 0.5, 1 and 1.5 s with values 1, 3, -1 and 7: odd keys add 2k and even keys
        // subtract k.
        for (int k = 0; k < 4; ++k)
            curve.addKey(TTime(k * 0.5, TTime::kSeconds), 1.0 + k * (k % 2 ? 2.0 : -1.0), channel.type, channel.type);
        // Fixed tangents get explicit in and out values of 3, 2, 1 and 0 across the four keys, so
        // their slopes differ from what the curve alone would give.
        if (channel.type == TFnAnimCurve::kTangentFixed)
            for (unsigned k = 0; k < 4; ++k) {
                standin::setKeyTangent(curve.object(), k, true, 3.0 - k, 0);
                standin::setKeyTangent(curve.object(), k, false, 3.0 - k, 0);
            }
    }
    // Exports the host scene, clears it, imports the first file, then exports again. The two files
    // should carry the same keys.
    const std::string first = mDirectory + "first.zeq", second = mDirectory + "second.zeq";
    ASSERT_TRUE(Run("ZEQExportShowUI 0"));
    ASSERT_TRUE(Run("ZEQExport -f \"" + first + "\""));
    ASSERT_TRUE(Run("file -f -new"));
    ASSERT_TRUE(Run("ZEQImport -f \"" + first + "\" -take 0"));
    ASSERT_TRUE(Run("ZEQExport -f \"" + second + "\""));

    // Separate managers keep the two imports' nodes apart under the same names.
    KZeqSdkManager managerA, managerB;
    auto a = Curves(managerA, first), b = Curves(managerB, second);
    for (const char* name : {"arm", "hand"}) {
        ASSERT_TRUE(a.count(name) && b.count(name)) << name;
        for (int c = 0; c < 9; ++c) {
            KFCurve& x = *a[name][c];
            KFCurve& y = *b[name][c];
            // Key counts must match exactly, as must times. Values may differ by 1e-4 and
            // derivatives by 1e-3, what float storage and unit conversion can shift.
            ASSERT_EQ(x.KeyGetCount(), y.KeyGetCount()) << name << " " << c;
            for (int k = 0; k < x.KeyGetCount(); ++k) {
                EXPECT_EQ(x.KeyGetPtr(k)->GetTime(), y.KeyGetPtr(k)->GetTime()) << name << " " << c << " " << k;
                EXPECT_NEAR(x.KeyGetPtr(k)->GetValue(), y.KeyGetPtr(k)->GetValue(), 1e-4) << name << " " << c;
                EXPECT_NEAR(x.KeyGetLeftDerivative(k), y.KeyGetLeftDerivative(k), 1e-3) << name << " " << c << " " << k;
                EXPECT_NEAR(x.KeyGetRightDerivative(k), y.KeyGetRightDerivative(k), 1e-3) << name << " " << c << " " << k;
            }
        }
    }
    // Puts the host back in centimetres, degrees and film for the tests after this one.
    standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, TTime::kFilm);
}

}  // namespace
