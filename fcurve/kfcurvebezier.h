#ifndef ZEQ_FCURVE_KFCURVEBEZIER_H
#define ZEQ_FCURVE_KFCURVEBEZIER_H

// Internal: a cubic Bezier's value, slope and spread of values, and the parameter of a weighted
// segment's time, in double precision, for the evaluation of weighted segments and the weights a
// key pair holds for one.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace zeqsdk_400 {
namespace bezier {

// A cubic Bezier's value and derivative by its parameter, in double precision,
// by de Casteljau's construction.
struct BezierPoint {
    double value;
    double slope;
};

inline BezierPoint BezierAt(double p0, double p1, double p2, double p3, double s) {
    const double a = p0 + (p1 - p0) * s;
    const double b = p1 + (p2 - p1) * s;
    const double c = p2 + (p3 - p2) * s;
    const double d = a + (b - a) * s;
    const double e = b + (c - b) * s;
    return {d + (e - d) * s, 3.0 * (e - d)};
}

// The real roots of a2 x^2 + a1 x + a0, the smaller first; a linear one when a2 is 0.
inline int QuadraticRoots(double a2, double a1, double a0, double roots[2]) {
    if (a2 == 0.0) {
        if (a1 == 0.0) return 0;
        roots[0] = -a0 / a1;
        return 1;
    }
    const double discriminant = a1 * a1 - 4.0 * a2 * a0;
    if (discriminant < 0.0) return 0;
    if (discriminant == 0.0) {
        roots[0] = -a1 / (2.0 * a2);
        return 1;
    }
    // The form without cancellation, for nearly linear ones.
    const double q = -0.5 * (a1 + std::copysign(std::sqrt(discriminant), a1));
    roots[0] = q / a2;
    roots[1] = a0 / q;
    if (roots[0] > roots[1]) std::swap(roots[0], roots[1]);
    return 2;
}

// The spread of a cubic Bezier's values: its ends and its extrema between.
inline double ValueRange(double p0, double p1, double p2, double p3) {
    double low = std::min(p0, p3);
    double high = std::max(p0, p3);
    const double d0 = p1 - p0;
    const double d1 = p2 - p1;
    const double d2 = p3 - p2;
    double roots[2];
    const int count = QuadraticRoots(d0 - 2.0 * d1 + d2, 2.0 * (d1 - d0), d0, roots);
    for (int k = 0; k < count; ++k) {
        if (!(roots[k] > 0.0 && roots[k] < 1.0)) continue;
        const double v = BezierAt(p0, p1, p2, p3, roots[k]).value;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return high - low;
}

// The parameter at which the time Bezier (0, w1, 1 - w2, 1), rising for
// weights between 0 and 1, reaches u: Newton steps from the guess, each kept
// inside a bracket of the root that every step narrows (a halving where a step
// would leave it), to the last bits of a double.
inline double WeightedParameter(double u, double w1, double w2, double guess) {
    const double t2 = 1.0 - w2;
    double low = 0.0;
    double high = 1.0;
    double s = guess > 0.0 && guess < 1.0 ? guess : u;
    for (int k = 0; k < 100; ++k) {
        const BezierPoint time = BezierAt(0.0, w1, t2, 1.0, s);
        const double miss = time.value - u;
        if (miss == 0.0) break;
        (miss < 0.0 ? low : high) = s;
        double next = s - miss / time.slope;
        if (!(next > low && next < high)) next = 0.5 * (low + high);
        if (next == s || high - low <= 4.0 * DBL_EPSILON) break;
        s = next;
    }
    return s;
}

}  // namespace bezier
}  // namespace zeqsdk_400

#endif
