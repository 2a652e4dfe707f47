/*
 * Exports the scene's skeleton as an ASF file and leaves the built KZeqAsfScene in the options for
 * the AMC writer. Before anything is built, WriteMotion checks the names, the depth and the length
 * of the names as written. It then builds the skeleton at the first frame and checks its depth
 * again with dummy bones and that its values are finite, and only then writes it. Shared helpers
 * give both Acclaim writers' options and measure a tree's depth without recursion.
 */
#include "formats/motion/asf/kzeqwriteracclaimasf.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/kzeqmatrix.h"
#include "formats/motion/asf/kzeqasfscene.h"
#include "formats/motion/asf/kzeqfileacclaimasf.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"

namespace zeqsdk_400 {

KStreamOptions* KZeqAcclaimWriteOptions() {
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    options->SetOption(KStreamOptionsMotion::eTranslation, KStreamOptionsMotion::eOff);
    options->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    options->SetOption(KStreamOptionsMotion::eExportRequireSingleRootNode, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eExportFrameRate, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eExportFrameRange, KStreamOptionsMotion::eOff);
    return options;
}

// Uses an explicit stack, so a tree of any depth is measured without deep recursion. For example,
// a root whose child has one child gives 2.
int KZeqAcclaimTreeHeight(KZeqNode* root) {
    int height = 0;
    std::vector<std::pair<KZeqNode*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        height = std::max(height, depth);
        for (int i = 0; i < node->GetChildCount(); ++i) pending.emplace_back(node->GetChild(i), depth + 1);
    }
    return height;
}

KZeqWriterAcclaimAsf::KZeqWriterAcclaimAsf(KZeqSdkManager& manager) : KZeqMotionFileWriter(manager) {}

KZeqWriterAcclaimAsf::~KZeqWriterAcclaimAsf() = default;

KStreamOptions* KZeqWriterAcclaimAsf::GetWriteOptions() { return KZeqAcclaimWriteOptions(); }

bool KZeqWriterAcclaimAsf::WriteMotion(KZeqScene& scene, KStreamOptionsMotion& options) {
    KZeqNode* root = FindSkeletonRoot(scene);
    if (!root) return RefuseWithoutRoot(eFileNotCreated, "Scene must have a single root node.", scene);
    KStreamOptionsMotion* motion = &options;
    KString message = "Spaces are not allowed in ASF node names:";
    if (!CheckSpaceInNodeNameRecursive(root, message)) return RefuseNames(*motion, message, kBlanks);
    // The ASF and AMC readers part words at ',', '(' and ')' too: such a name would read as two.
    KString marks = "',', '(' and ')' are not allowed in ASF node names:";
    if (!CheckNodeNamesWithout(root, ",()", marks)) return RefuseNames(*motion, marks, "',', '(' or ')'");
    // The search covers every node below the top, so a joint named "root" anywhere below it is
    // refused.
    if (root->FindChild("root", true)) {
        const char* const onlyRoot = "Model name \"root\" is only allowed for the ASF root node. Give the joint "
                                     "another name (KZeqNode::SetName).";
        motion->MessageCallback(1, "Error", onlyRoot, "Ok", nullptr, nullptr, 0);
        return Refuse(eUnidentifiedError, onlyRoot);
    }
    // Every walk of the skeleton below recurses: a tree deeper than a file may be is refused first.
    const int nodes = KZeqAcclaimTreeHeight(root);
    if (nodes > KZeqAsfScene::kMaxDepth) return RefuseTooDeep(nodes);
    // BoneNames gives the names as they will be written; a name too long to write refuses the
    // file.
    const KZeqWrittenNames names = KZeqAsfScene::BoneNames(*root);
    if (names.FindTooLong()) return Refuse(eUnidentifiedError, names.TooLongText("ASF").Buffer());
    const bool withTranslation = motion->GetOption(KStreamOptionsMotion::eTranslation) == KStreamOptionsMotion::eOn;
    KZeqVector4 scaling(1.0, 1.0, 1.0, 1.0);
    // From global position, the root's parent's scale in the default take goes into the built
    // skeleton.
    if (motion->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition) == KStreamOptionsMotion::eOn &&
        root->GetParent())
        scaling = root->GetParent()->GetGlobalFromDefaultTake().GetS();

    KZeqAsfScene* asf = new KZeqAsfScene;
    // A joint with a full transform is built as the first frame places it.
    asf->ZEQToASF(root, withTranslation, scaling, motion->GetStart());
    // The bones the file holds below its root: the dummies carrying offsets count as the reader counts them.
    const int height = asf->GetRoot()->GetHeight();
    KZeqNonFinite nonFinite;
    // CheckBones runs only when the depth is in range; nonFinite then tells which refusal applies.
    if (height > KZeqAsfScene::kMaxDepth || !CheckBones(*asf, motion->GetStart(), nonFinite)) {
        // The bindings are cleared before the skeleton is destroyed.
        asf->ClearCurveNodes();
        asf->Destroy();
        return nonFinite.Found() ? RefuseNonFinite(nonFinite, *motion, "ASF") : RefuseTooDeep(height);
    }
    // Renames are reported only once the file is going to be written.
    AddMessageLines(names.GetRenames());
    motion->ProgressCallback(nullptr, "Writing ASF node hierarchy", 0.0f);
    const bool written = mFile->Write(asf);
    // The bones' curve nodes belong to this scene: the AMC writer binds them again.
    asf->ClearCurveNodes();
    if (!written) {
        asf->Destroy();
        return WriteFailed();
    }
    // The built skeleton is stored only after a successful write.
    motion->SetASFScene(asf, true);
    return true;
}

bool KZeqWriterAcclaimAsf::RefuseTooDeep(int height) {
    const KString text = KString("Skeleton hierarchy too deep: ") + height +
                         " bones below the file's root on the longest way down (with the dummy bones that carry "
                         "offsets), where ASF files are read with at most " + KZeqAsfScene::kMaxDepth +
                         "; write the skeleton from a joint further down (KZeqNode::SetSelected).";
    return Refuse(eUnidentifiedError, text.Buffer());
}

// Walks the bones with an explicit stack. Each bone is checked as its own node, else as the node
// passed down from the bone above, else as its first child's node. The seven values are the
// direction, the length and the axis.
bool KZeqWriterAcclaimAsf::CheckBones(KZeqAsfScene& asf, KTime time, KZeqNonFinite& nonFinite) {
    // A dummy bone stands for the node of the bone below it.
    std::vector<std::pair<const KZeqAsfNode*, const KZeqNode*>> pending{{asf.GetRoot(), nullptr}};
    while (!pending.empty()) {
        const auto [bone, above] = pending.back();
        pending.pop_back();
        const KZeqNode* node = bone->mNode ? bone->mNode : above;
        if (!node && bone->GetChildCount() > 0) node = bone->GetChild(0)->mNode;
        const double values[7] = {bone->mDirection[0], bone->mDirection[1], bone->mDirection[2], bone->mLength,
                                  bone->mAxis[0],      bone->mAxis[1],      bone->mAxis[2]};
        if (node && !nonFinite.Check(*node, time, values, 7)) return false;
        // Children are given the node found here, so the bones below a dummy report under it.
        for (int i = 0; i < bone->GetChildCount(); ++i) pending.emplace_back(bone->GetChild(i), node);
    }
    return true;
}

}  // namespace zeqsdk_400
