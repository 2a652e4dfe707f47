#ifndef ZEQ_FORMATS_MOTION_COMMON_KZEQMOTIONFILEIO_H
#define ZEQ_FORMATS_MOTION_COMMON_KZEQMOTIONFILEIO_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/kstring.h"
#include "base/ktime.h"
#include "base/kzeqmatrix.h"
#include "base/kzeqvector.h"
#include "fileio/kfilereplacement.h"
#include "fileio/ktextfile.h"
#include "io/kstreamoptionsmotion.h"
#include "io/kzeqio.h"

namespace zeqsdk_400 {

class KStreamOptionsMotion;
class KZeqJointNotes;
class KZeqNode;
class KZeqScene;

// Opens file on path with the fopen mode as KTextFile::Open does, answering as
// it does, and sets size to the size of a file opened for reading, taken from
// the file opened (never by the path again, which may name another file by
// then); 0 for a file opened for writing or one that did not open.
bool ZeqOpenTextFile(KTextFile& file, const char* path, const char* mode, std::uintmax_t& size);

// Why count frames of period from start do not fit on the time line, which keys of a take must:
// "" where they do (one frame or none always does), else a reason ("frames closer than a tick",
// "a take past the end of the time line"). Readers refuse such a file, and writers such a take.
std::string ZeqFramesOffTheTimeLine(KTime start, KTime period, int count);
// The frame period readers take for a rate read from a file (KStreamOptionsMotion's for it).
KTime ZeqPeriodOfRate(double rate);

// Names the node a reader hangs what it read below (its reference node)
// wanted, or wanted and the first number that leaves it a name no node below
// it holds: a file's joint may hold the name (one written from a scene read
// here), and two nodes of one name are refused as duplicates.
void ZeqNameReferenceNode(KZeqNode& reference, const char* wanted);

// The first value a write meets that is no number (NaN or infinite), with the node and time it
// belongs to. No format holds one its readers take as written: the marker formats write such a
// sample as a gap, the others refuse the scene (KZeqMotionWriterBase::RefuseNonFinite).
class KZeqNonFinite {
public:
    // True when the first count values are all finite; otherwise false, the first place so met kept.
    bool Check(const KZeqNode& node, KTime time, const double* values, int count);
    // The same for x, y and z.
    bool Check(const KZeqNode& node, KTime time, const KZeqVector4& values);
    bool Found() const { return mNode != nullptr; }
    const KZeqNode* GetNode() const { return mNode; }
    KTime GetTime() const { return mTime; }

private:
    const KZeqNode* mNode = nullptr;
    KTime mTime;
};

// Where a format gives its nodes in the space of a node above them (the origin
// KZeqMotionWriterBase::FindNodesWritten finds below the scene's root node), the
// origin's motion is not written. Said once, as a warning through the options'
// message callback and kept for the writer's message, only where it moves a
// point written (KZeqMotionJoint::Parts): a still origin loses nothing.
class KZeqOriginMotion {
public:
    // Points given in origin's space over frames from start; the scene's root node, which the
    // writers hold at the identity, moves nothing.
    KZeqOriginMotion(KZeqScene& scene, KZeqNode& origin, KStreamOptionsMotion& options);
    // The origin at time, for the points of that frame.
    void Frame(KTime time);
    // A point written at the frame, in the origin's space.
    void Check(const KZeqVector4& point);
    // What was said: a line, or none.
    const std::vector<KString>& GetLines() const { return mLines; }

private:
    KZeqNode* mOrigin;  // null once said, or with nothing to say
    KStreamOptionsMotion& mOptions;
    KZeqXMatrix mAtStart;
    KZeqXMatrix mNow;
    bool mMoved = false;  // the origin at the frame parts from the start
    std::vector<KString> mLines;
};

// What every motion reader does around its format: a file object opened on
// the path, closed again, and the checks a read starts with.
class KZeqMotionReaderBase : public KZeqReader {
public:
    explicit KZeqMotionReaderBase(KZeqSdkManager& manager) : KZeqReader(manager) {}

    // False with error 3 when the file does not open (what is no regular file is
    // refused, with a text naming the path and what it is).
    bool FileOpen(const char* fileName) final;
    // False with error 3 when no file is open.
    bool FileClose() final;
    bool IsFileOpen() final { return mOpen; }

protected:
    // The format's file object opened on path; false when it does not open.
    virtual bool OpenFile(const char* path) = 0;
    virtual void CloseFile() = 0;

