// Skin clusters and their bind poses: one link per deformed geometry and influence with the
// influence's weights, the geometry's bind matrix and the influence's bind-pose matrix; one bind
// pose per skin cluster with the geometries, the influences and their ancestors, kept only when
// it holds entries and nothing contradicted it. A missing bind pose is asked about once per node.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/kzeqmatrix.h"
#include "content/kzeqgeometry.h"
#include "content/kzeqlink.h"
#include "content/kzeqnurb.h"
#include "plugin/export/zeqtuloexport.h"
#include "plugin/export/zeqtuloexport_binding.h"
#include "plugin/export/zeqtuloexport_tables.h"
#include "plugin/export/zeqtuloexportnodeindex.h"
#include "plugin/zeqtulodialogs.h"
#include "plugin/zeqtulohelpers.h"
#include "plugin/zeqtuloprogressmeter.h"
#include "plugin/zeqtulouserparams.h"
#include "plugin/zeqtuloutility.h"
#include "scene/kzeqpose.h"
#include "scene/kzeqscene.h"
#include "tfncomponent.h"
#include "tfndeformer.h"
#include "tfnmesh.h"
#include "tfnnurbssurface.h"
#include "tdagpath.h"
#include "tglobal.h"
#include "titdependencygraph.h"

using namespace zeqsdk_400;

