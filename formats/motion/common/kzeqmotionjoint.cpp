/*
 * Decides, for each joint a motion writer writes, whether the take's plain matrix is enough or the
 * node's full evaluation is needed, and evaluates locals, globals and subtree states to match.
 * KZeqMotionJointLocals keeps each full-transform local for the latest time asked.
 * KZeqMotionJointStates gathers the subtree once and sets local states from that shared cache,
 * which Global can also use. KZeqJointRotationsKept copies a node's pre- and post-rotation,
 * rotation order and limits when it is built and puts them back when it is destroyed.
 * KZeqJointNotes records a joint's start on the first CheckHeldTranslation call, compares later
 * times against it with Parts, and says each kind of warning at most once per node through a bit
 * mask.
 */
#include "formats/motion/common/kzeqmotionjoint.h"

#include <algorithm>
#include <cmath>

#include "base/kgemath.h"
#include "base/kstepcount.h"
#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvenode.h"
#include "formats/motion/common/kzeqjointshear.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqnodeproperties.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

namespace {

// The comparison is exact, so any nonzero component counts, however small; the fourth component is
// ignored.
bool NonZero(const KZeqVector4& v) { return v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0; }

// A translation scaled per component as carried scales it.
KZeqVector4 Scaled(const KZeqVector4& t, const KZeqCarriedScaling& carried) {
    const KZeqVector4& s = carried.GetScaling();
    // Each component is multiplied by the matching scaling component, and the fourth is set to
    // zero whatever t held.
    return KZeqVector4(t[0] * s[0], t[1] * s[1], t[2] * s[2], 0.0);
}

}  // namespace

bool KZeqMotionJoint::Parts(const KZeqVector4& held, const KZeqVector4& now, double length) {
    constexpr double kTolerance = 1e-4;
    // The threshold scales with length but never drops below 1e-4: length 50 gives 0.005, and
    // length 0.2 gives 1e-4.
    return (held - now).Length() > kTolerance * std::max(1.0, length);
}

bool KZeqMotionJoint::HasFullTransformUp(KZeqNode& node) {
    // The walk starts at the node itself, so its own flag counts as well as those of its
    // ancestors.
    for (KZeqNode* n = &node; n; n = n->GetParent())
        if (n->NeedsFullTransform()) return true;
    return false;
}

bool KZeqMotionJoint::Turns(const KFCurveNode* rotation) {
    if (!rotation) return false;
    for (int i = 0; i < rotation->GetCount(); ++i) {
        const KFCurve* curve = rotation->Get(i)->FCurveGet();
        // A null curve is skipped, but a curve with no keys and a constant nonzero value still
        // counts as turning.
        if (curve && (curve->KeyGetCount() > 0 || curve->GetValue() != 0.0f)) return true;
    }
    return false;
}

bool KZeqMotionJoint::HasFullTransformAround(KZeqNode& node) {
    // The upward check already covers the node itself, so the downward walk only adds descendants.
    if (HasFullTransformUp(node)) return true;
    std::vector<KZeqNode*> pending{&node};
    while (!pending.empty()) {
        KZeqNode* below = pending.back();
        pending.pop_back();
        if (below->NeedsFullTransform()) return true;
        // Children are pushed in reverse so they pop in order, giving a depth-first walk on an
        // explicit stack instead of recursion.
        for (int i = below->GetChildCount(); i-- > 0;) pending.push_back(below->GetChild(i));
    }
    return false;
}

KZeqXMatrix KZeqMotionJoint::Local(KZeqNode& node, KTime time) {
    return node.NeedsFullTransform() ? node.EvaluateLocalTransform(time) : node.GetLocalFromCurrentTake(time);
}

KZeqVector4 KZeqMotionJoint::Angles(const KZeqXMatrix& matrix, int order) {
    // The rotation block as GetR divides it out (signed scaling), straight
    // from the rows: a turn no other axis takes part in reads as exact zeros.
    KZeqXMatrix rotation = matrix;
    // With the scaling reset to ones, mData holds only the rotation for KmRtoVord to read.
    rotation.SetS(KZeqVector4(1.0, 1.0, 1.0, 0.0));
    double angles[3];
    KmRtoVord(angles, rotation.mData, order);
    return KZeqVector4(angles[0], angles[1], angles[2], 0.0);
}

