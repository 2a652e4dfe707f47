// Composing a change of a node's transform into its children, checked against the host's own
// evaluation: a parent whose part before the rotation changes (its post-rotation turned, its
// scaling left out) and a child of each kind of pivot set; the child keeps its world matrix exactly
// where PivotsHold says it does, and loses it where it says not.
#include "zeqtulo_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/kgemath.h"
#include "fcurve/kfcurve.h"
#include "scene/tests/kfiletransform_support.h"
#include "plugin/zeqtulocompose.h"
#include "plugin/zeqtulonode.h"
#include "plugin/zeqtulosdkmanager.h"
#include "plugin/zeqtuloutility.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqtakenode.h"

using namespace zeqsdk_400;

namespace {

const KZeqNode::EPivotSet kSet = KZeqNode::eSOURCE_SET;

// The host transform the import makes of a file node: its default values, its rotation order and
// its pivot set 0 (the rotate axis undoing the post-rotation, a joint's orient the pre-rotation).
void ToHost(const KZeqNode& node, const TObject& object) {
    TFnTransform host(object);
    KZeqVector4 t, r, s;
    node.GetDefaultT(t), node.GetDefaultR(r), node.GetDefaultS(s);
    ERotationOrder order = eEULER_XYZ;
    node.GetRotationOrder(kSet, order);
    const int hostOrder[] = {1, 4, 2, 5, 3, 6};  // XYZ, XZY, YZX, YXZ, ZXY, ZYX
    host.setRotationOrder(hostOrder[order], false);
    const double angles[3] = {r[0] * M_PI / 180, r[1] * M_PI / 180, r[2] * M_PI / 180};
    host.setRotation(angles, hostOrder[order]);
    host.setTranslation(TVector(t[0], t[1], t[2]), TSpace::kTransform);
    const double scaling[3] = {s[0], s[1], s[2]};
    host.setScale(scaling);
    const auto point = [](const KZeqVector4& v) { return TPoint(v[0], v[1], v[2]); };
    host.setRotatePivot(point(node.GetRotationPivot(kSet)), TSpace::kTransform, false);
    host.setRotatePivotTranslation(TVector(point(node.GetRotationOffset(kSet))), TSpace::kTransform);
    host.setScalePivot(point(node.GetScalingPivot(kSet)), TSpace::kTransform, false);
    host.setScalePivotTranslation(TVector(point(node.GetScalingOffset(kSet))), TSpace::kTransform);
    const KZeqVector4& post = node.GetPostRotation(kSet);
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, inverse[4][4];
    KmXYZtoR(m, post[0], post[1], post[2]);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) inverse[i][j] = m[j][i];
    double axis[3];
    KmRtoVXYZ(axis, inverse);
    ZeqTuloUtility::SetRotateAxis(host, TPoint(axis[0], axis[1], axis[2]));
    ZeqTuloUtility::SetJointOrient(host, point(node.GetPreRotation(kSet)));
}

// A local matrix of translation, rotation in the order and scaling, as the file's own transform
// evaluates it (written apart from the SDK).
zeqtest::Mat4 Local(const double* values, int order) {
    zeqtest::FileTransformValues v;
    for (int i = 0; i < 3; ++i) v.t[i] = values[i], v.r[i] = values[3 + i], v.s[i] = values[6 + i];
    v.rotationOrder = order;
    return zeqtest::FileLocalMatrix(v);
}
zeqtest::Mat4 Local(const float* values, int order) {
    double v[9];
    std::copy(values, values + 9, v);
    return Local(v, order);
}
zeqtest::Mat4 Local(const KZeqVector4& t, const KZeqVector4& r, const KZeqVector4& s, int order) {
    const double v[9] = {t[0], t[1], t[2], r[0], r[1], r[2], s[0], s[1], s[2]};
    return Local(v, order);
}

