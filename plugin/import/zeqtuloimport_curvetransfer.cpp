// Curve transfer: one Zeq curve onto one host animation curve. Three layers: by attribute name on
// a transform, by plug (reuse, create, or leave a driven or locked plug alone, with the locked
// attribute dialog), and by curve function set (the keys and their tangents).
//
// The keys go in with the tangent types of their kinds; then every side that shapes a segment plays
// the slope (and, weighted, the handle's length) the file gives it: a side whose type the host would
// play otherwise is written, so that the host plays the file's curve (and what an export wrote comes
// back as the host first played it).
//
// Units: host key values are Zeq values / valueDivisor. Explicit tangents are written in the
// host's UI units (x in UI time units, y in UI value units), so a slope D (Zeq units per second)
// becomes D / (valueDivisor * slopeDivisor) per UI time unit: the two divisors carry the value
// and the UI unit of the channel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "fcurve/kfcurve.h"
#include "fcurve/kfcurveutils.h"
#include "io/zeqlogfile.h"
#include "plugin/import/zeqtuloimport.h"
#include "plugin/import/zeqtuloimport_curvetransfer.h"
#include "plugin/zeqtulocurverules.h"
#include "plugin/zeqtulodialogs.h"
#include "plugin/zeqtulouserparams.h"
#include "tfntransform.h"
#include "tglobal.h"
#include "tplug.h"
#include "tplugin.h"

using namespace zeqsdk_400;
using ZeqTuloCurveRules::HostSecondsOf;
using ZeqTuloCurveRules::kLeastFrameGapTicks;
using ZeqTuloCurveRules::kNextStepTicks;
using ZeqTuloCurveRules::MultipleAtOrBefore;
using Ticks = ZeqTuloCurveRules::Ticks;

