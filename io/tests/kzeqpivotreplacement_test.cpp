/*
 * Checks that pivot replacement on export moves a node's pre-rotation, its translation and that
 * translation's keys into a helper parent named with "__Pre_", and that import folds such helpers
 * back into the node, including a "__Post_" node built as another writer would. The fixture builds
 * Root with children Arm (holding Hand) and Leg, and Tree prints the hierarchy so shapes compare
 * as strings. Worlds and SamePlaces sample global transforms before and after each step to show no
 * node moves. A file test writes the replaced scene in every form, reads it, folds it and compares
 * it with a scene folded in memory.
 */
#include "io/kzeqpivotreplacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "content/kzeqskeleton.h"
#include "fcurve/kfcurve.h"
#include "fileio/tests/fileio_test_support.h"
#include "io/tests/zeqroundtrip.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"
#include "scene/kzeqtakenode.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;

namespace {

// Every call here reads and writes the source pivot set, so the helpers are checked against values
// set through kSet.
const KZeqNode::EPivotSet kSet = KZeqNode::eSOURCE_SET;

// The tree as nested names without their prefix: "Root(Pre(Arm(Post(Hand))))".
std::string Tree(KZeqNode* node) {
    // The prefix is stripped before the name enters the text; a leaf returns just its name, with
    // no parentheses.
    std::string text = KZeqObject::RemovePrefix(node->GetName()).Buffer();
    if (node->GetChildCount() == 0) return text;
    text += "(";
    // Children are visited in index order with a space only between siblings, so Root holding
    // Arm(Hand) and Leg prints "Root(Arm(Hand) Leg)"; child order is part of every expected
    // string.
    for (int i = 0; i < node->GetChildCount(); ++i) text += (i ? " " : "") + Tree(node->GetChild(i));
    return text + ")";
}

// Members initialise in declaration order: mManager must stay above the node pointers, whose
// initialisers create nodes with it through Child, and mArm must come before mHand.
struct PivotReplacementTest : ::testing::Test {
    KZeqNode* Child(KZeqNode* parent, const char* name) {
        KZeqNode* node = mManager.CreateKZeqNode(name);
        // The comma operator discards AddChild's result and returns the new node, so creation can
        // chain inside member initialisers.
        return parent->AddChild(node), node;
    }
    KZeqSdkManager mManager;
    // Arm is attached before Leg, so Root's children start as Arm, then Leg.
    KZeqNode *mRoot = mManager.CreateKZeqNode("Root"), *mArm = Child(mRoot, "Arm");
    KZeqNode *mHand = Child(mArm, "Hand"), *mLeg = Child(mRoot, "Leg");
};

}  // namespace

