// The weights and slopes a key pair holds for a weighted segment wanted of it: a key holds a side's
// length in whole steps of 1/9999 of its segment, from one step to 0.99. Each side takes the nearest
// step and keeps its slope, or moves its handle's end along the segment's course where keeping the
// slope would move the curve; a handle longer than 0.99 of the segment takes the longest weight, and
// the segment of such handles that plays closest to the one wanted is searched for.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvebezier.h"

namespace zeqsdk_400 {

namespace {

using bezier::BezierAt;

// The steps a key holds a weight in, from 1 to those of 0.99.
const double kMostSteps = std::floor(static_cast<double>(KFCURVE_MAX_WEIGHT) * KFCURVE_WEIGHT_DIVIDER);

// The unrounded steps of a length (no number or below 0: none).
double StepsOf(double weight) { return weight >= 0.0 ? std::min(weight, 4.0) * KFCURVE_WEIGHT_DIVIDER : 0.0; }
double NearestSteps(double weight) { return std::min(std::max(std::floor(StepsOf(weight) + 0.5), 1.0), kMostSteps); }
// A step's weight as a key reads it back, and as the weight setters take it (they truncate).
double ReadBack(double steps) { return static_cast<float>(steps / KFCURVE_WEIGHT_DIVIDER); }
float Handed(double steps) { return KFCURVE_StepToSet(steps / KFCURVE_WEIGHT_DIVIDER); }

// A segment, times in parts of it: control times 0, w1, 1 - w2, 1 and control values.
struct Segment {
    double t[4];
    double v[4];
};

Segment SegmentOf(double seconds, double v0, double v3, double w1, double m1, double w2, double m2) {
    return {{0.0, w1, 1.0 - w2, 1.0}, {v0, v0 + m1 * w1 * seconds, v3 - m2 * w2 * seconds, v3}};
}

// The slope (value per second) of a segment a third of the way in from its first key (or from its
// second, in): that of its control polygon's legs weighted 4, 4, 1 (or 1, 4, 4). No number where
// its time stalls there.
double CourseOf(const Segment& g, double seconds, bool in) {
    const double a = in ? 1.0 : 4.0, c = in ? 4.0 : 1.0;
    const double value = a * (g.v[1] - g.v[0]) + 4.0 * (g.v[2] - g.v[1]) + c * (g.v[3] - g.v[2]);
    const double time = a * (g.t[1] - g.t[0]) + 4.0 * (g.t[2] - g.t[1]) + c * (g.t[3] - g.t[2]);
    return time > 0.0 ? value / (time * seconds) : std::nan("");
}

// A side's slope at a step: kept, or, where that moves the handle's end further than allowed from
// the course, the end moved along the course instead.
double SlopeAt(const KFCurveWeightedSide& side, double steps, double course, double seconds, double allowedShift) {
    if (side.mFixed) return side.mSlope;
    const double back = ReadBack(steps);
    const double shift = std::fabs(back - side.mWeight) * seconds * std::fabs(side.mSlope - course);
    if (!(std::isfinite(shift) && shift > allowedShift)) return side.mSlope;
    return course + std::max(side.mWeight, 0.0) / back * (side.mSlope - course);
}

// The parameter of a segment at time u (0 < u < 1).
double ParameterAt(const Segment& g, double u) { return WeightedSegmentParameter(u, g.t[1], 1.0 - g.t[2]); }

constexpr double kGolden = 0.3819660112501051;

// Where a convex function is smallest, to a billionth of the step: bracketed by steps growing from
// start, then narrowed by golden sections.
template <class F>
double MinimizeConvex(const F& f, double start, double step) {
    const double tolerance = 1e-9 * (std::fabs(start) + step);
    double a = start - step, b = start, c = start + step;
    double fa = f(a), fb = f(b), fc = f(c);
    for (int k = 0; k < 200 && fa < fb; ++k) {
        c = b, fc = fb, b = a, fb = fa, step *= 2.0, a = b - step, fa = f(a);
    }
    for (int k = 0; k < 200 && fc < fb; ++k) {
        a = b, fa = fb, b = c, fb = fc, step *= 2.0, c = b + step, fc = f(c);
    }
    double x = a + kGolden * (c - a), y = c - kGolden * (c - a);
    double fx = f(x), fy = f(y);
    for (int k = 0; k < 200 && c - a > tolerance; ++k) {
        if (fx <= fy) {
            c = y, y = x, fy = fx, x = a + kGolden * (c - a), fx = f(x);
        } else {
            a = x, x = y, fx = fy, y = c - kGolden * (c - a), fy = f(y);
        }
    }
    return fx <= fy ? x : y;
}

// The whole number from low to high where f is smallest, for an f falling then rising between (or
// nearly): golden sections down to a few numbers, which are all tried.
template <class F>
double MinimizeOverWholes(const F& f, double low, double high) {
    double x = std::floor(low + kGolden * (high - low)), y = std::ceil(high - kGolden * (high - low));
    double fx = f(x), fy = f(y);
    while (high - low > 4.0) {
        if (fx <= fy) {
            high = y, y = x, fy = fx, x = std::floor(low + kGolden * (high - low)), fx = x == y ? fy : f(x);
        } else {
            low = x, x = y, fx = fy, y = std::ceil(high - kGolden * (high - low)), fy = y == x ? fx : f(y);
        }
    }
    double best = low, least = f(low);
    for (double w = low + 1.0; w <= high; ++w) {
        const double value = f(w);
        if (value < least) least = value, best = w;
    }
    return best;
}

// The search for the held segment closest to the one wanted: at given weights, the handle values
// of the sides searched for the smallest largest difference of value at samples of the time, evenly
// spread and at even steps of the parameter of either segment (dense where its time stalls and its
// value runs); the other sides' handle values as handle(c, in) gives them at their weight c.
class ClosestHeld {
public:
    template <class Handle>
    ClosestHeld(const Segment& wanted, const Handle& handle) : mWanted(wanted), mHandle(handle) {
        for (int k = 0; k < kEven; ++k) {
            const double u = (k + 0.5) / kEven;
            mTimes.push_back(u), mValues.push_back(WantedAt(ParameterAt(wanted, u)));
        }
        for (int k = 0; k < kAlong; ++k) {
            const double s = (k + 0.5) / kAlong;
            const double u = BezierAt(0.0, wanted.t[1], wanted.t[2], 1.0, s).value;
            if (u > 0.0 && u < 1.0) mTimes.push_back(u), mValues.push_back(WantedAt(s));
        }
        mStep = bezier::ValueRange(wanted.v[0], wanted.v[1], wanted.v[2], wanted.v[3]) +
                std::fabs(wanted.v[1] - wanted.v[0]) + std::fabs(wanted.v[3] - wanted.v[2]) + 1e-300;
    }