// An automatic key.
void AutoKey(KFCurve* curve, double seconds, float value) {
    KFCurveKey key{};
    key.Set(KTime(), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0, 0, KFCURVE_WEIGHTED_NONE,
            KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
    curve->KeyAdd(KTime(std::llround(seconds * KTime::kTicksPerSecond)), key);
}

bool SameWorld(const TMatrix& a, const TMatrix& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            // The file's values are single precision.
            if (std::fabs(a.matrix[i][j] - b.matrix[i][j]) > 1e-5 * std::max(1.0, std::fabs(a.matrix[i][j])))
                return false;
    return true;
}

struct ChildCase {
    const char* name;
    const char* pivots;  // the child's: "post", "pre", "rotation pivot", "scaling pivot", "order", ""
    bool scaleLeftOut;   // the parent's scaling leaves its file node (else it is 2 on each axis)
    bool uniform;        // that scaling is 2 on each axis, else (1, 2, 3)
    bool holds;  // PivotsHold, and the child keeps its world matrix
};

void PrintTo(const ChildCase& c, std::ostream* out) { *out << c.name; }

const ChildCase kCases[] = {
    // The turn alone (a rigid change): the parts before the child's rotation stay out of its way.
    {"PostRotationUnderATurn", "post", false, false, true},
    {"ScalingPivotUnderATurn", "scaling pivot", false, false, true},
    {"NoPivotsUnderATurn", "", false, false, true},
    // A rotation in another order is composed in it.
    {"RotationOrderUnderATurn", "order", false, false, true},
    // Between the rotation and the translation: off.
    {"PreRotationUnderATurn", "pre", false, false, false},
    {"RotationPivotUnderATurn", "rotation pivot", false, false, false},
    // A scaling that is not uniform reaches a post-rotation; a uniform one reaches a scaling pivot.
    {"NoPivotsUnderAScaling", "", true, false, true},
    {"PostRotationUnderAUniformScaling", "post", true, true, true},
    {"PostRotationUnderAScaling", "post", true, false, false},
    {"ScalingPivotUnderAUniformScaling", "scaling pivot", true, true, false},
};

class ComposeTest : public HostTest, public ::testing::WithParamInterface<ChildCase> {
protected:
    ZeqTuloNode* Add(KZeqNode* parent, const char* name) {
        ZeqTuloNode* node = mManager.CreateZeqTuloNode(name, nullptr);
        node->SetPivotState(kSet, KZeqNode::ePIVOT_STATE_ACTIVE);
        if (parent) parent->AddChild(node);
        return node;
    }
    ZeqTuloSdkManager mManager{ZeqTuloSdkManager::eImport};
};

// The parent turns (its post-rotation gains a quarter turn, as the import's camera does) and, in
// some cases, its scaling goes (as the export's camera's does); the child takes the correction.
TEST_P(ComposeTest, ChildKeepsItsPlaceWherePivotsHold) {
    const ChildCase& c = GetParam();
    ZeqTuloNode* root = Add(nullptr, "root");
    ZeqTuloNode* parent = Add(root, "parent");
    parent->SetDefaultT(KZeqVector4(1, 2, 3, 0));
    parent->SetDefaultR(KZeqVector4(10, 20, 30, 0));
    parent->SetDefaultS(c.scaleLeftOut && !c.uniform ? KZeqVector4(1, 2, 3, 0) : KZeqVector4(2, 2, 2, 0));
    parent->SetScalingPivot(kSet, KZeqVector4(0.5, 0, 0, 0));
    parent->SetRotationPivot(kSet, KZeqVector4(0, 1, 0, 0));
    parent->SetPostRotation(kSet, KZeqVector4(0, 0, 15, 0));
    ZeqTuloNode* child = Add(parent, "child");
    child->SetDefaultT(KZeqVector4(1, 1, 1, 0));
    child->SetDefaultR(KZeqVector4(0, 0, 0, 0));
    const std::string pivots = c.pivots;
    if (pivots == "post") child->SetPostRotation(kSet, KZeqVector4(0, -90, 0, 0));
    if (pivots == "pre") child->SetPreRotation(kSet, KZeqVector4(30, 0, 0, 0));
    if (pivots == "rotation pivot") child->SetRotationPivot(kSet, KZeqVector4(0, 0, 2, 0));
    if (pivots == "scaling pivot") child->SetScalingPivot(kSet, KZeqVector4(0, 3, 0, 0));
    if (pivots == "order") {
        child->SetRotationOrder(kSet, eEULER_ZYX);
        child->SetDefaultR(KZeqVector4(20, 30, 40, 0));
    }

    TFnTransform make;
    const TObject hostParent = make.create();
    const TObject hostChild = pivots == "pre" ? TFnIkJoint().create(hostParent) : make.create(hostParent);
    ToHost(*parent, hostParent);
    ToHost(*child, hostChild);
    TDagPath childPath;
    ASSERT_TRUE(TDagPath::getAPathTo(hostChild, childPath));
    const TMatrix before = childPath.inclusiveMatrix();

    KZeqVector4 scaling;
    parent->GetDefaultS(scaling);
    const KZeqXMatrix from = BeforeRotation(*parent, scaling);
    parent->SetPostRotation(kSet, KZeqVector4(0, 90, 15, 0));
    if (c.scaleLeftOut) parent->SetDefaultS(KZeqVector4(1, 1, 1, 0));
    parent->GetDefaultS(scaling);
    const KZeqXMatrix above = ChildrenCorrection(from, BeforeRotation(*parent, scaling));
    EXPECT_EQ(PivotsHold(*child, above), c.holds);
    const std::vector<std::string> notes = ComposeIntoChildren(*parent, above, "the change of parent");
    ToHost(*parent, hostParent);
    ToHost(*child, hostChild);
    EXPECT_EQ(SameWorld(childPath.inclusiveMatrix(), before), c.holds);
    // The log says so where it does not hold, and only there.
    bool said = false;
    for (const std::string& note : notes) said = said || note.find("without its pivots") != std::string::npos;
    EXPECT_EQ(said, !c.holds);
}

INSTANTIATE_TEST_SUITE_P(Children, ComposeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChildCase>& info) { return info.param.name; });

