#include "io/kzeqpivotreplacement.h"

#include <cstring>
#include <vector>

#include "base/kgemath.h"
#include "base/kvxrotationorder.h"
#include "content/kzeqskeleton.h"
#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvefiltermatrixconverter.h"
#include "fcurve/kfcurvenode.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

namespace {

constexpr KZeqNode::EPivotSet kSource = KZeqNode::eSOURCE_SET;

bool Contains(const KZeqNode* node, const char* marker) { return std::strstr(node->GetName(), marker) != nullptr; }

// "<name><marker>"; a name changed for a clash ("ncl" after its start) keeps
// its initial name in front and the tail of its current one behind.
KString HelperName(const KZeqNode& node, const char* marker) {
    const KString current(node.GetName());
    const int clash = current.Find("ncl");
    if (clash > 0) return KString(node.GetInitialName()) + marker + current.Right(static_cast<unsigned int>(clash));
    return current + marker;
}

KFCurve* Translation(KZeqTakeNode& take, int axis) {
    return axis == 0 ? take.GetTranslationX() : axis == 1 ? take.GetTranslationY() : take.GetTranslationZ();
}

KFCurve* Rotation(KZeqTakeNode& take, int axis) {
    return axis == 0 ? take.GetEulerRotationX() : axis == 1 ? take.GetEulerRotationY() : take.GetEulerRotationZ();
}

// A helper of a skeleton node is a limb node of the same size; other helpers have no attribute.
void GiveHelperAttribute(KZeqNode& helper, const KZeqNode& node, KZeqSdkManager& manager) {
    const KZeqNodeAttribute* attribute = node.GetNodeAttribute();
    if (!attribute || attribute->GetAttributeType() != KZeqNodeAttribute::eSKELETON) return;
    KZeqSkeleton* limbNode = manager.CreateKZeqSkeleton();
    if (!limbNode) return;
    limbNode->SetSkeletonType(KZeqSkeleton::eLIMB_NODE);
    limbNode->SetLimbNodeSize(node.GetSkeleton()->GetLimbNodeSize());
    helper.SetNodeAttribute(limbNode);
}

// The take node of "to" named like from's take node t: made when missing,
// else the one at the same index (null when there is none).
KZeqTakeNode* MatchingTakeNode(KZeqNode& to, KZeqNode& from, int t) {
    KZeqTakeNode* take = from.GetTakeNode(t);
    if (!take) return nullptr;
    to.CreateTakeNode(take->GetName());
    return to.GetTakeNode(t);
}

// v . m for the row vector v and the 3x3 block of m.
KZeqVector4 Turned(const KZeqVector4& v, const KgeRMatrix& m) {
    KZeqVector4 out;
    for (int j = 0; j < 3; ++j) out[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j];
    return out;
}

bool PivotsInEffect(const KZeqNode& node) {
    KZeqNode::EPivotState state;
    node.GetPivotState(kSource, state);
    return state == KZeqNode::ePIVOT_STATE_ACTIVE;
}

// The node turns about its rotation pivot with the pre-rotation between the rotation and the pivot
// put back; once the pre-rotation turns in a parent after the whole node, the rotation offset takes
// the difference: (pivot + offset) turned back by the pre-rotation, less the pivot. back: the way
// there (export), else the way back (import).
void KeepPreRotationInPlace(KZeqNode& node, const KZeqVector4& preRotation, bool back) {
    if (!PivotsInEffect(node)) return;
    KgeRMatrix turn = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    KmXYZtoR(turn, preRotation[0], preRotation[1], preRotation[2]);
    if (back) KmRi(turn, turn);
    const KZeqVector4 pivot = node.GetRotationPivot(kSource);
    KZeqVector4 offset = Turned(pivot + node.GetRotationOffset(kSource), turn) - pivot;
    offset[3] = node.GetRotationOffset(kSource)[3];
    node.SetRotationOffset(kSource, offset);
}

// Moves node's pre-rotation and translation to a new parent.
void ExportPre(KZeqNode& node, KZeqNode* parent, KZeqSdkManager& manager) {
    KZeqNode* pre = manager.CreateKZeqNode(HelperName(node, "__Pre_").Buffer());
    if (!pre) return;
    // A refused parent leaves the node where it was, at the end of the children.
    if (!pre->AddChild(&node) || (parent && !parent->AddChild(pre))) {
        if (parent) parent->AddChild(&node);
        manager.DestroyKZeqNode(pre);
        return;
    }
    GiveHelperAttribute(*pre, node, manager);
    const KZeqVector4 rotation = node.GetPreRotation(kSource);
    KZeqVector4 translation;
    node.GetDefaultT(translation);
    pre->SetDefaultR(rotation);
    pre->SetDefaultT(translation);
    node.SetDefaultT(KZeqVector4());
    KeepPreRotationInPlace(node, rotation, true);
    node.SetPreRotation(kSource, KZeqVector4());
    for (int t = 0; t < node.GetTakeNodeCount(); ++t) {
        KZeqTakeNode* to = MatchingTakeNode(*pre, node, t);
        KZeqTakeNode* from = node.GetTakeNode(t);
        if (!to) continue;
        for (int axis = 0; axis < 3; ++axis) {
            KFCurve* source = Translation(*from, axis);
            KFCurve* target = Translation(*to, axis);
            if (source && target) {
                target->CopyFrom(*source, true);
                source->KeyClear();
                source->SetValue(0.0f);
                target->SetValue(static_cast<float>(translation[axis]));
            }
            if (KFCurve* turn = Rotation(*to, axis)) turn->SetValue(static_cast<float>(rotation[axis]));
        }
    }
}

// The post-rotation turns the node itself (its mesh, camera or light) before its rotation, which
// no other node can do for it: the rotation takes it in, in every take, so that the node and its
// children stay where they were. Keyed rotations are sampled at every frame of their keys' span.
void AbsorbPost(KZeqNode& node, double frameRate) {
    const KZeqVector4 post = node.GetPostRotation(kSource);
    // One that takes no part in the node's transform, as the file will have it, is left as it is.
    if (!PivotsInEffect(node) || !node.GetLimits().GetRotationLimitActive() ||
        node.GetUseRotationSpaceForLimitOnly(kSource))
        return;
    node.SetPostRotation(kSource, KZeqVector4());
    KgeAMatrix undo = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    KmXYZtoR(undo, post[0], post[1], post[2]);
    KmRi(undo, undo);
    ERotationOrder order = eEULER_XYZ;
    node.GetRotationOrder(kSource, order);
    KFCurveFilterMatrixConverter converter;
    converter.SetSourceMatrix(KFCurveFilterMatrixConverter::ePostRotation, undo);
    KTime period;
    period.SetSecondDouble(1.0 / (frameRate > 0 ? frameRate : 30.0));
    converter.SetResamplingPeriod(period);
    converter.SetGenerateLastKeyExactlyAtEndTime(true);
    converter.SetApplyConstantKeyReducer(false);
    converter.SetResampleTranslation(false);
    converter.mSourceRotationOrder = converter.mDestRotationOrder =
        order > eEULER_XYZ && order <= eEULER_ZYX ? 2 * order : KVXRotationOrder::eEulerXYZ;
    const KVXRotationOrder orderOf(converter.mDestRotationOrder);
    struct Turned {
        KFCurve* mCurves[3];
        KgeRVector mAngles;
    };
    std::vector<Turned> turned;
    for (int t = 0; t < node.GetTakeNodeCount(); ++t) {
        KZeqTakeNode* take = node.GetTakeNode(t);
        KFCurveNode* transform = take ? FindTransformChannels(take->GetKFCurveNode()) : nullptr;
        if (!transform) continue;
        if (transform->KeyGetCount(false) > 0) {
            converter.Apply(*transform, true);
            continue;
        }
        // Values alone: the rotation turned once.
        Turned values{{Rotation(*take, 0), Rotation(*take, 1), Rotation(*take, 2)}, {}};
        if (!values.mCurves[0] || !values.mCurves[1] || !values.mCurves[2]) continue;
        KgeRMatrix m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        orderOf.V2M(m, KgeRVector(values.mCurves[0]->GetValue(), values.mCurves[1]->GetValue(),
                                  values.mCurves[2]->GetValue()));
        KmRR(m, m, undo);
        orderOf.M2V(values.mAngles, m);
        turned.push_back(values);
    }
    // The node's default rotation first: setting it sets every take's values, which come after.
    KZeqVector4 rotation;
    node.GetDefaultR(rotation);
    KgeRMatrix m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    orderOf.V2M(m, KgeRVector(rotation[0], rotation[1], rotation[2]));
    KmRR(m, m, undo);
    KgeRVector angles;
    orderOf.M2V(angles, m);
    node.SetDefaultR(KZeqVector4(angles[0], angles[1], angles[2], rotation[3]));
    for (const Turned& values : turned)
        for (int axis = 0; axis < 3; ++axis) values.mCurves[axis]->SetValue(static_cast<float>(values.mAngles[axis]));
}

// Folds pre into node: its translation and curves come back, its rotation
// becomes the pre-rotation, and node takes its place. False, with nothing
// changed, when the node cannot move up (pre then stays in the tree).
bool ImportPre(KZeqNode& node, KZeqNode& pre) {
    KZeqNode* above = pre.GetParent();
    if (!above || !above->AddChild(&node)) return false;
    above->RemoveChild(&pre);
    KZeqVector4 translation, rotation;
    node.SetDefaultT(pre.GetDefaultT(translation));
    node.SetPreRotation(kSource, pre.GetDefaultR(rotation));
    KeepPreRotationInPlace(node, rotation, false);
    for (int t = 0; t < pre.GetTakeNodeCount(); ++t) {
        KZeqTakeNode* to = MatchingTakeNode(node, pre, t);
        KZeqTakeNode* from = pre.GetTakeNode(t);
        for (int axis = 0; to && axis < 3; ++axis) {
            KFCurve* source = Translation(*from, axis);
            KFCurve* target = Translation(*to, axis);
            if (!source || !target) continue;
            target->CopyFrom(*source, true);
            target->SetValue(source->GetValue());
        }
    }
    return true;
}

void ImportPost(KZeqNode& node, KZeqNode& post) {
    KZeqVector4 rotation;
    node.SetPostRotation(kSource, post.GetDefaultR(rotation));
    node.RemoveChild(&post);
    for (int count = post.GetChildCount(); count > 0; --count) node.AddChild(post.GetChild(0));
}

}  // namespace

