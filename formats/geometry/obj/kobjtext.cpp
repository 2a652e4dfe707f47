/*
 * Splits a text file into statements and reads numbers and words out of them. KObjLineReader keeps
 * one growing buffer. NextLine looks for the next line ending in it, and when none is found it
 * calls Fill, which moves the unread bytes to the front and reads more. Next trims each line,
 * splits off its keyword and, with continuations on, joins the following lines into mJoined.
 * KObjScanner is a separate cursor over one statement's text and reads only within the view it was
 * given.
 */
#include "formats/geometry/obj/kobjtext.h"

#include <cstring>

#include "io/kzeqtextscan.h"

namespace zeqsdk_400 {

namespace {

// 1 << 18 is 262144 bytes. This is the starting buffer size, and Fill keeps at least half of it
// free before each read.
constexpr std::size_t kBlock = 1 << 18;

}  // namespace

KObjLineReader::KObjLineReader(std::FILE* file, bool continuations)
    : mFile(file), mContinuations(continuations), mBuffer(kBlock) {}

bool KObjLineReader::Fill() {
    if (mEof || mFailed || !mFile) return false;
    // Unread bytes move to the front so the tail can be refilled. Any view handed out earlier
    // points at moved bytes from here on.
    if (mBegin > 0) {
        std::memmove(mBuffer.data(), mBuffer.data() + mBegin, mEnd - mBegin);
        mEnd -= mBegin;
        mBegin = 0;
    }
    // A line longer than the buffer doubles it.
    if (mBuffer.size() - mEnd < kBlock / 2) mBuffer.resize(mBuffer.size() * 2);
    const std::size_t read = std::fread(mBuffer.data() + mEnd, 1, mBuffer.size() - mEnd, mFile);
    mEnd += read;
    // Zero bytes read means either the end of the file or an error. Either way no further read is
    // tried, and an error is what Failed then reports.
    if (read == 0) {
        if (std::ferror(mFile)) mFailed = true;
        mEof = true;
        return false;
    }
    return true;
}

bool KObjLineReader::NextLine(std::string_view& line) {
    // scanned is where the search for a line end resumes, so bytes already checked are not scanned
    // twice after a refill.
    std::size_t scanned = mBegin;
    for (;;) {
        if (mSkipLineFeed && mBegin < mEnd) {
            mSkipLineFeed = false;
            // A CR that was the last byte of the previous fill set this flag. An LF at the start
            // of the new data belongs to that line, so it is dropped instead of being read as an
            // empty line.
            if (mBuffer[mBegin] == '\n') scanned = ++mBegin;
        }
        // Lines are short: a plain scan beats a library call per line. Bytes no text holds are
        // noted on the way (a file of another format).
        const char* eol = mBuffer.data() + scanned;
        const char* stop = mBuffer.data() + mEnd;
        for (; eol < stop; ++eol) {
            const unsigned char c = static_cast<unsigned char>(*eol);
            if (c >= 0x20) continue;
            if (c == '\n' || c == '\r') break;
            // mLine counts finished lines, so mLine + 1 is the number of the line being scanned.
            // Only the first such line is kept.
            if (c != '\t' && c != '\v' && c != '\f' && mBinaryLine == 0) mBinaryLine = mLine + 1;
        }
        if (eol < stop) {
            ++mLine;
            line = std::string_view(mBuffer.data() + mBegin, static_cast<std::size_t>(eol - (mBuffer.data() + mBegin)));
            mBegin = static_cast<std::size_t>(eol - mBuffer.data()) + 1;
            // CRLF ends one line; the LF may not have been read yet.
            if (*eol == '\r') {
                if (mBegin < mEnd) {
                    if (mBuffer[mBegin] == '\n') ++mBegin;
                } else {
                    mSkipLineFeed = true;
                }
            }
            return true;
        }
        const std::size_t pending = mEnd - mBegin;
        if (!Fill()) {
            // Fill fails at the end of the file or on an error. With nothing pending the file is
            // done; otherwise the bytes left form a last line with no ending.
            if (pending == 0) return false;
            // The last line without a line ending.
            line = std::string_view(mBuffer.data() + mBegin, pending);
            mBegin = mEnd;
            ++mLine;
            mUnended = true;
            return true;
        }
        // The pending bytes held no line end, and after compaction they start at mBegin, so the
        // scan resumes just after them.
        scanned = mBegin + pending;
    }
}

bool KObjLineReader::Next(std::string_view& keyword, std::string_view& rest) {
    std::string_view line;
    for (;;) {
        if (!NextLine(line)) return false;
        line = KObjScanner::Trim(line);
        // Lines holding only blanks are skipped, but they still count in mLine.
        if (!line.empty()) break;
    }
    mStatementLine = mLine;
    std::size_t word = 0;
    while (word < line.size() && !KObjScanner::IsBlank(line[word])) ++word;
    keyword = line.substr(0, word);
    rest = KObjScanner::Trim(line.substr(word));
    mStatementUnended = mUnended;
    // On this path the views point into mBuffer and stay valid only until the next call.
    if (!mContinuations || rest.empty() || rest.back() != '\\') return true;
    // The joined text outlives the buffer's next refill: keep a copy.
    mJoined.assign(line.data(), line.size());
    const std::size_t restAt = static_cast<std::size_t>(rest.data() - line.data());
    // Example: "f 1 2 \" followed by "3 4" becomes "f 1 2  " then "f 1 2  3 4", and the rest trims
    // to "1 2  3 4". A later line ending in a backslash keeps the loop going.
    while (!mJoined.empty() && mJoined.back() == '\\') {
        mJoined.back() = ' ';
        std::string_view next;
        if (!NextLine(next)) break;
        mJoined.append(next.data(), next.size());
        while (!mJoined.empty() && KObjScanner::IsBlank(mJoined.back())) mJoined.pop_back();
    }
    keyword = std::string_view(mJoined.data(), word);
    rest = KObjScanner::Trim(std::string_view(mJoined).substr(std::min(restAt, mJoined.size())));
    // Read again because the joined lines may include the file's unended last line.
    mStatementUnended = mUnended;
    return true;
}

void KObjScanner::SkipBlanks() {
    while (mAt < mEnd && IsBlank(*mAt)) ++mAt;
}

bool KObjScanner::Double(double& value) {
    const char* next = ZeqScanDouble(mAt, mEnd, value);
    // A value counts only when at least one character was consumed. Otherwise the cursor stays
    // where it was, so another read can try the same text.
    if (next == mAt) return false;
    mAt = next;
    return true;
}

bool KObjScanner::Int(int& value) {
    const char* next = ZeqScanInt(mAt, mEnd, value);
    if (next == mAt) return false;
    mAt = next;
    return true;
}

std::string_view KObjScanner::Word() {
    SkipBlanks();
    const char* start = mAt;
    while (mAt < mEnd && !IsBlank(*mAt)) ++mAt;
    return std::string_view(start, static_cast<std::size_t>(mAt - start));
}

bool KObjScanner::AtEnd() {
    SkipBlanks();
    return mAt == mEnd;
}

std::string_view KObjScanner::Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace zeqsdk_400