// A rotation a hair from gimbal lock (the middle angle 0.05 degree from 90) composed with a move
// keeps its matrix: its angles are decomposed exactly, not as the lock's.
TEST(ComposeIntoLocalTest, CloseToGimbalLock) {
    ZeqTuloSdkManager manager(ZeqTuloSdkManager::eImport);
    KZeqNode* node = manager.CreateZeqTuloNode("near", nullptr);
    node->SetDefaultT(KZeqVector4(1, 2, 3, 0));
    node->SetDefaultR(KZeqVector4(10, 89.95, 20, 0));
    node->SetDefaultS(KZeqVector4(1, 2, 3, 0));
    KZeqVector4 t, r, s;
    node->GetDefaultT(t), node->GetDefaultR(r), node->GetDefaultS(s);
    const KZeqXMatrix before(t, r, s);
    KZeqXMatrix move;
    move.mData[3][0] = 5;
    bool exact = false;
    ComposeIntoLocal(*node, move, &exact);
    EXPECT_TRUE(exact);
    node->GetDefaultT(t), node->GetDefaultR(r), node->GetDefaultS(s);
    const KZeqXMatrix after(t, r, s), want = move * before;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(after.mData[i][j], want.mData[i][j], 1e-6) << i << j;
}

// A node mirrored on one axis keeps its scaling's signs through a turn composed into it, at the
// lock as away from it: a scaling pivot scales about the same point only under the same scaling.
TEST(ComposeIntoLocalTest, MirroredKeepsItsSigns) {
    for (const KZeqVector4& rotation : {KZeqVector4(10, 20, 30, 0), KZeqVector4(0, 90, 0, 0)}) {
        ZeqTuloSdkManager manager(ZeqTuloSdkManager::eImport);
        KZeqNode* node = manager.CreateZeqTuloNode("mirrored", nullptr);
        node->SetDefaultT(KZeqVector4(1, 2, 3, 0));
        node->SetDefaultR(rotation);
        node->SetDefaultS(KZeqVector4(1.5, 2, -0.5, 0));
        KZeqVector4 t, r, s;
        node->GetDefaultT(t), node->GetDefaultR(r), node->GetDefaultS(s);
        const KZeqXMatrix before(t, r, s);
        // A turn about Z and a move: the locked node's X axis, along Z, stays at the lock.
        KZeqXMatrix above(KZeqVector4(5, 0, 0, 0), KZeqVector4(0, 0, 40, 0), KZeqVector4(1, 1, 1, 0));
        bool exact = false;
        ComposeIntoLocal(*node, above, &exact);
        EXPECT_TRUE(exact);
        node->GetDefaultT(t), node->GetDefaultR(r), node->GetDefaultS(s);
        EXPECT_NEAR(s[0], 1.5, 1e-9);
        EXPECT_NEAR(s[1], 2, 1e-9);
        EXPECT_NEAR(s[2], -0.5, 1e-9);
        const KZeqXMatrix after(t, r, s), want = above * before;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(after.mData[i][j], want.mData[i][j], 1e-6) << i << j << " turned " << rotation[1];
    }
}

