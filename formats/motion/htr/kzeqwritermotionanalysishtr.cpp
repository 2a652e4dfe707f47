/*
 * Writes a skeleton and its animation as an HTR file. WriteMotion first refuses a skeleton whose
 * names have spaces or are too long, whose rate is below one frame a second, or whose tree is
 * deeper than the reader allows. It then copies the node tree and stores the converted base pose
 * in the copy's defaults. Next, frame by frame, it keys each segment's offset from that base onto
 * the copy's curves. ConvertAnimationBegin must run before ConvertAnimation, ConvertAnimationEnd
 * and WriteNodeAnimation, because it fills mSegments. End sites are skipped by every walk.
 * mOptions, mRoot, mSegments and the copy live only for one WriteMotion call.
 */
#include "formats/motion/htr/kzeqwritermotionanalysishtr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/kzeqmatrix.h"
#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvekey.h"
#include "formats/motion/common/kzeqmotionjoint.h"
#include "formats/motion/htr/kzeqfilemotionanalysishtr.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqnodelimits.h"
#include "scene/kzeqpose.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

namespace {

void Identity(KgeAMatrix& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

// The source is read row by row, 16 doubles in a row.
void Copy(KgeAMatrix& target, const double* source) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) target[r][c] = source[r * 4 + c];
}

// Only the upper-left 3x3 block is used. A negative value means the rotation block mirrors.
double Determinant(const KgeAMatrix& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Row lengths of the rotation block, all negated when the block mirrors.
void RowScale(const KgeAMatrix& m, double* s) {
    // For example, a row (3, 4, 0) has length 5.
    for (int r = 0; r < 3; ++r) s[r] = std::sqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]);
    if (Determinant(m) < 0.0)
        for (int r = 0; r < 3; ++r) s[r] = -s[r];
}

// The rotation block made a pure rotation: each row divided by its length
// (by minus it when the block mirrors).
void NormaliseRows(KgeAMatrix& m) {
    double s[3];
    RowScale(m, s);
    // A row of zero length becomes zeros instead of being divided by zero.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = s[r] != 0.0 ? m[r][c] / s[r] : 0.0;
}

// The global state of a node at the frame being converted: rows normalised,
// the rotation rebuilt from its XYZ angles, the translation scaled. Angles are
// read by the general extraction here and below: the X-first one takes a turn
// within a tenth of a degree of a quarter turn about Y for the quarter turn.
void GlobalState(KZeqNode* node, double factor, KgeAMatrix& out) {
    node->ComputeGlobalState(1, false);
    Copy(out, node->GetGlobalState());
    NormaliseRows(out);
    double angles[3];
    KmRtoVord(angles, out, 0);
    KmXYZtoR(out, angles[0], angles[1], angles[2]);
    // The translation row is scaled into file units. With factor 10, a value of 2.5 becomes 25.
    for (int j = 0; j < 3; ++j) out[3][j] *= factor;
}

// Channels 0 to 2 are translation and 3 to 5 are Euler rotation; any other channel gives the Z
// rotation curve. The result is null when the copy has no current take node.
KFCurve* AnimationCurve(KZeqNode* copy, int channel) {
    KZeqTakeNode* take = copy->GetCurrentTakeNode();
    if (!take) return nullptr;
    switch (channel) {
        case 0: return take->GetTranslationX();
        case 1: return take->GetTranslationY();
        case 2: return take->GetTranslationZ();
        case 3: return take->GetEulerRotationX();
        case 4: return take->GetEulerRotationY();
        default: return take->GetEulerRotationZ();
    }
}

}  // namespace

KZeqWriterMotionAnalysisHtr::KZeqWriterMotionAnalysisHtr(KZeqSdkManager& manager) : KZeqMotionFileWriter(manager) {}

KZeqWriterMotionAnalysisHtr::~KZeqWriterMotionAnalysisHtr() = default;