TEST_F(PivotReplacementTest, ExportThenImportRestoresTheNode) {
    // Both the untouched tree and a null root are expected to give false; because || stops at a
    // true result, the null-root call runs only when the first gives false.
    EXPECT_FALSE(ReplacePivotExport(mRoot, kSet, mManager) || ReplacePivotExport(nullptr, kSet, mManager));
    EXPECT_EQ("Root(Arm(Hand) Leg)", Tree(mRoot));  // nothing to replace
    mArm->SetPreRotation(kSet, KZeqVector4(10, 20, 30, 0));
    mArm->SetPostRotation(kSet, KZeqVector4(0, 0, 45, 0));
    mHand->SetPreRotation(kSet, KZeqVector4(5, 0, 0, 0));
    KZeqSkeleton* bone = mManager.CreateKZeqSkeleton();
    bone->SetSkeletonType(KZeqSkeleton::eLIMB), bone->SetLimbNodeSize(3.0), mHand->SetNodeAttribute(bone);
    mArm->SetDefaultT(KZeqVector4(1, 2, 3, 0));
    // When CreateTakeNode succeeds, the X translation curve of take node 1 is used; otherwise the
    // default take node 0 would be keyed.
    KFCurve* x = mArm->GetTakeNode(mArm->CreateTakeNode("Take 001") ? 1 : 0)->GetTranslationX();
    // A value of 7 and one key at time zero let the test see where the curve's keys end up.
    x->SetValue(7.0f), x->KeyAdd(KTime(0));
    // Leg has no pivots and Arm has some; both go to the reference state so the test can see what
    // import leaves on each.
    for (KZeqNode* node : {mLeg, mArm}) node->SetPivotState(kSet, KZeqNode::ePIVOT_STATE_REFERENCE);

    // Arm's helper lands after Leg among Root's children, so sibling order changes, and Hand gets
    // a "Hand__Pre_" helper for its pre-rotation alone.
    EXPECT_FALSE(ReplacePivotExport(mRoot, kSet, mManager));
    // The post-rotation of a node whose pivots take no part in its transform stays where it was.
    EXPECT_EQ("Root(Leg Arm__Pre_(Arm(Hand__Pre_(Hand))))", Tree(mRoot));
    KZeqVector4 v;
    EXPECT_TRUE(mArm->GetPreRotation(kSet) == KZeqVector4() && mArm->GetPostRotation(kSet) == KZeqVector4(0, 0, 45, 0));
    // Arm is left with a zero translation and a curve with no keys and value 0, because both moved
    // to the helper.
    EXPECT_TRUE(mArm->GetDefaultT(v) == KZeqVector4() && x->KeyGetCount() == 0 && x->GetValue() == 0.0f);
    KZeqNode* pre = mArm->GetParent();
    // The helper is read at take node index 1, the index Arm's take had.
    KFCurve* moved = pre->GetTakeNode(1)->GetTranslationX();
    EXPECT_TRUE(pre->GetDefaultR(v) == KZeqVector4(10, 20, 30, 0) && pre->GetDefaultT(v) == KZeqVector4(1, 2, 3, 0));
    // The moved curve holds the one key, but its value is 1.0, Arm's default X translation, not
    // the 7 set on Arm's curve.
    EXPECT_TRUE(moved->KeyGetCount() == 1 && moved->GetValue() == 1.0f);
    // The helper's Z rotation curve carries 30, the Z of Arm's pre-rotation (10, 20, 30).
    EXPECT_EQ(30.0f, pre->GetTakeNode(1)->GetEulerRotationZ()->GetValue());
    // Helpers of a skeleton node are limb nodes of its size; the others have no attribute.
    const KZeqSkeleton* limbNode = mHand->GetParent()->GetSkeleton();
    // Hand's helper is its new parent; Arm has no attribute, so its helper has none either.
    ASSERT_TRUE(limbNode && !pre->GetNodeAttribute());
    // The limb-node size 3 comes from Hand's limb skeleton.
    EXPECT_TRUE(limbNode->GetSkeletonType() == KZeqSkeleton::eLIMB_NODE && limbNode->GetLimbNodeSize() == 3.0);

    // Import removes both helpers and restores the pre-rotations, the translation and the keys on
    // the original nodes.
    ReplacePivotImport(mRoot, kSet, mManager);
    EXPECT_EQ("Root(Leg Arm(Hand))", Tree(mRoot));
    EXPECT_TRUE(mArm->GetPreRotation(kSet) == KZeqVector4(10, 20, 30, 0) &&
                mHand->GetPreRotation(kSet) == KZeqVector4(5, 0, 0, 0));
    EXPECT_TRUE(mArm->GetDefaultT(v) == KZeqVector4(1, 2, 3, 0));
    EXPECT_EQ(1, mArm->GetTakeNode(1)->GetTranslationX()->KeyGetCount());
    // Arm keeps the reference state it had during the trip, while Leg, which had nothing to fold,
    // comes back active.
    KZeqNode::EPivotState arm, leg;
    mArm->GetPivotState(kSet, arm), mLeg->GetPivotState(kSet, leg);
    EXPECT_TRUE(arm == KZeqNode::ePIVOT_STATE_REFERENCE && leg == KZeqNode::ePIVOT_STATE_ACTIVE);  // kept where folded
}

// A post-rotation child as other writers make it folds back into the node's post-rotation.
TEST_F(PivotReplacementTest, APostNodeOfAnotherWriterFoldsBack) {
    // The post node is placed by hand between Arm and Hand, with the 45-degree Z turn as its
    // default rotation.
    KZeqNode* post = mManager.CreateKZeqNode("Arm__Post_");
    post->SetDefaultR(KZeqVector4(0, 0, 45, 0));
    mArm->RemoveChild(mHand), mArm->AddChild(post), post->AddChild(mHand);
    // Import takes the "Arm__Post_" node out, reparents Hand to Arm and moves the node's rotation
    // into Arm's post-rotation; Arm keeps its place before Leg.
    ReplacePivotImport(mRoot, kSet, mManager);
    EXPECT_EQ("Root(Arm(Hand) Leg)", Tree(mRoot));
    EXPECT_TRUE(mArm->GetPostRotation(kSet) == KZeqVector4(0, 0, 45, 0));
}