// A node turned in another order than XYZ, keyed: its keys, like its default values, are read and
// written in its order, so each key holds the composed matrix of its own values.
TEST(ComposeIntoLocalTest, KeysComposeAsTheDefaultValuesInAnyOrder) {
    ZeqTuloSdkManager manager(ZeqTuloSdkManager::eImport);
    KZeqNode* node = manager.CreateZeqTuloNode("keyed", nullptr);
    node->SetRotationOrder(kSet, eEULER_ZYX);
    node->SetDefaultR(KZeqVector4(15, -25, 35, 0));
    KZeqTakeNode* take = node->CreateTakeNode("Take 001");
    KFCurve* curves[9] = {take->GetTranslationX(),   take->GetTranslationY(),   take->GetTranslationZ(),
                          take->GetEulerRotationX(), take->GetEulerRotationY(), take->GetEulerRotationZ(),
                          take->GetScaleX(),         take->GetScaleY(),         take->GetScaleZ()};
    const float keyed[2][9] = {{1, 2, 3, 30, 50, -70, 1, 2, 1}, {-1, 0, 4, 120, -40, 10, 1.5f, 1, 0.5f}};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 9; ++i) {
            KFCurveKey key{};
            key.Set(KTime(), keyed[k][i], KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_USER, 0, 0,
                    KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
            curves[i]->KeyAdd(KTime(k * KTime::kTicksPerSecond), key);
        }
    node->SetCurrentTakeNode("Take 001");
    const zeqtest::Mat4 above = zeqtest::Multiply(zeqtest::AxisMatrix(2, 40), zeqtest::TranslationMatrix({5, 0, 0}));
    KZeqXMatrix aboveSdk;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) aboveSdk.mData[i][j] = above[i][j];
    KZeqVector4 t, r, s;
    node->GetDefaultT(t), node->GetDefaultR(r), node->GetDefaultS(s);
    const zeqtest::Mat4 heldWant = zeqtest::Multiply(Local(t, r, s, 5), above);
    EXPECT_EQ(2u, ComposeIntoLocal(*node, aboveSdk));
    for (int k = 0; k < 2; ++k) {
        double after[9];
        for (int i = 0; i < 9; ++i) after[i] = curves[i]->Evaluate(KTime(k * KTime::kTicksPerSecond));
        const zeqtest::Mat4 got = Local(after, 5);
        const zeqtest::Mat4 want = zeqtest::Multiply(Local(keyed[k], 5), above);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-5) << "key " << k << i << j;
    }
    node->GetDefaultT(t), node->GetDefaultR(r), node->GetDefaultS(s);
    const zeqtest::Mat4 held = Local(t, r, s, 5);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(held[i][j], heldWant[i][j], 1e-6) << "default " << i << j;
}

