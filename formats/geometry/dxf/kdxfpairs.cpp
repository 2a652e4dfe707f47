/*
 * Reads an ASCII DXF file as group-code/value pairs through a sliding byte window, so that
 * positions can be noted and revisited without holding the whole file. Next joins two lines into a
 * pair, and Line cuts each line from the window, calling Fill to slide or widen it. Seek only
 * moves mAt. Fill seeks the file itself before every read, so LineAt may move the file position
 * freely.
 */
#include "formats/geometry/dxf/kdxfpairs.h"

#include <algorithm>
#include <cstring>

#include "io/kzeqtextscan.h"

namespace zeqsdk_400 {

bool KDxfPairs::Load(std::FILE* file) {
    mFile = file;
    mBase = mLength = mAt = 0;
    mCode = 0;
    mValue.clear();
    mSize = 0;
    if (!file) return false;
    // Positions count from the file's current offset, so a prefix the caller has already consumed
    // stays out of view.
    mStart = std::ftell(file);
    if (mStart < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    if (end < mStart) return false;
    mSize = static_cast<std::size_t>(end - mStart);
    mWindow.assign(std::min(mSize, kWindowSize), '\0');
    return std::fseek(file, mStart, SEEK_SET) == 0;
}

bool KDxfPairs::Fill() {
    if (mAt >= mSize) return false;
    const bool inside = mAt >= mBase && mAt <= mBase + mLength;
    // Example: a 70000-byte line starting at mBase fills the 65536-byte window without a newline,
    // so kept equals the window size and the window grows to 131073 bytes, capped by the file
    // size.
    const std::size_t kept = inside ? mBase + mLength - mAt : 0;
    // A line longer than the window widens it.
    if (kept == mWindow.size()) mWindow.resize(std::min(mSize, 2 * mWindow.size() + 1));
    if (inside) {
        std::memmove(mWindow.data(), mWindow.data() + (mAt - mBase), kept);
    } else if (std::fseek(mFile, static_cast<long>(mStart + static_cast<long>(mAt)), SEEK_SET) != 0) {
        return false;
    }
    mBase = mAt;
    mLength = kept;
    // The file is read on from where the window ends.
    if (inside && std::fseek(mFile, static_cast<long>(mStart + static_cast<long>(mBase + mLength)), SEEK_SET) != 0)
        return false;
    const std::size_t read = std::fread(mWindow.data() + mLength, 1, mWindow.size() - mLength, mFile);
    mLength += read;
    // Returns false only when nothing more could be read, which Line takes as the end.
    return read > 0;
}

bool KDxfPairs::Line(std::string_view& line) {
    if (mAt >= mSize) return false;
    for (;;) {
        if (mAt >= mBase && mAt < mBase + mLength) {
            const char* start = mWindow.data() + (mAt - mBase);
            const std::size_t available = mBase + mLength - mAt;
            // The view stops at the newline, so a CR before it stays in the line.
            const char* end = static_cast<const char*>(std::memchr(start, '\n', available));
            // The last line of the file needs no ending.
            if (end || mBase + mLength >= mSize) {
                const std::size_t length = end ? static_cast<std::size_t>(end - start) : available;
                line = std::string_view(start, length);
                mAt += length + (end ? 1 : 0);
                return true;
            }
        }
        // Otherwise the window slides or widens and the search runs again; a Fill that reads
        // nothing ends it.
        if (!Fill()) return false;
    }
}

bool KDxfPairs::Next() {
    const std::size_t at = mAt;
    std::string_view codeLine, valueLine;
    if (!Line(codeLine)) return false;
    // Parsed before the value line is read: that may move the window.
    int code = 0;
    // A code line that does not parse leaves parsed false, so mCode keeps the earlier code.
    const bool parsed = ZeqScanInt(codeLine.data(), codeLine.data() + codeLine.size(), code) != codeLine.data();
    if (!Line(valueLine)) {
        // The position is restored, so a pair missing its value line is not half consumed.
        mAt = at;
        return false;
    }
    if (parsed) mCode = code;
    const char* word = valueLine.data();
    const char* end = word + valueLine.size();
    while (word < end && ZeqIsBlank(*word)) ++word;
    const char* stop = word;
    while (stop < end && !ZeqIsBlank(*stop)) ++stop;
    // Only the first blank-separated word is kept, and a blank value line leaves mValue as it was.
    if (stop > word) mValue.assign(word, static_cast<std::size_t>(stop - word));
    return true;
}

double KDxfPairs::Double() const {
    double value = 0.0;
    return ZeqScanDouble(mValue.data(), mValue.data() + mValue.size(), value) != mValue.data() ? value : 0.0;
}

int KDxfPairs::Int() const {
    int value = 0;
    return ZeqScanInt(mValue.data(), mValue.data() + mValue.size(), value) != mValue.data() ? value : 0;
}

int KDxfPairs::LineAt(std::size_t at) {
    at = std::min(at, mSize);
    int line = 1;
    if (!mFile || std::fseek(mFile, mStart, SEEK_SET) != 0) return line;
    // CR, LF and CR LF each end a line; Fill seeks before it reads again.
    char block[4096];
    bool afterCR = false;
    for (std::size_t done = 0; done < at;) {
        const std::size_t got = std::fread(block, 1, std::min(sizeof(block), at - done), mFile);
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) {
            if (block[i] == '\n' && !afterCR) ++line;
            if (block[i] == '\r') ++line;
            afterCR = block[i] == '\r';
        }
        done += got;
    }
    return line;
}

}  // namespace zeqsdk_400