namespace {

// Title of the log lines and dialogs that only inform; the question in PromptForFallbackMatrix
// uses kQuestionTitle instead.
const char kWarningTitle[] = "ZEQ Export Warning";
const char kQuestionTitle[] = "ZEQ Export Question";
const char kConflictText[] = "Unable to export bind poses because of conflicting data on these elements : ";
// Shared start of the log line and of the question: the question adds a line break, the readable
// path and kUseCurrent, while the log line puts the path directly after it.
const char kNoBindPose[] = "Could not retrieve bind pose for object : ";
const char kUseCurrent[] =
    "\\n\\nUse the current transform instead?\\n\\n(If you answer No, no bind poses in the hierarchy containing the "
    "object will be exported)";
// Compared as the host's single-precision weights: a weight of 0.001 is left out.
const float kWeightThreshold = 0.001f;

bool BoolParam(unsigned int index) { return ZeqTuloUserParams::Instance()->GetBoolParam(index); }

// The node sets of the driver key 32-bit values: a pointer is folded into its key and its value
// tells it apart from another whose key is the same.
unsigned int KeyOf(const void* pointer) {
    // XORs the high 32 bits of the address onto the low ones and keeps 32 bits; with 32-bit
    // pointers the shift yields zero, so the key is the address itself.
    const auto value = reinterpret_cast<std::uintptr_t>(pointer);
    return static_cast<unsigned int>(value ^ (static_cast<std::uint64_t>(value) >> 32));
}

// Finds one entry with the pointer's key, then scans both ways from it while the key stays the
// same, comparing stored values with the pointer, so two pointers that fold to one key stay apart.
// Equal keys are found only where they sit next to the entry Get returned; an unknown key gives
// false at once.
bool Holds(const KSet& set, const void* pointer) {
    int index = -1;
    const unsigned int key = KeyOf(pointer);
    set.Get(key, &index);
    if (index < 0) return false;
    const auto value = reinterpret_cast<kReference>(pointer);
    for (int i = index; i >= 0; --i) {
        unsigned int k = 0;
        const kReference v = set.GetFromIndex(i, &k);
        if (k != key) break;
        if (v == value) return true;
    }
    for (int i = index + 1; i < set.GetCount(); ++i) {
        unsigned int k = 0;
        const kReference v = set.GetFromIndex(i, &k);
        if (k != key) break;
        if (v == value) return true;
    }
    return false;
}

// Adds only what Holds does not find, so a node appears once however often it is inserted; the
// checks on mFallbackPromptedNodes keep each node to at most one prompt.
void Insert(KSet& set, const void* pointer) {
    if (!Holds(set, pointer)) set.Add(KeyOf(pointer), reinterpret_cast<kReference>(pointer));
}

// Substring test anywhere in the name, so "arm__Post_" and "x__Pre_y" both match; a null node
// never does.
bool Contains(const KZeqNode* node, const char* text) { return node && std::strstr(node->GetName(), text); }

// Base's name followed by the suffix and nothing more: with base "arm" and suffix "__Pre_",
// "arm__Pre_" matches, while "arm__Pre_2" and "leg__Pre_" do not.
bool NamedAfter(const KZeqNode* node, const KZeqNode* base, const char* suffix) {
    if (!node || !base) return false;
    const std::size_t length = std::strlen(base->GetName());
    return std::strncmp(node->GetName(), base->GetName(), length) == 0 &&
           std::strcmp(node->GetName() + length, suffix) == 0;
}

// A x B with A applied first (row vectors).
KZeqXMatrix Then(const KZeqMatrix& a, const KZeqMatrix& b) { return KZeqXMatrix(b) * KZeqXMatrix(a); }

// The pure rotation a pivot node carries.
KZeqXMatrix PivotRotation(KZeqNode* pivot) {
    KZeqVector4 rotation;
    pivot->GetDefaultR(rotation);
    return KZeqXMatrix(KZeqVector4(0, 0, 0, 1), rotation, KZeqVector4(1, 1, 1, 1));
}

// matrix without the rotation of the node's "__Post_" first child, when it has one.
void WithoutPostRotation(KZeqNode* node, KZeqMatrix& matrix) {
    KZeqNode* first = node->GetChildCount(false) > 0 ? node->GetChild(0) : nullptr;
    // Applies the inverse of the post node's rotation before matrix, so the pose entry reads as if
    // the post child did not turn. Only the first child is checked, and only its name decides.
    if (Contains(first, "__Post_")) matrix = Then(PivotRotation(first).Inverse(), matrix);
}

// The skin cluster's bind matrix of its geometry; the identity unless the host gives 16 values.
KZeqMatrix GeometryMatrix(const TFnSkinCluster& skin) {
    KZeqMatrix matrix;
    TStatus status;
    const TPlug plug = skin.findPlug("geomMatrix", &status);
    DebugCheckStatus(status, nullptr);
    if (!status || plug.isNull()) return matrix;
    // Reads the plug through a getAttr command on its plug.info() name; the reply is a flat array
    // of doubles.
    TString command("getAttr ");
    command += plug.info();
    TDoubleArray values;
    status = TGlobal::executeCommand(command, values, false, false);
    DebugCheckStatus(status, nullptr);
    // A failed command or a reply of fewer than 16 values leaves the matrix as constructed.
    if (status) ZeqMatrixFromReply(values, matrix);
    return matrix;
}

// The node's world matrix in the host as it stands: the bind matrix where the host keeps none.
KZeqMatrix CurrentWorld(ZeqTuloNode* node) {
    KZeqMatrix matrix;
    const TDagPath* path = node ? node->GetDagPath() : nullptr;
    TStatus status;
    // Without a path, or when the host fails, the matrix stays as constructed rather than holding
    // a partial copy.
    const TMatrix world = path ? path->inclusiveMatrix(&status) : TMatrix();
    if (path && status)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) matrix.mData[i][j] = world.matrix[i][j];
    return matrix;
}

// The control points the skin weights are asked for: all vertices of a mesh, or the CVs of a
// NURBS surface in the order of the Zeq attribute's control points. Null when there are none.
TObject PointsOf(const TObject& shape, ZeqTuloNode* node) {
    TStatus status;
    if (shape.hasFn(kHostNurbsSurface)) {
        KZeqNodeAttribute* attribute = node->GetNodeAttribute();
        // A NURBS shape whose node attribute is not a NURB gives a null component, which the
        // caller reads as having no points.
        if (!attribute || attribute->GetAttributeType() != KZeqNodeAttribute::eNURB) return TObject();
        const KZeqNurb* nurb = static_cast<KZeqNurb*>(attribute);
        TFnNurbsSurface surface(shape, &status);
        DebugCheckStatus(status, nullptr);
        TFnDoubleIndexedComponent cvs;
        TObject component = cvs.create(kHostSurfaceCVComponent, &status);
        DebugCheckStatus(status, nullptr);
        // Lists the pairs (u, v) with u below GetVCount and v below GetUCount, in this loop order:
        // counts of 4 and 3 give 12 CVs.
        for (int u = 0; u < nurb->GetVCount(); ++u)
            for (int v = 0; v < nurb->GetUCount(); ++v) cvs.addElement(u, v);
        return component;
    }
    if (shape.hasFn(kHostMesh)) {
        const TFnMesh mesh(shape, &status);
        TFnSingleIndexedComponent vertices;
        TObject component = vertices.create(kHostMeshVertexComponent, &status);
        DebugCheckStatus(status, nullptr);
        // Complete data over numVertices names vertices 0 to n-1, so the weights come back indexed
        // like the mesh's vertices.
        vertices.setCompleteData(mesh.numVertices());
        return component;
    }
    // Neither mesh nor NURBS surface: a null component, whose element count the caller reads as
    // zero.
    return TObject();
}

}  // namespace