// The turn into a Z-up host (a quarter turn about X, after a scale of 2, and of 1e-9, where entries of
// a float's rounding are far below 1e-5 and the differences between keys too) composed into a node of each
// rotation order whose rotation is keyed on one axis or more, on weighted broken keys at 0, 0.6 and 1 s
// (X 30, 60, 45; Y 10, -20, 15; Z 30, 60, 40; leaving with 40 a second, arriving with -30, weights 0.9
// and 0.8), its translation keyed at 0.3 s, where a key inserted in a weighted segment would bend it:
// its local matrix is the file's turned, at the keys and between them (every 40th of a second from
// before the first key to after the last), or a line says its motion between keys differs; said only
// where it does. Curve for curve, so never said, where the turn can be one angle's: X where no other
// angle turns after it; where one alone does, that one turned onto the other axis when that too turns
// after X.
namespace {

struct OrderCase {
    const char* name;
    ERotationOrder order;
    const char* keyed;  // the axes keyed
    bool curveForCurve;
};

const OrderCase kOrderCases[] = {
    {"XyzX", eEULER_XYZ, "X", true},      {"XyzY", eEULER_XYZ, "Y", true},      {"XyzZ", eEULER_XYZ, "Z", true},
    {"XyzXY", eEULER_XYZ, "XY", true},    {"XyzAll", eEULER_XYZ, "XYZ", false}, {"XzyY", eEULER_XZY, "Y", true},
    {"XzyAll", eEULER_XZY, "XYZ", false}, {"YzxZ", eEULER_YZX, "Z", true},      {"YzxAll", eEULER_YZX, "XYZ", true},
    {"YxzZ", eEULER_YXZ, "Z", false},     {"YxzY", eEULER_YXZ, "Y", true},      {"YxzXY", eEULER_YXZ, "XY", true},
    {"ZxyY", eEULER_ZXY, "Y", false},     {"ZxyZ", eEULER_ZXY, "Z", true},      {"ZxyZY", eEULER_ZXY, "ZY", false},
    {"ZyxAll", eEULER_ZYX, "XYZ", true},  {"ZyxX", eEULER_ZYX, "X", true},
};

void PlaysTheFileTurnedOrSaysSo(const OrderCase& c, double scale) {
    ZeqTuloSdkManager manager(ZeqTuloSdkManager::eImport);
    KZeqNode* node = manager.CreateZeqTuloNode("turning", nullptr);
    node->SetRotationOrder(kSet, c.order);
    KZeqTakeNode* take = node->CreateTakeNode("Take 001");
    node->SetCurrentTakeNode("Take 001");
    KFCurve* curves[9] = {take->GetTranslationX(),   take->GetTranslationY(),   take->GetTranslationZ(),
                          take->GetEulerRotationX(), take->GetEulerRotationY(), take->GetEulerRotationZ(),
                          take->GetScaleX(),         take->GetScaleY(),         take->GetScaleZ()};
    const float values[3][3] = {{30, 60, 45}, {10, -20, 15}, {30, 60, 40}};
    for (int axis = 0; axis < 3; ++axis)
        if (std::strchr(c.keyed, "XYZ"[axis]))
            for (int k = 0; k < 3; ++k) {
                KFCurveKey key{};
                key.Set(KTime(), values[axis][k], KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK, 40, -30,
                        KFCURVE_WEIGHTED_ALL, 0.9f, 0.8f, 0, 0);
                curves[3 + axis]->KeyAdd(KTime(std::llround((k == 0 ? 0 : k == 1 ? 0.6 : 1) * KTime::kTicksPerSecond)), key);
            }
    AutoKey(curves[1], 0.3, 2);
    KFCurve file[9];
    for (int i = 0; i < 9; ++i) file[i].CopyFrom(*curves[i]);
    const zeqtest::Mat4 turn = zeqtest::Multiply(zeqtest::ScalingMatrix({scale, scale, scale}), zeqtest::AxisMatrix(0, 90));
    KZeqXMatrix above;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) above.mData[i][j] = std::round(turn[i][j] / scale) * (i < 3 ? scale : 1);
    const std::vector<std::string> notes = ComposeNoted(*node, above, "the turn");
    double worst = 0, atKeys = 0;
    for (int step = -4; step <= 44; ++step) {
        const KTime t(std::llround(step / 40.0 * KTime::kTicksPerSecond));
        double was[9], now[9];
        for (int i = 0; i < 9; ++i) {
            was[i] = file[i].KeyGetCount() ? file[i].Evaluate(t) : file[i].GetValue();
            now[i] = curves[i]->KeyGetCount() ? curves[i]->Evaluate(t) : curves[i]->GetValue();
        }
        const zeqtest::Mat4 want = zeqtest::Multiply(Local(was, c.order), turn), got = Local(now, c.order);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                const double off = std::fabs(got[i][j] - want[i][j]) / scale;
                worst = std::max(worst, off);
                if (step == 0 || step == 24 || step == 40) atKeys = std::max(atKeys, off);
            }
    }
    EXPECT_LT(atKeys, 1e-5);
    const bool said = !notes.empty() && notes[0].find("between keys its motion differs") != std::string::npos;
    EXPECT_EQ(said, worst > 1e-5) << "worst " << worst;
    EXPECT_EQ(notes.size(), said ? 1u : 0u);
    if (c.curveForCurve) {
        EXPECT_LT(worst, 1e-5);
    }
}

}  // namespace

TEST(ComposeIntoLocalTest, EveryOrderPlaysTheFileTurnedOrSaysSo) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.name);
        for (const double scale : {2.0, 1e-9}) {
            SCOPED_TRACE(scale);
            PlaysTheFileTurnedOrSaysSo(c, scale);
        }
    }
}