KStreamOptions* KZeqWriterMotionAnalysisHtr::GetWriteOptions() {
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    // These are the defaults: export relative to the skeleton's parent, and one root only.
    options->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    options->SetOption(KStreamOptionsMotion::eExportRequireSingleRootNode, KStreamOptionsMotion::eOn);
    return options;
}

bool KZeqWriterMotionAnalysisHtr::IsEndSite(KZeqNode* node) {
    return node->GetChildCount() == 0 && !node->GetLimits().GetAuto(KZeqNodeLimits::eR) &&
           node->GetLimits().GetAxisLength() == 0.0;
}

// Only non-end-site nodes are counted. A chain hip, knee, end site gives 2.
int KZeqWriterMotionAnalysisHtr::GetSegmentCount(KZeqNode* node) {
    if (IsEndSite(node)) return 0;
    int count = 1;
    for (int i = 0; i < node->GetChildCount(); ++i) count += GetSegmentCount(node->GetChild(i));
    return count;
}

KZeqNode* KZeqWriterMotionAnalysisHtr::CopyNodeTree(KZeqNode* node) {
    // Only the name without its namespace prefix and the selection state are copied here. Child i
    // of the copy matches child i of the source, and every parallel walk below relies on that.
    KZeqNode* copy = mManager.CreateKZeqNode(node->GetNameWithoutNameSpacePrefix().Buffer());
    if (!copy) return nullptr;
    copy->SetSelected(node->GetSelected(false));
    for (int i = 0; i < node->GetChildCount(); ++i) {
        KZeqNode* child = CopyNodeTree(node->GetChild(i));
        // On any failure the partial subtree is destroyed and null is passed up.
        if (!child || !copy->AddChild(child)) {
            if (child) mManager.DestroyKZeqNode(child, true);
            mManager.DestroyKZeqNode(copy, true);
            return nullptr;
        }
    }
    return copy;
}