namespace {

const char* const kLockedText = ": this attribute is locked. Cannot transfer ";

using Kind = TFnAnimCurve::TangentType;

// How a Zeq key reaches the host: its own tangent type, whether its tangents are written
// (explicit) and whether in and out may differ (broken).
struct KeyKind {
    Kind mOwn;
    bool mExplicit;
    bool mBroken;
};

KeyKind KindOf(const KFCurveKey& key, Kind carried) {
    switch (key.GetInterpolation()) {
    case KFCURVE_INTERPOLATION_CONSTANT:
        return {TFnAnimCurve::kTangentStep, false, false};
    case KFCURVE_INTERPOLATION_LINEAR:
        return {TFnAnimCurve::kTangentLinear, false, false};
    case KFCURVE_INTERPOLATION_CUBIC:
        switch (key.GetTangeantMode()) {
        case KFCURVE_TANGEANT_AUTO:
            return {TFnAnimCurve::kTangentSmooth, false, false};
        case KFCURVE_TANGEANT_USER:
            return {TFnAnimCurve::kTangentFixed, true, false};
        case KFCURVE_TANGEANT_USER_BREAK:
            return {TFnAnimCurve::kTangentSmooth, true, true};
        // Broken automatic slopes only survive written out, as a user-break key's do.
        case KFCURVE_TANGEANT_AUTO_BREAK:
            return {TFnAnimCurve::kTangentSmooth, true, true};
        case KFCURVE_TANGEANT_TCB:
            return {TFnAnimCurve::kTangentSmooth, true, false};
        default:
            break;
        }
        break;
    default:
        break;
    }
    return {carried, false, false};
}

// After a constant key in "next" mode the take plays the next key's value, its own at the key's
// time alone; a host step holds a key's value from its time on. So the key keeps its own value (it
// ends the segment before it) and a step key of the next value follows it kNextStepTicks later, or
// on the first frame after it (ZeqTuloCurveRules::FramesAboutTick) where that comes sooner, the key
// then going kNextStepTicks before that frame, or staying on its own tick where the host's key before
// it leaves no such room (HoldKeysApart then holds the three apart, the step on the frame): every
// frame plays what the take plays.
struct NextValueStep {
    bool mTaken = false;
    kLongLong mKey = 0;   // the key's own time on the host, in ticks
    kLongLong mStep = 0;  // the step to the next value
};

NextValueStep StepToNextValue(KFCurve& curve, int i, bool hasPrevious, kLongLong previous) {
    const KFCurveKey& key = *curve.KeyGetPtr(i);
    NextValueStep step;
    step.mKey = key.GetTime().Get();
    if (i + 1 >= curve.KeyGetCount() || key.GetInterpolation() != KFCURVE_INTERPOLATION_CONSTANT ||
        key.GetConstantMode() != KFCURVE_CONSTANT_NEXT)
        return step;
    const KFCurveKey& after = *curve.KeyGetPtr(i + 1);
    if (after.GetValue() == key.GetValue() || !std::isfinite(after.GetValue())) return step;
    // In 128 bits: times at the ends of the time line stay in range.
    const Ticks t0 = key.GetTime().Get(), t1 = after.GetTime().Get();
    const auto about = ZeqTuloCurveRules::FramesAboutTick(t0, ZeqTuloCurveRules::FramesOfTheHost());
    Ticks own = t0, at = t0 + kNextStepTicks;
    const bool onFrame = about.mFramed && about.mAfter < at;
    if (onFrame) {
        const Ticks earliest = hasPrevious ? static_cast<Ticks>(previous) + kNextStepTicks : KTime::kMinusInfiniteTicks;
        at = about.mAfter;
        if (at - kNextStepTicks >= earliest) own = at - kNextStepTicks;
    }
    // A next key within the step's gap plays its value soon enough, but for a frame between them: the
    // step stays (on the frame where that comes first, else before it).
    const bool frameBefore = about.mFramed && about.mAfter < t1;
    if (at >= t1 || (!frameBefore && t1 - at < kNextStepTicks)) return step;
    step.mTaken = true;
    step.mKey = static_cast<kLongLong>(own);
    step.mStep = static_cast<kLongLong>(at);
    return step;
}

// The host's name of the curve a function set holds, for log lines.
std::string CurveName(const TFnAnimCurve& host) {
    TString name = host.name();
    return name.asChar();
}

// Keys left out change what the host plays: said where the user sees the import's other warnings
// too, not in the log alone.
void LogSkippedKeys(ZeqLogFile* log, const std::string& curveName, int count) {
    KString line(curveName.c_str());
    line += ": ";
    line += count;
    line += count == 1 ? " key" : " keys";
    line += " left out (a value that is not a number, or a time too close to another key).";
    if (log) *log += line.Buffer();
    TPxCommand::displayWarning(TString(line.Buffer()));
}

// A curve refused whole: said as keys left out are.
void LogTooManySamples(ZeqLogFile* log, const std::string& curveName) {
    KString line(curveName.c_str());
    line += ": the keys span too long a time to be sampled. Cannot transfer animation data.";
    if (log) *log += line.Buffer();
    TPxCommand::displayWarning(TString(line.Buffer()));
}

// A host curve left without a key by a refused transfer would drive its plug to 0: one key
// holding the value the animation starts with keeps the plug where the take has it.
void HoldFirstValueWhenKeyless(TFnAnimCurve& host, KFCurve& curve, double valueDivisor) {
    if (host.numKeys() != 0 || curve.KeyGetCount() == 0) return;
    const double value = curve.KeyGetPtr(0)->GetValue() / valueDivisor;
    if (!std::isfinite(value)) return;
    host.addKey(TTime(0.0, TTime::kSeconds), value);
}

// An empty Zeq curve on a host curve it attached to (attachStatus a success): the host's last key
// alone is kept, at 0 s, holding the curve's default value in the host's units as the keys are.
TStatus KeepOneKeyForTheDefault(TFnAnimCurve& host, KFCurve& curve, double valueDivisor, TStatus* attachStatus) {
    if (!attachStatus || !*attachStatus) return TStatus::kSuccess;
    const unsigned count = host.numKeys();
    for (unsigned i = 1; i < count; ++i) host.remove(0);
    if (host.numKeys() == 0) return TStatus::kSuccess;
    host.setTime(0, TTime(0.0, TTime::kSeconds));
    host.setValue(0, curve.GetValue() / valueDivisor);
    return TStatus::kSuccess;
}

// ---- Resampling: a curve with TCB keys, which the host has no kind for.
//
// Samples on the import rate's grid with global tangents, from the grid point at or before the first
// key (whatever its sign: a quotient toward zero would start after a negative key and lose the curve
// before the first sample) to the first one at or after the last key. Where the file holds (after a
// constant key; before the first key and after the last, where the host holds its end keys) the
// samples hold, and the keys that start and end a hold are samples of their own, so that a held
// stretch plays held at every instant and steps where the file steps. Beside a hold a global slope
// would read across it (and across the step): the sample that ends a hold leaves along the chord to
// the next sample, the one that starts a hold arrives along the chord from the one before.

// One side of a key as it shapes its segment: the slope (Zeq value per second) and the handle's
// length (seconds) it leaves or arrives with, the segment's length, and whether the Zeq segment is
// a cubic (where alone the length counts: a line plays straight whatever its handles).
struct Side {
    double mSlope = 0;
    double mLength = 0;
    double mSegment = 0;
    bool mCubic = false;
};

// Side of Zeq key i as the file plays it (the curve's own derivatives and weights).
Side FileSide(KFCurve& curve, int i, bool in) {
    const int n = curve.KeyGetCount();
    const int other = in ? i - 1 : i + 1;
    Side side;
    side.mSlope = in ? curve.KeyGetLeftDerivative(i) : curve.KeyGetRightDerivative(i);
    if (other < 0 || other >= n) return side;
    side.mSegment = std::fabs((curve.KeyGetPtr(i)->GetTime() - curve.KeyGetPtr(other)->GetTime()).GetSecondDouble());
    side.mLength = (in ? curve.KeyGetLeftTangeantWeight(i) : curve.KeyGetRightTangeantWeight(i)) * side.mSegment;
    side.mCubic = curve.KeyGetPtr(in ? other : i)->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC;
    return side;
}

// A host key the transfer added: the Zeq key it stands for (-1 for the step key after a "next" key
// or a key on a frame), how that key reaches the host, whether its tangents are locked as its kind and
// types decide, and whether its sides (in, out) play the file's as given (mSided: a Zeq key's, or a
// cubic's on a frame inside it).
struct AddedKey {
    int mZeq;
    KeyKind mKind;
    bool mLocked;
    bool mSided;
    Side mFile[2];
};

// The tangent types a Zeq key goes to the host with: its own kind's out, the type carried into it in.
struct SideTypes {
    Kind mIn;
    Kind mOut;
};

SideTypes TypesOfSides(KFCurve& curve, int i, const KeyKind& kind, Kind carried, bool afterHeld) {
    const int n = curve.KeyGetCount();
    SideTypes types{i == 0 ? kind.mOwn : carried, kind.mOwn};
    // The last key is clamped where it would be smooth: both play the line from the key before
    // there, and an export writes either back as an automatic key, which comes back clamped.
    if (i == n - 1 && n > 1) {
        const bool smooth = kind.mOwn == TFnAnimCurve::kTangentSmooth || carried == TFnAnimCurve::kTangentSmooth;
        types.mIn = types.mOut = smooth ? TFnAnimCurve::kTangentClamped : carried;
    }
    // After a linear key the take runs straight up to this one (a held stretch holds): so does
    // the host, this key taking the line in (but after a key held up to a jump).
    if (i > 0 && !kind.mExplicit && !afterHeld &&
        curve.KeyGetPtr(i - 1)->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR)
        types.mIn = TFnAnimCurve::kTangentLinear;
    return types;
}

// An explicit key's two sides are both written (both fixed): unbroken, they stay locked, whatever
// type the previous key carried into its in-side; so do the end keys, one of whose sides plays
// nothing. A broken key, an end key too, comes in unlocked, as it went out.
bool LockedAsAdded(const KeyKind& kind, const SideTypes& types, bool endKey) {
    return !kind.mBroken && (types.mIn == types.mOut || kind.mExplicit || endKey);
}

// A host key the transfer means to add: the Zeq key it stands for (as AddedKey), the tick it stands
// on, the seconds the host may play that tick at (ZeqTuloCurveRules::HostSecondsAbout) and those it
// goes to, its value and types; for a key on a frame inside a Zeq segment that plays (KeysOnFrames),
// the segment's first Zeq key (mInside, else -1) and the key's place on the segment's curve (mAt).
struct PlannedKey {
    int mZeq = -1;
    Ticks mTick = 0;
    ZeqTuloCurveRules::HostSeconds mSpan;
    double mSeconds = 0;
    double mValue = 0;
    SideTypes mTypes{TFnAnimCurve::kTangentStep, TFnAnimCurve::kTangentStep};
    KeyKind mKind{TFnAnimCurve::kTangentStep, false, false};
    int mInside = -1;
    double mAt = 0;
};

// The host keys planned so far, in time order, and the Zeq keys left out (a value that is not a
// number).
struct KeyPlan {
    std::vector<PlannedKey> mKeys;
    int mSkipped = 0;
};

PlannedKey PlannedAt(kLongLong tick, double value, SideTypes types, int zeq, KeyKind kind) {
    PlannedKey key;
    key.mZeq = zeq;
    key.mTick = tick;
    key.mSpan = ZeqTuloCurveRules::HostSecondsAbout(tick);
    key.mSeconds = key.mSpan.mAt;
    key.mValue = value;
    key.mTypes = types;
    key.mKind = kind;
    return key;
}

// How Zeq key i comes in where holds names the keys held up to a jump (PlanKeys): such a key as a
// held key; the key after one as after a held key, arriving with no slope (a Zeq curve reads the left
// slope of a key after a constant one so), so that a user key leaving with one comes in as a
// user-break key, as an export writes it back.
KeyKind KindAmongJumps(KFCurve& curve, int i, Kind carried, const std::vector<bool>& holds) {
    if (holds[i]) return {TFnAnimCurve::kTangentStep, false, false};
    const KFCurveKey& key = *curve.KeyGetPtr(i);
    const bool user =
        key.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC && key.GetTangeantMode() == KFCURVE_TANGEANT_USER;
    if (i > 0 && holds[i - 1] && user && i + 1 < curve.KeyGetCount() && curve.KeyGetRightDerivative(i) != 0)
        return {TFnAnimCurve::kTangentSmooth, true, true};
    return KindOf(key, carried);
}

// Zeq key i as a host key of its types (KindAmongJumps), and, where it is a "next" key, the step key
// of the next value after it. Answers the type the key carries into the next one's in-side (the
// carried type again where the key is left out).
Kind PlanKey(KFCurve& curve, int i, double valueDivisor, Kind carried, const std::vector<bool>& holds,
             KeyPlan& plan) {
    const KFCurveKey& key = *curve.KeyGetPtr(i);
    const KeyKind kind = KindAmongJumps(curve, i, carried, holds);
    const bool hasPrevious = !plan.mKeys.empty();
    const NextValueStep step =
        StepToNextValue(curve, i, hasPrevious, hasPrevious ? static_cast<kLongLong>(plan.mKeys.back().mTick) : 0);
    if (!holds[i] && key.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC &&
        key.GetTangeantMode() == KFCURVE_TANGEANT_AUTO)
        carried = TFnAnimCurve::kTangentSmooth;
    const SideTypes types = TypesOfSides(curve, i, kind, carried, i > 0 && holds[i - 1]);
    const double value = key.GetValue() / valueDivisor;
    if (!std::isfinite(value)) {
        ++plan.mSkipped;
        return carried;
    }
    plan.mKeys.push_back(PlannedAt(step.mKey, value, types, i, kind));
    if (step.mTaken) {
        const double next = curve.KeyGetPtr(i + 1)->GetValue() / valueDivisor;
        const auto held = TFnAnimCurve::kTangentStep;
        plan.mKeys.push_back(PlannedAt(step.mStep, next, {held, held}, -1, {held, false, false}));
    }
    return types.mOut;
}

// Two keys the host cannot hold at their own seconds, or whose Zeq keys lie as close: the file
// jumps from one to the other.
bool IsJump(const PlannedKey& a, const PlannedKey& b) {
    return b.mTick - a.mTick <= ZeqTuloCurveRules::kOneKeyTicks ||
           !(b.mSeconds - a.mSeconds > ZeqTuloCurveRules::kOneKeySeconds);
}

// Doubles as integers in the doubles' order (negative ones below -0, which is +0), and back.
std::int64_t OrderOf(double x) {
    std::int64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
}
double OfOrder(std::int64_t order) {
    const std::int64_t bits = order < 0 ? std::numeric_limits<std::int64_t>::min() - order : order;
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The first double from the given seconds toward the side given that the host holds apart from them
// (more than kOneKeySeconds away, as the difference rounds): sought by halving among the doubles in
// their order, some 60 steps at most. A last bit at a time may take millions (from -1 ns toward 0 s,
// where the last bits are those of numbers near 0).
double FirstHeldApart(double seconds, double toward) {
    const double gap = std::copysign(ZeqTuloCurveRules::kOneKeySeconds, toward);
    const auto apart = [seconds](double held) {
        return std::fabs(held - seconds) > ZeqTuloCurveRules::kOneKeySeconds;
    };
    const double near = seconds + gap;
    if (apart(near) || !std::isfinite(seconds)) return near;
    // Twice the gap, or (far along, where the gap is under a last bit) some last bits, are apart.
    double far = seconds + 2 * gap;
    for (int doubled = 0; doubled < 64 && !apart(far); ++doubled) far = seconds + std::ldexp(gap, doubled + 2);
    std::int64_t within = OrderOf(near), beyond = OrderOf(far);
    while (beyond - within > 1 || within - beyond > 1) {
        const std::int64_t middle = within + (beyond - within) / 2;
        (apart(OfOrder(middle)) ? beyond : within) = middle;
    }
    return OfOrder(beyond);
}

// The first seconds after (or before) the given ones that the host holds apart from them and that a
// tick plays at (so that an export writes the key on that tick and a second import brings it back
// there).
double HeldApart(double seconds, double toward) {
    using ZeqTuloCurveRules::FirstTickFrom;
    using ZeqTuloCurveRules::SecondsOf;
    const double held = FirstHeldApart(seconds, toward);
    if (!std::isfinite(held)) return held;
    return toward > 0 ? SecondsOf(FirstTickFrom(held)) : SecondsOf(FirstTickFrom(std::nextafter(held, HUGE_VAL)) - 1);
}

// The host takes keys within kOneKeySeconds of each other for one. A key it would take so goes to
// the first seconds it holds apart from the key before, later; where that would take it past its
// side of a frame (a key on a frame stays on it), the keys before it go earlier instead.
void HoldKeysApart(std::vector<PlannedKey>& keys) {
    const auto tooClose = [&keys](std::size_t k) {
        return !(keys[k].mSeconds - keys[k - 1].mSeconds > ZeqTuloCurveRules::kOneKeySeconds);
    };
    for (std::size_t k = 1; k < keys.size(); ++k)
        if (tooClose(k)) keys[k].mSeconds = std::min(HeldApart(keys[k - 1].mSeconds, HUGE_VAL), keys[k].mSpan.mHigh);
    for (std::size_t k = keys.size(); k-- > 1;) {
        PlannedKey& before = keys[k - 1];
        if (tooClose(k)) before.mSeconds = std::max(HeldApart(keys[k].mSeconds, -HUGE_VAL), before.mSpan.mLow);
    }
}

// ---- Keys on frames.
//
// The host plays a key at seconds, which far along stand some of their last bits off its tick's
// instant (a last bit is 15 ps at 1e5 s, 2 ns at 1e7 s), as do those it plays a frame at: inside a
// segment a few nanoseconds long a frame would play far from the file's value. A frame inside a jump
// (IsJump), and one inside a segment the host would play off there by more than a millionth of the
// range the curve plays there (OffAllowed), get a key of the file's value on the frame (KeysOnFrames).

// Zeq key i's segment as the file plays it (to key i + 1, of mSeconds): a Bezier in time (parts of the
// segment) and value, a line's handles on its line; mMoves where it plays more than a hold, mCubic
// where it is a cubic.
struct FileSegment {
    bool mMoves = false;
    bool mCubic = false;
    bool mWeighted = false;
    Ticks mStart = 0, mEnd = 0;
    double mSeconds = 0;
    double mTime[4] = {0, 1.0 / 3, 2.0 / 3, 1};
    double mValue[4] = {0, 0, 0, 0};
};

FileSegment SegmentOf(KFCurve& curve, int i) {
    const KFCurveKey& a = *curve.KeyGetPtr(i);
    const KFCurveKey& b = *curve.KeyGetPtr(i + 1);
    FileSegment segment;
    segment.mStart = a.GetTime().Get(), segment.mEnd = b.GetTime().Get();
    const double seconds = segment.mSeconds = ZeqTuloCurveRules::SecondsOf(segment.mEnd - segment.mStart);
    const double v0 = a.GetValue(), v1 = b.GetValue();
    segment.mCubic = a.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC;
    segment.mMoves = (segment.mCubic || a.GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR) && seconds > 0 &&
                     std::isfinite(v0) && std::isfinite(v1);
    double m0 = (v1 - v0) / seconds, m1 = m0, w0 = 1.0 / 3, w1 = 1.0 / 3;
    if (segment.mCubic) {
        m0 = curve.KeyGetRightDerivative(i), m1 = curve.KeyGetLeftDerivative(i + 1);
        segment.mWeighted = a.GetTangeantWeightMode() != KFCURVE_WEIGHTED_NONE;
        if (segment.mWeighted) w0 = curve.KeyGetRightTangeantWeight(i), w1 = curve.KeyGetLeftTangeantWeight(i + 1);
    }
    const double time[4] = {0, w0, 1 - w1, 1};
    const double value[4] = {v0, v0 + w0 * seconds * m0, v1 - w1 * seconds * m1, v1};
    std::copy(time, time + 4, segment.mTime);
    std::copy(value, value + 4, segment.mValue);
    // A slope of no number (beside a key of no number) plays no number: no key on a frame plays it.
    segment.mMoves = segment.mMoves && std::isfinite(value[1]) && std::isfinite(value[2]);
    return segment;
}

// A cubic Bezier's value at parameter s, and its derivative by s.
double BezierAt(const double p[4], double s) {
    const double r = 1 - s;
    return r * r * r * p[0] + 3 * r * s * (r * p[1] + s * p[2]) + s * s * s * p[3];
}
double BezierSlope(const double p[4], double s) {
    const double r = 1 - s;
    return 3 * (r * r * (p[1] - p[0]) + 2 * r * s * (p[2] - p[1]) + s * s * (p[3] - p[2]));
}

// The parameter at which a Bezier's time (rising from p[0] = 0 to p[3]) reaches the time given: where
// the handles are a third of the time (even) it runs evenly; else as the SDK finds a weighted
// segment's (its handles the weights).
double ParameterAt(const double time[4], double at, bool even) {
    if (even) return at / time[3];
    return WeightedSegmentParameter(at / time[3], time[1] / time[3], (time[3] - time[2]) / time[3]);
}

// The least and largest value of a Bezier over its parameters: its ends and where its slope is 0.
std::pair<double, double> BezierSpan(const double p[4]) {
    const double d0 = p[1] - p[0], d1 = p[2] - p[1], d2 = p[3] - p[2];
    const double a = d0 - 2 * d1 + d2, b = 2 * (d1 - d0), c = d0;
    double low = std::min(p[0], p[3]), high = std::max(p[0], p[3]);
    const auto take = [&](double s) {
        if (!(s > 0 && s < 1)) return;
        low = std::min(low, BezierAt(p, s)), high = std::max(high, BezierAt(p, s));
    };
    const double root = std::sqrt(b * b - 4 * a * c);
    if (a == 0) take(b != 0 ? -c / b : -1);
    if (a != 0 && std::isfinite(root)) take((-b + root) / (2 * a)), take((-b - root) / (2 * a));
    return {low, high};
}

// The most the segment's value moves a second: the steepest of its handles' steps (three times each,
// by the parameter) over the slowest its time runs (by the parameter). A time that stands still or
// turns back moves it without bound.
double SteepestSlope(const FileSegment& segment) {
    const double* t = segment.mTime;
    const double* v = segment.mValue;
    const double e0 = t[1] - t[0], e1 = t[2] - t[1], e2 = t[3] - t[2];
    double slowest = std::min(e0, e2);
    const double bend = e0 - 2 * e1 + e2;
    if (bend != 0 && (e0 - e1) / bend > 0 && (e0 - e1) / bend < 1) {
        const double s = (e0 - e1) / bend, r = 1 - s;
        slowest = std::min(slowest, r * r * e0 + 2 * r * s * e1 + s * s * e2);
    }
    const double steepest = std::max({std::fabs(v[1] - v[0]), std::fabs(v[2] - v[1]), std::fabs(v[3] - v[2])});
    return slowest > 0 ? steepest / (slowest * segment.mSeconds) : HUGE_VAL;
}

// The side a key at place s on the segment's curve shapes toward the key at place toward: the curve's
// slope there, and a handle of a third of the parameters between them (so that two such keys play
// that part of the curve).
Side SideAt(const FileSegment& segment, double s, double toward) {
    Side side;
    const double pace = BezierSlope(segment.mTime, s) * segment.mSeconds;
    side.mSlope = pace > 0 ? BezierSlope(segment.mValue, s) / pace : 0;
    side.mLength = std::fabs(toward - s) / 3 * pace;
    side.mSegment = std::fabs(BezierAt(segment.mTime, toward) - BezierAt(segment.mTime, s)) * segment.mSeconds;
    side.mCubic = segment.mCubic;
    return side;
}

// Where a planned key stands on Zeq segment i's curve: a key on a frame inside it at its place, else
// at the segment's start (the key before the segment's end) or end.
double PlaceOn(const PlannedKey& key, int i, bool end) { return key.mInside == i ? key.mAt : end ? 1.0 : 0.0; }

// The side (in or out) of planned key k as the file plays it toward its neighbour: a key on a frame
// inside a segment takes the curve's there (SideAt); a Zeq key its own (FileSide), its handle cut to
// the part of the segment up to a key on a frame beside it.
Side PlannedSide(KFCurve& curve, const std::vector<PlannedKey>& keys, std::size_t k, bool in) {
    const PlannedKey& key = keys[k];
    const PlannedKey* other = in ? (k > 0 ? &keys[k - 1] : nullptr) : (k + 1 < keys.size() ? &keys[k + 1] : nullptr);
    if (key.mInside >= 0) {
        const double toward = other ? PlaceOn(*other, key.mInside, !in) : (in ? 0.0 : 1.0);
        return SideAt(SegmentOf(curve, key.mInside), key.mAt, toward);
    }
    Side side = FileSide(curve, key.mZeq, in);
    const int segment = in ? key.mZeq - 1 : key.mZeq;
    if (other && segment >= 0 && other->mInside == segment) {
        side.mLength *= in ? 1 - other->mAt : other->mAt;
        side.mSegment = ZeqTuloCurveRules::SecondsOf(in ? key.mTick - other->mTick : other->mTick - key.mTick);
    }
    return side;
}

// A segment as the host plays it: from a key of value mFrom leaving on side mOut to one of value mTo
// arriving on side mIn, over mSeconds; on a weighted curve with handles of the sides' lengths (at most
// the segment), else of a third of it.
struct HostSegment {
    double mFrom;
    Side mOut;
    double mTo;
    Side mIn;
    double mSeconds;
    bool mWeighted;
};

// How far from value the host plays the segment at seconds at into it, which are those of the instant
// given: weighted, it finds the segment's time among its keys' own seconds, to some last bits of
// theirs (four: a sum of four products), and may play anywhere among them, as far as its slope there
// takes it.
double HostPlaysOff(const HostSegment& segment, double at, double instant, double value) {
    const double seconds = segment.mSeconds;
    const double l0 = segment.mWeighted ? std::min(segment.mOut.mLength, seconds) : seconds / 3;
    const double l1 = segment.mWeighted ? std::min(segment.mIn.mLength, seconds) : seconds / 3;
    const double time[4] = {0, l0, seconds - l1, seconds};
    const double values[4] = {segment.mFrom, segment.mFrom + l0 * segment.mOut.mSlope,
                              segment.mTo - l1 * segment.mIn.mSlope, segment.mTo};
    const double s = ParameterAt(time, at, !segment.mWeighted);
    const double off = std::fabs(BezierAt(values, s) - value);
    if (!segment.mWeighted) return off;
    const double pace = BezierSlope(time, s);
    const double bit = std::nextafter(std::fabs(instant), HUGE_VAL) - std::fabs(instant);
    return pace > 0 ? off + 4 * bit * std::fabs(BezierSlope(values, s) / pace) : HUGE_VAL;
}

// The spread of the curve's key values: what a side's rounding, and a frame's, is weighed against.
double KeyValueRange(KFCurve& curve) {
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (int i = 0; i < curve.KeyGetCount(); ++i) {
        const double value = curve.KeyGetPtr(i)->GetValue();
        low = std::min(low, value);
        high = std::max(high, value);
    }
    return high > low ? high - low : 0.0;
}

// What the frames' keys are weighed and made with: the Zeq curve, its divisor and whether it is
// weighted, the spread of its key values (KeyValueRange), the host's frames.
struct FrameWork {
    KFCurve& mCurve;
    double mValueDivisor;
    bool mWeighted;
    double mRange;
    ZeqTuloCurveRules::HostFrames mFrames;
};

// What a frame inside the segment may play off: a millionth of the range the curve plays there, the
// spread of its key values or, where the segment reaches past them, that of the segment's values.
double OffAllowed(const FrameWork& work, const FileSegment& segment) {
    const std::pair<double, double> span = BezierSpan(segment.mValue);
    return 1e-6 * std::max(work.mRange, span.second - span.first);
}

// Two planned keys (k and k + 1) the file plays one segment's curve between (Zeq segment i), the host
// not holding.
struct PlayedPair {
    const std::vector<PlannedKey>& mKeys;
    std::size_t mK;
    int mSegment;
};

// The Zeq segment the file plays between two planned keys where the host does not hold from the
// first: both on it (its ends or keys on frames inside it); -1 else.
int SegmentBetween(KFCurve& curve, const PlannedKey& a, const PlannedKey& b) {
    const int i = a.mInside >= 0 ? a.mInside : a.mZeq;
    if (i < 0 || i + 1 >= curve.KeyGetCount() || a.mTypes.mOut == TFnAnimCurve::kTangentStep) return -1;
    return b.mInside == i || b.mZeq == i + 1 ? i : -1;
}

// Whether no frame between the keys can play off by more than off: the segment's steepest slope
// (twice over: the host's curve, stretched, may run a little steeper) times the most the host's
// seconds may misplace a frame in it (the keys' seconds off their ticks' instants, a last bit for the
// frame's, the blur of HostPlaysOff) and stretch it.
bool NoFramePlaysOff(const FrameWork& work, const FileSegment& segment, const PlannedKey& a, const PlannedKey& b,
                     double off) {
    const long double perSecond = KTime::kTicksPerSecond;
    const long double file = static_cast<long double>(b.mTick - a.mTick) / perSecond;
    const long double host = static_cast<long double>(b.mSeconds) - a.mSeconds;
    const long double offA = a.mSeconds - static_cast<long double>(a.mTick) / perSecond;
    const long double offB = b.mSeconds - static_cast<long double>(b.mTick) / perSecond;
    const double largest = std::max(std::fabs(a.mSeconds), std::fabs(b.mSeconds));
    const long double bit = std::nextafter(largest, HUGE_VAL) - largest;
    const long double blur = work.mWeighted ? 4 * bit : 0;
    const long double misplaced = (bit + fabsl(offA) + fabsl(offB)) * file / host + fabsl(host - file) + blur;
    return 2 * SteepestSlope(segment) * misplaced <= off;
}

// A key on a frame inside Zeq segment i, at place s on its curve: the file's value there, a linear
// key on a line, one of the curve's slopes on a cubic (PlannedSide).
PlannedKey KeyOnFrame(const FrameWork& work, int i, Ticks frame, double s, bool cubic) {
    const kLongLong tick = static_cast<kLongLong>(frame);
    const double value = work.mCurve.Evaluate(KTime(tick)) / work.mValueDivisor;
    const Kind kind = cubic ? TFnAnimCurve::kTangentFixed : TFnAnimCurve::kTangentLinear;
    PlannedKey key = PlannedAt(tick, value, {kind, kind}, -1, {kind, cubic, false});
    key.mInside = i;
    key.mAt = s;
    return key;
}

// The frames strictly between two keys the file plays a segment's curve between at which the host,
// playing that curve between the keys' seconds, would play off by more than OffAllowed: each gets a
// key (KeyOnFrame), in time order after pair.mA in into.
void KeysOnFramesPlayedOff(const FrameWork& work, const PlayedPair& pair, std::vector<PlannedKey>& into) {
    const PlannedKey& a = pair.mKeys[pair.mK];
    const PlannedKey& b = pair.mKeys[pair.mK + 1];
    const FileSegment segment = SegmentOf(work.mCurve, pair.mSegment);
    if (!segment.mMoves || !(b.mSeconds > a.mSeconds)) return;
    const double off = OffAllowed(work, segment);
    if (NoFramePlaysOff(work, segment, a, b, off)) return;
    const double from = PlaceOn(a, pair.mSegment, false), to = PlaceOn(b, pair.mSegment, true);
    const HostSegment host{BezierAt(segment.mValue, from), PlannedSide(work.mCurve, pair.mKeys, pair.mK, false),
                           BezierAt(segment.mValue, to), PlannedSide(work.mCurve, pair.mKeys, pair.mK + 1, true),
                           b.mSeconds - a.mSeconds, work.mWeighted};
    const long double ticks = static_cast<long double>(segment.mEnd - segment.mStart);
    ZeqTuloCurveRules::AmongFrames about = ZeqTuloCurveRules::FramesAboutTick(a.mTick, work.mFrames);
    for (Ticks frame = about.mAfter; about.mFramed && frame < b.mTick; frame = about.mAfter) {
        about = ZeqTuloCurveRules::FramesAboutTick(frame, work.mFrames);
        const double part = static_cast<double>((frame - segment.mStart) / ticks);
        const double s = ParameterAt(segment.mTime, part, !segment.mWeighted);
        const double at = about.mBeforeSeconds - a.mSeconds;
        if (HostPlaysOff(host, at, about.mBeforeSeconds, BezierAt(segment.mValue, s)) > off)
            into.push_back(KeyOnFrame(work, pair.mSegment, frame, s, segment.mCubic));
    }
}

// A frame inside a jump (between the ticks of keys a and b) plays what the file plays there (a "next"
// key's next value, a line's value part of the way up): a step key of that value goes on it, into into.
void KeyOnAFrameInsideAJump(const FrameWork& work, const PlannedKey& a, const PlannedKey& b,
                            std::vector<PlannedKey>& into) {
    const ZeqTuloCurveRules::AmongFrames about = ZeqTuloCurveRules::FramesAboutTick(a.mTick, work.mFrames);
    if (!about.mFramed || about.mAfter >= b.mTick) return;
    const kLongLong frame = static_cast<kLongLong>(about.mAfter);
    const double value = work.mCurve.Evaluate(KTime(frame)) / work.mValueDivisor;
    const auto step = TFnAnimCurve::kTangentStep;
    if (std::isfinite(value)) into.push_back(PlannedAt(frame, value, {step, step}, -1, {step, false, false}));
}

// The keys with those each two neighbours (k and k + 1) ask for on frames between them, which between
// adds after the first of the two, in time order. Answers whether any came.
template <typename Between>
bool KeysBetweenNeighbours(std::vector<PlannedKey>& keys, Between between) {
    std::vector<PlannedKey> all;
    all.reserve(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        all.push_back(keys[k]);
        if (k + 1 < keys.size()) between(k, all);
    }
    const bool added = all.size() > keys.size();
    keys.swap(all);
    return added;
}

// A frame inside a jump gets a key of the file's value (KeyOnAFrameInsideAJump). A frame inside a
// segment the host plays gets a key where the host would play it off (KeysOnFramesPlayedOff). Answers
// whether any key came.
bool KeysOnFrames(const FrameWork& work, std::vector<PlannedKey>& keys) {
    return KeysBetweenNeighbours(keys, [&](std::size_t k, std::vector<PlannedKey>& into) {
        if (IsJump(keys[k], keys[k + 1])) return KeyOnAFrameInsideAJump(work, keys[k], keys[k + 1], into);
        const int segment = SegmentBetween(work.mCurve, keys[k], keys[k + 1]);
        if (segment >= 0) KeysOnFramesPlayedOff(work, {keys, k, segment}, into);
    });
}

// A sample as a host key: its tick and the seconds the host plays it at, its value, whether the file
// holds it up to the next sample, whether it was planned with the keys (PlannedSamples: beside a grid
// point the host cannot hold apart from it, it stays), and the Zeq key it stands for (else -1).
struct Sample {
    kLongLong mTick;
    double mSeconds;
    double mValue;
    bool mHeld;
    bool mPlanned;
    int mZeq;
};

bool IsConstant(const KFCurveKey& key) { return key.GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT; }

// Whether Zeq key i starts a hold (a constant key, the last key): its sample holds.
bool StartsAHold(KFCurve& curve, int i) {
    return IsConstant(*curve.KeyGetPtr(i)) || i == curve.KeyGetCount() - 1;
}

// Whether Zeq key i is a sample of its own: a key that starts a hold or ends one (the first key, a key
// after a constant key). The others are sampled on the grid alone.
bool IsKeyedSample(KFCurve& curve, int i) {
    return StartsAHold(curve, i) || i == 0 || IsConstant(*curve.KeyGetPtr(i - 1));
}

// A sample as a planned host key (PlannedKey), of the file's value as it stands (not divided): a held
// one steps out.
PlannedKey PlannedSample(kLongLong tick, double value, bool held, int zeq) {
    const Kind out = held ? TFnAnimCurve::kTangentStep : TFnAnimCurve::kTangentGlobal;
    return PlannedAt(tick, value, {out, out}, zeq, {out, false, false});
}

// The samples the keys ask for, in time order: each key that starts a hold or ends one (IsKeyedSample);
// a "next" key with its step to the next value, placed as key for key (StepToNextValue) after the host
// key before it (a keyed sample or the grid point before the key). A key of no number asks for none.
std::vector<PlannedKey> KeyedSamples(KFCurve& curve, KTime start, KTime period) {
    std::vector<PlannedKey> samples;
    const int n = curve.KeyGetCount();
    for (int i = 0; i < n; ++i) {
        const KFCurveKey& key = *curve.KeyGetPtr(i);
        if (!IsKeyedSample(curve, i) || !std::isfinite(key.GetValue())) continue;
        const Ticks tick = key.GetTime().Get();
        Ticks previous = tick > start.Get() ? start.Get() + MultipleAtOrBefore(tick - 1 - start.Get(), period.Get())
                                            : KTime::kMinusInfiniteTicks;
        if (!samples.empty()) previous = std::max<Ticks>(previous, samples.back().mTick);
        const bool hasPrevious = previous > KTime::kMinusInfiniteTicks;
        const NextValueStep step = StepToNextValue(curve, i, hasPrevious, static_cast<kLongLong>(previous));
        samples.push_back(PlannedSample(step.mKey, key.GetValue(), StartsAHold(curve, i), i));
        if (step.mTaken) samples.push_back(PlannedSample(step.mStep, curve.KeyGetPtr(i + 1)->GetValue(), true, -1));
    }
    return samples;
}

// The sample at a grid point: the file's value there, held where the file holds from it on; before the
// first key and from the last on, the end key's value (what the host holds there). segment and hint
// follow the grid: the last key at or before it, and the evaluation's hint.
Sample GridSample(KFCurve& curve, kLongLong tick, int& segment, int& hint) {
    const int n = curve.KeyGetCount();
    const double seconds = HostSecondsOf(tick);
    if (tick < curve.KeyGetPtr(0)->GetTime().Get())
        return {tick, seconds, curve.KeyGetPtr(0)->GetValue(), true, false, -1};
    if (tick >= curve.KeyGetPtr(n - 1)->GetTime().Get())
        return {tick, seconds, curve.KeyGetPtr(n - 1)->GetValue(), true, false, -1};
    while (segment + 1 < n && curve.KeyGetPtr(segment + 1)->GetTime().Get() <= tick) ++segment;
    const double value = curve.Evaluate(KTime(tick), &hint);
    return {tick, seconds, value, IsConstant(*curve.KeyGetPtr(segment)), false, -1};
}

// Whether a Zeq key stands strictly between the two ticks.
bool KeyBetween(KFCurve& curve, Ticks a, Ticks b) {
    // The first key after a, by halving.
    int low = 0, high = curve.KeyGetCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (curve.KeyGetPtr(middle)->GetTime().Get() <= a)
            low = middle + 1;
        else
            high = middle;
    }
    return low < curve.KeyGetCount() && curve.KeyGetPtr(low)->GetTime().Get() < b;
}

// Two planned samples the host cannot hold at the seconds of their own ticks: a jump as IsJump weighs
// one before the keys are held apart.
bool IsJumpAtTheirOwnSeconds(const PlannedKey& a, const PlannedKey& b) {
    return b.mTick - a.mTick <= ZeqTuloCurveRules::kOneKeyTicks ||
           !(b.mSpan.mAt - a.mSpan.mAt > ZeqTuloCurveRules::kOneKeySeconds);
}

// A frame between two planned samples where the host would play other than the file: inside a jump,
// weighed at the seconds of their own ticks, a step of the file's value (KeyOnAFrameInsideAJump);
// between two closer than any two frames (kLeastFrameGapTicks) where the file does not hold, a
// sample of the file's value, the chord between them missing the file's segment by as much as that
// moves (a TCB key's slope drawn from the short gap). Only where the file plays one segment between
// the two: keys between them are closer than a sample period and sampled on the grid alone (such a
// curve is counted, KeysCloserThanASample), and the file's segments among them may overshoot their
// values thousands of times over, a spike the frame's sample would set the host on beside them.
// Answers whether any came.
bool SamplesOnFramesBetweenCloseSamples(const FrameWork& work, std::vector<PlannedKey>& samples) {
    return KeysBetweenNeighbours(samples, [&](std::size_t k, std::vector<PlannedKey>& into) {
        const PlannedKey &a = samples[k], &b = samples[k + 1];
        if (KeyBetween(work.mCurve, a.mTick, b.mTick)) return;
        if (IsJumpAtTheirOwnSeconds(a, b)) return KeyOnAFrameInsideAJump(work, a, b, into);
        if (b.mTick - a.mTick >= kLeastFrameGapTicks || a.mTypes.mOut == TFnAnimCurve::kTangentStep) return;
        const ZeqTuloCurveRules::AmongFrames about = ZeqTuloCurveRules::FramesAboutTick(a.mTick, work.mFrames);
        if (!about.mFramed || about.mAfter >= b.mTick) return;
        const kLongLong frame = static_cast<kLongLong>(about.mAfter);
        const double value = work.mCurve.Evaluate(KTime(frame));
        if (std::isfinite(value)) into.push_back(PlannedSample(frame, value, false, -1));
    });
}

// The keyed samples planned as key for key plans its keys: at seconds the host holds apart, each on its
// side of every frame (HoldKeysApart), a frame inside a jump or between two close samples given a
// sample of the file's value there (SamplesOnFramesBetweenCloseSamples), so that every frame beside
// keys the host cannot hold apart plays what the file plays. In time order, as samples.
std::vector<Sample> PlannedSamples(KFCurve& curve, KTime start, KTime period) {
    std::vector<PlannedKey> plan = KeyedSamples(curve, start, period);
    const FrameWork work{curve, 1.0, false, 0.0, ZeqTuloCurveRules::FramesOfTheHost()};
    HoldKeysApart(plan);
    while (SamplesOnFramesBetweenCloseSamples(work, plan)) HoldKeysApart(plan);
    std::vector<Sample> samples;
    samples.reserve(plan.size());
    for (const PlannedKey& key : plan)
        samples.push_back({static_cast<kLongLong>(key.mTick), key.mSeconds, key.mValue,
                           key.mTypes.mOut == TFnAnimCurve::kTangentStep, true, key.mZeq});
    return samples;
}

// Sends samples in time order to the host, each as a key of the types its place gives it: held, a
// step out; the first after a hold leaves along the chord (linear), the first of a hold arrives along
// it; else global. A sample of no number is not sent (its key is said left out). Of two samples the
// host cannot hold apart (ZeqTuloCurveRules::kOneKeySeconds) a planned one stays and a grid one goes;
// of two planned ones (held apart unless more crowd between two frames than the host's seconds there
// hold), the later goes to the first seconds the host holds apart after the earlier. Counts the Zeq
// keys whose samples the host refuses.
class SampleWriter {
public:
    SampleWriter(TFnAnimCurve& host, double valueDivisor) : mHost(host), mValueDivisor(valueDivisor) {}
    void Push(Sample sample) {
        if (!std::isfinite(sample.mValue)) return;
        if (mPending && !Apart(mLast, sample)) {
            if (!sample.mPlanned) return;
            if (!mLast.mPlanned) {
                mLast = sample;
                return;
            }
            // At once, not a last bit at a time: a tick after 0 s a nanosecond is some 1e17 of them.
            sample.mSeconds = HeldApart(mLast.mSeconds, HUGE_VAL);
        }
        if (mPending) Send(mLast);
        mLast = sample;
        mPending = true;
    }
    int Finish() {
        if (mPending) Send(mLast);
        mPending = false;
        return mRefusedKeys;
    }

private:
    static bool Apart(const Sample& a, const Sample& b) {
        return b.mSeconds - a.mSeconds > ZeqTuloCurveRules::kOneKeySeconds;
    }
    void Send(const Sample& sample) {
        const Kind in = sample.mHeld && !mAfterHold ? TFnAnimCurve::kTangentLinear : TFnAnimCurve::kTangentGlobal;
        const Kind out = sample.mHeld   ? TFnAnimCurve::kTangentStep
                         : mAfterHold ? TFnAnimCurve::kTangentLinear
                                      : TFnAnimCurve::kTangentGlobal;
        TStatus added;
        mHost.addKey(TTime(sample.mSeconds, TTime::kSeconds), sample.mValue / mValueDivisor, in, out, nullptr, &added);
        if (!added) {
            mRefusedKeys += sample.mZeq >= 0 ? 1 : 0;
            return;
        }
        mAfterHold = sample.mHeld;
    }

