#ifndef ZEQ_PLUGIN_ZEQTULOLENSCURVE_H
#define ZEQ_PLUGIN_ZEQTULOLENSCURVE_H

// A camera's keyed lens both ways: the host keys its focal length, a Zeq file its field of view.
// The export and the import turn one curve into the other by this one function, so that a trip
// each way plays the lens the other side played.

#include <cstddef>

#include "plugin/zeqmodifier.h"

namespace zeqsdk_400 {
class KFCurve;
}  // namespace zeqsdk_400

// How closely, in degrees of field of view, a curve turned plays the other at every time.
constexpr double kZeqTuloLensToleranceDegrees = 1e-4;

// What a turn made: the keys it added between the source's, and the farthest (degrees of field
// of view) a stretch plays from the source where no key within a microsecond brings it within the
// tolerance, which only a jump of the angle needs (a focal length passing 0); 0 where it held.
struct ZeqTuloLensNotes {
    std::size_t mAdded = 0;
    double mWorstDegrees = 0;
};

// Replaces out's keys and default value by the source's turned through the aperture (its size,
// squeeze and mode as the modifiers take them): a focal-length curve (millimetres) into the field
// of view (degrees) with toFieldOfView, else a field-of-view curve into the focal length. Every key
// of the source gives a key at its time: a hold holds the turned value (in its constant mode);
// any other key is a cubic whose slopes are the source's on each side times the turn's slope
// there. The turn is no straight line, so between keys each stretch is checked against the source
// and halved by a key where it strays by more than the tolerance. Out's other settings stay.
ZeqTuloLensNotes ZeqTuloTurnLensCurve(zeqsdk_400::KFCurve& source, const ZeqCameraAperture& aperture,
                                      bool toFieldOfView, zeqsdk_400::KFCurve& out);

#endif
