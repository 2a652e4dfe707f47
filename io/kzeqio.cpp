/*
 * Shared bases for format I/O: KZeqIO holds a file name, attached stream options and a progress
 * hook, while KZeqReader and KZeqWriter each carry an error table built from the string arrays
 * below and indexed by their own EError values. Each class also has a message string that gathers
 * warnings line by line. Readers send open failures through SetFileNotOpened, which picks the text
 * to record. Writers stage texture copies as KFileReplacement temporaries beside the main output
 * and report the copies that fail. Writers check node names with an explicit stack rather than by
 * recursion.
 */
#include "io/kzeqio.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "fileio/kfilereplacement.h"
#include "fileio/kpath.h"
#include "fileio/kzeq.h"
#include "object/kstreamoptions.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqnodefinder.h"
#include "scene/kzeqscene.h"

namespace zeqsdk_400 {

namespace {

// Entries must follow KZeqIO::EError in order, since the error table is indexed by enum value. An
// extra entry fails to compile, and a missing one leaves a null pointer at the end.
const char* const kIOErrors[KZeqIO::eErrorCount] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Out of disk space",
    "Uninitialized filename, use method Initialize(kCharPtr pFilename) first",
    "Unidentified error",
    "Index out of range",
    "Password error",
    "Stream options not set",
};

// The order differs from the KZeqIO table: index 5 is the password error here. FileNotOpenedText
// and RefuseCorrupted index this array directly.
const char* const kReaderErrors[KZeqReader::eErrorCount] = {
    "File is corrupted", "File version is not supported yet", "File version is not supported anymore",
    "File not opened",   "File not created",                  "Wrong password",
    "Stream options not set", "Unidentified error",
};

// Six entries, in the order of KZeqWriter::EError.
const char* const kWriterErrors[KZeqWriter::eErrorCount] = {
    "File is corrupted", "File not opened", "File not created", "Out of disk space", "Stream options not set",
    "Unidentified error",
};

}  // namespace

KZeqIO::KZeqIO(KZeqSdkManager& manager) : mError(kIOErrors, eErrorCount), mManager(manager) {}

KZeqIO::~KZeqIO() = default;

bool KZeqIO::Initialize(const char* fileName) {
    // A null name is stored as an empty string, so Initialize cannot fail.
    mFileName = fileName ? fileName : "";
    return true;
}

KString KZeqIO::GetFileName() { return mFileName; }

void KZeqIO::ProgressUpdate(const char* title, const char* message, const char* detail, float percent) {
    if (!mStreamOptions) return;
    // A null detail passes message through unchanged, possibly null. With any detail, a null
    // message becomes "". Example: "Reading" with "mesh" gives "Reading - mesh", and with "" gives
    // "Reading".
    if (!detail) {
        mStreamOptions->ProgressCallback(title, message, percent);
        return;
    }
    KString text(message ? message : "");
    if (*detail) text += KString(" - ") + detail;
    mStreamOptions->ProgressCallback(title, text.Buffer(), percent);
}

void KZeqIO::GetCurrentVersion(int& major, int& minor, int& revision) {
    // The version parts are unpacked from KZeq::kDefaultFileVersion.
    KZeq::ProjectConvertVersionNumber(KZeq::kDefaultFileVersion, major, minor, revision);
}

KZeqReader::KZeqReader(KZeqSdkManager& manager) : mManager(manager), mError(kReaderErrors, eErrorCount) {}

KZeqReader::~KZeqReader() = default;

std::FILE* KZeqReader::OpenFileForReading(const char* path, const char* mode) {
    KString refusal;
    int code = 0;
    std::FILE* file = KOpenFileForReading(path, mode, &refusal, &code);
    // On failure, code carries the system error, or 0 when the open refused the file for its own
    // reason, which is then given in refusal.
    if (!file) SetFileNotOpened(path, refusal, code);
    return file;
}

bool KZeqReader::FailFileNotOpened(const char* path) {
    KString refusal;
    int code = 0;
    // The path is opened again only to learn why the format's open failed.
    const int fd = KOpenRegularFile(path, "r", &refusal, &code);
    if (fd >= 0) {
        // It opens: the format itself refused it.
        ::close(fd);
        // The file opens, so any refusal text would name a reason that does not hold.
        refusal.Empty();
    }
    SetFileNotOpened(path, refusal, code);
    return false;
}