    TFnAnimCurve& mHost;
    double mValueDivisor;
    Sample mLast{};          // the last sample pushed, sent once the next is known (where mPending)
    bool mPending = false;
    bool mAfterHold = false;
    int mRefusedKeys = 0;
};

// Whether the key is a cubic one of one of the tangent modes.
bool IsCubicOfMode(const KFCurveKey& key, std::initializer_list<unsigned> modes) {
    return key.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC &&
           std::find(modes.begin(), modes.end(), key.GetTangeantMode()) != modes.end();
}

// Whether a side of Zeq key i that shapes a cubic segment takes its slope from the gaps beside the key,
// as the SDK reads it: a TCB or automatic key's; the side arriving at a key of another interpolation
// from an automatic one; at a line's key or a broken user key from a TCB one. A key close beside it
// makes that slope as steep as the gap is short.
bool SlopesFromTheGaps(KFCurve& curve, int i) {
    const std::initializer_list<unsigned> automatic = {KFCURVE_TANGEANT_AUTO, KFCURVE_TANGEANT_AUTO_BREAK};
    const KFCurveKey& key = *curve.KeyGetPtr(i);
    if (IsCubicOfMode(key, {KFCURVE_TANGEANT_TCB}) || IsCubicOfMode(key, automatic)) return true;
    if (i == 0) return false;
    const KFCurveKey& before = *curve.KeyGetPtr(i - 1);
    if (IsCubicOfMode(before, automatic)) return key.GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC;
    const bool line = key.GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR;
    return IsCubicOfMode(before, {KFCURVE_TANGEANT_TCB}) && (line || IsCubicOfMode(key, {KFCURVE_TANGEANT_USER_BREAK}));
}

// Whether a key stands less than a period from a key beside it where the samples do not follow the
// file there: a key sampled on the grid alone (IsKeyedSample), which no sample near the other sees;
// an inner key whose slopes the gaps draw (SlopesFromTheGaps), whatever its sample: the short gap gives
// it a slope as steep, with which the file's segment on its other side runs far past the samples
// there, as far as the values move. An end key's drawn slope shapes only the segment to its
// neighbour, whose frames play the file where the two stand closer than any two frames
// (PlannedSamples). Keys that are samples of their own and keep their slopes play as the file at every
// frame beside them, and between within what their slopes move in the gap.
bool KeysCloserThanASample(KFCurve& curve, KTime period) {
    const int n = curve.KeyGetCount();
    // In 128 bits: keys at the ends of the time line lie further apart than 64 bits hold.
    const auto closer = [&curve](int a, Ticks than) {
        return static_cast<Ticks>(curve.KeyGetPtr(a + 1)->GetTime().Get()) - curve.KeyGetPtr(a)->GetTime().Get() < than;
    };
    if (n < 2) return false;
    for (int i = 1; i + 1 < n; ++i)
        if ((!IsKeyedSample(curve, i) || SlopesFromTheGaps(curve, i)) &&
            (closer(i - 1, period.Get()) || closer(i, period.Get())))
            return true;
    for (const auto& [end, gap] : {std::pair<int, int>{0, 0}, {n - 1, n - 2}})
        if (SlopesFromTheGaps(curve, end) && closer(gap, period.Get()) && !closer(gap, kLeastFrameGapTicks))
            return true;
    return false;
}

// The grid points sampled from start: up to the first at or after the last key, or, where that one
// would lie past the time line, up to the one before it (it would only hold the last key's value,
// which the last key's own sample holds from there). -1 where they are too many
// (ZeqTuloImportSampleCount).
long long GridPointCount(KTime start, KTime last, KTime period) {
    const long long count = ZeqTuloImportSampleCount(start, last, period);
    if (count >= 0 || period.Get() <= 0) return count;
    const Ticks through = start.Get() + MultipleAtOrBefore(static_cast<Ticks>(last.Get()) - start.Get(), period.Get());
    return ZeqTuloImportSampleCount(start, KTime(static_cast<kLongLong>(through)), period);
}

// The Zeq keys of no number: each is left out, and every sample beside it that plays no number.
int KeysOfNoNumber(KFCurve& curve) {
    int count = 0;
    for (int i = 0; i < curve.KeyGetCount(); ++i) count += std::isfinite(curve.KeyGetPtr(i)->GetValue()) ? 0 : 1;
    return count;
}

TStatus ResampleTuloCurve(TFnAnimCurve& host, KFCurve& curve, double valueDivisor, ZeqLogFile* log) {
    const KTime period = ZeqTuloImportSamplingPeriod();
    const int n = curve.KeyGetCount();
    const KTime first = curve.KeyGetPtr(0)->GetTime();
    const KTime last = curve.KeyGetPtr(n - 1)->GetTime();
    const KTime start = ZeqTuloImportGridStart(first, period);
    const long long count = GridPointCount(start, last, period);
    if (count < 0) {
        LogTooManySamples(log, CurveName(host));
        return TStatus::kFailure;
    }
    const std::vector<Sample> planned = PlannedSamples(curve, start, period);
    SampleWriter writer(host, valueDivisor);
    std::size_t next = 0;
    int segment = 0, hint = 0;
    for (long long k = 0; k < count; ++k) {
        const kLongLong tick = start.Get() + k * period.Get();
        // A planned sample on a grid point stands for it.
        bool onThePoint = false;
        for (; next < planned.size() && planned[next].mTick <= tick; ++next) {
            onThePoint = onThePoint || planned[next].mTick == tick;
            writer.Push(planned[next]);
        }
        if (!onThePoint) writer.Push(GridSample(curve, tick, segment, hint));
    }
    for (; next < planned.size(); ++next) writer.Push(planned[next]);
    const int skipped = KeysOfNoNumber(curve) + writer.Finish();
    if (skipped > 0) {
        LogSkippedKeys(log, CurveName(host), skipped);
        return TStatus::kFailure;
    }
    return TStatus::kSuccess;
}

// The Zeq keys in order, those that holds names as held keys.
KeyPlan PlanEachKey(KFCurve& curve, double valueDivisor, const std::vector<bool>& holds) {
    KeyPlan plan;
    Kind carried = TFnAnimCurve::kTangentGlobal;
    for (int i = 0; i < curve.KeyGetCount(); ++i) carried = PlanKey(curve, i, valueDivisor, carried, holds, plan);
    return plan;
}

// The Zeq keys as host keys of their types, each "next" key with its step key, at seconds the host
// holds apart. At a jump the file plays the earlier key's value and the side it arrives with up to
// its instant, the later key's value and the side it leaves with from its own: the earlier key comes
// in held (no slope of it reaches across the gap, and it goes out held again), the later from the
// first instant the host holds after it. A frame the host would play off gets a key (KeysOnFrames).
KeyPlan PlanKeys(KFCurve& curve, double valueDivisor) {
    std::vector<bool> holds(static_cast<std::size_t>(curve.KeyGetCount()), false);
    KeyPlan plan = PlanEachKey(curve, valueDivisor, holds);
    bool jumps = false;
    for (std::size_t k = 0; k + 1 < plan.mKeys.size(); ++k) {
        const PlannedKey& key = plan.mKeys[k];
        if (key.mZeq >= 0 && IsJump(key, plan.mKeys[k + 1])) holds[static_cast<std::size_t>(key.mZeq)] = jumps = true;
    }
    if (jumps) plan = PlanEachKey(curve, valueDivisor, holds);
    const FrameWork work{curve, valueDivisor, HasWeightedTangent(curve), KeyValueRange(curve),
                         ZeqTuloCurveRules::FramesOfTheHost()};
    // Keys held apart move off their ticks' instants, and a key on a frame may move others: the frames
    // are weighed on the keys as they stand once held apart, again after each key added.
    HoldKeysApart(plan.mKeys);
    while (KeysOnFrames(work, plan.mKeys)) HoldKeysApart(plan.mKeys);
    return plan;
}

// The host keys added, in time order (the host's order), and the keys left out (planned so, or
// refused by the host): left out, the others still go.
struct AddedKeys {
    std::vector<AddedKey> mKeys;
    int mSkipped = 0;
};

// The planned keys into the host. No tangent is written yet: a smooth side reads the keys on either
// side of it.
AddedKeys AddKeys(TFnAnimCurve& host, KFCurve& curve, double valueDivisor) {
    const KeyPlan plan = PlanKeys(curve, valueDivisor);
    AddedKeys added;
    added.mSkipped = plan.mSkipped;
    const int last = curve.KeyGetCount() - 1;
    for (std::size_t k = 0; k < plan.mKeys.size(); ++k) {
        const PlannedKey& key = plan.mKeys[k];
        TStatus status;
        const TTime at(key.mSeconds, TTime::kSeconds);
        host.addKey(at, key.mValue, key.mTypes.mIn, key.mTypes.mOut, nullptr, &status);
        if (!status) {
            ++added.mSkipped;
            continue;
        }
        const bool locked = key.mZeq < 0 || LockedAsAdded(key.mKind, key.mTypes, key.mZeq == 0 || key.mZeq == last);
        const bool sided = key.mZeq >= 0 || (key.mInside >= 0 && key.mKind.mExplicit);
        AddedKey entry{key.mZeq, key.mKind, locked, sided, {}};
        if (sided)
            for (const bool in : {true, false}) entry.mFile[in ? 0 : 1] = PlannedSide(curve, plan.mKeys, k, in);
        added.mKeys.push_back(entry);
    }
    return added;
}

// What a slope and a length cross on their way to the host: the two divisors, the host's UI time
// unit (R seconds, F per second) and whether the curve is weighted.
struct SideUnits {
    double mValueDivisor = 1;
    double mSlopeDivisor = 1;
    double mSecondsPerUnit = 1;
    float mUnitsPerSecond = 1;
    bool mWeighted = false;
};

// The units of a curve's sides: the host's UI time unit read once (ZeqTuloCurveRules::FramesOfTheHost),
// as R and as F.
SideUnits SideUnitsOf(KFCurve& curve, double valueDivisor, double slopeDivisor) {
    const double perSecond = ZeqTuloCurveRules::FramesOfTheHost().mPerSecond;
    SideUnits units;
    units.mWeighted = HasWeightedTangent(curve);
    units.mValueDivisor = valueDivisor;
    units.mSlopeDivisor = slopeDivisor;
    units.mSecondsPerUnit = 1.0 / perSecond;
    units.mUnitsPerSecond = static_cast<float>(perSecond);
    return units;
}

// Side of host key index as the host plays it, in the file's units.
Side HostSide(const TFnAnimCurve& host, unsigned index, bool in, const SideUnits& units) {
    double x = 0, y = 0;
    host.getTangent(index, x, y, in);
    Side side;
    // A read that gives no slope gives no number (ZeqTuloCurveRules::TangentSlope): never taken for
    // the file's.
    side.mSlope =
        ZeqTuloCurveRules::TangentSlope(x, y) * units.mValueDivisor * units.mSlopeDivisor / units.mSecondsPerUnit;
    if (units.mWeighted) side.mLength = x * units.mSecondsPerUnit / 3;
    return side;
}

// Whether the host plays the file's side but for rounding: the slopes part by less than what moves a
// value of the segment by a ten-millionth of the curve's range (a handle of length l carries a
// slope's difference into the segment's values at most 4/9 l times), and, where a weighted curve's
// segment is a cubic, the lengths by less than a millionth of the segment. The slopes are weighed
// apart from the millionth of ZeqTuloCurveRules::SlopesAgree on purpose: by the values they move, so
// that a steep side beside a short segment is not written for rounding that plays nothing, and a
// flat one that moves a value is.
bool PlaysTheFilesSide(const Side& host, const Side& file, bool weighted, double range) {
    const bool lengthCounts = weighted && file.mCubic;
    const double handle = lengthCounts ? std::min(host.mLength, file.mSegment) : file.mSegment / 3;
    if (!(4.0 / 9.0 * handle * std::fabs(host.mSlope - file.mSlope) <= 1e-7 * range)) return false;
    return !lengthCounts || ZeqTuloCurveRules::WithinAMillionthOf(host.mLength, file.mLength, file.mSegment);
}

// Writes the file's side as a fixed tangent in the host's UI units (x and y as floats); a weighted
// side without a segment spans 0.11 s (three of it 0.33).
void WriteSide(TFnAnimCurve& host, unsigned index, bool in, const Side& side, const SideUnits& units) {
    float x, y;
    if (units.mWeighted) {
        double length = 3.0 * side.mLength;
        if (length == 0) length = 0.33;
        x = static_cast<float>(units.mUnitsPerSecond * length);
        y = static_cast<float>(side.mSlope / units.mSlopeDivisor * length / units.mValueDivisor);
    } else {
        const double s = side.mSlope * units.mSecondsPerUnit / units.mSlopeDivisor;
        const double c = 1.0 / std::sqrt(1.0 + s * s);
        x = static_cast<float>(c);
        y = static_cast<float>(s * c / units.mValueDivisor);
    }
    host.setTangent(index, x, y, in);
}

// What the sides of the added keys are weighed and written with: the host curve, the Zeq curve, the
// units, the spread of the key values (KeyValueRange) and the count of host keys added.
struct SidesWork {
    TFnAnimCurve& mHost;
    KFCurve& mCurve;
    const SideUnits& mUnits;
    double mRange;
    unsigned mCount;
};

// The two sides (in, out) of an added host key: whether each shapes a segment (not after a step),
// the file's side, and whether it is written.
struct KeySides {
    bool mShapes[2];
    Side mFile[2];
    bool mWrite[2];
};

// An explicit key's two sides are written. Another key keeps the type it was added with where the
// host plays the file's slope (and length) with it; a side that shapes a segment which the type
// would play otherwise is written.
KeySides SidesToWrite(const SidesWork& work, unsigned h, const AddedKey& key) {
    const TFnAnimCurve& host = work.mHost;
    KeySides sides;
    sides.mShapes[0] = h > 0 && host.outTangentType(h - 1) != TFnAnimCurve::kTangentStep;
    sides.mShapes[1] = h + 1 < work.mCount && host.outTangentType(h) != TFnAnimCurve::kTangentStep;
    for (int side = 0; side < 2; ++side) {
        const Side& file = sides.mFile[side] = key.mFile[side];
        sides.mWrite[side] =
            key.mKind.mExplicit ||
            (sides.mShapes[side] &&
             !PlaysTheFilesSide(HostSide(host, h, side == 0, work.mUnits), file, work.mUnits.mWeighted, work.mRange));
    }
    // A key with a side written has the other written too, but for an out-side that holds or runs
    // straight as the file's key does: fixed on both sides, it is what an export reads back into a
    // key with written tangents, which comes back so.
    if (!key.mKind.mExplicit && (sides.mWrite[0] || sides.mWrite[1])) {
        const int out = host.outTangentType(h);
        sides.mWrite[0] = true;
        sides.mWrite[1] = sides.mWrite[1] || (out != TFnAnimCurve::kTangentStep && out != TFnAnimCurve::kTangentLinear);
    }
    return sides;
}

// Writes the key's chosen sides (unlocked while they are written one by one). Answers whether the
// key may stay locked: a key that is not explicit, whose written sides both shape a segment, only
// where its two slopes are one.
bool WriteTheFilesSides(const SidesWork& work, unsigned h, const AddedKey& key, const KeySides& sides) {
    TFnAnimCurve& host = work.mHost;
    if (sides.mWrite[0] || sides.mWrite[1]) {
        host.setTangentsLocked(h, false);
        if (work.mUnits.mWeighted) host.setWeightsLocked(h, false);
        for (int side = 0; side < 2; ++side)
            if (sides.mWrite[side]) WriteSide(host, h, side == 0, sides.mFile[side], work.mUnits);
    }
    if (key.mKind.mExplicit || !sides.mWrite[0] || !sides.mShapes[0] || !sides.mShapes[1]) return true;
    const double in = HostSide(host, h, true, work.mUnits).mSlope, out = HostSide(host, h, false, work.mUnits).mSlope;
    return ZeqTuloCurveRules::SlopesAgree(in, out);
}

// Every key's sides play as the file has them (SidesToWrite): the host's smooth slope reads the line
// between the key's neighbours where the file's automatic key takes the mean of its two segments'
// slopes, and a step or line after an automatic key arrives with the slope the automatic key gives
// it, not with the type it carried (the ten nanoseconds to a "next" key's step key would make that
// slope steep). A key whose two sides then part is unlocked.
void KeepTheFilesSides(TFnAnimCurve& host, KFCurve& curve, const std::vector<AddedKey>& added,
                       const SideUnits& units) {
    const SidesWork work{host, curve, units, KeyValueRange(curve), static_cast<unsigned>(added.size())};
    for (unsigned h = 0; h < work.mCount; ++h) {
        const AddedKey& key = added[h];
        bool lock = key.mLocked;
        if (key.mSided) {
            const bool agree = WriteTheFilesSides(work, h, key, SidesToWrite(work, h, key));
            lock = lock && agree;
        }
        host.setTangentsLocked(h, lock);
    }
}

// The user's answer for a locked plug, kept for the rest of the import: 0 unlock all, 1 unlock this
// one (and ask again next time), 2 keep all locked.
int AskLockedAttributePolicy(const KString& name, bool empty) {
    ZeqTulo3ButtonDialog dialog;
    dialog.Title("ZEQ import Warning");
    KString message = name + kLockedText + (empty ? "data.\\n\\n" : "animation data.\\n\\n");
    message += "NOTE: Clicking 'Unlock All' or 'Keep All Locked' will silence this dialog\\n";
    message += "      until the end of the import (the affected attributes will still be printed in the log file).\\n";
    dialog.Message(message);
    dialog.Button(0, " Unlock All ");
    dialog.Button(1, " Unlock ");
    dialog.Button(2, " Keep All Locked ");
    return dialog.Pop();
}

}  // namespace