void KZeqWriterMotionAnalysisHtr::ConvertBasePosition(KZeqNode* node, KZeqNode* copy, KZeqPose* pose,
                                                      const KgeAMatrix* offset) {
    // End sites get no conversion, and their copies keep their defaults.
    if (IsEndSite(node)) return;
    // The inverse of the rotation turning X onto Y, the bone length axis written.
    KgeQuaternion q;
    KgeSetQuaternion(q, KgeTVector(0.0, 1.0, 0.0, 0.0));
    KgeAMatrix boneAxis, turn;
    Identity(boneAxis);
    Identity(turn);
    KmQtoR(turn, q);
    KmRi(boneAxis, turn);

    KZeqNodeLimits& limits = node->GetLimits();
    // The limits are read here, the node's own rotations later for the frames.
    const KZeqJointRotationsKept kept(*node);
    // The automatic limits are brought up to date before the defaults and rotation axis are read.
    limits.UpdateAutomatic(node);
    const KZeqVector4 baseT = limits.GetDefault(KZeqNodeLimits::eT);
    const KZeqVector4 axis = limits.GetRotationAxis();
    KgeAMatrix r0;
    Identity(r0);
    KmXYZtoR(r0, axis[0], axis[1], axis[2]);
    const double axisLength = limits.GetAxisLength();

    // A root without a parent keeps a unit parent scale.
    double parentScale[3] = {1.0, 1.0, 1.0}, ownScale[3] = {1.0, 1.0, 1.0};
    KgeAMatrix state;
    if (KZeqNode* parent = node->GetParent()) {
        parent->ComputeGlobalState(1, false);
        Copy(state, parent->GetGlobalState());
        RowScale(state, parentScale);
    }
    node->ComputeGlobalState(1, false);
    Copy(state, node->GetGlobalState());
    RowScale(state, ownScale);
    double t[3], bone[3];
    for (int j = 0; j < 3; ++j) {
        // The translation is divided by the file unit and scaled by the parent's signed row
        // lengths. For example, 25 scene units with a parent scale of 2 gives 25 / 0.1 * 2 = 500.
        t[j] = baseT[j] / mFileUnit * parentScale[j];
        // The bone vector is the first row of the axis rotation times the axis length, so its
        // length is the exported length.
        bone[j] = r0[0][j] * axisLength / mFileUnit * ownScale[j];
    }
    const double exportedLength = std::sqrt(bone[0] * bone[0] + bone[1] * bone[1] + bone[2] * bone[2]);
    // Composing r0 with the bone-axis matrix turns the written angles toward the file's length
    // axis.
    KmRR(r0, r0, boneAxis);
    double angles[3];
    KmRtoVord(angles, r0, 0);

    KgeAMatrix m, local;
    Identity(m);
    KmXYZtoR(m, angles[0], angles[1], angles[2]);
    for (int j = 0; j < 3; ++j) m[3][j] = t[j];
    // With an offset, the base matrix is taken relative to it. Without one, which is global
    // export, m is used as is.
    if (offset) {
        KgeAMatrix o;
        Identity(o);
        KgeSetRM(o, *offset);
        KmAiA(local, o, m);
    } else {
        std::copy(&m[0][0], &m[0][0] + 16, &local[0][0]);
    }
    // A rest pose that is not a bind pose, and that has a local matrix under this node's name,
    // replaces the computed local matrix entirely.
    if (pose && !pose->IsBindPose()) {
        const int entry = pose->Find(node->GetNameWithoutNameSpacePrefix().Buffer());
        if (entry >= 0 && pose->IsLocalMatrix(entry)) Copy(local, pose->GetMatrix(entry));
    }
    copy->SetDefaultT(KZeqVector4(local[3][0], local[3][1], local[3][2], 0.0));
    NormaliseRows(local);
    double rotation[3];
    KmRtoVord(rotation, local, 0);
    const KTime start = mOptions ? mOptions->GetStart() : KTime();
    // The chain stops at the first check that fails, so only the first non-finite value is
    // recorded. WriteMotion reads the result through mNonFinite.Found().
    mNonFinite.Check(*node, start, local[3], 3) && mNonFinite.Check(*node, start, rotation, 3) &&
        mNonFinite.Check(*node, start, &exportedLength, 1);
    copy->SetDefaultR(KZeqVector4(rotation[0], rotation[1], rotation[2], 0.0));
    copy->GetLimits().SetAxisLength(exportedLength);
    // The children get m, the matrix built from this node's limits, as their offset.
    for (int i = 0; i < node->GetChildCount(); ++i) ConvertBasePosition(node->GetChild(i), copy->GetChild(i), pose, &m);
}

