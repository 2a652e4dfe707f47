/*
 * Moves a caller's copy of a geometry's points the way its blend shapes and skin links would, and
 * supplies the meshes and node placements that static writers use around that. Deform runs the
 * shape step and then the link step over the same array, so links act on points that are already
 * blended. Both steps map entries to control points through an optional index array, which the
 * link step inverts once with EntriesByPoint. Link transforms need the link nodes' global
 * matrices, which come from a KZeqStaticPlacement that caches one matrix per node for as long as
 * it lives. KZeqWrittenMeshes triangulates a node's geometry on demand through Triangulated, keeps
 * each result per node and destroys it at the end.
 */
#include "formats/geometry/deform/kzeqdeformation.h"

#include <vector>

#include "content/kzeqgeometry.h"
#include "content/kzeqgeometryconverter.h"
#include "content/kzeqlink.h"
#include "content/kzeqmesh.h"
#include "content/kzeqnurb.h"
#include "content/kzeqpatch.h"
#include "content/kzeqshape.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqsdkmanager.h"

namespace zeqsdk_400 {

namespace {

// The entries of an array grouped by the control point they follow, so that
// one link pair reaches all of them; without a map entry k is point k.
class EntriesByPoint {
public:
    // Builds a counting sort of entries by point: mStart[k] to mStart[k + 1] brackets point k's
    // entries in mEntries, in rising entry order. Example with pointCount 3 and map {2, 0, 2}: the
    // counts give mStart {0, 1, 0, 2} and the running sums {0, 1, 1, 3}, so point 0 holds entry 1,
    // point 1 holds none, and point 2 holds entries 0 and 2. Map values outside 0 to pointCount -
    // 1 land in no bucket.
    EntriesByPoint(int pointCount, int count, const int* controlPoints) : mCount(count), mMap(controlPoints) {
        // Without a map no table is built, and ForEach then treats k itself as the entry.
        if (!mMap) return;
        mStart.assign(static_cast<std::size_t>(pointCount) + 1, 0);
        for (int e = 0; e < count; ++e)
            if (InRange(mMap[e], pointCount)) ++mStart[static_cast<std::size_t>(mMap[e]) + 1];
        for (std::size_t k = 1; k < mStart.size(); ++k) mStart[k] += mStart[k - 1];
        mEntries.resize(static_cast<std::size_t>(mStart.back()));
        // next[k] is the first free slot of point k's bucket, and it moves on as each entry is
        // placed.
        std::vector<int> next(mStart.begin(), mStart.end() - 1);
        for (int e = 0; e < count; ++e)
            if (InRange(mMap[e], pointCount)) mEntries[static_cast<std::size_t>(next[mMap[e]]++)] = e;
    }

    // Calls visit(entry) for every entry following point k.
    template <class Visit>
    void ForEach(int k, Visit&& visit) const {
        if (!mMap) {
            // Callers check k against the point count first, so this only drops points past the
            // end of the array.
            if (k < mCount) visit(k);
            return;
        }
        for (int i = mStart[static_cast<std::size_t>(k)]; i < mStart[static_cast<std::size_t>(k) + 1]; ++i)
            visit(mEntries[static_cast<std::size_t>(i)]);
    }