bool HasWeightedTangent(KFCurve& curve) {
    for (int i = 0; i < curve.KeyGetCount(); ++i)
        if (curve.KeyIsLeftTangeantWeighted(i) || curve.KeyIsRightTangeantWeighted(i)) return true;
    return false;
}

bool IsDriven(TPlug& plug) {
    if (!ZeqTuloUserParams::Instance()->GetBoolParam(ZeqTuloUserParams::kProtectDrivenKeys)) return false;
    TStringArray drivers;
    TGlobal::executeCommand(TString("setDrivenKeyframe -q -cd ") + plug.name(), drivers, false, false);
    return drivers.length() > 0 && !(drivers[0] == TString("No drivers."));
}

long long ZeqTuloImportSampleCount(KTime start, KTime last, KTime period) {
    if (period.Get() <= 0) return -1;
    if (last < start) return 1;
    // In 128 bits: start + k * period < last + period for k = 0 .. count - 1.
    const __int128 span = static_cast<__int128>(last.Get()) - start.Get();
    const __int128 count = span / period.Get() + 1 + (span % period.Get() != 0 ? 1 : 0);
    const __int128 end = static_cast<__int128>(start.Get()) + (count - 1) * period.Get();
    if (count > kZeqTuloImportMaxSamples || end > KTime::kInfiniteTicks) return -1;
    return static_cast<long long>(count);
}

