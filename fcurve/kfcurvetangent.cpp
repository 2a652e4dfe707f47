// Key tangents of a curve: derivatives, auto parameters, TCB tangents,
// weights, velocities, Bezier handles and the key removal that keeps the
// following key's incoming tangent.
//
// The left tangent of key i is held on key i - 1 (its "next-left" slots), so
// most left-side operations read and write the previous key.
#include <cmath>
#include <vector>

#include "fcurve/kfcurve.h"
#include "fcurve/kfcurveautotangent.h"
#include "fcurve/kfcurvesettings.h"

namespace zeqsdk_400 {

namespace {

bool IsCubic(const KFCurveKey* key) { return key->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC; }

bool IsConstant(const KFCurveKey* key) { return key->GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT; }

bool IsUserMode(unsigned int mode) { return mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_USER_BREAK; }

bool IsAutoMode(unsigned int mode) { return mode == KFCURVE_TANGEANT_AUTO || mode == KFCURVE_TANGEANT_AUTO_BREAK; }

bool IsCubicUser(const KFCurveKey* key) { return IsCubic(key) && IsUserMode(key->GetTangeantMode()); }

// Interpolation is tested before the mode, because on a constant key the auto bit is the hold-next
// bit, and such a key must not count as auto.
bool IsCubicAuto(const KFCurveKey* key) { return IsCubic(key) && IsAutoMode(key->GetTangeantMode()); }

bool IsCubicTcb(const KFCurveKey* key) {
    return IsCubic(key) && key->GetTangeantMode() == KFCURVE_TANGEANT_TCB;
}

// Tests whether any of the given bits is set, not whether the mode equals them. The user bit
// matches USER and USER_BREAK, the auto bit matches AUTO and AUTO_BREAK, and TCB has neither.
bool HasModeBits(const KFCurveKey* key, unsigned int bits) { return (key->GetTangeantMode() & bits) != 0; }

// These two slots hold a derivative on a user key and an auto parameter on an auto key, so callers
// must check the key's mode before reading them as slopes.
float RightSlot(const KFCurveKey* key) { return key->GetDataDouble(KFCURVEKEY_RIGHT_DERIVATIVE); }
float NextLeftSlot(const KFCurveKey* key) { return key->GetDataDouble(KFCURVEKEY_NEXT_LEFT_DERIVATIVE); }
void SetRightSlot(KFCurveKey* key, double value) {
    key->SetDataDouble(KFCURVEKEY_RIGHT_DERIVATIVE, static_cast<float>(value));
}
void SetNextLeftSlot(KFCurveKey* key, double value) {
    key->SetDataDouble(KFCURVEKEY_NEXT_LEFT_DERIVATIVE, static_cast<float>(value));
}

struct Tcb {
    double tension;
    double continuity;
    double bias;
};

// Reads the raw float slots. The bias float spans the two weight slots, which is why a TCB key
// takes no weights.
Tcb TcbOf(const KFCurveKey* key) {
    return {key->GetDataFloat(KFCURVEKEY_TCB_TENSION), key->GetDataFloat(KFCURVEKEY_TCB_CONTINUITY),
            key->GetDataFloat(KFCURVEKEY_TCB_BIAS)};
}

// Weights and velocities. Key i's incoming ones are held on key i - 1; its
// outgoing ones on key i, read only from a cubic auto or user key with a
// following key. A TCB key keeps its bias over the two weight slots, so
// weights are never stored on one. Weight and velocity bits do not overlap.
const KFCurveKey* IncomingHolder(const KFCurve& curve, int i) {
    // Accepts i equal to the key count, so the trailing slot of the last key can be reached. Key 0
    // has no holder and reads the defaults.
    return i >= 1 && i <= curve.KeyGetCount() ? curve.KeyGetPtr(i - 1) : nullptr;
}

const KFCurveKey* OutgoingHolder(const KFCurve& curve, int i) {
    if (i < 0 || i >= curve.KeyGetCount() - 1) return nullptr;
    const KFCurveKey* key = curve.KeyGetPtr(i);
    // The mask is the auto (0x100), user (0x400) and break (0x800) bits. A TCB key (0x200)
    // therefore gets no holder, and so does the last key, which has no outgoing segment.
    return IsCubic(key) && HasModeBits(key, 0xD00) ? key : nullptr;
}

bool HolderHas(const KFCurveKey* holder, unsigned int bit) {
    // A null holder answers false. Because the weight and velocity bits do not overlap, testing
    // one bit against the OR of both fields cannot be ambiguous.
    return holder && ((holder->GetTangeantWeightMode() | holder->GetTangeantVelocityMode()) & bit) != 0;
}

// The fallback is what callers report for a side that holds nothing: the default weight of one
// third, or a velocity of 0.
float HolderSlot(const KFCurveKey* holder, unsigned int bit, EKFCurveDataIndex slot, float otherwise) {
    return HolderHas(holder, bit) ? holder->GetDataDouble(slot) : otherwise;
}

bool IsWeightBit(unsigned int bit) { return (bit & KFCURVE_WEIGHTED_ALL) != 0; }

// Turns a weight or velocity bit on or off; false where the holder takes none.
bool FlagHolder(KFCurveKey* holder, unsigned int bit, bool on) {
    const bool weight = IsWeightBit(bit);
    // Turning a bit off is allowed on a TCB holder, and so is turning a velocity on, since slots 4
    // and 5 lie clear of the bias. A non-cubic holder takes no bits.
    if (!IsCubic(holder) || (on && weight && IsCubicTcb(holder))) return false;
    if (weight)
        holder->SetTangeantWeightMode(on ? bit : 0u, bit);
    else
        holder->SetTangeantVelocityMode(on ? bit : 0u, bit);
    return true;
}

void StoreOnHolder(KFCurveKey* holder, unsigned int bit, EKFCurveDataIndex slot, float value) {
    // The value is written only once the bit is accepted, so setting a weight also turns weighting
    // on. The encoder clamps it to the stored range.
    if (FlagHolder(holder, bit, true)) holder->SetDataDouble(slot, value);
}

}  // namespace

// Gives the slope in value per second, and 0 for keys at the same time instead of dividing by
// zero. Values 1 and 4 at 0 s and 1.5 s give 2.
double KFCurve::Slope(int j, int k) const {
    const double dt = (KeyTime(k) - KeyTime(j)).GetSecondDouble();
    if (dt == 0.0) return 0.0;
    return (static_cast<double>(KeyGetPtr(k)->GetValue()) - KeyGetPtr(j)->GetValue()) / dt;
}

// ---- Derivatives -------------------------------------------------------

float KFCurve::KeyGetRightDerivative(int i) {
    const int n = mKeyCount;
    if (i < 0 || i >= n) return 0.0f;
    // The last key mirrors its left derivative. A single key has no slope and answers 0.
    if (i == n - 1) return n >= 2 ? KeyGetLeftDerivative(i) : 0.0f;
    const KFCurveKey* key = KeyGetPtr(i);
    switch (key->GetInterpolation()) {
        case KFCURVE_INTERPOLATION_LINEAR:
            return static_cast<float>(Slope(i, i + 1));
        case KFCURVE_INTERPOLATION_CUBIC:
            break;
        default:
            // A constant segment is flat, so its slope is 0.
            return 0.0f;
    }
    const unsigned int mode = key->GetTangeantMode();
    if (IsUserMode(mode)) return RightSlot(key);
    if (IsAutoMode(mode)) {
        double autoValue = RightSlot(key);
        double derivative;
        // An auto key's slot holds the auto parameter, which is turned into a slope using the
        // neighbouring keys.
        KFCURVE_ComputeRightBezierFromAutoForKey(derivative, autoValue, this, i);
        return static_cast<float>(derivative);
    }
    if (mode == KFCURVE_TANGEANT_TCB) {
        const Tcb p = TcbOf(key);
        // For an inner key with tension, continuity and bias all 0, incoming slope 2 and outgoing
        // slope 4, this gives 0.5 × (2 + 4) = 3.
        if (i > 0)
            return static_cast<float>((1.0 - p.tension) * 0.5 *
                                      ((1.0 + p.continuity) * (1.0 + p.bias) * Slope(i - 1, i) +
                                       (1.0 - p.continuity) * (1.0 - p.bias) * Slope(i, i + 1)));
        // The first key has no incoming segment, so only the slope to key 1 is scaled.
        return static_cast<float>((1.0 - p.tension) * (1.0 - p.continuity) * (1.0 - p.bias) * Slope(0, 1));
    }
    return 0.0f;
}

// The TCB tangent arriving at key i with the given parameters.
static double TcbIncoming(KFCurve* curve, int i, const Tcb& p, double slopeBefore, double slopeAfter) {
    // This mirrors the outgoing formula with the bias signs swapped. With all parameters 0 and
    // slopes 2 and 4 it gives 3; at the last key it gives the incoming slope itself.
    if (i < curve->KeyGetCount() - 1)
        return (1.0 - p.tension) * 0.5 *
               ((1.0 + p.continuity) * (1.0 - p.bias) * slopeAfter + (1.0 - p.continuity) * (1.0 + p.bias) * slopeBefore);
    return (1.0 - p.tension) * (1.0 - p.continuity) * (1.0 + p.bias) * slopeBefore;
}

float KFCurve::KeyGetLeftDerivative(int i) {
    const int n = mKeyCount;
    if (i < 0 || i >= n) return 0.0f;
    // Key 0 mirrors its right derivative, as the last key does on the other side.
    if (i == 0) return n >= 2 ? KeyGetRightDerivative(0) : 0.0f;
    const KFCurveKey* previous = KeyGetPtr(i - 1);
    const KFCurveKey* key = KeyGetPtr(i);
    // The segment's kind is the previous key's interpolation, so a linear segment arrives with the
    // chord slope and a constant one arrives flat.
    if (previous->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR) return static_cast<float>(Slope(i - 1, i));
    if (!IsCubic(previous)) return 0.0f;

    const double slopeBefore = Slope(i - 1, i);
    // The last key has no following segment. The 0 is never used, because TcbIncoming takes only
    // the incoming slope there.
    const double slopeAfter = i < n - 1 ? Slope(i, i + 1) : 0.0;
    auto fromAuto = [&]() {
        double autoValue = NextLeftSlot(previous);
        double derivative;
        KFCURVE_ComputeLeftBezierFromAutoForKey(derivative, autoValue, this, i);
        return static_cast<float>(derivative);
    };

    if (IsCubic(key)) {
        const unsigned int mode = key->GetTangeantMode();
        switch (mode) {
            case KFCURVE_TANGEANT_USER:
                // After a TCB key, an unbroken user key shares one tangent and reads its own right
                // slot. At the last key that slot holds no tangent, so the answer is 0.
                if (IsCubicTcb(previous)) return i < n - 1 ? RightSlot(key) : 0.0f;
                return NextLeftSlot(previous);
            case KFCURVE_TANGEANT_USER_BREAK:
                if (IsCubicTcb(previous))
                    return static_cast<float>(TcbIncoming(this, i, TcbOf(previous), slopeBefore, slopeAfter));
                return NextLeftSlot(previous);
            case KFCURVE_TANGEANT_AUTO:
            case KFCURVE_TANGEANT_AUTO_BREAK:
                return fromAuto();
            case KFCURVE_TANGEANT_TCB:
                // The last key has no right tangent of its own (it is its left
                // one), so the shared-tangent mode falls back to the formula there.
                if (gsTCB4051EvalMode && i < n - 1) return KeyGetRightDerivative(i);
                return static_cast<float>(TcbIncoming(this, i, TcbOf(key), slopeBefore, slopeAfter));
            default:
                return 0.0f;
        }
    }
    // When key i is not cubic, the previous key's mode alone decides how the held slot reads.
    const unsigned int previousMode = previous->GetTangeantMode();
    if (IsUserMode(previousMode)) return NextLeftSlot(previous);
    if (IsAutoMode(previousMode)) return fromAuto();
    if (previousMode == KFCURVE_TANGEANT_TCB) {
        // After a TCB key, a linear key that has a successor arrives with its own outgoing chord
        // slope.
        if (key->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR && i < n - 1) return KeyGetRightDerivative(i);
        return 0.0f;
    }
    return 0.0f;
}

void KFCurve::KeySetRightDerivative(int i, float derivative) {
    // The last key has no outgoing segment, so nothing is set for it.
    if (i < 0 || i >= mKeyCount - 1) return;
    ResetCandidate();
    KFCurveKey* key = KeyGetPtr(i);
    // A side that plays the slope already keeps what it holds (an auto parameter put back through
    // the slope it gives may come back another float).
    const bool plays = KeyGetRightDerivative(i) == derivative;
    // A user key stores the slope as given, and an auto key stores the auto parameter that plays
    // it. Linear, constant and TCB keys store nothing, yet the event is still raised.
    if (!plays && IsCubicUser(key)) {
        SetRightSlot(key, derivative);
    } else if (!plays && IsCubicAuto(key)) {
        double d = derivative;
        double autoValue;
        KFCURVE_ComputeRightAutoFromBezierForKey(autoValue, d, this, i);
        SetRightSlot(key, autoValue);
    }
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeySetLeftDerivative(int i, float derivative) { SetLeftDerivative(i, derivative, true); }

void KFCurve::SetLeftDerivative(int i, float derivative, bool unbrokenUserBothSides) {
    const int n = mKeyCount;
    // i may equal the key count: this writes the last key's trailing slot, which has no key after
    // it to compare against.
    if (i <= 0 || i > n) return;
    ResetCandidate();
    // A side that plays the slope already keeps what it holds, and so does the other side.
    if (i < n && KeyGetLeftDerivative(i) == derivative) {
        CallbackAddEvent(KFCURVEEVENT_KEY, i);
        return;
    }
    KFCurveKey* previous = KeyGetPtr(i - 1);
    KFCurveKey* key = i < n ? KeyGetPtr(i) : nullptr;
    auto converted = [&]() {
        double d = derivative;
        double autoValue;
        KFCURVE_ComputeLeftAutoFromBezierForKey(autoValue, d, this, i);
        return autoValue;
    };
    // Matches the reader: a key with the user bit (USER or USER_BREAK) reads the previous key's
    // next-left slot as a raw derivative, while other cubic keys read it as an auto parameter.
    const bool keyCubicUserBit = key && IsCubic(key) && HasModeBits(key, KFCURVE_TANGEANT_USER);
    const unsigned int interpolation = previous->GetInterpolation();
    // A constant or linear previous key has no auto representation, so the slope is stored raw.
    if (interpolation == KFCURVE_INTERPOLATION_CONSTANT || interpolation == KFCURVE_INTERPOLATION_LINEAR) {
        SetNextLeftSlot(previous, derivative);
    } else if (IsCubicAuto(previous)) {
        SetNextLeftSlot(previous, (!key || keyCubicUserBit) ? derivative : converted());
    } else if (IsCubicUser(previous)) {
        SetNextLeftSlot(previous, (!key || !IsCubic(key) || keyCubicUserBit) ? derivative : converted());
    }
    // Only an unbroken user key shares one tangent. Passing false keeps the key's outgoing side,
    // as the info setter and ChangeKeyKinds need.
    if (unbrokenUserBothSides && key && IsCubic(key) && key->GetTangeantMode() == KFCURVE_TANGEANT_USER)
        KeySetRightDerivative(i, derivative);
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeyIncRightDerivative(int i, float delta) {
    if (i < 0 || i >= mKeyCount - 1) return;
    KFCurveKey* key = KeyGetPtr(i);
    // Only a user slot holds a plain derivative that can be shifted. Other keys stay as they are,
    // but the event is still raised.
    if (IsCubicUser(key)) SetRightSlot(key, RightSlot(key) + delta);
    ResetCandidate();
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeyIncLeftDerivative(int i, float delta) {
    if (i <= 0 || i > mKeyCount) return;
    KFCurveKey* previous = KeyGetPtr(i - 1);
    // The incoming tangent lives on key i - 1, so that key must be a cubic user key. i may equal
    // the key count.
    if (IsCubicUser(previous)) SetNextLeftSlot(previous, NextLeftSlot(previous) + delta);
    ResetCandidate();
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeyMultDerivative(int i, float factor) {
    if (i < 0 || i >= mKeyCount) return;
    // Passes when the user bit or the break bit is set, so plain auto and TCB keys keep their
    // tangents. The left side is read after the right side has been written; on an unbroken user
    // key the left setter rewrites the right side too.
    if (!HasModeBits(KeyGetPtr(i), KFCURVE_TANGEANT_USER | KFCURVE_TANGEANT_BREAK_BIT)) return;
    KeySetRightDerivative(i, KeyGetRightDerivative(i) * factor);
    KeySetLeftDerivative(i, KeyGetLeftDerivative(i) * factor);
}

// ---- Auto parameters ---------------------------------------------------

float KFCurve::KeyGetRightAuto(int i) {
    const int n = mKeyCount;
    if (i < 0 || i >= n) return 0.0f;
    const KFCurveKey* key = KeyGetPtr(i);
    // An auto key answers from its slot even as the last key. Any other last key has no outgoing
    // tangent and answers 0.
    if (IsCubicAuto(key)) return RightSlot(key);
    if (i == n - 1) return 0.0f;
    double derivative = KeyGetRightDerivative(i);
    double autoValue;
    KFCURVE_ComputeRightAutoFromBezierForKey(autoValue, derivative, this, i);
    return static_cast<float>(autoValue);
}

float KFCurve::KeyGetLeftAuto(int i) {
    const int n = mKeyCount;
    if (i < 0 || i >= n) return 0.0f;
    if (i == 0) {
        const KFCurveKey* first = KeyGetPtr(0);
        // Key 0 has no incoming side and reports its own right auto parameter when it has one.
        return IsCubicAuto(first) ? RightSlot(first) : 0.0f;
    }
    const KFCurveKey* previous = KeyGetPtr(i - 1);
    switch (previous->GetInterpolation()) {
        case KFCURVE_INTERPOLATION_CONSTANT:
            return 0.0f;
        case KFCURVE_INTERPOLATION_LINEAR:
            return 100.0f;  // the auto parameter of the one-sided left slope
        default:
            break;
    }
    // When key i is cubic auto, the previous key's slot already holds the auto parameter.
    // Otherwise the parameter is derived from the incoming slope.
    if (IsCubicAuto(KeyGetPtr(i))) return NextLeftSlot(previous);
    double derivative = KeyGetLeftDerivative(i);
    double autoValue;
    KFCURVE_ComputeLeftAutoFromBezierForKey(autoValue, derivative, this, i);
    return static_cast<float>(autoValue);
}

void KFCurve::KeySetRightAuto(int i, float autoValue) {
    const int n = mKeyCount;
    if (i < 0 || i >= n) return;
    ResetCandidate();
    KFCurveKey* key = KeyGetPtr(i);
    const bool plays = KeyGetRightAuto(i) == autoValue;
    // An auto key stores the parameter. A user key with a successor stores the slope that the
    // parameter gives. Other keys store nothing.
    if (!plays && IsCubicAuto(key)) {
        SetRightSlot(key, autoValue);
    } else if (!plays && IsCubicUser(key) && i < n - 1) {
        double a = autoValue;
        double derivative;
        KFCURVE_ComputeRightBezierFromAutoForKey(derivative, a, this, i);
        SetRightSlot(key, derivative);
    }
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeySetLeftAuto(int i, float autoValue) {
    const int n = mKeyCount;
    // i = n reaches the trailing slot of the last key.
    if (i < 1 || i > n) return;
    ResetCandidate();
    if (i < n && KeyGetLeftAuto(i) == autoValue) {
        CallbackAddEvent(KFCURVEEVENT_KEY, i);
        return;
    }
    KFCurveKey* previous = KeyGetPtr(i - 1);
    KFCurveKey* key = i < n ? KeyGetPtr(i) : nullptr;
    const unsigned int interpolation = previous->GetInterpolation();
    if (interpolation == KFCURVE_INTERPOLATION_CONSTANT || interpolation == KFCURVE_INTERPOLATION_LINEAR) {
        SetNextLeftSlot(previous, autoValue);
    } else if (IsCubicAuto(previous) || IsCubicUser(previous)) {
        // The slot keeps the raw parameter where the reader takes it raw: with no following key,
        // before a cubic key carrying the auto bit, or from an auto key into a non-cubic key. Any
        // other case stores the converted slope. A TCB previous key stores nothing.
        const bool keepsAuto = !key || (IsCubic(key) && HasModeBits(key, KFCURVE_TANGEANT_AUTO)) ||
                               (IsCubicAuto(previous) && !IsCubic(key));
        if (keepsAuto) {
            SetNextLeftSlot(previous, autoValue);
        } else {
            double a = autoValue;
            double derivative;
            KFCURVE_ComputeLeftBezierFromAutoForKey(derivative, a, this, i);
            SetNextLeftSlot(previous, derivative);
        }
    }
    // An unbroken user key shares one tangent, so the same parameter is applied to its right side.
    if (key && IsCubic(key) && key->GetTangeantMode() == KFCURVE_TANGEANT_USER) KeySetRightAuto(i, autoValue);
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

// ---- Tangent bundles ---------------------------------------------------

KFCurveTangeantInfo KFCurve::KeyGetLeftDerivativeInfo(int i) {
    // A side that holds no weight or velocity reports 1/3 or 0 with its flag false, as HolderSlot
    // supplies.
    KFCurveTangeantInfo info;
    info.mDerivative = KeyGetLeftDerivative(i);
    info.mWeight = KeyGetLeftTangeantWeight(i);
    info.mWeighted = KeyIsLeftTangeantWeighted(i);
    info.mVelocity = KeyGetLeftTangeantVelocity(i);
    info.mHasVelocity = KeyIsLeftTangeantVelocity(i);
    info.mAuto = KeyGetLeftAuto(i);
    return info;
}

KFCurveTangeantInfo KFCurve::KeyGetRightDerivativeInfo(int i) {
    KFCurveTangeantInfo info;
    info.mDerivative = KeyGetRightDerivative(i);
    info.mWeight = KeyGetRightTangeantWeight(i);
    info.mWeighted = KeyIsRightTangeantWeighted(i);
    info.mVelocity = KeyGetRightTangeantVelocity(i);
    info.mHasVelocity = KeyIsRightTangeantVelocity(i);
    info.mAuto = KeyGetRightAuto(i);
    return info;
}

void KFCurve::KeySetLeftDerivativeInfo(int i, const KFCurveTangeantInfo& info) {
    // Unlike the single-value setters, this stops at the last key: i equal to the count has no key
    // to take the bundle.
    if (i < 1 || i >= mKeyCount) return;
    KeySetLeftTangeantWeight(i, info.mWeight);
    KeySetLeftTangeantWeightedMode(i, info.mWeighted);
    KeySetLeftTangeantVelocity(i, info.mVelocity);
    KeySetLeftTangeantVelocityMode(i, info.mHasVelocity);
    const KFCurveKey* previous = KeyGetPtr(i - 1);
    const KFCurveKey* key = KeyGetPtr(i);
    // Follows the reader's choice: a cubic key's own auto bit decides. For a non-cubic key, the
    // previous key's auto bit decides.
    const bool holdsAuto = IsCubic(key) ? HasModeBits(key, KFCURVE_TANGEANT_AUTO)
                                        : IsCubic(previous) && HasModeBits(previous, KFCURVE_TANGEANT_AUTO);
    // Only the incoming side: the key's outgoing side stays as it holds it, an unbroken user key's too.
    if (holdsAuto)
        KeySetLeftAuto(i, info.mAuto);
    else
        SetLeftDerivative(i, info.mDerivative, false);
}

void KFCurve::KeySetRightDerivativeInfo(int i, const KFCurveTangeantInfo& info) {
    const int n = mKeyCount;
    if (i < 0 || i >= n) return;
    KFCurveKey* key = KeyGetPtr(i);
    const bool holdsAuto = IsCubic(key) && HasModeBits(key, KFCURVE_TANGEANT_AUTO);
    // The last key has no outgoing segment, so no weight or velocity is stored. An auto key keeps
    // only the parameter that KeyGetRightAuto reads back from its slot.
    if (i == n - 1) {
        if (holdsAuto) SetRightSlot(key, info.mAuto);
        return;
    }
    KeySetRightTangeantWeight(i, info.mWeight);
    KeySetRightTangeantWeightedMode(i, info.mWeighted);
    KeySetRightTangeantVelocity(i, info.mVelocity);
    KeySetRightTangeantVelocityMode(i, info.mHasVelocity);
    if (holdsAuto)
        KeySetRightAuto(i, info.mAuto);
    else
        KeySetRightDerivative(i, info.mDerivative);
}

// ---- Weights and velocities --------------------------------------------

bool KFCurve::KeyIsLeftTangeantWeighted(int i) const {
    return HolderHas(IncomingHolder(*this, i), KFCURVE_WEIGHTED_NEXT_LEFT);
}

bool KFCurve::KeyIsRightTangeantWeighted(int i) const {
    return HolderHas(OutgoingHolder(*this, i), KFCURVE_WEIGHTED_RIGHT);
}

float KFCurve::KeyGetLeftTangeantWeight(int i) const {
    return HolderSlot(IncomingHolder(*this, i), KFCURVE_WEIGHTED_NEXT_LEFT, KFCURVEKEY_NEXT_LEFT_WEIGHT,
                      KFCURVE_DEFAULT_WEIGHT);
}

float KFCurve::KeyGetRightTangeantWeight(int i) const {
    return HolderSlot(OutgoingHolder(*this, i), KFCURVE_WEIGHTED_RIGHT, KFCURVEKEY_RIGHT_WEIGHT,
                      KFCURVE_DEFAULT_WEIGHT);
}

void KFCurve::KeySetLeftTangeantWeight(int i, float weight) {
    if (i < 1 || i > mKeyCount) return;
    // The weight is encoded into key i - 1, which also turns its weighted bit on. The event is
    // raised even when the holder refuses.
    StoreOnHolder(KeyGetPtr(i - 1), KFCURVE_WEIGHTED_NEXT_LEFT, KFCURVEKEY_NEXT_LEFT_WEIGHT, weight);
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeySetRightTangeantWeight(int i, float weight) {
    if (i < 0 || i >= mKeyCount - 1) return;
    StoreOnHolder(KeyGetPtr(i), KFCURVE_WEIGHTED_RIGHT, KFCURVEKEY_RIGHT_WEIGHT, weight);
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeySetLeftTangeantWeightedMode(int i, bool weighted) {
    if (i < 1 || i > mKeyCount) return;
    // Unlike the value setters, an event is raised only when the holder accepts the bit.
    if (FlagHolder(KeyGetPtr(i - 1), KFCURVE_WEIGHTED_NEXT_LEFT, weighted)) CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeySetRightTangeantWeightedMode(int i, bool weighted) {
    if (i < 0 || i >= mKeyCount - 1) return;
    if (FlagHolder(KeyGetPtr(i), KFCURVE_WEIGHTED_RIGHT, weighted)) CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

bool KFCurve::KeyIsLeftTangeantVelocity(int i) const {
    return HolderHas(IncomingHolder(*this, i), KFCURVE_VELOCITY_NEXT_LEFT);
}

bool KFCurve::KeyIsRightTangeantVelocity(int i) const {
    return HolderHas(OutgoingHolder(*this, i), KFCURVE_VELOCITY_RIGHT);
}

float KFCurve::KeyGetLeftTangeantVelocity(int i) const {
    return HolderSlot(IncomingHolder(*this, i), KFCURVE_VELOCITY_NEXT_LEFT, KFCURVEKEY_NEXT_LEFT_VELOCITY, 0.0f);
}

float KFCurve::KeyGetRightTangeantVelocity(int i) const {
    return HolderSlot(OutgoingHolder(*this, i), KFCURVE_VELOCITY_RIGHT, KFCURVEKEY_RIGHT_VELOCITY, 0.0f);
}

void KFCurve::KeySetLeftTangeantVelocity(int i, float velocity) {
    if (i < 1 || i > mKeyCount) return;
    StoreOnHolder(KeyGetPtr(i - 1), KFCURVE_VELOCITY_NEXT_LEFT, KFCURVEKEY_NEXT_LEFT_VELOCITY, velocity);
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeySetRightTangeantVelocity(int i, float velocity) {
    if (i < 0 || i >= mKeyCount - 1) return;
    StoreOnHolder(KeyGetPtr(i), KFCURVE_VELOCITY_RIGHT, KFCURVEKEY_RIGHT_VELOCITY, velocity);
    CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeySetLeftTangeantVelocityMode(int i, bool hasVelocity) {
    if (i < 1 || i > mKeyCount) return;
    if (FlagHolder(KeyGetPtr(i - 1), KFCURVE_VELOCITY_NEXT_LEFT, hasVelocity)) CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

void KFCurve::KeySetRightTangeantVelocityMode(int i, bool hasVelocity) {
    if (i < 0 || i >= mKeyCount - 1) return;
    if (FlagHolder(KeyGetPtr(i), KFCURVE_VELOCITY_RIGHT, hasVelocity)) CallbackAddEvent(KFCURVEEVENT_KEY, i);
}

// ---- Bezier handles ----------------------------------------------------

float KFCurve::KeyGetRightBezierTangeant(int i) {
    const int n = mKeyCount;
    if (n == 0 || i < 0) return 0.0f;
    // From the last key onward, the handle is the last key's value. An empty curve gives 0.
    if (n == 1 || i >= n - 1) return KeyGetPtr(n - 1)->GetValue();
    const KFCurveKey* key = KeyGetPtr(i);
    const unsigned int interpolation = key->GetInterpolation();
    if (interpolation != KFCURVE_INTERPOLATION_LINEAR && interpolation != KFCURVE_INTERPOLATION_CUBIC)
        return key->GetValue();
    const double dt = (KeyTime(i + 1) - KeyTime(i)).GetSecondDouble();
    // The handle lies a third of the segment ahead. Value 2, derivative 3 and a 1 s segment give 2
    // + 3 × 1 / 3 = 3.
    return static_cast<float>(key->GetValue() + KeyGetRightDerivative(i) * dt / 3.0);
}

float KFCurve::KeyGetLeftBezierTangeant(int i) {
    const int n = mKeyCount;
    if (n == 0 || i < 0 || i >= n) return 0.0f;
    if (n == 1 || i == 0) return KeyGetPtr(0)->GetValue();
    const KFCurveKey* key = KeyGetPtr(i);
    const unsigned int interpolation = KeyGetPtr(i - 1)->GetInterpolation();
    if (interpolation != KFCURVE_INTERPOLATION_LINEAR && interpolation != KFCURVE_INTERPOLATION_CUBIC)
        return key->GetValue();
    const double dt = (KeyTime(i) - KeyTime(i - 1)).GetSecondDouble();
    // The handle lies a third of the incoming segment back, so the derivative is subtracted from
    // the key's value.
    return static_cast<float>(key->GetValue() - KeyGetLeftDerivative(i) * dt / 3.0);
}

void KFCurve::KeySetRightBezierTangeant(int i, float value) {
    if (i < 0 || i >= mKeyCount - 1) return;
    const double dt = (KeyTime(i + 1) - KeyTime(i)).GetSecondDouble();
    if (dt == 0.0) return;
    // This inverts the handle formula: handle 3, value 2 and a 1 s segment give 3 × (3 − 2) / 1 =
    // 3, which reproduces the derivative above.
    KeySetRightDerivative(i, static_cast<float>(3.0 * (value - KeyGetPtr(i)->GetValue()) / dt));
}

void KFCurve::KeySetLeftBezierTangeant(int i, float value) {
    if (i <= 0 || i >= mKeyCount) return;
    const double dt = (KeyTime(i) - KeyTime(i - 1)).GetSecondDouble();
    if (dt == 0.0) return;
    KeySetLeftDerivative(i, static_cast<float>(3.0 * (KeyGetPtr(i)->GetValue() - value) / dt));
}

// ---- Curve-wide tangent changes ----------------------------------------

// Every derivative around the keys that change is read before any of them
// changes: key k's kind decides how the slot on key k - 1 that holds its
// incoming tangent reads, so a key changed first would misread its neighbour's.
void KFCurve::ChangeKeyKinds(bool selectedOnly, bool interpolation, unsigned int value) {
    ResetCandidate();
    const int n = mKeyCount;
    struct Saved {
        int index;
        bool changes;
        float left;
        float right;
    };
    std::vector<Saved> saved;
    for (int k = 0; k < n; ++k) {
        const KFCurveKey* key = KeyGetPtr(k);
        // Only keys that differ from the target kind change; with selectedOnly, only selected
        // ones.
        bool changes = !selectedOnly || key->GetSelected();
        if (interpolation)
            changes = changes && key->GetInterpolation() != value;
        else  // on a constant key the auto bit is the hold-next bit: its mode is left alone
            changes = changes && !IsConstant(key) && key->GetTangeantMode() != value;
        // The key after a changed key is saved too, because its incoming tangent sits in the
        // changed key's slot, which gets cleared.
        const bool afterChange = !saved.empty() && saved.back().index == k - 1 && saved.back().changes;
        if (!changes && !afterChange) continue;
        // A side with no neighbour saves 0; the restoring setters ignore it for the last key's
        // right side.
        saved.push_back({k, changes, k > 0 ? KeyGetLeftDerivative(k) : 0.0f, k + 1 < n ? KeyGetRightDerivative(k) : 0.0f});
    }
    for (const Saved& s : saved) {
        if (!s.changes) continue;
        KFCurveKey* key = KeyGetPtr(s.index);
        // The old slots hold the old kind's form (auto parameter or derivative), so they are
        // cleared before the kind changes and refilled from the saved slopes.
        key->SetDataDouble(KFCURVEKEY_RIGHT_DERIVATIVE, 0.0f);
        key->SetDataDouble(KFCURVEKEY_NEXT_LEFT_DERIVATIVE, 0.0f);
        if (interpolation)
            key->SetInterpolation(value);
        else
            key->SetTangeantMode(value);
        key->SetTangeantVisibility(0);
        // The following key's visibility is cleared too, since its incoming handle depended on
        // this key.
        if (s.index + 1 < n) KeyGetPtr(s.index + 1)->SetTangeantVisibility(0);
    }
    // A changed key that becomes an unbroken user key takes its incoming
    // tangent on both sides; every other key keeps its own right tangent.
    for (const Saved& s : saved) {
        const KFCurveKey* key = KeyGetPtr(s.index);
        const bool joined =
            s.changes && s.index > 0 && IsCubic(key) && key->GetTangeantMode() == KFCURVE_TANGEANT_USER;
        // Restoring goes through the setters, which store each slope in the form the new kind
        // reads. Passing false to the left setter keeps the right tangent just restored.
        KeySetRightDerivative(s.index, joined ? s.left : s.right);
        if (s.index > 0) SetLeftDerivative(s.index, s.left, false);
        CallbackAddEvent(KFCURVEEVENT_KEY, s.index);
    }
}

void KFCurve::KeyTangeantSetInterpolation(bool selectedOnly, unsigned int interpolation) {
    ChangeKeyKinds(selectedOnly, true, interpolation);
}

void KFCurve::KeyTangeantSetMode(bool selectedOnly, unsigned int tangentMode) {
    ChangeKeyKinds(selectedOnly, false, tangentMode);
}

void KFCurve::KeyTangeantHide() {
    for (int i = 0; i < mKeyCount; ++i) {
        KFCurveKey* key = KeyGetPtr(i);
        if (key->GetTangeantVisibility() != 0) key->SetTangeantVisibility(0);
    }
    // -1 names no particular key, and once added it stays the start of the event's span.
    CallbackAddEvent(KFCURVEEVENT_SELECTION, -1);
}

}  // namespace zeqsdk_400
