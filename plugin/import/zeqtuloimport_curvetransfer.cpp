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
#include <vector>

#include "fcurve/kfcurve.h"
#include "fcurve/kfcurveutils.h"
#include "io/zeqlogfile.h"
#include "plugin/import/zeqtuloimport.h"
#include "plugin/import/zeqtuloimport_curvetransfer.h"
#include "plugin/zeqtulocurverules.h"
#include "plugin/zeqtulodialogs.h"
#include "plugin/zeqtulouserparams.h"
#include "plugin/zeqtuloutility.h"
#include "tfntransform.h"
#include "tglobal.h"
#include "tplug.h"
#include "tplugin.h"

using namespace zeqsdk_400;

namespace {

const char* const kLockedText = ": this attribute is locked. Cannot transfer ";

// Host tangent types (TFnAnimCurve::TangentType).
enum : int { kGlobal = 0, kFixed = 1, kLinear = 2, kSmooth = 4, kStep = 5, kClamped = 8 };

// How a Zeq key reaches the host: its own tangent type, whether its tangents are written
// (explicit) and whether in and out may differ (broken).
struct KeyKind {
    int mOwn;
    bool mExplicit;
    bool mBroken;
    bool mKnown;
};

KeyKind KindOf(const KFCurveKey& key, int carried) {
    switch (key.GetInterpolation()) {
    case KFCURVE_INTERPOLATION_CONSTANT:
        return {kStep, false, false, true};
    case KFCURVE_INTERPOLATION_LINEAR:
        return {kLinear, false, false, true};
    case KFCURVE_INTERPOLATION_CUBIC:
        switch (key.GetTangeantMode()) {
        case KFCURVE_TANGEANT_AUTO:
            return {kSmooth, false, false, true};
        case KFCURVE_TANGEANT_USER:
            return {kFixed, true, false, true};
        case KFCURVE_TANGEANT_USER_BREAK:
            return {kSmooth, true, true, true};
        // Broken automatic slopes only survive written out, as a user-break key's do.
        case KFCURVE_TANGEANT_AUTO_BREAK:
            return {kSmooth, true, true, true};
        case KFCURVE_TANGEANT_TCB:
            return {kSmooth, true, false, true};
        default:
            break;
        }
        break;
    default:
        break;
    }
    return {carried, false, false, false};
}

// The host takes key times within a nanosecond of each other for one: a step key added beside a
// key stays ten times that away, whatever the rounding of the times in seconds.
constexpr kLongLong kHostKeyGap = KTime::kTicksPerSecond / 100000000;  // 10 ns

// A Zeq time's seconds in the host: a frame's tick at the seconds the host plays that frame at (far
// along the time line the tick's own seconds may be a neighbour's of the frame's), so that the frame
// plays what the file plays on its tick; any other tick at its own seconds.
double HostSeconds(kLongLong ticks) {
    const kLongLong frame = ZeqTuloUtility::FrameTicks();
    if (frame > 0 && ticks % frame == 0) return ZeqTuloUtility::FrameSeconds(static_cast<double>(ticks / frame));
    return KTime(ticks).GetSecondDouble();
}

// After a constant key in "next" mode the take plays the next key's value, its own at the key's
// time alone; a host step holds a key's value from its time on. So the key keeps its own value (it
// ends the segment before it) and a step key of the next value follows it kHostKeyGap later, or on
// the host's first frame after it where that comes sooner, the key then going kHostKeyGap before
// that frame (where the host's key before it leaves room): every frame plays what the take plays.
struct NextValueStep {
    bool mTaken = false;
    kLongLong mKey = 0;   // the key's own time on the host, in ticks
    kLongLong mStep = 0;  // the step to the next value
    double mKeySeconds = 0, mStepSeconds = 0;  // the two in the host's seconds
};

// The host takes keys within a nanosecond of each other for one: far along, where a double's seconds
// step by more than that, the key and its step go to the nearest seconds it holds apart. A step on a
// frame stays at the frame's seconds (which may lie below its tick's) and the key goes before it;
// another step goes after the key.
void HoldApart(NextValueStep& step, bool onFrame) {
    while (!(step.mStepSeconds - step.mKeySeconds > 1e-9)) {
        if (onFrame)
            step.mKeySeconds = std::nextafter(step.mKeySeconds, -HUGE_VAL);
        else
            step.mStepSeconds = std::nextafter(step.mStepSeconds, HUGE_VAL);
    }
}

NextValueStep StepToNextValue(KFCurve& curve, int i, bool hasPrevious, kLongLong previous) {
    const KFCurveKey& key = *curve.KeyGetPtr(i);
    NextValueStep step;
    step.mKey = key.GetTime().Get();
    step.mKeySeconds = HostSeconds(step.mKey);
    if (i + 1 >= curve.KeyGetCount() || key.GetInterpolation() != KFCURVE_INTERPOLATION_CONSTANT ||
        key.GetConstantMode() != KFCURVE_CONSTANT_NEXT)
        return step;
    const KFCurveKey& after = *curve.KeyGetPtr(i + 1);
    if (after.GetValue() == key.GetValue() || !std::isfinite(after.GetValue())) return step;
    // In 128 bits: times at the ends of the time line stay in range.
    const __int128 t0 = key.GetTime().Get(), t1 = after.GetTime().Get(), frame = ZeqTuloUtility::FrameTicks();
    __int128 own = t0, at = t0 + kHostKeyGap;
    bool onFrame = false;
    if (frame > 0) {
        const __int128 below = t0 / frame - (t0 % frame < 0 ? 1 : 0);
        const __int128 next = (below + 1) * frame;
        const __int128 earliest =
            hasPrevious ? static_cast<__int128>(previous) + kHostKeyGap : KTime::kMinusInfiniteTicks;
        onFrame = next < at && next - kHostKeyGap >= earliest;
        if (onFrame) {
            own = next - kHostKeyGap;
            at = next;
        }
    }
    if (t1 - at < kHostKeyGap) return step;
    step.mTaken = true;
    step.mKey = static_cast<kLongLong>(own);
    step.mStep = static_cast<kLongLong>(at);
    step.mKeySeconds = HostSeconds(step.mKey);
    step.mStepSeconds = HostSeconds(step.mStep);
    HoldApart(step, onFrame);
    return step;
}

TTime HostTime(kLongLong ticks) { return TTime(HostSeconds(ticks), TTime::kSeconds); }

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

void LogTooManySamples(ZeqLogFile* log, const std::string& curveName) {
    if (!log) return;
    KString line(curveName.c_str());
    line += ": the keys span too long a time to be sampled. Cannot transfer animation data.";
    *log += line.Buffer();
}

// A host curve left without a key by a refused transfer would drive its plug to 0: one key
// holding the value the animation starts with keeps the plug where the take has it.
void HoldFirstValueWhenKeyless(TFnAnimCurve& host, KFCurve& curve, double valueDivisor) {
    if (host.numKeys() != 0 || curve.KeyGetCount() == 0) return;
    const double value = curve.KeyGetPtr(0)->GetValue() / valueDivisor;
    if (!std::isfinite(value)) return;
    host.addKey(TTime(0.0, TTime::kSeconds), value);
}

// A curve with TCB keys: samples on the import rate's grid, from the grid point at or before the
// first key (whatever its sign: a quotient toward zero would start after a negative key and lose the
// curve before the first sample) to the first one at or after the last key.
TStatus ResampleTuloCurve(TFnAnimCurve& host, KFCurve& curve, double valueDivisor, ZeqLogFile* log) {
    const KTime period = ZeqTuloImportSamplingPeriod();
    const int n = curve.KeyGetCount();
    const KTime first = curve.KeyGetPtr(0)->GetTime();
    const KTime last = curve.KeyGetPtr(n - 1)->GetTime();
    const KTime start = ZeqTuloImportGridStart(first, period);
    const long long count = ZeqTuloImportSampleCount(start, last, period);
    if (count < 0) {
        LogTooManySamples(log, CurveName(host));
        return TStatus::kFailure;
    }
    int hint = 0, skipped = 0;
    for (long long k = 0; k < count; ++k) {
        const KTime t(start.Get() + k * period.Get());
        TStatus added;
        host.addKey(HostTime(t.Get()), curve.Evaluate(t, &hint) / valueDivisor, kGlobal, kGlobal, nullptr, &added);
        if (!added) ++skipped;
    }
    if (skipped > 0) {
        LogSkippedKeys(log, CurveName(host), skipped);
        return TStatus::kFailure;
    }
    return TStatus::kSuccess;
}

// A host key the transfer added: the Zeq key it stands for (-1 for the step key after a "next" key),
// how that key reaches the host, and whether its tangents are locked as its kind and types decide.
struct AddedKey {
    int mZeq;
    KeyKind mKind;
    bool mLocked;
};

// The Zeq keys as host keys of their types, in time order (the host's order), each "next" key with
// its step key; keys the host refuses are left out and counted in skipped. No tangent is written
// yet: a smooth side reads the keys on either side of it.
std::vector<AddedKey> AddKeys(TFnAnimCurve& host, KFCurve& curve, double valueDivisor, int& skipped) {
    const int n = curve.KeyGetCount();
    std::vector<AddedKey> added;
    bool hostKeyed = false;
    kLongLong lastHostKey = 0;  // the time of the host's last key
    int carried = kGlobal;
    for (int i = 0; i < n; ++i) {
        const KFCurveKey& key = *curve.KeyGetPtr(i);
        const KeyKind kind = KindOf(key, carried);
        const NextValueStep step = StepToNextValue(curve, i, hostKeyed, lastHostKey);
        if (key.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC && key.GetTangeantMode() == KFCURVE_TANGEANT_AUTO)
            carried = kSmooth;
        int in = i == 0 ? kind.mOwn : carried;
        int out = kind.mOwn;
        // The last key is clamped where it would be smooth: both play the line from the key before
        // there, and an export writes either back as an automatic key, which comes back clamped.
        if (i == n - 1 && n > 1) in = out = kind.mOwn == kSmooth || carried == kSmooth ? kClamped : carried;
        // After a linear key the take runs straight up to this one (a held stretch holds): so does
        // the host, this key taking the line in.
        if (i > 0 && !kind.mExplicit && curve.KeyGetPtr(i - 1)->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR)
            in = kLinear;
        TStatus status;
        host.addKey(TTime(step.mKeySeconds, TTime::kSeconds), key.GetValue() / valueDivisor, in, out, nullptr, &status);
        if (!status) {
            // A key the host refuses (a value that is not a number, a time too close to the
            // previous key) is left out; the others still go.
            ++skipped;
            continue;
        }
        // An explicit key's two sides are both written (both fixed): unbroken, they stay locked,
        // whatever type the previous key carried into its in-side; so do the end keys, one of whose
        // sides plays nothing. A broken key, an end key too, comes in unlocked, as it went out.
        const bool locked = !kind.mBroken && (in == out || kind.mExplicit || i == 0 || i == n - 1);
        added.push_back({i, kind, locked});
        hostKeyed = true;
        lastHostKey = step.mKey;
        if (step.mTaken) {
            const double next = curve.KeyGetPtr(i + 1)->GetValue() / valueDivisor;
            host.addKey(TTime(step.mStepSeconds, TTime::kSeconds), next, kStep, kStep, nullptr, &status);
            if (status) {
                added.push_back({-1, {kStep, false, false, true}, true});
                lastHostKey = step.mStep;
            } else {
                ++skipped;
            }
        }
        carried = out;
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

// Side of host key index as the host plays it, in the file's units.
Side HostSide(const TFnAnimCurve& host, unsigned index, bool in, const SideUnits& units) {
    double x = 0, y = 0;
    host.getTangent(index, x, y, in);
    Side side;
    // No slope without an x: never taken for the file's.
    side.mSlope = x != 0 ? y / x * units.mValueDivisor * units.mSlopeDivisor / units.mSecondsPerUnit : std::nan("");
    if (units.mWeighted) side.mLength = x * units.mSecondsPerUnit / 3;
    return side;
}

// Whether the host plays the file's side but for rounding: the slopes part by less than what moves a
// value of the segment by a ten-millionth of the curve's range (a handle of length l carries a
// slope's difference into the segment's values at most 4/9 l times), and, where a weighted curve's
// segment is a cubic, the lengths by less than a millionth of the segment.
bool PlaysTheFilesSide(const Side& host, const Side& file, bool weighted, double range) {
    const bool lengthCounts = weighted && file.mCubic;
    const double handle = lengthCounts ? std::min(host.mLength, file.mSegment) : file.mSegment / 3;
    if (!(4.0 / 9.0 * handle * std::fabs(host.mSlope - file.mSlope) <= 1e-7 * range)) return false;
    return !lengthCounts || std::fabs(host.mLength - file.mLength) <= 1e-6 * file.mSegment;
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

// The spread of the curve's key values: what a side's rounding is weighed against.
double KeyValueRange(KFCurve& curve) {
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (int i = 0; i < curve.KeyGetCount(); ++i) {
        const double value = curve.KeyGetPtr(i)->GetValue();
        low = std::min(low, value);
        high = std::max(high, value);
    }
    return high > low ? high - low : 0.0;
}

// Every key's sides play as the file has them. An explicit key's two sides are written. Another
// key keeps the type it was added with where the host plays the file's slope (and length) with it;
// a side that shapes a segment (not after a step) which the type would play otherwise is written:
// the host's smooth slope reads the line between the key's neighbours where the file's automatic
// key takes the mean of its two segments' slopes, and a step or line after an automatic key arrives
// with the slope the automatic key gives it, not with the type it carried (the ten nanoseconds to a
// "next" key's step key would make that slope steep). A key whose two sides then part is unlocked.
void KeepTheFilesSides(TFnAnimCurve& host, KFCurve& curve, const std::vector<AddedKey>& added,
                       const SideUnits& units) {
    const double range = KeyValueRange(curve);
    const unsigned count = static_cast<unsigned>(added.size());
    for (unsigned h = 0; h < count; ++h) {
        const AddedKey& key = added[h];
        bool lock = key.mLocked;
        if (key.mZeq >= 0) {
            const bool shapes[2] = {h > 0 && host.outTangentType(h - 1) != TFnAnimCurve::kTangentStep,
                                    h + 1 < count && host.outTangentType(h) != TFnAnimCurve::kTangentStep};
            bool write[2];
            Side file[2];
            for (int side = 0; side < 2; ++side) {
                file[side] = FileSide(curve, key.mZeq, side == 0);
                write[side] = key.mKind.mExplicit ||
                              (shapes[side] &&
                               !PlaysTheFilesSide(HostSide(host, h, side == 0, units), file[side], units.mWeighted, range));
            }
            // A key with a side written has the other written too, but for an out-side that holds or
            // runs straight as the file's key does: fixed on both sides, it is what an export reads
            // back into a key with written tangents, which comes back so.
            if (!key.mKind.mExplicit && (write[0] || write[1])) {
                const int out = host.outTangentType(h);
                write[0] = true;
                write[1] = write[1] || (out != TFnAnimCurve::kTangentStep && out != TFnAnimCurve::kTangentLinear);
            }
            if (write[0] || write[1]) {
                // Unlocked while the sides are written one by one.
                host.setTangentsLocked(h, false);
                if (units.mWeighted) host.setWeightsLocked(h, false);
                for (int side = 0; side < 2; ++side)
                    if (write[side]) WriteSide(host, h, side == 0, file[side], units);
            }
            if (!key.mKind.mExplicit && write[0] && shapes[0] && shapes[1]) {
                const double in = HostSide(host, h, true, units).mSlope, out = HostSide(host, h, false, units).mSlope;
                lock = lock && ZeqTuloUtility::SlopesAgree(in, out);
            }
        }
        host.setTangentsLocked(h, lock);
    }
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
    // In 128 bits: a grid point within a period of the time line's start may lie before it, where
    // the key itself starts the samples.
    const __int128 start = static_cast<__int128>(t / p - (t % p < 0 ? 1 : 0)) * p;
    return start < KTime::kMinusInfiniteTicks ? first : KTime(static_cast<kLongLong>(start));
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
    const bool locked = plug.isLocked(&status);
    if (!empty && !locked) {
        host.create(plug, type, nullptr, &status);
        if (!status) return TStatus::kFailure;
        SetTuloCurve(host, curve, valueDivisor, slopeDivisor, &status);
        return status;
    }
    if (!locked) return empty ? status : TStatus(TStatus::kFailure);

    // Locked: logged whatever happens next; then unlocked or kept by the remembered answer.
    const KString name(plug.name().asChar());
    KString line = name + kLockedText + (empty ? "data." : "animation data.");
    if (mLogFile) *mLogFile += line.Buffer();

    ZeqTuloUserParams* params = ZeqTuloUserParams::Instance();
    if (!params->GetBoolParam(ZeqTuloUserParams::kImportShowUI)) {
        mLockedAttributePolicy = params->GetBoolParam(ZeqTuloUserParams::kSetLockedAttrib) ? 2 : 0;
    } else if (mLockedAttributePolicy == 1) {
        ZeqTulo3ButtonDialog dialog;
        dialog.Title("ZEQ import Warning");
        KString message = name + kLockedText + (empty ? "data.\\n\\n" : "animation data.\\n\\n");
        message += "NOTE: Clicking 'Unlock All' or 'Keep All Locked' will silence this dialog\\n";
        message += "      until the end of the import (the affected attributes will still be printed in the log file).\\n";
        dialog.Message(message);
        dialog.Button(0, " Unlock All ");
        dialog.Button(1, " Unlock ");
        dialog.Button(2, " Keep All Locked ");
        mLockedAttributePolicy = dialog.Pop();
    }
    if (mLockedAttributePolicy == 2) return status;

    TStatus unlock = plug.setLocked(false);
    if (!unlock) return unlock;
    // A plug still locked through its parent would refuse the curve: unlock the parent first.
    if (!empty && !plug.isLocked()) {
        host.create(plug, type, nullptr, &status);
        if (status) {
            SetTuloCurve(host, curve, valueDivisor, slopeDivisor, &status);
            return status;
        }
    }
    TPlug parent = plug.parent();
    if (parent.isNull()) return TStatus::kFailure;
    unlock = parent.setLocked(false);
    if (!unlock) return unlock;
    if (empty) return status;
    if (plug.isLocked()) return TStatus::kFailure;
    host.create(plug, type, nullptr, &status);
    if (!status) return TStatus::kFailure;
    SetTuloCurve(host, curve, valueDivisor, slopeDivisor, &status);
    return status;
}

// ---- Form 3: the keys.

TStatus ZeqTuloImport::SetTuloCurve(TFnAnimCurve& host, KFCurve& curve, double valueDivisor, double slopeDivisor,
                                    TStatus* attachStatus) {
    const int n = curve.KeyGetCount();
    if (n == 0) {
        if (!attachStatus || !*attachStatus) return TStatus::kSuccess;
        const unsigned count = host.numKeys();
        for (unsigned i = 1; i < count; ++i) host.remove(0);
        if (host.numKeys() == 0) return TStatus::kSuccess;
        host.setTime(0, TTime(0.0, TTime::kSeconds));
        // The remaining key stands for the default value, in the host's units as the keys are.
        host.setValue(0, curve.GetValue() / valueDivisor);
        return TStatus::kSuccess;
    }

    for (unsigned i = host.numKeys(); i > 0; --i) host.remove(i - 1);

    int counts[KFCurveUtils::eCountSize];
    KFCurveUtils::GetInterpolationAndTangeantCount(curve, counts);
    if (counts[KFCurveUtils::eCountCubicTcb] != 0) {
        const TStatus resampled = ResampleTuloCurve(host, curve, valueDivisor, mLogFile);
        HoldFirstValueWhenKeyless(host, curve, valueDivisor);
        return resampled;
    }

    SideUnits units;
    units.mWeighted = HasWeightedTangent(curve);
    host.setIsWeighted(units.mWeighted);
    units.mValueDivisor = valueDivisor;
    units.mSlopeDivisor = slopeDivisor;
    units.mSecondsPerUnit = 1.0 / ZeqTuloUtility::TimeUnitRatio();
    units.mUnitsPerSecond = static_cast<float>(TTime(1.0, TTime::kSeconds).as(TTime::uiUnit()));

    int skipped = 0;
    const std::vector<AddedKey> added = AddKeys(host, curve, valueDivisor, skipped);
    KeepTheFilesSides(host, curve, added, units);
    if (skipped > 0) {
        LogSkippedKeys(mLogFile, CurveName(host), skipped);
        HoldFirstValueWhenKeyless(host, curve, valueDivisor);
        return TStatus::kFailure;
    }
    return TStatus::kSuccess;
}
