// Composing a transform into nodes' local values, defaults and keys alike.
#include "plugin/zeqtulocompose.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "base/kgemath.h"
#include "fcurve/kfcurve.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqtakenode.h"

using namespace zeqsdk_400;

namespace {

// The node's local matrix composed with the correction (the local one applied first).
KZeqXMatrix Corrected(const KZeqXMatrix& local, const KZeqXMatrix& correction) {
    KZeqXMatrix out;
    KmAA(out, correction, local);
    return out;
}

// The node's rotation order as the SDK's evaluation takes it: an Euler order of KmEulerAxis (a spheric
// rotation turns as XYZ).
int EulerOrder(const KZeqNode& node) {
    ERotationOrder order = eEULER_XYZ;
    node.GetRotationOrder(KZeqNode::eSOURCE_SET, order);
    return order > eEULER_XYZ && order <= eEULER_ZYX ? 2 * order : 0;
}

// The translation, angles in the order (about X, Y and Z) and scaling of m, the scaling with the
// signs of was (the node's own scaling) where they give a rotation: a scaling pivot scales about the
// same point only under the same scaling, which a mirror taken as all three axes negated is not.
// The angles by the general extraction, exact up to gimbal lock itself (the XYZ one takes a matrix
// within 1e-6 of the lock for one, which would move a node composed there by a tenth of a degree).
struct Parts {
    KZeqVector4 mT, mR, mS;
};
Parts Decompose(const KZeqXMatrix& m, const KZeqVector4& was, int order) {
    Parts parts{m.GetT(), m.GetR(), m.GetS()};
    KZeqVector4& s = parts.mS;
    if (s[0] == 0 || s[1] == 0 || s[2] == 0) return parts;
    // GetS negates all three axes of a mirror.
    const bool mirrors = s[0] < 0;
    bool odd = false;
    for (int i = 0; i < 3; ++i) odd = odd != (was[i] < 0);
    if (odd == mirrors)
        for (int i = 0; i < 3; ++i) s[i] = was[i] < 0 ? -std::fabs(s[i]) : std::fabs(s[i]);
    double r[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m.mData[i][j] / s[i];
    double sequence[3];
    KmRtoVord(sequence, r, order);
    for (int n = 0; n < 3; ++n) parts.mR[KmEulerAxis[3 * order + n]] = sequence[n];
    return parts;
}

// The current take's translation, rotation and scaling curves.
void TransformCurves(KZeqTakeNode& take, KFCurve* (&curves)[9]) {
    KFCurve* all[9] = {take.GetTranslationX(), take.GetTranslationY(), take.GetTranslationZ(),
                       take.GetEulerRotationX(), take.GetEulerRotationY(), take.GetEulerRotationZ(),
                       take.GetScaleX(), take.GetScaleY(), take.GetScaleZ()};
    std::copy(all, all + 9, curves);
}

double Part(const Parts& parts, int i) { return (i < 3 ? parts.mT : i < 6 ? parts.mR : parts.mS)[i % 3]; }

// The values of the nine curves: at time where a curve has keys (with a time), else its value; the
// neutral value for a curve missing.
void ValuesOf(KFCurve* const (&curves)[9], const KTime* time, double (&values)[9]) {
    for (int i = 0; i < 9; ++i) {
        KFCurve* curve = curves[i];
        if (!curve)
            values[i] = i < 6 ? 0.0 : 1.0;
        else
            values[i] = time && curve->KeyGetCount() > 0 ? curve->Evaluate(*time) : curve->GetValue();
    }
}

// Scaling, rotation in the order (angles about X, Y and Z) and translation as one matrix.
KZeqXMatrix OrderedMatrix(const KZeqVector4& t, const KZeqVector4& r, const KZeqVector4& s, int order) {
    KZeqXMatrix m;
    KmIJKtoR(m.mData, r[0], r[1], r[2], order);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.mData[i][j] *= s[i];
        m.mData[3][i] = t[i];
    }
    return m;
}

// The nine values as one matrix, the rotation in the order.
KZeqXMatrix ValuesMatrix(const double (&values)[9], int order) {
    return OrderedMatrix(KZeqVector4(values[0], values[1], values[2], 1), KZeqVector4(values[3], values[4], values[5], 1),
                         KZeqVector4(values[6], values[7], values[8], 1), order);
}

KZeqVector4 ScalingOf(const double (&values)[9]) { return KZeqVector4(values[6], values[7], values[8], 0); }

bool IsZero(const KZeqVector4& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::max(std::fabs(a), std::fabs(b))); }

