/*
 * Writes the motion of the skeleton that an ASF export or import left in the motion options, as
 * AMC frames. WriteMotion binds that skeleton's bones to the scene's nodes and writes the header.
 * It then writes one frame per frame the options count, starting at their start time. Each frame
 * evaluates the joints' transforms once, collects notes, checks for shear and records the first
 * non-finite value. Curve bindings are cleared after writing, so the stored skeleton keeps none
 * into this scene.
 */
#include "formats/motion/asf/kzeqwriteracclaimamc.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/kzeqmatrix.h"
#include "formats/motion/asf/kzeqasfscene.h"
#include "formats/motion/asf/kzeqfileacclaimamc.h"
#include "formats/motion/asf/kzeqwriteracclaimasf.h"
#include "formats/motion/common/kzeqjointshear.h"
#include "formats/motion/common/kzeqmotionjoint.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"

namespace zeqsdk_400 {

KZeqWriterAcclaimAmc::KZeqWriterAcclaimAmc(KZeqSdkManager& manager) : KZeqMotionFileWriter(manager) {}

KZeqWriterAcclaimAmc::~KZeqWriterAcclaimAmc() = default;

// These are the ASF writer's defaults too, so one options object serves both writes.
KStreamOptions* KZeqWriterAcclaimAmc::GetWriteOptions() { return KZeqAcclaimWriteOptions(); }

bool KZeqWriterAcclaimAmc::WriteMotion(KZeqScene& scene, KStreamOptionsMotion& options) {
    KZeqNode* root = FindSkeletonRoot(scene);
    if (!root) return RefuseWithoutRoot(eFileNotCreated, "Scene must have a single root node.", scene);
    KStreamOptionsMotion* motion = &options;
    KObject* object = motion->GetASFScene();
    auto* asf = object && object->Is(KZeqAsfScene::ClassId) ? static_cast<KZeqAsfScene*>(object) : nullptr;
    // The motion goes over the bones an ASF export or import left in these options.
    if (!asf || !asf->GetRoot())
        return Refuse(eUnidentifiedError, "No ASF skeleton in the options: an AMC file is written after its ASF file.");
    // Curve nodes bound by an earlier write may belong to a scene gone since.
    asf->ClearCurveNodes();
    std::vector<KString> renames;
    // Binds each bone to its node in this scene; the renames it reports go into the message.
    asf->MergeZEQToASF(root, &renames);
    AddMessageLines(renames);

    const int count = motion->GetFrameCount();
    const KTime period = motion->GetFramePeriod();
    const double rate = motion->GetFrameRate();
    // The start is rounded to the nearest frame number. For example, 10 s at 30 frames a second
    // gives 300, so three frames are written as the range 300-302, while the body numbers them 1
    // to 3.
    double firstFrame = std::floor(motion->GetStart().GetSecondDouble() * rate + 0.5);
    // A start outside int range, or NaN (both comparisons fail), falls back to 0, so first + count
    // - 1 cannot overflow.
    if (!(firstFrame > INT_MIN && firstFrame < INT_MAX - double(count))) firstFrame = 0.0;
    const int first = static_cast<int>(firstFrame);
    bool ok = mFile->WriteHeader(asf, motion->GetOption(KStreamOptionsMotion::eExportFrameRate) != KStreamOptionsMotion::eOff,
                                 rate, motion->GetOption(KStreamOptionsMotion::eExportFrameRange) != KStreamOptionsMotion::eOff,
                                 first, first + count - 1);
    const bool global = motion->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition) == KStreamOptionsMotion::eOn;
    KTime time = motion->GetStart();
    KZeqJointNotes notes(motion);
    // Each full transform evaluated once a frame, for the bones, the notes and the shear check.
    KZeqMotionJointLocals locals;
    const KZeqJointShear shear(*root, global ? KZeqJointShear::eROOT_GLOBAL : KZeqJointShear::eROOT_LOCAL);
    KZeqNonFinite nonFinite;
    // Writing stops after the first frame that holds a non-finite value.
    for (int i = 1; i <= count && !nonFinite.Found(); ++i) {
        motion->ProgressCallback(nullptr, "Writing AMC animation frames", static_cast<float>(i * 100.0 / count));
        KgeAMatrix parent;
        const KgeAMatrix* matrix = nullptr;
        // From global position, the root's parent's global matrix at this frame is copied row by
        // row into the matrix WriteFrame takes; otherwise WriteFrame gets null.
        if (global && root->GetParent()) {
            const KZeqXMatrix m = KZeqMotionJoint::Global(*root->GetParent(), time, &locals);
            const double* values = m;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) parent[r][c] = values[r * 4 + c];
            matrix = &parent;
        }
        // Each frame is still attempted after a failed write, but ok stays false once any write
        // has failed.
        ok = mFile->WriteFrame(asf, time, i, matrix, &notes, shear.IsPossible(), &locals, &nonFinite) && ok;
        // The shear check reuses this frame's evaluated transforms.
        shear.Check(time, notes, &locals);
        time = time + period;
    }
    ok = mFile->Flush() && ok;
    asf->ClearCurveNodes();
    // A non-finite value is refused as such, even when a write failed too.
    if (nonFinite.Found()) return RefuseNonFinite(nonFinite, *motion, "AMC");
    AddMessageLines(notes);
    return ok || WriteFailed();
}

}  // namespace zeqsdk_400
