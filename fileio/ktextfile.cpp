/*
 * Reads text formats line by line and writes them with indentation. A file opened or adopted goes
 * through Start, which rewinds and loads the first line when the mode is readable. ReadRawLine
 * cuts lines out of a 64 KiB read-ahead block, and LoadLine skips blank and comment lines. The
 * current line sits in mLine with a cursor mPos, which the token, string and number readers
 * advance, each skipping the delimiters after what it read. Writing goes through Print; Close
 * checks the stream's error flag and, for a written file, commits the KFileReplacement only when
 * nothing failed.
 */
#include "fileio/ktextfile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "fileio/kfilereplacement.h"
#include "fileio/kpath.h"

namespace zeqsdk_400 {

namespace {

// FillBuffer asks fread for this many bytes at a time.
constexpr std::size_t kBlockSize = 64 * 1024;

// Only ASCII letters change, so the result does not depend on the locale and bytes above 127 pass
// through as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// True when keyword is a prefix of text, ignoring case. text ends with a zero
// byte, which never equals a keyword character, so the walk stays inside it.
bool StartsWithNoCase(const char* text, const char* keyword) {
    for (; *keyword; ++keyword, ++text) {
        if (LowerAscii(*text) != LowerAscii(*keyword)) return false;
    }
    return true;
}

// strtod's value and end for the number at text (line ends at limit), by
// std::from_chars for the plain decimal forms: several times faster on the
// long number columns of motion files. Hexadecimal, out-of-range and anything
// else from_chars does not take go to strtod, whose reading stays the rule.
double ParseNumber(const char* text, const char* limit, const char** end) {
    const char* p = text;
    while (p < limit && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) ++p;
    // from_chars takes no '+'; a sign after it ("+-1") is no number for strtod either.
    if (p + 1 < limit && *p == '+' && p[1] != '-' && p[1] != '+') ++p;
    if (p < limit && *p != '+') {
        double value = 0.0;
        const std::from_chars_result result = std::from_chars(p, limit, value);
        // "0x1A" would stop from_chars at "0" before the 'x', so that case goes to strtod, which
        // reads the whole hexadecimal number. An out-of-range error also falls through, as does
        // text from_chars rejects.
        if (result.ec == std::errc() && (result.ptr == limit || (*result.ptr != 'x' && *result.ptr != 'X'))) {
            *end = result.ptr;
            return value;
        }
    }
    // strtod starts again from text and reads up to the zero terminator that mLine's c_str
    // provides.
    char* stop = nullptr;
    const double value = std::strtod(text, &stop);
    *end = stop;
    return value;
}

void FillTable(bool (&table)[256], const char* characters) {
    // A null character list leaves every entry false; indexing by unsigned char keeps bytes above
    // 127 in range.
    std::memset(table, 0, sizeof(table));
    for (const char* c = characters; c && *c; ++c) table[static_cast<unsigned char>(*c)] = true;
}

std::string Format(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up a va_list, so the length is measured on a copy and args stays fresh for
    // the real write.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return std::string();
    // One extra byte holds the terminator vsnprintf writes, then resize drops it. A length of 0 or
    // an error returns an empty string.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void Report(bool enabled, const KTextFile::MessageCallback& callback, const char* kind, const char* type, int line,
            const char* format, va_list args) {
    if (!enabled || !callback || !format) return;
    char prefix[64];
    // The message reads "<type> read <kind> (line N): " followed by the formatted text.
    std::snprintf(prefix, sizeof(prefix), " read %s (line %d): ", kind, line);
    std::string message = type;
    message += prefix;
    message += Format(format, args);
    callback(message.c_str());
}

}  // namespace

KTextFile::KTextFile(const char* type, const char* delimiters, const char* comments, bool caseSensitive, bool messages)
    : mType(type ? type : ""),
      mDelimiters(delimiters ? delimiters : ""),
      mCaseSensitive(caseSensitive),
      mMessages(messages) {
    // The delimiters are kept as text for GetDel and as a lookup table for the scanners; the
    // comment characters are kept only as a table.
    FillTable(mIsDelimiter, mDelimiters.c_str());
    FillTable(mIsComment, comments);
    mLine.reserve(kInitialLineSize);
}

KTextFile::~KTextFile() { Close(); }

bool KTextFile::Open(const char* path, const char* mode) {
    Close();
    mSystemError = 0;
    // The result is inverted: true means failure. An empty path fails without setting a system
    // error.
    if (!path || !*path) return true;
    if (!mode || !*mode) mode = "r";
    // Reading takes a regular file only: a pipe would hold the open, a folder has no lines.
    if (mode[0] == 'r') {
        mFile = KOpenFileForReading(path, mode);
    } else if (mode[0] == 'a') {
        KString refusal;
        mFile = KFileReplacement::OpenForAppending(path, refusal, &mSystemError);
    } else {
        mReplacement = std::make_unique<KFileReplacement>();
        if (mReplacement->Begin(path)) mFile = mReplacement->OpenStream(mode);
        if (!mFile) {
            // The replacement's own error number is preferred; errno is the fallback when it
            // recorded none.
            mSystemError = mReplacement->GetSystemError() != 0 ? mReplacement->GetSystemError() : errno;
            mReplacement.reset();
        }
    }
    if (!mFile) return true;
    Start(mode);
    return false;
}

bool KTextFile::Adopt(std::FILE* stream, const char* mode) {
    Close();
    mSystemError = 0;
    if (!stream) return true;
    if (!mode || !*mode) {
        // With no mode the stream is closed, so a non-null stream always passes to this object's
        // ownership.
        std::fclose(stream);
        return true;
    }
    mFile = stream;
    Start(mode);
    return false;
}

void KTextFile::Start(const char* mode) {
    // "r", "r+", "w+" and "a+" are readable; "w" and "a" are not, and for them no line is loaded.
    mReadable = std::strchr(mode, 'r') != nullptr || std::strchr(mode, '+') != nullptr;
    mEnd = false;
    mLineNumber = 0;
    if (mReadable) FirstLine();
}

bool KTextFile::Close() {
    bool ok = true;
    if (mFile) {
        // Write errors are checked before fclose, and errno is cleared so a failure of fclose's
        // own flush records its number.
        ok = WriteChecked();
        errno = 0;
        if (std::fclose(mFile) != 0) {
            if (mSystemError == 0) mSystemError = errno;
            ok = false;
        }
    }
    // A file written takes its name only complete.
    if (mReplacement && ok && !mReplacement->Commit()) {
        if (mSystemError == 0) mSystemError = mReplacement->GetSystemError();
        ok = false;
    }
    mReplacement.reset();
    mFile = nullptr;
    mReadable = false;
    mEnd = true;
    mFailed = false;
    mBlock.clear();
    // The block is released, so a closed object holds no 64 KiB buffer; FillBuffer allocates it
    // again on the next read.
    mBlock.shrink_to_fit();
    mBlockPos = mBlockLen = 0;
    mPendingCR = false;
    mEndsUnended = false;
    ClearLine();
    return ok;
}

bool KTextFile::Flush() {
    if (!mFile) return false;
    errno = 0;
    // The stream's error flag stays set, so an earlier failed write also makes this false.
    std::fflush(mFile);
    return WriteChecked();
}

bool KTextFile::WriteChecked() {
    if (std::ferror(mFile) == 0) return true;
    // Print and Flush clear errno before they write: what it holds now says why a write failed.
    if (mSystemError == 0) mSystemError = errno;
    return false;
}

void KTextFile::ClearLine() {
    mLine.clear();
    mPos = 0;
    mLineEnded = true;
}

bool KTextFile::FillBuffer() {
    if (mBlock.size() != kBlockSize) mBlock.resize(kBlockSize);
    mBlockPos = 0;
    mBlockLen = std::fread(mBlock.data(), 1, mBlock.size(), mFile);
    // A short read is not an error here. The caller tells end of file from failure with ferror.
    return mBlockLen > 0;
}

KTextFile::ReadResult KTextFile::ReadRawLine() {
    mLine.clear();
    bool consumed = false;
    for (;;) {
        if (mBlockPos == mBlockLen && !FillBuffer()) {
            if (std::ferror(mFile)) return ReadResult::kFailed;
            // A last line without its end: the file may have been cut inside it.
            mLineEnded = false;
            return consumed ? ReadResult::kLine : ReadResult::kEnd;
        }
        if (mPendingCR) {
            // mPendingCR survives across blocks and calls. For "a\r\nb", the first call stops at
            // '\r' and sets it; the next call skips the '\n' and reads "b".
            mPendingCR = false;
            if (mBlock[mBlockPos] == '\n') {
                ++mBlockPos;
                continue;
            }
        }
        const char* data = mBlock.data();
        const std::size_t start = mBlockPos;
        std::size_t end = start;
        while (end < mBlockLen && data[end] != '\n' && data[end] != '\r') ++end;
        // The limit is checked before appending, so a line longer than kMaxLineLength fails
        // without growing mLine past it.
        if (mLine.size() + (end - start) > kMaxLineLength) return ReadResult::kFailed;
        mLine.append(data + start, end - start);
        consumed = true;
        mBlockPos = end;
        if (end < mBlockLen) {
            mPendingCR = data[end] == '\r';
            ++mBlockPos;
            mLineEnded = true;
            break;
        }
    }
    // The tokenizer works on zero-terminated text: a zero byte ends the line.
    const std::size_t zero = mLine.find('\0');
    // For a line "ab\0cd" only "ab" is kept.
    if (zero != std::string::npos) mLine.resize(zero);
    return ReadResult::kLine;
}

bool KTextFile::LoadLine(bool skipComments) {
    if (!mFile || !mReadable || mFailed || mEnd) {
        if (!mFile) mEnd = true;
        ClearLine();
        return false;
    }
    for (;;) {
        const ReadResult result = ReadRawLine();
        if (result == ReadResult::kEnd) {
            mEnd = true;
            ClearLine();
            return false;
        }
        // Every physical line counts, including blank, comment and unreadable ones, so reports
        // name the line in the file. The count stops at INT_MAX.
        if (mLineNumber < INT_MAX) ++mLineNumber;
        if (result == ReadResult::kFailed) {
            mFailed = true;
            ClearLine();
            Error("line cannot be read\n");
            return false;
        }
        mPos = 0;
        // The cursor starts after leading delimiters. A line of only delimiters is skipped, and
        // the comment test looks at the first other character.
        SkipDelimiters();
        if (AtLineEnd()) continue;
        if (skipComments && mIsComment[static_cast<unsigned char>(mLine[mPos])]) continue;
        if (!mLineEnded) mEndsUnended = true;
        return true;
    }
}

bool KTextFile::FirstLine() {
    ClearLine();
    if (!mFile || !mReadable) {
        mEnd = true;
        return false;
    }
    // The buffered block and any pending CR are dropped because the seek invalidates them.
    mBlockPos = mBlockLen = 0;
    mPendingCR = false;
    mLineNumber = 0;
    mEnd = false;
    mFailed = false;
    mEndsUnended = false;
    // A stream that cannot seek, such as an adopted pipe, marks the file failed, and later loads
    // answer false.
    if (std::fseek(mFile, 0, SEEK_SET) != 0) {
        mFailed = true;
        return false;
    }
    // Comments are not skipped here, so a first line that is a comment is returned.
    return LoadLine(false);
}

bool KTextFile::NextLine() { return LoadLine(true); }

void KTextFile::SkipDelimiters() {
    while (mPos < mLine.size() && IsDelimiter(mLine[mPos])) ++mPos;
}

std::size_t KTextFile::WordLength() const {
    std::size_t end = mPos;
    while (end < mLine.size() && !IsDelimiter(mLine[end])) ++end;
    return end - mPos;
}

void KTextFile::InitTokens(KToken* table) {
    // A null table does nothing; the walk stops at the first null or empty keyword.
    for (KToken* token = table; token && token->mKeyword && *token->mKeyword; ++token) token->mCount = 0;
}

int KTextFile::Check(const KToken* table) const {
    if (!table || AtLineEnd()) return -1;
    const char* cursor = GetCursor();
    for (int i = 0; table[i].mKeyword && *table[i].mKeyword; ++i) {
        // The first match wins, and no delimiter is needed after the keyword. With {"OFFSET",
        // "OFFSETS"} the text "OFFSETS 1" matches index 0.
        if (StartsWithNoCase(cursor, table[i].mKeyword)) return i;
    }
    return -1;
}

int KTextFile::Handle(KToken* table) {
    const int index = Check(table);
    if (index < 0) return -1;
    mPos += std::strlen(table[index].mKeyword);
    SkipDelimiters();
    if (table[index].mCount < INT_MAX) ++table[index].mCount;
    return index;
}

bool KTextFile::GetString(char* buffer, int max) {
    if (!buffer) return false;
    // A negative max becomes 0, so buffer then gets only the terminator. With max 3, "abcdef"
    // yields "abc" and the cursor moves past all six characters.
    if (max < 0) max = 0;
    if (AtLineEnd()) {
        buffer[0] = '\0';
        return false;
    }
    const std::size_t length = WordLength();
    const std::size_t count = std::min(length, static_cast<std::size_t>(max));
    std::memcpy(buffer, mLine.data() + mPos, count);
    buffer[count] = '\0';
    mPos += length;
    SkipDelimiters();
    return true;
}

bool KTextFile::GetString(KString& text) {
    // Holds kMaxStringLength characters plus the terminator.
    char buffer[kMaxStringLength + 1];
    if (!GetString(buffer, kMaxStringLength)) return false;
    text = buffer;
    return true;
}

bool KTextFile::GetInteger(int& value) {
    if (AtLineEnd()) return false;
    const char* start = GetCursor();
    char* end = nullptr;
    errno = 0;
    // strtol skips leading white space itself and stops at the first non-digit, so "12abc" reads
    // 12 and leaves the cursor on "abc".
    const long number = std::strtol(start, &end, 10);
    if (end == start) return false;
    // Out-of-range text saturates rather than wrapping.
    value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
    mPos += static_cast<std::size_t>(end - start);
    SkipDelimiters();
    return true;
}

bool KTextFile::GetDouble(double& value, double scale) {
    if (AtLineEnd()) return false;
    std::string_view rest(mLine.data() + mPos, mLine.size() - mPos);
    while (!rest.empty() && IsDelimiter(rest.back())) rest.remove_suffix(1);
    const bool sensitive = mCaseSensitive;
    auto same = [sensitive](std::string_view a, std::string_view b) { return sensitive ? a == b : EqualNoCase(a, b); };
    if (same(rest, "inf") || same(rest, "-inf")) {
        const double infinity = std::numeric_limits<double>::infinity();
        value = (rest[0] == '-' ? -infinity : infinity) * scale;
        // An infinity consumes the rest of the line.
        mPos = mLine.size();
        return true;
    }
    const char* start = GetCursor();
    const char* end = nullptr;
    const double number = ParseNumber(start, mLine.data() + mLine.size(), &end);
    if (end == start) return false;
    value = number * scale;
    mPos += static_cast<std::size_t>(end - start);
    SkipDelimiters();
    return true;
}

bool KTextFile::ReadPairValue(double& value) {
    if (AtLineEnd()) return false;
    const std::string_view word(mLine.data() + mPos, WordLength());
    const double infinity = std::numeric_limits<double>::infinity();
    // The word is compared without regard to case, whatever mCaseSensitive says.
    if (EqualNoCase(word, "inf") || EqualNoCase(word, "-inf")) {
        value = word[0] == '-' ? -infinity : infinity;
        mPos += word.size();
    } else {
        const char* start = GetCursor();
        const char* end = nullptr;
        value = ParseNumber(start, mLine.data() + mLine.size(), &end);
        if (end == start) return false;
        mPos += static_cast<std::size_t>(end - start);
    }
    SkipDelimiters();
    return true;
}

bool KTextFile::GetPair(double* values, double scale) {
    if (!values) return false;
    const std::size_t saved = mPos;
    double first = 0.0;
    double second = 0.0;
    if (!ReadPairValue(first) || !ReadPairValue(second)) {
        // The cursor is restored when the second value fails, so GetPair reads both or neither;
        // values is written only after both read.
        mPos = saved;
        return false;
    }
    values[0] = first * scale;
    values[1] = second * scale;
    return true;
}

bool KTextFile::GetVector(double* values, double scale) {
    if (!values || AtLineEnd()) return false;
    const char* cursor = GetCursor();
    double read[3];
    const char* limit = mLine.data() + mLine.size();
    for (double& v : read) {
        const char* end = nullptr;
        // Between the three numbers only ParseNumber's white-space skip applies, not the delimiter
        // table, so a comma between them stops the read.
        v = ParseNumber(cursor, limit, &end);
        if (end == cursor) return false;
        cursor = end;
    }
    for (int i = 0; i < 3; ++i) values[i] = read[i] * scale;
    // The cursor moves only after all three numbers have read.
    mPos = static_cast<std::size_t>(cursor - mLine.c_str());
    SkipDelimiters();
    return true;
}

bool KTextFile::GetChar(char& c) {
    if (AtLineEnd()) return false;
    // Delimiters are not skipped, and PeakChar leaves the cursor where it is.
    c = mLine[mPos++];
    return true;
}

bool KTextFile::PeakChar(char& c) const {
    if (AtLineEnd()) return false;
    c = mLine[mPos];
    return true;
}

KString KTextFile::SetDel(const char* delimiters) {
    // The old set is copied before the overwrite. The cursor is not moved, so the new set affects
    // only later scans.
    KString previous(mDelimiters.c_str(), mDelimiters.size());
    mDelimiters = delimiters ? delimiters : "";
    FillTable(mIsDelimiter, mDelimiters.c_str());
    return previous;
}

bool KTextFile::Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report(mMessages, mErrorCallback, "error", mType.Buffer(), mLineNumber, format, args);
    va_end(args);
    // Error always answers true and Warning always answers false, whether or not a report was
    // made.
    return true;
}

bool KTextFile::Warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report(mMessages, mWarningCallback, "warning", mType.Buffer(), mLineNumber, format, args);
    va_end(args);
    return false;
}

bool KTextFile::Print(int indent, const char* format, ...) {
    if (!mFile || !format) return false;
    errno = 0;
    // A block of blanks at a time: the lines of a deep hierarchy are mostly indentation.
    static const std::string kBlanks(1024, ' ');
    // Two blanks per level, and none for a negative indent. An indent of 600 writes 1024 blanks,
    // then 176.
    for (std::size_t left = indent > 0 ? 2 * static_cast<std::size_t>(indent) : 0; left > 0;) {
        const std::size_t part = std::min(left, kBlanks.size());
        std::fwrite(kBlanks.data(), 1, part, mFile);
        left -= part;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(mFile, format, args);
    va_end(args);
    // The individual writes are not checked; the stream's error flag, read here, covers all of
    // them.
    return WriteChecked();
}

}  // namespace zeqsdk_400
