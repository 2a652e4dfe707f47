/*
 * Reads and writes C3D marker files on top of the shared marker reader and writer. The reader
 * opens its file by name and sets its import options. When the open file carries a time code, the
 * reader moves the take's start by that time code. The writer adopts a stream and sets its export
 * options. Before handing the work to the base writer, it refuses an empty or oversized marker set
 * and a frame rate the format cannot read back. After a successful write it reports any samples
 * the file could not hold.
 */
#include "formats/motion/marker/kzeqvicon.h"

#include <cstdio>

#include "formats/motion/kzeqmotionkeys.h"
#include "formats/motion/marker/kzeqfilevicon.h"
#include "io/kstreamoptionsmotion.h"

namespace zeqsdk_400 {

KZeqReaderVicon::KZeqReaderVicon(KZeqSdkManager& manager) : KZeqReaderMotionBase(manager) {
    mTitle = "Vicon C3D File Importer";
    mPrefix = "C3D";
}

IZeqFileMotionBase* KZeqReaderVicon::CreateFileObject(const char* fileName) {
    return ZeqOpenMotionFile<KZeqFileVicon>(fileName, "rb");
}

void KZeqReaderVicon::SetReadOptions(KStreamOptionsMotion* options) {
    options->SetOption(KStreamOptionsMotion::eUnusedSegments, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eImportActorPrefix, KStreamOptionsMotion::eOn);
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    // The file object has to be open here, because the time code is read from it. Without a time
    // code the start set by the options stays as it is.
    if (static_cast<KZeqFileVicon*>(mFile)->GetTimeCode(hours, minutes, seconds, frames)) {
        KTime offset;
        offset.SetTime(hours, minutes, seconds, frames, 0, KTime::eModeDefault);
        // The offset is added to the start already in the options rather than replacing it.
        options->SetStart(options->GetStart() + offset);
    }
}

KZeqWriterVicon::KZeqWriterVicon(KZeqSdkManager& manager) : KZeqWriterMotionBase(manager) {
    mTitle = "Vicon C3D File Exporter";
    mFormat = "C3D";
    // The base writer's name check uses this length and this read-as function, so a selected node
    // whose written name is longer than a C3D label is refused.
    mNameLength = KZeqFileVicon::kMaxLabelLength;
    mReadAs = &KZeqFileVicon::LabelName;
}

IZeqFileMotionBase* KZeqWriterVicon::CreateFileObject(std::FILE* stream) {
    return ZeqAdoptMotionFile<KZeqFileVicon>(stream, "wb");
}

void KZeqWriterVicon::SetWriteOptions(KStreamOptionsMotion* options) {
    options->SetOption(KStreamOptionsMotion::eUnusedSegments, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eExportGapsAsValidData, KStreamOptionsMotion::eOff);
    // With this option at 1, the base writer passes a scale of -1.0 to PrintHeader; otherwise it
    // passes 1.0.
    options->SetOption(KStreamOptionsMotion::eExportC3DRealFormat, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
}

// The base version only reports an empty selection and accepts it; here an empty selection is
// refused.
bool KZeqWriterVicon::AcceptMarkers(int count, int) {
    // The reader takes no file without points.
    if (count == 0) return RefuseNoNode("C3D", "marker");
    // The header keeps the count in a 16-bit word.
    return count <= 65535 || Refuse(eUnidentifiedError, "A C3D file holds at most 65535 points.");
}

bool KZeqWriterVicon::WriteMotion(KZeqScene& scene, KStreamOptionsMotion& options) {
    // The rate is checked before anything is written, so a refused rate leaves no header printed.
    const float rate = motionkeys::ToFloat(options.GetFrameRate());
    if (!KViconLoaderBase::IsRateRead(rate)) {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "A C3D file at %g frames per second would read back at 30: C3D files are read at rates above "
                      "0.001 and below 1000 frames per second; set one (KStreamOptionsMotion::SetTimeMode).",
                      static_cast<double>(rate));
        return Refuse(eUnidentifiedError, text);
    }
    // The object is taken before the base call and its clipped count is read only once that call
    // has succeeded.
    KZeqFileVicon* file = static_cast<KZeqFileVicon*>(mFile);
    const bool written = KZeqWriterMotionBase::WriteMotion(scene, options);
    // The warning goes both to the writer's message lines and to the options' callback, so a
    // caller that reads either one learns of the gaps.
    if (written && file->GetClippedCount() > 0) {
        const KString warning = KString("") + file->GetClippedCount() +
                                " samples lay beyond the 16-bit range of integer C3D data (about 4.7 m from the "
                                "origin) and were written as gaps.";
        AddMessageLine(warning.Buffer());
        options.MessageCallback(1, "Warning", warning.Buffer(), "Ok", nullptr, nullptr, 0);
    }
    return written;
}

}  // namespace zeqsdk_400
