// Transform export: pivots and the post-rotation of the rotate axis, limits, rotation orders,
// default transforms, "Take 001" only for animated nodes, and the forward-axis corrections of
// lights and cameras.
#include "zeqtuloexport_anim_support.h"

#include <cmath>

#include "base/kgemath.h"
#include "fcurve/kfcurvenode.h"
#include "plugin/export/zeqtuloexport_tables.h"
#include "plugin/zeqtuloutility.h"
#include "scene/kzeqnodelimits.h"
#include "tfnlight.h"
#include "tfncamera.h"

using namespace zeqsdk_400;

namespace {

const double kPi = 3.14159265358979323846;
// Radians in one degree. The host plugs set here take radians, so a test angle in degrees is
// multiplied by it: 30 * kDegree ≈ 0.5236.
const double kDegree = kPi / 180;

using TransformExportTest = ExportAnimTest;

// Compares the first three components only; a fourth component, if any, is not checked. The
// default tolerance is a millionth.
void ExpectVector(const KZeqVector4& v, double x, double y, double z, double tolerance = 1e-6) {
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

// Takes degrees, as the expected post-rotations are written, and stores radians on the host's
// three rotate-axis plugs.
void SetRotateAxis(const TObject& node, double x, double y, double z) {
    TFnDependencyNode fn(node);
    fn.findPlug("rotateAxisX").setValue(x * kDegree);
    fn.findPlug("rotateAxisY").setValue(y * kDegree);
    fn.findPlug("rotateAxisZ").setValue(z * kDegree);
}

// Each case puts a rotate axis on a fresh transform. It expects the post-rotation, in X-first
// degrees, to be that axis's inverse.
TEST_F(TransformExportTest, PostRotationIsTheInverseOfTheRotateAxis) {
    struct Case {
        double axis[3], post[3];
    };
    // A single-axis turn inverts to its negation, e.g. (30, 0, 0) to (-30, 0, 0). Inverting a turn
    // about two axes reverses the order of its turns, so (30, 45, 0) inverts to other angles, not
    // (-30, -45, 0).
    const Case cases[] = {{{0, 0, 0}, {0, 0, 0}},
                          {{30, 0, 0}, {-30, 0, 0}},
                          {{0, 0, 90}, {0, 0, -90}},
                          {{30, 45, 0}, {-39.23152, -37.761244, 26.565051}}};
    for (const Case& c : cases) {
        TObject t = Transform("t");
        SetRotateAxis(t, c.axis[0], c.axis[1], c.axis[2]);
        ZeqTuloNode* node = Node(t);
        mExport->ExportPivots(*node, KZeqNode::eSOURCE_SET);
        ExpectVector(node->GetPostRotation(KZeqNode::eSOURCE_SET), c.post[0], c.post[1], c.post[2]);
        // After ExportPivots, the rotation limits are expected switched on in every case, the zero
        // axis included.
        EXPECT_TRUE(node->GetLimits().GetRotationLimitActive());
    }
}

// A post-rotation within a hundredth of a degree of a quarter turn about Y still undoes the rotate
// axis to the doubles' rounding, not only as far as a decomposition that takes it for the quarter
// turn itself (a thousandth of a radian).
TEST_F(TransformExportTest, PostRotationNearAQuarterTurnAboutYUndoesTheRotateAxis) {
    double post[4][4] = {}, axis[4][4] = {};
    // A turn whose Y angle lies 0.0078 degrees from 90.
    KmXYZtoR(post, 128.99, 90.0078, 31.26);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) axis[i][j] = post[j][i];
    double angles[3];
    KmRtoVXYZ(angles, axis);  // far from a quarter turn about Y: exact
    TObject t = Transform("t");
    SetRotateAxis(t, angles[0], angles[1], angles[2]);
    ZeqTuloNode* node = Node(t);
    mExport->ExportPivots(*node, KZeqNode::eSOURCE_SET);
    const KZeqVector4 got = node->GetPostRotation(KZeqNode::eSOURCE_SET);
    // Matrices are compared, not angles: near a quarter turn about Y, far-apart angle triples give
    // nearly the same matrix.
    double undo[4][4] = {};
    KmXYZtoR(undo, got[0], got[1], got[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(undo[i][j], post[i][j], 1e-9) << i << j;
}

TEST_F(TransformExportTest, PivotsAreInternalUnitsAndJointOrientIsThePreRotation) {
    // The UI units are inches and radians, so any conversion through UI units would show. Pivots
    // are expected back as set, in internal units, and the joint orient in degrees.
    standin::setUnits(TDistance::kInches, TAngle::kRadians, TTime::kNTSCFrame);
    TObject joint = standin::createNode("joint", "j");
    TFnDependencyNode fn(joint);
    fn.findPlug("jointOrientX").setValue(10 * kDegree);
    fn.findPlug("jointOrientY").setValue(20 * kDegree);
    fn.findPlug("jointOrientZ").setValue(30 * kDegree);
    TFnTransform(joint).setRotatePivot(TPoint(1, 2, 3), TSpace::kTransform, false);
    TFnTransform(joint).setScalePivotTranslation(TVector(0, 4, 0), TSpace::kTransform);
    ZeqTuloNode* node = Node(joint);
    // The node starts in the reference state; after ExportPivots it is expected active.
    node->SetPivotState(KZeqNode::eSOURCE_SET, KZeqNode::ePIVOT_STATE_REFERENCE);
    mExport->ExportPivots(*node, KZeqNode::eSOURCE_SET);
    // The joint orient becomes the pre-rotation: 10 * kDegree radians comes back as 10.
    ExpectVector(node->GetPreRotation(KZeqNode::eSOURCE_SET), 10, 20, 30);
    ExpectVector(node->GetRotationPivot(KZeqNode::eSOURCE_SET), 1, 2, 3);
    // The scale pivot's translation becomes the scaling offset.
    ExpectVector(node->GetScalingOffset(KZeqNode::eSOURCE_SET), 0, 4, 0);
    KZeqNode::EPivotState state;
    node->GetPivotState(KZeqNode::eSOURCE_SET, state);
    EXPECT_EQ(state, KZeqNode::ePIVOT_STATE_ACTIVE);
}

// One limit per kind, each on a different axis. An axis whose limit is off keeps 0 in its record.
// The rotation limit of pi / 4 radians comes out as 45 degrees.
TEST_F(TransformExportTest, LimitsFillTheirGroupsAndOnlyTurnKindsOn) {
    TObject t = Transform("t");
    TFnTransform fn(t);
    fn.enableLimit(TFnTransform::kTranslateMinY, true);
    fn.setLimit(TFnTransform::kTranslateMinY, -5);
    fn.enableLimit(TFnTransform::kRotateMaxX, true);
    fn.setLimit(TFnTransform::kRotateMaxX, kPi / 4);
    fn.enableLimit(TFnTransform::kScaleMinZ, true);
    fn.setLimit(TFnTransform::kScaleMinZ, 0.5);
    ZeqTuloNode* node = Node(t);
    mExport->ExportLimits(*node);
    KZeqNodeLimits& limits = node->GetLimits();
    bool x, y, z;
    limits.mTranslationLimits.GetLimitMinActive(x, y, z);
    EXPECT_TRUE(!x && y && !z);
    ExpectVector(limits.mTranslationLimits.GetLimitMin(), 0, -5, 0);
    limits.mTranslationLimits.GetLimitMaxActive(x, y, z);
    // Only the minimum of Y was enabled, so no maximum of translation is active.
    EXPECT_TRUE(!x && !y && !z);
    ExpectVector(limits.mTranslationLimits.GetLimitMax(), 0, 0, 0);
    ExpectVector(limits.mRotationLimits.GetLimitMax(), 45, 0, 0);
    ExpectVector(limits.mScalingLimits.GetLimitMin(), 0, 0, 0.5);
    // A kind is active wherever any one of its limits is.
    EXPECT_TRUE(limits.GetTranslationLimitActive());
    EXPECT_TRUE(limits.GetRotationLimitActive());
    EXPECT_TRUE(limits.GetScalingLimitActive());

    // Without limits: cleared records, kinds as they were.
    ZeqTuloNode* free = Node(Transform("free"));
    // Flags are set before the export to show which ones ExportLimits touches. The per-axis
    // records are cleared, while the kind flags stay as they were: scaling stays on and
    // translation stays off.
    free->GetLimits().SetScalingLimitActive(true);
    free->GetLimits().mRotationLimits.SetLimitMinActive(true, true, true);
    mExport->ExportLimits(*free);
    free->GetLimits().mRotationLimits.GetLimitMinActive(x, y, z);
    EXPECT_TRUE(!x && !y && !z);
    EXPECT_TRUE(free->GetLimits().GetScalingLimitActive());
    EXPECT_FALSE(free->GetLimits().GetTranslationLimitActive());
}

TEST_F(TransformExportTest, RotationOrdersMapByAxisSequence) {
    // Indexed by the host's order, 1 to 6; slot 0 is never read in the loop. For example, host
    // order 4 is expected to give 1.
    const int expected[7] = {-1, 0, 2, 4, 1, 3, 5};
    for (int host = 1; host <= 6; ++host) {
        TObject t = Transform("t");
        // Each order gets a fresh transform, so no earlier setting carries over.
        TFnTransform(t).setRotationOrder(host, false);
        ZeqTuloNode* node = Node(t);
        mExport->ExportRotationOrder(*node);
        ERotationOrder order;
        node->GetRotationOrder(KZeqNode::eSOURCE_SET, order);
        EXPECT_EQ(order, expected[host]) << host;
    }
    // Orders outside 1 to 6 map to -1.
    EXPECT_EQ(ZeqRotationOrderOfHost(0), -1);
    EXPECT_EQ(ZeqRotationOrderOfHost(7), -1);
}

TEST_F(TransformExportTest, StaticNodeGetsDefaultsOnly) {
    // The UI units are inches, degrees and film frames. The translation of 2.5 is expected back
    // unchanged, and pi / 2 radians as 90 degrees.
    standin::setUnits(TDistance::kInches, TAngle::kDegrees, TTime::kFilm);
    TObject t = Transform("t");
    TFnTransform fn(t);
    fn.setTranslation(TVector(2.5, 0, 0), TSpace::kTransform);
    const double rotation[3] = {kPi / 2, 0, 0};
    fn.setRotation(rotation, 1);
    ZeqTuloNode* node = Node(t);
    // Exporting from the root reaches the node beneath it.
    EXPECT_TRUE(mExport->ExportTransform(*mExport->mRootNode));
    // With no curves, the node gets no "Take 001". Its default take alone holds the values, and
    // the unset scale reads 1.
    EXPECT_FALSE(HasTake(*node, "Take 001"));
    KZeqTakeNode* take = node->GetDefaultTakeNode();
    EXPECT_FLOAT_EQ(take->GetTranslationX()->GetValue(), 2.5f);
    EXPECT_FLOAT_EQ(take->GetEulerRotationX()->GetValue(), 90.0f);
    EXPECT_FLOAT_EQ(take->GetScaleY()->GetValue(), 1.0f);
}

// A curve with slow or fast tangents goes out key for key, unsaid (the host plays them as smooth
// ones). Keys beyond the last tick a Zeq time holds and weights longer than 0.99 of their segment are
// said, in the log and where the user sees the command's warnings, once for the curve.
TEST_F(TransformExportTest, WhatACurveCannotKeepIsSaidInTheLogAndToTheUser) {
    // A log is opened so the warnings have a file to go to. The transcript is cleared so only this
    // test's warnings are counted.
    OpenLog();
    standin::clearTranscript();
    TObject t = Transform("t");
    TFnAnimCurve fast;
    fast.create(TFnDependencyNode(t).findPlug("translateX"));
    // The translateX curve must keep both keys and draw no warning, which is checked below.
    fast.addKey(TTime(0.0, TTime::kSeconds), 0, 6, 7);
    fast.addKey(TTime(1.0, TTime::kSeconds), 1, 7, 6);
    TFnAnimCurve far;
    far.create(TFnDependencyNode(t).findPlug("translateY"));
    // Of these six keys, 199699919 s is the last second kept. The keys at 199699920 s, 3e8 s and
    // 1e300 s lie beyond range, giving "3 keys left out". Every key past 1 s holds the value 2.
    for (const double seconds : {0.0, 1.0, 199699919.0, 199699920.0, 3e8, 1e300})
        far.addKey(TTime(seconds, TTime::kSeconds), seconds > 1 ? 2 : seconds, 2, 2);
    TFnAnimCurve weighted;
    weighted.create(TFnDependencyNode(t).findPlug("translateZ"));
    for (const double seconds : {0.0, 1.0, 2.0}) weighted.addKey(TTime(seconds, TTime::kSeconds), seconds, 1, 1);
    // The tangent lengths below are set after the curve is made weighted.
    weighted.setIsWeighted(true);
    standin::setKeyTangent(weighted.object(), 0, false, 1.0, 0.995);  // beyond 0.99 of its second
    standin::setKeyTangent(weighted.object(), 1, true, 1.0, 0.5);
    standin::setKeyTangent(weighted.object(), 1, false, 1.0, 0.00001);  // under 0.0001
    ZeqTuloNode* node = Node(t);
    mExport->ExportTransform(*mExport->mRootNode);
    const std::string log = Log();
    std::string shown;
    for (const std::string& line : standin::transcript()) shown += line + "\n";
    // The expected text is the clipped-weight one whose slope is kept, not the one that says the
    // slope changed.
    const std::string leftOut = "t_translateY: 3 keys left out: a Zeq file holds times within 199699919 s of 0, a "
                                "tick (1/46186158000 s) apart.";
    const std::string clipped = "t_translateZ: 2 weighted tangents of a length that no Zeq weight holds (0.0001 to "
                                "0.99 of its segment) made the nearest it holds.";
    for (const std::string& line : {leftOut, clipped}) {
        // Each warning must appear exactly once in each place, with the prefix of its place: "ZEQ
        // Export Warning: " in the log, "// Warning: ZEQExport: " in the transcript.
        EXPECT_EQ(Count(log, "ZEQ Export Warning: " + line), 1) << log;
        EXPECT_EQ(Count(shown, "// Warning: ZEQExport: " + line), 1) << shown;
    }
    EXPECT_EQ(Count(log, "t_translateX"), 0) << log;
    EXPECT_EQ(Count(shown, "t_translateX"), 0) << shown;
    EXPECT_EQ(node->GetCurrentTakeNode()->GetTranslationX()->KeyGetCount(), 2);
    EXPECT_EQ(node->GetCurrentTakeNode()->GetTranslationY()->KeyGetCount(), 3);
    // Three keys of translateY remain, and the last stands exactly on the last second kept.
    EXPECT_EQ(node->GetCurrentTakeNode()->GetTranslationY()->KeyGetPtr(2)->GetTime().GetSecondDouble(), 199699919.0);
}

TEST_F(TransformExportTest, AnimatedNodeGetsTakeWithItsCurves) {
    TObject parent = Transform("parent");
    TObject child = Transform("child", parent);
    // A half turn in radians, keyed on the child only.
    Keys(child, "rotateY", {{0, 0}, {1, kPi}});
    ZeqTuloNode* parentNode = Node(parent);
    // The child's node is made under the parent's, so ExportTransform reaches it through the
    // parent.
    ZeqTuloNode* childNode = Node(child, parentNode);
    EXPECT_TRUE(mExport->ExportTransform(*mExport->mRootNode));
    // The unanimated parent gets no take, while the animated child gets "Take 001".
    EXPECT_FALSE(HasTake(*parentNode, "Take 001"));
    ASSERT_STREQ(TakeName(*childNode), "Take 001");
    KFCurve* y = childNode->GetCurrentTakeNode()->GetEulerRotationY();
    ASSERT_EQ(y->KeyGetCount(), 2);
    // pi radians comes out as 180 degrees.
    EXPECT_FLOAT_EQ(y->KeyGetPtr(1)->GetValue(), 180.0f);
    // The default take holds the value only, with no keys.
    EXPECT_EQ(childNode->GetDefaultTakeNode()->GetEulerRotationY()->KeyGetCount(), 0);
}

TEST_F(TransformExportTest, SpotAndDirectionalLightsTurnTheirPostRotation) {
    TFnSpotLight spot;
    TObject spotShape = spot.create();
    TFnDirectionalLight directional;
    TObject directionalShape = directional.create();
    TFnPointLight point;
    TObject pointShape = point.create();
    // Spot and directional lights have a zero rotate axis. Their post-rotation is expected to be
    // -90 about X.
    ZeqTuloNode* spotNode = Node(TFnDagNode(spotShape).parent(0), nullptr, mExport->mSdkManager.CreateKZeqLight());
    ZeqTuloNode* directionalNode =
        Node(TFnDagNode(directionalShape).parent(0), nullptr, mExport->mSdkManager.CreateKZeqLight());
    TObject pointTransform = TFnDagNode(pointShape).parent(0);
    // The point light gets only the inverse of its rotate axis, (-30, 0, 0), with no turn about X
    // added.
    SetRotateAxis(pointTransform, 30, 0, 0);
    ZeqTuloNode* pointNode = Node(pointTransform, nullptr, mExport->mSdkManager.CreateKZeqLight());
    mExport->ExportTransform(*mExport->mRootNode);
    ExpectVector(spotNode->GetPostRotation(KZeqNode::eSOURCE_SET), -90, 0, 0);
    ExpectVector(directionalNode->GetPostRotation(KZeqNode::eSOURCE_SET), -90, 0, 0);
    ExpectVector(pointNode->GetPostRotation(KZeqNode::eSOURCE_SET), -30, 0, 0);
}

// A spot light under a rotation order other than XYZ with a rotate axis: the post-rotation holds
// the X-first angles (as every post-rotation of the file) of the inverse of the turn from the
// file's light axis onto the host's followed by the rotate axis; its inverse takes the file's
// forward axis (-Y) to where the host's (-Z) points through the rotate axis.
TEST_F(TransformExportTest, TurnedSpotLightUnderAnotherRotationOrderKeepsItsDirection) {
    TFnSpotLight spot;
    TObject shape = spot.create();
    TObject transform = TFnDagNode(shape).parent(0);
    // A rotation order other than XYZ, together with a rotate axis about all three axes, so that
    // neither alone can pass.
    TFnTransform(transform).setRotationOrder(TTransformationMatrix::kZXY, false);
    SetRotateAxis(transform, 20, -10, 30);
    ZeqTuloNode* node = Node(transform, nullptr, mExport->mSdkManager.CreateKZeqLight());
    mExport->ExportTransform(*mExport->mRootNode);
    const KZeqVector4& post = node->GetPostRotation(KZeqNode::eSOURCE_SET);
    // The identity is the starting point, although only the 3x3 part is read below.
    double p[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    KmXYZtoR(p, post[0], post[1], post[2]);
    const TMatrix axis = TFnTransform(transform).rotateOrientation(TSpace::kTransform).asMatrix();
    // Row vectors: the file's forward axis through the inverse post-rotation (the transpose).
    const double forward[3] = {0, -1, 0};
    double file[3] = {0, 0, 0}, host[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) {
            // (p · forward) as a column equals forward as a row through the transpose of p, which
            // is the inverse post-rotation.
            file[j] += forward[k] * p[j][k];
            // The host's forward axis, -Z, as a row through the rotate-axis matrix.
            host[j] += (k == 2 ? -1.0 : 0.0) * axis.matrix[k][j];
        }
    // Both must point the same way to within 1e-9.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(file[j], host[j], 1e-9) << j;
}

// A spot light whose post-rotation lies within a hundredth of a degree of a quarter turn about Y
// gets that turn exactly, not the quarter turn.
TEST_F(TransformExportTest, TurnedSpotLightNearAQuarterTurnAboutYKeepsItsTurn) {
    // post = (turn . axis)^-1, so axis = turn^T . post^T.
    double post[4][4] = {}, axis[4][4] = {};
    KmXYZtoR(post, 128.99, 90.0078, 31.26);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) axis[i][j] += ZeqTuloUtility::LightAxes()[k][i] * post[j][k];
    double angles[3];
    // Taking these angles and setting them as the rotate axis feeds the export an axis whose turn
    // it must undo.
    KmRtoVXYZ(angles, axis);  // far from a quarter turn about Y: exact
    TFnSpotLight spot;
    TObject transform = TFnDagNode(spot.create()).parent(0);
    SetRotateAxis(transform, angles[0], angles[1], angles[2]);
    ZeqTuloNode* node = Node(transform, nullptr, mExport->mSdkManager.CreateKZeqLight());
    mExport->ExportTransform(*mExport->mRootNode);
    const KZeqVector4& got = node->GetPostRotation(KZeqNode::eSOURCE_SET);
    double rebuilt[4][4] = {};
    // Compared as matrices for the same reason as in the earlier quarter-turn test.
    KmXYZtoR(rebuilt, got[0], got[1], got[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(rebuilt[i][j], post[i][j], 1e-9) << i << j;
}

using CameraTransformTest = TransformExportTest;

TEST_F(CameraTransformTest, CameraWithoutTargetTurnsAndHasUnitScaling) {
    // The camera is scaled by (2, 3, 4), and scaleX is keyed so that the node is animated.
    ZeqTuloNode* node = Camera("cam");
    const double scale[3] = {2, 3, 4};
    TFnTransform(node->GetDagPath()->node()).setScale(scale);
    Keys(node->GetDagPath()->node(), "scaleX", {{0, 1}, {1, 2}});
    mExport->ExportTransform(*mExport->mRootNode);
    // With no target, the camera's post-rotation is expected to be -90 about Y.
    ExpectVector(node->GetPostRotation(KZeqNode::eSOURCE_SET), 0, -90, 0);
    ASSERT_STREQ(TakeName(*node), "Take 001");
    // Both takes must hold unit scaling, and the current take must keep none of the scaleX keys.
    for (KZeqTakeNode* take : {node->GetDefaultTakeNode(), node->GetCurrentTakeNode()}) {
        EXPECT_FLOAT_EQ(take->GetScaleX()->GetValue(), 1.0f);
        EXPECT_FLOAT_EQ(take->GetScaleZ()->GetValue(), 1.0f);
    }
    EXPECT_EQ(node->GetCurrentTakeNode()->GetScaleX()->KeyGetCount(), 0);
}

TEST_F(CameraTransformTest, CameraWithTargetLosesItsRotationKeysInTheTakeOnly) {
    // The look-at group holds the camera and a transform "aim". After the export, the camera's
    // target is expected to be the aim's node.
    TObject group = standin::createNode("lookAt", "rig_group");
    ZeqTuloNode* groupNode = Node(group);
    ZeqTuloNode* camera = Camera("cam", group, groupNode);
    ZeqTuloNode* aim = Node(Transform("aim", group), groupNode);
    TObject cameraTransform = camera->GetDagPath()->node();
    const double rotation[3] = {0.5, 0, 0};
    TFnTransform(cameraTransform).setRotation(rotation, 1);
    Keys(cameraTransform, "rotateX", {{0, 0.5}, {1, 1}});
    mExport->ExportTransform(*mExport->mRootNode);
    EXPECT_EQ(camera->GetTarget(), aim);
    ASSERT_STREQ(TakeName(*camera), "Take 001");
    KZeqTakeNode* take = camera->GetCurrentTakeNode();
    // Only the take loses the rotation: its X rotation has no keys and reads 0.
    EXPECT_EQ(take->GetEulerRotationX()->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(take->GetEulerRotationX()->GetValue(), 0.0f);
    // The default take keeps the rotation of 0.5 radians, which is 0.5 * 57.2958 ≈ 28.648 degrees.
    EXPECT_NEAR(camera->GetDefaultTakeNode()->GetEulerRotationX()->GetValue(), 0.5 * 57.29577951308232, 1e-4);
    // Aimed cameras keep the post-rotation of their rotate axis.
    ExpectVector(camera->GetPostRotation(KZeqNode::eSOURCE_SET), 0, 0, 0);
}

}  // namespace
