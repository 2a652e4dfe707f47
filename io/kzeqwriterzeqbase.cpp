/*
 * Runs a Zeq write from file creation to close. FileCreate opens a project on an owned file
 * object, then Write checks the scene and options. WriteSections then runs the layout's steps in
 * order, and, for a write into the owned file, an extension section summarising the scene follows.
 * A write into another file object swaps mFile for its length and leaves closing to the outer
 * write. mRefused, set by Write, makes FileClose discard the project instead of closing it, and
 * file error codes are mapped to the writer's own error IDs along the way.
 */
#include "io/kzeqwriterzeqbase.h"

#include <vector>

#include "fileio/kpath.h"
#include "fileio/kzeq.h"
#include "io/kstreamoptionsmotion.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqfields.h"
#include "io/kzeqscenerecords.h"
#include "io/kzeqwriterzeq_steps.h"
#include "object/izeqobject.h"
#include "object/kprogress.h"
#include "object/kproperty.h"
#include "scene/kzeqentity.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqtakeinfo.h"

namespace zeqsdk_400 {

KZeqWriterZeqBase::KZeqWriterZeqBase(KZeqSdkManager& manager, KZeqExporter& exporter, const ZeqWriterLayout& layout)
    : KZeqWriter(manager), mLayout(layout), mExporter(exporter) {}

KZeqWriterZeqBase::~KZeqWriterZeqBase() {
    // Closing here also discards a project that a refused Write left, since FileClose checks
    // mRefused first.
    if (mOwnedFile) FileClose();
}

bool KZeqWriterZeqBase::FileCreate(const char* fileName) {
    // The file object is kept and reused across creates; a project still open on it is closed
    // before the new one is made.
    if (!mOwnedFile) mOwnedFile.reset(KZeqObjectCreate());
    mFile = mOwnedFile.get();
    if (mFile->IsOpen()) mFile->ProjectClose();
    mRefused = false;
    // The version flag is set before the name check, so it holds even when creation then fails.
    mFile->SetIsBeforeVersion6(mLayout.mBeforeVersion6);
    if (!fileName || !*fileName) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KZeqFileHeaderInfo header;
    header.mFileVersion = mLayout.mFileVersion;
    const KString path = KAbsolutePath(fileName);
    // Binary unless the export mode is ASCII, and encrypted only in the encrypted mode.
    if (mFile->ProjectCreate(path.Buffer(), mExportMode != eASCII, mExportMode == eENCRYPTED, &header)) return true;
    const int fileError = mFile->GetLastErrorID();
    // Corrupted and not-created keep their meaning, and any other file error becomes unidentified,
    // with the file's error details copied along.
    const int error = fileError == KZeq::eFileCorrupted    ? eFileCorrupted
                      : fileError == KZeq::eFileNotCreated ? eFileNotCreated
                                                           : eUnidentifiedError;
    mError.CopyLastError(error, mFile->GetError());
    return false;
}

bool KZeqWriterZeqBase::FileClose() {
    if (!mOwnedFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // A scene or options refused by Write leave nothing: the file it was to replace stays.
    if (mRefused) {
        mRefused = false;
        mOwnedFile->ProjectDiscard();
        mOwnedFile.reset();
        mFile = nullptr;
        return false;
    }
    const bool closed = mOwnedFile->ProjectClose();
    if (!closed) {
        // A complete file that could not take its name is no full disk; a write that failed
        // at the end is (with the system's reason either way).
        const int fileError = mOwnedFile->GetLastErrorID();
        // A not-opened error is set without the file's details, and a failed final write is
        // reported as out of disk space.
        if (fileError == KZeq::eFileNotOpened)
            mError.SetLastErrorID(eFileNotOpened);
        else
            mError.CopyLastError(fileError == KZeq::eFileNotCreated  ? eFileNotCreated
                                 : fileError == KZeq::eFileWriteError ? eOutOfDiskSpace
                                                                      : eUnidentifiedError,
                                 mOwnedFile->GetError());
        // What failed when the complete file could not take its name (its access control
        // list could not be given ...): the error holds the system's reason alone.
        const char* refusal = mOwnedFile->GetLastRefusal();
        if (fileError == KZeq::eFileNotCreated && *refusal) mMessage += KString(refusal) + ".\n";
    } else if (*mOwnedFile->GetLastNotice()) {
        // Written, with what was left undone (another user's data folder beside it).
        mMessage += KString(mOwnedFile->GetLastNotice()) + ".\n";
    }
    // Both pointers are cleared whatever the outcome, so the next FileCreate makes a fresh file
    // object.
    mOwnedFile.reset();
    mFile = nullptr;
    return closed;
}

// An object whose creation failed holds no file.
bool KZeqWriterZeqBase::IsFileOpen() { return mOwnedFile && mOwnedFile->IsOpen(); }

KStreamOptions* KZeqWriterZeqBase::GetWriteOptions() { return GetWriteOptions(nullptr); }

KStreamOptions* KZeqWriterZeqBase::GetWriteOptions(IZeqObject*) { return KStreamOptionsZeqCreate(); }

bool KZeqWriterZeqBase::Write(KZeqScene& scene, KStreamOptions* options) { return Write(scene, options, nullptr); }

bool KZeqWriterZeqBase::Write(KZeqScene& scene, KStreamOptions* options, IZeqObject* object) {
    mRefused = false;
    if (RefuseSceneWithoutRoot(scene)) {
        // Only a write into the writer's own file is marked refused; a nested write leaves the
        // caller's file alone.
        mRefused = !object;
        return false;
    }
    KProgress& progress = *KGetGlobalProgress();
    progress.ProgressBegin();
    KStreamOptionsZeq local;
    mMediaCount = 0;
    bool blocked = false;
    // Options of neither class block the write, but the progress calls and layout hooks below
    // still run.
    if (!options || !(options->Is(KStreamOptionsZeq::ClassId) || options->Is(KStreamOptionsMotion::ClassId))) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        blocked = true;
        mRefused = !object;
    } else if (options->Is(KStreamOptionsMotion::ClassId)) {
        // Motion options ask for the animated models alone.
        for (int option = 0; option < KStreamOptionsZeq::eOptionCount; ++option) local.SetOption(option, false);
        // local lives only until Write returns, which is why mOptions is cleared before the
        // return.
        local.SetOption(KStreamOptionsZeq::eANIMATION, true);
        mOptions = &local;
    } else {
        mOptions = static_cast<KStreamOptionsZeq*>(options);
    }
    IZeqObject* own = mFile;
    if (!blocked) {
        if (object) {
            // A nested write goes into the caller's file object; the writer's own is put back once
            // the steps are done.
            mFile = object;
        } else if (!IsFileOpen()) {
            mError.SetLastErrorID(eFileNotCreated);
            blocked = true;
        }
    }
    // One progress section for the scene plus one per selected take in the options: three selected
    // takes give four sections.
    int sections = 1;
    if (!blocked)
        for (int i = 0; i < mOptions->GetTakeInfoCount(); ++i) sections += mOptions->GetTakeInfo(i)->mSelect ? 1 : 0;
    progress.DivideSection(sections);
    if (mLayout.mBeforeSteps) mLayout.mBeforeSteps(*this, scene);

    bool written = !blocked && WriteSections(scene);
    if (!blocked) {
        if (object) {
            mFile = own;
        } else {
            mFile->ProjectCloseSection();
            // The extension section is written even after a failed step; an error it leaves fails
            // the write only if the steps succeeded.
            WriteExtensionSection(scene, mMediaCount);
            // An error now would make the close discard the file.
            if (written && mFile->GetLastErrorID() >= 0) {
                mError.SetLastErrorID(eOutOfDiskSpace);
                mError.SetLastSystemError(mFile->GetError().GetLastSystemError());
                written = false;
            }
        }
    }
    if (mLayout.mAfterSteps) mLayout.mAfterSteps(*this, scene);
    mOptions = nullptr;
    progress.CloseSection();
    progress.ProgressDone();
    return written;
}

bool KZeqWriterZeqBase::WriteSections(KZeqScene& scene) {
    // Media names last for one write; a nested write names its own and gives the outer ones back.
    struct MediaScope {
        std::shared_ptr<MediaLists>& mLists;
        // mOuter is declared after mLists, so it is initialised from it and leaves mMediaLists
        // empty for this write; the destructor puts the outer lists back on every return.
        std::shared_ptr<MediaLists> mOuter = std::move(mLists);
        ~MediaScope() { mLists = std::move(mOuter); }
    } media{mMediaLists};
    bool ok = true;
    for (int i = 0; i < mLayout.mStepCount; ++i) {
        const ZeqWriteStep& step = mLayout.mSteps[i];
        const bool always = (step.mFlags & eZeqRunsAlways) != 0;
        // After the first failure only steps flagged to run always are run: with steps A, B
        // failing, C and D flagged always, only D follows B.
        if (!ok && !always) continue;
        // A negative option number means the step runs whatever the options say.
        if (step.mOption >= 0 && !mOptions->GetOption(step.mOption)) continue;
        if (step.mWrite) step.mWrite(*this, scene);
        if (step.mFlags & eZeqAdvancesProgress) KGetGlobalProgress()->UpdateSection();
        // An error left by a step flagged always is not checked, so it neither fails the write nor
        // sets the writer's error.
        if (ok && !always && mFile->GetLastErrorID() >= 0) {
            mError.SetLastErrorID(eOutOfDiskSpace);
            mError.SetLastSystemError(mFile->GetError().GetLastSystemError());
            ok = false;
        }
    }
    return ok;
}

void KZeqWriterZeqBase::WritePassword() {
    // A nested scene has no section of its own to protect.
    if (IsNested() || !mOptions) return;
    // A password is set only when protection is on and the password is not empty; the summary's
    // protection flag uses the same test.
    if (mOptions->GetPasswordProtection() && !mOptions->GetPassword().IsEmpty())
        mFile->ProjectSetPassword(mOptions->GetPassword().Buffer());
}

bool KZeqWriterZeqBase::WriteExtensionSection(KZeqScene& scene, int mediaCount) {
    KZeq& file = *mFile;
    if (!file.ProjectCreateExtensionSection(false)) return false;
    ZeqSummary summary;
    mOptions->SetTemplate(false);
    if (KZeqEntity* entity = scene.GetEntity()) {
        for (int i = 0; i < entity->GetNodeCount(); ++i) {
            const KString name(entity->GetNode(i)->GetName());
            // The marker is matched after the last colon, so a namespaced name such as
            // "rig:~zeqexport~" also marks the options as a template.
            const int colon = name.ReverseFind(':');
            if ((colon < 0 ? name : name.Mid(static_cast<unsigned>(colon) + 1)) == "~zeqexport~") {
                mOptions->SetTemplate(true);
                break;
            }
        }
    }
    summary.mTemplate = mOptions->GetTemplate();
    summary.mPasswordProtection = mOptions->GetPasswordProtection() && !mOptions->GetPassword().IsEmpty();
    // Slot 0 is the root's GetChildCount(true); slots 1 and 3 are not set here.
    summary.mCounts[0] = scene.GetRootNode() ? scene.GetRootNode()->GetChildCount(true) : 0;
    summary.mCounts[2] = scene.GetCharacterCount();
    // "Constraints" lists the actors too.
    summary.mCounts[4] = scene.GetCharacterCount() + scene.GetActorCount();
    summary.mCounts[5] = mediaCount;
    summary.mSceneInfo = scene.GetSceneInfo();
    summary.mCurrentTake = scene.GetCurrentTakeName();
    KArrayTemplate<KString*> names;
    scene.FillTakeNameArray(names);
    // Takes named Default and unselected takes are left out, as WriteAnimation leaves them out of
    // the Takes section.
    for (int i = 0; i < names.GetCount(); ++i) {
        if (*names[i] == "Default") continue;
        const KZeqTakeInfo* info = scene.GetTakeInfoConst(*names[i]);
        if (info && info->mSelect) summary.mTakes.push_back(info);
    }
    ZeqWriteSummary(file, summary);
    // The names were allocated by FillTakeNameArray and are deleted here once the summary is
    // written.
    for (int i = 0; i < names.GetCount(); ++i) delete names[i];
    file.ProjectCloseSection();
    return true;
}

void KZeqWriterZeqBase::WriteSceneGenericPersistenceSection(KZeqScene& scene) {
    const bool characters = mOptions->GetOption(KStreamOptionsZeq::eCHARACTER);
    // The block is skipped only when there are no poses, no scene info and no character poses, and
    // character poses count only with the character option on.
    if (scene.GetPoseCount() == 0 && !scene.GetSceneInfo() && !(characters && scene.GetCharacterPoseCount() > 0))
        return;
    ZeqWriteBlockBegin(*mFile, "SceneGenericPersistence");
    // Character poses go first, then the other poses, then the scene info.
    if (characters && mLayout.mCharacterPoses) mLayout.mCharacterPoses(*this, scene);
    if (mLayout.mPoses) mLayout.mPoses(*this, scene);
    ZeqWriteSceneInfo(*mFile, scene.GetSceneInfo());
    ZeqWriteBlockEnd(*mFile);
}

bool KZeqWriterZeqBase::WriteThumbnail(KZeqThumbnail* thumbnail) { return ZeqWriteThumbnail(*mFile, thumbnail); }

void KZeqWriterZeqBase::WriteSceneInfo(KZeqSceneInfo* info) { ZeqWriteSceneInfo(*mFile, info); }

bool ZeqWritePropertyBlock(IZeqObject& file, KZeqTakeNodeContainer& object) {
    KArrayTemplate<KProperty*> properties;
    object.FillPropertyList(&properties);
    std::vector<KZeqPropertyValues> replaced;
    // Properties take their default-take values for writing, and each replaced property's earlier
    // values are recorded in replaced.
    object.UpdatePropertiesFromDefaultTake(properties, &replaced);
    const bool written = file.FieldWritePropertiesList(properties);
    // Values are restored in reverse order, so a property replaced twice ends with its
    // first-recorded values.
    for (auto was = replaced.rbegin(); was != replaced.rend(); ++was)
        was->mProperty->SetDataFromDoubles(was->mValues, was->mCount);
    return written;
}

bool ZeqWritePassword(KZeqWriterZeqBase& writer, KZeqScene&) {
    // This adapter always reports success, so in WriteSections a failure shows only through the
    // file's error check.
    writer.WritePassword();
    return true;
}

bool ZeqWriteSceneGenericPersistence(KZeqWriterZeqBase& writer, KZeqScene& scene) {
    writer.WriteSceneGenericPersistenceSection(scene);
    return true;
}

}  // namespace zeqsdk_400