    // The handle values p1, p2 at weights c1, c2 (as keys read them back), those of the sides
    // searched (free1, free2) found, and the largest difference.
    double Fit(double c1, double c2, bool free1, bool free2, double& p1, double& p2) {
        Sample(c1, c2);
        p1 = free1 ? mWanted.v[1] : mHandle(c1, false);
        p2 = free2 ? mWanted.v[2] : mHandle(c2, true);
        if (free1 && free2) {
            const auto best = [&](double q1) {
                return Worst(q1, MinimizeConvex([&](double q2) { return Worst(q1, q2); }, p2, mStep));
            };
            p1 = MinimizeConvex(best, p1, mStep);
        } else if (free1) {
            p1 = MinimizeConvex([&](double q1) { return Worst(q1, p2); }, p1, mStep);
        }
        if (free2) p2 = MinimizeConvex([&](double q2) { return Worst(p1, q2); }, p2, mStep);
        return Worst(p1, p2);
    }

private:
    static constexpr int kEven = 64;
    static constexpr int kAlong = 24;

    double WantedAt(double s) const {
        return BezierAt(mWanted.v[0], mWanted.v[1], mWanted.v[2], mWanted.v[3], s).value;
    }

    // The Bernstein weights of the held segment of weights c1, c2 at every sample, with the values wanted.
    void Sample(double c1, double c2) {
        mBasis.clear();
        mTargets = mValues;
        const auto add = [this](double s) {
            const double r = 1.0 - s;
            mBasis.insert(mBasis.end(), {r * r * r, 3.0 * r * r * s, 3.0 * r * s * s, s * s * s});
        };
        // The times run up (twice): each parameter is sought from the one before.
        double root = 0.5;
        for (const double u : mTimes) add(root = bezier::WeightedParameter(u, c1, c2, root));
        root = 0.5;
        for (int k = 0; k < kAlong; ++k) {
            const double s = (k + 0.5) / kAlong;
            const double u = BezierAt(0.0, c1, 1.0 - c2, 1.0, s).value;
            if (!(u > 0.0 && u < 1.0)) continue;
            add(s);
            root = bezier::WeightedParameter(u, mWanted.t[1], 1.0 - mWanted.t[2], root);
            mTargets.push_back(WantedAt(root));
        }
    }

