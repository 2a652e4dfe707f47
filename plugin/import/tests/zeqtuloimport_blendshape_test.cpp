// Blend shapes onto stand-in meshes (targets, deformer name, weight curves, merged deformers) and
// the warning about weights without curves.
#include "zeqtuloimport_animation_test_support.h"

#include "content/kzeqmesh.h"
#include "content/kzeqpatch.h"
#include "content/kzeqshape.h"
#include "fcurve/kfcurvenode.h"
#include "plugin/zeqtuloutility.h"
#include "tfndagnode.h"
#include "tfndeformer.h"
#include "tfnmesh.h"

using namespace zeqsdk_400;

namespace {

class BlendShapeTest : public ImportAnimationTest {
protected:
    // A host cube (8 points) named as the node, and a Zeq mesh of 8 points with the shapes named.
    ZeqTuloNode* Head(const char* name, const std::vector<const char*>& shapes, int shapePoints = 8) {
        // createCube hands back the shape node, which is where Deformer() starts its upstream
        // search; mPath goes to its parent transform, and that path is what Node() ties the
        // imported node to.
        mShape = standin::createCube(name, false);
        TDagPath::getAPathTo(TFnDagNode(mShape).parent(0), mPath);
        // Eight control points match the cube's eight vertices. The import leaves out any shape
        // whose point count differs from the mesh's (see TargetOfAnotherPointCountIsLeftOut), so
        // shapePoints must stay 8 for a target to come in.
        mMesh = mManager.CreateKZeqMesh();
        mMesh->InitControlPoints(8);
        ZeqTuloNode* node = Node(name, &mPath, nullptr, mMesh);
        for (std::size_t s = 0; s < shapes.size(); ++s) {
            KZeqShape* shape = mManager.CreateKZeqShape();
            shape->InitControlPoints(shapePoints);
            // Point p of shape s is written as (p, s, 1). Point 5 of target i should therefore
            // read (5, i, 1), which NewMeshGetsHiddenTargetsAndANamedDeformer checks to confirm
            // targets keep shape order.
            for (int p = 0; p < shapePoints; ++p)
                shape->GetControlPoints()[p] = KZeqVector4(p, static_cast<double>(s), 1, 1);
            // AddShape returns the shape's index, and a negative value means it failed. That index
            // is also the channel index Channel() uses and the deformer's weight index.
            EXPECT_GE(mMesh->AddShape(shape, shapes[s]), 0);
        }
        return node;
    }
    // Keys or values put on this curve in the current take are what ImportShapeAnimation turns
    // into the deformer's weight for that index.
    KFCurve* Channel(ZeqTuloNode* node, int index) {
        return mMesh->GetShapeChannel(node->GetCurrentTakeNode(), index);
    }
    // If nothing of the requested type lies upstream of mShape, the EXPECT fails the test and a
    // null object is returned.
    TObject Deformer() {
        TObject deformer;
        EXPECT_TRUE(ZeqTuloUtility::GetDependencyOfThisType(&mShape, 330, &deformer, TItDependencyGraph::kUpstream,
                                                            static_cast<TFn::Type>(330)));
        return deformer;
    }
    // The deformer is looked up again on each call, so this also finds deformers created after
    // Head() ran, as in Merged().
    TPlug Weight(unsigned index) { return TFnDependencyNode(Deformer()).findPlug("weight").elementByLogicalIndex(index); }

