// The host correction: the import scale and the host's up axis, applied to the scene's top nodes and
// to the bind records of its skins and bind poses, which describe nodes in the same space.
#include <cstring>
#include <string>

#include "content/kzeqgeometry.h"
#include "content/kzeqlink.h"
#include "plugin/import/zeqtuloimport.h"
#include "plugin/zeqtulocompose.h"
#include "plugin/zeqtulouserparams.h"
#include "plugin/zeqtuloutility.h"
#include "scene/kzeqpose.h"
#include "scene/kzeqscene.h"

using namespace zeqsdk_400;

bool ZeqTuloImport::IsAlternativeZeqRootNode(KZeqNode* /*node*/) { return false; }

bool ZeqTuloImport::NeedZeqRoot(KZeqNode* node) {
    if (node && static_cast<ZeqTuloNode*>(node)->mIsPresent) return false;
    return KZeqPluginImportBase::NeedZeqRoot(node);
}

void ZeqTuloImport::ComputeWorldTransform(KgeAMatrix& matrix) {
    double scale = ZeqTuloUserParams::Instance()->GetDoubleParam(KZeqUserParams::kImportMasterScale);
    // A scale of 0, below 0 or not a number would flatten or mirror the whole scene: none, said.
    const std::string unusable = ZeqTuloUserParams::Instance()->UnusableMasterScale(true);
    if (!unusable.empty()) {
        scale = 1;
        SayLine(unusable + ".");
    }
    mWorldAbout = scale != 1 ? "the master scale" : "";
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) matrix[row][column] = row == column ? 1.0 : 0.0;
    matrix[0][0] = matrix[1][1] = matrix[2][2] = scale;

    if (ZeqTuloUtility::HostIsZUp()) {
        // Row vectors: the quarter turn about X that takes +Y to +Z (and +Z to -Y), after the scale.
        KgeAMatrix scaled;
        std::memcpy(scaled, matrix, sizeof(KgeAMatrix));
        KmAA(matrix, ZeqTuloUtility::ZUpAxes(), scaled);
        const std::string turned = "the turn to the host's Z up";
        mWorldAbout = mWorldAbout.empty() ? turned : mWorldAbout + " and " + turned;
    }
}

void ZeqTuloImport::CustomApplyWorldTransform(KZeqNode* node, KgeAMatrix& matrix, bool identity) {
    KZeqPluginImportBase::CustomApplyWorldTransform(node, matrix, identity);
    if (identity) return;
    mWorldCorrection.reset(new KZeqXMatrix);
    std::memcpy(static_cast<KgeAMatrix&>(*mWorldCorrection), matrix, sizeof(KgeAMatrix));
}

void ZeqTuloImport::PropagateWorldTransformToChildrenOf(KZeqNode* node) {
    if (!mWorldCorrection || !node) return;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        KZeqNode* child = node->GetChild(i);
        // A root that gave way to its children cancels the correction; a node the host had keeps
        // its own. A root that stands for itself (the export's master scale, a host's own) takes it
        // like any other: its subtree follows.
        if (IsExcludedZeqRoot(child) || static_cast<ZeqTuloNode*>(child)->mIsPresent) continue;
        ComposeChanges changes;
        ComposeIntoLocal(*child, *mWorldCorrection, nullptr, &changes);
        if (ComesIn(*child))
            for (const std::string& note : ChangesNotes(*child, mWorldAbout, changes)) SayLine("Node " + note);
    }
    CorrectBindRecords(*mWorldCorrection);
}

void ZeqTuloImport::CorrectBindRecords(const KZeqXMatrix& correction) {
    if (!mScene) return;
    // A matrix of the file's world (applied first), then the correction.
    const auto corrected = [&correction](const KZeqXMatrix& world) { return correction * world; };
    for (int i = 0; i < mScene->GetPoseCount(); ++i) {
        KZeqPose* pose = mScene->GetPose(i);
        if (!pose || !pose->IsBindPose()) continue;
        for (int e = 0; e < pose->GetCount(); ++e) {
            KZeqMatrix& matrix = pose->GetMatrix(e);
            matrix = corrected(KZeqXMatrix(matrix));
        }
    }
    VisitDepthFirst(mRootNode, [&corrected](ZeqTuloNode& node) {
        KZeqGeometry* geometry = node.GetGeometry();
        for (int l = 0; geometry && l < geometry->GetLinkCount(); ++l) {
            KZeqLink* link = geometry->GetLink(l);
            if (!link) continue;
            KZeqXMatrix matrix;
            link->SetTransformMatrix(corrected(link->GetTransformMatrix(matrix)));
            link->SetTransformLinkMatrix(corrected(link->GetTransformLinkMatrix(matrix)));
        }
    });
}
