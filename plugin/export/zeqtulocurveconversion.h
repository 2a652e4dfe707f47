#ifndef ZEQ_PLUGIN_EXPORT_ZEQTULOCURVECONVERSION_H
#define ZEQ_PLUGIN_EXPORT_ZEQTULOCURVECONVERSION_H

#include <string>

#include "tfnanimcurve.h"
#include "tfntransform.h"

namespace zeqsdk_400 {
class ZeqLogFile;
class KFCurve;
class KFCurveNode;
}  // namespace zeqsdk_400

// What the export's curve conversion takes from the user options.
struct ZeqTuloCurveOptions {
    // Run the constant key reducer (first and last keys kept) on each converted curve.
    bool mApplyConstantKeyReducer = true;
    // The export's log, where what a curve could not keep is said; none when null.
    zeqsdk_400::ZeqLogFile* mLog = nullptr;

    // Entry ZeqTuloUserParams::kExportApplyCstKeyRed of the plug-in's user parameters.
    static ZeqTuloCurveOptions FromUserParams();
};

// A warning of the export: in the log ("ZEQ Export Warning: <text>") and where the user sees the
// command's warnings ("ZEQExport: <text>").
void SayExportWarning(zeqsdk_400::ZeqLogFile* log, const std::string& text);

// Host animation curves into Zeq curves. The host gives tangents in its UI units (time and the
// curve's value kind); they are converted to value per second first, so the Zeq slopes do not
// depend on the user's unit settings.

// Replaces the curve's keys by the host curve's, values and slopes times scale: key for key, each
// segment the host plays one Zeq segment, every key on the first tick the host plays it from. Keys
// no Zeq time holds and weights no Zeq weight holds are said in the options' log and as the
// command's warnings. A host curve without keys leaves the curve as it was.
void ZeqTuloSetFCurve(const TFnAnimCurve& host, zeqsdk_400::KFCurve& curve, double scale,
                      const ZeqTuloCurveOptions& options);
// The nine translation, scaling and rotation channels (rotation in degrees) of a take's curve
// node; a channel whose plug, curve or curve node is missing is left alone.
void ZeqTuloConvertTransformCurves(const TFnTransform& transform, zeqsdk_400::KFCurveNode& node,
                                   const ZeqTuloCurveOptions& options);

#endif