bool ZeqMatrixFromReply(const TDoubleArray& reply, KZeqMatrix& matrix) {
    // Fewer than 16 values returns false and leaves the matrix untouched; otherwise value k lands
    // in row k / 4, column k % 4, so reply[6] goes to row 1, column 2.
    if (reply.length() < 16) return false;
    for (unsigned k = 0; k < 16; ++k) matrix.mData[k / 4][k % 4] = reply[k];
    return true;
}

void ZeqTuloExport::ExportSmoothBinding() {
    TStatus status;
    int count = 0;
    // The clusters are counted first for the "n of count" progress text; with none, the node index
    // is never built.
    for (TItDependencyNodes it(kHostSkinCluster, &status); !it.isDone(); it.next()) ++count;
    if (count == 0) return;
    // Cleared once, before the first cluster; from then on the per-cluster pass and the fallback
    // prompt set and clear it, and it decides whether each pose is kept.
    mBindPoseAborted = false;
    // The index gives the per-cluster pass fast path lookups for this root; it is released after
    // the last cluster.
    mNodeIndex = std::make_shared<ZeqTuloExportNodeIndex>(mRootNode);
    const bool makePoses = BoolParam(ZeqTuloUserParams::kExportBindPose);
    int number = 0;
    for (TItDependencyNodes it(kHostSkinCluster, &status); !it.isDone(); it.next()) {
        TObject skin = it.item();
        const TString name = TFnDependencyNode(skin).name();
        // With bind poses turned off no pose is made, and the per-cluster pass writes only links.
        KZeqPose* pose = makePoses ? mSdkManager.CreateKZeqPose(name.asChar(), true) : nullptr;
        ExportSmoothBinding(skin, ++number, count, pose);
        // The pose goes to the scene only when it has at least one entry and no abort; otherwise
        // it is destroyed here, so each pose made ends up either in the scene or freed.
        if (pose && pose->GetCount() > 0 && !mBindPoseAborted)
            mScene->AddPose(pose);
        else if (pose)
            mSdkManager.DestroyKZeqPose(pose);
        // Conflicts are reported and cleared after each cluster, so each cluster gets its own log
        // block and dialog.
        if (mBindPoseConflicts.GetCount() == 0) continue;

        // The conflicts in the set's order: their names, case-insensitively.
        KString text(kConflictText);
        text += "\\n\\n";
        KString title(kWarningTitle);
        title += ": ";
        // The log gets the title, one readable path per conflicting node, then an empty line.
        if (mLog) *mLog += title.Buffer();
        for (int i = 0; i < mBindPoseConflicts.GetCount(); ++i) {
            // Each value is the node pointer, stored as a kReference beside the name that
            // conflicted.
            auto* node = reinterpret_cast<ZeqTuloNode*>(mBindPoseConflicts.GetFromIndex(i));
            const KString path = ZeqTuloUtility::MakeReadablePath(node ? node->GetDagPath() : nullptr);
            text += "    ";
            text += path;
            text += "\\n";
            if (mLog) *mLog += path.Buffer();
        }
        if (mLog) *mLog += "";
        if (BoolParam(ZeqTuloUserParams::kExportShowUI)) {
            ZeqTuloConfirmDialog dialog;
            dialog.Title(kWarningTitle);
            dialog.Message(text);
            dialog.Button(0, "Ok");
            dialog.Pop();
        }
        mBindPoseConflicts.Clear();
    }
    mNodeIndex.reset();
}