// Whether the 3x3 block of m is a rotation times a uniform scale, and that scale.
bool Similarity(const KZeqXMatrix& m, double& scale) {
    double dot[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            dot[i][k] = 0;
            for (int j = 0; j < 3; ++j) dot[i][k] += m.mData[i][j] * m.mData[k][j];
        }
    scale = std::sqrt(dot[0][0]);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (!Near(dot[i][k], i == k ? dot[0][0] : 0.0)) return false;
    return true;
}

// p (a row) through the 3x3 block of m.
KZeqVector4 Through(const KZeqVector4& p, const double (&m)[4][4]) {
    KZeqVector4 out;
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j];
    return out;
}

// p scaled by s axis by axis, or divided by it (an axis of scale 0 as it is).
KZeqVector4 Scaled(const KZeqVector4& p, const KZeqVector4& s) { return KZeqVector4(p[0] * s[0], p[1] * s[1], p[2] * s[2], 0); }
KZeqVector4 Unscaled(const KZeqVector4& p, const KZeqVector4& s) {
    KZeqVector4 out;
    for (int i = 0; i < 3; ++i) out[i] = s[i] != 0 ? p[i] / s[i] : p[i];
    return out;
}

// How one group of three channels (translation, rotation or scaling; mFirst the first of the nine) of a
// node's transform composed with a matrix follows from the node's own: where the matrix keeps the
// group's channels apart (mApart), channel j is mFactor[j] times the group's channel mSource[j] plus
// mOffset[j], at every time, so its curve is that curve scaled and moved; else only key by key.
struct GroupMap {
    int mFirst = 0;
    bool mApart = false;
    int mSource[3] = {0, 1, 2};
    double mFactor[3] = {1, 1, 1};
    double mOffset[3] = {0, 0, 0};
};

// The translation goes through the 3x3 block of above and takes its translation: apart where each
// column holds one entry other than 0, its channels permuted and scaled (a scale, a quarter turn).
GroupMap TranslationMap(const KZeqXMatrix& above) {
    GroupMap map;
    map.mFirst = 0;
    map.mApart = true;
    bool taken[3] = {false, false, false};
    for (int j = 0; j < 3; ++j) {
        int source = -1;
        for (int i = 0; i < 3; ++i)
            if (above.mData[i][j] != 0) source = source < 0 ? i : 3;
        if (source < 0 || source > 2 || taken[source]) {
            map.mApart = false;
            return map;
        }
        taken[source] = true;
        map.mSource[j] = source;
        map.mFactor[j] = above.mData[source][j];
        map.mOffset[j] = above.mData[3][j];
    }
    return map;
}

