// A focal-length curve into the field of view it gives, and back (see the header): key for key
// with the slopes the turn gives them, and keys between where a cubic cannot follow the turn.
#include "plugin/zeqtulolenscurve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "fcurve/kfcurve.h"

using namespace zeqsdk_400;

namespace {

using Ticks = __int128;

// A stretch is checked at its inner eighths: what a cubic taking a smooth curve's ends and slopes
// misses of it peaks inside and changes slowly there.
constexpr int kChecks = 8;
// No stretch is halved below a microsecond, and a curve takes at most this many keys added.
constexpr Ticks kShortestStretch = KTime::kTicksPerSecond / 1000000;
constexpr std::size_t kMostAdded = 1000000;

// The turn, its slope, and a value of either side in degrees of field of view.
class Lens {
public:
    Lens(const ZeqCameraAperture& aperture, bool toFieldOfView) : mToFieldOfView(toFieldOfView) {
        static_cast<ZeqCameraAperture&>(mFieldOfView) = aperture;
        static_cast<ZeqCameraAperture&>(mFocalLength) = aperture;
    }
    double Turn(double value) { return mToFieldOfView ? mFieldOfView.Modify(value) : mFocalLength.Modify(value); }
    double Slope(double value) const {
        return mToFieldOfView ? mFieldOfView.Slope(value) : mFocalLength.Slope(value);
    }
    double Degrees(double turned) { return mToFieldOfView ? turned : mFieldOfView.Modify(turned); }

private:
    bool mToFieldOfView;
    ZeqFocalLengthToFOVModifier mFieldOfView;
    ZeqFOVToFocalLengthModifier mFocalLength;
};

// A value as a key holds it: a float, the largest of its sign beyond a float's range.
double KeyValue(double value) {
    const float single = static_cast<float>(value);
    return std::isinf(single) ? std::copysign(FLT_MAX, single) : single;
}

// The turned curve's slope where the source moves at sourceSlope: 0 where the source holds still
// (whatever the turn's slope, infinite at a focal length of 0) or the product is no number.
double Chained(double turnSlope, double sourceSlope) {
    if (sourceSlope == 0) return 0;
    const double slope = turnSlope * sourceSlope;
    return std::isnan(slope) ? 0 : KeyValue(slope);
}

// A key to write, as floats hold it: time, value, the slopes arriving and leaving, and a hold's
// constant mode.
struct TurnedKey {
    KTime mTime;
    double mValue = 0;
    double mLeft = 0, mRight = 0;
    bool mHolds = false;
    unsigned mConstantMode = KFCURVE_CONSTANT_STANDARD;
};

double Seconds(Ticks ticks) { return static_cast<double>(ticks) / static_cast<double>(KTime::kTicksPerSecond); }

// The cubic from a to b at fraction u, as the curve plays a user key's stretch.
double Cubic(const TurnedKey& a, const TurnedKey& b, double u) {
    const double span = Seconds(static_cast<Ticks>(b.mTime.Get()) - a.mTime.Get());
    const double u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * a.mValue + (u3 - 2 * u2 + u) * span * a.mRight + (3 * u2 - 2 * u3) * b.mValue +
           (u3 - u2) * span * b.mLeft;
}

// The stretches of the source's moving segments, each halved where it strays, into keys.
class Stretches {
public:
    Stretches(KFCurve& source, Lens& lens, std::vector<TurnedKey>& keys, ZeqTuloLensNotes& notes)
        : mSource(source), mLens(lens), mKeys(keys), mNotes(notes) {}

