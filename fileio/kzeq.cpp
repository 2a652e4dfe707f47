/*
 * Implements the public KZeq calls by handing each to the Impl that mImpl owns, with many of them
 * wrapped in Guard or GuardText so that an exception becomes an eOutOfMemory error and a fallback
 * result. The ZEQ_WRITE calls send each value to the binary body writer or the ASCII writer,
 * chosen by mBinary, and pass the result through AfterWrite. Reads go through mReader, and
 * failures are reported through AfterRead. The state they share is the Impl's mode, current
 * section, error and path. A caller opens or creates a file, opens a section, then writes or reads
 * fields between Begin and End, and finally closes.
 */
#include "fileio/kzeq.h"

// KZeq: the public calls, each guarded so that no exception leaves the object.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "fileio/kpath.h"
#include "fileio/kzeqimpl.h"

namespace zeqsdk_400 {

using namespace zeqdetail;

namespace zeqdetail {
// The texts line up with EError by position, eFileCorrupted (0) first and eOutOfMemory (8) last,
// and the array is sized by eErrorCount, so a new error needs its text at the same position.
const char* const kZeqErrorTable[KZeq::eErrorCount] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "File write error",
    "Operation not allowed on this file",
    "Embedded file cannot be extracted",
    "Out of memory",
};
}  // namespace zeqdetail

// --- KZeqFileHeaderInfo --------------------------------------------------------------

KZeqFileHeaderInfo::KZeqFileHeaderInfo() { Reset(); }

// Used by the constructor, so a fresh header has empty texts, zero sizes, a zero time stamp and
// kDefaultFileVersion (6000).
void KZeqFileHeaderInfo::Reset() {
    mCameraName = "";
    mResolutionMode = "";
    mResolutionW = 0.0;
    mResolutionH = 0.0;
    mCreationTimeStamp = kLocalTime{0, 0, 0, 0, 0, 0, 0};
    mCreator = "";
    mFileVersion = KZeq::kDefaultFileVersion;
}

// --- KZeq ---------------------------------------------------------------------------------------------

namespace {

// SetLastErrorID is itself wrapped in a try because this function is noexcept, and anything thrown
// out of it would end the program.
void NoteOutOfMemory(KZeq::Impl& impl) noexcept {
    try {
        impl.mError.SetLastErrorID(KZeq::eOutOfMemory);
    } catch (...) {
    }
}

// Keeps exceptions (only std::bad_alloc can arise) inside the object.
template <class R, class F>
R Guard(KZeq::Impl& impl, R fallback, F&& body) noexcept {
    // R is deduced from the fallback, so the body's result must convert to it; any exception is
    // recorded as out of memory and answered with the fallback.
    try {
        return body();
    } catch (...) {
        NoteOutOfMemory(impl);
        return fallback;
    }
}

// The same for a text: the fallback is made only when it is needed (a string
// read is the most frequent call of a read).
template <class F>
KString GuardText(KZeq::Impl& impl, const char* fallback, F&& body) noexcept {
    // Unlike Guard, no fallback KString exists until the catch path needs one.
    try {
        return body();
    } catch (...) {
        NoteOutOfMemory(impl);
        // Building the fallback may throw as well, in which case an empty KString is answered.
        try {
            return KString(fallback);
        } catch (...) {
            return KString();
        }
    }
}

}  // namespace

// mImpl is set here and never reset, which is why every other method dereferences it without a
// check.
KZeq::KZeq() : mImpl(new Impl()) {}

// ProjectClose is guarded, so completing or discarding a file being created cannot throw out of
// the destructor.
KZeq::~KZeq() {
    if (mImpl->mMode != Impl::Mode::eClosed) ProjectClose();
}