double Determinant(const KZeqXMatrix& above) {
    const double(&m)[4][4] = above.mData;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Whether a curve plays 0 at every time.
bool AlwaysZero(KFCurve* curve) {
    if (!curve) return true;
    if (curve->KeyGetCount() == 0) return curve->GetValue() == 0;
    for (int k = 0; k < curve->KeyGetCount(); ++k)
        if (curve->KeyGetPtr(k)->GetValue() != 0 || curve->KeyGetLeftDerivative(k) != 0 ||
            curve->KeyGetRightDerivative(k) != 0)
            return false;
    return true;
}

// Where n stands in the order's sequence of axes (the first turns the point first).
int Position(int order, int axis) {
    for (int n = 0; n < 3; ++n)
        if (KmEulerAxis[3 * order + n] == axis) return n;
    return 0;
}

// The angles under above, whose 3x3 block is a uniform scale times a turn Q (no mirror); the node's
// order turns the point about its axes one after the other. Where Q is none, they stay as they are.
// Where Q turns about one axis, that axis's angle takes Q's where no angle after it in the order
// turns; where one angle alone turns after it, Q's quarter or half turn carries that one onto the axis
// Q turns its own onto (R(v) Q = Q R'(v)), where that too comes after Q's in the order. Else only key
// by key.
GroupMap RotationMap(const KZeqXMatrix& above, int order, KFCurve* const (&curves)[9]) {
    GroupMap map;
    map.mFirst = 3;
    double scale = 0;
    if (!Similarity(above, scale) || !(scale > 0) || Determinant(above) <= 0) return map;
    double q[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q[i][j] = above.mData[i][j] / scale;
    int axis = -1, fixedAxes = 0;
    for (int a = 0; a < 3; ++a) {
        bool fixed = true;
        for (int b = 0; b < 3; ++b) fixed = fixed && Near(q[a][b], a == b) && Near(q[b][a], a == b);
        if (fixed) axis = a, ++fixedAxes;
    }
    if (fixedAxes == 3) {
        map.mApart = true;
        return map;
    }
    if (fixedAxes != 1) return map;
    const int u = (axis + 1) % 3, w = (axis + 2) % 3;
    double turn = std::atan2(q[u][w], q[u][u]) * 180.0 / M_PI;
    if (std::fabs(turn - std::round(turn)) < 1e-9) turn = std::round(turn);
    int after = -1, turningAfter = 0;
    for (int c = 0; c < 3; ++c)
        if (Position(order, c) > Position(order, axis) && !AlwaysZero(curves[3 + c])) after = c, ++turningAfter;
    map.mOffset[axis] = turn;
    if (turningAfter == 0) {
        map.mApart = true;
        return map;
    }
    if (turningAfter != 1) return map;
    int onto = -1;
    for (int c = 0; c < 3; ++c)
        if (!Near(q[after][c], 0.0)) onto = onto < 0 && Near(std::fabs(q[after][c]), 1.0) ? c : 3;
    if (onto < 0 || onto > 2 || Position(order, onto) < Position(order, axis)) return map;
    map.mApart = true;
    map.mSource[onto] = after;
    map.mFactor[onto] = q[after][onto] > 0 ? 1 : -1;
    // The angle left about the turning axis: the other one after Q's, always 0.
    if (onto != after) map.mSource[after] = onto;
    return map;
}

// Under a rotation times a uniform scale s (no mirror), each axis's scaling is s times its own.
GroupMap ScalingMap(const KZeqXMatrix& above) {
    GroupMap map;
    map.mFirst = 6;
    double scale = 0;
    map.mApart = Similarity(above, scale) && scale > 0 && Determinant(above) > 0;
    for (double& factor : map.mFactor) factor = scale;
    return map;
}

bool IsCubic(const KFCurveKey& key) { return key.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC; }
bool IsUser(const KFCurveKey& key) {
    return key.GetTangeantMode() == KFCURVE_TANGEANT_USER || key.GetTangeantMode() == KFCURVE_TANGEANT_USER_BREAK;
}
bool IsAuto(const KFCurveKey& key) {
    return key.GetTangeantMode() == KFCURVE_TANGEANT_AUTO || key.GetTangeantMode() == KFCURVE_TANGEANT_AUTO_BREAK;
}

// What key k's two slots hold, as the curve reads them: its right side's, and the next key's left
// side's. A slope (a user side's) goes with the values; an automatic parameter reads the slope off
// the values, scaled with them but for one beyond 500 either way, which adds a slope of its own.
// A TCB key's slots hold its parameters, a straight or held key's nothing the curve plays.
enum class Slot { eOther, eSlope, eAuto };
Slot RightSlot(KFCurve& curve, int k) {
    const KFCurveKey& key = *curve.KeyGetPtr(k);
    if (!IsCubic(key)) return Slot::eOther;
    return IsUser(key) ? Slot::eSlope : IsAuto(key) ? Slot::eAuto : Slot::eOther;
}
Slot NextLeftSlot(KFCurve& curve, int k) {
    const KFCurveKey& key = *curve.KeyGetPtr(k);
    if (!IsCubic(key) || key.GetTangeantMode() == KFCURVE_TANGEANT_TCB) return Slot::eOther;
    // The last key's holds what a user key was given; another's goes by the next key where that is cubic.
    if (k + 1 >= curve.KeyGetCount()) return IsUser(key) ? Slot::eSlope : Slot::eOther;
    const KFCurveKey& next = *curve.KeyGetPtr(k + 1);
    const KFCurveKey& by = IsCubic(next) ? next : key;
    return IsUser(by) ? Slot::eSlope : IsAuto(by) ? Slot::eAuto : Slot::eOther;
}

// An automatic side beyond 500 adds a slope that scaling the values leaves as it is: its key becomes
// a user key holding the slopes the curve plays (the one whose mode rules the slot: key k for its
// right side, for the next key's left the next key, or key k where the next is not cubic). A user
// key's left side after a TCB key is not its own: the TCB keys right before it become user keys too,
// holding theirs.
void SweepsToSlopes(KFCurve& curve) {
    const int n = curve.KeyGetCount();
    const auto at = [](int k) { return static_cast<std::size_t>(k); };
    std::vector<double> left(at(n)), right(at(n));
    std::vector<bool> made(at(n), false), tcb(at(n), false);
    for (int k = 0; k < n; ++k) {
        left[at(k)] = curve.KeyGetLeftDerivative(k);
        right[at(k)] = curve.KeyGetRightDerivative(k);
        const KFCurveKey& key = *curve.KeyGetPtr(k);
        tcb[at(k)] = IsCubic(key) && key.GetTangeantMode() == KFCURVE_TANGEANT_TCB;
        if (k + 1 >= n) continue;
        if (RightSlot(curve, k) == Slot::eAuto && std::fabs(key.GetDataDouble(KFCURVEKEY_RIGHT_DERIVATIVE)) > 500)
            made[at(k)] = true;
        if (NextLeftSlot(curve, k) == Slot::eAuto && std::fabs(key.GetDataDouble(KFCURVEKEY_NEXT_LEFT_DERIVATIVE)) > 500)
            made[at(IsCubic(*curve.KeyGetPtr(k + 1)) ? k + 1 : k)] = true;
    }
    for (int k = n - 1; k > 0; --k)
        if (made[at(k)] && tcb[at(k - 1)]) made[at(k - 1)] = true;
    for (int k = 0; k < n; ++k)
        if (made[at(k)]) curve.KeyGetPtr(k)->SetTangeantMode(KFCURVE_TANGEANT_USER_BREAK);
    for (int k = 0; k < n; ++k) {
        if (!made[at(k)]) continue;
        if (k > 0) curve.KeySetLeftDerivative(k, static_cast<float>(left[at(k)]));
        curve.KeySetRightDerivative(k, static_cast<float>(right[at(k)]));
        // A key that is not cubic reads its left side by the mode of the key before.
        if (k + 1 < n && !made[at(k + 1)] && !IsCubic(*curve.KeyGetPtr(k + 1)))
            curve.KeySetLeftDerivative(k + 1, static_cast<float>(left[at(k + 1)]));
    }
}

// A value in single precision: one beyond a float is held at the largest of its sign, and counted.
float Held(double value, int& beyond) {
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        ++beyond;
        return std::copysign(FLT_MAX, static_cast<float>(value));
    }
    return static_cast<float>(value);
}

// The group's curves as its map has them: each a copy of its source's (but for its colour), its values
// and the take's value times the factor plus the offset, and so its slopes times the factor: the slopes
// it holds are scaled, its automatic and TCB parameters kept (they read the slopes off the values). No
// slope goes through a parameter: at a scale far from 1 that would round to another.
void MapCurves(KFCurve* const (&curves)[9], const GroupMap& map, int& beyond) {
    KFCurve sources[3];
    for (int j = 0; j < 3; ++j) sources[j].CopyFrom(*curves[map.mFirst + j]);
    for (int j = 0; j < 3; ++j) {
        const double factor = map.mFactor[j], offset = map.mOffset[j];
        if (map.mSource[j] == j && factor == 1 && offset == 0) continue;
        KFCurve& curve = *curves[map.mFirst + j];
        KFCurve& source = sources[map.mSource[j]];
        float color[3];
        std::copy(curve.GetColor(), curve.GetColor() + 3, color);
        curve.CopyFrom(source);
        curve.SetColor(color);
        if (factor != 1) SweepsToSlopes(curve);
        for (int k = 0; k < curve.KeyGetCount(); ++k) {
            KFCurveKey& key = *curve.KeyGetPtr(k);
            if (RightSlot(curve, k) == Slot::eSlope)
                key.SetDataDouble(KFCURVEKEY_RIGHT_DERIVATIVE,
                                  Held(factor * key.GetDataDouble(KFCURVEKEY_RIGHT_DERIVATIVE), beyond));
            if (NextLeftSlot(curve, k) == Slot::eSlope)
                key.SetDataDouble(KFCURVEKEY_NEXT_LEFT_DERIVATIVE,
                                  Held(factor * key.GetDataDouble(KFCURVEKEY_NEXT_LEFT_DERIVATIVE), beyond));
        }
        for (int k = 0; k < curve.KeyGetCount(); ++k) {
            KFCurveKey& key = *curve.KeyGetPtr(k);
            key.SetValue(Held(factor * key.GetValue() + offset, beyond));
        }
        curve.SetValue(Held(factor * source.GetValue() + offset, beyond));
    }
}

// Each key's angles continuous with the key before's, as the unroll filter keeps them: of the triples
// of the same turn in the order, the one closest to the key before's moved as the file moves between
// the two (at the first key, closest to the file's own), so that a curve crossing 180 degrees keeps its
// course.
void KeepAnglesContinuous(std::vector<Parts>& keyed, const std::vector<KZeqVector4>& file, int order) {
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        double ref[3];
        bool usable = true;
        for (int j = 0; j < 3; ++j) {
            ref[j] = k == 0 ? file[0][j] : keyed[k - 1].mR[j] + (file[k][j] - file[k - 1][j]);
            usable = usable && std::isfinite(ref[j]);
        }
        if (usable) KVNGetContinuousRotation(keyed[k].mR.mData, keyed[k].mR.mData, ref, &KmEulerAxis[3 * order]);
    }
}