void KZeqReader::SetFileNotOpened(const char* path, const KString& refusal, int systemError) {
    // A system error with a non-empty path gives the full text with the absolute path. Otherwise a
    // refusal text is used as it stands, and otherwise the bare table entry.
    if (systemError != 0 && path && *path)
        mError.SetLastError(eFileNotOpened, FileNotOpenedText(path, systemError).Buffer());
    else if (systemError == 0 && !refusal.IsEmpty())
        mError.SetLastError(eFileNotOpened, refusal.Buffer());
    else
        mError.SetLastErrorID(eFileNotOpened);
    // The system error is recorded in every case, 0 included.
    mError.SetLastSystemError(systemError);
}

KString KZeqReader::FileNotOpenedText(const char* path, int systemError) {
    return KString(kReaderErrors[eFileNotOpened]) + ": " + KAbsolutePath(path) + " (" +
           std::strerror(systemError) + ")";
}

bool KZeqReader::RefuseCorrupted(const KString& why) {
    // With no reason, only the table text is set and the message is left unchanged.
    if (why.IsEmpty()) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    mError.SetLastError(eFileCorrupted, (KString(kReaderErrors[eFileCorrupted]) + ": " + why).Buffer());
    // The reason also goes into the message, so GetMessage shows it alongside the error.
    AddMessageLine(why);
    return false;
}

void ZeqAddMessageLine(KString& message, const KString& text) {
    if (text.IsEmpty()) return;
    // Example: "a" plus "b" gives "a\nb", "a\n" plus "b" gives "a\nb", and an empty message plus
    // "b" gives "b" with no leading line feed.
    if (!message.IsEmpty() && message[message.GetLen() - 1] != '\n') message += "\n";
    message += text;
}

void KZeqReader::AddMessageLine(const KString& text) { ZeqAddMessageLine(mMessage, text); }

bool KZeqReader::CheckDuplicateNodeNames(KZeqNode* root, KString& message) {
    KZeqNodeFinderDuplicateName finder(nullptr);
    // Only node names are compared. Material, texture and gobo names are switched off.
    finder.SetState(KZeqNodeFinderDuplicateName::eNODE, true);
    finder.SetState(KZeqNodeFinderDuplicateName::eMATERIAL, false);
    finder.SetState(KZeqNodeFinderDuplicateName::eTEXTURE, false);
    finder.SetState(KZeqNodeFinderDuplicateName::eGOBO, false);
    if (!root) return true;
    finder.Apply(*root);
    KArrayTemplate<KZeqNode*>& duplicates = finder.GetDuplicateNodeArray();
    if (duplicates.GetCount() == 0) return true;
    // The finder may list the same name more than once. The set keeps each name to one line, so
    // three nodes called "arm" add a single "\n    arm".
    std::unordered_set<std::string> listed;
    for (int i = 0; i < duplicates.GetCount(); ++i) {
        const char* name = duplicates[i]->GetName();
        if (listed.insert(name).second) message += KString("\n    ") + name;
    }
    return false;
}

KZeqWriter::KZeqWriter(KZeqSdkManager& manager) : mManager(manager), mError(kWriterErrors, eErrorCount) {}

KZeqWriter::~KZeqWriter() = default;

const char* const KZeqWriter::kNoRootNode = "The scene has no root node: there is nothing to write.";

bool KZeqWriter::RefuseSceneWithoutRoot(KZeqScene& scene) {
    // True means refused, and the caller stops. eUnidentifiedError is used because the writer
    // table has no entry for a missing root.
    if (scene.GetRootNode()) return false;
    mError.SetLastError(eUnidentifiedError, kNoRootNode);
    mMessage += KString(kNoRootNode) + "\n";
    return true;
}

void KZeqWriter::ReplacementFailed(const KFileReplacement& replacement, int errorId) {
    mError.SetLastErrorID(errorId);
    mError.SetLastSystemError(replacement.GetSystemError());
    // The replacement's own text is added only when it is non-empty.
    if (*replacement.GetError()) mMessage += KString(replacement.GetError()) + ".\n";
}

namespace {

// The reason a refusal of fileio's ("Cannot read \"<path>\": <reason>") gives, the system's
// where it gave only that.
KString ReasonOf(const KString& refusal, int code) {
    const std::string text(refusal.Buffer());
    // The prefix test rfind(...,0)==0 checks that the text starts with "Cannot read". Example:
    // "Cannot read \"/t/a.png\": not a regular file" gives "not a regular file".
    const std::size_t cut = text.rfind("Cannot read \"", 0) == 0 ? text.find("\": ") : std::string::npos;
    if (cut != std::string::npos) return KString(text.substr(cut + 3).c_str());
    // Without that shape, a non-zero code gives the system text, and otherwise the whole refusal
    // is returned.
    return code != 0 ? KString(std::strerror(code)) : refusal;
}

}  // namespace

