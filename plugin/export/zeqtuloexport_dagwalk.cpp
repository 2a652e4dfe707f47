// The first walk over the host DAG: every exportable path is classified by the table of node kinds
// and handed to its builder, which makes one unattached node. FindObject finds the shape a mesh or
// NURBS builder reads and, with the bind-pose option on, looks at the deformers upstream of it.
#include "plugin/export/zeqtuloexport.h"

#include <vector>

#include "plugin/zeqtulodialogs.h"
#include "plugin/zeqtuloprogressmeter.h"
#include "plugin/zeqtulouserparams.h"
#include "plugin/zeqtuloutility.h"
#include "tfndagnode.h"
#include "tfndeformer.h"
#include "tglobal.h"
#include "tplug.h"

using namespace zeqsdk_400;


// Rows are tested in order, and the first row whose type (or second type, when non-zero) the path
// answers wins. So order matters: the mesh and NURBS rows come before the transform row, which
// takes any remaining path whose node is a transform. A row with no builder, as for blend shapes,
// still ends the search and leaves the path unexported. The last field marks the rows whose nodes
// inherit as joints.
const ZeqTuloExport::NodeKindRow ZeqTuloExport::smNodeKinds[] = {
    {TFn::kMesh, 0, &ZeqTuloExport::BuildMeshGeometry, false},
    {TFn::kNurbsSurface, TFn::kNurbsSurfaceOther, &ZeqTuloExport::ExportGeometryNurb, false},
    {TFn::kClusterHandle, 0, &ZeqTuloExport::BuildNullGeometry, false},
    {TFn::kJoint, 0, &ZeqTuloExport::BuildJointGeometry, true},
    {TFn::kBlendShape, 0, nullptr, false},
    {TFn::kLight, 0, &ZeqTuloExport::BuildLightGeometry, false},
    {TFn::kCamera, 0, &ZeqTuloExport::BuildUnreservedCamera, false},
    {TFn::kLookAt, 0, &ZeqTuloExport::BuildLookAtGeometry, false},
    {TFn::kLocator, 0, &ZeqTuloExport::BuildNullGeometry, false},
    {TFn::kTransform, 0, &ZeqTuloExport::BuildTaggedTransform, false},
};
// Derived from the table's size, so adding a row needs no other change.
const int ZeqTuloExport::smNodeKindCount = static_cast<int>(sizeof(smNodeKinds) / sizeof(smNodeKinds[0]));

// Only paths that answer the transform type reach the node-kind table.
bool ZeqTuloExport::IsExportable(TDagPath& path, TFnDagNode&) { return path.hasFn(TFn::kTransform); }

namespace {

// What TDagPath::hasFn answers for the path ending at `end`, asked of the node and its direct shape
// children once: the rows are tested without walking the path again for each.
class PathTypes {
public:
    // Shape children are collected only when the end node is a transform; for any other node, Has
    // asks the node alone.
    explicit PathTypes(const TObject& end) : mEnd(end) {
        if (!end.hasFn(TFn::kTransform)) return;
        TFnDagNode fn(end);
        for (unsigned i = 0, n = fn.childCount(); i < n; ++i) {
            TObject child = fn.child(i);
            if (child.hasFn(TFn::kShape)) mShapes.push_back(child);
        }
    }
    // Example: for a transform whose child is a mesh shape, Has(kMesh) is false on the transform
    // but true on the child, so the mesh row matches the transform's path.
    bool Has(int type) const {
        if (mEnd.hasFn(type)) return true;
        for (const TObject& shape : mShapes)
            if (shape.hasFn(type)) return true;
        return false;
    }

private:
    TObject mEnd;
    std::vector<TObject> mShapes;
};

}  // namespace