// The largest length of the rows of m's 3x3 block: what its entries are measured against where a row
// of a matrix it makes is short (at a scale far below 1, entries of a float's rounding are small).
double Reach(const KZeqXMatrix& m) {
    double reach = 0;
    for (int i = 0; i < 3; ++i) reach = std::max(reach, std::hypot(m.mData[i][0], m.mData[i][1], m.mData[i][2]));
    return reach;
}

// Whether curves composed key by key play between their keys what the file's (was) play composed with
// above: sampled within each span between key times, each row of the matrices within 1e-5 of its
// length, or of above's reach where that is longer (the file's values are floats). Where only the
// rotation went key by key (the translation and the scaling took above curve for curve, exactly), its
// turns alone are compared, above's rotation (its block over its scale) after the file's: was holds
// the rotation's curves only.
bool PlaysComposedBetweenKeys(KFCurve* const (&curves)[9], KFCurve* const (&was)[9], const std::vector<KTime>& times,
                              const KZeqXMatrix& above, int order, bool rotationOnly) {
    KZeqXMatrix turn = above;
    if (rotationOnly) {
        double scale = 1;
        Similarity(above, scale);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) turn.mData[i][j] /= scale;
            turn.mData[3][i] = 0;
        }
    }
    const double reach = Reach(turn);
    KFCurve* now[9] = {};
    for (int i = 0; i < 9; ++i) now[i] = rotationOnly && (i < 3 || i > 5) ? nullptr : curves[i];
    constexpr int kSamples = 8;
    for (std::size_t k = 0; k + 1 < times.size(); ++k)
        for (int n = 1; n < kSamples; ++n) {
            const double span = static_cast<double>(times[k + 1].Get()) - static_cast<double>(times[k].Get());
            const KTime at(times[k].Get() + static_cast<kLongLong>(span * n / kSamples));
            double played[9], before[9];
            ValuesOf(now, &at, played);
            ValuesOf(was, &at, before);
            const KZeqXMatrix got = ValuesMatrix(played, order), want = Corrected(ValuesMatrix(before, order), turn);
            for (int i = 0; i < 4; ++i) {
                const double length = std::hypot(want.mData[i][0], want.mData[i][1], want.mData[i][2]);
                for (int j = 0; j < 3; ++j)
                    if (!(std::fabs(got.mData[i][j] - want.mData[i][j]) <= 1e-5 * std::max(reach, length))) return false;
            }
        }
    return true;
}

}  // namespace