bool KZeq::ProjectOpen(const char* pName, bool pReadOnly, bool pOpenMainSection, KZeqFileHeaderInfo* pHeader) {
    return Guard(*mImpl, false, [&] {
        // A null or empty name skips the extension logic, and Open itself answers the failure.
        if (!pName || !*pName) return mImpl->Open(pName, pReadOnly, pOpenMainSection, pHeader);
        // A name without an extension gets ".zeq" only when it names nothing to open as it is
        // (a folder named like the file beside it included); a folder alone is refused as one.
        KString path(pName);
        struct stat st;
        // Example for "shot": if nothing is named "shot", "shot.zeq" is opened; if "shot" is a
        // folder and "shot.zeq" exists, "shot.zeq" is opened; a lone folder "shot" stays as it is
        // and Open refuses it; a regular file "shot" opens as it is.
        if (KExtensionOfPath(pName).IsEmpty()) {
            const KString withExtension = path + ".zeq";
            const bool named = ::stat(pName, &st) == 0;
            if (!named || (S_ISDIR(st.st_mode) && ::stat(withExtension.Buffer(), &st) == 0)) path = withExtension;
        }
        return mImpl->Open(path.Buffer(), pReadOnly, pOpenMainSection, pHeader);
    });
}

// Passes the name to Open unchanged, with no ".zeq" added.
bool KZeq::ProjectOpenDirect(const char* pName, bool pReadOnly, bool pOpenMainSection, KZeqFileHeaderInfo* pHeader) {
    return Guard(*mImpl, false, [&] { return mImpl->Open(pName, pReadOnly, pOpenMainSection, pHeader); });
}

bool KZeq::ProjectOpenStream(KChainedFile& pStream, bool pReadOnly, bool pOpenMainSection,
                             KZeqFileHeaderInfo* pHeader) {
    return Guard(*mImpl, false, [&] {
        // Mirrors Open for a stream: any open file is closed and the state and error cleared
        // before the caller's stream (not owned) becomes the source for OpenCommon.
        if (mImpl->mMode != Impl::Mode::eClosed) mImpl->Close();
        mImpl->ResetState();
        mImpl->mError.ClearLastError();
        mImpl->mStream = &pStream;
        return mImpl->OpenCommon(pReadOnly, pOpenMainSection, pHeader);
    });
}

bool KZeq::ProjectCreate(const char* pName, bool pBinary, bool pEncrypted, KZeqFileHeaderInfo* pHeader) {
    return Guard(*mImpl, false, [&] { return mImpl->Create(pName, pBinary, pEncrypted, pHeader); });
}

bool KZeq::ProjectCreateStream(KChainedFile& pStream, bool pBinary, bool pEncrypted, KZeqFileHeaderInfo* pHeader) {
    return Guard(*mImpl, false, [&] {
        Impl& impl = *mImpl;
        if (impl.mMode != Impl::Mode::eClosed) impl.Close();
        impl.ResetState();
        impl.mError.ClearLastError();
        // Without a header the version is kDefaultFileVersion. Example: 7000 gives
        // eFileVersionNotSupportedYet, 999 gives eFileVersionNotSupportedAnymore, and 6000 passes.
        const int version = pHeader ? pHeader->mFileVersion : kDefaultFileVersion;
        if (version >= kFirstUnsupportedFileVersion) return impl.Fail(eFileVersionNotSupportedYet);
        if (version < kMinimumFileVersion) return impl.Fail(eFileVersionNotSupportedAnymore);
        // The stream is attached only after the version checks, so a refused version leaves
        // nothing attached.
        impl.mStream = &pStream;
        if (!impl.CreateCommon(pBinary, pEncrypted, pHeader)) {
            // A failed start drops whatever was begun instead of leaving a half-made file open.
            impl.Discard();
            return false;
        }
        return true;
    });
}

bool KZeq::ProjectClose() {
    return Guard(*mImpl, false, [&] { return mImpl->Close(); });
}

bool KZeq::ProjectDiscard() {
    return Guard(*mImpl, false, [&] {
        // Only a file being created can be discarded; in any other mode this answers false without
        // setting an error.
        if (mImpl->mMode != Impl::Mode::eWrite) return false;
        mImpl->Discard();
        return true;
    });
}

// Section 0 is the main section.
bool KZeq::ProjectOpenMainSection() {
    return Guard(*mImpl, false, [&] { return mImpl->OpenSection(0); });
}