    TObject mShape;
    TDagPath mPath;
    KZeqMesh* mMesh = nullptr;
};

// Only shape 0 is keyed. Shapes 1 and 2 still get targets, but their weights get no curve.
TEST_F(BlendShapeTest, NewMeshGetsHiddenTargetsAndANamedDeformer) {
    ZeqTuloNode* node = Head("Head", {"Smile", "Blink", "Frown"});
    AddKey(*Channel(node, 0), 0.0, 0.0f);
    AddKey(*Channel(node, 0), 1.0, 100.0f);
    mImport->ImportShapeAnimation(*node);
    TObject deformer = Deformer();
    // A name without a "." gives the deformer the node's name followed by "_BlendShaper".
    EXPECT_EQ(str(TFnDependencyNode(deformer).name()), "Head_BlendShaper");
    TFnBlendShapeDeformer blend(deformer);
    const char* const names[] = {"Smile", "Blink", "Frown"};
    for (int i = 0; i < 3; ++i) {
        TObjectArray targets;
        // Each weight index i should hold exactly one target, the one built from shape i.
        blend.getTargets(mShape, i, targets);
        ASSERT_EQ(targets.length(), 1u) << i;
        TFnDagNode target(targets[0]);
        EXPECT_EQ(str(target.name()), std::string(names[i]) + "Shape");
        TFnDagNode holder(target.parent(0));
        EXPECT_EQ(str(holder.name()), names[i]);
        EXPECT_EQ(holder.parentCount(), 1u);  // at the world
        bool visible = true;
        holder.findPlug("visibility").getValue(visible);
        EXPECT_FALSE(visible);
        TPoint point;
        TStatus meshStatus;
        TFnMesh targetMesh(targets[0], &meshStatus);
        EXPECT_TRUE(meshStatus);
        EXPECT_TRUE(targetMesh.getPoint(5, point));
        // Head() put shape i's point 5 at (5, i, 1), so matching it shows this target carries
        // shape i's points.
        EXPECT_TRUE(point.isEquivalent(TPoint(5, i, 1))) << i;
    }
    // Shape 0 is keyed 0 to 100: a weight curve from 0 to 1.
    TFnAnimCurve weight(Weight(0));
    ASSERT_EQ(weight.numKeys(), 2u);
    EXPECT_EQ(weight.value(0), 0.0);
    EXPECT_EQ(weight.value(1), 1.0);
    TStatus status;
    // Weight 1's channel has no keys, so nothing drives the plug and the curve function set
    // reports kNotFound.
    TFnAnimCurve none(Weight(1), &status);
    EXPECT_EQ(status.statusCode(), TStatus::kNotFound);
    // A newly built deformer with unkeyed weights is no failure.
    EXPECT_TRUE(mImport->mBlendShapeFailures.GetCount() == 0);
}

// A weight curve plays its channel in hundredths, between the keys too: the slope a user key holds
// (300 a second, 3 of the weight) and those of automatic keys unevenly spaced.
TEST_F(BlendShapeTest, WeightCurvesPlayTheChannelInHundredths) {
    ZeqTuloNode* node = Head("Head", {"Smile"});
    KFCurve& channel = *Channel(node, 0);
    AddKey(channel, 0.0, 0.0f);
    AddUserKey(channel, 0.5, 100.0f);
    AddKey(channel, 1.5, 20.0f);
    // Both derivatives are set on key 1, the user key at 0.5 s, to 300 a second. After dividing by
    // 100, that is a slope of 3 per second on the weight.
    SetDerivatives(channel, 1, 300.0f, 300.0f);
    mImport->ImportShapeAnimation(*node);
    TFnAnimCurve weight(Weight(0));
    ASSERT_EQ(weight.numKeys(), 3u);
    // The loop takes 31 samples 0.05 s apart, from 0 to 1.5 s, so it covers both spans between
    // keys as well as the keys themselves.
    for (int i = 0; i <= 30; ++i) {
        const double t = i * 0.05;
        EXPECT_NEAR(weight.evaluate(TTime(t, TTime::kSeconds)), channel.Evaluate(Seconds(t)) / 100, 1e-6) << t;
    }
}

// The part before the "." names the deformer, "Face_BlendShaper", in place of the node's own name,
// "Mask".
TEST_F(BlendShapeTest, DottedNameGivesPrefixAndTarget) {
    ZeqTuloNode* node = Head("Mask", {"Face.Smile"});
    // The value is set without any key. The expected weight is 25 / 100 = 0.25, held as a plain
    // value.
    Channel(node, 0)->SetValue(25.0f);
    mImport->ImportShapeAnimation(*node);
    EXPECT_EQ(str(TFnDependencyNode(Deformer()).name()), "Face_BlendShaper");
    TObjectArray targets;
    TFnBlendShapeDeformer(Deformer()).getTargets(mShape, 0, targets);
    ASSERT_EQ(targets.length(), 1u);
    // The target's transform takes the part after the "." (the host labels the weight after it, and
    // the export names the shape after the label), its shape that name and "Shape".
    EXPECT_EQ(str(TFnDagNode(targets[0]).name()), "SmileShape");
    EXPECT_EQ(str(TFnDagNode(TFnDagNode(targets[0]).parent(0)).name()), "Smile");
    // The weight element is addressed by the target's name, so the plug is named after the
    // deformer and "Smile".
    EXPECT_EQ(str(Weight(0).name()), "Face_BlendShaper.Smile");
    // An unkeyed channel keeps its weight as a value.
    double value = 0;
    Weight(0).getValue(value);
    EXPECT_EQ(value, 0.25);
}

// "Odd" has 5 points against the mesh's 8, and it takes channel index 1.
TEST_F(BlendShapeTest, TargetOfAnotherPointCountIsLeftOut) {
    ZeqTuloNode* node = Head("Head", {"Smile"});
    KZeqShape* odd = mManager.CreateKZeqShape();
    odd->InitControlPoints(5);
    ASSERT_EQ(mMesh->AddShape(odd, "Odd"), 1);
    mImport->ImportShapeAnimation(*node);
    TObjectArray targets;
    TFnBlendShapeDeformer blend(Deformer());
    // Weight index 1 stays empty, while index 0 keeps its target; leaving one shape out does not
    // shift the indices of the others.
    blend.getTargets(mShape, 1, targets);
    EXPECT_EQ(targets.length(), 0u);
    blend.getTargets(mShape, 0, targets);
    EXPECT_EQ(targets.length(), 1u);
    // No node named "Odd" is created, and the one log line explains why.
    EXPECT_EQ(standin::countMatches("Odd"), 0u);
    EXPECT_EQ(LogLines(), std::vector<std::string>(
                              {"Head: blend shape Odd: its point count differs from the geometry's; the target was "
                               "left out."}));
}

// A merged node whose host geometry already has a deformer: only its weight curves change.
class MergedBlendShapeTest : public BlendShapeTest {
protected:
    // mIsPresent marks the node as merged into existing host geometry. The deformer is built
    // before the import, with "old" cubes as targets at weight 1.0. curves[i] decides whether
    // weight i starts with a curve holding one key, 0.5 at 5 s. curves must be at least as long as
    // shapes.
    ZeqTuloNode* Merged(const std::vector<const char*>& shapes, const std::vector<bool>& curves) {
        ZeqTuloNode* node = Head("Head", shapes);
        node->mIsPresent = true;
        TFnBlendShapeDeformer blend;
        blend.create(mPath.node());
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            TObject target = standin::createCube(std::string("old") + std::to_string(i), false);
            blend.addTarget(mShape, static_cast<int>(i), target, 1.0);
            if (!curves[i]) continue;
            TFnAnimCurve curve;
            curve.create(TFnDependencyNode(blend.object()).findPlug("weight").elementByLogicalIndex(i));
            curve.addKey(TTime(5.0, TTime::kSeconds), 0.5);
        }
        return node;
    }
};