// A turn about no axis (30 degrees about X + Y), at a scale of 1 and of 1e-9, takes a straight
// translation key by key, and the straight keys play the turned translation between them too: nothing
// is said. A rotation about Z (turning after X and Y) keyed on weighted keys, taken key by key too,
// plays otherwise between them: said at either scale (at 1e-9 the difference is far below 1e-5,
// measured against the scale).
TEST(ComposeIntoLocalTest, KeysComposedKeyByKeyAreSaidWhereTheyPlayOtherwise) {
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6), h = std::sqrt(0.5);
    // Rodrigues' rows for the unit axis (h, h, 0).
    const double axis[3] = {h, h, 0};
    for (const double scale : {1.0, 1e-9}) {
        SCOPED_TRACE(scale);
        KZeqXMatrix above;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const int k = 3 - i - j;
                const double cross = i == j ? 0 : ((j == (i + 1) % 3) ? 1 : -1) * axis[k];
                above.mData[i][j] = scale * ((i == j ? c : 0) + (1 - c) * axis[i] * axis[j] + s * cross);
            }
        for (const bool turning : {false, true}) {
            ZeqTuloSdkManager manager(ZeqTuloSdkManager::eImport);
            KZeqNode* node = manager.CreateZeqTuloNode("moving", nullptr);
            KZeqTakeNode* take = node->CreateTakeNode("Take 001");
            node->SetCurrentTakeNode("Take 001");
            KFCurveKey key{};
            for (int k = 0; k < 3; ++k) {
                for (KFCurve* curve : {take->GetTranslationX(), take->GetTranslationY()}) {
                    key.Set(KTime(), float(k % 2 ? 10 : -k), KFCURVE_INTERPOLATION_LINEAR, 0, 0, 0,
                            KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
                    curve->KeyAdd(KTime(k * KTime::kTicksPerSecond), key);
                }
                if (!turning) continue;
                key.Set(KTime(), float(40 * k), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK, 40, -30,
                        KFCURVE_WEIGHTED_ALL, 0.9f, 0.8f, 0, 0);
                take->GetEulerRotationZ()->KeyAdd(KTime(k * KTime::kTicksPerSecond), key);
            }
            KFCurve x, y;
            x.CopyFrom(*take->GetTranslationX()), y.CopyFrom(*take->GetTranslationY());
            const std::vector<std::string> notes = ComposeNoted(*node, above, "the turn");
            EXPECT_EQ(notes, turning ? std::vector<std::string>{"moving: its keys take the turn key by key; between "
                                                                "keys its motion differs."}
                                     : std::vector<std::string>());
            for (int step = 0; step <= 40; ++step) {
                const KTime t(std::llround(step / 20.0 * KTime::kTicksPerSecond));
                const double p[3] = {x.Evaluate(t), y.Evaluate(t), 0};
                for (int j = 0; j < 3; ++j) {
                    const double want = p[0] * above.mData[0][j] + p[1] * above.mData[1][j];
                    KFCurve* curve =
                        j == 0 ? take->GetTranslationX() : j == 1 ? take->GetTranslationY() : take->GetTranslationZ();
                    EXPECT_NEAR(curve->KeyGetCount() ? curve->Evaluate(t) : curve->GetValue(), want, 1e-5 * scale)
                        << step << " " << j;
                }
            }
        }
    }
}