int KZeq::ProjectGetExtensionSectionCount() const {
    // mSections holds the main section at index 0. Example: 3 entries give 2 extensions, while 1
    // or 0 entries give 0.
    const std::size_t count = mImpl->mSections.size();
    return count > 1 ? static_cast<int>(count - 1) : 0;
}

bool KZeq::ProjectOpenExtensionSection(int pIndex) {
    // The range is checked outside the guard, and extension i is section i + 1.
    if (pIndex < 0 || pIndex >= ProjectGetExtensionSectionCount()) return false;
    return Guard(*mImpl, false, [&] { return mImpl->OpenSection(pIndex + 1); });
}

bool KZeq::ProjectCreateExtensionSection(bool pOverwriteLast) {
    return Guard(*mImpl, false, [&] { return mImpl->CreateExtensionSection(pOverwriteLast); });
}

bool KZeq::ProjectCloseSection() {
    return Guard(*mImpl, false, [&] { return mImpl->CloseSection(); });
}

int KZeq::ProjectGetCurrentSectionIndex() const { return mImpl->mCurrent; }

int KZeq::ProjectGetSectionVersion(int pSection) const { return mImpl->SectionVersion(pSection); }

// Example: 5812 gives major 5, minor 8 and revision 12, and 6000 gives 6, 0, 0; the tens digit
// belongs to the revision.
void KZeq::ProjectConvertVersionNumber(int pVersion, int& pMajor, int& pMinor, int& pRevision) {
    pMajor = pVersion / 1000;
    pMinor = (pVersion % 1000) / 100;
    pRevision = pVersion % 100;
}

bool KZeq::ProjectSetPassword(const char* pPassword) {
    return Guard(*mImpl, false, [&] {
        Impl& impl = *mImpl;
        // Refused unless the Impl can write.
        if (!impl.CanWrite()) return false;
        // A null or empty password clears the flag, and the stored text becomes "" so no KString
        // is built from null.
        impl.mSectionPasswordSet = pPassword && *pPassword;
        impl.mSectionPassword = impl.mSectionPasswordSet ? pPassword : "";
        return true;
    });
}

bool KZeq::CheckPassword(const char* pPassword) {
    return Guard(*mImpl, false, [&] { return mImpl->CheckPassword(pPassword); });
}

bool KZeq::IsOpen() const { return mImpl->mMode != Impl::Mode::eClosed; }
bool KZeq::IsBinary() const { return mImpl->mBinary; }
bool KZeq::IsEncrypted() const { return mImpl->mEncrypted; }

bool KZeq::IsPasswordProtected() const {
    // While a section is being written, this answers whether a password was set for it; otherwise
    // it needs an open section (mCurrent >= 0) that is still locked.
    if (mImpl->mSectionWriting) return mImpl->mSectionPasswordSet;
    return mImpl->mCurrent >= 0 && mImpl->mLocked;
}

// 2000 and later count; a closed file answers false.
bool KZeq::IsVersion2000OrLater() const { return IsOpen() && mImpl->mHeader.mFileVersion > 1999; }
int KZeq::GetFileVersion() const { return IsOpen() ? mImpl->mHeader.mFileVersion : 0; }

KString KZeq::GetFilePath() const {
    // Guarded because copying the path may allocate.
    return Guard(*mImpl, KString(""), [&] { return mImpl->mPath; });
}

KError& KZeq::GetError() { return mImpl->mError; }
const KError& KZeq::GetError() const { return mImpl->mError; }
int KZeq::GetLastErrorID() const { return mImpl->mError.GetLastErrorID(); }
const char* KZeq::GetLastErrorString() const { return mImpl->mError.GetLastErrorString(); }
const char* KZeq::GetLastRefusal() const { return mImpl->mRefusal.Buffer(); }

const char* KZeq::GetLastNotice() const { return mImpl->mNotice.Buffer(); }

// --- writing --------------------------------------------------------------------------------------

#define ZEQ_WRITE(binaryCall, asciiCall)                                                   \
    do {                                                                                   \
        Impl& impl = *mImpl;                                                               \
        if (!impl.CanWrite()) return false;                                                \
        return impl.AfterWrite(impl.mBinary ? impl.mBodyWriter.binaryCall : impl.mAsciiWriter.asciiCall); \
    } while (false)

