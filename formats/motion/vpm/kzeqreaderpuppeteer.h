#ifndef ZEQ_FORMATS_MOTION_VPM_KZEQREADERPUPPETEER_H
#define ZEQ_FORMATS_MOTION_VPM_KZEQREADERPUPPETEER_H

#include <memory>

#include "base/kstring.h"
#include "formats/motion/common/kzeqmotionfileio.h"
#include "formats/motion/vpm/kzeqfilepuppeteer.h"

namespace zeqsdk_400 {

class KStreamOptionsMotion;
class KZeqNode;

// Puppeteer VPM import (row 11): every segment of the file becomes an optical
// marker node with translation, rotation and scaling curves, under
// "VPM:optical" or "VPM:reference". The options' start, frame period and frame
// count apply to every segment. A later segment that does not read (the file
// cut inside it, or a line that is no part of a segment) ends the read,
// keeping the whole segments before it; the message says where and why. A
// name ends at its first blank (said too).
class KZeqReaderPuppeteer : public KZeqMotionFileReader<KZeqFilePuppeteer> {
public:
    enum ENodeRead { eRead, eNoMore, eBad };

    explicit KZeqReaderPuppeteer(KZeqSdkManager& manager);
    ~KZeqReaderPuppeteer() override;
    // Null, with the reason, when the first segment's header does not read.
    KStreamOptions* GetReadOptions(bool parseFile = true) override;
    // On failure nothing of the file is left in the scene or with the manager,
    // and the error says why.
    bool Read(KZeqScene& scene, KStreamOptions* options) override;
    // One segment as a new child of parent: eRead, eNoMore past the file's last
    // segment, eBad (nothing made, the file's reason reported) for a segment
    // that does not read.
    ENodeRead ReadNode(KZeqNode* parent, const KString& take, KStreamOptionsMotion* options, bool first);

private:
    // The name of the segment ReadNode reads, empty before its header read.
    KString mSegment;
};

}  // namespace zeqsdk_400

#endif