void KZeqMotionJoint::MirrorAsTurn(double* r, double* s) {
    // All three signs alike (for example (-1,-2,-3)) returns at once; only mixed signs such as
    // (-1,2,3) are rewritten.
    if ((s[0] < 0.0) == (s[1] < 0.0) && (s[0] < 0.0) == (s[2] < 0.0)) return;
    // The matrix has zero translation and takes r as X, Y, Z; reading it back with order 0 folds
    // the mirror into the angles and a scaling of one sign.
    const KZeqXMatrix matrix(KZeqVector4(), KZeqVector4(r[0], r[1], r[2], 0.0), KZeqVector4(s[0], s[1], s[2], 0.0));
    const KZeqVector4 angles = Angles(matrix, 0), scaling = matrix.GetS();
    // Results overwrite the caller's arrays in place.
    for (int i = 0; i < 3; ++i) r[i] = angles[i], s[i] = scaling[i];
}

KZeqMatrix KZeqMotionJoint::Rotation(const KZeqVector4& angles, int order) {
    // Angles come in the order's sequence; three distinct axes are built from the angles about X, Y and Z.
    const int* axis = &KmEulerAxis[(order >= 0 && order < KM_EULER_ORDER_COUNT ? order : 0) * 3];
    // By default the angles are used as they come, which is what an order whose first and last
    // axes match (a repeated axis) keeps.
    double byAxis[3] = {angles[0], angles[1], angles[2]};
    // For three distinct axes, angle n belongs to axis[n]: with axis {2,0,1}, angles[0] goes to
    // byAxis[2], the turn about Z.
    if (axis[0] != axis[2])
        for (int n = 0; n < 3; ++n) byAxis[axis[n]] = angles[n];
    KZeqMatrix rotation;
    KmIJKtoR(rotation.mData, byAxis[0], byAxis[1], byAxis[2], order);
    return rotation;
}

KZeqXMatrix KZeqMotionJoint::Global(KZeqNode& node, KTime time, KZeqMotionJointLocals* locals) {
    // With no full transform at or above the node, the take's own global answers directly.
    if (!HasFullTransformUp(node)) return node.GetGlobalFromCurrentTake(time);
    const auto local = [&](KZeqNode& n) { return locals ? locals->Get(n, time) : Local(n, time); };
    std::vector<KZeqNode*> chain;
    // The chain runs from the node first to the root last.
    for (KZeqNode* n = &node; n; n = n->GetParent()) chain.push_back(n);
    KZeqXMatrix global = local(*chain.back());
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        // The parent is a separate copy, so the matrix being written and the parent passed in are
        // distinct objects.
        KZeqXMatrix below = local(**it), parent = global;
        KZeqNode::ComputeGlobalMatrixZeqStyle(global, parent, below);
    }
    return global;
}

const KZeqXMatrix& KZeqMotionJointLocals::Get(KZeqNode& node, KTime time) {
    // Plain nodes come from their take; only full-transform nodes are stored in mFull.
    if (!node.NeedsFullTransform()) return node.GetLocalFromCurrentTake(time);
    KCountSteps(KStepKind::eSearch, 1);
    // try_emplace inserts a default entry on first sight, and added says that mTime is not yet
    // meaningful.
    const auto [at, added] = mFull.try_emplace(&node);
    Evaluated& evaluated = at->second;
    // A repeat at the same time returns the stored matrix; another time overwrites it, which is
    // why earlier references then go stale.
    if (added || evaluated.mTime != time) {
        evaluated.mTime = time;
        evaluated.mLocal = node.EvaluateLocalTransform(time);
    }
    return evaluated.mLocal;
}

KZeqMotionJointStates::KZeqMotionJointStates(KZeqNode& root) : mRoot(root) {
    std::vector<KZeqNode*> pending{&root};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        // The full-transform flag is read once here, so later changes to the scene are not seen.
        mNodes.emplace_back(node, node->NeedsFullTransform());
        for (int i = node->GetChildCount(); i-- > 0;) pending.push_back(node->GetChild(i));
    }
}

void KZeqMotionJointStates::Set(KTime time) const {
    // As SetLocalStateFromCurrentTake, but a full transform in place of the plain one.
    for (const auto& [node, full] : mNodes) {
        // Full nodes share mLocals, so one evaluation per time serves Global and the notes too;
        // plain nodes use the default take when the current take index is 0.
        if (full)
            node->SetLocalState(mLocals.Get(*node, time));
        else
            node->SetLocalState(node->GetCurrentTakeNodeIndex() == 0 ? node->GetLocalFromDefaultTake()
                                                                      : node->GetLocalFromCurrentTake(time));
    }
}

void KZeqMotionJointStates::SetFromRoot(KTime time) const {
    // Local states are set first; then the root's global becomes the identity and id 1 is cleared
    // so the globals below are worked out again.
    Set(time);
    mRoot.SetGlobalState(KZeqXMatrix());
    mRoot.SetGlobalStateId(0, true);
    mRoot.SetGlobalStateId(1, false);
}