bool KZeq::FieldWriteBegin(const char* pName) { return FieldWriteBegin(pName, pName ? std::strlen(pName) : 0); }

// A null name becomes an empty view, and pLength is ignored in that case.
bool KZeq::FieldWriteBegin(const char* pName, std::size_t pLength) {
    const std::string_view name(pName ? pName : "", pName ? pLength : 0);
    return Guard(*mImpl, false, [&] { ZEQ_WRITE(FieldBegin(name), FieldBegin(name)); });
}

// ZEQ_WRITE answers false when CanWrite refuses, else makes the named call on mBodyWriter (binary)
// or mAsciiWriter (ASCII) and returns what AfterWrite makes of its result.
bool KZeq::FieldWriteEnd() { ZEQ_WRITE(FieldEnd(), FieldEnd()); }

bool KZeq::FieldWriteRecord(const char* pName, const std::string_view* pTexts, int pTextCount, const char* pTypes,
                            const double* pNumbers, int pNumberCount) {
    // Arguments are checked before any byte is written: the text array is needed only with texts,
    // and the types and numbers only with numbers.
    if (pTextCount < 0 || pNumberCount < 0 || (pTextCount > 0 && !pTexts) || (pNumberCount > 0 && (!pTypes || !pNumbers)))
        return false;
    const std::string_view name = View(pName);
    Impl& impl = *mImpl;
    return Guard(impl, false, [&] {
        if (!impl.CanWrite()) return false;
        // A binary file writes the whole record in one body-writer call.
        if (impl.mBinary)
            return impl.AfterWrite(impl.mBodyWriter.WriteRecord(name, pTexts, pTextCount, pTypes, pNumbers, pNumberCount));
        ZeqAsciiWriter& writer = impl.mAsciiWriter;
        // In ASCII the record is built from the single calls. Example: types "ID" with numbers
        // {3.0, 2.5} write the int 3, then the double 2.5; any type other than 'I' writes a
        // double.
        bool ok = impl.AfterWrite(writer.FieldBegin(name));
        for (int i = 0; ok && i < pTextCount; ++i) ok = impl.AfterWrite(writer.WriteString(pTexts[i]));
        for (int i = 0; ok && i < pNumberCount; ++i)
            ok = impl.AfterWrite(pTypes[i] == 'I' ? writer.WriteInt(static_cast<std::int32_t>(pNumbers[i]))
                                                  : writer.WriteDouble(pNumbers[i]));
        // FieldEnd is tried even after a failed value so the field is closed, and the answer is
        // true only when everything succeeded.
        return impl.AfterWrite(writer.FieldEnd()) && ok;
    });
}
bool KZeq::FieldWriteBlockBegin() { ZEQ_WRITE(BlockBegin(), BlockBegin()); }
bool KZeq::FieldWriteBlockEnd() { ZEQ_WRITE(BlockEnd(), BlockEnd()); }

bool KZeq::FieldWriteC(const char* pValue) { return FieldWriteC(pValue, pValue ? std::strlen(pValue) : 0); }

bool KZeq::FieldWriteC(const char* pValue, std::size_t pLength) {
    const std::string_view text(pValue ? pValue : "", pValue ? pLength : 0);
    ZEQ_WRITE(WriteString(text), WriteString(text));
}

bool KZeq::FieldWriteI(int pValue) { ZEQ_WRITE(WriteInt(pValue), WriteInt(pValue)); }
bool KZeq::FieldWriteL(kLongLong pValue) { ZEQ_WRITE(WriteLong(pValue), WriteLong(pValue)); }
bool KZeq::FieldWriteD(double pValue) { ZEQ_WRITE(WriteDouble(pValue), WriteDouble(pValue)); }
bool KZeq::FieldWriteCH(char pValue) { ZEQ_WRITE(WriteChar(pValue), WriteChar(pValue)); }