    // The keys the segment from a to b (the source's keys segment and segment + 1) needs between.
    void Fill(int segment, const TurnedKey& a, const TurnedKey& b) {
        const Ticks t0 = a.mTime.Get(), t1 = b.mTime.Get();
        double worst = 0;
        for (int k = 1; k < kChecks; ++k) {
            const Ticks t = t0 + (t1 - t0) * k / kChecks;
            const double want = mLens.Degrees(mLens.Turn(mSource.Evaluate(KTime(static_cast<kLongLong>(t)), &mHint)));
            const double u = static_cast<double>(t - t0) / static_cast<double>(t1 - t0);
            const double off = std::fabs(mLens.Degrees(Cubic(a, b, u)) - want);
            if (off > worst) worst = off;  // no number never counts
        }
        if (worst <= kZeqTuloLensToleranceDegrees) return;
        if (t1 - t0 < 2 * kShortestStretch || mNotes.mAdded >= kMostAdded) {
            mNotes.mWorstDegrees = std::max(mNotes.mWorstDegrees, worst);
            return;
        }
        TurnedKey middle;
        middle.mTime = KTime(static_cast<kLongLong>(t0 + (t1 - t0) / 2));
        const double value = mSource.Evaluate(middle.mTime, &mHint);
        middle.mValue = KeyValue(mLens.Turn(value));
        middle.mLeft = middle.mRight = Chained(mLens.Slope(value), Slope(segment, middle.mTime));
        ++mNotes.mAdded;
        Fill(segment, a, middle);
        mKeys.push_back(middle);
        Fill(segment, middle, b);
    }

private:
    // The source's slope inside a segment: its own, or on a weighted one (whose slope the curve
    // reads without the weights), read off two times a thousandth of the segment apart.
    double Slope(int segment, KTime time) {
        const KFCurveKey& key = *mSource.KeyGetPtr(segment);
        if (key.GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC || key.GetTangeantWeightMode() == KFCURVE_WEIGHTED_NONE)
            return mSource.EvaluateRightDerivative(time, &mHint);
        const Ticks start = key.GetTime().Get(), stop = mSource.KeyGetPtr(segment + 1)->GetTime().Get();
        const Ticks reach = std::max<Ticks>((stop - start) / 2000, 1);
        const Ticks low = std::max<Ticks>(time.Get() - reach, start), high = std::min<Ticks>(time.Get() + reach, stop);
        const double rise = static_cast<double>(mSource.Evaluate(KTime(static_cast<kLongLong>(high)), &mHint)) -
                            mSource.Evaluate(KTime(static_cast<kLongLong>(low)), &mHint);
        return rise / Seconds(high - low);
    }

    KFCurve& mSource;
    Lens& mLens;
    std::vector<TurnedKey>& mKeys;
    ZeqTuloLensNotes& mNotes;
    int mHint = 0;
};

// The keys as the curve's, written in place; false when the curve cannot take so many.
bool Write(const std::vector<TurnedKey>& keys, KFCurve& out) {
    const int count = static_cast<int>(keys.size());
    if (!out.InitBuffers(count)) return false;
    out.KeyModifyBegin(count);
    out.KeyModifyEnd(count);
    out.KeyModifyBegin();
    for (int j = 0; j < count; ++j) {
        const TurnedKey& k = keys[static_cast<std::size_t>(j)];
        const float left = static_cast<float>(k.mLeft), right = static_cast<float>(k.mRight);
        const float nextLeft = j + 1 < count ? static_cast<float>(keys[static_cast<std::size_t>(j) + 1].mLeft) : 0.0f;
        const unsigned mode = k.mHolds ? k.mConstantMode
                                       : left == right ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_USER_BREAK;
        out.KeyGetPtr(j)->Set(k.mTime, static_cast<float>(k.mValue),
                              k.mHolds ? KFCURVE_INTERPOLATION_CONSTANT : KFCURVE_INTERPOLATION_CUBIC, mode,
                              k.mHolds ? 0.0f : right, k.mHolds ? 0.0f : nextLeft, KFCURVE_WEIGHTED_NONE,
                              KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0.0f, 0.0f);
    }
    out.KeyModifyEnd();
    return true;
}

}  // namespace

ZeqTuloLensNotes ZeqTuloTurnLensCurve(KFCurve& source, const ZeqCameraAperture& aperture, bool toFieldOfView,
                                      KFCurve& out) {
    Lens lens(aperture, toFieldOfView);
    ZeqTuloLensNotes notes;
    const int count = source.KeyGetCount();
    std::vector<TurnedKey> given(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const KFCurveKey& key = *source.KeyGetPtr(i);
        TurnedKey& turned = given[static_cast<std::size_t>(i)];
        const double value = key.GetValue();
        const double slope = lens.Slope(value);
        turned.mTime = key.GetTime();
        turned.mValue = KeyValue(lens.Turn(value));
        if (i > 0) turned.mLeft = Chained(slope, source.KeyGetLeftDerivative(i));
        turned.mRight = i + 1 < count ? Chained(slope, source.KeyGetRightDerivative(i)) : turned.mLeft;
        turned.mHolds = key.GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT;
        turned.mConstantMode = key.GetConstantMode();
    }
    std::vector<TurnedKey> keys;
    keys.reserve(given.size());
    Stretches stretches(source, lens, keys, notes);
    for (int i = 0; i < count; ++i) {
        const TurnedKey& key = given[static_cast<std::size_t>(i)];
        keys.push_back(key);
        if (i + 1 < count && !key.mHolds) stretches.Fill(i, key, given[static_cast<std::size_t>(i) + 1]);
    }
    if (!Write(keys, out)) notes.mWorstDegrees = HUGE_VAL;
    out.SetValue(static_cast<float>(lens.Turn(source.GetValue())));
    return notes;
}
