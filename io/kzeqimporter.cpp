/*
 * Imports files into a scene by looking up the current format row in a process-wide table,
 * building that row's reader and handing it the open, the option parse and the read. FileOpen
 * builds the reader and, for the three Zeq rows, copies the file's mode, version and render
 * resolution back into the importer. GetImportOptions asks the reader for options and, for Zeq
 * options, copies their takes, scene info, current take, password and states into the importer.
 * EnsureOptionsRead runs that parse once per opened file, so the take and scene-info getters work
 * without an explicit options call. Import uses the caller's options, builds them from that copied
 * state or parses them now, then maps the reader's error codes to the importer's.
 */
#include "io/kzeqimporter.h"

#include <algorithm>

#include "fileio/kpath.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqreaderzeq.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsceneinfo.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"

namespace zeqsdk_400 {

namespace {

// Serves all three Zeq rows: one reader takes any Zeq file, and FileOpen then asks it which of the
// three modes the file really is.
KZeqReader* MakeZeqReader(KZeqSdkManager& manager, KZeqImporter& importer) {
    return new KZeqReaderZeq(manager, importer);
}

const char* const kNoRootNode = "The scene has no root node: there is nothing to read into.";

// A row sits at the index of its EFileFormat value. The final all-null row makes the lookups at
// index eFileFormatCount return null.
struct FormatRow {
    const char* mDescription;
    const char* mExtension;
    KZeqImporter::ReaderFactory mReader;  // null: the format is not available yet
};

// Not const: the format libraries set their rows' factories when registered.
FormatRow kFormats[KZeqImporter::eFileFormatCount + 1] = {
    {"ZEQ ascii (*.zeq)", "zeq", &MakeZeqReader},
    {"ZEQ binary (*.zeq)", "zeq", &MakeZeqReader},
    {"ZEQ encrypted (*.zeq)", "zeq", &MakeZeqReader},
    {"Biovision (*.bvh)", "bvh", nullptr},
    {"Motion Analysis (*.htr)", "htr", nullptr},
    {"Motion Analysis (*.trc)", "trc", nullptr},
    {"Acclaim ASF (*.asf)", "asf", nullptr},
    {"Acclaim AMC (*.amc)", "amc", nullptr},
    {"Vicon C3D (*.c3d)", "c3d", nullptr},
    {"Adaptive Optics AOA (*.aoa)", "aoa", nullptr},
    {"Superfluo MCD (*.mcd)", "mcd", nullptr},
    {"Puppeteer VPM (*.vpm)", "vpm", nullptr},
    {"Corvantis MOV (*.mov)", "mov", nullptr},
    {"Ascension BRD (*.brd)", "brd", nullptr},
    {"Autocad DXF (*.dxf)", "dxf", nullptr},
    {"3D Studio 3DS (*.3ds)", "3ds", nullptr},
    {"Vonex OBJ (*.obj)", "obj", nullptr},
    {nullptr, nullptr, nullptr},
};

const char* const kWrongPasswordText = "File is password protected and the provided password is wrong.";

}  // namespace

KZeqImporter::KZeqImporter(KZeqSdkManager& manager) : KZeqIO(manager) { Reset(); }

KZeqImporter::~KZeqImporter() {
    Reset();
    mReader.reset();
}

// FileClose comes first so mOptionsRead is false before the cached takes and scene info go; the
// next getter then parses again.
void KZeqImporter::Reset() {
    FileClose();
    mTakeInfos.clear();
    mCurrentTake.Empty();
    DestroySceneInfo();
    ResetConfiguration();
    // Zero lies outside 1 to 4, so GetFileVersion answers 0.0.0 until a file is opened.
    mVersion[0] = mVersion[1] = mVersion[2] = 0;
    mMessage.Empty();
    mRenderResolution = false;
    mRenderCamera.Empty();
    mRenderMode.Empty();
    mRenderWidth = mRenderHeight = 0.0;
}

bool KZeqImporter::Initialize(const char* fileName) {
    Reset();
    KZeqIO::Initialize(fileName);
    // The ASCII row's extension serves for all Zeq rows. Any other extension returns true without
    // opening, and the file opens on the first GetImportOptions or Import.
    if (KExtensionOfPath(mFileName.Buffer()).Lower().Find(kFormats[eZEQ_ASCII].mExtension) >= 0)
        return FileOpen();
    return true;
}

// Rows 0 to 2 and index 17 (eFileFormatCount, the terminator) are refused. For example, 3 (BVH)
// through 16 are accepted.
bool KZeqImporter::SetReaderFactory(int format, ReaderFactory factory) {
    // The Zeq rows are the importer's own.
    if (format <= eZEQ_ENCRYPTED || format >= eFileFormatCount) return false;
    kFormats[format].mReader = factory;
    return true;
}

const char* KZeqImporter::GetFileFormatDescription(int format) {
    // Uses <= so index 17 reaches the terminator row and yields null, as a negative index does.
    return format >= 0 && format <= eFileFormatCount ? kFormats[format].mDescription : nullptr;
}

const char* KZeqImporter::GetFileFormatExtension(int format) {
    return format >= 0 && format <= eFileFormatCount ? kFormats[format].mExtension : nullptr;
}

void KZeqImporter::SetState(int state, bool value) {
    if (state >= 0 && state < eImportStateCount) mStates[state] = value;
}

bool KZeqImporter::GetState(int state) const { return state >= 0 && state < eImportStateCount && mStates[state]; }

void KZeqImporter::ResetConfiguration() {
    for (bool& state : mStates) state = true;
}

void KZeqImporter::GetFileVersion(int& major, int& minor, int& revision) const {
    // For example, a stored {3, 1, 0} answers 5, 0, 0, while {6, 1, 2} is returned unchanged.
    if (mVersion[0] >= 1 && mVersion[0] <= 4) {
        major = 5, minor = 0, revision = 0;
        return;
    }
    major = mVersion[0], minor = mVersion[1], revision = mVersion[2];
}

bool KZeqImporter::GetDefaultRenderResolution(KString& camera, KString& mode, double& width, double& height) const {
    if (!mRenderResolution) return false;
    camera = mRenderCamera, mode = mRenderMode, width = mRenderWidth, height = mRenderHeight;
    return true;
}

bool KZeqImporter::CreateReader() {
    const ReaderFactory factory = mFormat >= 0 && mFormat < eFileFormatCount ? kFormats[mFormat].mReader : nullptr;
    if (factory) {
        mReader.reset(factory(mManager, *this));
        return true;
    }
    // A row inside the table whose factory is still null gets its own text; a negative or too
    // large index gets the index error.
    if (mFormat >= 0 && mFormat < eFileFormatCount)
        mError.SetLastError(eUnidentifiedError, "Format not available");
    else
        mError.SetLastErrorID(eIndexOutOfRange);
    return false;
}

bool KZeqImporter::FileOpen() {
    if (mFileName.IsEmpty()) {
        mError.SetLastErrorID(eUninitializedFilename);
        return false;
    }
    // Drops any earlier reader and clears mOptionsRead, so the cached takes are parsed again for
    // the new file.
    FileClose();
    if (!CreateReader()) return false;
    // The cast holds because every Zeq row builds a KZeqReaderZeq, and SetReaderFactory refuses to
    // change those rows.
    KZeqReaderZeq* zeq = IsZeqRow() ? static_cast<KZeqReaderZeq*>(mReader.get()) : nullptr;
    if (mReader->FileOpen(mFileName.Buffer())) {
        if (zeq) {
            // The row follows the file: 0 ASCII, 1 binary, 2 encrypted, as the descriptions read.
            mFormat = zeq->GetImportMode();
            zeq->GetVersion(mVersion[0], mVersion[1], mVersion[2]);
            mRenderResolution =
                zeq->GetDefaultRenderResolution(mRenderCamera, mRenderMode, mRenderWidth, mRenderHeight);
        }
        return true;
    }
    const int readerError = mReader->GetLastErrorID();
    int error = eUnidentifiedError;
    // Reader codes from eFileCorrupted to eFileNotOpened pass through as the same number; any
    // other code becomes eUnidentifiedError.
    if (readerError >= KZeqReader::eFileCorrupted && readerError <= KZeqReader::eFileNotOpened) error = readerError;
    // A refused version is still stored, so GetFileVersion can tell which version the reader
    // refused.
    if (zeq && (readerError == KZeqReader::eFileVersionNotSupportedYet ||
                readerError == KZeqReader::eFileVersionNotSupportedAnymore))
        zeq->GetVersion(mVersion[0], mVersion[1], mVersion[2]);
    mError.CopyLastError(error, mReader->GetError());
    // The failed reader is dropped, so the next call that needs one tries FileOpen again.
    FileClose();
    return false;
}

bool KZeqImporter::FileClose() {
    mReader.reset();
    mOptionsRead = false;
    return true;
}

void KZeqImporter::DestroySceneInfo() {
    // The scene info belongs to the manager and goes back through it. Nulling the pointer makes a
    // second call do nothing.
    if (mSceneInfo) mManager.DestroyKZeqSceneInfo(mSceneInfo);
    mSceneInfo = nullptr;
}

KStreamOptions* KZeqImporter::GetImportOptions(EStreamOptionsGeneration generation) {
    // Opens the file lazily when no reader exists yet.
    if (!mReader && !FileOpen()) return nullptr;
    KStreamOptions* options = mReader->GetReadOptions(generation == eParseFile);
    // Any Zeq options, the summary-only kind included, refresh the importer's cached takes, scene
    // info and states.
    if (options && options->Is(KStreamOptionsZeq::ClassId)) GetImportOptionsInfo(static_cast<KStreamOptionsZeq*>(options));
    // Only a failed full parse sets an error; a summary that fails returns null and leaves the
    // last error as it was.
    if (!options && generation == eParseFile) {
        // A format reader's refusal, the same line as in the error, and what it said before it (the
        // plug-in says a Zeq file's refusal from the error alone).
        if (!IsZeqRow()) {
            mMessage.Empty();
            mReader->GetMessage(mMessage);
        }
        if (mReader->GetLastErrorID() == KZeqReader::eWrongPassword)
            mError.SetLastError(ePasswordError, kWrongPasswordText);
        else if (mReader->GetLastErrorID() == KZeqReader::eFileCorrupted)
            mError.SetLastError(eFileCorrupted, mReader->GetLastErrorString());
        else
            mError.SetLastErrorID(eUnidentifiedError);
    }
    return options;
}

KStreamOptions* KZeqImporter::GetImportOptions(IZeqObject* object) {
    if (!object) {
        mError.SetLastErrorID(eFileNotCreated);
        return nullptr;
    }
    KZeqReaderZeq reader(mManager, *this);
    KStreamOptions* options = reader.GetReadOptions(object, true);
    if (!options) mError.SetLastErrorID(eUnidentifiedError);
    return options;
}

void KZeqImporter::ReleaseImportOptions(KStreamOptions* options) {
    if (options) options->Destroy();
}

bool KZeqImporter::UpdateImportOptions(KStreamOptions* options) {
    // Only a Zeq row with an open reader and Zeq options is passed on; everything else answers
    // false.
    if (!IsZeqRow() || !options || !options->Is(KStreamOptionsZeq::ClassId) || !mReader) return false;
    return static_cast<KZeqReaderZeq*>(mReader.get())->UpdateImportOptions(options);
}

void KZeqImporter::GetImportOptionsInfo(KStreamOptionsZeq* options) {
    if (!options) return;
    mTakeInfos.clear();
    for (int i = 0; i < options->GetTakeInfoCount(); ++i)
        mTakeInfos.push_back(std::make_unique<KZeqTakeInfo>(*options->GetTakeInfo(i)));
    DestroySceneInfo();
    // The scene info is created only when the options carry one and the manager builds one;
    // otherwise mSceneInfo stays null.
    if (options->GetSceneInfo() && (mSceneInfo = mManager.CreateKZeqSceneInfo())) *mSceneInfo = *options->GetSceneInfo();
    mCurrentTake = options->GetCurrentTake();
    // Options read from a file bring no password: the caller's stays.
    if (!options->GetPassword().IsEmpty()) mPassword = options->GetPassword();
    // Copies state i from option i, index for index.
    for (int i = 0; i < eImportStateCount; ++i) mStates[i] = options->GetOption(i);
}

void KZeqImporter::SetImportOptionsInfo(KStreamOptionsZeq* options) {
    if (!options) return;
    options->ClearTakeInfos();
    for (const auto& info : mTakeInfos) options->AddTakeInfo(*info);
    options->SetCurrentTake(mCurrentTake.Buffer());
    options->SetPassword(mPassword.Buffer());
    options->SetMostBakeSamples(mMostBakeSamples);
    for (int i = 0; i < eImportStateCount; ++i) options->SetOption(i, mStates[i]);
}

// Non-Zeq rows always answer false, so the getters below give 0, null or an empty name for them.
bool KZeqImporter::EnsureOptionsRead() {
    if (!IsZeqRow()) return false;
    if (mOptionsRead) return true;
    KStreamOptions* options = GetImportOptions(eParseFile);
    if (!options) return false;
    // GetImportOptions has already copied what the importer needs, so the options themselves are
    // no longer needed.
    options->Destroy();
    mOptionsRead = true;
    return true;
}

int KZeqImporter::GetTakeCount() { return EnsureOptionsRead() ? static_cast<int>(mTakeInfos.size()) : 0; }

KZeqTakeInfo* KZeqImporter::GetTakeInfo(int index) {
    if (!EnsureOptionsRead() || index < 0 || index >= static_cast<int>(mTakeInfos.size())) return nullptr;
    return mTakeInfos[static_cast<std::size_t>(index)].get();
}

KString KZeqImporter::GetCurrentTakeName() { return EnsureOptionsRead() ? mCurrentTake : KString(); }

KZeqSceneInfo* KZeqImporter::GetSceneInfo() { return EnsureOptionsRead() ? mSceneInfo : nullptr; }

bool KZeqImporter::RefuseSceneWithoutRoot(KZeqScene& scene) {
    if (scene.GetRootNode()) return false;
    // Every reader hangs what it reads under the root: refused before the file is read.
    mError.SetLastError(eUnidentifiedError, kNoRootNode);
    mMessage = kNoRootNode;
    return true;
}

bool KZeqImporter::Import(KZeqScene& scene, KStreamOptions* options) {
    KStreamOptionsZeq local;
    if (RefuseSceneWithoutRoot(scene)) return false;
    if (!mReader && !FileOpen()) return false;
    KStreamOptions* owned = nullptr;
    if (!options) {
        if (!IsZeqRow()) {
            mError.SetLastErrorID(eStreamOptionsNotSet);
            return false;
        }
        // Once read, the options are rebuilt from the cached state, which carries any changes a
        // caller made to the take infos.
        if (mOptionsRead) {
            SetImportOptionsInfo(&local);
            options = &local;
        } else {
            // Parsed now; the importer owns the result and destroys it after the read.
            owned = GetImportOptions(eParseFile);
            if (!owned) {
                // Refused for its password, as the read itself would be: the scene is cleared alike.
                if (mError.GetLastErrorID() == ePasswordError) scene.Clear();
                return false;
            }
            mOptionsRead = true;
            KStreamOptionsZeq* read = static_cast<KStreamOptionsZeq*>(owned);
            // Options read from the file carry no password, so the importer's is put in for an
            // encrypted file.
            if (read->GetPassword().IsEmpty()) read->SetPassword(mPassword.Buffer());
            read->SetMostBakeSamples(mMostBakeSamples);
            options = owned;
        }
    }
    // The options may be the stack object local, so mStreamOptions points at them only while the
    // read runs.
    if (IsZeqRow()) mStreamOptions = options;
    const bool read = mReader->Read(scene, options);
    mMessage.Empty();
    mReader->GetMessage(mMessage);
    if (IsZeqRow()) mStreamOptions = nullptr;
    if (!read) {
        // A wrong password gets fixed text; codes from eFileCorrupted to eFileNotOpened, and a
        // missing-options code, keep the reader's text; anything else becomes eUnidentifiedError.
        const int readerError = mReader->GetLastErrorID();
        if (readerError == KZeqReader::eWrongPassword)
            mError.SetLastError(ePasswordError, kWrongPasswordText);
        else if (readerError >= KZeqReader::eFileCorrupted && readerError <= KZeqReader::eFileNotOpened)
            mError.CopyLastError(readerError, mReader->GetError());
        else if (readerError == KZeqReader::eStreamOptionsNotSet)
            // The reader's text says what the options lack (an AMC file's ASF skeleton).
            mError.CopyLastError(eStreamOptionsNotSet, mReader->GetError());
        else
            mError.SetLastErrorID(eUnidentifiedError);
    }
    // Reached after both a successful and a failed read, so parsed options never outlive the call.
    if (owned) owned->Destroy();
    return read;
}

bool KZeqImporter::Import(KZeqScene& scene, KStreamOptions* options, IZeqObject* object) {
    if (RefuseSceneWithoutRoot(scene)) return false;
    if (!options) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    if (!object) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    // A nested scene is always read by a temporary Zeq reader, whatever the row; mReader and the
    // open file are left alone.
    KZeqReaderZeq reader(mManager, *this);
    mStreamOptions = options;
    const bool read = reader.Read(scene, options, object);
    mMessage.Empty();
    reader.GetMessage(mMessage);
    mStreamOptions = nullptr;
    // Every failure becomes eUnidentifiedError; the reader's own text reaches only mMessage.
    if (!read) mError.SetLastErrorID(eUnidentifiedError);
    return read;
}

}  // namespace zeqsdk_400