bool KZeq::FieldWriteT(KTime pValue) {
    // Above version 2000 the time is written as raw ticks; at exactly 2000 or below it is written
    // as seconds in a double.
    if (mImpl->mWriteVersion > 2000) return FieldWriteL(pValue.Get());
    return FieldWriteD(pValue.GetSecondDouble());
}

// The stop time is not written when writing the start fails.
bool KZeq::FieldWriteTS(KTimeSpan pValue) { return FieldWriteT(pValue.GetStart()) && FieldWriteT(pValue.GetStop()); }

bool KZeq::FieldWriteDn(const double* pValues, int pCount) {
    // A negative count is refused, and a null array is accepted only with a count of 0; the same
    // checks guard the three array writers below.
    if (pCount < 0 || (!pValues && pCount > 0)) return false;
    const std::size_t n = static_cast<std::size_t>(pCount);
    ZEQ_WRITE(WriteArray(kTagDouble, pValues, n), WriteDoubles(pValues, n));
}

bool KZeq::FieldWriteFn(const float* pValues, int pCount) {
    if (pCount < 0 || (!pValues && pCount > 0)) return false;
    const std::size_t n = static_cast<std::size_t>(pCount);
    ZEQ_WRITE(WriteArray(kTagFloat, pValues, n), WriteFloats(pValues, n));
}

bool KZeq::FieldWriteIn(const int* pValues, int pCount) {
    if (pCount < 0 || (!pValues && pCount > 0)) return false;
    const std::size_t n = static_cast<std::size_t>(pCount);
    ZEQ_WRITE(WriteArray(kTagInt, pValues, n), WriteInts(pValues, n));
}

bool KZeq::FieldWriteLn(const kLongLong* pValues, int pCount) {
    if (pCount < 0 || (!pValues && pCount > 0)) return false;
    const std::size_t n = static_cast<std::size_t>(pCount);
    ZEQ_WRITE(WriteArray(kTagLong, pValues, n), WriteLongs(pValues, n));
}

#undef ZEQ_WRITE

bool KZeq::WriteComments(const char* pComment) {
    return Guard(*mImpl, false, [&] {
        Impl& impl = *mImpl;
        if (!impl.CanWrite()) return false;
        // Binary files have no comments, so this answers true without writing anything.
        if (impl.mBinary) return true;
        return impl.AfterWrite(impl.mAsciiWriter.Comment(View(pComment)));
    });
}

bool KZeq::FieldWriteEmbeddedFile(KString pFileName, KString pRelativeFileName) {
    return Guard(*mImpl, false, [&] { return mImpl->WriteEmbedded(pFileName, pRelativeFileName); });
}

bool KZeq::FieldWriteEmbeddedContent(int pDescriptor, KString pStoredName) {
    return Guard(*mImpl, false, [&] {
        KChainedStdioFile source;
        // The duplicate (close-on-exec) leaves the caller's descriptor open and theirs; a negative
        // descriptor answers false.
        const int fd = pDescriptor >= 0 ? ::fcntl(pDescriptor, F_DUPFD_CLOEXEC, 0) : -1;
        // lseek answers the new offset, so anything but 0, -1 included, is a failed rewind, and
        // the duplicate is closed. Duplicates share one offset, so the rewind also moves the
        // caller's descriptor.
        if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) != 0) ::close(fd);
        // OpenDescriptor closes what it cannot take.
        else if (fd >= 0 && source.OpenDescriptor(fd, "rb"))
            return mImpl->WriteEmbeddedFrom(source, pStoredName);
        return false;
    });
}

const KHeldFolder& KZeq::GetEmbeddedFolder() const { return mImpl->mEmbeddedFolder; }

// --- reading --------------------------------------------------------------------------------------

bool KZeq::FieldReadBegin(const char* pName) { return FieldReadBegin(pName, pName ? std::strlen(pName) : 0); }

bool KZeq::FieldReadBegin(const char* pName, std::size_t pLength) {
    Impl& impl = *mImpl;
    // Readability is checked before the guard, and the name view follows the same null rule as the
    // writes.
    if (!impl.Readable()) return false;
    const std::string_view name(pName ? pName : "", pName ? pLength : 0);
    return Guard(impl, false, [&] { return impl.AfterRead(impl.mReader.FieldBegin(name)); });
}