void ZeqTuloExport::ExportSmoothBinding(TObject& skinCluster, int clusterNumber, int clusterCount, KZeqPose* bindPose) {
    TStatus status;
    // If the function set fails, the cluster gets no links and no pose entries.
    const TFnSkinCluster skin(skinCluster, &status);
    if (!status) return;
    const TString name = skin.name();
    const bool pivotNodes = BoolParam(ZeqTuloUserParams::kExportPivotToNull);
    TObjectArray shapes;
    skin.getOutputGeometry(shapes);
    TDagPathArray influences;
    const unsigned influenceCount = skin.influenceObjects(influences);

    // Output shapes are taken from last to first; a shape with no path or node, or whose node has
    // mMeshMismatch set, is skipped.
    for (int s = static_cast<int>(shapes.length()) - 1; s >= 0; --s) {
        TDagPath shapePath;
        if (!TDagPath::getAPathTo(shapes[static_cast<unsigned>(s)], shapePath)) continue;
        ZeqTuloNode* node = GetNodeWithThisChildren(mRootNode, &shapePath);
        if (!node || node->mMeshMismatch) continue;

        // The host's bind matrices are of the host's world; the file's nodes stand in its own.
        const KZeqMatrix geometryMatrix = InFileSpace(GeometryMatrix(skin));
        // The cluster's one geomMatrix is added under each shape node's name; a negative result
        // from Add aborts the pose and records the node for the conflict report.
        if (bindPose && !mBindPoseAborted && bindPose->Add(node->GetName(), geometryMatrix, false) < 0) {
            mBindPoseAborted = true;
            mBindPoseConflicts.Add(node->GetName(), reinterpret_cast<kReference>(node));
        }
        // Links go on geometry only.
        KZeqGeometry* geometry = GeometryAttribute(node);
        const TObject points = geometry ? PointsOf(shapes[static_cast<unsigned>(s)], node) : TObject();
        // With no geometry or no points, the shape gets no links, only a progress step.
        if (TFnComponent(points).elementCount() == 0) {
            ZeqTuloProgressMeter::Activate(node->GetName());
            continue;
        }
        const int pointCount = geometry->GetControlPointsCount();

        std::vector<KZeqLink*> links;
        std::vector<ZeqTuloNode*> posed;
        std::string leftOut;
        int leftOutCount = 0;
        bool allUnselected = true;
        for (unsigned i = 0; i < influenceCount; ++i) {
            char progress[96];
            std::snprintf(progress, sizeof progress, "%d of %d. Processing %u of %u", clusterNumber, clusterCount, i + 1,
                          influenceCount);
            ZeqTuloProgressMeter::Activate(progress);
            // The index is used only when it was built for the current root; otherwise the node is
            // found by walking from the root.
            ZeqTuloNode* influence = mNodeIndex && mNodeIndex->GetRoot() == mRootNode
                                         ? mNodeIndex->WithPath(&influences[i])
                                         : GetZeqNodeFromDagPath(mRootNode, &influences[i]);
            if (!influence) {
                // Missing influences are gathered as "a, b, c" for the warning after the loop.
                leftOut += (leftOutCount++ > 0 ? ", " : "") + std::string(influences[i].partialPathName().asChar());
                // Stays true only while a selection exists and lacks every missing influence; it
                // picks "not selected" over "not exported" in the warning.
                allUnselected = allUnselected && mSelection && !mSelection->hasItem(influences[i], TObject::kNullObj);
                continue;
            }
            TFloatArray weights;
            const unsigned index = skin.indexForInfluenceObject(influences[i]);
            // A failed or empty weight query makes no link for this influence.
            if (!skin.getWeights(shapePath, points, index, weights) || weights.length() == 0) continue;

            // The shape's links are kept so the pivot step below can repoint one.
            KZeqLink* link = mSdkManager.CreateKZeqLink();
            if (!link) continue;
            links.push_back(link);
            link->SetLinkMode(KZeqLink::eNORMALIZE);
            link->SetLink(influence);
            geometry->AddLink(link);
            // Weights as the host gives them; 0.001 and below are left out, and so are points the
            // geometry does not have.
            for (unsigned j = 0; j < weights.length(); ++j)
                if (weights[j] > kWeightThreshold && static_cast<int>(j) < pointCount)
                    link->AddControlPointIndex(static_cast<int>(j), static_cast<double>(weights[j]));

            KZeqMatrix bind;
            // The flag is set before asking. An influence already asked about is not asked again:
            // the flag is cleared and its current world matrix is used. On a first encounter, Yes
            // clears the flag and the current world is used, while No keeps the pose aborted and
            // bind becomes a default matrix.
            if (!ZeqTuloUtility::GetBindPoseMatrix(influence, bind)) {
                mBindPoseAborted = true;
                if (Holds(mFallbackPromptedNodes, influence)) {
                    mBindPoseAborted = false;
                } else {
                    Insert(mFallbackPromptedNodes, influence);
                    PromptForFallbackMatrix(influence->GetDagPath(), mBindPoseAborted, mLog.get());
                }
                bind = mBindPoseAborted ? KZeqMatrix() : CurrentWorld(influence);
            }
            // Converted after the fallback, so current-world matrices and host bind matrices end
            // up in the same space.
            bind = InFileSpace(bind);
            if (bindPose && !mBindPoseAborted) {
                // This changes bind in place, so the link written below gets the stripped matrix
                // too; with no pose, or after an abort, the link keeps the unstripped one.
                WithoutPostRotation(influence, bind);
                if (bindPose->Add(influence->GetName(), bind, false) < 0) {
                    mBindPoseConflicts.Add(influence->GetName(), reinterpret_cast<kReference>(influence));
                    mBindPoseAborted = true;
                } else if (std::find(posed.begin(), posed.end(), influence) == posed.end()) {
                    posed.push_back(influence);
                }
                // Ancestors are posed up to, but not including, the Zeq root or the export root.
                // Pivot nodes are left to the pivot step below, and nodes already prompted are
                // skipped so no one is asked twice.
                for (auto* above = static_cast<ZeqTuloNode*>(influence->GetParent());
                     above && !IsZeqRootNode(above) && above != mRootNode;
                     above = static_cast<ZeqTuloNode*>(above->GetParent())) {
                    if (Contains(above, "__Post_") || Contains(above, "__Pre_") || Holds(mFallbackPromptedNodes, above))
                        continue;
                    KZeqMatrix matrix;
                    if (!ZeqTuloUtility::GetBindPoseMatrix(above, matrix)) {
                        mBindPoseAborted = true;
                        Insert(mFallbackPromptedNodes, above);
                        PromptForFallbackMatrix(above->GetDagPath(), mBindPoseAborted, mLog.get());
                        if (!mBindPoseAborted) matrix = CurrentWorld(above);
                    }
                    // Once aborted, the remaining ancestors add nothing to the pose, though the
                    // walk goes on.
                    if (mBindPoseAborted) continue;
                    matrix = InFileSpace(matrix);
                    WithoutPostRotation(above, matrix);
                    if (bindPose->Add(above->GetName(), matrix, false) < 0) {
                        mBindPoseAborted = true;
                        mBindPoseConflicts.Add(above->GetName(), reinterpret_cast<kReference>(above));
                    } else if (std::find(posed.begin(), posed.end(), above) == posed.end()) {
                        posed.push_back(above);
                    }
                }
            }
            // The link's transform matrix is the geometry matrix, the same for every link of the
            // cluster.
            link->SetTransformLinkMatrix(KZeqXMatrix(bind));
            link->SetTransformMatrix(KZeqXMatrix(geometryMatrix));
        }

        // An influence without a node takes its weights with it: the rest no longer sum to 1.
        if (leftOutCount > 0)
            SayWarning(std::string(node->GetNameWithoutNameSpacePrefix().Buffer()) + ": " + std::to_string(leftOutCount) +
                       " of the " + std::to_string(influenceCount) + " influences of its skin " + name.asChar() +
                       (allUnselected ? " are not selected (" : " are not exported (") + leftOut +
                       "): their weights are not written.");

        // Pivot nodes take their place in the pose around the nodes posed.
        if (pivotNodes && bindPose) {
            // A node enters posed only after its own Add succeeded, and one the pose no longer
            // finds is passed over.
            for (ZeqTuloNode* posedNode : posed) {
                const int own = bindPose->Find(posedNode->GetName());
                if (own < 0) continue;
                KZeqNode* pre = posedNode->GetParent();
                if (NamedAfter(pre, posedNode, "__Pre_")) {
                    KZeqMatrix above;
                    // The pose matrix of the pre node's parent, or a default matrix when that
                    // parent is not in the pose.
                    const int at = pre->GetParent() ? bindPose->Find(pre->GetParent()->GetName()) : -1;
                    if (at >= 0) above = bindPose->GetMatrix(at);
                    // The posed node's pose matrix taken relative to that parent. Row 3 holds its
                    // translation, which the pre node takes with its own default rotation and unit
                    // scale before being put back under the parent's matrix.
                    const KZeqXMatrix relative = Then(bindPose->GetMatrix(own), KZeqXMatrix(above).Inverse());
                    const KZeqVector4 t = relative.GetRow(3);
                    KZeqVector4 rotation;
                    pre->GetDefaultR(rotation);
                    const KZeqXMatrix local(KZeqVector4(t[0], t[1], t[2], 1), rotation, KZeqVector4(1, 1, 1, 1));
                    bindPose->Add(pre->GetName(), Then(local, above), false);
                }
                KZeqNode* post = posedNode->GetChildCount(false) > 0 ? posedNode->GetChild(0) : nullptr;
                if (NamedAfter(post, posedNode, "__Post_")) {
                    const KZeqMatrix own_matrix = bindPose->GetMatrix(own);
                    // The post rotation R is applied before the owner's stripped matrix. Since
                    // that matrix was R inverse then M, the chain R, R inverse, M leaves the post
                    // node with the owner's unstripped world matrix M.
                    bindPose->Add(post->GetName(), Then(PivotRotation(post), own_matrix), false);
                    // The first link whose node has the posed node's name takes the pose's matrix
                    // and is dropped from the list, so a later posed node cannot repoint it; break
                    // follows the erase at once, so the iterator is not used again.
                    for (auto it = links.begin(); it != links.end(); ++it) {
                        if ((*it)->GetLink() && std::strcmp((*it)->GetLink()->GetName(), posedNode->GetName()) == 0) {
                            (*it)->SetTransformLinkMatrix(KZeqXMatrix(own_matrix));
                            links.erase(it);
                            break;
                        }
                    }
                }
            }
        }
        // One progress step per shape, after its links and pose entries.
        ZeqTuloProgressMeter::Activate(node->GetName());
    }
}

