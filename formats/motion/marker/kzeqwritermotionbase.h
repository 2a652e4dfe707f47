#ifndef ZEQ_FORMATS_MOTION_MARKER_KZEQWRITERMOTIONBASE_H
#define ZEQ_FORMATS_MOTION_MARKER_KZEQWRITERMOTIONBASE_H

#include <cstddef>
#include <cstdio>

#include "base/kstring.h"
#include "formats/motion/common/kzeqmotionfileio.h"
#include "formats/motion/common/kzeqwrittennames.h"

namespace zeqsdk_400 {

class IZeqFileMotionBase;
class KStreamOptionsMotion;

// The writer shared by the optical marker formats: the translations of the
// scene's selected nodes (optical reference nodes left out) in the space of
// the origin FindNodesWritten gives, sampled frame by frame over the options'
// range, with occlusion above 0.5 written as gaps.
class KZeqWriterMotionBase : public KZeqMotionWriterBase {
public:
    explicit KZeqWriterMotionBase(KZeqSdkManager& manager);
    ~KZeqWriterMotionBase() override;

    KStreamOptions* GetWriteOptions() override;

    const KString& GetTitle() const { return mTitle; }

protected:
    // A new file object writing on stream, which it takes (closed with it, or
    // at once when it cannot be made), or null.
    virtual IZeqFileMotionBase* CreateFileObject(std::FILE* stream) = 0;
    virtual void SetWriteOptions(KStreamOptionsMotion* options) = 0;

    // Whether the format's file takes count markers over frames and reads
    // back: false, refused saying why (what to select or set), when not. With
    // no marker the message says so.
    virtual bool AcceptMarkers(int count, int frames);

    bool OpenFile(std::FILE* stream) override;
    bool CloseFile(int& systemError) override;
    int GetWriteError() const override;
    // False as WriteFailed says when the file refuses what is printed.
    bool WriteMotion(KZeqScene& scene, KStreamOptionsMotion& options) override;

    IZeqFileMotionBase* mFile = nullptr;
    KString mTitle;
    // The format's name in messages ("TRC"), and the longest name its reader takes whole, in
    // bytes: 0 for a format that writes no names (AOA, MCD).
    const char* mFormat = "";
    std::size_t mNameLength = 0;
    // What the format's reader makes of a name written.
    KZeqReadAs mReadAs = nullptr;
};

}  // namespace zeqsdk_400

#endif