// A master scale far from 1 (1e-9, 1e-6, 1e6, 1e9), with the turn into a Z-up host (the file's Z
// going to the host's -Y), composed into the translation: each curve plays the scale times the file's
// at every instant, within 1e-6 of its range, whatever its keys: an automatic key before a straight
// one (parameter 0.052), automatic sides beyond 500 (800 and -700, which add a slope of their own; one
// after a TCB key, before a held one), user keys weighted, TCB keys, a held key. No slope goes through
// a parameter, which rounds far from 1.
TEST(ComposeIntoLocalTest, FarScalesPlayTheScaleTimesTheFile) {
    for (const double scale : {1e-9, 1e-6, 1e6, 1e9}) {
        SCOPED_TRACE(scale);
        ZeqTuloSdkManager manager(ZeqTuloSdkManager::eImport);
        KZeqNode* node = manager.CreateZeqTuloNode("scaled", nullptr);
        KZeqTakeNode* take = node->CreateTakeNode("Take 001");
        node->SetCurrentTakeNode("Take 001");
        KFCurve* x = take->GetTranslationX();
        KFCurve* y = take->GetTranslationY();
        KFCurve* z = take->GetTranslationZ();
        const auto key = [](KFCurve* curve, double seconds, float value, unsigned interpolation, unsigned mode,
                            float right, float nextLeft, unsigned weighted = KFCURVE_WEIGHTED_NONE) {
            KFCurveKey k{};
            k.Set(KTime(), value, interpolation, mode, right, nextLeft, weighted, 0.6f, 0.2f, 0, 0);
            curve->KeyAdd(KTime(std::llround(seconds * KTime::kTicksPerSecond)), k);
        };
        const unsigned cubic = KFCURVE_INTERPOLATION_CUBIC, line = KFCURVE_INTERPOLATION_LINEAR;
        key(x, 0, 0, cubic, KFCURVE_TANGEANT_AUTO, 0.052f, 0.052f);
        key(x, 0.5, 3, line, 0, 0, 0);
        key(x, 1, 1, cubic, KFCURVE_TANGEANT_AUTO_BREAK, 800, -700);
        key(x, 1.4, 2, cubic, KFCURVE_TANGEANT_AUTO, 600, 600);
        key(x, 2, -1, line, 0, 0, 0);
        KFCurveKey before{};
        before.SetTCB(KTime(), 4, 0.3f, 0.1f, -0.2f);
        x->KeyAdd(KTime(std::llround(2.5 * KTime::kTicksPerSecond)), before);
        key(x, 2.8, 0, cubic, KFCURVE_TANGEANT_AUTO_BREAK, 900, -800);
        key(x, 3.2, 1, KFCURVE_INTERPOLATION_CONSTANT, 0, 0, 0);
        key(y, 0, 1, cubic, KFCURVE_TANGEANT_USER_BREAK, 3, -2, KFCURVE_WEIGHTED_ALL);
        key(y, 0.7, 4, cubic, KFCURVE_TANGEANT_AUTO, 0, 0);
        key(y, 1.2, -2, cubic, KFCURVE_TANGEANT_USER, 5, 5);
        key(y, 2, 0, KFCURVE_INTERPOLATION_CONSTANT, 0, 0, 0);
        KFCurveKey tcb{};
        for (int k = 0; k < 4; ++k) {
            tcb.SetTCB(KTime(), k % 2 ? 5.0f : -1.0f, 0.2f, -0.3f, 0.4f);
            z->KeyAdd(KTime(k * KTime::kTicksPerSecond / 2), tcb);
        }
        KFCurve file[3];
        file[0].CopyFrom(*x), file[1].CopyFrom(*y), file[2].CopyFrom(*z);
        KZeqXMatrix above;
        above.mData[0][0] = scale;
        above.mData[1][1] = above.mData[2][2] = 0;
        above.mData[1][2] = scale, above.mData[2][1] = -scale;
        EXPECT_EQ(ComposeNoted(*node, above, "the scale"), std::vector<std::string>());
        // Host X is the file's X, host Z its Y, host Y minus its Z.
        const KFCurve* from[3] = {&file[0], &file[2], &file[1]};
        KFCurve* to[3] = {x, y, z};
        const double sign[3] = {1, -1, 1};
        for (int c = 0; c < 3; ++c) {
            KFCurve& source = const_cast<KFCurve&>(*from[c]);
            double low = HUGE_VAL, high = -HUGE_VAL;
            std::vector<double> want;
            for (int step = -5; step <= 335; ++step) {
                want.push_back(source.Evaluate(KTime(std::llround(step / 100.0 * KTime::kTicksPerSecond))));
                low = std::min(low, want.back()), high = std::max(high, want.back());
            }
            double worst = 0;
            for (int step = -5; step <= 335; ++step) {
                const double got = to[c]->Evaluate(KTime(std::llround(step / 100.0 * KTime::kTicksPerSecond)));
                worst = std::max(worst, std::fabs(got / (sign[c] * scale) - want[step + 5]));
            }
            EXPECT_LT(worst, 1e-6 * (high - low)) << "channel " << c;
        }
    }
}

}  // namespace