    // False with error 3 when no file is open.
    bool CheckOpen();
    // options as motion options while a file is open; null with error 3 (no
    // file) or 6 (no motion options).
    KStreamOptionsMotion* CheckRead(KStreamOptions* options);

    // The reports of file, this reader's text file object, reach the reader: the
    // first error since BeginRead is the reason RefuseFile gives, and each
    // warning becomes a line of the message.
    void HearFile(KTextFile& file);
    // A read or a scan of the file begins: what earlier ones said is forgotten.
    void BeginRead();
    // Refuses the file as damaged (RefuseCorrupted) with why, or without it with
    // the first error the file reported since BeginRead; false.
    bool RefuseFile(const char* why = nullptr);
    // A line of the message where the file read ends inside a line (none
    // follows its last): a file cut there may have lost part of that line's
    // last value, which was read as it stands.
    void SayUnendedLastLine(const KTextFile& file);
    // The file's name without its folder, for messages.
    KString FileNameForMessages() const;
    // The first error the file reported since BeginRead, empty while none.
    const KString& GetFileProblem() const { return mFileProblem; }

    KString mFileName;

private:
    bool mOpen = false;
    // The first error the file reported since BeginRead.
    KString mFileProblem;
};

// What every motion writer does around its format. The file is written beside
// its target and takes its name at FileClose only when the last Write
// succeeded and everything written was stored: a refused scene or a failed
// write leaves an existing file as it was and makes no new one.
class KZeqMotionWriterBase : public KZeqWriter {
public:
    explicit KZeqMotionWriterBase(KZeqSdkManager& manager) : KZeqWriter(manager) {}
    ~KZeqMotionWriterBase() override;

    // False with error 1 "Cannot open file ... for writing." when no file can
    // be made beside fileName.
    bool FileCreate(const char* fileName) final;
    // False as WriteFailed says when what was written could not be stored, with
    // error 2 "File not created" (the system's reason in the message and the
    // error) when the file could not take its name, and with error 1 when no
    // file is open.
    bool FileClose() final;
    bool IsFileOpen() final { return mReplacement.IsActive(); }
    // Checks that a file is open (error 1) and that the options are motion
    // options (error 4), then writes the format.
    bool Write(KZeqScene& scene, KStreamOptions* options) final;

protected:
    // The format's file object writing on stream, the temporary's own, which
    // it takes (closed with it, or at once when it cannot be had): the file
    // written is never reopened by its name, which another user of a shared
    // folder may have put something else under. False when it cannot be had.
    virtual bool OpenFile(std::FILE* stream) = 0;
    // Closes the file object; false when what was written could not be stored,
    // with the system's error number of the first write that failed in systemError.
    virtual bool CloseFile(int& systemError) = 0;
    // The system's error number of the open file object's first write that
    // failed; 0 while none did.
    virtual int GetWriteError() const = 0;
    virtual bool WriteMotion(KZeqScene& scene, KStreamOptionsMotion& options) = 0;

