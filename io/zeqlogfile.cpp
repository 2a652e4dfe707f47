/*
 * Collects text lines in memory and writes them, on request or when the object is destroyed, to a
 * log file in the master directory. The constructor builds the path from that directory and the
 * given name, and keeps a duplicate of the held master folder when one exists. OutputLog opens the
 * file relative to that folder if it is open, otherwise by path. It then truncates the file unless
 * appending, and writes a date line, the title and each line tab-indented. Failures go to one
 * process-wide reporter set by SetRefusalReporter and are dropped when none is set.
 */
#include "io/zeqlogfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/klib.h"
#include "fileio/kfilereplacement.h"
#include "fileio/kownfolders.h"

namespace zeqsdk_400 {

namespace {
void (*gRefusalReporter)(const char* reason) = nullptr;
}

ZeqLogFile::ZeqLogFile(const char* fileName, const char* title, bool append, bool writeOnDestroy)
    : mPath(KLib_GetMasterDirectory()),
      mHasFolder(!mPath.IsEmpty()),
      mTitle(title ? title : ""),
      mAppend(append),
      mWriteOnDestroy(writeOnDestroy) {
    mName = fileName ? fileName : "";
    mPath += mName;
    if (const KHeldFolder* held = KGetMasterFolder()) held->Duplicate(mFolder);
}

ZeqLogFile::~ZeqLogFile() {
    if (mWriteOnDestroy) OutputLog();
}

ZeqLogFile& ZeqLogFile::operator+=(const char* line) {
    mLines.Add(line ? line : "");
    return *this;
}

void ZeqLogFile::OutputLog() {
    // Nothing is written when no line was added or the master directory is empty, so a bare file
    // name is never opened.
    if (mLines.GetCount() == 0 || !mHasFolder) return;
    // Nobody named the log, and it may lie in a folder others may write (the plug-in's): another
    // user's link there is not followed, and nothing but a regular file is written.
    KString refusal;
    std::FILE* file =
        mFolder.IsOpen()
            ? KFileReplacement::OpenForAppending(mFolder, mName.Buffer(), refusal, nullptr, KNamedBy::eNobody)
            : KFileReplacement::OpenForAppending(mPath.Buffer(), refusal, nullptr, KNamedBy::eNobody);
    if (!file) {
        if (gRefusalReporter) gRefusalReporter(refusal.Buffer());
        return;
    }
    if (!mAppend && ::ftruncate(::fileno(file), 0) != 0) {
        // errno is saved first because fclose may change it.
        const int code = errno;
        std::fclose(file);
        if (gRefusalReporter)
            gRefusalReporter((std::string("Cannot write \"") + mPath.Buffer() + "\": " + std::strerror(code)).c_str());
        return;
    }
    // Two newlines leave a blank line between this run's block and earlier content.
    if (mAppend) std::fputs("\n\n", file);
    kLocalTime now;
    KLib_GetCurrentLocalTime(now);
    // Day, month and year are unpadded; hour and minute are zero-padded to two digits.
    std::fprintf(file, "Date: %d/%d/%d %02d:%02d\n", now.mDay, now.mMonth, now.mYear, now.mHour, now.mMinute);
    std::fprintf(file, "%s\n\n", mTitle.Buffer());
    for (int i = 0; i < mLines.GetCount(); ++i) std::fprintf(file, "\t%s\n", mLines.GetStringAt(i));
    // The stream error is read before fclose destroys the stream, and fclose is checked too
    // because buffered writes may only fail while flushing.
    const bool written = !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    if ((!written || !closed) && gRefusalReporter)
        gRefusalReporter((std::string("Cannot write \"") + mPath.Buffer() + "\": " + std::strerror(errno)).c_str());
}

void ZeqLogFile::SetRefusalReporter(void (*reporter)(const char* reason)) { gRefusalReporter = reporter; }

}  // namespace zeqsdk_400