std::vector<KTime> TransformKeyTimes(KZeqNode& node) {
    std::set<kLongLong> times;
    KZeqTakeNode* take = node.GetCurrentTakeNode();
    if (!take || take == node.GetDefaultTakeNode()) return {};
    KFCurve* curves[9];
    TransformCurves(*take, curves);
    for (KFCurve* curve : curves)
        if (curve)
            for (int k = 0; k < curve->KeyGetCount(); ++k) times.insert(curve->KeyGetPtr(k)->GetTime().Get());
    std::vector<KTime> out;
    for (kLongLong t : times) out.push_back(KTime(t));
    return out;
}

KZeqXMatrix TakeValuesMatrix(KZeqNode& node, KTime time) {
    KFCurve* curves[9] = {};
    if (KZeqTakeNode* take = node.GetCurrentTakeNode()) TransformCurves(*take, curves);
    double values[9];
    ValuesOf(curves, &time, values);
    return ValuesMatrix(values, 0);
}

std::size_t ComposeIntoLocal(KZeqNode& node, const KZeqXMatrix& above, bool* exact, ComposeChanges* changes) {
    KZeqTakeNode* take = node.GetCurrentTakeNode();
    const bool taken = take && take != node.GetDefaultTakeNode();
    const int order = EulerOrder(node);
    KFCurve* curves[9] = {};
    if (taken) TransformCurves(*take, curves);
    // A group whose channels above keeps apart takes it curve for curve, exactly; the others key by key
    // at every key time of the nine.
    GroupMap maps[3] = {TranslationMap(above), RotationMap(above, order, curves), ScalingMap(above)};
    bool keyByKey = false;
    for (GroupMap& map : maps) {
        for (int j = 0; j < 3; ++j) map.mApart = map.mApart && curves[map.mFirst + j];
        keyByKey = keyByKey || !map.mApart;
    }
    // All read before any is written: a written key changes what the next reads.
    const std::vector<KTime> times = keyByKey ? TransformKeyTimes(node) : std::vector<KTime>();
    std::vector<Parts> keyed;
    std::vector<KZeqVector4> fileAngles;
    keyed.reserve(times.size());
    fileAngles.reserve(times.size());
    for (KTime t : times) {
        double values[9];
        ValuesOf(curves, &t, values);
        keyed.push_back(Decompose(Corrected(ValuesMatrix(values, order), above), ScalingOf(values), order));
        fileAngles.push_back(KZeqVector4(values[3], values[4], values[5], 0));
    }
    KeepAnglesContinuous(keyed, fileAngles, order);
    // The curves as they were, to tell whether those composed key by key play the composition between
    // keys: the rotation's alone where it alone goes key by key.
    const bool rotationOnly = maps[0].mApart && maps[2].mApart;
    KFCurve was[9];
    KFCurve* wasCurves[9] = {};
    if (!times.empty())
        for (int i = rotationOnly ? 3 : 0; i < (rotationOnly ? 6 : 9); ++i)
            if (curves[i]) wasCurves[i] = &was[i], was[i].CopyFrom(*curves[i]);
    ComposeChanges changed;
    // The current take's values where it has no key: what the take gives between and without keys.
    double unkeyed[9];
    ValuesOf(curves, nullptr, unkeyed);
    const Parts unkeyedParts = Decompose(Corrected(ValuesMatrix(unkeyed, order), above), ScalingOf(unkeyed), order);
    for (const GroupMap& map : maps)
        if (map.mApart) MapCurves(curves, map, changed.mBeyondFloat);
    for (int i = 0; i < 9; ++i) {
        if (!curves[i] || maps[i / 3].mApart) continue;
        // Every key first, then the values: a key inserted between keys already holding their new
        // values would take its shape from those.
        for (KTime t : times) curves[i]->KeyInsert(t, nullptr);
        for (std::size_t k = 0; k < times.size(); ++k) {
            const int key = curves[i]->KeyInsert(times[k], nullptr);
            if (key >= 0) curves[i]->KeyGetPtr(key)->SetValue(Held(Part(keyed[k], i), changed.mBeyondFloat));
        }
    }
    for (int i = 0; i < 9; ++i)
        if (curves[i] && curves[i]->KeyGetCount() == 0)
            curves[i]->SetValue(Held(Part(unkeyedParts, i), changed.mBeyondFloat));
    changed.mBetweenKeysDiffer =
        !times.empty() && !PlaysComposedBetweenKeys(curves, wasCurves, times, above, order, rotationOnly);
    if (changes) *changes = changed;
    KZeqVector4 t, r, s;
    node.GetDefaultT(t), node.GetDefaultR(r), node.GetDefaultS(s);
    const KZeqXMatrix corrected = Corrected(OrderedMatrix(t, r, s, order), above);
    const Parts parts = Decompose(corrected, s, order);
    node.SetDefaultT(parts.mT);
    node.SetDefaultR(parts.mR);
    node.SetDefaultS(parts.mS);
    if (exact) {
        // A scaling that is not uniform under a rotation shears: no translation, rotation and
        // scaling give that matrix back.
        // Each row against its own length (or above's reach, where that is longer): an entry of 0
        // comes back as the rounding of its row's others, which a large scale makes large.
        const KZeqXMatrix back = OrderedMatrix(parts.mT, parts.mR, parts.mS, order);
        *exact = true;
        for (int i = 0; i < 4; ++i) {
            const double* want = corrected.mData[i];
            const double length = std::max(Reach(above), std::hypot(want[0], want[1], want[2]));
            for (int j = 0; j < 3; ++j)
                if (std::fabs(back.mData[i][j] - want[j]) > 1e-9 * length) *exact = false;
        }
    }
    return times.size();
}