namespace {

// Global transforms of the nodes by name, at each time, in each node's take "Walk" where it has one.
std::map<std::string, std::vector<KZeqXMatrix>> Worlds(KZeqNode* root, const std::vector<KTime>& times) {
    // Nodes come off a stack, so the visit order differs from the tree order; the map keyed by
    // stripped name makes that order irrelevant.
    std::map<std::string, std::vector<KZeqXMatrix>> worlds;
    std::vector<KZeqNode*> pending{root};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
        // A node without a "Walk" take falls back to take node 0, so every node, helpers included,
        // is evaluated.
        if (!node->SetCurrentTakeNode("Walk")) node->SetCurrentTakeNode(0);
        // Helpers have names of their own, so they get separate entries and never mix with the
        // node they wrap.
        std::vector<KZeqXMatrix>& places = worlds[KZeqObject::RemovePrefix(node->GetName()).Buffer()];
        for (KTime time : times) places.push_back(node->EvaluateGlobalTransform(time));
    }
    return worlds;
}

::testing::AssertionResult SamePlaces(const std::map<std::string, std::vector<KZeqXMatrix>>& want,
                                      const std::map<std::string, std::vector<KZeqXMatrix>>& got) {
    // Only names in the expected map are checked: helper nodes present in one sampling and not the
    // other are ignored, while a vanished original node fails.
    for (const auto& [name, matrices] : want) {
        auto found = got.find(name);
        if (found == got.end()) return ::testing::AssertionFailure() << name << " is missing";
        // Both vectors come from the same time list, so indexes line up; only the first three
        // columns of each row are compared, each within 1e-4.
        for (std::size_t k = 0; k < matrices.size(); ++k)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 3; ++j)
                    if (std::fabs(matrices[k].mData[i][j] - found->second[k].mData[i][j]) > 1e-4)
                        return ::testing::AssertionFailure() << name << " at frame " << k << " [" << i << "][" << j
                                                             << "] is " << found->second[k].mData[i][j] << " for "
                                                             << matrices[k].mData[i][j];
    }
    return ::testing::AssertionSuccess();
}

// One way to turn and place Arm: pre- and post-rotation, rotation pivot and offset, scaling, Euler
// order, and whether its rotation curves are keyed as well as its X translation.
struct PlaceCase {
    const char* mName;
    KZeqVector4 mPre, mPost, mPivot, mOffset, mScaling;
    ERotationOrder mOrder;
    bool mKeyedRotation;
};

// The case name becomes the test name suffix, so a failure names its case.
std::string PlaceCaseName(const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.mName; }

// Cases run from a post-rotation alone, through a pre-rotation with a pivot and an offset, to both
// rotations under uneven scaling or with keyed rotation curves.
const PlaceCase kPlaceCases[] = {
    {"PostAlone", {}, {-30, 0, 0, 0}, {}, {}, {1, 1, 1, 0}, eEULER_XYZ, false},
    {"PreBesideAPivot", {10, 20, 30, 0}, {}, {1, 2, 3, 0}, {0, 0.5, 0, 0}, {1, 1, 1, 0}, eEULER_XYZ, false},
    {"BothUnevenlyScaled", {0, 40, 0, 0}, {20, -10, 30, 0}, {0, 1, 0, 0}, {}, {1, 2, 3, 0}, eEULER_ZXY, false},
    {"BothKeyed", {0, 0, 25, 0}, {-39, -37, 26, 0}, {0.5, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 0}, eEULER_YZX, true},
    {"CameraTurnKeyed", {}, {0, -90, 0, 0}, {}, {}, {1, 1, 1, 0}, eEULER_XYZ, true},
};

}  // namespace

