#ifndef ZEQ_FORMATS_MOTION_ASF_KZEQFILEACCLAIMAMC_H
#define ZEQ_FORMATS_MOTION_ASF_KZEQFILEACCLAIMAMC_H

#include <memory>

#include "base/kgemath.h"
#include "base/ktime.h"
#include "fileio/ktextfile.h"

namespace zeqsdk_400 {

class KStreamOptionsMotion;
class KZeqAsfNode;
class KZeqAsfScene;
class KZeqCarriedScaling;
class KZeqJointNotes;
class KZeqMotionJointLocals;
class KZeqNonFinite;

// The Acclaim AMC motion text of an ASF skeleton: read into the bones'
// curves, printed frame by frame from the bones' bound curve nodes.
class KZeqFileAcclaimAmc : public KTextFile {
public:
    explicit KZeqFileAcclaimAmc(bool messages);
    ~KZeqFileAcclaimAmc() override;

    // Scans the file for its rate, range and frame count into the options.
    bool ReadOptions(KStreamOptionsMotion* options);
    // What a Read met: the frames keyed and the time of the last, and the
    // frame (its number and line) the file ends inside, 0 where it ends after
    // a whole frame.
    struct Outcome {
        int mFrames = 0;
        KTime mLast;
        int mCutFrame = 0;
        int mCutLine = 0;
    };
    // Reads the frames into new curves of the bones (StopSamplingData run,
    // the curves owned by the bones); on failure the bones own no curves.
    // A frame is keyed once known whole: a frame the file ends inside (its
    // last line without a line end not reading, or holding fewer values than
    // the bone's dofs, or the frame naming fewer bones than the one before
    // it) ends the read, the frames before it kept.
    bool Read(KZeqAsfScene* scene, KStreamOptionsMotion* options, Outcome* outcome = nullptr);

    // Whether text (up to its zero byte) starts with a number that a delimiter or its end follows:
    // a line so begun is a frame's, and number, where given, gets it.
    static bool IsFrameNumber(const char* text, double* number = nullptr);

    // Each false when a write failed. Bone names are written as KZeqFileAcclaimAsf::ReadBack gives them.
    bool WriteHeader(KZeqAsfScene* scene, bool writeRate, double rate, bool writeRange, int first, int last);
    // matrix: the root's parent's global matrix, or null. A bone takes its
    // bound node's full transform (KZeqMotionJoint) where it has one, else the
    // curves bound, else (the node in its default take) the default values.
    // notes, when given, hear of the bones without translation dofs whose
    // full transform moves them off the skeleton's offsets. exact: the scaling
    // carried into the translations of the bones below is followed as a
    // matrix where a bone is turned under an uneven scaling (KZeqCarriedScaling).
    // locals, when given, has the full transforms the rest of the write shares. nonFinite, when
    // given, is told of a value that is no number, which ends the frame there (false).
    bool WriteFrame(KZeqAsfScene* scene, KTime time, int frame, const KgeAMatrix* matrix,
                    KZeqJointNotes* notes = nullptr, bool exact = false, KZeqMotionJointLocals* locals = nullptr,
                    KZeqNonFinite* nonFinite = nullptr);
    bool WriteBone(KZeqAsfScene* scene, KZeqAsfNode* bone, KTime time, const KgeAMatrix* matrix,
                   KZeqJointNotes* notes = nullptr, bool exact = false, KZeqMotionJointLocals* locals = nullptr,
                   KZeqNonFinite* nonFinite = nullptr);

private:
    struct Reading;

    // above: what the bone's parent carries. turning: matrix turns the bone
    // too (the root's parent's global matrix), else it carries scaling alone.
    bool WriteBone(KZeqAsfScene* scene, KZeqAsfNode* bone, KTime time, const KgeAMatrix* matrix, bool turning,
                   const KZeqCarriedScaling& above, KZeqJointNotes* notes, KZeqMotionJointLocals* locals,
                   KZeqNonFinite* nonFinite);

    // The first line, past a leading comment line.
    bool LoadFirstLine();
    // Whether the line's first word is a number, and which.
    bool IsFrameLine(double* number) const;
    enum class EFrame { kWhole, kCut, kBad };
    // Bone lines up to the next frame line or the end of the file, kept in
    // reading for the caller to key: kWhole, kCut where the file ends inside
    // the frame, kBad (reported) for a line that does not read.
    EFrame ReadFrame(Reading& reading);
    int SkipFrame();
    // After a line failed to load: true at the end of the file, false (reported) for a read error.
    bool EndOrError();

    struct Tokens;
    std::unique_ptr<Tokens> mTokens;
};

}  // namespace zeqsdk_400

#endif