// Visits each path of the given traversal and type filter. An error in reading a path or in making
// its function set is printed and that path is skipped, so the walk itself reports success once
// the iterator is built. Each node a builder returns has its name shown on the progress meter.
TStatus ZeqTuloExport::BuildGeometry(TItDag::TraversalType traversal, TFn::Type filter) {
    TStatus status;
    TItDag it(traversal, filter, &status);
    if (!status) {
        status.perror("TItDag constructor");
        return status;
    }
    TDagPath path;
    for (; !it.isDone(); it.next()) {
        status = it.getPath(path);
        if (!status) {
            status.perror("TItDag::getPath");
            continue;
        }
        // With a selection set, only the selected paths are built; with none, every path of the
        // traversal is.
        if (mSelection && !mSelection->hasItem(path, TObject::kNullObj)) continue;
        TFnDagNode fn(path, &status);
        if (!status) {
            status.perror("TFnDagNode constructor");
            continue;
        }
        if (!IsExportable(path, fn)) continue;
        // The node's types and its shapes' types are gathered once per path and reused for every
        // row.
        const PathTypes types(path.node());
        ZeqTuloNode* node = nullptr;
        bool joint = false;
        for (int i = 0; i < smNodeKindCount; ++i) {
            const NodeKindRow& row = smNodeKinds[i];
            // A zero second type means the row has only one type.
            if (!types.Has(row.mType) && !(row.mOtherType && types.Has(row.mOtherType))) continue;
            if (row.mBuilder) node = (this->*row.mBuilder)(path, fn);
            joint = row.mJoint;
            // A joint carrying a mesh answers the mesh row first, but the mesh builder cannot read
            // a joint's mesh: the joint row keeps the joint in the scene.
            if (!node && row.mType == TFn::kMesh && path.apiType() == TFn::kJoint) {
                node = BuildJointGeometry(path, fn);
                joint = true;
            }
            // The first matching row ends the search even when its builder gives no node, so a
            // later row never gets a second try at the path.
            break;
        }
        // Paths that match no row, or whose builder declines, are left out of the scene.
        if (!node) continue;
        ZeqTuloProgressMeter::Activate(node->GetName());
        // Joints inherit as eINHERIT_Rrs and every other node as eINHERIT_RSrs; the flag comes
        // from the matching row or from the joint fallback above.
        node->SetTransformationInheritType(joint ? eINHERIT_Rrs : eINHERIT_RSrs);
    }
    return TStatus::kSuccess;
}

// Cameras that IsHostViewCamera reports are not exported; every other camera goes to the camera
// builder.
ZeqTuloNode* ZeqTuloExport::BuildUnreservedCamera(TDagPath& path, TFnDagNode& node) {
    if (IsHostViewCamera(path)) return nullptr;
    return BuildCameraGeometry(path, node);
}

// Only a path of length one that is a camera, and whose node name the utility reports as reserved,
// counts.
bool ZeqTuloExport::IsHostViewCamera(const TDagPath& path) {
    return path.length() == 1 && path.hasFn(TFn::kCamera) &&
           ZeqTuloUtility::IsCameraNameReserved(TFnDependencyNode(path.node()).name().asChar());
}

// The id read by FMGetQuorbelID picks the outcome. Ids 0 and 1 make a null node, except for a node
// named "groundPlane_transform", which is skipped. Ids 2 through 5 make a plain node that is
// registered against its path and then given joint data. Any other value, negative ones included,
// exports nothing.
ZeqTuloNode* ZeqTuloExport::BuildTaggedTransform(TDagPath& path, TFnDagNode& node) {
    TObject object = path.node();
    const int id = FMGetQuorbelID(object);
    if (id == 0 || id == 1) {
        if (node.name() == "groundPlane_transform") return nullptr;
        return BuildNullGeometry(path, node);
    }
    if (id < 2 || id > 5) return nullptr;
    ZeqTuloNode* made = mSdkManager.CreateZeqTuloNode(node.name().asChar(), &path);
    // If the manager makes no node, nothing is registered.
    if (!made) return nullptr;
    RegisterNode(made, path);
    WriteNodeJoint(made);
    return made;
}