// Every channel is keyed from 10 to 50. Weight 0 already has a curve and gets rewritten; weights 1
// and 2 have none.
TEST_F(MergedBlendShapeTest, WeightCurvesAreRewrittenAndMissingOnesReported) {
    ZeqTuloNode* node = Merged({"Smile", "Blink", "Frown"}, {true, false, false});
    for (int i = 0; i < 3; ++i) {
        AddKey(*Channel(node, i), 0.0, 10.0f);
        AddKey(*Channel(node, i), 1.0, 50.0f);
    }
    const std::string before = str(TFnDependencyNode(Deformer()).name());
    mImport->ImportShapeAnimation(*node);
    TFnAnimCurve weight(Weight(0));
    ASSERT_EQ(weight.numKeys(), 2u);
    // The last key is 50 / 100 = 0.5. The old key at 5 s is replaced, leaving two keys.
    EXPECT_NEAR(weight.value(1), 0.5, 1e-7);
    // The merged deformer keeps its existing name and is not renamed to "Head_BlendShaper".
    EXPECT_EQ(str(TFnDependencyNode(Deformer()).name()), before);
    EXPECT_EQ(standin::countMatches("Smile"), 0u);  // no new target
    // Two weights without a curve: the node is listed once.
    ASSERT_EQ(mImport->mBlendShapeFailures.GetCount(), 1);
    EXPECT_EQ(mImport->mBlendShapeFailures[0], node);
}