KTime ZeqTuloImportSamplingPeriod() {
    return ZeqTuloCurveRules::PeriodOf(ZeqTuloUserParams::Instance()->GetResamplingRate(true));
}

KTime ZeqTuloImportGridStart(KTime first, KTime period) {
    const kLongLong p = period.Get(), t = first.Get();
    if (p <= 0) return first;
    // A grid point within a period of the time line's start may lie before it, where the key itself
    // starts the samples.
    const Ticks start = MultipleAtOrBefore(t, p);
    return start < KTime::kMinusInfiniteTicks ? first : KTime(static_cast<kLongLong>(start));
}

namespace {

// Whether the file plays other than its end key's value on one side of its keys: repeated, mirrored
// or along the end key's slope, for at least one cycle (a count of 0 holds), of a curve that changes
// over its keys (or leaves its end key on a slope; a lone key has none).
bool PlaysPast(KFCurve& curve, int mode, unsigned cycles, bool before) {
    const int n = curve.KeyGetCount();
    if (cycles == 0) return false;
    if (mode == KFCURVE_EXTRAPOLATION_KEEP_SLOPE)
        return (before ? curve.KeyGetRightDerivative(0) : curve.KeyGetLeftDerivative(n - 1)) != 0;
    if (mode != KFCURVE_EXTRAPOLATION_REPETITION && mode != KFCURVE_EXTRAPOLATION_MIRROR) return false;
    const float value = curve.KeyGetPtr(0)->GetValue();
    for (int i = 0; i < n; ++i) {
        if (curve.KeyGetPtr(i)->GetValue() != value) return true;
        const bool cubic = curve.KeyGetPtr(i)->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC;
        if (cubic && i + 1 < n && (curve.KeyGetRightDerivative(i) != 0 || curve.KeyGetLeftDerivative(i + 1) != 0))
            return true;
    }
    return false;
}

}  // namespace