namespace {

// Serves both as the dialog title and as the prefix of the first log line of each warning.
const char kWarningTitle[] = "ZEQ Export Warning";
// kS1 joins the lines of a dialog message, and kS2 sets off its paragraphs.
const char kS1[] = "\\n";
const char kS2[] = "\\n\\n";

// Without a log file the line is dropped; the warning may still reach a dialog.
void Log(ZeqLogFile* log, const KString& line) {
    if (log) *log += line.Buffer();
}

void ShowWarning(const KString& message) {
    ZeqTuloConfirmDialog dialog;
    dialog.Title(kWarningTitle);
    dialog.Message(message);
    dialog.Button(0, "Ok");
    dialog.Pop();
}

// Reads the user option at each call; no value is kept here.
bool ShowUI() { return ZeqTuloUserParams::Instance()->GetBoolParam(ZeqTuloUserParams::kExportShowUI); }

// "setAttr "<plug>" <value>" as the host's script takes it.
TString SetAttrCommand(const TString& plug, int value) {
    TString command("setAttr \"");
    command += plug;
    command += "\" ";
    // Example: plug "smooth1.divisions" with value 0 gives setAttr "smooth1.divisions" 0.
    command += value;
    return command;
}

// Joins commands with "; " so that one executeCommand runs them all: appending A to an empty
// string gives "A", and then appending B gives "A; B".
void AppendCommand(TString& commands, const TString& command) {
    if (commands.length() > 0) commands += "; ";
    commands += command;
}

}  // namespace

// Picks the shape to read: for a transform with children, its child at index; for a node whose
// parent transform has more than one child, the node itself; otherwise nothing is found and false
// is returned. With the bind-pose option on, it then looks for deformers upstream of the path's
// first child. Every later outcome returns true, and a failure leaves inputShape and inputGeometry
// as far as they got. restoreCommand collects commands that undo temporary scene changes.
bool FindObject(ZeqLogFile* log, TDagPath& path, TFnDagNode& node, TStatus& status, int index, TObject& shape,
                TObject& inputShape, TObject& inputGeometry, TString& restoreCommand, bool& wrapWarningShown) {
    (void)node;
    bool found = false;
    status = TStatus::kSuccess;
    if (path.apiType() == TFn::kTransform && path.childCount() > 0) {
        shape = path.child(static_cast<unsigned>(index));
        found = true;
    } else {
        TDagPath parent = path;
        if (parent.pop(1) && parent.apiType() == TFn::kTransform && parent.childCount() > 1) {
            shape = path.node();
            found = true;
        }
    }
    // inputShape starts as the shape itself and is replaced only when a skin cluster's input
    // geometry is found.
    inputShape = shape;
    if (!found) return false;
    // With bind pose off, only the shape is found and no deformer is looked at.
    if (!ZeqTuloUserParams::Instance()->GetBoolParam(ZeqTuloUserParams::kExportBindPose)) return true;

    TFnDagNode shapeFn(shape);
    TPlug visibility;
    status = ZeqTuloUtility::FindPlug(&path, visibility, "visibility");

    // Deformer searches start from the path's first child, whatever index chose the shape.
    TObject start = path.child(0);
    TObject deformer;
    // A wrap-deformed shape is logged and exported as found: the skin lookup below is not reached,
    // so inputShape stays the shape and inputGeometry is not set.
    if (ZeqTuloUtility::GetDependencyOfThisType(&start, TFn::kWrap, &deformer, TItDependencyGraph::kUpstream,
                                                TFn::kInvalid)) {
        KString warning("A Wrap deformer has been detected on the following object: ");
        warning += ZeqTuloUtility::MakeItReadable(KString(shapeFn.fullPathName().asChar()));
        KString line(kWarningTitle);
        line += ": ";
        line += warning;
        Log(log, line);
        Log(log, KString());
        // The dialog shows only while the caller's flag is unset; later wraps are still logged.
        if (ShowUI() && !wrapWarningShown) {
            wrapWarningShown = true;
            KString message = warning;
            message += kS2;
            message += "The object will be exported without the deforming influences.";
            message += kS2;
            message += "NOTE: This dialog will not popup anymore for subsequent identical errors\\n(the other messages "
                       "can be found in the log file)";
            ShowWarning(message);
        }
        return true;
    }

    TObject skin;
    // Without an upstream skin cluster, or when its function set cannot be made, the shape is
    // exported as found.
    if (!ZeqTuloUtility::GetDependencyOfThisType(&start, TFn::kSkinCluster, &skin, TItDependencyGraph::kUpstream,
                                                 TFn::kInvalid))
        return true;
    TFnSkinCluster skinFn(skin, &status);
    if (!status) return true;

    TObject facet;
    // A smooth-facet operator is looked for downstream of the skin first, then upstream.
    if (ZeqTuloUtility::GetDependencyOfThisType(&skin, TFn::kSmoothFacet, &facet, TItDependencyGraph::kDownstream,
                                                TFn::kInvalid) ||
        ZeqTuloUtility::GetDependencyOfThisType(&skin, TFn::kSmoothFacet, &facet, TItDependencyGraph::kUpstream,
                                                TFn::kInvalid)) {
        static const char* const kLines[] = {
            "The plugin has detected a polygonSmoothFacet operator and a skinCluster.",
            "This combination of operators is not supported by the plugin. The 'divisions' ",
            "attribute is reset to 0 while exporting.",
        };
        KString first(kWarningTitle);
        first += ": ";
        first += kLines[0];
        Log(log, first);
        Log(log, KString(kLines[1]));
        Log(log, KString(kLines[2]));
        Log(log, KString());
        if (ShowUI()) {
            KString message(kLines[0]);
            message += kS1;
            message += kLines[1];
            message += kS1;
            message += kLines[2];
            message += kS2;
            ShowWarning(message);
        }
        TString divisions(TFnDependencyNode(facet).name());
        divisions += ".divisions";
        TString query("getAttr \"");
        query += divisions;
        query += "\"";
        int former = 0;
        status = TGlobal::executeCommand(query, former, false, false);
        // Without the former value there is nothing to give back: the operator is left alone.
        if (status) {
            status = TGlobal::executeCommand(SetAttrCommand(divisions, 0), false, false);
            // The undo command is recorded only if divisions was actually set to 0, and
            // ShapeRead's destructor runs it. Example: a former value of 2 appends setAttr
            // "<facet>.divisions" 2.
            if (status) AppendCommand(restoreCommand, SetAttrCommand(divisions, former));
        }
    }

    TPlug input = skinFn.findPlug("input", &status);
    if (!status) return true;
    // The value of the first child of input[0] is read into inputGeometry.
    input.elementByLogicalIndex(0).child(0).getValue(inputGeometry, TDGContext::fsNormal);

    TFnGeometryFilter filter(skin, &status);
    if (!status) return true;
    TObjectArray inputs;
    status = filter.getInputGeometry(inputs);
    if (!status) return true;
    // When the skin's geometry filter reports input geometry, its first entry becomes inputShape.
    if (inputs.length() > 0) inputShape = inputs[0];

    // A skinned shape is exported with its transform's visibility: the builders read it from the
    // transform (SkinnedVisibility) instead of writing it onto the shape, so the host keeps its own.
    return true;
}