bool TakesPivots(const KZeqNode& node) {
    ERotationOrder order = eEULER_XYZ;
    node.GetRotationOrder(KZeqNode::eSOURCE_SET, order);
    if (order != eEULER_XYZ) return true;
    KZeqNode::EPivotState state;
    node.GetPivotState(KZeqNode::eSOURCE_SET, state);
    if (state != KZeqNode::ePIVOT_STATE_ACTIVE) return false;
    const KZeqNode::EPivotSet set = KZeqNode::eSOURCE_SET;
    for (const KZeqVector4& v : {node.GetRotationOffset(set), node.GetRotationPivot(set), node.GetPreRotation(set),
                                 node.GetPostRotation(set), node.GetScalingOffset(set), node.GetScalingPivot(set)})
        if (!IsZero(v)) return true;
    return false;
}

bool PivotsHold(const KZeqNode& node, const KZeqXMatrix& above) {
    if (SameMatrix(above, KZeqXMatrix())) return true;
    KZeqNode::EPivotState state;
    node.GetPivotState(KZeqNode::eSOURCE_SET, state);
    if (state != KZeqNode::ePIVOT_STATE_ACTIVE) return true;
    const KZeqNode::EPivotSet set = KZeqNode::eSOURCE_SET;
    // above = L followed by a translation: the rotation takes L in (R L), the translation takes
    // L and the translation. A pre-rotation sits between them, and the rotation pivot and offset
    // with the translation after the rotation: L must leave their sum where it is.
    if (!IsZero(node.GetPreRotation(set))) return false;
    const KZeqVector4 shift = node.GetRotationPivot(set) + node.GetRotationOffset(set);
    for (int j = 0; j < 3; ++j) {
        double moved = 0;
        for (int i = 0; i < 3; ++i) moved += shift[i] * above.mData[i][j];
        if (!Near(moved, shift[j])) return false;
    }
    // Before the rotation, the scaling takes L's scale (a uniform one), the post-rotation stays:
    // that holds when L is a rotation times a uniform scale; the scaling pivot and offset hold
    // only when that scale is 1.
    double scale = 0;
    const bool similar = Similarity(above, scale);
    if (!IsZero(node.GetPostRotation(set)) && !similar) return false;
    if (!IsZero(node.GetScalingPivot(set) + node.GetScalingOffset(set)) && !(similar && Near(scale, 1.0))) return false;
    return true;
}