// Every node stays where it was at every frame once its pivots are nodes, and again once they are
// folded back: a node turned by pre- and post-rotation, beside its pivots, unevenly scaled and keyed.
struct PivotPlaceTest : PivotReplacementTest, ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PivotPlaceTest, EveryNodeStaysWhereItWas) {
    const PlaceCase& c = GetParam();
    // Pivots and rotation limits are made active before UpdatePropertiesFromPivotsAndLimits, so
    // Arm's properties agree with the pivots set just above.
    mArm->SetPivotState(kSet, KZeqNode::ePIVOT_STATE_ACTIVE);
    mArm->SetPreRotation(kSet, c.mPre), mArm->SetPostRotation(kSet, c.mPost);
    mArm->SetRotationPivot(kSet, c.mPivot), mArm->SetRotationOffset(kSet, c.mOffset);
    mArm->SetRotationOrder(kSet, c.mOrder);
    mArm->GetLimits().SetRotationLimitActive(true), mArm->UpdatePropertiesFromPivotsAndLimits();
    mArm->SetDefaultT(KZeqVector4(1, -2, 0.5, 0)), mArm->SetDefaultR(KZeqVector4(15, 25, -35, 0));
    mArm->SetDefaultS(c.mScaling);
    mHand->SetDefaultT(KZeqVector4(0, 1, 0, 0));
    mArm->CreateTakeNode("Walk");
    KZeqTakeNode* walk = mArm->GetTakeNode(1);
    // This tick count serves as one second throughout; divided by 24 it gives exactly 1924423250
    // ticks per frame.
    const KTime second(46186158000LL);
    for (KFCurve* curve : {walk->GetEulerRotationX(), walk->GetEulerRotationY(), walk->GetEulerRotationZ(),
                           walk->GetTranslationX()}) {
        curve->SetValue(10.0f);
        // All four curves get a value of 10, but only X translation is keyed unless the case keys
        // rotation too.
        if (!c.mKeyedRotation && curve != walk->GetTranslationX()) continue;
        for (int i = 0; i < 2; ++i) {
            KFCurveKey key;
            // Two cubic auto-tangent keys: -20 at time 0 and 70 at one second.
            key.Set(KTime(second.Get() * i), i ? 70.0f : -20.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                    0, 0, KFCURVE_WEIGHTED_NONE, 0.3333333f, 0.3333333f, 0, 0);
            curve->KeyAdd(key.GetTime(), key);
        }
    }
    std::vector<KTime> frames;
    // Frames -2 to 26 cover time before the first key and after the second key at frame 24, so
    // extrapolation is sampled too.
    for (int f = -2; f <= 26; ++f) frames.push_back(KTime(second.Get() / 24 * f));
    const auto before = Worlds(mRoot, frames);
    // The 24.0 is the same 24 that the sampled frames are spaced by.
    ReplacePivotExport(mRoot, kSet, mManager, 24.0);
    EXPECT_TRUE(mArm->GetPreRotation(kSet) == KZeqVector4() && mArm->GetPostRotation(kSet) == KZeqVector4());
    EXPECT_TRUE(SamePlaces(before, Worlds(mRoot, frames)));
    ReplacePivotImport(mRoot, kSet, mManager);
    // No "__" helper is left anywhere in the tree after the fold.
    EXPECT_EQ(std::string::npos, Tree(mRoot).find("__")) << Tree(mRoot);
    EXPECT_TRUE(mArm->GetPreRotation(kSet) == c.mPre);
    EXPECT_TRUE(SamePlaces(before, Worlds(mRoot, frames)));
}
INSTANTIATE_TEST_SUITE_P(Cases, PivotPlaceTest, ::testing::ValuesIn(kPlaceCases), PlaceCaseName);

TEST_F(PivotReplacementTest, ClashMarkedNamesKeepTheInitialName) {
    mArm->SetInitialName("Model::Arm");
    // "Model::Arm_ncl1_1" has 17 characters with "ncl" at index 11, so its last 11 characters,
    // ":Arm_ncl1_1", follow "Model::Arm__Pre_".
    mArm->SetName("Arm_ncl1_1");
    mArm->SetPreRotation(kSet, KZeqVector4(1, 0, 0, 0));
    // Export is called on Arm itself, not on the root, and still wraps it in a helper.
    EXPECT_TRUE(ReplacePivotExport(mArm, kSet, mManager));
    // The initial name, the marker, then as many last characters of "Model::Arm_ncl1_1" as "ncl" lies from its start.
    EXPECT_STREQ("Model::Arm__Pre_:Arm_ncl1_1", mArm->GetParent()->GetName());
}