    double Worst(double p1, double p2) const {
        double worst = 0.0;
        const double v0 = mWanted.v[0], v3 = mWanted.v[3];
        for (std::size_t k = 0; k < mTargets.size(); ++k) {
            const double* b = &mBasis[4 * k];
            worst = std::max(worst, std::fabs(b[0] * v0 + b[1] * p1 + b[2] * p2 + b[3] * v3 - mTargets[k]));
        }
        return worst;
    }

    Segment mWanted;
    std::function<double(double, bool)> mHandle;
    double mStep = 0.0;
    std::vector<double> mTimes, mValues, mBasis, mTargets;
};

}  // namespace

void KFCURVE_HoldWeightedSegment(double seconds, double v0, double v3, const KFCurveWeightedSide& out,
                                 const KFCurveWeightedSide& in, double allowedShift, KFCurveHeldSide& heldOut,
                                 KFCurveHeldSide& heldIn) {
    const Segment wanted = SegmentOf(seconds, v0, v3, out.mWeight, out.mSlope, in.mWeight, in.mSlope);
    const double courseOut = CourseOf(wanted, seconds, false), courseIn = CourseOf(wanted, seconds, true);
    // A side at its nearest step holds its slope as SlopeAt has it; at another length searched, it
    // keeps its slope.
    const auto slope = [&](const KFCurveWeightedSide& side, double course, double steps) {
        return steps == NearestSteps(side.mWeight) ? SlopeAt(side, steps, course, seconds, allowedShift)
                                                   : side.mSlope;
    };
    const auto hold = [&](const KFCurveWeightedSide& side, double course, double steps) {
        return KFCurveHeldSide{Handed(steps), slope(side, course, steps)};
    };
    heldOut = hold(out, courseOut, NearestSteps(out.mWeight));
    heldIn = hold(in, courseIn, NearestSteps(in.mWeight));
    const bool long1 = !out.mFixed && std::floor(StepsOf(out.mWeight) + 0.5) > kMostSteps;
    const bool long2 = !in.mFixed && std::floor(StepsOf(in.mWeight) + 0.5) > kMostSteps;
    if (!(long1 || long2) || !(seconds > 0.0)) return;
    for (const double x : wanted.v)
        if (!std::isfinite(x)) return;
    // The longer side takes 0.99 and the handle value that plays closest; the other side's length is
    // searched from one step to 0.99 unless it is fixed (coarsely over the whole range, then by golden
    // sections about the best, in whole steps), its handle as its slope and length give it. Where both
    // are long, both at 0.99 with both handle values searched may play closer.
    const auto handle = [&](double c, bool isIn) {
        const double steps = std::floor(c * KFCURVE_WEIGHT_DIVIDER + 0.5);
        return isIn ? v3 - slope(in, courseIn, steps) * c * seconds
                    : v0 + slope(out, courseOut, steps) * c * seconds;
    };
    ClosestHeld search(wanted, handle);
    const bool free1 = long1 && (!long2 || out.mWeight >= in.mWeight);
    const KFCurveWeightedSide& other = free1 ? in : out;
    double p1 = 0.0, p2 = 0.0;
    const double most = ReadBack(kMostSteps);
    const auto at = [&](double steps) {
        const double c = ReadBack(steps);
        return search.Fit(free1 ? most : c, free1 ? c : most, free1, !free1, p1, p2);
    };
    double steps = NearestSteps(other.mWeight);
    double best = at(steps);
    if (!other.mFixed) {
        constexpr int kCoarse = 8;
        const double spacing = (kMostSteps - 1.0) / kCoarse;
        for (int k = 0; k <= kCoarse; ++k) {
            const double s = std::floor(1.0 + k * spacing + 0.5);
            const double worst = at(s);
            if (worst < best) best = worst, steps = s;
        }
        const double around = MinimizeOverWholes(at, std::max(1.0, std::floor(steps - spacing)),
                                                 std::min(kMostSteps, std::ceil(steps + spacing)));
        const double worst = at(around);
        if (worst < best) best = worst, steps = around;
    }
    double q1 = 0.0, q2 = 0.0;
    if (long1 && long2 && search.Fit(most, most, true, true, q1, q2) < best) {
        heldOut = {Handed(kMostSteps), (q1 - v0) / (most * seconds)};
        heldIn = {Handed(kMostSteps), (v3 - q2) / (most * seconds)};
        return;
    }
    at(steps);
    if (free1) {
        heldOut = {Handed(kMostSteps), (p1 - v0) / (most * seconds)};
        heldIn = hold(in, courseIn, steps);
    } else {
        heldOut = hold(out, courseOut, steps);
        heldIn = {Handed(kMostSteps), (v3 - p2) / (most * seconds)};
    }
}

}  // namespace zeqsdk_400