    static bool InRange(int k, int count) { return k >= 0 && k < count; }

private:
    int mCount;
    const int* mMap;
    // Holds pointCount + 1 running totals, and stays empty when there is no map.
    std::vector<int> mStart;
    std::vector<int> mEntries;
};

// Binding space to current space of one link's points.
KZeqXMatrix VertexTransform(KZeqLink& link, const KZeqXMatrix& global, bool additive,
                            KZeqStaticPlacement& placement) {
    // referenceCurrent starts as the geometry node's global matrix from the writer. Only the
    // additive mode with an associate model swaps both reference matrices for the associate
    // model's.
    KZeqXMatrix referenceInit, referenceCurrent = global, linkInit;
    link.GetTransformMatrix(referenceInit);
    if (additive && link.GetAssociateModel()) {
        link.GetTransformAssociateModelMatrix(referenceInit);
        referenceCurrent = placement.GlobalPosition(*link.GetAssociateModel());
    }
    link.GetTransformLinkMatrix(linkInit);
    const KZeqXMatrix linkCurrent = placement.GlobalPosition(*link.GetLink());
    // Geometry at binding -> link space at binding; link space now -> geometry now.
    const KZeqXMatrix relativeInit = linkInit.Inverse() * referenceInit;
    const KZeqXMatrix relativeCurrent = referenceCurrent.Inverse() * linkCurrent;
    // Applied to a point, relativeInit takes it into the link's space at binding, and
    // relativeCurrent then brings it back relative to the reference now. A link that has not moved
    // since binding, with an unchanged reference, gives linkInit^-1 x referenceInit undone
    // exactly, which is the identity.
    return relativeCurrent * relativeInit;
}

// Only x, y and z are written, so the caller's fourth component stays as it was, whatever the
// computed vector holds there.
void SetXYZ(KZeqVector4& point, const KZeqVector4& value) {
    point[0] = value[0], point[1] = value[1], point[2] = value[2];
}

}  // namespace

void KZeqDeformation::ComputeShapeDeformation(KZeqGeometry* geometry, KZeqVector4* points, int count,
                                              const int* controlPoints) {
    // Null geometry, null points or a non-positive count leave the array untouched.
    if (!geometry || !points || count <= 0) return;
    const int n = geometry->GetControlPointsCount();
    const KZeqVector4* base = geometry->GetControlPoints();
    // Differences against the geometry's own points, never the partly blended ones.
    std::vector<KZeqVector4> offsets(static_cast<std::size_t>(count));
    bool moved = false;
    for (int s = 0; s < geometry->GetShapeCount(); ++s) {
        KZeqShape* shape = geometry->GetShape(s);
        const double weight = geometry->GetDefaultShape(s);
        // A missing shape, a zero weight or a shape shorter than the geometry contributes nothing.
        if (!shape || weight == 0.0 || shape->GetControlPointsCount() < n) continue;
        const KZeqVector4* target = shape->GetControlPoints();
        for (int e = 0; e < count; ++e) {
            const int k = controlPoints ? controlPoints[e] : e;
            // Entries mapped outside the geometry get no offset from this shape.
            if (!EntriesByPoint::InRange(k, n)) continue;
            // The default take's weight is used as it is: with weight 0.5, base x 1 and target x
            // 3, the entry's x offset grows by 1.
            for (int axis = 0; axis < 3; ++axis) offsets[e][axis] += (target[k][axis] - base[k][axis]) * weight;
        }
        moved = true;
    }
    // When no shape contributed, the points are not touched at all.
    if (!moved) return;
    for (int e = 0; e < count; ++e)
        for (int axis = 0; axis < 3; ++axis) points[e][axis] += offsets[e][axis];
}

void KZeqDeformation::ComputeLinkDeformation(const KZeqXMatrix& global, KZeqGeometry* geometry, KZeqVector4* points,
                                             int count, const int* controlPoints, KZeqStaticPlacement* placement) {
    // Without links, geometry, points or entries nothing moves.
    if (!geometry || !points || count <= 0 || geometry->GetLinkCount() == 0) return;
    // Without the writer's, one for this geometry alone.
    KZeqStaticPlacement own;
    // own lives only for this call, so without a placement each link node's global matrix is
    // evaluated afresh on every call.
    if (!placement) placement = &own;
    const int n = geometry->GetControlPointsCount();
    // The mode is read from the first link only and then applied to every link.
    const KZeqLink::ELinkMode mode = geometry->GetLink(0)->GetLinkMode();
    const bool additive = mode == KZeqLink::eADDITIVE;
    // Built once, so that each (link, index) pair reaches its entries directly instead of scanning
    // all of them.
    const EntriesByPoint entries(n, count, controlPoints);
    // Modes other than additive sum the weighted transforms of the entry as given.
    std::vector<KZeqVector4> sums(additive ? 0 : static_cast<std::size_t>(count));
    // weights[e] is the total weight that reached entry e, and it stays 0 for entries that no pair
    // reaches.
    std::vector<double> weights(additive ? 0 : static_cast<std::size_t>(count), 0.0);
    for (int l = 0; l < geometry->GetLinkCount(); ++l) {
        KZeqLink* link = geometry->GetLink(l);
        // A link without its link node is skipped.
        if (!link || !link->GetLink()) continue;
        // Computed once per link and shared by all of that link's pairs.
        const KZeqXMatrix transform = VertexTransform(*link, global, additive, *placement);
        const int* indices = link->GetControlPointIndices();
        const double* linkWeights = link->GetControlPointWeights();
        for (int i = 0; i < link->GetControlPointIndicesCount(); ++i) {
            const int k = indices[i];
            const double w = linkWeights[i];
            // Pairs of weight zero, or with an index outside the geometry, count for nothing.
            if (w == 0.0 || !EntriesByPoint::InRange(k, n)) continue;
            if (additive) {
                // Each pair applies w x transform + (1 - w) x identity after those before it.
                KZeqXMatrix step = transform;
                MatrixScale(step, w);
                // With w 0.25 the step is 0.25 x transform + 0.75 x identity. Points are
                // overwritten at once, so the order of links and pairs changes the result.
                MatrixAddToDiagonal(step, 1.0 - w);
                entries.ForEach(k, [&](int e) { SetXYZ(points[e], step.MultT(points[e])); });
            } else {
                entries.ForEach(k, [&](int e) {
                    // Every pair reads the entry as given, because in these modes points are
                    // written only after the loop.
                    sums[e] += transform.MultT(points[e]) * w;
                    weights[e] += w;
                });
            }
        }
    }
    // Additive mode has already written its result into points.
    if (additive) return;
    for (int e = 0; e < count; ++e) {
        const double w = weights[e];
        // Entries that no pair reached stay as given.
        if (w == 0.0) continue;
        KZeqVector4 p = sums[e];
        // Normalize example: two pairs of weight 0.2 each give sum / 0.4, which is the average of
        // the two transformed points.
        if (mode == KZeqLink::eNORMALIZE) p /= w;
        // Total-one example: a single pair of weight 0.6 that moves the point by 10 in x gives 0.6
        // (p + 10) + 0.4 p = p + 6. Any mode other than these two writes the weighted sum
        // unchanged.
        if (mode == KZeqLink::eTOTAL1) p += points[e] * (1.0 - w);
        SetXYZ(points[e], p);
    }
}

// Shape offsets are added first, so the link step transforms the blended points.
void KZeqDeformation::Deform(const KZeqXMatrix& global, KZeqGeometry* geometry, KZeqVector4* points, int count,
                             const int* controlPoints, KZeqStaticPlacement* placement) {
    if (!geometry) return;
    if (geometry->GetShapeCount() > 0) ComputeShapeDeformation(geometry, points, count, controlPoints);
    if (geometry->GetLinkCount() > 0) ComputeLinkDeformation(global, geometry, points, count, controlPoints, placement);
}

KZeqMesh* KZeqDeformation::Triangulated(KZeqSdkManager& manager, KZeqNode& node) {
    KZeqGeometry* geometry = node.GetGeometry();
    if (!geometry) return nullptr;
    KZeqGeometryConverter* converter = manager.CreateKZeqGeometryConverter();
    if (!converter) return nullptr;
    KZeqMesh* made = nullptr;
    // A node with a mesh is triangulated as a mesh even when it also has a patch or NURBS;
    // otherwise the patch is tried before the NURBS.
    if (KZeqMesh* mesh = node.GetMesh())
        made = converter->TriangulateMesh(mesh);
    else if (KZeqPatch* patch = node.GetPatch())
        made = converter->TriangulatePatch(patch);
    else if (KZeqNurb* nurb = node.GetNurb())
        made = converter->TriangulateNurb(nurb);
    // The converter is destroyed whether or not triangulation worked, and the mesh it made
    // outlives it.
    manager.DestroyKZeqGeometryConverter(converter);
    // Only shape indices present in both the new mesh and the geometry receive the node's default
    // weight.
    for (int s = 0; made && s < made->GetShapeCount() && s < geometry->GetShapeCount(); ++s)
        made->SetDefaultShape(s, geometry->GetDefaultShape(s));
    return made;
}

KZeqWrittenMeshes::KZeqWrittenMeshes(KZeqSdkManager& manager, bool triangulateMeshes)
    : mManager(manager), mTriangulateMeshes(triangulateMeshes) {}

// Destroys every mesh this object made, through the manager that made them. Failed triangulations
// are stored as null and skipped here.
KZeqWrittenMeshes::~KZeqWrittenMeshes() {
    for (const auto& made : mMade)
        if (made.second) mManager.DestroyKZeqNodeAttribute(made.second);
}

KZeqMesh* KZeqWrittenMeshes::Of(KZeqNode& node) {
    KZeqMesh* own = node.GetMesh();
    // With triangulation off, a node's own mesh is written as it stands and nothing is cached.
    if (own && !mTriangulateMeshes) return own;
    // A node with no mesh, patch or NURBS has nothing to write.
    if (!own && !node.GetPatch() && !node.GetNurb()) return nullptr;
    const auto made = mMade.find(&node);
    // Cached results, null ones included, are reused, so a node is triangulated at most once. A
    // null entry falls back to the node's own mesh, which is null for patches and NURBS.
    if (made != mMade.end()) return made->second ? made->second : own;
    KZeqMesh* mesh = KZeqDeformation::Triangulated(mManager, node);
    mMade.emplace(&node, mesh);
    // A mesh that cannot be triangulated is written as it is.
    return mesh ? mesh : own;
}

KZeqXMatrix KZeqDeformation::GetLocalPosition(KZeqNode* node) {
    // A null node gives a default-constructed matrix.
    if (!node) return KZeqXMatrix();
    KZeqVector4 t, r, s;
    return KZeqXMatrix(node->GetDefaultT(t), node->GetDefaultR(r), node->GetDefaultS(s));
}

KZeqXMatrix KZeqDeformation::GetGlobalPosition(KZeqNode* node) {
    if (!node) return KZeqXMatrix();
    // A fresh placement is made on each call, so nothing is cached between calls and every
    // ancestor is evaluated again.
    KZeqStaticPlacement placement;
    return placement.GlobalPosition(*node);
}

void KZeqDeformation::MatrixScale(KZeqXMatrix& matrix, double factor) {
    // Every entry is scaled, translation entries included.
    for (auto& row : matrix.mData)
        for (double& value : row) value *= factor;
}

void KZeqDeformation::MatrixAddToDiagonal(KZeqXMatrix& matrix, double value) {
    for (int i = 0; i < 4; ++i) matrix.mData[i][i] += value;
}

void KZeqDeformation::MatrixAdd(KZeqXMatrix& matrix, const KZeqXMatrix& other) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrix.mData[i][j] += other.mData[i][j];
}

