// Scenes of nodes through both writers in their three encodings and back,
// compared field by field with what each form keeps.

#include <gtest/gtest.h>

#include "content/kzeqgenericnode.h"
#include "content/kzeqmarker.h"
#include "content/kzeqnull.h"
#include "content/kzeqopticalreference.h"
#include "content/kzeqskeleton.h"
#include "fcurve/kfcurve.h"
#include "fileio/tests/fileio_test_support.h"
#include "io/tests/zeqroundtrip.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;
using namespace zeqiotest;
using namespace zeqcompare;

namespace {

// Unit for the Walk take's spans: the local span ends at twice this value and the reference span
// ends at this value.
const KTime kSecond(46186158000LL);

// Every key time and expected span goes through SetSecondDouble, so the checks at the end compare
// times built the same way; Seconds(0.5) is both a key time and the Run take's expected local
// start.
KTime Seconds(double seconds) {
    KTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// The right slope is slope and the left slope is -slope. Both weights are 0.3333333 and the key is
// unweighted. With the defaults, Key(curve, 1.0, 4.0f) adds a cubic user-tangent key at one second
// with slopes 0.5 and -0.5.
void Key(KFCurve* curve, double seconds, float value, unsigned interpolation = KFCURVE_INTERPOLATION_CUBIC,
         unsigned tangent = KFCURVE_TANGEANT_USER, float slope = 0.5f) {
    KFCurveKey key;
    key.Set(Seconds(seconds), value, interpolation, tangent, slope, -slope, KFCURVE_WEIGHTED_NONE, 0.3333333f,
            0.3333333f, 0.0f, 0.0f);
    curve->KeyAdd(Seconds(seconds), key);
}

// The eUSER and eANIMATABLE flags are set before the property joins the object. The property is
// returned so the caller can chain a default value or limits onto it.
KZeqUserProperty* AddUserProperty(KZeqSdkManager& manager, KZeqObject& object, const char* name, const char* type,
                                  const char* label) {
    KZeqUserProperty* property = manager.CreateKZeqUserProperty(name, type, label);
    property->ModifyFlag(KZeqUserProperty::eUSER, true);
    property->ModifyFlag(KZeqUserProperty::eANIMATABLE, true);
    object.AddProperty(property);
    return property;
}

// A tree of every simple attribute kind, hidden and shaded nodes, user
// properties of the six types, a generic node and two animated takes.
struct SceneFileTest : ::testing::TestWithParam<ZeqFileCase> {
    SceneFileTest() {
        KZeqNode* root = mScene->GetRootNode();
        KZeqNode* hips = Node(root, "Hips", Skeleton(KZeqSkeleton::eROOT, 7.0));
        KZeqNode* spine = Node(hips, "Spine", Skeleton(KZeqSkeleton::eLIMB_NODE, 3.5));
        KZeqSkeleton* arm = Skeleton(KZeqSkeleton::eLIMB, 2.0);
        // The arm alone gets a limb length. Its colour is set after Skeleton(), which colours only
        // eLIMB_NODE skeletons.
        arm->SetLimbLength(12.5), arm->SetLimbNodeColor(KZeqColor(0.25, 0.5, 0.75, 1.0));
        Node(Node(spine, "Arm", arm), "Tip", Skeleton(KZeqSkeleton::eEFFECTOR, 1.0));
        KZeqNull* null = mManager.CreateKZeqNull();
        null->SetSize(42.0);
        KZeqNode* hidden = Node(root, "Hidden", null);
        hidden->SetVisibility(false), hidden->SetShadingMode(KZeqNode::eWIRE_FRAME);
        hidden->SetCullingType(KZeqNode::eCULLING_ON_CW), hidden->SetMultiLayer(true);
        KZeqNode* markers = Node(root, "Markers", nullptr);
        markers->SetShadingMode(KZeqNode::eLIGHT_TEXTURE_SHADING), markers->SetMultiTakeMode(KZeqNode::eNO_MULTI_TAKE);
        // Types 0 to 3 get looks in reverse (3 to 0), sizes 10 to 13 and labels on odd types. Type
        // 2, for example, gets look 1, size 12, red 0.2 and pivot (2, 2, 3, 1), and it alone gets
        // IK reach values, set after it is attached.
        for (int type = 0; type < 4; ++type) {
            KZeqMarker* marker = mManager.CreateKZeqMarker();
            marker->SetType(static_cast<KZeqMarker::EType>(type));
            marker->SetLook(static_cast<KZeqMarker::ELook>(3 - type)), marker->SetSize(10.0 + type);
            marker->SetColor(KZeqColor(0.1 * type, 0.2, 0.3, 1.0)), marker->SetShowLabel(type % 2 == 1);
            KZeqVector4 pivot(type, 2.0, 3.0, 1.0);
            marker->SetIKPivot(pivot);
            Node(markers, ("Marker" + std::to_string(type)).c_str(), marker);
            if (type == 2) marker->SetDefaultIKReachTranslation(0.75), marker->SetDefaultIKReachRotation(0.25);
        }
        Node(markers, "Reference", mManager.CreateKZeqOpticalReference());
        KZeqNode* props = Node(root, "Props", nullptr);
        props->SetDefaultT(KZeqVector4(1, 2, 3, 1)), props->SetDefaultR(KZeqVector4(10, 20, 30, 1));
        props->SetDefaultS(KZeqVector4(1, 2, 0.5, 1));
        AddUserProperty(mManager, *props, "Flag (Bool)", "Bool", "")->SetDefaultValue(true);
        KZeqUserProperty* weight = AddUserProperty(mManager, *props, "Weight (Real)", "Real", "How heavy");
        weight->SetDefaultValue(0.5), weight->SetLimits(-1.0, 2.0);
        KZeqColor tint(0.25, 0.5, 1.0, 1.0);
        AddUserProperty(mManager, *props, "Tint (Color)", "Color", "")->SetDefaultValue(tint);
        KZeqUserProperty* count = AddUserProperty(mManager, *props, "Count (Integer)", "Integer", "");
        count->SetDefaultValue(7), count->SetMinLimit(0.0);
        AddUserProperty(mManager, *props, "Offset", "Vector", "")->SetDefaultValue(1.0, -2.0, 3.0);
        AddUserProperty(mManager, *props, "Note (Unidentified)", "Unidentified", "");
        KZeqGenericNode* generic = mManager.CreateKZeqGenericNode("Settings");
        mScene->AddGenericNode(generic);
        AddUserProperty(mManager, *generic, "Gain (Real)", "Real", "")->SetDefaultValue(3.0);

        // Both takes exist in the scene before any take node is selected. The generic node has its
        // Walk take node created explicitly before it is selected at 99.
        for (const char* take : {"Walk", "Run"}) mScene->CreateTake(take);
        generic->CreateTakeNode("Walk");
        // Offsets place the keys: props in Walk from 0 s, spine in Walk from 1 s, hidden in Run
        // from 2 s. Hidden's last Run keys fall at 3 s.
        Animate(*props, "Walk", 0.0), Animate(*spine, "Walk", 1.0), Animate(*hidden, "Run", 2.0);
        generic->SetCurrentTakeNode("Walk");
        Key(generic->GetCurrentTakeNode()->GetPropertyAnimation(generic->FindPropertyByName("Gain (Real)"), 0), 1.0, 4.0f);
        // Each keying block selects a take node by name and then returns to index 0 before the
        // next block.
        generic->SetCurrentTakeNode(0);
        props->SetCurrentTakeNode("Run");
        // The Run take also holds the Weight property's key at 0.5 s, which is its earliest key.
        Key(props->GetCurrentTakeNode()->GetPropertyAnimation(weight, 0), 0.5, 1.5f);
        props->SetCurrentTakeNode(0);
        // Only Walk gets take info, with a reference span that starts before zero. Run is left
        // without spans, and the test checks that.
        KZeqTakeInfo walk;
        walk.mName = "Walk", walk.mDescription = "a walk", walk.mLocalTimeSpan = KTimeSpan(KTime(0), kSecond * 2);
        walk.mReferenceTimeSpan = KTimeSpan(KTime(-5), kSecond);
        mScene->SetTakeInfo(walk);
        mScene->SetCurrentTake("Walk");
    }
    // A null attribute leaves the node bare, as for the Markers and Props group nodes.
    KZeqNode* Node(KZeqNode* parent, const char* name, KZeqNodeAttribute* attribute) {
        KZeqNode* node = mManager.CreateKZeqNode(name);
        if (attribute) node->SetNodeAttribute(attribute);
        parent->AddChild(node);
        return node;
    }
    // Limb-node skeletons also get a fixed colour. Every other type keeps its default colour.
    KZeqSkeleton* Skeleton(KZeqSkeleton::ESkeletonType type, double size) {
        KZeqSkeleton* skeleton = mManager.CreateKZeqSkeleton();
        skeleton->SetSkeletonType(type), skeleton->SetLimbNodeSize(size);
        if (type == KZeqSkeleton::eLIMB_NODE) skeleton->SetLimbNodeColor(KZeqColor(1.0, 0.0, 0.5, 1.0));
        return skeleton;
    }
    // Translation, rotation, scaling and visibility keys of every kind.
    void Animate(KZeqNode& node, const char* take, double offset) {
        // Each curve gets a different key kind: two cubic keys on X one second apart, a linear key
        // on Y, an auto-tangent key with zero slope on Z rotation, a constant key on X scale, then
        // visibility going from constant 0 to cubic 1.
        node.SetCurrentTakeNode(take);
        KZeqTakeNode* t = node.GetCurrentTakeNode();
        Key(t->GetTranslationX(), offset, 1.0f), Key(t->GetTranslationX(), offset + 1.0, 2.0f);
        Key(t->GetTranslationY(), offset + 0.5, -3.0f, KFCURVE_INTERPOLATION_LINEAR, 0);
        Key(t->GetEulerRotationZ(), offset, 90.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f);
        Key(t->GetScaleX(), offset + 0.25, 2.0f, KFCURVE_INTERPOLATION_CONSTANT, 0);
        Key(t->GetVisibility(), offset, 0.0f, KFCURVE_INTERPOLATION_CONSTANT, 0), Key(t->GetVisibility(), offset + 1, 1.0f);
        node.SetCurrentTakeNode(0);
    }
    // Members are initialised in declaration order, so mManager exists before mScene's initialiser
    // calls CreateKZeqScene on it.
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
    KZeqScene* mScene = mManager.CreateKZeqScene();
};

}  // namespace

TEST_P(SceneFileTest, NodeTreeWithPropertiesAndTakes) {
    // The file is written in the parameter's form and read back. The two scenes are then compared,
    // skipping what that form's mLosses says it drops, and an empty report means they match.
    const ZeqFileCase& form = GetParam();
    const std::string path = mDir / "nodes.zeq";
    std::string error;
    ASSERT_TRUE(WriteZeqFile(mManager, *mScene, form, path, "", &error)) << error;
    KZeqScene* read = ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, read) << error;
    EXPECT_EQ("", CompareScenes(*mScene, *read, form.mLosses).Report());
    // The "Run" take had no spans: both were computed from its keys.
    const KZeqTakeInfo* run = read->GetTakeInfo("Run");
    ASSERT_NE(nullptr, run);
    // The earliest Run key is props' Weight key at 0.5 s. The latest are hidden's second X and
    // visibility keys at 2 + 1 = 3 s.
    EXPECT_EQ(Seconds(0.5), run->mLocalTimeSpan.GetStart());
    EXPECT_EQ(Seconds(3.0), run->mReferenceTimeSpan.GetStop());
}
// One instance for each entry of kZeqFileCases, named by ZeqFileCaseName.
INSTANTIATE_TEST_SUITE_P(Forms, SceneFileTest, ::testing::ValuesIn(kZeqFileCases), ZeqFileCaseName);
