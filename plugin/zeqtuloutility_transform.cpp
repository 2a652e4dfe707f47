// Transform access: rotate-axis and joint-orient triples, rotation order, animation tests, the
// first node of a type on the dependency graph, the local transform as a Zeq matrix, the up axis.
#include <cstring>

#include "base/kzeqmatrix.h"
#include "plugin/zeqtulohelpers.h"
#include "plugin/zeqtuloutility.h"
#include "tfnanimcurve.h"
#include "tfnattribute.h"
#include "tglobal.h"

using namespace zeqsdk_400;

namespace {

// Host rotate-axis and joint-orient plugs hold radians; the member getters and setters turn them
// to and from degrees, e.g. a plug holding 1.5707963 reads back as 90.
const double kRadiansToDegrees = 57.29577951308232;
const double kDegreesToRadians = 0.017453292519943295;

// Three plug names per triple, indexed 0 to 2 for x, y and z, as the helpers below expect.
const TString kRotateAxis[3] = {"rotateAxisX", "rotateAxisY", "rotateAxisZ"};
const TString kJointOrient[3] = {"jointOrientX", "jointOrientY", "jointOrientZ"};
// The nine channels IsAnimated checks, in the order translate, rotate, scale.
const char* const kTransformChannels[9] = {"translateX", "translateY", "translateZ", "rotateX", "rotateY",
                                           "rotateZ",    "scaleX",     "scaleY",     "scaleZ"};

// A plug is animated when a curve with keys drives it; any host failure means it is not.
bool Keyed(const TPlug& plug) {
    TStatus status;
    TFnAnimCurve curve(plug, &status);
    return status && curve.numKeys() != 0;
}

// Two passes over the same three plugs: all are zeroed before any gets its new value, times
// factor. A plug the host cannot find is skipped in both passes. With p = (90, 0, 0) and
// kDegreesToRadians, X becomes about 1.5708 and Y and Z stay 0.
void ZeroThenSet(const TFnTransform& t, const TString* names, const TPoint& p, double factor) {
    TStatus status;
    for (int i = 0; i < 3; ++i) {
        TPlug plug = t.findPlug(names[i], &status);
        if (status) plug.setValue(0);
    }
    for (unsigned i = 0; i < 3; ++i) {
        TPlug plug = t.findPlug(names[i], &status);
        if (status) plug.setValue(p[i] * factor);
    }
}

}  // namespace

// Starts p from the origin, so a plug the host cannot find leaves its component 0; no unit
// conversion is made.
void GetAttributeVector(const TFnTransform& t, const TString* names, TPoint& p) {
    p = TPoint::origin;
    TStatus status;
    for (unsigned i = 0; i < 3; ++i) {
        TPlug plug = t.findPlug(names[i], &status);
        if (status) plug.getValue(p[i], TDGContext::fsNormal);
    }
}

// Unlike ZeroThenSet, this makes no zeroing pass and writes p unconverted.
void SetAttributeVector(const TFnTransform& t, const TString* names, const TPoint& p) {
    TStatus status;
    for (unsigned i = 0; i < 3; ++i) {
        TPlug plug = t.findPlug(names[i], &status);
        if (status) plug.setValue(p[i]);
    }
}

// The Tulo variants exchange the plugs' own values, with no degree conversion, over the same name
// tables as the member functions.
void GetTuloRotateAxis(const TFnTransform& t, TPoint& p) { GetAttributeVector(t, kRotateAxis, p); }
void SetTuloRotateAxis(const TFnTransform& t, const TPoint& p) { SetAttributeVector(t, kRotateAxis, p); }
void GetTuloJointOrient(const TFnTransform& t, TPoint& p) { GetAttributeVector(t, kJointOrient, p); }
void SetTuloJointOrient(const TFnTransform& t, const TPoint& p) { SetAttributeVector(t, kJointOrient, p); }

// Reads the raw triple, then scales all three components from radians to degrees.
void ZeqTuloUtility::GetRotateAxis(const TFnTransform& t, TPoint& p) {
    GetAttributeVector(t, kRotateAxis, p);
    p = p * kRadiansToDegrees;
}

void ZeqTuloUtility::GetJointOrient(const TFnTransform& t, TPoint& p) {
    GetAttributeVector(t, kJointOrient, p);
    p = p * kRadiansToDegrees;
}

// Degrees in, radians written, after the zeroing pass.
void ZeqTuloUtility::SetRotateAxis(const TFnTransform& t, const TPoint& p) { ZeroThenSet(t, kRotateAxis, p, kDegreesToRadians); }