bool ZeqTuloPlaysPastItsKeys(KFCurve& curve) {
    return curve.KeyGetCount() > 0 &&
           (PlaysPast(curve, curve.GetPreExtrapolation(), curve.GetPreExtrapolationCount(), true) ||
            PlaysPast(curve, curve.GetPostExtrapolation(), curve.GetPostExtrapolationCount(), false));
}

int ZeqTuloImport::GetInfinityType(int extrapolation) const {
    switch (extrapolation) {
    case KFCURVE_EXTRAPOLATION_REPETITION:
        return TFnAnimCurve::kCycle;
    case KFCURVE_EXTRAPOLATION_MIRROR:
        // Mirrored repetition runs each cycle back and forth: the host's
        // oscillation (a relative cycle would climb by the curve's span).
        return TFnAnimCurve::kOscillate;
    case KFCURVE_EXTRAPOLATION_KEEP_SLOPE:
        return TFnAnimCurve::kLinear;
    default:
        return TFnAnimCurve::kConstant;
    }
}

// ---- Form 1: by attribute name.

TStatus ZeqTuloImport::SetTuloCurve(TFnTransform& transform, const char* attribute, KFCurve& curve,
                                    TFnAnimCurve::AnimCurveType type, double valueDivisor, double slopeDivisor,
                                    TStatus* status) {
    TStatus lookup;
    TPlug plug = transform.findPlug(attribute ? attribute : "", &lookup);
    if (status) *status = lookup;
    if (!lookup) {
        // Animation for an attribute the host node lacks is lost: say so once for the channel.
        if (curve.KeyGetCount() > 0 && mLogFile) {
            KString line(transform.name().asChar());
            line += ".";
            line += attribute ? attribute : "";
            line += ": attribute not found. Cannot transfer animation data.";
            *mLogFile += line.Buffer();
        }
        return TStatus::kFailure;
    }
    TStatus result = SetTuloCurve(plug, curve, type, valueDivisor, slopeDivisor);
    if (status) *status = result;
    return result;
}

