// Pivots, offsets, pre- and post-rotation of host transforms, as static values of one pivot set.
#include <cmath>
#include <string>

#include "base/kgemath.h"
#include "plugin/export/zeqtuloexport.h"
#include "plugin/zeqtuloutility.h"
#include "tfnanimcurve.h"
#include "tfntransform.h"

using namespace zeqsdk_400;

namespace {

KZeqVector4 Vector(const TPoint& p, double w = 1.0) { return KZeqVector4(p.x, p.y, p.z, w); }
KZeqVector4 Vector(const TVector& v) { return KZeqVector4(v.x, v.y, v.z, 1.0); }

// Whether the plug's curve gives it another value than now at a key or halfway between two.
bool KeyedToOtherValues(const TPlug& plug) {
    TStatus status;
    const TFnAnimCurve curve(plug, &status);
    if (!status || curve.numKeys() == 0) return false;
    const double now = curve.evaluate(TAnimControl::currentTime());
    const auto differs = [now](double value) { return std::fabs(value - now) > 1e-9 * std::fmax(1.0, std::fabs(now)); };
    for (unsigned k = 0; k < curve.numKeys(); ++k) {
        const double t = curve.time(k).as(TTime::kSeconds);
        if (differs(curve.value(k))) return true;
        if (k + 1 < curve.numKeys()) {
            const double half = (t + curve.time(k + 1).as(TTime::kSeconds)) / 2;
            if (differs(curve.evaluate(TTime(half, TTime::kSeconds)))) return true;
        }
    }
    return false;
}

// The pivot attributes a curve moves, which the file holds at their values now: "rotateAxisX,
// jointOrientZ"; empty when none.
std::string KeyedPivotAttributes(const TFnTransform& transform) {
    static const char* const kBases[] = {"rotateAxis", "jointOrient", "rotatePivot",
                                         "rotatePivotTranslation", "scalePivot", "scalePivotTranslation"};
    std::string names;
    for (const char* base : kBases)
        for (const char* axis : {"X", "Y", "Z"}) {
            const std::string name = std::string(base) + axis;
            TStatus status;
            const TPlug plug = transform.findPlug(TString(name.c_str()), &status);
            if (status && !plug.isNull() && KeyedToOtherValues(plug)) names += (names.empty() ? "" : ", ") + name;
        }
    return names;
}

}  // namespace

// The post-rotation undoes the rotate axis: the Euler XYZ angles of its inverse, which are not the
// negated angles once two axes turn.
void ZeqTuloExport::ExportPivots(ZeqTuloNode& node, KZeqNode::EPivotSet set) {
    const TDagPath* path = node.GetDagPath();
    if (!path) return;
    const TFnTransform transform(path->transform());

    TPoint orient;
    ZeqTuloUtility::GetJointOrient(transform, orient);
    node.SetPreRotation(set, Vector(orient));

    TPoint axis;
    ZeqTuloUtility::GetRotateAxis(transform, axis);
    KgeRMatrix rotation = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    KmXYZtoR(rotation, axis.x, axis.y, axis.z);
    KmRi(rotation, rotation);
    KgeRVector post;
    // The general extraction: the X-first one takes a turn within a tenth of a degree of a quarter
    // turn about Y for the quarter turn itself.
    KmRtoVord(post, rotation, 0);
    node.SetPostRotation(set, KZeqVector4(post[0], post[1], post[2], 1.0));

    node.SetRotationPivot(set, Vector(transform.rotatePivot(TSpace::kTransform)));
    node.SetRotationOffset(set, Vector(transform.rotatePivotTranslation(TSpace::kTransform)));
    node.SetScalingPivot(set, Vector(transform.scalePivot(TSpace::kTransform)));
    node.SetScalingOffset(set, Vector(transform.scalePivotTranslation(TSpace::kTransform)));
    node.SetPivotState(set, KZeqNode::ePIVOT_STATE_ACTIVE);
    node.GetLimits().SetRotationLimitActive(true);

    const std::string keyed = KeyedPivotAttributes(transform);
    if (!keyed.empty())
        SayWarning(std::string(node.GetNameWithoutNameSpacePrefix().Buffer()) + ": keyed " + keyed +
             ": the file holds each at its value at the current time, at every time.");
}