KZeqJointRotationsKept::KZeqJointRotationsKept(KZeqNode& node)
    : mNode(node),
      mPre(node.GetPreRotation(KZeqNode::eSOURCE_SET)),
      mPost(node.GetPostRotation(KZeqNode::eSOURCE_SET)),
      mTranslationLimits(node.GetLimits().mTranslationLimits),
      mScalingLimits(node.GetLimits().mScalingLimits),
      mAxisLength(node.GetLimits().GetAxisLength()) {
    // The rotation order comes back through an out parameter, so it is read in the body rather
    // than in the initializers.
    node.GetRotationOrder(KZeqNode::eSOURCE_SET, mOrder);
}

KZeqJointRotationsKept::~KZeqJointRotationsKept() {
    // Restoring in the destructor puts the values back on every exit from the owning scope,
    // exceptions included.
    mNode.SetRotationOrder(KZeqNode::eSOURCE_SET, mOrder);
    mNode.SetPreRotation(KZeqNode::eSOURCE_SET, mPre);
    mNode.SetPostRotation(KZeqNode::eSOURCE_SET, mPost);
    KZeqNodeLimits& limits = mNode.GetLimits();
    limits.mTranslationLimits = mTranslationLimits;
    limits.mScalingLimits = mScalingLimits;
    limits.SetAxisLength(mAxisLength);
}

KZeqJointNotes::KZeqJointNotes(KStreamOptionsMotion* options)
    : mOptions(options), mStart(options ? options->GetStart() : KTime()) {}

KZeqVector4 KZeqJointNotes::TakeTranslation(KZeqNode& node, Start& start, KTime time) {
    // A layered or warped take cannot be read from its curves alone, so the take's evaluation is
    // used.
    if (start.mPlayed) return node.GetLocalFromCurrentTake(time).GetT();
    KZeqVector4 t = start.mTake;
    for (int i = 0; i < 3; ++i)
        if (start.mCurves[i]) t[i] = start.mCurves[i]->Evaluate(time, &start.mLast[i]);
    return t;
}

