#ifndef ZEQ_FORMATS_MOTION_ASF_KZEQREADERACCLAIMAMC_H
#define ZEQ_FORMATS_MOTION_ASF_KZEQREADERACCLAIMAMC_H

#include <memory>

#include "base/kstring.h"
#include "formats/motion/common/kzeqmotionfileio.h"
#include "formats/motion/asf/kzeqfileacclaimamc.h"

namespace zeqsdk_400 {

// Imports AMC motion (import row 7) as a new take on the skeleton that an
// ASF read left in the same motion options.
class KZeqReaderAcclaimAmc : public KZeqMotionFileReader<KZeqFileAcclaimAmc> {
public:
    explicit KZeqReaderAcclaimAmc(KZeqSdkManager& manager);
    ~KZeqReaderAcclaimAmc() override;

    // Why an AMC file is refused without the skeleton of an ASF read.
    static const char* const kNeedsItsSkeleton;

    // The file's rate (when it states one), start and frame count.
    KStreamOptions* GetReadOptions(bool parseFile = true) override;
    // On failure the scene is as it was, and the error says why: error 6 with
    // kNeedsItsSkeleton where the options hold no ASF skeleton, error 0 for a
    // file that does not read or ends inside its first frame. A file that
    // ends inside a later frame is read up to it, the options' frame count
    // lowered to the frames read, and the message says so; so does the message
    // of a file of no frame (an empty take).
    bool Read(KZeqScene& scene, KStreamOptions* options) override;

    // The file's name without directory and extension, followed by a blank
    // and the first number from 1 that makes it new when the scene has that take.
    static KString GenerateTakeName(KZeqScene& scene, const char* fileName);
};

}  // namespace zeqsdk_400

#endif
