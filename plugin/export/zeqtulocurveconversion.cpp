// Host animation curves into Zeq curves. A curve flows through this file in one order: the host's
// keys are read once, one record per key (ReadKeys); each key's seconds become ticks by the rule the
// import shares (ZeqTuloCurveRules::KeyTicksOf), integer ticks from there on, and the keys no Zeq time
// holds are left out; each key's form
// is planned from the records (a hold, a line, or a cubic with the slopes the host plays), then its
// tick (PlanKeys); on a weighted curve, each segment's weights and the slopes the file holds with
// them (HeldWeights); the keys are written (WriteKeys); later passes mend what only the written curve
// shows (automatic keys, arriving slopes); the constant key reducer runs last. What cannot go out as
// the host plays it is said in the export's log and where the user sees the command's warnings.
#include "plugin/export/zeqtulocurveconversion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvefilterconstantkeyreducer.h"
#include "fcurve/kfcurvenode.h"
#include "io/zeqlogfile.h"
#include "plugin/export/zeqtuloexport_tables.h"
#include "plugin/zeqtulocurverules.h"
#include "plugin/zeqtulouserparams.h"
#include "tplugin.h"

using namespace zeqsdk_400;

namespace {

using Tick = ZeqTuloCurveRules::Ticks;
using ZeqTuloCurveRules::FirstTickFrom;
using ZeqTuloCurveRules::HostFrames;
using ZeqTuloCurveRules::KeyTicks;
using ZeqTuloCurveRules::WithinAMillionthOf;
using Kind = TFnAnimCurve::TangentType;
constexpr Tick kTicksPerSecond = KTime::kTicksPerSecond;

// The transform channels: host plug, curve-node channel and axis, value factor.
struct Channel {
    const char* mPlug;
    const char* mChannel;
    const char* mAxis;
    double mScale;
};
const Channel kTransformChannels[9] = {
    {"translateX", "T", "X", 1.0},
    {"translateY", "T", "Y", 1.0},
    {"translateZ", "T", "Z", 1.0},
    {"scaleX", "S", "X", 1.0},
    {"scaleY", "S", "Y", 1.0},
    {"scaleZ", "S", "Z", 1.0},
    {"rotateX", "R", "X", kExportRadiansToDegrees},
    {"rotateY", "R", "Y", kExportRadiansToDegrees},
    {"rotateZ", "R", "Z", kExportRadiansToDegrees},
};

// ---- Reading: one record per host key ---------------------------------------------------------

// What one UI unit of a tangent's x and y is worth: seconds per UI time unit, and the curve's
// internal value unit per UI unit of its kind (angle, distance, or none). Driven-key curves (4 to
// 7) have the driver's value on their x, not time.
struct TangentUnits {
    double mSecondsPerX = 1;
    double mInternalPerY = 1;
};

double UsableFactor(double factor) { return std::isfinite(factor) && factor > 0 ? factor : 1.0; }

bool IsTimed(int curveType) { return curveType < 4 || curveType > 7; }

TangentUnits UnitsOf(int curveType, const HostFrames& frames) {
    TangentUnits units;
    if (IsTimed(curveType)) units.mSecondsPerX = 1.0 / UsableFactor(frames.mPerSecond);
    const int kind = curveType >= 0 && curveType < 8 ? curveType % 4 : 3;
    if (kind == 0) units.mInternalPerY = UsableFactor(TAngle(1.0, TAngle::uiUnit()).asRadians());
    if (kind == 1) units.mInternalPerY = UsableFactor(TDistance(1.0, TDistance::uiUnit()).asCentimeters());
    return units;
}

// One host key as the host plays it: the kinds of its sides as played (ZeqTuloCurveRules::PlayedKind),
// slopes in internal value per second, handle lengths in seconds (a weighted tangent's x is three
// handles).
struct HostKey {
    double mSeconds = 0;
    double mValue = 0;
    Kind mInKind = TFnAnimCurve::kTangentSmooth;
    Kind mOutKind = TFnAnimCurve::kTangentSmooth;
    bool mLocked = true;
    double mInSlope = 0, mOutSlope = 0;
    double mInLength = 0, mOutLength = 0;
    // On a weighted curve, a side the host plays at a length other than a third of its segment.
    bool mInOwnLength = false, mOutOwnLength = false;
};

// A tangent's slope as the host plays it. Where the read gives none (ZeqTuloCurveRules::TangentSlope),
// an unweighted tangent of no width is one too steep for the read (its x, 1/sqrt(1 + s^2), is 0 once
// s^2 is past a double; its y keeps the slope's sign), and a weighted one whose y is past a double is
// as steep: either is an infinite slope of its sign, beyond what a file holds. What else gives no
// number (parts that are no numbers) is no number. A weighted tangent of no length plays no slope: it
// goes out flat.
void ReadSide(const TFnAnimCurve& host, unsigned i, bool in, const TangentUnits& units, double& slope,
              double& length) {
    double x = 0, y = 0;
    host.getTangent(i, x, y, in);
    const double read = ZeqTuloCurveRules::TangentSlope(x, y);
    const bool weighted = host.isWeighted();
    if (!std::isnan(read))
        slope = read * units.mInternalPerY / units.mSecondsPerX;
    else if (weighted ? std::isfinite(x) && x > 0 && std::isinf(y) : x == 0 && !std::isnan(y))
        slope = std::copysign(HUGE_VAL, y);
    else
        slope = weighted && x == 0 && !std::isnan(y) ? 0.0 : std::nan("");
    length = std::isfinite(x) ? x * units.mSecondsPerX / 3.0 : 0.0;
}

// Only a fixed side has a length of its own: the host plays the others a third of their segment long.
bool OwnLength(Kind kind, double length, double span) {
    return kind == TFnAnimCurve::kTangentFixed && !WithinAMillionthOf(length, span / 3, span / 3);
}

// The key's input as the host keeps it (seconds on a timed curve): a time handed back in UI units
// would have gone through a product and a quotient.
std::vector<HostKey> ReadKeys(const TFnAnimCurve& host, unsigned count, const HostFrames& frames) {
    const TangentUnits units = UnitsOf(host.animCurveType(), frames);
    std::vector<HostKey> keys(count);
    for (unsigned i = 0; i < count; ++i) {
        HostKey& key = keys[i];
        key.mSeconds = host.unitlessInput(i);
        key.mValue = host.value(i);
        key.mInKind = ZeqTuloCurveRules::PlayedKind(host.inTangentType(i));
        key.mOutKind = ZeqTuloCurveRules::PlayedKind(host.outTangentType(i));
        key.mLocked = host.tangentsLocked(i);
        ReadSide(host, i, true, units, key.mInSlope, key.mInLength);
        ReadSide(host, i, false, units, key.mOutSlope, key.mOutLength);
    }
    const bool weighted = host.isWeighted();
    for (unsigned i = 0; weighted && i + 1 < count; ++i) {
        const double span = keys[i + 1].mSeconds - keys[i].mSeconds;
        keys[i].mOutOwnLength = OwnLength(keys[i].mOutKind, keys[i].mOutLength, span);
        keys[i + 1].mInOwnLength = OwnLength(keys[i + 1].mInKind, keys[i + 1].mInLength, span);
    }
    return keys;
}

// ---- Values and slopes in floats ---------------------------------------------------------------

// A value or slope as a Zeq key holds it: a float, the largest one with its sign for one beyond a
// float's range (never an infinity, which a reader drops or reads as 0); 0 for no number.
float KeyFloat(double value) {
    if (std::isnan(value)) return 0.0f;
    const float single = static_cast<float>(value);
    return std::isinf(single) ? std::copysign(FLT_MAX, single) : single;
}

bool BeyondFloat(double value) { return std::isinf(static_cast<float>(value)); }

// ---- Each key's form and tick ----------------------------------------------------------------

// How one host key goes out: interpolation, tangent (or constant) mode and the slope leaving it.
struct KeyForm {
    unsigned int mInterpolation = KFCURVE_INTERPOLATION_CUBIC;
    unsigned int mMode = KFCURVE_TANGEANT_AUTO;
    double mRight = 0;
};
const KeyForm kHoldForm{KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD, 0};
const KeyForm kNextForm{KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_NEXT, 0};
const KeyForm kLineForm{KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_AUTO, 0};

// A user key holding the host's slope leaving it, broken where the slope arriving at it (see
// ArrivingSlope) and the one leaving differ in floats, as the file holds them, or where the host's
// fixed tangents are unlocked: setting one slope of an unbroken key sets the other too. A locked
// key's two slopes, each read back from a handle written in floats (as an import writes them), may
// part in their last bits: where they agree as the import's lock has them, they are one.
KeyForm UserForm(const HostKey& key, double arriving, double scale) {
    const double in = arriving, out = key.mOutSlope;
    const bool differ = key.mLocked ? !ZeqTuloCurveRules::SlopesAgree(in, out)
                                    : KeyFloat(in * scale) != KeyFloat(out * scale);
    const bool unlocked = key.mOutKind == TFnAnimCurve::kTangentFixed && !key.mLocked;
    return {KFCURVE_INTERPOLATION_CUBIC, differ || unlocked ? KFCURVE_TANGEANT_USER_BREAK : KFCURVE_TANGEANT_USER,
            key.mOutSlope};
}

// A file holds no weight on an automatic key: it writes one without its weights, and reading it drops
// the weight the key before holds for the segment into it. So a key goes out automatic only where the
// sides it would hold play at a third of their segments, as the file's plain sides do: its in-side
// (where that shapes a cubic), its out-side and the next key's in-side.
bool HoldsNoWeight(const HostKey& key, const HostKey* next, bool inShapes) {
    return !(inShapes && key.mInOwnLength) && !key.mOutOwnLength && !(next && next->mInOwnLength);
}

// The last key shapes no segment of its own (its out-side plays nothing): it goes out as its
// out-tangent names it (a clamped or smooth one an automatic key, as the import writes an automatic
// last key clamped, unless it must hold a weight; a fixed one broken as the host's lock says), so that
// a key read from a file comes back as it was.
KeyForm LastKeyForm(const HostKey& key, double arriving, bool inShapes, double scale) {
    switch (key.mOutKind) {
    case TFnAnimCurve::kTangentFixed:
        return {KFCURVE_INTERPOLATION_CUBIC, key.mLocked ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_USER_BREAK,
                key.mOutSlope};
    case TFnAnimCurve::kTangentLinear: return kLineForm;
    case TFnAnimCurve::kTangentFlat: return {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0};
    case TFnAnimCurve::kTangentStep: return kHoldForm;
    default: return HoldsNoWeight(key, nullptr, inShapes) ? KeyForm{} : UserForm(key, arriving, scale);
    }
}

// Whether the host arrives at the next key along the line from this one: a linear in-tangent, or one
// whose slope is that line's within a millionth of it (a clamped or smooth last key), which a linear
// key plays exactly (a cubic in floats would round the values of a small move on a large one).
bool ArrivesStraight(const HostKey& key, const HostKey& next) {
    if (next.mInKind == TFnAnimCurve::kTangentLinear) return true;
    const double dt = next.mSeconds - key.mSeconds;
    if (!(dt > 0)) return false;
    const double chord = (next.mValue - key.mValue) / dt;
    return WithinAMillionthOf(next.mInSlope, chord, std::fabs(chord));
}

// A key with a segment after it: held by a step, straight along a line, else a cubic between the
// slopes of its two sides: an automatic key where it leaves smooth and holds no weight (kept so only
// where it plays the host's slopes: AutomaticKeysIntoUserKeys), else a user key.
KeyForm InnerKeyForm(const HostKey& key, const HostKey& next, double arriving, bool inShapes, double scale) {
    if (key.mOutKind == TFnAnimCurve::kTangentStep) return kHoldForm;
    if (key.mOutKind == TFnAnimCurve::kTangentLinear && ArrivesStraight(key, next)) return kLineForm;
    if (key.mOutKind == TFnAnimCurve::kTangentSmooth && HoldsNoWeight(key, &next, inShapes)) return {};
    return UserForm(key, arriving, scale);
}

// The slope the curve arrives at a key with: none at the first key (its out-slope stands for it), 0
// after a hold (as a Zeq curve reads the left slope of a key after a constant one), else the host's
// in-slope.
double ArrivingSlope(const HostKey& key, bool first, bool afterHold) {
    return first ? key.mOutSlope : afterHold ? 0.0 : key.mInSlope;
}

// How far a host time near a tick may come back from the tick the import gave it: the host keeps
// seconds in a double, whose last bits the way there and back loses (none near the start of the time
// line, some thirty ticks 700,000 s on).
Tick HostRoundingTicks(Tick t) { return static_cast<Tick>(std::ldexp(std::fabs(static_cast<double>(t)), -50)); }

// Whether host key i and the next are a pair the import made of a "next" key and its step key
// (ZeqTuloCurveRules::kNextStepTicks apart): such a pair goes out as that one key again, so that no
// slope reads the jump between them.
bool IsNextPair(const std::vector<HostKey>& keys, const std::vector<KeyTicks>& ticks, unsigned i, unsigned end) {
    const auto step = TFnAnimCurve::kTangentStep;
    if (i + 2 >= end || keys[i].mOutKind != step || keys[i + 1].mOutKind != step) return false;
    const Tick window = ZeqTuloCurveRules::kNextStepTicks + 2 + 2 * HostRoundingTicks(ticks[i + 1].mFirst);
    return ticks[i + 1].mFirst - ticks[i].mFirst <= window && keys[i + 1].mValue == keys[i + 2].mValue;
}

// Where a key goes: its tick, and the last tick it may move to where the key before it stands on or
// after that tick.
struct Placement {
    Tick mTick = 0;
    Tick mLast = 0;
};

// A "next" key plays its own value at its tick alone, the next value after it, and the segment before
// it up to it; the host plays its own value from its seconds up to its step key's. A frame that plays
// its own value in the host (the key on the frame, or a frame between the key and its step) has it on
// its tick; where the step key stands on a frame, the key goes on the tick before the frame's, so that
// the frame plays the next value. Elsewhere it takes the last of the ticks whose seconds are its own
// (far along, many ticks share them) before the step key's first, so that the next value plays from
// none of them and the segment before, which arrives at its value, plays it at the others.
Placement NextKeyPlacement(double seconds, const KeyTicks& key, const KeyTicks& step) {
    if (step.mOnFrame) return {step.mFrame - 1, step.mFrame - 1};
    if (key.mOnFrame) return {key.mFrame, key.mFrame};
    if (key.mLast < step.mFirst && key.mLast < ZeqTuloCurveRules::kLastTick) return {key.mLast, key.mLast};
    const Tick own = key.mExact ? FirstTickFrom(std::nextafter(seconds, HUGE_VAL)) - 1 : key.mFirst;
    const Tick last = std::min(key.mLast, step.mFirst - 1);
    return {std::min(std::max(own, key.mFirst), last), last};
}

// One key to write: the host key it stands for, its form and its tick.
struct PlannedKey {
    unsigned mHost = 0;
    KeyForm mForm;
    Tick mTick = 0;
};

// The keys on ticks a Zeq time holds, [mBegin, mEnd) of the host's (the others lie at either end).
struct InRangeSpan {
    unsigned mBegin = 0, mEnd = 0;
};

InRangeSpan InRangeKeys(const std::vector<KeyTicks>& ticks) {
    InRangeSpan span;
    const unsigned count = static_cast<unsigned>(ticks.size());
    while (span.mBegin < count && !ticks[span.mBegin].mInRange) ++span.mBegin;
    span.mEnd = span.mBegin;
    while (span.mEnd < count && ticks[span.mEnd].mInRange) ++span.mEnd;
    return span;
}

// Each key's form, then its tick: a step's keys and the keys a step runs into on the first tick the
// host plays them from, as every key not in "next" mode. A key whose tick is not after the one before
// (far along, where keys come closer than a tick's seconds) goes on the next tick free, short of the
// next frame's; only where none is free is it left out, counted in dropped. The step key a "next" key
// stands for is written with it, not dropped.
std::vector<PlannedKey> PlanKeys(const std::vector<HostKey>& keys, const std::vector<KeyTicks>& ticks, InRangeSpan span,
                                 double scale, long long& dropped) {
    std::vector<PlannedKey> plan;
    plan.reserve(span.mEnd - span.mBegin);
    for (unsigned i = span.mBegin; i < span.mEnd; ++i) {
        PlannedKey key;
        key.mHost = i;
        const bool pair = IsNextPair(keys, ticks, i, span.mEnd);
        const unsigned before = plan.empty() ? KFCURVE_INTERPOLATION_CONSTANT : plan.back().mForm.mInterpolation;
        const double arriving = ArrivingSlope(keys[i], plan.empty(), before == KFCURVE_INTERPOLATION_CONSTANT);
        const bool inShapes = before == KFCURVE_INTERPOLATION_CUBIC;
        Placement at{ticks[i].mFirst, ticks[i].mLast};
        if (pair) {
            key.mForm = kNextForm;
            at = NextKeyPlacement(keys[i].mSeconds, ticks[i], ticks[i + 1]);
        } else {
            key.mForm = i + 1 == span.mEnd ? LastKeyForm(keys[i], arriving, inShapes, scale)
                                           : InnerKeyForm(keys[i], keys[i + 1], arriving, inShapes, scale);
        }
        // A key on the tick of a frame the next key of the host's stands on leaves it to that key.
        const unsigned after = pair ? i + 2 : i + 1;
        if (after < span.mEnd && ticks[after].mOnFrame) at.mLast = std::min(at.mLast, ticks[after].mFrame - 1);
        at.mTick = std::min(at.mTick, at.mLast);
        key.mTick = plan.empty() ? at.mTick : std::max(at.mTick, plan.back().mTick + 1);
        if (key.mTick > std::min(at.mLast, ZeqTuloCurveRules::kLastTick)) {
            ++dropped;
            continue;
        }
        plan.push_back(key);
        if (pair) ++i;
    }
    return plan;
}

// ---- The write -------------------------------------------------------------------------------

// The key every write starts from: cubic, weight mode 0, weights a third, velocities 0. Copying
// it and setting the rest gives what KFCurveKey::Set gives, without encoding the weights per key
// (and with no flag of the slot's former key left over).
const KFCurveKey& BlankKey() {
    static const KFCurveKey blank = [] {
        KFCurveKey key{};
        key.Set(KTime(), 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f, KFCURVE_WEIGHTED_NONE,
                KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0.0f, 0.0f);
        return key;
    }();
    return blank;
}

void WriteKey(KFCurveKey* key, KTime time, float value, const KeyForm& form, float right, float nextLeft) {
    *key = BlankKey();
    key->SetTime(time);
    key->SetValue(value);
    key->SetInterpolation(form.mInterpolation);
    key->SetTangeantMode(form.mMode);
    key->SetDataFloat(KFCURVEKEY_RIGHT_DERIVATIVE, right);
    key->SetDataFloat(KFCURVEKEY_NEXT_LEFT_DERIVATIVE, nextLeft);
}

// What the copy could not hold, said once per curve.
struct CurveNotes {
    long long mLeftOut = 0;
    long long mClippedWeights = 0;
    long long mClippedAlong = 0;
    long long mValuesBeyond = 0;
    long long mSlopesBeyond = 0;
    long long mSlopesUnknown = 0;
};

// ---- Weights ----------------------------------------------------------------------------------

// A file holds a weighted side in whole steps of 1/9999 of its segment, from 1 to 9899 steps, and the
// host's length seldom on one: each side takes the nearest (KFCURVE_HoldWeightedSegment). At the
// length the file holds, a handle that keeps its slope moves its end along that slope; the curve moves
// as far as that slope parts from the course the curve takes where the handle pulls it most: for a
// steep handle far from the nearest step, far (one of 1.65 at 5.5e-8 s of a half second would rise
// 1500 at the 5e-5 s of the shortest weight). Where the end would move further than this part of the
// span of the keys' values, it moves along the curve's course instead, the slope made what reaches it
// (a key whose two slopes then part goes out broken). A handle longer than 0.99 of its segment goes out
// 0.99 long, its slope, and the other side's length where that side has one of its own, those that
// play the host's segment closest.
constexpr double kEndShift = 1e-4;

// A side's length as the host plays it: within its segment.
double PlayedLength(double length, double dt) { return std::min(std::max(length, 0.0), dt); }

// The span of the host's key values; where the keys hold one value, that of their handles' ends.
double KeysSpan(const std::vector<HostKey>& keys) {
    double low = HUGE_VAL, high = -HUGE_VAL;
    const auto take = [&](double value) {
        if (std::isfinite(value)) low = std::min(low, value), high = std::max(high, value);
    };
    for (const HostKey& key : keys) take(key.mValue);
    for (std::size_t i = 0; high == low && i + 1 < keys.size(); ++i) {
        if (keys[i].mOutKind == TFnAnimCurve::kTangentStep) continue;
        const double dt = keys[i + 1].mSeconds - keys[i].mSeconds;
        take(keys[i].mValue + PlayedLength(keys[i].mOutLength, dt) * keys[i].mOutSlope);
        take(keys[i + 1].mValue - PlayedLength(keys[i + 1].mInLength, dt) * keys[i + 1].mInSlope);
    }
    return high > low ? high - low : 0.0;
}

// The weights of a segment's two sides, as the curve's setters take them.
struct SegmentWeights {
    float mRight = KFCURVE_DEFAULT_WEIGHT;
    float mLeft = KFCURVE_DEFAULT_WEIGHT;
};

// Each segment's weights, the host's slopes made those the file holds with them, and the lengths no
// weight holds counted where the segment plays them (a cubic one: a hold or a line plays no handle),
// those whose slope the file holds changed apart. Only a fixed side has a length of its own, which a user key holds;
// the other sides span a third of their segment, and a side whose key may go out automatic keeps that
// and its slope (a file holds no weight on an automatic key). A user key whose slopes changed takes
// its form again from them.
std::vector<SegmentWeights> HeldWeights(std::vector<PlannedKey>& plan, std::vector<HostKey>& keys, double scale,
                                        CurveNotes& notes) {
    std::vector<SegmentWeights> weights(plan.empty() ? 0 : plan.size() - 1);
    const double keysSpan = KeysSpan(keys);
    for (std::size_t j = 0; j + 1 < plan.size(); ++j) {
        HostKey& key = keys[plan[j].mHost];
        HostKey& next = keys[plan[j + 1].mHost];
        const double dt = next.mSeconds - key.mSeconds;
        const double seconds =
            static_cast<double>(plan[j + 1].mTick - plan[j].mTick) / static_cast<double>(kTicksPerSecond);
        const bool cubic = plan[j].mForm.mInterpolation == KFCURVE_INTERPOLATION_CUBIC;
        const auto wanted = [&](Kind kind, double length, double slope, bool own) {
            const bool fixed = kind == TFnAnimCurve::kTangentFixed;
            return KFCurveWeightedSide{fixed ? PlayedLength(length, dt) / seconds : 1.0 / 3.0, slope, !(own && cubic)};
        };
        const KFCurveWeightedSide out = wanted(key.mOutKind, key.mOutLength, key.mOutSlope, key.mOutOwnLength);
        const KFCurveWeightedSide in = wanted(next.mInKind, next.mInLength, next.mInSlope, next.mInOwnLength);
        KFCurveHeldSide heldOut, heldIn;
        KFCURVE_HoldWeightedSegment(seconds, key.mValue, next.mValue, out, in, kEndShift * keysSpan, heldOut, heldIn);
        const auto count = [&](Kind kind, const KFCurveWeightedSide& side, const KFCurveHeldSide& held) {
            const bool holds = side.mWeight >= 1e-4 && side.mWeight <= static_cast<double>(KFCURVE_MAX_WEIGHT);
            if (cubic && kind == TFnAnimCurve::kTangentFixed && !holds)
                ++(KeyFloat(held.mSlope * scale) != KeyFloat(side.mSlope * scale) ? notes.mClippedAlong
                                                                                    : notes.mClippedWeights);
        };
        count(key.mOutKind, out, heldOut);
        count(next.mInKind, in, heldIn);
        key.mOutSlope = heldOut.mSlope;
        next.mInSlope = heldIn.mSlope;
        weights[j] = {heldOut.mWeight, heldIn.mWeight};
    }
    for (std::size_t j = 0; j + 1 < plan.size(); ++j) {
        KeyForm& form = plan[j].mForm;
        if (form.mInterpolation != KFCURVE_INTERPOLATION_CUBIC || !(form.mMode & KFCURVE_TANGEANT_USER)) continue;
        const bool afterHold = j > 0 && plan[j - 1].mForm.mInterpolation == KFCURVE_INTERPOLATION_CONSTANT;
        const HostKey& key = keys[plan[j].mHost];
        form = UserForm(key, ArrivingSlope(key, j == 0, afterHold), scale);
    }
    return weights;
}

// The curve is sized once to the planned keys, which are written in place; the slope arriving at the
// next key is the host's in-slope there.
void WriteKeys(const std::vector<PlannedKey>& plan, const std::vector<HostKey>& keys,
               const std::vector<SegmentWeights>& weights, bool weighted, double scale, KFCurve& curve) {
    const int count = static_cast<int>(plan.size());
    curve.KeyModifyBegin(count);
    curve.KeyModifyEnd(count);
    curve.KeyModifyBegin();
    for (int j = 0; j < count; ++j) {
        const HostKey& key = keys[plan[j].mHost];
        const HostKey* next = j + 1 < count ? &keys[plan[j + 1].mHost] : nullptr;
        const float nextLeft = next ? KeyFloat(next->mInSlope * scale) : 0.0f;
        const KTime time(static_cast<kLongLong>(plan[j].mTick));
        WriteKey(curve.KeyGetPtr(j), time, KeyFloat(key.mValue * scale), plan[j].mForm,
                 KeyFloat(plan[j].mForm.mRight * scale), nextLeft);
        if (weighted && next) {
            curve.KeySetRightTangeantWeight(j, weights[j].mRight);
            curve.KeySetLeftTangeantWeight(j + 1, weights[j].mLeft);
        }
    }
    curve.KeyModifyEnd();
}

// ---- Later passes ----------------------------------------------------------------------------

bool IsAutomatic(const KFCurveKey& key) {
    return key.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC && (key.GetTangeantMode() & KFCURVE_TANGEANT_AUTO);
}

// An automatic key's slopes come from the keys around it and its two parameters, which go out 0 (the
// plain mean of its segments' slopes): only the whole written curve gives the slopes.
void ZeroAutomaticKeysParameters(KFCurve& curve) {
    for (int i = 0; i < curve.KeyGetCount(); ++i) {
        if (!IsAutomatic(*curve.KeyGetPtr(i))) continue;
        curve.KeySetLeftAuto(i, 0.0f);
        curve.KeySetRightAuto(i, 0.0f);
    }
}

double ChordOf(const KFCurve& curve, int j, int k) {
    const KFCurveKey& a = *curve.KeyGetPtr(j);
    const KFCurveKey& b = *curve.KeyGetPtr(k);
    return (static_cast<double>(b.GetValue()) - a.GetValue()) / (b.GetTime() - a.GetTime()).GetSecondDouble();
}

// Whether automatic key i plays the host's slopes on the sides that shape a cubic, within a millionth
// of the slopes around it (those it takes the mean of; beside flat neighbours, of 1e-24, so that the
// last bits of a zero slope do not count).
bool PlaysTheHostsSlopes(KFCurve& curve, int i, const HostKey& key, double scale) {
    const int count = curve.KeyGetCount();
    const double around = std::fabs(i > 0 ? ChordOf(curve, i - 1, i) : 0.0) +
                          std::fabs(i + 1 < count ? ChordOf(curve, i, i + 1) : 0.0);
    const auto near = [around](double a, double b) { return WithinAMillionthOf(a, b, around + 1e-24); };
    const bool inShapes = i > 0 && curve.KeyGetPtr(i - 1)->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC;
    const bool in = !inShapes || near(curve.KeyGetLeftDerivative(i), key.mInSlope * scale);
    return in && (i + 1 == count || near(curve.KeyGetRightDerivative(i), key.mOutSlope * scale));
}

// An automatic key takes the mean of the slopes of its two segments, the host's smooth key the line
// between its neighbours: the same where the neighbours are evenly spaced, far apart beside a key
// close to it (a step key ten nanoseconds on). An automatic key that does not play the host's slopes
// turns into a user key holding them (broken as UserForm has it).
void AutomaticKeysIntoUserKeys(const std::vector<PlannedKey>& plan, const std::vector<HostKey>& keys, double scale,
                               KFCurve& curve) {
    const int count = curve.KeyGetCount();
    std::vector<int> turned;
    for (int i = 0; i < count; ++i)
        if (IsAutomatic(*curve.KeyGetPtr(i)) && !PlaysTheHostsSlopes(curve, i, keys[plan[i].mHost], scale))
            turned.push_back(i);
    for (const int i : turned) {
        const HostKey& key = keys[plan[i].mHost];
        const bool afterHold = i > 0 && curve.KeyGetPtr(i - 1)->GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT;
        const double arriving = ArrivingSlope(key, i == 0, afterHold);
        const float in = KeyFloat(arriving * scale);
        const float out = KeyFloat(key.mOutSlope * scale);
        curve.KeyGetPtr(i)->SetTangeantMode(UserForm(key, arriving, scale).mMode);
        if (i + 1 < count) curve.KeySetRightDerivative(i, out);
        if (i > 0) curve.KeySetLeftDerivative(i, in);
    }
}

// The slope arriving at key i + 1 (not cubic) from the automatic key i is held as that key's
// parameter, read against the slopes on either side of key i + 1 and kept in a float: beside a steep
// one (a step key ten nanoseconds on) it cannot give the slope back within a millionth of the larger
// of the slope and the chord, and key i goes out a user key holding the slopes it has.
void KeepArrivingSlope(KFCurve& curve, int i, float slope) {
    curve.KeySetLeftDerivative(i + 1, slope);
    const double chord = ChordOf(curve, i, i + 1);
    const double size = std::max(std::fabs(static_cast<double>(slope)), std::fabs(chord));
    if (WithinAMillionthOf(curve.KeyGetLeftDerivative(i + 1), slope, size)) return;
    const float left = curve.KeyGetLeftDerivative(i), right = curve.KeyGetRightDerivative(i);
    curve.KeyGetPtr(i)->SetTangeantMode(KFCURVE_TANGEANT_USER_BREAK);
    // A cubic key before holds the slope arriving at key i, read as key i's mode says.
    if (i > 0 && curve.KeyGetPtr(i - 1)->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC)
        curve.KeySetLeftDerivative(i, left);
    curve.KeySetRightDerivative(i, right);
    curve.KeySetLeftDerivative(i + 1, slope);
}

// After an automatic key, a key that is not cubic takes its arriving slope from the automatic key's
// parameter: the host's in-slope goes there as that parameter.
void KeepArrivingSlopes(const std::vector<PlannedKey>& plan, const std::vector<HostKey>& keys, double scale,
                        KFCurve& curve) {
    for (int i = 0; i + 1 < curve.KeyGetCount(); ++i) {
        if (IsAutomatic(*curve.KeyGetPtr(i)) &&
            curve.KeyGetPtr(i + 1)->GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC)
            KeepArrivingSlope(curve, i, KeyFloat(keys[plan[i + 1].mHost].mInSlope * scale));
    }
}

// The written keys' values and slopes beyond a float's range, and the slopes the host gives as no
// number, each counted once: every key's value, and the host's two slopes of each cubic segment (an
// automatic key's, kept automatic, are the file's own, within a millionth of the host's).
void CountBeyondFloats(const std::vector<PlannedKey>& plan, const std::vector<HostKey>& keys, double scale,
                       KFCurve& curve, CurveNotes& notes) {
    const int count = static_cast<int>(plan.size());
    for (int j = 0; j < count; ++j) {
        const HostKey& key = keys[plan[j].mHost];
        notes.mValuesBeyond += BeyondFloat(key.mValue * scale);
        if (j + 1 == count || curve.KeyGetPtr(j)->GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) continue;
        const HostKey& next = keys[plan[j + 1].mHost];
        for (const double slope : {key.mOutSlope * scale, next.mInSlope * scale}) {
            notes.mSlopesBeyond += BeyondFloat(slope);
            notes.mSlopesUnknown += std::isnan(slope);
        }
    }
}

// ---- The copy, the reduction and what is said ------------------------------------------------

CurveNotes CopyKeys(const TFnAnimCurve& host, unsigned count, double scale, KFCurve& curve) {
    CurveNotes notes;
    const HostFrames frames = ZeqTuloCurveRules::FramesOfTheHost(IsTimed(host.animCurveType()));
    std::vector<HostKey> keys = ReadKeys(host, count, frames);
    std::vector<KeyTicks> ticks(count);
    for (unsigned i = 0; i < count; ++i) ticks[i] = ZeqTuloCurveRules::KeyTicksOf(keys[i].mSeconds, frames);
    const InRangeSpan span = InRangeKeys(ticks);
    // Left out: the keys beyond what a Zeq time holds and those planning drops.
    notes.mLeftOut = static_cast<long long>(count) - static_cast<long long>(span.mEnd - span.mBegin);
    std::vector<PlannedKey> plan = PlanKeys(keys, ticks, span, scale, notes.mLeftOut);
    if (!curve.InitBuffers(static_cast<int>(plan.size()))) return notes;
    const bool weighted = host.isWeighted();
    const std::vector<SegmentWeights> weights =
        weighted ? HeldWeights(plan, keys, scale, notes) : std::vector<SegmentWeights>();
    WriteKeys(plan, keys, weights, weighted, scale, curve);
    ZeroAutomaticKeysParameters(curve);
    AutomaticKeysIntoUserKeys(plan, keys, scale, curve);
    KeepArrivingSlopes(plan, keys, scale, curve);
    CountBeyondFloats(plan, keys, scale, curve, notes);
    return notes;
}

void Reduce(KFCurve& curve, const ZeqTuloCurveOptions& options) {
    if (!options.mApplyConstantKeyReducer) return;
    KFCurveFilterConstantKeyReducer reducer;
    reducer.SetKeepFirstAndLastKeys(true);
    reducer.Apply(curve);
}

// A warning in the export's log and where the user sees the command's warnings.
void Warn(const TFnAnimCurve& host, const ZeqTuloCurveOptions& options, const std::string& text) {
    SayExportWarning(options.mLog, std::string(host.name().asChar()) + ": " + text);
}

// "1 key", "2 keys".
std::string Counted(long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void SayNotes(const TFnAnimCurve& host, const ZeqTuloCurveOptions& options, const CurveNotes& notes) {
    struct Loss {
        long long mCount;
        const char* mOne;
        const char* mMany;
        const char* mWhy;
    };
    const Loss losses[] = {
        {notes.mLeftOut, "key", "keys",
         " left out: a Zeq file holds times within 199699919 s of 0, a tick (1/46186158000 s) apart."},
        {notes.mClippedWeights, "weighted tangent", "weighted tangents",
         " of a length that no Zeq weight holds (0.0001 to 0.99 of its segment) made the nearest it holds."},
        {notes.mClippedAlong, "weighted tangent", "weighted tangents",
         " of a length that no Zeq weight holds (0.0001 to 0.99 of its segment) made the nearest it holds, the "
         "slope changed to suit that length."},
        {notes.mValuesBeyond, "key value", "key values",
         " beyond what a Zeq key holds (a float, within 3.40282e+38 of 0) made the nearest it holds."},
        {notes.mSlopesBeyond, "slope", "slopes",
         " beyond what a Zeq key holds (a float, within 3.40282e+38 of 0 a second) made the nearest it holds."},
        {notes.mSlopesUnknown, "slope", "slopes", " that the host gives as no number made 0."},
    };
    for (const Loss& loss : losses)
        if (loss.mCount > 0) Warn(host, options, Counted(loss.mCount, loss.mOne, loss.mMany) + loss.mWhy);
}

KFCurve* ChannelCurve(KFCurveNode& node, const char* channel, const char* axis) {
    KFCurveNode* channelNode = node.FindRecursive(channel);
    KFCurveNode* axisNode = channelNode ? channelNode->FindRecursive(axis) : nullptr;
    return axisNode ? axisNode->FCurveGet() : nullptr;
}

// The curve driving the transform's plug into the curve of channel / axis under node; nothing when
// the plug, its curve or the channel is missing.
void SetChannelCurve(const TFnTransform& transform, const Channel& c, KFCurveNode& node,
                     const ZeqTuloCurveOptions& options) {
    TStatus status;
    const TPlug plug = transform.findPlug(TString(c.mPlug), &status);
    if (!status || plug.isNull()) return;
    const TFnAnimCurve host(plug, &status);
    if (!status) return;
    KFCurve* curve = ChannelCurve(node, c.mChannel, c.mAxis);
    if (curve) ZeqTuloSetFCurve(host, *curve, c.mScale, options);
}

}  // namespace

ZeqTuloCurveOptions ZeqTuloCurveOptions::FromUserParams() {
    const ZeqTuloUserParams* params = ZeqTuloUserParams::Instance();
    ZeqTuloCurveOptions options;
    options.mApplyConstantKeyReducer = params->GetBoolParam(ZeqTuloUserParams::kExportApplyCstKeyRed);
    return options;
}

void ZeqTuloSetFCurve(const TFnAnimCurve& host, KFCurve& curve, double scale, const ZeqTuloCurveOptions& options) {
    const unsigned count = host.numKeys();
    if (count == 0) return;
    SayNotes(host, options, CopyKeys(host, count, scale, curve));
    Reduce(curve, options);
}

void ZeqTuloConvertTransformCurves(const TFnTransform& transform, KFCurveNode& node,
                                   const ZeqTuloCurveOptions& options) {
    for (const Channel& c : kTransformChannels) SetChannelCurve(transform, c, node, options);
}

void SayExportWarning(ZeqLogFile* log, const std::string& text) {
    if (log) *log += ("ZEQ Export Warning: " + text).c_str();
    TPxCommand::displayWarning(TString(("ZEQExport: " + text).c_str()));
}