bool KZeqWriterMotionAnalysisHtr::ConvertAnimationBegin(KZeqNode* node, KZeqNode* copy) {
    if (IsEndSite(node)) return true;
    copy->CreateTakeNode("Current");
    copy->SetCurrentTakeNode("Current");
    // operator[] creates the entry that later walks look up.
    Segment& segment = mSegments[copy];
    copy->GetDefaultT(segment.mBaseT);
    copy->GetDefaultR(segment.mBaseR);
    std::array<KFCurve*, 6>& curves = segment.mCurves;
    for (int c = 0; c < 6; ++c) {
        curves[static_cast<std::size_t>(c)] = AnimationCurve(copy, c);
        // A missing curve stops the walk with false, and WriteMotion then converts no frames.
        if (!curves[static_cast<std::size_t>(c)]) return false;
        // Keys are appended frame by frame: nothing is reserved for a count the caller chose.
        curves[static_cast<std::size_t>(c)]->KeyModifyBegin();
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (!ConvertAnimationBegin(node->GetChild(i), copy->GetChild(i))) return false;
    return true;
}

void KZeqWriterMotionAnalysisHtr::ConvertAnimation(KZeqNode* node, KZeqNode* copy, KTime time, double factor,
                                                   const KgeAMatrix* offset, bool& ok) {
    // The node's global state n is turned into a local matrix l against the parent's state and the
    // base matrix b. The six keyed values are l's offset from b, so a node sitting at its base
    // pose keys all zeros.
    if (IsEndSite(node)) return;
    KgeAMatrix n, b, x, l;
    GlobalState(node, factor, n);
    const Segment& segment = mSegments[copy];
    const KZeqVector4 &bt = segment.mBaseT, &br = segment.mBaseR;
    Identity(b);
    KmXYZtoR(b, br[0], br[1], br[2]);
    for (int j = 0; j < 3; ++j) b[3][j] = bt[j];
    if (offset) {
        KgeAMatrix p, o;
        Identity(p);
        // A root without a parent is measured against identity.
        if (KZeqNode* parent = node->GetParent()) GlobalState(parent, factor, p);
        Identity(o);
        KgeSetRM(o, *offset);
        KmAA(x, o, b);
        KmRR(p, p, *offset);
        KmRR(n, n, x);
        KmAiA(l, p, n);
    } else {
        KmRR(n, n, b);
        std::copy(&n[0][0], &n[0][0] + 16, &l[0][0]);
        std::copy(&b[0][0], &b[0][0] + 16, &x[0][0]);
    }
    double values[6];
    // For example, a translation of (12, 40, 0) over a base of (10, 40, 0) keys (2, 0, 0).
    for (int j = 0; j < 3; ++j) values[j] = l[3][j] - bt[j];
    KgeAMatrix rotation;
    Identity(rotation);
    KmRiR(rotation, b, l);
    KmRtoVord(values + 3, rotation, 0);
    // With ok on the right, the check and every later append still run after a failure.
    ok = mNonFinite.Check(*node, time, values, 6) && ok;
    for (std::size_t c = 0; c < 6; ++c)
        ok = segment.mCurves[c]->KeyAppendFast(time, static_cast<float>(values[c])) >= 0 && ok;
    for (int i = 0; i < node->GetChildCount(); ++i)
        ConvertAnimation(node->GetChild(i), copy->GetChild(i), time, factor, &x, ok);
}

void KZeqWriterMotionAnalysisHtr::ConvertAnimationEnd(KZeqNode* node, KZeqNode* copy) {
    if (IsEndSite(node)) return;
    // Copies whose curves were never found hold null entries and are skipped.
    for (int c = 0; c < 6; ++c)
        if (KFCurve* curve = Curves(copy)[c]) curve->KeyModifyEnd();
    for (int i = 0; i < node->GetChildCount(); ++i) ConvertAnimationEnd(node->GetChild(i), copy->GetChild(i));
}

bool KZeqWriterMotionAnalysisHtr::WriteNodeHierarchy(KZeqNode* node, KZeqNode* parent) {
    if (IsEndSite(node)) return true;
    const KString name = mNames.Of(*node);
    // Names come from mNames, so renamed segments are written under their new names. The root is
    // written with no parent.
    bool ok = mFile->PrintHierarchy(name.Buffer(), parent ? mNames.Of(*parent).Buffer() : nullptr);
    for (int i = 0; i < node->GetChildCount(); ++i) ok = WriteNodeHierarchy(node->GetChild(i), node) && ok;
    return ok;
}

bool KZeqWriterMotionAnalysisHtr::WriteNodeBasePosition(KZeqNode* node, KZeqNode* copy) {
    if (IsEndSite(node)) return true;
    KZeqVector4 t, r;
    copy->GetDefaultT(t);
    copy->GetDefaultR(r);
    bool ok = mFile->PrintBasePosition(mNames.Of(*node).Buffer(), KgeTVector(t[0], t[1], t[2]),
                                       KgeRVector(r[0], r[1], r[2]), copy->GetLimits().GetAxisLength());
    for (int i = 0; i < node->GetChildCount(); ++i)
        ok = WriteNodeBasePosition(node->GetChild(i), copy->GetChild(i)) && ok;
    return ok;
}

bool KZeqWriterMotionAnalysisHtr::WriteNodeAnimation(KZeqNode* node, KZeqNode* copy, int frames, int& counter,
                                                     int segments) {
    if (IsEndSite(node)) return true;
    // Progress runs from 50 to 100 with integer division. The third of 4 segments gives 2 * 50 / 4
    // + 50 = 75.
    mOptions->ProgressCallback(nullptr, nullptr, static_cast<float>(counter * 50 / (segments > 0 ? segments : 1) + 50));
    ++counter;
    bool ok = mFile->PrintAnimationHeader(mNames.Of(*node).Buffer());
    KFCurve* const* curves = Curves(copy);
    for (int k = 0; k < frames; ++k) {
        double v[6];
        // Key k holds frame k, because one key was appended per frame in order. Frames are written
        // numbered from 1.
        for (int c = 0; c < 6; ++c) v[c] = curves[c]->KeyGetPtr(k)->GetValue();
        ok = mFile->PrintAnimation(k + 1, KgeTVector(v[0], v[1], v[2]), KgeRVector(v[3], v[4], v[5])) && ok;
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        ok = WriteNodeAnimation(node->GetChild(i), copy->GetChild(i), frames, counter, segments) && ok;
    return ok;
}

bool KZeqWriterMotionAnalysisHtr::WriteMotion(KZeqScene& scene, KStreamOptionsMotion& options) {
    KZeqNode* root = FindSkeletonRoot(scene);
    if (!root) return RefuseWithoutRoot(eFileNotCreated, "Can not find root node.", scene);
    KStreamOptionsMotion* motion = &options;
    KString message = "Spaces are not allowed in HTR node names:";
    if (!CheckSpaceInNodeNameRecursive(root, message)) return RefuseNames(*motion, message, kBlanks);
    // The format's rate is a whole number: below one frame a second, none the reader takes.
    const double wanted = motion->GetFramePeriod().Get() > 0
                              ? static_cast<double>(KTime::OneSecond().Get()) / motion->GetFramePeriod().Get()
                              : 0.0;
    // A period of 1/30 s gives 30. A period of zero or less gives 0 and is refused, and the
    // negated test also refuses NaN.
    if (!(wanted >= 1.0)) {
        const KString text = KString("An HTR file holds a whole number of frames per second, 1 at least, not ") +
                             KString(std::to_string(motion->GetFrameRate()).c_str()) +
                             ": set a rate (KStreamOptionsMotion::SetTimeMode).";
        return Refuse(eUnidentifiedError, text.Buffer());
    }
    // Every walk below recurses: a tree deeper than the reader takes is refused.
    int height = 0;
    // An explicit stack measures the depth without recursing. The chain root, a, b gives a height
    // of 2.
    std::vector<std::pair<KZeqNode*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        height = std::max(height, depth);
        for (int i = 0; i < node->GetChildCount(); ++i) pending.emplace_back(node->GetChild(i), depth + 1);
    }
    if (height > KZeqFileMotionAnalysisHtr::kMaxDepth) {
        const KString text = KString("Skeleton hierarchy too deep: ") + height +
                             " segments below the top one on the longest way down, where HTR files are read with "
                             "at most " + KZeqFileMotionAnalysisHtr::kMaxDepth +
                             "; write the skeleton from a joint further down (KZeqNode::SetSelected).";
        return Refuse(eUnidentifiedError, text.Buffer());
    }
    // The segments the file names, parents first.
    std::vector<KZeqNode*> segments;
    for (std::vector<KZeqNode*> below{root}; !below.empty();) {
        KZeqNode* node = below.back();
        below.pop_back();
        if (IsEndSite(node)) continue;
        segments.push_back(node);
        // Children are pushed in reverse so they pop in order, giving the same parent-first order
        // as WriteNodeHierarchy.
        for (int i = node->GetChildCount(); i-- > 0;) below.push_back(node->GetChild(i));
    }
    mNames.Name(segments);
    // Names are assigned before the length check. Renames are then reported as message lines.
    if (mNames.FindTooLong()) return Refuse(eUnidentifiedError, mNames.TooLongText("HTR").Buffer());
    AddMessageLines(mNames.GetRenames());
    mNonFinite = KZeqNonFinite();
    mOptions = motion;
    mRoot = root;

    KgeAMatrix identity;
    Identity(identity);
    const bool global = motion->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition) == KStreamOptionsMotion::eOn;
    // Global export measures from the scene root with no offset. Otherwise it measures from the
    // skeleton's parent with an identity offset, and a missing parent ends in the refusal below.
    const KgeAMatrix* offset = global ? nullptr : &identity;
    KZeqNode* reference = global ? scene.GetRootNode() : root->GetParent();
    KZeqNode* copy = CopyNodeTree(root);
    if (!copy || !reference) {
        if (copy) mManager.DestroyKZeqNode(copy, true);
        mOptions = nullptr;
        return Refuse(eUnidentifiedError, "Out of memory");
    }
    const KZeqXMatrix identityMatrix;
    // The reference node is set to its default local state and an identity global state before any
    // global state below it is read.
    reference->SetLocalStateFromDefaultTake(true);
    reference->SetGlobalState(identityMatrix);
    reference->SetGlobalStateId(0, true);
    reference->SetGlobalStateId(1, false);
    KZeqPose* pose = KZeqFileMotionAnalysisHtr::RetrieveRestPose(scene, reference->GetNameWithoutNameSpacePrefix().Buffer());
    ConvertBasePosition(root, copy, pose, offset);
    const KZeqMotionJointStates states(*reference);

    const int frames = motion->GetFrameCount();
    mSegments.clear();
    const KTime start = motion->GetStart();
    const KTime period = motion->GetFramePeriod();
    bool ok = ConvertAnimationBegin(root, copy);
    for (int i = 0; ok && i < frames; ++i) {
        // Progress runs from 0 to 50. With 200 frames, frame 100 gives 25; the 64-bit product
        // avoids overflow.
        motion->ProgressCallback(nullptr, "Converting HTR nodes", static_cast<float>(50LL * i / frames));
        const KTime time = start + period * i;
        // Full transforms folded in: the frames are taken from the global states.
        states.SetFromRoot(time);
        // Scene units become file units here: 1 / 0.1 = 10.
        ConvertAnimation(root, copy, time, 1.0 / mFileUnit, offset, ok);
    }
    ConvertAnimationEnd(root, copy);
    motion->ProgressCallback(nullptr, "Writing HTR nodes", 50.0f);

    // Non-finite values take priority over other failures and give their own refusal.
    if (mNonFinite.Found()) {
        ok = false;
        RefuseNonFinite(mNonFinite, *motion, "HTR");
    } else if (ok) {
        const int segments = GetSegmentCount(root);
        // The format's rate is an integer: 29.97 frames per second write 29.
        const double rate = period.Get() > 0 ? static_cast<double>(KTime::OneSecond().Get()) / period.Get() : 0.0;
        // Rates that would not fit an int are written as 0.
        ok = mFile->PrintHeader(segments, frames, rate < 2147483647.0 ? static_cast<int>(rate) : 0);
        ok = mFile->PrintHierarchyHeader() && ok;
        ok = WriteNodeHierarchy(root, nullptr) && ok;
        ok = mFile->PrintBasePositionHeader() && ok;
        ok = WriteNodeBasePosition(root, copy) && ok;
        int counter = 0;
        ok = WriteNodeAnimation(root, copy, frames, counter, segments) && ok;
        ok = mFile->PrintFooter() && ok;
        ok = mFile->Flush() && ok;
        // Each print still runs after an earlier one fails, and any failure is reported once.
        if (!ok) WriteFailed();
    } else {
        Refuse(eUnidentifiedError, "Out of memory");
    }
    // The copy and all per-call state are released on every path that reaches here.
    mManager.DestroyKZeqNode(copy, true);
    mSegments.clear();
    mOptions = nullptr;
    mRoot = nullptr;
    return ok;
}

}  // namespace zeqsdk_400