// An upstream blend shape's envelope is set to 0 before FindObject runs, so the shape is read
// without the blend, and the former envelope is kept for the destructor. FindObject's results are
// held in members for the object's lifetime.
ShapeRead::ShapeRead(ZeqLogFile* log, TDagPath& path, TFnDagNode& node, bool& wrapWarningShown) {
    TObject start = path.child(0);
    if (ZeqTuloUtility::GetDependencyOfThisType(&start, TFn::kBlendShape, &mDeformer, TItDependencyGraph::kUpstream,
                                                TFn::kInvalid)) {
        TStatus status;
        TFnBlendShapeDeformer blend(mDeformer, &status);
        if (status) {
            mEnvelope = blend.envelope();
            // Only a successful set marks the envelope for restoring.
            mEnvelopeChanged = static_cast<bool>(blend.setEnvelope(0.0f));
        }
    }
    mFound = FindObject(log, path, node, mStatus, 0, mShape, mInputShape, mInputGeometry, mRestoreCommand,
                        wrapWarningShown);
}

// Undoes what the constructor changed: the commands FindObject recorded run first, then the blend
// envelope is set back if it was changed.
ShapeRead::~ShapeRead() {
    if (mRestoreCommand.length() > 0) TGlobal::executeCommand(mRestoreCommand, false, false);
    if (mEnvelopeChanged) TFnBlendShapeDeformer(mDeformer).setEnvelope(mEnvelope);
}