// Each node is handled once, from an explicit list rather than by recursion,
// so deep hierarchies cannot exhaust the stack. A helper node needs no visit
// of its own: it has no pivots and its one child is handled anyway. Siblings
// are handled in their order, so helpers join their parent in that order.
bool ReplacePivotExport(KZeqNode* node, KZeqNode::EPivotSet, KZeqSdkManager& manager, double frameRate) {
    if (!node) return false;
    bool replaced = false;
    std::vector<KZeqNode*> pending{node};
    std::vector<KZeqNode*> children;
    while (!pending.empty()) {
        KZeqNode* current = pending.back();
        pending.pop_back();
        const bool hasPre = current->GetPreRotation(kSource) != KZeqVector4();
        const bool hasPost = current->GetPostRotation(kSource) != KZeqVector4();
        if (hasPre) ExportPre(*current, current->GetParent(), manager);
        if (hasPost) AbsorbPost(*current, frameRate);
        if (current == node) replaced = hasPre || hasPost;
        children.clear();
        for (int i = 0; i < current->GetChildCount(); ++i) children.push_back(current->GetChild(i));
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return replaced;
}

void ReplacePivotImport(KZeqNode* node, KZeqNode::EPivotSet, KZeqSdkManager&) {
    if (!node) return;
    std::vector<KZeqNode*> pending{node};
    std::vector<KZeqNode*> visit;
    while (!pending.empty()) {
        KZeqNode* current = pending.back();
        pending.pop_back();
        visit.clear();
        for (int i = current->GetChildCount() - 1; i >= 0; --i) {
            KZeqNode* child = current->GetChild(i);
            if (Contains(child, "__Post_") && child->GetChild(0)) child = child->GetChild(0);
            if (Contains(child, "__Pre_") && child->GetChild(0)) child = child->GetChild(0);
            KZeqNode* pre = child->GetParent();
            const bool preFolded = pre && Contains(pre, "__Pre_") && ImportPre(*child, *pre);
            KZeqNode* post = child->GetChild(0);
            const bool postFolded = post && Contains(post, "__Post_");
            if (postFolded) ImportPost(*child, *post);
            if (!preFolded && !postFolded) {
                child->SetPivotState(KZeqNode::eSOURCE_SET, KZeqNode::ePIVOT_STATE_ACTIVE);
                child->SetPivotState(KZeqNode::eDESTINATION_SET, KZeqNode::ePIVOT_STATE_ACTIVE);
            }
            visit.push_back(child);
        }
        pending.insert(pending.end(), visit.rbegin(), visit.rend());
    }
}

}  // namespace zeqsdk_400
