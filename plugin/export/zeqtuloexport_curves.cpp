// Animation curves of the host converted into Zeq curves: the driver's entry points into the curve
// conversion, with the user options read at each call.
#include "plugin/export/zeqtulocurveconversion.h"
#include "plugin/export/zeqtuloexport.h"

using namespace zeqsdk_400;

// The options of the moment, with the export's log for what the conversion says.
ZeqTuloCurveOptions ZeqTuloExport::CurveOptions() const {
    ZeqTuloCurveOptions options = ZeqTuloCurveOptions::FromUserParams();
    options.mLog = mLog.get();
    return options;
}

void ZeqTuloExport::SetFCurve(TFnAnimCurve& hostCurve, KFCurve& curve, double factor) {
    ZeqTuloSetFCurve(hostCurve, curve, factor, CurveOptions());
}

void ZeqTuloExport::ConvertTuloCurve(const TFnTransform& transform, KFCurveNode& curveNode) {
    ZeqTuloConvertTransformCurves(transform, curveNode, CurveOptions());
}