KZeqXMatrix BeforeRotation(const KZeqNode& node, const KZeqVector4& scaling) {
    KZeqXMatrix out;
    for (int i = 0; i < 3; ++i) out.mData[i][i] = scaling[i];
    KZeqNode::EPivotState state;
    node.GetPivotState(KZeqNode::eSOURCE_SET, state);
    if (state != KZeqNode::ePIVOT_STATE_ACTIVE) return out;
    const KZeqNode::EPivotSet set = KZeqNode::eSOURCE_SET;
    const KZeqVector4 pivot = node.GetScalingPivot(set);
    // A point p goes to (p - pivot) S + pivot + offset - rotation pivot, then through the
    // post-rotation's inverse.
    for (int j = 0; j < 3; ++j)
        out.mData[3][j] = pivot[j] - pivot[j] * scaling[j] + node.GetScalingOffset(set)[j] - node.GetRotationPivot(set)[j];
    const KZeqVector4& post = node.GetPostRotation(set);
    KZeqXMatrix undo;
    KmXYZtoR(undo.mData, post[0], post[1], post[2]);
    return undo.Transpose() * out;
}

std::vector<KZeqXMatrix> BeforeRotations(const KZeqNode& node, const std::vector<KZeqVector4>& scalings) {
    std::vector<KZeqXMatrix> out;
    out.reserve(scalings.size());
    for (const KZeqVector4& scaling : scalings) out.push_back(BeforeRotation(node, scaling));
    return out;
}

KZeqXMatrix ChildrenCorrection(const KZeqXMatrix& from, const KZeqXMatrix& to) { return to.Inverse() * from; }

KZeqXMatrix ChildrenCorrectionOverTime(const KZeqNode& node, const std::vector<KZeqXMatrix>& from,
                                       const std::vector<KZeqVector4>& to, bool& varies) {
    varies = false;
    if (from.empty() || to.size() != from.size()) return KZeqXMatrix();
    const KZeqXMatrix first = ChildrenCorrection(from[0], BeforeRotation(node, to[0]));
    for (std::size_t k = 1; k < from.size() && !varies; ++k)
        varies = !SameMatrix(ChildrenCorrection(from[k], BeforeRotation(node, to[k])), first);
    return first;
}

bool SameMatrix(const KZeqXMatrix& a, const KZeqXMatrix& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(a.mData[i][j] - b.mData[i][j]) > 1e-12) return false;
    return true;
}