// Callers set aborted to true before calling, so the flag says whether to give up when no answer
// clears it.
void ZeqTuloExport::PromptForFallbackMatrix(TDagPath* path, bool& aborted, ZeqLogFile* log) {
    const KString readable = ZeqTuloUtility::MakeReadablePath(path);
    KString line(kWarningTitle);
    line += ": ";
    line += kNoBindPose;
    line += readable;
    if (BoolParam(ZeqTuloUserParams::kExportShowUI)) {
        KString question(kNoBindPose);
        question += "\\n";
        question += readable;
        question += kUseCurrent;
        ZeqTuloConfirmDialog dialog;
        dialog.Title(kQuestionTitle);
        dialog.Message(question);
        dialog.Button(0, "Yes");
        dialog.Button(1, "No");
        // Only button 0 (Yes) clears the flag; any other result leaves the pose aborted.
        if (dialog.Pop() == 0) aborted = false;
        if (log) {
            *log += line.Buffer();
            *log += aborted ? "User aborted the export of bind poses." : "Used the DAG node current transform.";
            *log += "";
        }
    } else if (log) {
        // Without the UI nothing is asked: aborted keeps the caller's value and the log records
        // that no bind poses will be exported for the hierarchy.
        line += "No bind poses in the hierarchy containing the object will be exported.";
        *log += line.Buffer();
        *log += "";
    }
}