void KZeqJointNotes::CheckHeldTranslation(KZeqNode& node, KTime time, KZeqMotionJointLocals* locals,
                                          const KZeqCarriedScaling* carried) {
    // The full transform's translation less the take's own: what the pivots and offsets add.
    const auto added = [&node, locals](KTime at) {
        const KZeqVector4 full = locals ? locals->Get(node, at).GetT() : node.EvaluateLocalTransform(at).GetT();
        return full - node.GetLocalFromCurrentTake(at).GetT();
    };
    // The first call for a node records its start; later calls only compare against it.
    const auto [at, first] = mAtStart.try_emplace(&node);
    Start& start = at->second;
    if (first) {
        // Only curves of two keys or more move; the default take moves nothing.
        KZeqTakeNode* take = node.GetCurrentTakeNode();
        if (take && take != node.GetDefaultTakeNode()) {
            start.mPlayed = node.IsTakeLayeredOrWarped();
            KFCurve* curves[3] = {take->GetTranslationX(), take->GetTranslationY(), take->GetTranslationZ()};
            // A layered or warped take collects no curves, and curves of 0 or 1 key stay null, so
            // those channels keep mTake.
            for (int i = 0; i < 3 && !start.mPlayed; ++i)
                if (curves[i] && curves[i]->KeyGetCount() > 1) start.mCurves[i] = curves[i];
        }
        // A channel without keys holds the take's value: the offset is measured from there, as it is
        // where the channel is keyed.
        start.mTake = node.GetLocalFromCurrentTake(mStart).GetT();
        // The moving channels are then overwritten with their curve values at the start, which
        // also seeds mLast.
        start.mTake = TakeTranslation(node, start, mStart);
        start.mFull = node.NeedsFullTransform();
        if (start.mFull) start.mAdded = added(mStart);
        // mOffset is the length passed to Parts: an offset of length 30 parts at more than 0.003.
        start.mOffset = (start.mFull ? start.mTake + start.mAdded : start.mTake).Length();
        if (carried) start.mWritten = Scaled(start.mFull ? start.mTake + start.mAdded : start.mTake, *carried);
        // Scaling is checked later only if a carried scaling was given on this first call.
        start.mScaling = carried != nullptr;
    }
    if (carried && start.mScaling) {
        // The start's translation scaled as now: what parts is the scaling's alone (a turn under an
        // uneven scaling is shear, said apart).
        const KZeqVector4 now = Scaled(start.mFull ? start.mTake + start.mAdded : start.mTake, *carried);
        // Clearing mScaling once parted means the scaling warning is said once, and the check
        // stops for this node.
        if (KZeqMotionJoint::Parts(start.mWritten, now, start.mWritten.Length())) {
            start.mScaling = false;
            KZeqNode* scaled = ScaledAbove(node, time);
            SayNotHeld(node, eScaled,
                       scaled ? (KString("animated scaling of \"") + scaled->GetNameWithoutNameSpacePrefix() + "\"")
                                    .Buffer()
                              : "animated scaling above it");
            // Stored so that ScaledAbove for joints below can stop at this node.
            mScaledAbove[&node] = scaled;
        }
    }
    // With no moving channel, the translation check is skipped entirely.
    const bool moves = start.mPlayed || start.mCurves[0] || start.mCurves[1] || start.mCurves[2];
    if (moves && !WasSaid(node, eMoved) &&
        KZeqMotionJoint::Parts(start.mTake, TakeTranslation(node, start, time), start.mOffset))
        SayNotHeld(node, eMoved, "animated translation");
    // The pivot check runs only for full-transform nodes not yet reported, and only when what the
    // pivots add has moved.
    if (!start.mFull || WasSaid(node, eHeld) || !KZeqMotionJoint::Parts(start.mAdded, added(time), start.mOffset))
        return;
    KZeqNode::EPivotState state = KZeqNode::ePIVOT_STATE_REFERENCE;
    // If the state is not read, it stays the reference state and nothing is reported.
    node.GetPivotState(KZeqNode::eSOURCE_SET, state);
    if (state != KZeqNode::ePIVOT_STATE_ACTIVE) return;
    std::vector<const char*> names;
    if (NonZero(node.GetRotationPivot(KZeqNode::eSOURCE_SET))) names.push_back("rotation pivot");
    if (NonZero(node.GetScalingOffset(KZeqNode::eSOURCE_SET))) names.push_back("scaling offset");
    if (NonZero(node.GetScalingPivot(KZeqNode::eSOURCE_SET))) names.push_back("scaling pivot");
    KString what;
    for (std::size_t i = 0; i < names.size(); ++i)
        what += KString(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    // When all three are zero, nothing is said even though the added translation moved.
    if (!what.IsEmpty()) NotHeld(node, what.Buffer());
}

KZeqNode* KZeqJointNotes::ScaledAbove(KZeqNode& node, KTime time) const {
    // Evaluated afresh (the nodes' own caches hold the frame being written), up to a joint said
    // before, whose answer holds below it: a chain is walked once.
    for (KZeqNode* above = node.GetParent(); above; above = above->GetParent()) {
        // Length 1.0 makes the threshold an absolute 1e-4 on the scaling components.
        if (KZeqMotionJoint::Parts(above->EvaluateLocalTransform(mStart).GetS(),
                                   above->EvaluateLocalTransform(time).GetS(), 1.0))
            return above;
        const auto said = mScaledAbove.find(above);
        // Checked after this ancestor's own test: an ancestor already reported answers for
        // everything above it.
        if (said != mScaledAbove.end()) return said->second;
    }
    return nullptr;
}

bool KZeqJointNotes::WasSaid(const KZeqNode& node, EKind kind) const {
    KCountSteps(KStepKind::eSearch, 1);
    const auto found = mSaid.find(&node);
    // Each kind is one bit: eScaled, value 3, is bit 8.
    return found != mSaid.end() && (found->second & (1u << kind));
}

bool KZeqJointNotes::Say(KZeqNode& node, EKind kind, const KString& text) {
    KCountSteps(KStepKind::eSearch, 1);
    // operator[] creates a zero mask the first time a node is seen.
    unsigned& said = mSaid[&node];
    if (said & (1u << kind)) return false;
    said |= 1u << kind;
    // Without options nothing is sent out, but the text is still kept in mLines.
    if (mOptions) mOptions->MessageCallback(1, "Warning", text.Buffer(), "Ok", nullptr, nullptr, 0);
    mLines.push_back(text);
    return true;
}

void KZeqJointNotes::NotHeld(KZeqNode& node, const char* what) { SayNotHeld(node, eHeld, what); }

void KZeqJointNotes::SayNotHeld(KZeqNode& node, EKind kind, const char* what) {
    Say(node, kind,
        KString("\"") + node.GetNameWithoutNameSpacePrefix() + "\": " + what +
            " not held: the file keeps one offset for the joint, written where the first frame puts it.");
}

void KZeqJointNotes::ShearNotHeld(KZeqNode& node, KZeqNode& scaled) {
    // eShear is said once per node, whichever scaled node is named.
    Say(node, eShear,
        KString("\"") + node.GetNameWithoutNameSpacePrefix() + "\": shear from the uneven scaling of \"" +
            scaled.GetNameWithoutNameSpacePrefix() +
            "\" not held: the file keeps the nearest rotation and scaling.");
}

}  // namespace zeqsdk_400