bool KeepOriginThroughTurn(KZeqNode& node, const KZeqVector4& before, const std::vector<KZeqVector4>& from,
                           const std::vector<KZeqVector4>& to) {
    if (from.empty() || to.size() != from.size()) return true;
    const KZeqNode::EPivotSet set = KZeqNode::eSOURCE_SET;
    KZeqNode::EPivotState state;
    node.GetPivotState(set, state);
    if (state != KZeqNode::ePIVOT_STATE_ACTIVE) return true;
    // Before the rotation a point p goes to (p - pivot) S + pivot + offset - rotation pivot, then
    // through the post-rotation's inverse; the origin's image, in the axes of the new post-rotation,
    // is the old one turned back by the turn.
    const KZeqVector4 pivot = node.GetScalingPivot(set), offset = node.GetScalingOffset(set);
    const KZeqVector4 rotationPivot = node.GetRotationPivot(set), after = node.GetPostRotation(set);
    double was[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double now[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    KmXYZtoR(was, before[0], before[1], before[2]);
    KmXYZtoR(now, after[0], after[1], after[2]);
    double back[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) back[i][j] = was[0][i] * now[0][j] + was[1][i] * now[1][j] + was[2][i] * now[2][j];
    const auto origin = [&](const KZeqVector4& scaling) {
        return Through(pivot - Scaled(pivot, scaling) + offset - rotationPivot, back);
    };
    // The scaling pivot where the new scaling and the turn put the old one.
    KZeqVector4 newPivot = Unscaled(Through(Scaled(pivot, to[0]), back), to[0]);
    KZeqVector4 newOffset = origin(from[0]) - newPivot + Scaled(newPivot, to[0]) + rotationPivot;
    newPivot[3] = pivot[3];
    newOffset[3] = offset[3];
    node.SetScalingPivot(set, newPivot);
    node.SetScalingOffset(set, newOffset);
    for (std::size_t k = 1; k < from.size(); ++k) {
        const KZeqVector4 want = origin(from[k]);
        const KZeqVector4 got = newPivot - Scaled(newPivot, to[k]) + newOffset - rotationPivot;
        for (int i = 0; i < 3; ++i)
            if (!Near(want[i], got[i])) return false;
    }
    return true;
}

std::string OriginAtOneTimeNote(const KZeqNode& node, const std::string& about) {
    return std::string(node.GetNameWithoutNameSpacePrefix().Buffer()) + ": " + about +
           " keeps its origin in place at one time only, its keyed scaling being about a scaling pivot; at other "
           "times its place in the world differs.";
}

std::vector<KZeqVector4> KeyedScalings(KZeqNode& node) {
    KZeqTakeNode* take = node.GetCurrentTakeNode();
    if (!take || take == node.GetDefaultTakeNode()) return {};
    KFCurve* curves[3] = {take->GetScaleX(), take->GetScaleY(), take->GetScaleZ()};
    std::set<kLongLong> times;
    for (KFCurve* curve : curves)
        if (curve)
            for (int k = 0; k < curve->KeyGetCount(); ++k) times.insert(curve->KeyGetPtr(k)->GetTime().Get());
    std::vector<KZeqVector4> out;
    for (kLongLong t : times) {
        KZeqVector4 scaling(1, 1, 1, 0);
        for (int i = 0; i < 3; ++i)
            if (curves[i]) scaling[i] = curves[i]->KeyGetCount() > 0 ? curves[i]->Evaluate(KTime(t)) : curves[i]->GetValue();
        out.push_back(scaling);
    }
    return out;
}

std::vector<std::string> ComposeNoted(KZeqNode& node, const KZeqXMatrix& above, const std::string& about, bool varies) {
    std::vector<std::string> notes;
    const bool pivotsHold = PivotsHold(node, above);
    bool exact = true;
    ComposeChanges changes;
    ComposeIntoLocal(node, above, &exact, &changes);
    const std::string who = std::string(node.GetNameWithoutNameSpacePrefix().Buffer()) + ": ";
    if (!exact)
        notes.push_back(who + about +
                        " shears it, which its translation, rotation and scaling cannot hold; its place in the world "
                        "differs.");
    if (!pivotsHold)
        notes.push_back(who + about +
                        " is composed into its transform without its pivots; its place in the world may differ.");
    if (varies)
        notes.push_back(who + about +
                        " changes with the keys of its parent and is composed into it as it is at one time only; at "
                        "other times its place in the world differs.");
    for (std::string& note : ChangesNotes(node, about, changes)) notes.push_back(std::move(note));
    return notes;
}

std::vector<std::string> ChangesNotes(const KZeqNode& node, const std::string& about, const ComposeChanges& changes) {
    std::vector<std::string> notes;
    const std::string who = std::string(node.GetNameWithoutNameSpacePrefix().Buffer()) + ": ";
    if (changes.mBetweenKeysDiffer)
        notes.push_back(who + "its keys take " + about + " key by key; between keys its motion differs.");
    if (changes.mBeyondFloat > 0)
        notes.push_back(who + std::to_string(changes.mBeyondFloat) + " of its values and slopes " +
                        (changes.mBeyondFloat == 1 ? "goes" : "go") + " beyond the largest float under " + about +
                        ": each is held at the largest float of its sign.");
    return notes;
}

std::vector<std::string> ComposeIntoChildren(KZeqNode& parent, const KZeqXMatrix& above, const std::string& about,
                                             bool varies) {
    std::vector<std::string> notes;
    for (int i = 0; i < parent.GetChildCount(); ++i)
        for (std::string& note : ComposeNoted(*parent.GetChild(i), above, about, varies)) notes.push_back(std::move(note));
    return notes;
}