// A channel without keys (the take chosen has none, or no take is) leaves the weight's curve as it
// is, keys and all, as for every other channel; a weight without a curve is no failure then.
TEST_F(MergedBlendShapeTest, AnEmptyChannelLeavesTheWeightCurve) {
    // Weight 0 ends up with two keys, 0.5 at 5 s from Merged and 0.25 at 6 s added below. Both
    // channels get a value but no key.
    ZeqTuloNode* node = Merged({"Smile", "Blink"}, {true, false});
    TFnAnimCurve(Weight(0)).addKey(TTime(6.0, TTime::kSeconds), 0.25);
    Channel(node, 0)->SetValue(40.0f);
    Channel(node, 1)->SetValue(40.0f);
    mImport->ImportShapeAnimation(*node);
    TFnAnimCurve weight(Weight(0));
    ASSERT_EQ(weight.numKeys(), 2u);
    EXPECT_NEAR(weight.value(0), 0.5, 1e-7);
    EXPECT_NEAR(weight.value(1), 0.25, 1e-7);
    // Weight 1 has no curve, but its channel is empty too, so the node is not reported.
    EXPECT_EQ(mImport->mBlendShapeFailures.GetCount(), 0);
}

// The weight is driven by the driver's translateX through a curve holding one key, and has no
// ordinary curve.
TEST_F(MergedBlendShapeTest, DrivenWeightIsProtected) {
    ZeqTuloNode* node = Merged({"Smile"}, {false});
    TDagPath driver = HostPath("transform", "driver");
    TObject driven = standin::createDrivenCurve(TFnTransform(driver).findPlug("translateX"), Weight(0), 7);
    TFnAnimCurve(driven).addKey(TTime(0.0, TTime::kSeconds), 0.3);
    AddKey(*Channel(node, 0), 0.0, 10.0f);
    AddKey(*Channel(node, 0), 1.0, 50.0f);
    // With kProtectDrivenKeys set, the keyed channel must leave the driven curve's single key as
    // it is.
    SetBool(ZeqTuloUserParams::kProtectDrivenKeys, true);
    mImport->ImportShapeAnimation(*node);
    EXPECT_EQ(TFnAnimCurve(driven).numKeys(), 1u);
    // A weight whose only curve is protected counts as no failure.
    EXPECT_EQ(mImport->mBlendShapeFailures.GetCount(), 0);
}

// ClearShape leaves the merged mesh with no shapes, so the import removes the host's existing
// deformer.
TEST_F(MergedBlendShapeTest, DeformerGoesWhenTheMergedGeometryHasNoShapes) {
    ZeqTuloNode* node = Merged({"Smile"}, {true});
    mMesh->ClearShape();
    mImport->ImportShapeAnimation(*node);
    TObject none;
    EXPECT_FALSE(ZeqTuloUtility::GetDependencyOfThisType(&mShape, 330, &none, TItDependencyGraph::kUpstream,
                                                         static_cast<TFn::Type>(330)));
    // A node of this import without shapes keeps what it has.
    node->mIsPresent = false;
    TFnBlendShapeDeformer blend;
    blend.create(mPath.node());
    // With mIsPresent false, a mesh without shapes leaves the newly created deformer in place.
    mImport->ImportShapeAnimation(*node);
    EXPECT_TRUE(ZeqTuloUtility::GetDependencyOfThisType(&mShape, 330, &none, TItDependencyGraph::kUpstream,
                                                        static_cast<TFn::Type>(330)));
}

