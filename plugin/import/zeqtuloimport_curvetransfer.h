#ifndef ZEQ_PLUGIN_IMPORT_ZEQTULOIMPORT_CURVETRANSFER_H
#define ZEQ_PLUGIN_IMPORT_ZEQTULOIMPORT_CURVETRANSFER_H

#include "base/ktime.h"

namespace zeqsdk_400 {
class KFCurve;
}  // namespace zeqsdk_400

class TPlug;

// Free services of the curve transfer (zeqtuloimport_curvetransfer.cpp).

// True when any key of the curve has a weighted left or right tangent.
bool HasWeightedTangent(zeqsdk_400::KFCurve& curve);
// With driven keys protected (user parameter kProtectDrivenKeys), whether the host names drivers
// for the plug; always false otherwise.
bool IsDriven(TPlug& plug);
// Whether the curve plays past its keys (before the first or after the last) other than holding
// the end key's value, as its extrapolation says: what the host, which holds there, does not play.
bool ZeqTuloPlaysPastItsKeys(zeqsdk_400::KFCurve& curve);
// One over the import sampling rate, on the first tick at or after its seconds; a rate that gives no
// period (not positive, or under a tick) counts as 30 per second.
zeqsdk_400::KTime ZeqTuloImportSamplingPeriod();
// The grid point (a whole number of periods) at or before first, whatever its sign.
zeqsdk_400::KTime ZeqTuloImportGridStart(zeqsdk_400::KTime first, zeqsdk_400::KTime period);
// How many samples start, start + period, ... stay below last + period; -1 when they would be more
// than kZeqTuloImportMaxSamples (a span no host curve should take) or run past the time line.
constexpr long long kZeqTuloImportMaxSamples = 10000000;
long long ZeqTuloImportSampleCount(zeqsdk_400::KTime start, zeqsdk_400::KTime last, zeqsdk_400::KTime period);

#endif
