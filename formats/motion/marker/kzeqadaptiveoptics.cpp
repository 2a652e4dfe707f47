/*
 * Builds the importer and exporter for AOA files or, with mcd, MCD files. Both hand the file work
 * to KZeqFileAdaptiveOptics and differ only in title and prefix or format name. The reader turns
 * on optical-segment import, reads exact zeros as occluded and holds occluded points at their last
 * valid position. The writer turns off export from global positions and refuses a take of no frame
 * before the base's own checks run.
 */
#include "formats/motion/marker/kzeqadaptiveoptics.h"

#include "formats/motion/marker/kzeqfileadaptiveoptics.h"
#include "io/kstreamoptionsmotion.h"

namespace zeqsdk_400 {

KZeqReaderAdaptiveOptics::KZeqReaderAdaptiveOptics(KZeqSdkManager& manager, bool mcd) : KZeqReaderMotionBase(manager) {
    mTitle = mcd ? "Superfluo MCD File Importer" : "Adaptive Optics AOA File Importer";
    mPrefix = mcd ? "MCD" : "AOA";
}

IZeqFileMotionBase* KZeqReaderAdaptiveOptics::CreateFileObject(const char* fileName) {
    return ZeqOpenMotionFile<KZeqFileAdaptiveOptics>(fileName, "r");
}

void KZeqReaderAdaptiveOptics::SetReadOptions(KStreamOptionsMotion* options) {
    options->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eImportExactZeroAsOccluded, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOn);
}

KZeqWriterAdaptiveOptics::KZeqWriterAdaptiveOptics(KZeqSdkManager& manager, bool mcd)
    : KZeqWriterMotionBase(manager) {
    mTitle = mcd ? "Superfluo MCD File Exporter" : "Adaptive Optics AOA File Exporter";
    mFormat = mcd ? "MCD" : "AOA";
}

IZeqFileMotionBase* KZeqWriterAdaptiveOptics::CreateFileObject(std::FILE* stream) {
    return ZeqAdoptMotionFile<KZeqFileAdaptiveOptics>(stream, "w");
}

void KZeqWriterAdaptiveOptics::SetWriteOptions(KStreamOptionsMotion* options) {
    options->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
}

// Zero frames are refused whatever count is; the second argument is "marker" only when count is 0
// as well, nullptr otherwise. Any frame count above 0 goes on to the base's checks.
bool KZeqWriterAdaptiveOptics::AcceptMarkers(int count, int frames) {
    if (frames == 0) return RefuseNoFrame(mFormat, count == 0 ? "marker" : nullptr);
    return KZeqWriterMotionBase::AcceptMarkers(count, frames);
}

}  // namespace zeqsdk_400