bool KZeq::FieldReadEnd() {
    Impl& impl = *mImpl;
    return impl.Readable() && impl.AfterRead(impl.mReader.FieldEnd());
}

bool KZeq::FieldReadBlockBegin() {
    Impl& impl = *mImpl;
    return impl.Readable() && impl.AfterRead(impl.mReader.BlockBegin());
}

// Unlike the other block and field calls, the reader's answer is returned here without going
// through AfterRead.
bool KZeq::FieldReadBlockEnd() { return mImpl->Readable() && mImpl->mReader.BlockEnd(); }

bool KZeq::FieldReadResetPosition() {
    if (!mImpl->Readable()) return false;
    mImpl->mReader.ResetPosition();
    return true;
}

int KZeq::FieldGetInstanceCount(const char* pName) {
    Impl& impl = *mImpl;
    if (!impl.Readable()) return 0;
    // The count has no result of its own to report, so AfterRead is handed true.
    return Guard(impl, 0, [&] {
        const int count = impl.mReader.InstanceCount(View(pName));
        impl.AfterRead(true);
        return count;
    });
}

int KZeq::FieldGetBlockFieldCount() {
    Impl& impl = *mImpl;
    if (!impl.Readable()) return 0;
    return Guard(impl, 0, [&] {
        const int count = impl.mReader.BlockFieldCount();
        impl.AfterRead(true);
        return count;
    });
}

KString KZeq::FieldGetBlockFieldName(int pIndex) {
    Impl& impl = *mImpl;
    return GuardText(impl, "", [&] {
        // An unreadable section answers "" inside the guard.
        if (!impl.Readable()) return KString("");
        const std::string_view name = impl.mReader.BlockFieldName(pIndex);
        impl.AfterRead(true);
        // A view with null data becomes "", and the size is passed so names with any bytes keep
        // their length.
        return KString(name.data() ? name.data() : "", name.size());
    });
}

// Both counts are 0 while the section is not readable.
int KZeq::FieldReadGetCount() const { return mImpl->Readable() ? mImpl->mReader.Count() : 0; }
int KZeq::FieldReadGetRemain() const { return mImpl->Readable() ? mImpl->mReader.Remain() : 0; }

char KZeq::FieldReadGetType() const {
    Impl& impl = *mImpl;
    const std::uint8_t type = impl.Readable() ? impl.mReader.PeekType() : 0;
    impl.AfterRead(true);
    // A type of 0 means no value is left and is answered as 'S', so 'S' stands both for a string
    // and for nothing left.
    return type ? static_cast<char>(type) : 'S';
}

// Value reads: a failure is either "no value left" or damage, which AfterRead reports.
KString KZeq::FieldReadC() {
    Impl& impl = *mImpl;
    return GuardText(impl, "", [&] {
        KString value;
        // On failure the value stays empty, and AfterRead is told only when the section is
        // readable.
        if (impl.Readable() && !impl.mReader.ReadString(value)) impl.AfterRead(false);
        return value;
    });
}

std::string_view KZeq::FieldReadCView() {
    Impl& impl = *mImpl;
    std::string_view value;
    // The view points into impl.mText, so the next text read can overwrite what it shows; this
    // call is not guarded.
    if (impl.Readable() && !impl.mReader.ReadText(value, impl.mText)) impl.AfterRead(false);
    return value;
}

bool KZeq::FieldReadPattern(const char* pName, const KZeqFieldPattern* pPatterns, int pCount, bool pAll,
                            double* pNumbers, int pRoom, int* pTaken) {
    Impl& impl = *mImpl;
    int taken = 0;
    // Refused before reading when the section is unreadable, no patterns are given, or the room
    // and the number array disagree.
    if (!impl.Readable() || !pPatterns || pCount <= 0 || pRoom < 0 || (pRoom > 0 && !pNumbers)) return false;
    const bool read = Guard(impl, false, [&] {
        return impl.mReader.ReadPattern(View(pName), pPatterns, pCount, pAll, pNumbers, pRoom, taken);
    });
    // *pTaken is written only on success, and it may be null.
    if (read && pTaken) *pTaken = taken;
    return read;
}