// ---- Form 2: by plug.

TStatus ZeqTuloImport::SetTuloCurve(TPlug& plug, KFCurve& curve, TFnAnimCurve::AnimCurveType type,
                                    double valueDivisor, double slopeDivisor) {
    const bool empty = curve.KeyGetCount() == 0;
    TStatus attach;
    TFnAnimCurve host(plug, &attach);
    // An empty Zeq curve never writes into an existing host curve.
    const int code = empty ? TStatus::kNotFound : attach.statusCode();
    if (IsDriven(plug)) return attach;
    if (code != TStatus::kSuccess && code != TStatus::kNotFound) return TStatus::kFailure;
    if (code == TStatus::kSuccess) {
        SetTuloCurve(host, curve, valueDivisor, slopeDivisor, &attach);
        return attach;
    }
    // The host refuses a curve on a locked plug: ask first, then take the locked road.
    TStatus status;
    if (!plug.isLocked(&status))
        return empty ? status : CreateTuloCurve(plug, host, curve, type, valueDivisor, slopeDivisor);
    return SetLockedTuloCurve(plug, host, curve, type, valueDivisor, slopeDivisor, status);
}

TStatus ZeqTuloImport::CreateTuloCurve(TPlug& plug, TFnAnimCurve& host, KFCurve& curve,
                                       TFnAnimCurve::AnimCurveType type, double valueDivisor, double slopeDivisor) {
    TStatus status;
    host.create(plug, type, nullptr, &status);
    if (!status) return TStatus::kFailure;
    SetTuloCurve(host, curve, valueDivisor, slopeDivisor, &status);
    return status;
}