// Row two is the image of +Y, which is +Z, so the file's -Y forward becomes -Z.
const double (&ZeqTuloUtility::LightAxes())[4][4] {
    static const double axes[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    return axes;
}

// Row one sends +X to -Z, the host's forward axis; Y stays put.
const double (&ZeqTuloUtility::CameraAxes())[4][4] {
    static const double axes[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    return axes;
}

// An empty answer, including one from a command that fails, counts as Y up.
bool ZeqTuloUtility::HostIsZUp() {
    TStringArray axis;
    TGlobal::executeCommand("upAxis -q -axis", axis, false, false);
    return axis.length() > 0 && std::strcmp(axis[0].asChar(), "z") == 0;
}

// The same values as LightAxes: +Y goes to +Z and +Z to -Y.
const double (&ZeqTuloUtility::ZUpAxes())[4][4] {
    static const double axes[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    return axes;
}

void ZeqTuloUtility::SetJointOrient(const TFnTransform& t, const TPoint& p) {
    ZeroThenSet(t, kJointOrient, p, kDegreesToRadians);
}

// Shifts host orders down by one: host 1 gives 0 and 6 gives 5, but host 0, or any code above 6,
// also gives 0.
int ZeqTuloUtility::GetRotationOrder(const TFnTransform& t) {
    const int order = t.rotationOrder();
    return order >= 1 && order <= 6 ? order - 1 : 0;
}

// All nine plugs are looked up first, then tested in order; the first keyed channel that was found
// answers true.
bool ZeqTuloUtility::IsAnimated(TFnTransform& t) {
    TStatus status[9];
    TPlug plugs[9];
    for (int i = 0; i < 9; ++i) plugs[i] = t.findPlug(kTransformChannels[i], &status[i]);
    for (int i = 0; i < 9; ++i)
        if (status[i] && Keyed(plugs[i])) return true;
    return false;
}

bool IsTransformAnimated(TFnTransform& t) { return ZeqTuloUtility::IsAnimated(t); }

// Any failure to count the node's attributes answers false; attributes that are not class 2, or
// are neither numeric nor enum, are skipped.
bool ZeqTuloUtility::IsUserPropertiesAnimated(TFnTransform& t) {
    TStatus status;
    const unsigned count = t.attributeCount(&status);
    if (!status) return false;
    for (unsigned i = 0; i < count; ++i) {
        TObject attribute = t.attribute(i);
        // Numbers and enums: the attributes the export writes as user properties.
        const bool value = attribute.apiType() == TFn::kNumericAttribute || attribute.apiType() == TFn::kEnumAttribute;
        if (t.attributeClass(attribute) != 2 || !value) continue;
        TPlug plug = t.findPlug(attribute, &status);
        if (status && Keyed(plug)) return true;
    }
    return false;
}

// A null start answers false. The do-while tests the iterator's first node before advancing, so
// start itself can be the match; found may be null when only the answer is wanted.
bool ZeqTuloUtility::GetDependencyOfThisType(TObject* start, unsigned int type, TObject* found,
                                             TItDependencyGraph::Direction direction, TFn::Type filter) {
    if (!start) return false;
    TStatus status;
    TItDependencyGraph it(*start, filter, direction, TItDependencyGraph::kBreadthFirst, TItDependencyGraph::kPlugLevel,
                          &status);
    if (!status) return false;
    do {
        TObject node = it.thisNode();
        if (node.hasFn(static_cast<int>(type))) {
            if (found) *found = node;
            return true;
        }
    } while (it.next());
    return false;
}

// A null name is compared as ""; found receives the first node of the type even when its name
// differs.
bool ZeqTuloUtility::GetDependencyOfThisTypeAndName(TObject* start, unsigned int type, const char* name,
                                                    TObject* found, TItDependencyGraph::Direction direction,
                                                    TFn::Type filter) {
    TObject node;
    if (!GetDependencyOfThisType(start, type, &node, direction, filter)) return false;
    if (found) *found = node;
    return TFnDependencyNode(node).name() == (name ? name : "");
}

// Reads scale, rotation quaternion and translation in transform space and composes them with
// SetTQS; w is 1 in the translation and scale vectors. A failing host call is only reported
// through DebugCheckStatus.
void ZeqTuloUtility::GetTFnTransformNode(TFnTransform& t, KZeqMatrix& m) {
    double scale[3] = {1, 1, 1};
    TStatus status = t.getScale(scale);
    DebugCheckStatus(status, nullptr);
    double x = 0, y = 0, z = 0, w = 1;
    status = t.getRotationQuaternion(x, y, z, w, TSpace::kTransform);
    DebugCheckStatus(status, nullptr);
    TVector translation = t.translation(TSpace::kTransform, &status);
    DebugCheckStatus(status, nullptr);
    KZeqXMatrix matrix;
    matrix.SetTQS(KZeqVector4(translation.x, translation.y, translation.z, 1.0), KZeqQuaternion(x, y, z, w),
                  KZeqVector4(scale[0], scale[1], scale[2], 1.0));
    m = matrix;
}

// Splits m into rotation, translation and scale and writes them in that order; a failing call is
// reported and the remaining parts are still written.
void ZeqTuloUtility::SetTFnTransformNode(TFnTransform& t, KZeqMatrix& m) {
    KZeqXMatrix matrix(m);
    const KZeqQuaternion q = matrix.GetQ();
    const KZeqVector4 translation = matrix.GetT();
    const KZeqVector4 scaling = matrix.GetS();
    TStatus status = t.setRotationQuaternion(q[0], q[1], q[2], q[3], TSpace::kTransform);
    DebugCheckStatus(status, nullptr);
    status = t.setTranslation(TVector(translation[0], translation[1], translation[2]), TSpace::kTransform);
    DebugCheckStatus(status, nullptr);
    const double scale[3] = {scaling[0], scaling[1], scaling[2]};
    status = t.setScale(scale);
    DebugCheckStatus(status, nullptr);
}

void ZeqTuloUtility::MatrixConvertCameraInterest(KZeqNode&, KZeqNode&) {}

// Copies the host matrix row by row, from m.matrix[i][j] into to[i][j]; always true.
bool ConvertMatrixTuloToZEQ(const TTransformationMatrix& from, double (*to)[4]) {
    const TMatrix m = from.asMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) to[i][j] = m.matrix[i][j];
    return true;
}

// The target's rotation order is set to XYZ before the matrix is assigned; always true.
bool ConvertMatrixZEQToTulo(double (*from)[4], TTransformationMatrix& to) {
    const TMatrix m(from);
    to.reorderRotation(TTransformationMatrix::kXYZ);
    to = m;
    return true;
}