// The reader has an open field only while its section is readable, so the value
// is taken first and the state looked at only when there was none.
int KZeq::FieldReadI() {
    Impl& impl = *mImpl;
    std::int32_t value = 0;
    // The value stays 0 when none could be read.
    if (!impl.mReader.ReadInt(value) && impl.Readable()) impl.AfterRead(false);
    return value;
}

kLongLong KZeq::FieldReadL() {
    Impl& impl = *mImpl;
    std::int64_t value = 0;
    if (!impl.mReader.ReadLong(value) && impl.Readable()) impl.AfterRead(false);
    return value;
}

double KZeq::FieldReadD() {
    Impl& impl = *mImpl;
    double value = 0.0;
    if (!impl.mReader.ReadDouble(value) && impl.Readable()) impl.AfterRead(false);
    return value;
}

// Reads a double and narrows it, so float reads follow every rule of FieldReadD.
float KZeq::FieldReadF() { return static_cast<float>(FieldReadD()); }

char KZeq::FieldReadCH() {
    Impl& impl = *mImpl;
    char value = 0;
    if (!impl.mReader.ReadChar(value) && impl.Readable()) impl.AfterRead(false);
    return value;
}

KTime KZeq::FieldReadT() {
    Impl& impl = *mImpl;
    std::int64_t ticks = 0;
    // Ticks are tried first; only when that fails in a readable section is the value read as a
    // time for the current section's version, and only a failure of both is reported.
    if (!impl.mReader.ReadTicks(ticks) && impl.Readable() &&
        !impl.mReader.ReadTime(ticks, impl.SectionVersion(impl.mCurrent))) {
        impl.AfterRead(false);
    }
    return KTime(ticks);
}

KTimeSpan KZeq::FieldReadTS() {
    // Both times are always read, start before stop.
    const KTime start = FieldReadT();
    const KTime stop = FieldReadT();
    return KTimeSpan(start, stop);
}

KString KZeq::FieldReadC(const char* pName, const char* pDefault) {
    Impl& impl = *mImpl;
    return GuardText(impl, pDefault ? pDefault : "", [&] {
        KString value(pDefault ? pDefault : "");
        // A missing field answers the default; otherwise the read's outcome goes to AfterRead and
        // the field is ended either way.
        if (!FieldReadBegin(pName)) return value;
        impl.AfterRead(impl.mReader.ReadString(value));
        FieldReadEnd();
        return value;
    });
}

int KZeq::FieldReadI(const char* pName, int pDefault) {
    std::int32_t value = pDefault;
    // When no further field has this name, pDefault is answered without touching the reader; the
    // same holds for the named reads below.
    if (!FieldReadBegin(pName)) return pDefault;
    mImpl->AfterRead(mImpl->mReader.ReadInt(value));
    FieldReadEnd();
    return value;
}

kLongLong KZeq::FieldReadL(const char* pName, kLongLong pDefault) {
    std::int64_t value = pDefault;
    if (!FieldReadBegin(pName)) return pDefault;
    mImpl->AfterRead(mImpl->mReader.ReadLong(value));
    FieldReadEnd();
    return value;
}

double KZeq::FieldReadD(const char* pName, double pDefault) {
    double value = pDefault;
    if (!FieldReadBegin(pName)) return pDefault;
    mImpl->AfterRead(mImpl->mReader.ReadDouble(value));
    FieldReadEnd();
    return value;
}

char KZeq::FieldReadCH(const char* pName, char pDefault) {
    char value = pDefault;
    if (!FieldReadBegin(pName)) return pDefault;
    mImpl->AfterRead(mImpl->mReader.ReadChar(value));
    FieldReadEnd();
    return value;
}

KTime KZeq::FieldReadT(const char* pName) {
    // A missing field answers time 0.
    if (!FieldReadBegin(pName)) return KTime(0);
    const KTime value = FieldReadT();
    FieldReadEnd();
    return value;
}