    // A write the file object refused: error 3 "Out of disk space" with the
    // system's error number (GetWriteError when none is given), and "Error
    // writing "<file>": <the system's text>" as a line of the message; false.
    bool WriteFailed();
    bool WriteFailed(int systemError);
    // A scene or options the writer refuses: errorId with text, which says what
    // is refused, and the same text as a line of the message; false.
    bool Refuse(int errorId, const char* text);
    // Node names the format's lines cannot hold (message: a heading such as "Spaces are not allowed
    // in BVH node names:" and the names, as KZeqWriter::CheckNodeNamesWithout found them), refused
    // with error 5, saying to give each a name without what (such as "blanks, tabs or line breaks"),
    // and through the options' message callback; false.
    bool RefuseNames(KStreamOptionsMotion& options, const KString& message, const char* what);
    // What CheckSpaceInNodeNameRecursive finds, as RefuseNames says it.
    static constexpr const char* kBlanks = "blanks, tabs or line breaks";
    // A scene refused for want of a root node: errorId with text, the message
    // text and what to select, as the scene shows it (how many nodes hang below
    // its root node, or that none is selected on the way down); false.
    bool RefuseWithoutRoot(int errorId, const char* text, KZeqScene& scene);
    // The top joint a skeleton writer (BVH, HTR, ASF, AMC) writes from:
    // FindRootNode's node, or below it the first that is more than a reader's
    // reference node carrying nothing (named "<prefix>:reference" and maybe a
    // number, with no attribute, transform or animation, and one child); null
    // when FindRootNode finds none.
    KZeqNode* FindSkeletonRoot(KZeqScene& scene);
    // What a format of nodes without a hierarchy (TRC, C3D, AOA, MCD, VPM, MOV, BRD) writes: the
    // top, below which its selected nodes are found, and the origin, in whose space the values are
    // given (the origin at the identity). With "ExportFromGlobalPosition" on, or where FindRootNode
    // finds no top, both are the scene's root node. Else the top is FindRootNode's node and the
    // origin its parent: the top keeps its own motion, as the skeleton formats keep their top
    // joint's, and only the nodes above it are left out.
    struct NodesWritten {
        KZeqNode* mTop = nullptr;
        KZeqNode* mOrigin = nullptr;
    };
    NodesWritten FindNodesWritten(KZeqScene& scene, const KStreamOptionsMotion& options);
    // No frame to write in a format that keeps its nodes in its frames alone
    // (AOA, MCD, MOV, BRD): refused with error 5, saying to set the frame
    // count, and first, given what ("marker" or "node"), that none is selected
    // either; false.
    bool RefuseNoFrame(const char* format, const char* unselected = nullptr);
    // No node selected (what: "marker" or "node"), where the format's file
    // holds one at least (C3D, VPM): refused with error 5, saying what to
    // select; false.
    bool RefuseNoNode(const char* format, const char* what);
    // The same where the file may hold none: the message says it.
    void SayNoNode(const char* what);
    // A value that is no number, found: refused with error 5, naming the node and the frame of
    // options it belongs to and saying what to set; false.
    bool RefuseNonFinite(const KZeqNonFinite& found, KStreamOptionsMotion& options, const char* format);
    // Whether the format writes frames of the take (the ASF skeleton does not).
    virtual bool WritesFrames() const { return true; }
    // Adds text as a line of the message.
    void AddMessageLine(const char* text);
    // Adds what notes said, a line each.
    void AddMessageLines(const KZeqJointNotes& notes);
    void AddMessageLines(const std::vector<KString>& lines);
    // The selected nodes below root (itself included) in depth-first order,
    // optical reference nodes left out (their children are still visited).
    static void CollectSelectedNodes(KZeqNode* root, std::vector<KZeqNode*>& nodes);

    // The target's name (the file written until FileClose has another).
    KString mFileName;

private:
    KFileReplacement mReplacement;
    bool mWritten = false;
};

// The front ends over a text file class File (a KTextFile): File(false) where
// it takes whether to report messages, else File().
template <class File>
std::unique_ptr<File> ZeqNewMotionFile() {
    if constexpr (std::is_constructible_v<File, bool>)
        return std::make_unique<File>(false);
    else
        return std::make_unique<File>();
}

template <class File>
class KZeqMotionFileReader : public KZeqMotionReaderBase {
public:
    using KZeqMotionReaderBase::KZeqMotionReaderBase;

protected:
    bool OpenFile(const char* path) override {
        std::unique_ptr<File> file = ZeqNewMotionFile<File>();
        if (file->Open(path, "r")) return false;
        mFile = std::move(file);
        HearFile(*mFile);
        return true;
    }
    void CloseFile() override { mFile.reset(); }

    // New motion options filled by the file's ReadOptions; null with error 3
    // (no file) or 0 (the header does not read, with the file's reason). The
    // caller releases them.
    KStreamOptions* ReadFileOptions() {
        if (!CheckOpen()) return nullptr;
        BeginRead();
        KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
        if (!mFile->ReadOptions(options)) {
            options->Destroy();
            RefuseFile();
            return nullptr;
        }
        return options;
    }

    std::unique_ptr<File> mFile;
};

template <class File>
class KZeqMotionFileWriter : public KZeqMotionWriterBase {
public:
    using KZeqMotionWriterBase::KZeqMotionWriterBase;
    ~KZeqMotionFileWriter() override { mFile.reset(); }

protected:
    bool OpenFile(std::FILE* stream) override {
        std::unique_ptr<File> file = ZeqNewMotionFile<File>();
        if (file->Adopt(stream, "w")) return false;
        mFile = std::move(file);
        return true;
    }
    bool CloseFile(int& systemError) override {
        const bool stored = !mFile || mFile->Close();
        systemError = mFile ? mFile->GetSystemError() : 0;
        mFile.reset();
        return stored;
    }
    int GetWriteError() const override { return mFile ? mFile->GetSystemError() : 0; }

    std::unique_ptr<File> mFile;
};

}  // namespace zeqsdk_400

#endif
