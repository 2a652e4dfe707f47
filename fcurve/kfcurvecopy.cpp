// Whole-curve operations: selection flag, copies, deletion of key ranges and
// spans, replacement of a span by another curve's keys, and the consistency
// check of the key block table.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "fcurve/kfcurve.h"

namespace zeqsdk_400 {

namespace {

// Key lookup, copying, deletion and span replacement for a curve whose keys sit in time order in a
// table of fixed-size blocks. KeyCountBefore is the binary search beneath them: with OneTickAfter
// it turns an inclusive stop time into an exclusive index bound. Delete, Copy and ReplaceWith all
// select keys that way. ReplaceWith reads the slopes and values around a span before deleting its
// keys, then adds the source's keys through a per-key hook, which the Euler and quaternion
// variants use to shift, mirror or scale values. Edits run inside
// BeginInternalBatch/EndInternalBatch and report KFCURVEEVENT_KEY, and CheckCurve tests the block
// table against mKeyCount and mLastAllocatedBlock.
bool JoinsBySlope(const KFCurveKey* key) {
    return key->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC &&
           (key->GetTangeantMode() & (KFCURVE_TANGEANT_USER | KFCURVE_TANGEANT_AUTO)) != 0;
}

// The extreme times come back unchanged, so stepping past them never wraps round.
KTime OneTickBefore(KTime t) { return t.Get() == LLONG_MIN ? t : KTime(t.Get() - 1); }
KTime OneTickAfter(KTime t) { return t == KTime::Infinite() ? t : KTime(t.Get() + 1); }

}  // namespace

// Lower bound over keys sorted by time: the index of the first key not earlier than time. With
// keys at 10, 20 and 30, time 20 gives 1, time 25 gives 2 and time 40 gives 3.
int KFCurve::KeyCountBefore(KTime time) const {
    int low = 0;
    int high = mKeyCount;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (KeyTime(middle) < time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Matches only a key exactly at time; otherwise -1.
int KFCurve::KeyIndexAt(KTime time) const {
    const int i = KeyCountBefore(time);
    return i < mKeyCount && KeyTime(i) == time ? i : -1;
}

void KFCurve::SetSelected(bool selected) {
    mSelected = selected;
    CallbackAddEvent(KFCURVEEVENT_SELECTION, -1);
}

// ---- Copies ----------------------------------------------------------------

void KFCurve::CopyFrom(KFCurve& source, bool withKeys) {
    // A copy onto itself changes nothing, but it still bumps mUpdateId and sends the key event.
    if (&source != this) {
        // Without keys, this curve's own keys are cleared; with keys they are overwritten block by
        // block below.
        if (!withKeys) KeyClear();
        mValue = source.mValue;
        if (withKeys) {
            const bool opened = BeginInternalBatch();
            // Keys are overwritten block by block, not cleared first.
            InitBuffers(source.mKeyCount);
            // The copied count is capped at the blocks InitBuffers left allocated, and each pass
            // copies at most one block.
            const int reserved = (mLastAllocatedBlock + 1) * kKeysPerBlock;
            const int count = std::min(source.mKeyCount, reserved);
            for (int first = 0; first < count; first += kKeysPerBlock) {
                const int keys = std::min(kKeysPerBlock, count - first);
                std::memcpy(mBlocks[first >> kBlockShift], source.mBlocks[first >> kBlockShift],
                            static_cast<std::size_t>(keys) * sizeof(KFCurveKey));
            }
            mKeyCount = count;
            EndInternalBatch(opened);
        }
        std::memcpy(mColor, source.mColor, sizeof mColor);
        mSelected = source.mSelected;
        mWasData = source.mWasData;
        mCandidateTime = source.mCandidateTime;
        mCandidateValue = source.mCandidateValue;
        mPreExtrapolation = source.mPreExtrapolation;
        mPreExtrapolationCount = source.mPreExtrapolationCount;
        mPostExtrapolation = source.mPostExtrapolation;
        mPostExtrapolationCount = source.mPostExtrapolationCount;
    }
    ++mUpdateId;
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
}

KFCurve* KFCurve::Copy(KTime start, KTime stop) {
    KFCurve* copy = KFCurveCreate();
    // Only a copy over the whole time line takes colour, selection and extrapolation; a span copy
    // below takes only keys, value, candidate and update id.
    if (start <= KTime::MinusInfinite() && stop >= KTime::Infinite()) {
        copy->CopyFrom(*this, true);
        return copy;
    }
    if (start <= stop) {
        const int first = KeyCountBefore(start);
        // Keys in [start, stop], both ends included: with keys at 10, 20 and 30, start 10 and stop
        // 20 give first 0 and end 2.
        const int end = stop == KTime::Infinite() ? mKeyCount : KeyCountBefore(OneTickAfter(stop));
        const int count = end - first;
        // If InitBuffers fails, the copy stays without keys.
        if (count > 0 && copy->InitBuffers(count)) {
            for (int k = 0; k < count; ++k) *copy->KeyGetPtr(k) = *KeyGetPtr(first + k);
            copy->mKeyCount = count;
        }
    }
    copy->mValue = mValue;
    copy->mWasData = mWasData;
    copy->mCandidateTime = mCandidateTime;
    copy->mCandidateValue = mCandidateValue;
    copy->mUpdateId = mUpdateId;
    return copy;
}

// ---- Deletion --------------------------------------------------------------

void KFCurve::RemoveKeyRange(int first, int last) {
    // Shifts the keys after last down over the inclusive range and releases the emptied blocks;
    // the caller keeps 0 <= first <= last < mKeyCount.
    const int removed = last - first + 1;
    for (int k = last + 1; k < mKeyCount; ++k) *KeyGetPtr(k - removed) = *KeyGetPtr(k);
    mKeyCount -= removed;
    ReleaseBlocksAfterCount();
}

bool KFCurve::Delete(int first, int last) {
    const int n = mKeyCount;
    if (n == 0) return false;
    ResetCandidate();
    // Read before any removal, so an emptied curve can keep the former first key's value.
    const float firstValue = KeyGetPtr(0)->GetValue();
    first = std::max(first, 0);
    last = std::min(last, n - 1);
    // Indices are clamped first, so (-3, 0) removes key 0. When first > last nothing goes, yet the
    // candidate is reset and true is returned.
    if (first == last) {
        KeyRemove(first);
    } else if (first == 0 && last == n - 1) {
        KeyClear();
    } else if (first < last) {
        // The key after the range keeps its incoming tangent.
        const KFCurveTangeantInfo info =
            last + 1 < n ? KFCURVE_ToSetAgain(KeyGetLeftDerivativeInfo(last + 1)) : KFCurveTangeantInfo{};
        RemoveKeyRange(first, last);
        KeySetLeftDerivativeInfo(first, info);
        CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    }
    if (mKeyCount == 0) mValue = firstValue;
    return true;
}

bool KFCurve::Delete(KTime start, KTime stop) {
    if (mKeyCount == 0) return false;
    // Keys exactly at start or stop stay.
    const int first = start == KTime::Infinite() ? mKeyCount : KeyCountBefore(OneTickAfter(start));
    const int last = KeyCountBefore(stop) - 1;
    return Delete(first, last);
}

// ---- Replacement -----------------------------------------------------------

template <class KeyHook>
void KFCurve::ReplaceWith(KFCurve* source, KTime start, KTime stop, bool exactSpan, bool keyStartEnd, KeyHook hook,
                          int* lastAdded) {
    if (lastAdded) *lastAdded = -1;
    if (!source) return;
    // Replacing a span by this curve's own keys reads them from a copy.
    std::unique_ptr<KFCurve, void (*)(KFCurve*)> ownCopy(nullptr, [](KFCurve* c) { c->Destroy(); });
    // The copy is destroyed by the unique_ptr's deleter when the function returns.
    if (source == this) {
        ownCopy.reset(Copy());
        source = ownCopy.get();
    }
    const bool opened = BeginInternalBatch();
    const int sourceCount = source->mKeyCount;
    if (sourceCount > 0) {
        // Open ends snap to the source's first and last keys.
        if (start <= KTime::MinusInfinite()) start = source->KeyTime(0);
        if (stop == KTime::Infinite()) stop = source->KeyTime(sourceCount - 1);
        // Without exactSpan the span shrinks to the source keys inside it; if none lie inside, it
        // stays as given.
        if (!exactSpan) {
            const int i0 = source->KeyCountBefore(start);
            const int i1 = source->KeyCountBefore(OneTickAfter(stop)) - 1;
            if (i0 <= i1) {
                start = source->KeyTime(i0);
                stop = source->KeyTime(i1);
            }
        }
    }
    if (start <= stop) {
        // Taken before any key goes, since deletion reshapes the curve at the span's edges.
        const float leftSlope = EvaluateLeftDerivative(start);
        const float rightSlope = EvaluateRightDerivative(stop);
        // The values just outside the span that a keyless source keeps, taken
        // before the span's keys go, which reshapes the segments around it.
        const bool openStart = start <= KTime::MinusInfinite();
        const bool openStop = stop == KTime::Infinite();
        const bool keepEnds = sourceCount == 0 && keyStartEnd;
        const float valueBefore = keepEnds && !openStart ? Evaluate(OneTickBefore(start)) : 0.0f;
        const float valueAfter = keepEnds && !openStop ? Evaluate(OneTickAfter(stop)) : 0.0f;
        // The keys of [start, stop], both ends included, go.
        if (mKeyCount > 0) {
            const int first = KeyCountBefore(start);
            // Inclusive deletion, unlike Delete(KTime, KTime), which keeps keys exactly at start
            // and stop.
            const int last = (stop == KTime::Infinite() ? mKeyCount : KeyCountBefore(OneTickAfter(stop))) - 1;
            if (first <= last) Delete(first, last);
        }
        if (sourceCount > 0) {
            CandidateClear();
            int added = -1;
            const int from = source->KeyCountBefore(start);
            // Source keys come in time order, so added ends as the index of the last one this
            // curve accepted.
            for (int k = from; k < sourceCount && source->KeyTime(k) <= stop; ++k) {
                KFCurveKey key = *source->KeyGetPtr(k);
                hook(key);
                const int index = KeyAdd(key.GetTime(), key);
                if (index >= 0) added = index;
            }
            // The new keys join the kept ones with the curve's former slopes; the first still leaves
            // as the source has it.
            if (start > KTime::MinusInfinite() && mKeyCount > 0) {
                const int j = KeyCountBefore(start);
                // j is the first key at or after start. Its incoming slope is set only if it lies
                // in the span and is cubic with user or auto tangents.
                if (j < mKeyCount && KeyTime(j) <= stop && JoinsBySlope(KeyGetPtr(j)))
                    SetLeftDerivative(j, leftSlope, false);
            }
            if (stop < KTime::Infinite() && added >= 0 && JoinsBySlope(KeyGetPtr(added)))
                KeySetRightDerivative(added, rightSlope);
            if (lastAdded) *lastAdded = added;
        } else if (keepEnds) {
            // The curve keeps its value just outside the span and takes the
            // source's (flat) default value at the span's ends.
            auto keyAt = [this](KTime t, float value) {
                CandidateSet(t, value);
                CandidateKey(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, false, true,
                             KTime::Infinite(), 0.0);
            };
            // Keys one tick outside hold the former values, and the span's ends take the source's
            // default value. The slopes below are skipped when start equals stop, since both ends
            // are then one key.
            if (!openStart) keyAt(OneTickBefore(start), valueBefore);
            if (!openStop) keyAt(OneTickAfter(stop), valueAfter);
            if (!openStart) keyAt(start, source->mValue);
            if (!openStop) keyAt(stop, source->mValue);
            const int atStart = openStart ? -1 : KeyIndexAt(start);
            const int atStop = openStop ? -1 : KeyIndexAt(stop);
            if (atStart >= 0 && atStart != atStop)
                KeySetRightDerivative(atStart, source->EvaluateRightDerivative(start));
            if (atStop >= 0 && atStart != atStop) KeySetLeftDerivative(atStop, source->EvaluateLeftDerivative(stop));
        }
    }
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    EndInternalBatch(opened);
}

void KFCurve::Replace(KFCurve* source, KTime start, KTime stop, bool exactSpan, bool keyStartEnd) {
    ReplaceWith(
        source, start, stop, exactSpan, keyStartEnd, [](KFCurveKey&) {}, nullptr);
}

void KFCurve::ReplaceForEulerXYZ(KFCurve* source, KTime start, KTime stop, float offset, float mirrorValue,
                                 bool exactSpan, bool keyStartEnd, bool offsetFollowing, bool mirrorFollowing) {
    // Offsets below 1e-7 in size count as none.
    const bool shifts = std::fabs(offset) > 1e-7f;
    int lastAdded = -1;
    ReplaceWith(
        source, start, stop, exactSpan, keyStartEnd,
        [shifts, offset](KFCurveKey& key) {
            if (shifts) key.IncValue(offset);
        },
        &lastAdded);
    // Following keys move only for a real offset with offsetFollowing, or with mirrorFollowing;
    // the offset wins when both apply.
    if ((!offsetFollowing || !shifts) && !mirrorFollowing) return;
    // The keys after the replaced ones follow, so that they stay continuous.
    const int from =
        lastAdded >= 0 ? lastAdded + 1 : (stop == KTime::Infinite() ? mKeyCount : KeyCountBefore(OneTickAfter(stop)));
    if (from >= mKeyCount) return;
    const bool opened = BeginInternalBatch();
    for (int k = from; k < mKeyCount; ++k) {
        KFCurveKey* key = KeyGetPtr(k);
        if (offsetFollowing && shifts) {
            key->IncValue(offset);
        } else {
            // Mirroring maps a value v to mirrorValue - v and negates its tangents: with
            // mirrorValue 180, value 30 becomes 150.
            key->SetValue(mirrorValue - key->GetValue());
            key->MultTangeant(-1.0f);
        }
    }
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    EndInternalBatch(opened);
}

void KFCurve::ReplaceForQuaternion(KFCurve* source, KTime start, KTime stop, float scale, float offset, bool exactSpan,
                                   bool keyStartEnd) {
    ReplaceWith(
        source, start, stop, exactSpan, keyStartEnd,
        [scale, offset](KFCurveKey& key) {
            // Value v becomes v * scale + offset, while tangents are only scaled: with scale 2 and
            // offset 1, a value of 3 becomes 7.
            key.MultValue(scale);
            key.MultTangeant(scale);
            key.IncValue(offset);
        },
        nullptr);
}

// ---- Consistency -------------------------------------------------------------

bool KFCurve::CheckCurve() const {
    // With no table the curve must be empty and mark no block as allocated.
    if (!mBlocks) return mLastAllocatedBlock == -1 && mKeyCount == 0;
    if (mLastAllocatedBlock == -1) return false;
    const int tableBlocks = mCapacity / kKeysPerBlock;
    // needed is the highest block that must exist: the larger of the last key's block and the last
    // allocated block. Every block up to it must be present, and every block after it must be
    // null.
    const int needed = std::max(mKeyCount > 0 ? (mKeyCount - 1) / kKeysPerBlock : 0, mLastAllocatedBlock);
    if (needed >= tableBlocks) return false;
    for (int b = 0; b <= needed; ++b)
        if (!mBlocks[b]) return false;
    for (int b = needed + 1; b < tableBlocks; ++b)
        if (mBlocks[b]) return false;
    return true;
}

}  // namespace zeqsdk_400