KTimeSpan KZeq::FieldReadTS(const char* pName) {
    if (!FieldReadBegin(pName)) return KTimeSpan(KTime(0), KTime(0));
    const KTimeSpan value = FieldReadTS();
    FieldReadEnd();
    return value;
}

bool KZeq::FieldReadDn(const char* pName, double* pValues, const double* pDefaults, unsigned int pCount) {
    if (!FieldReadBegin(pName)) {
        // Copies pCount doubles of defaults only when both arrays are given.
        if (pDefaults && pValues && pCount > 0) std::memmove(pValues, pDefaults, pCount * sizeof(double));
        return false;
    }
    // How many values were read is not checked, so a found field always answers true.
    if (pValues) mImpl->mReader.ReadDoubles(pValues, pCount);
    mImpl->AfterRead(true);
    FieldReadEnd();
    return true;
}

int KZeq::FieldReadDn(double* pValues, int pCount) {
    // Null arrays, counts of 0 or below and unreadable sections answer 0 values read; the array
    // reads below check the same.
    if (!pValues || pCount <= 0 || !mImpl->Readable()) return 0;
    const std::size_t read = mImpl->mReader.ReadDoubles(pValues, static_cast<std::size_t>(pCount));
    mImpl->AfterRead(true);
    return static_cast<int>(read);
}

int KZeq::FieldReadFn(float* pValues, int pCount) {
    if (!pValues || pCount <= 0 || !mImpl->Readable()) return 0;
    const std::size_t read = mImpl->mReader.ReadFloats(pValues, static_cast<std::size_t>(pCount));
    mImpl->AfterRead(true);
    return static_cast<int>(read);
}

int KZeq::FieldReadIn(int* pValues, int pCount) {
    if (!pValues || pCount <= 0 || !mImpl->Readable()) return 0;
    const std::size_t read = mImpl->mReader.ReadInts(pValues, static_cast<std::size_t>(pCount));
    mImpl->AfterRead(true);
    return static_cast<int>(read);
}

int KZeq::FieldReadLn(kLongLong* pValues, int pCount) {
    if (!pValues || pCount <= 0 || !mImpl->Readable()) return 0;
    const std::size_t read = mImpl->mReader.ReadLongs(pValues, static_cast<std::size_t>(pCount));
    mImpl->AfterRead(true);
    return static_cast<int>(read);
}

// Null whenever the open section is not readable, so the record helpers must check the result.
zeqdetail::ZeqBodyReader* KZeq::OpenFieldReader() { return mImpl->Readable() ? &mImpl->mReader : nullptr; }

bool KZeq::FieldReadEmbeddedFile(KString& pFileName, KString& pRelativeFileName, const char* pDirectory,
                                 bool* pOverwritten) {
    return Guard(*mImpl, false,
                 [&] { return mImpl->ReadEmbedded(pFileName, pRelativeFileName, pDirectory, pOverwritten); });
}

// --- paths -------------------------------------------------------------------------------------------

KString KZeq::GetFullFilePath(const char* pPath) const {
    // A null path is treated as "", and Impl's directory supplies the base.
    return Guard(*mImpl, KString(""), [&] { return KResolvePath(mImpl->Directory().Buffer(), pPath ? pPath : ""); });
}

KString KZeq::GetRelativeFilePath(const char* pPath) const {
    return Guard(*mImpl, KString(""),
                 [&] { return MakeRelativePath(mImpl->Directory().Buffer(), pPath ? pPath : ""); });
}

KString KZeq::GetMediaDirectory() const {
    return Guard(*mImpl, KString(""), [&] {
        // A stream has no path, so this answers ""; otherwise, for example, "/data/shot.zeq"
        // becomes "/data/shot.zqm".
        if (mImpl->mPath.IsEmpty()) return KString("");
        return KChangeExtensionOfPath(mImpl->mPath.Buffer(), ".zqm");
    });
}

// Changing kMaxDepth stops the build here until the nesting bound named in the message is changed
// to match.
static_assert(KZeq::kMaxDepth == 256, "kzeqbody.cpp bounds nesting at the same depth");

}  // namespace zeqsdk_400