bool ZeqTuloImport::UnlockLockedPlug(const KString& name, bool empty) {
    KString line = name + kLockedText + (empty ? "data." : "animation data.");
    if (mLogFile) *mLogFile += line.Buffer();
    ZeqTuloUserParams* params = ZeqTuloUserParams::Instance();
    if (!params->GetBoolParam(ZeqTuloUserParams::kImportShowUI))
        mLockedAttributePolicy = params->GetBoolParam(ZeqTuloUserParams::kSetLockedAttrib) ? 2 : 0;
    else if (mLockedAttributePolicy == 1)
        mLockedAttributePolicy = AskLockedAttributePolicy(name, empty);
    return mLockedAttributePolicy != 2;
}

TStatus ZeqTuloImport::SetLockedTuloCurve(TPlug& plug, TFnAnimCurve& host, KFCurve& curve,
                                          TFnAnimCurve::AnimCurveType type, double valueDivisor, double slopeDivisor,
                                          TStatus lockStatus) {
    const bool empty = curve.KeyGetCount() == 0;
    if (!UnlockLockedPlug(KString(plug.name().asChar()), empty)) return lockStatus;
    TStatus unlock = plug.setLocked(false);
    if (!unlock) return unlock;
    // A plug still locked through its parent would refuse the curve: unlock the parent first.
    if (!empty && !plug.isLocked()) {
        TStatus created;
        host.create(plug, type, nullptr, &created);
        if (created) {
            SetTuloCurve(host, curve, valueDivisor, slopeDivisor, &created);
            return created;
        }
    }
    TPlug parent = plug.parent();
    if (parent.isNull()) return TStatus::kFailure;
    unlock = parent.setLocked(false);
    if (!unlock) return unlock;
    if (empty) return lockStatus;
    if (plug.isLocked()) return TStatus::kFailure;
    return CreateTuloCurve(plug, host, curve, type, valueDivisor, slopeDivisor);
}

// ---- Form 3: the keys.

TStatus ZeqTuloImport::SetTuloCurve(TFnAnimCurve& host, KFCurve& curve, double valueDivisor, double slopeDivisor,
                                    TStatus* attachStatus) {
    if (curve.KeyGetCount() == 0) return KeepOneKeyForTheDefault(host, curve, valueDivisor, attachStatus);
    for (unsigned i = host.numKeys(); i > 0; --i) host.remove(i - 1);

    int counts[KFCurveUtils::eCountSize];
    KFCurveUtils::GetInterpolationAndTangeantCount(curve, counts);
    if (ZeqTuloPlaysPastItsKeys(curve)) ++mCurvesPlayingPastKeys;
    if (counts[KFCurveUtils::eCountCubicTcb] != 0) {
        const TStatus resampled = ResampleTuloCurve(host, curve, valueDivisor, mLogFile);
        if (host.numKeys() > 0) ++mSampledCurves;
        if (host.numKeys() > 0 && KeysCloserThanASample(curve, ZeqTuloImportSamplingPeriod())) ++mCloselySampledCurves;
        HoldFirstValueWhenKeyless(host, curve, valueDivisor);
        return resampled;
    }

    const SideUnits units = SideUnitsOf(curve, valueDivisor, slopeDivisor);
    host.setIsWeighted(units.mWeighted);
    const AddedKeys added = AddKeys(host, curve, valueDivisor);
    KeepTheFilesSides(host, curve, added.mKeys, units);
    if (added.mSkipped > 0) {
        LogSkippedKeys(mLogFile, CurveName(host), added.mSkipped);
        HoldFirstValueWhenKeyless(host, curve, valueDivisor);
        return TStatus::kFailure;
    }
    return TStatus::kSuccess;
}