bool KZeqWriter::CopyTextureBeside(const char* source, const KFileReplacement& main,
                                   std::vector<std::unique_ptr<KFileReplacement>>& copies) {
    // A null or empty source fails without a message line.
    if (!source || !*source) return false;
    const KString name = ExtractFileName(source, true);
    KHeldFolder folder;
    if (name.IsEmpty() || !main.GetFolder(folder)) return false;
    const KString destination = folder.PathOf(name.Buffer()).c_str();
    // A pending copy with the same destination counts as done, so a second texture with the same
    // file name is not copied again.
    for (const auto& pending : copies)
        if (destination == pending->GetTargetPath()) return true;
    // Looked at through the walk: nothing a link there names is opened.
    if (folder.HasFile(name.Buffer())) return true;
    // Only plain files: a device or a pipe named as a texture could be copied forever.
    KString refusal;
    int reason = 0;
    mode_t permissions = 0;
    // The source is closed by fclose on every return path below.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        KOpenSourceFile(source, &refusal, &reason, &permissions), &std::fclose);
    if (!file) {
        // Why: missing, not to be read, no regular file (a pipe, a folder ...), or
        // reached through another user's link.
        mMessage += KString("Unable to locate texture file \"") + source + "\": " + ReasonOf(refusal, reason) + ".\n";
        return false;
    }
    auto copy = std::make_unique<KFileReplacement>();
    const bool begun = copy->Begin(folder, name.Buffer());
    // A copy that cannot take its name is left out alone; the export goes on.
    copy->SetOptional(true);
    // The source's permission bits, filled in by KOpenSourceFile, cap those of the copy.
    copy->LimitPermissions(permissions);
    if (!begun || !copy->CopyFrom(file.get())) {
        // Dropped with its temporary: a partial copy would pass for the image next time.
        TextureCopyFailed(*copy, destination);
        return false;
    }
    // The copy stays a temporary in copies until the caller puts the group in place.
    copies.push_back(std::move(copy));
    return true;
}

void KZeqWriter::TextureCopyFailed(const KFileReplacement& copy, const KString& destination) {
    const int code = copy.GetSystemError();
    // The replacement's own text where it says more than the system's reason (whose link, which rule).
    const bool own = *copy.GetError() && (code == 0 || code == EACCES);
    mMessage += KString("Error writing texture file \"") + destination + "\": " +
                (own ? copy.GetError() : std::strerror(code)) + ".\n";
}

void KZeqWriter::ReportTextureCopiesLeftOut(const std::vector<std::unique_ptr<KFileReplacement>>& copies) {
    for (const auto& copy : copies)
        if (!copy->IsActive() && *copy->GetError()) TextureCopyFailed(*copy, copy->GetTargetPath());
}

KZeqNode* KZeqWriter::FindRootNode(KZeqScene& scene) {
    KZeqNode* root = scene.GetRootNode();
    // Example: if root has one child A, A has one child B and B is selected, B is returned. If A
    // had two children and were not selected, the result is null.
    if (!root || root->GetChildCount() != 1) return nullptr;
    for (KZeqNode* node = root->GetChild(0); node; node = node->GetChild(0)) {
        if (node->GetSelected(false)) return node;
        if (node->GetChildCount() != 1) return nullptr;
    }
    return nullptr;
}

bool KZeqWriter::CheckSpaceInNodeNameRecursive(KZeqNode* node, KString& message) {
    // A carriage return ends a line of the text formats as a line feed does.
    return CheckNodeNamesWithout(node, " \t\n\r", message);
}

bool KZeqWriter::CheckNodeNamesWithout(KZeqNode* node, const char* characters, KString& message) {
    if (!node) return true;
    // Pre-order on a stack of its own: trees read from files may be deep.
    bool result = true;
    std::vector<KZeqNode*> pending{node};
    while (!pending.empty()) {
        KZeqNode* current = pending.back();
        pending.pop_back();
        const char* name = current->GetName();
        if (std::strpbrk(name, characters)) {
            message += KString("\n    ") + name;
            result = false;
        }
        // Children are pushed last-first so child 0 is popped next, keeping recursive pre-order.
        // Example: R with children A and B, where A has C, is checked as R, A, C, B.
        for (int i = current->GetChildCount(); i-- > 0;) pending.push_back(current->GetChild(i));
    }
    return result;
}

}  // namespace zeqsdk_400