// Under a quarter turn about X, rotations keyed on X, Y and Z go key by key: each key holds the
// turned matrix of its own values, its angles within half a turn of the key before's as the file moves
// between them (X from 80 to 100 and on to 260 degrees, past 180 once turned; Y 10 to 40; Z 5, 30, -30),
// the translation's key between them taken too; the motion between keys is said to differ. With Y and
// Z unkeyed at 0 the turn only adds to X: the same keys play the file turned at every instant, unsaid.
TEST(ComposeIntoLocalTest, KeysTurnedKeyByKeyKeepTheirAnglesContinuous) {
    // Row vectors: +Y to +Z, +Z to -Y, as the import turns a file into a Z-up scene.
    KZeqXMatrix above;
    above.mData[1][1] = above.mData[2][2] = 0;
    above.mData[1][2] = 1, above.mData[2][1] = -1;
    for (const bool yKeyed : {true, false}) {
        SCOPED_TRACE(yKeyed ? "Y and Z keyed" : "X alone");
        ZeqTuloSdkManager manager(ZeqTuloSdkManager::eImport);
        KZeqNode* node = manager.CreateZeqTuloNode("turning", nullptr);
        KZeqTakeNode* take = node->CreateTakeNode("Take 001");
        node->SetCurrentTakeNode("Take 001");
        KFCurve* curves[6] = {take->GetTranslationX(),   take->GetTranslationY(),   take->GetTranslationZ(),
                              take->GetEulerRotationX(), take->GetEulerRotationY(), take->GetEulerRotationZ()};
        const auto key = [](KFCurve* curve, double seconds, float value) {
            KFCurveKey k{};
            k.Set(KTime(), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0, 0, KFCURVE_WEIGHTED_NONE,
                  KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
            curve->KeyAdd(KTime(std::llround(seconds * KTime::kTicksPerSecond)), k);
        };
        key(curves[0], 0.5, 3);
        key(curves[3], 0, 80), key(curves[3], 1, 100), key(curves[3], 2, 260);
        if (yKeyed) key(curves[4], 0, 10), key(curves[4], 2, 40);
        if (yKeyed) key(curves[5], 0, 5), key(curves[5], 1, 30), key(curves[5], 2, -30);
        KFCurve file[6];
        for (int i = 0; i < 6; ++i) file[i].CopyFrom(*curves[i]);
        const std::vector<std::string> notes = ComposeNoted(*node, above, "the turn");
        EXPECT_EQ(notes, yKeyed ? std::vector<std::string>{"turning: its keys take the turn key by key; between keys its "
                                                            "motion differs."}
                                : std::vector<std::string>());
        const auto anglesAt = [](KFCurve* (&c)[6], KTime t) {
            return KZeqVector4(c[3]->Evaluate(t), c[4]->KeyGetCount() ? c[4]->Evaluate(t) : c[4]->GetValue(),
                               c[5]->KeyGetCount() ? c[5]->Evaluate(t) : c[5]->GetValue(), 0);
        };
        KFCurve* files[6] = {&file[0], &file[1], &file[2], &file[3], &file[4], &file[5]};
        KZeqVector4 before, wasBefore;
        for (const double seconds : {0.0, 0.5, 1.0, 2.0}) {
            const KTime t(std::llround(seconds * KTime::kTicksPerSecond));
            const KZeqVector4 got = anglesAt(curves, t), was = anglesAt(files, t);
            const KZeqXMatrix turned(KZeqVector4(0, 0, 0, 0), got, KZeqVector4(1, 1, 1, 0));
            const KZeqXMatrix want = above * KZeqXMatrix(KZeqVector4(0, 0, 0, 0), was, KZeqVector4(1, 1, 1, 0));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(turned.mData[i][j], want.mData[i][j], 1e-5) << seconds;
            for (int i = 0; i < 3 && seconds > 0; ++i)
                EXPECT_LT(std::fabs(got[i] - before[i] - (was[i] - wasBefore[i])), 180) << seconds << " axis " << i;
            before = got, wasBefore = was;
        }
        if (yKeyed) continue;
        for (int step = 0; step <= 200; ++step) {
            const KTime t(std::llround(step / 100.0 * KTime::kTicksPerSecond));
            EXPECT_NEAR(std::remainder(curves[3]->Evaluate(t) - file[3].Evaluate(t) - 90, 360), 0, 2e-3) << step;
        }
    }
}