// Patch geometry has no host target to build. The shape is dropped, with one log line saying so.
TEST_F(BlendShapeTest, PatchShapesHaveNoHostTarget) {
    mShape = standin::createCube("Patchy", false);
    TDagPath::getAPathTo(TFnDagNode(mShape).parent(0), mPath);
    KZeqPatch* patch = mManager.CreateKZeqPatch();
    ZeqTuloNode* node = Node("Patchy", &mPath, nullptr, patch);
    KZeqShape* shape = mManager.CreateKZeqShape();
    shape->InitControlPoints(8);
    ASSERT_EQ(patch->AddShape(shape, "Bulge"), 0);
    mImport->ImportShapeAnimation(*node);
    EXPECT_EQ(standin::countMatches("Bulge"), 0u);
    EXPECT_EQ(LogLines(), std::vector<std::string>({"Patchy: blend shape Bulge: a patch shape has no host target; it "
                                                     "was left out."}));
}

// ---- The warning at the end of the pass.

class BlendShapeWarningTest : public ImportAnimationTest {
protected:
    // The nodes go straight into the failure list with no path, so only the warning is exercised
    // and no import runs.
    void Fail(const std::vector<const char*>& names) {
        for (const char* name : names) mImport->mBlendShapeFailures.Add(Node(name, nullptr));
    }
};

TEST_F(BlendShapeWarningTest, OneNode) {
    // Dialogs appear only with kImportShowUI on; WithoutDialogsOnlyTheLog leaves it off.
    SetBool(ZeqTuloUserParams::kImportShowUI, true);
    Fail({"Face"});
    standin::dialogs().push("Ok", "ZEQ import error");
    mImport->DisplayBlendShapeImportWarningDialog();
    ASSERT_EQ(standin::dialogs().records().size(), 1u);
    // In the dialog text, each line of names is indented 8 spaces and followed by an empty
    // indented line, with a blank line on each side.
    EXPECT_EQ(standin::dialogs().records()[0].message,
              "Import of blendshape animation failed for the following nodes:\n\n        Face\n        \n\nMake sure "
              "the animation function curves exist on these nodes.\n (Make sure each blendshape have at least a key)\n");
    EXPECT_EQ(standin::dialogs().records()[0].buttons, std::vector<std::string>({"Ok"}));
    // The log gets the same text split into lines, without the indentation or the blank lines.
    EXPECT_EQ(LogLines(), std::vector<std::string>({"Import of blendshape animation failed for the following nodes:",
                                                     "Face", "Make sure the animation function curves exist on these nodes.",
                                                     " (Make sure each blendshape have at least a key)"}));
}

// Names are joined three to a line with ", ", so "Eye" starts a second line.
TEST_F(BlendShapeWarningTest, FourNodesThreeToALine) {
    SetBool(ZeqTuloUserParams::kImportShowUI, true);
    Fail({"Jaw", "Brow", "Lip", "Eye"});
    standin::dialogs().push("Ok", "ZEQ import error");
    mImport->DisplayBlendShapeImportWarningDialog();
    const std::string& message = standin::dialogs().records().at(0).message;
    EXPECT_NE(message.find("\n\n        Jaw, Brow, Lip, \n        Eye\n        \n\n"), std::string::npos) << message;
    // With the same header and two closing lines as OneNode, the remaining four log lines are one
    // for each name.
    EXPECT_EQ(LogLines().size(), 7u);
}

// With kImportShowUI off, no dialog is recorded, yet the log still holds all four lines.
TEST_F(BlendShapeWarningTest, WithoutDialogsOnlyTheLog) {
    Fail({"Face"});
    mImport->DisplayBlendShapeImportWarningDialog();
    EXPECT_TRUE(standin::dialogs().records().empty());
    EXPECT_EQ(LogLines().size(), 4u);
}

}  // namespace