// ---- Static placement ---------------------------------------------------------------------------

KZeqXMatrix KZeqStaticPlacement::Of(KZeqNode& node) {
    // Nodes that need the full transform are placed by mFull's global matrix times the node's
    // geometric transform, and no pivot-set matrix is read for them.
    if (mFull.FullTransformUp(node)) return mFull.Global(node) * node.EvaluateGeometricTransform();
    // The pivot sets' matrices of the node's whole tree once, then each node's as computed.
    KZeqNode* root =
        KZeqComputeDown(mRoots, node, [](KZeqNode& at, KZeqNode* const* parent) { return parent ? *parent : &at; });
    // insert succeeds only the first time a root is seen, so each tree's pivot-set matrices are
    // computed once per placement.
    if (mComputed.insert(root).second) root->GetGlobalMatrix(KZeqNode::eSOURCE_SET, true);
    KZeqXMatrix global(node.GetGlobalMatrix(KZeqNode::eSOURCE_SET, false));
    // The fourth column is reset to (0, 0, 0, 1), which drops whatever the first three rows held
    // in it.
    for (int i = 0; i < 4; ++i) global.mData[i][3] = i == 3 ? 1.0 : 0.0;
    return global;
}

// The returned reference points into mPositions. unordered_map elements keep their address across
// later inserts, so the reference stays valid while this placement lives.
const KZeqXMatrix& KZeqStaticPlacement::GlobalPosition(KZeqNode& node) {
    // From the top down, the parent's applied last.
    return KZeqComputeDown(mPositions, node, [](KZeqNode& at, const KZeqXMatrix* parent) {
        // Each node's matrix is its parent's cached one times its own local matrix, so every
        // ancestor is evaluated once, however many descendants ask.
        return (parent ? *parent : KZeqXMatrix()) * KZeqDeformation::GetLocalPosition(&at);
    });
}

}  // namespace zeqsdk_400
