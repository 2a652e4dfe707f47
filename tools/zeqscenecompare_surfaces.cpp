// Comparer row: NURBS surfaces, patches, skin links and shapes of the nodes
// of both trees, and no deformer left in either scene.

#include <cmath>
#include <vector>

#include "content/kzeqlink.h"
#include "content/kzeqnurb.h"
#include "content/kzeqpatch.h"
#include "content/kzeqshape.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;

namespace zeqcompare {

namespace {

// Every number of a node's surface, links and shapes in one list (link matrices went
// through a product and its inverse: compared to 1e-9), and the names in another.
void Collect(KZeqNode& node, std::vector<double>& values, std::string& names) {
    // A node without geometry adds nothing, so its lists stay empty and compare equal to another
    // node without geometry.
    KZeqGeometry* geometry = node.GetGeometry();
    if (!geometry) return;
    // Uses a fold expression to append each argument, converted to double, in the order given.
    auto add = [&](auto... list) { (values.push_back(static_cast<double>(list)), ...); };
    // Copies count elements from the pointer. A null array adds nothing instead of count values.
    auto addAll = [&](const auto* from, int count) {
        if (from) values.insert(values.end(), from, from + count);
    };
    // The count is written before the points, so two containers whose points would concatenate to
    // the same values still differ. Each point adds four values.
    auto addPoints = [&](KZeqLayerContainer& container) {
        add(container.GetControlPointsCount());
        for (int i = 0; i < container.GetControlPointsCount(); ++i) addAll(&container.GetControlPoints()[i][0], 4);
    };
    if (KZeqNurb* n = node.GetNurb()) {
        add(n->GetUOrder(), n->GetVOrder(), n->GetUCount(), n->GetVCount(), n->GetNurbUType(), n->GetNurbVType(),
            n->GetUStep(), n->GetVStep(), n->GetSurfaceMode());
        addAll(n->GetUKnotVector(), n->GetUKnotCount()), addAll(n->GetVKnotVector(), n->GetVKnotCount());
        // Multiplicity arrays are read with UCount and VCount as their lengths.
        addAll(n->GetUMultiplicityVector(), n->GetUCount()), addAll(n->GetVMultiplicityVector(), n->GetVCount());
    }
    if (KZeqPatch* p = node.GetPatch())
        add(p->GetPatchUType(), p->GetPatchVType(), p->GetUCount(), p->GetVCount(), p->GetUStep(), p->GetVStep(),
            p->GetSurfaceMode(), p->GetUClosed(), p->GetVClosed(), p->GetUCappedBottom(), p->GetUCappedTop(),
            p->GetVCappedBottom(), p->GetVCappedTop());
    // The geometry's own control points are collected only for NURBS and patches, but every shape
    // below still adds its points.
    if (node.GetNurb() || node.GetPatch()) addPoints(*geometry);
    add(geometry->GetLinkCount(), geometry->GetShapeCount());
    for (int l = 0; l < geometry->GetLinkCount(); ++l) {
        KZeqLink& link = *geometry->GetLink(l);
        // Each link adds the names of its link node and associate model, with "-" for a missing
        // one, then "ID=data|".
        for (KZeqNode* named : {link.GetLink(), link.GetAssociateModel()}) names += named ? named->GetName() : "-";
        names += (link.GetUserDataID() + "=" + link.GetUserData() + "|").Buffer();
        add(link.GetLinkMode(), link.GetControlPointIndicesCount());
        addAll(link.GetControlPointIndices(), link.GetControlPointIndicesCount());
        addAll(link.GetControlPointWeights(), link.GetControlPointIndicesCount());
        // m[3] stays default-constructed when there is no associate model, so every link still
        // adds 64 matrix values.
        KZeqXMatrix m[4];
        link.GetTransformMatrix(m[0]), link.GetTransformLinkMatrix(m[1]), link.GetTransformParentMatrix(m[2]);
        if (link.GetAssociateModel()) link.GetTransformAssociateModelMatrix(m[3]);
        for (const KZeqXMatrix& matrix : m) addAll(&matrix.mData[0][0], 16);
    }
    for (int s = 0; s < geometry->GetShapeCount(); ++s)
        names += std::string(geometry->GetShapeName(s)) + "|", addPoints(*geometry->GetShape(s));
}

}  // namespace

void CompareSurfacesLinksAndShapes(KZeqScene& expected, KZeqScene& actual, ZeqDiff& diff) {
    // Both scenes must be free of deformers, so the sum of their counts must be zero.
    diff.Check("deformers", 0, expected.GetDeformerCount() + actual.GetDeformerCount());
    // Walks pairs of nodes depth-first, by position. Children beyond the shorter child list are
    // never visited.
    std::vector<std::pair<KZeqNode*, KZeqNode*>> pending{{expected.GetRootNode(), actual.GetRootNode()}};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        std::vector<double> x, y;
        std::string p, q;
        Collect(*a, x, p), Collect(*b, y, q);
        const std::string path = std::string(a->GetName()) + ".geometry";
        diff.Check(path + ".names", KString(p.c_str()), KString(q.c_str()));
        diff.Check(path + ".numbers", x.size(), y.size());
        // Values within 1e-9 of each other are skipped, while a NaN fails the <= test and is
        // reported. The path is the value's index in the flattened list.
        for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
            if (!(std::fabs(x[i] - y[i]) <= 1e-9)) diff.Check(path + "[" + std::to_string(i) + "]", x[i], y[i]);
        // Pushing the children from last to first makes child 0 come off the stack first.
        for (int i = std::min(a->GetChildCount(), b->GetChildCount()); i-- > 0;)
            pending.emplace_back(a->GetChild(i), b->GetChild(i));
    }
}

}  // namespace zeqcompare