namespace {

// Pivots replaced by nodes on export, written in every form, read back and
// folded again: the scene equals the one that never had its pivots replaced.
struct PivotFileTest : ::testing::TestWithParam<zeqiotest::ZeqFileCase> {
    // Arm under the root holds Hand, which has a limb skeleton of size 2; both nodes have active
    // pivots and rotations, Arm has a translation, and a "Walk" take keys Arm's X translation.
    KZeqScene* Build() {
        KZeqScene* scene = mManager.CreateKZeqScene();
        KZeqNode* arm = mManager.CreateKZeqNode("Arm");
        KZeqNode* hand = mManager.CreateKZeqNode("Hand");
        scene->GetRootNode()->AddChild(arm), arm->AddChild(hand);
        KZeqSkeleton* bone = mManager.CreateKZeqSkeleton();
        bone->SetSkeletonType(KZeqSkeleton::eLIMB), bone->SetLimbNodeSize(2.0), hand->SetNodeAttribute(bone);
        // Pivots in effect, as those the export replaces (the properties as a reader leaves them).
        for (KZeqNode* node : {arm, hand}) {
            node->SetPivotState(kSet, KZeqNode::ePIVOT_STATE_ACTIVE), node->GetLimits().SetRotationLimitActive(true);
            node->UpdatePropertiesFromPivotsAndLimits();
        }
        arm->SetPreRotation(kSet, KZeqVector4(10, 20, 30, 0)), arm->SetPostRotation(kSet, KZeqVector4(0, 0, 45, 0));
        hand->SetPostRotation(kSet, KZeqVector4(5, 0, 0, 0));
        arm->SetDefaultT(KZeqVector4(1, 2, 3, 0));
        // The take's local and reference spans both run from 0 to one second.
        scene->CreateTake("Walk"), scene->SetCurrentTake("Walk");
        KZeqTakeInfo walk;
        walk.mName = "Walk", walk.mLocalTimeSpan = walk.mReferenceTimeSpan = KTimeSpan(KTime(0), KTime(46186158000LL));
        scene->SetTakeInfo(walk);
        arm->SetCurrentTakeNode("Walk");
        KFCurve* x = arm->GetCurrentTakeNode()->GetTranslationX();
        for (int i = 0; i < 2; ++i) {
            KFCurveKey key;
            // 1 + 3 * i gives linear keys of 1 at time 0 and 4 at one second.
            key.Set(KTime(46186158000LL * i), 1.0f + 3 * i, KFCURVE_INTERPOLATION_LINEAR, 0, 0, 0,
                    KFCURVE_WEIGHTED_NONE, 0.3333333f, 0.3333333f, 0, 0);
            x->KeyAdd(key.GetTime(), key);
        }
        arm->SetCurrentTakeNode(0);
        return scene;
    }
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
};

}  // namespace

TEST_P(PivotFileTest, ReplacedPivotsComeBackThroughTheFile) {
    const zeqiotest::ZeqFileCase& form = GetParam();
    // Two identical scenes: one becomes the reference folded in memory, the other is written with
    // its helpers.
    KZeqScene *original = Build(), *replaced = Build();
    EXPECT_FALSE(ReplacePivotExport(replaced->GetRootNode(), kSet, mManager));
    // Only Arm's pre-rotation becomes a node; the post-rotations of Arm and Hand make no helper
    // here.
    ASSERT_EQ("Arm__Pre_(Arm(Hand))", Tree(replaced->GetRootNode()->GetChild(0)));
    // The file gives what the trip in memory gives: the pre-rotation back, the post-rotations in
    // the rotations.
    ReplacePivotExport(original->GetRootNode(), kSet, mManager);
    ReplacePivotImport(original->GetRootNode(), kSet, mManager);
    std::string error;
    const std::string path = mDir / "pivots.zeq";
    // The scene is written with its helper nodes in place, so the file must carry them for the
    // import after reading to fold.
    ASSERT_TRUE(zeqiotest::WriteZeqFile(mManager, *replaced, form, path, "", &error)) << error;
    KZeqScene* read = zeqiotest::ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, read) << error;
    ReplacePivotImport(read->GetRootNode(), kSet, mManager);
    ASSERT_EQ(1, read->GetRootNode()->GetChildCount());
    KZeqNode* arm = read->GetRootNode()->GetChild(0);
    ASSERT_EQ("Arm(Hand)", Tree(arm));
    EXPECT_TRUE(arm->GetPreRotation(kSet) == KZeqVector4(10, 20, 30, 0));
    // An empty report means the read scene differs from the reference only by what the form's
    // declared losses allow.
    EXPECT_EQ("", zeqcompare::CompareScenes(*original, *read, form.mLosses).Report());
}
INSTANTIATE_TEST_SUITE_P(Forms, PivotFileTest, ::testing::ValuesIn(zeqiotest::kZeqFileCases),
                         zeqiotest::ZeqFileCaseName);
