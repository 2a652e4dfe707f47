#ifndef ZEQ_FORMATS_MOTION_ASF_KZEQWRITERACCLAIMASF_H
#define ZEQ_FORMATS_MOTION_ASF_KZEQWRITERACCLAIMASF_H

#include <memory>

#include "formats/motion/common/kzeqmotionfileio.h"
#include "formats/motion/asf/kzeqfileacclaimasf.h"

namespace zeqsdk_400 {

class KStreamOptionsMotion;
class KZeqAsfScene;

// Exports the skeleton under the scene's root as an ASF file (export row 8)
// and leaves the skeleton in the motion options for a following AMC write.
class KZeqWriterAcclaimAsf : public KZeqMotionFileWriter<KZeqFileAcclaimAsf> {
public:
    explicit KZeqWriterAcclaimAsf(KZeqSdkManager& manager);
    ~KZeqWriterAcclaimAsf() override;

    KStreamOptions* GetWriteOptions() override;

protected:
    bool WriteMotion(KZeqScene& scene, KStreamOptionsMotion& options) override;
    // The skeleton alone: its motion goes in the AMC file.
    bool WritesFrames() const override { return false; }

private:
    // A skeleton height bones below the file's root (at least), refused: what the reader takes, and
    // what to do.
    bool RefuseTooDeep(int height);
    // Whether every value the bones are written with is a number; nonFinite is told of the first
    // that is not (at time, the first frame's, which the bones are built from).
    static bool CheckBones(KZeqAsfScene& asf, KTime time, KZeqNonFinite& nonFinite);
};

// The AMC writer's defaults too: no translation dofs, local values, a single
// root, the rate written, the range not.
KStreamOptions* KZeqAcclaimWriteOptions();
// The depth of the deepest node below root (root at 0): the Acclaim writers refuse trees deeper
// than a skeleton's bones may be (their walks recurse).
int KZeqAcclaimTreeHeight(KZeqNode* root);

}  // namespace zeqsdk_400

#endif
