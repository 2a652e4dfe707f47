#include "fileio/kconfigfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include "base/klib.h"
#include "fileio/kfilereplacement.h"
#include "fileio/kownfolders.h"
#include "fileio/kpath.h"

namespace zeqsdk_400 {

namespace {

// Settings files are small; anything larger is not one and is left alone.
constexpr std::size_t kMaxFileSize = 16u << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string_view CutComment(std::string_view line) {
    const std::size_t semicolon = line.find(';');
    return semicolon == std::string_view::npos ? line : line.substr(0, semicolon);
}

// The section a header line opens; false for other lines.
bool ParseSection(std::string_view line, std::string_view& name) {
    const std::string_view text = Trim(CutComment(line));
    if (text.empty() || text.front() != '[') return false;
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    name = Trim(text.substr(1, close - 1));
    return true;
}

// Where a "key = value" line keeps its key and value: offsets into the line, the value's span
// empty (at the end of the spacing after '=', or after the key when there is no '=') for a key
// without one.
struct EntrySpan {
    std::string_view mKey;
    std::size_t mValueBegin = 0;
    std::size_t mValueEnd = 0;
    bool mHasEqual = false;
};

// The key and value of a "key = value" line; false for blank and comment lines.
bool ParseEntry(std::string_view line, EntrySpan& span) {
    const std::string_view text = CutComment(line);
    const std::size_t equal = text.find('=');
    span.mHasEqual = equal != std::string_view::npos;
    span.mKey = Trim(text.substr(0, equal));
    if (span.mKey.empty()) return false;
    std::size_t start = static_cast<std::size_t>(span.mKey.data() - line.data()) + span.mKey.size();
    if (span.mHasEqual) {
        start = equal;
        while (start < text.size() && (text[start] == '=' || IsBlank(text[start]))) ++start;
    }
    span.mValueBegin = start;
    span.mValueEnd = start + Trim(text.substr(start)).size();
    return true;
}

bool ParseEntry(std::string_view line, std::string_view& key, std::string_view& value) {
    EntrySpan span;
    if (!ParseEntry(line, span)) return false;
    key = span.mKey;
    value = line.substr(span.mValueBegin, span.mValueEnd - span.mValueBegin);
    return true;
}

// The UTF-8 byte-order mark many editors put before the first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Text that begins with the mark of an encoding whose lines this file does not read (a rewrite
// would add UTF-8 lines to it): that encoding and its mark as said; "" for any other text. UTF-32's
// marks first: its little-endian one begins as UTF-16's does.
std::string OtherEncoding(std::string_view content) {
    static const struct {
        std::string_view mMark;
        const char* mSaid;
    } kMarks[] = {{std::string_view("\xFF\xFE\0\0", 4), "UTF-32 (byte-order mark FF FE 00 00)"},
                  {std::string_view("\0\0\xFE\xFF", 4), "UTF-32 (byte-order mark 00 00 FE FF)"},
                  {"\xFF\xFE", "UTF-16 (byte-order mark FF FE)"},
                  {"\xFE\xFF", "UTF-16 (byte-order mark FE FF)"}};
    for (const auto& m : kMarks)
        if (content.substr(0, m.mMark.size()) == m.mMark) return m.mSaid;
    return "";
}

// Text that holds a zero byte, as UTF-16 or UTF-32 text without a byte-order mark does (each ASCII
// character has one): no UTF-8 text holds one.
bool HoldsZeroByte(std::string_view content) { return content.find('\0') != std::string_view::npos; }

// Where a line of the content starts, where its text ends (at its line end) and where the next starts.
struct LineSpan {
    std::size_t mStart = 0;
    std::size_t mEnd = 0;
    std::size_t mNext = 0;
};

// A name as the file's names match: without its blanks, in lower case.
std::string Folded(std::string_view name) {
    std::string folded(Trim(name));
    for (char& c : folded) c = LowerAscii(c);
    return folded;
}

// A key of a section as the layout holds it.
std::string KeyOf(std::string_view section, std::string_view key) { return Folded(section) + '\n' + Folded(key); }

}  // namespace

// Where the sections and keys of a file's bytes are, found in one pass: a read or a rewrite of many
// keys takes time in proportion to the file, whatever it holds (a file of many blank lines too).
struct KConfigFile::Layout {
    std::size_t mBody = 0;              // past a UTF-8 byte-order mark
    std::string mLineEnd = "\n";        // the file's first line end, which new lines take
    bool mLastUnended = false;          // the last line has no end
    struct Key {
        LineSpan mLine;                 // the first line holding it in sections of that name
        std::size_t mCount = 0;         // the lines holding it there
    };
    std::unordered_map<std::string, Key> mKeys;  // by KeyOf
    // By folded section name: where a key it lacks goes, after the last line that is not blank below
    // its first header.
    std::unordered_map<std::string, std::size_t> mInsertAt;

    explicit Layout(std::string_view content) {
        if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) mBody = kByteOrderMark.size();
        bool endSeen = false, inSection = false, first = false;
        std::string section;
        for (std::size_t start = mBody; start < content.size();) {
            LineSpan line;
            line.mStart = start;
            line.mEnd = start;
            while (line.mEnd < content.size() && content[line.mEnd] != '\n' && content[line.mEnd] != '\r') ++line.mEnd;
            line.mNext = line.mEnd;
            if (line.mNext < content.size())
                line.mNext += content[line.mNext] == '\r' && line.mNext + 1 < content.size() &&
                                      content[line.mNext + 1] == '\n'
                                  ? 2
                                  : 1;
            if (!endSeen && line.mNext > line.mEnd) {
                mLineEnd = std::string(content.substr(line.mEnd, line.mNext - line.mEnd));
                endSeen = true;
            }
            mLastUnended = line.mNext == line.mEnd;
            start = line.mNext;
            const std::string_view text = content.substr(line.mStart, line.mEnd - line.mStart);
            std::string_view name, key, value;
            if (ParseSection(text, name)) {
                inSection = true;
                section = Folded(name);
                first = mInsertAt.emplace(section, line.mNext).second;
                continue;
            }
            if (inSection && first && !Trim(text).empty()) mInsertAt[section] = line.mNext;
            if (!inSection || !ParseEntry(text, key, value)) continue;
            Key& held = mKeys[section + '\n' + Folded(key)];
            if (held.mCount++ == 0) held.mLine = line;
        }
    }
};

namespace {

// Host names become part of a file name: keep only harmless characters.
std::string HostNameForFile() {
    char host[256] = {};
    if (::gethostname(host, sizeof(host) - 1) != 0 || host[0] == '\0') return "unknown-host";
    std::string name(host);
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (!plain) c = '_';
    }
    return name;
}

std::string FileNameFor(const char* name) {
    std::string file = name ? name : "";
    if (file.empty() || file[0] != '@') return file;
    file.erase(0, 1);
    // "@name.ext" becomes "name@host.ext": one file per computer, still recognisable.
    const std::size_t slash = file.find_last_of("/\\");
    std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = file.size();
    file.insert(dot, "@" + HostNameForFile());
    return file;
}

// A text that would break the line structure cannot be stored.
bool FitsInLine(const char* text, const char* forbidden) {
    return std::strpbrk(text, "\r\n") == nullptr && std::strpbrk(text, forbidden) == nullptr;
}

// Holds an exclusive advisory lock on the settings' directory, so that rewrites
// there take turns. Any user who may read the directory may hold its lock: past a
// few seconds, or where it cannot be locked, the rewrite goes on without it.
class DirectoryLock {
public:
    // The directory the replacement holds: never looked up by its path again.
    explicit DirectoryLock(const KResolvedPath& file) {
        mFd = ::openat(file.mDirectory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (mFd >= 0) KFileReplacement::LockForAWhile(mFd);
    }
    ~DirectoryLock() {
        if (mFd >= 0) ::close(mFd);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int mFd = -1;
};

}  // namespace

KConfigFile::KConfigFile(const char* name, bool keepInMemory) : mKeepInMemory(keepInMemory) {
    const std::string file = FileNameFor(name);
    std::string directory = KLib_GetConfigDirectory();
    // Without a configuration directory the current one is used, never the root.
    std::string path = directory.empty() ? file : directory + (directory.back() == '/' ? "" : "/") + file;
    mFilePath = KString(path.c_str(), path.size());
    if (const KHeldFolder* held = KGetConfigFolder()) {
        held->Duplicate(mFolder);
        mName = file;
    }
}

KConfigFile::~KConfigFile() = default;

bool KConfigFile::LoadContent(std::string& content, bool& exists, const KResolvedPath* held) {
    content.clear();
    exists = false;
    mRefusal = "";
    // Its folder may be one others write: nobody named the file, and another user's link there is
    // not followed, as it is not to write it.
    KPathWalk walk;
    if (!held) {
        const bool walked = mFolder.IsOpen() ? mFolder.Walk(mName.c_str(), walk, true, KNamedBy::eNobody)
                                             : KWalkPath(mFilePath.Buffer(), walk, true, false, KNamedBy::eNobody);
        if (!walked) return walk.mCode == ENOENT;
        if (!walk.mExists) return true;
        held = &walk.mPlace;
    }
    // A settings file that is no regular file (a folder, a pipe nobody writes) is not read, nor
    // waited on: said, as one that cannot be opened is.
    KString refusal;
    int reason = 0;
    std::FILE* file = KOpenResolvedForReading(*held, "rb", &refusal, &reason);
    if (!file) {
        if (reason == ENOENT) return true;
        mRefusal = refusal;
        return false;
    }
    // Nor is a file another user may have put under its name, judged as it is open: it is not this
    // user's settings (their file where they may put a name, or their hard link there, said; another
    // user's in a shared sticky folder).
    struct stat st;
    KFolderLook folder;
    if (::fstat(::fileno(file), &st) != 0 || !KLookAtFolder(held->mDirectory.Get(), folder)) {
        std::fclose(file);
        return false;
    }
    const std::string why = KWhyFileIsNotTrusted(st, folder);
    if (!why.empty() || !KMayUseInSharedFolder(st, folder)) {
        if (!why.empty())
            mRefusal = ("Cannot read \"" + held->mPath + "\": " + why + " and is not read: " + std::strerror(EACCES))
                           .c_str();
        std::fclose(file);
        return false;
    }
    // Neither is a file too large to be settings, nor one in an encoding not read: each said, and
    // left as it is (a rewrite refuses it too).
    const auto tooLarge = [&](const std::string& size) {
        mRefusal = ("\"" + held->mPath + "\" holds " + size +
                    " bytes and is not read: a settings file is read up to 16 MB (" + std::to_string(kMaxFileSize) +
                    " bytes)")
                       .c_str();
    };
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kMaxFileSize) {
        tooLarge(std::to_string(st.st_size));
        std::fclose(file);
        return false;
    }
    char block[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof(block), file);
        if (n == 0) break;
        if (content.size() + n > kMaxFileSize) {
            tooLarge("more than " + std::to_string(kMaxFileSize));  // grown since looked at
            ok = false;
            break;
        }
        content.append(block, n);
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (!ok) return false;
    std::string encoding = OtherEncoding(content);
    if (encoding.empty() && HoldsZeroByte(content))
        encoding = "no UTF-8 text (it holds a zero byte, as UTF-16 or UTF-32 text without a byte-order mark does)";
    if (!encoding.empty()) {
        mRefusal = ("\"" + held->mPath + "\" is " + encoding +
                    " and is not read: settings are read as UTF-8 (save the file as UTF-8 to have it read)")
                       .c_str();
        return false;
    }
    exists = true;
    return true;
}

const std::string* KConfigFile::CurrentContent(std::string& scratch, std::unique_ptr<Layout>& layout) {
    bool exists = false;
    if (!mKeepInMemory) {
        if (!LoadContent(scratch, exists)) return nullptr;
        layout = std::make_unique<Layout>(scratch);
        return &scratch;
    }
    if (!mLoaded) {
        if (!LoadContent(mCache, exists)) return nullptr;
        mLoaded = true;
    }
    // Mapped at the first read after a load or a rewrite: a rewrite read no more mapped nothing.
    if (!mCacheLayout) mCacheLayout = std::make_unique<Layout>(mCache);
    return &mCache;
}

const char* KConfigFile::Get(const char* section, const char* key, const char* defaultValue, std::size_t* lines) {
    if (lines) *lines = 0;
    if (!section || !key) return defaultValue;
    std::string scratch;
    std::unique_ptr<Layout> own;
    const std::string* content = CurrentContent(scratch, own);
    if (!content) return defaultValue;
    const Layout& layout = own ? *own : *mCacheLayout;
    const auto found = layout.mKeys.find(KeyOf(section, key));
    if (found == layout.mKeys.end()) return defaultValue;
    if (lines) *lines = found->second.mCount;
    const LineSpan& line = found->second.mLine;
    std::string_view lineKey, value;
    ParseEntry(std::string_view(*content).substr(line.mStart, line.mEnd - line.mStart), lineKey, value);
    mValue = KString(value.data(), value.size());
    return mValue.Buffer();
}

namespace {

// The entry Set puts, or false for text that would not read back as written (a value starting
// with '=' would read back without it: "k = =v" reads "v").
bool MakeEntry(const char* section, const char* key, const char* value, const char* comment,
               KConfigFile::Entry& entry) {
    if (!section || !key) return false;
    if (!value) value = "";
    const std::string_view keyName = Trim(key);
    if (keyName.empty() || !FitsInLine(section, ";[]") || !FitsInLine(key, ";=[") || !FitsInLine(value, ";") ||
        Trim(value).substr(0, 1) == "=" || (comment && std::strpbrk(comment, "\r\n"))) {
        return false;
    }
    entry = {std::string(keyName), value, comment ? comment : ""};
    return true;
}

// A key's line with the entry's value in place of the value there: the rest of the line (the key as
// written, its spacing, its comment unless the entry gives one) stays; a line that holds the value
// already stays as written ("k" holds "" as "k = " does).
std::string PutValue(const std::string& text, const KConfigFile::Entry& entry) {
    EntrySpan span;
    ParseEntry(text, span);
    const std::size_t length = span.mValueEnd - span.mValueBegin;
    if (entry.mComment.empty() && text.compare(span.mValueBegin, length, entry.mValue) == 0) return text;
    std::string rest = text.substr(span.mValueEnd);
    if (!entry.mComment.empty()) {
        rest = " ; " + entry.mComment;
    } else if (span.mValueBegin == span.mValueEnd && !rest.empty() && rest.front() == ';') {
        rest.insert(0, " ");  // "k = ; c" takes its value before a blank: "k = v ; c"
    }
    return text.substr(0, span.mValueBegin) + (span.mHasEqual ? "" : " = ") + entry.mValue + rest;
}

// The value a line holds, trimmed and without its comment.
std::string ValueOf(std::string_view text) {
    std::string_view key, value;
    ParseEntry(text, key, value);
    return std::string(value);
}

}  // namespace

bool KConfigFile::Set(const char* section, const char* key, const char* value, const char* comment) {
    mError = "";
    Entry entry;
    if (!MakeEntry(section, key, value, comment, entry)) {
        mError = "The value cannot be stored as a settings line";
        return false;
    }
    return Rewrite(Trim(section), {entry}, nullptr);
}

bool KConfigFile::Set(const char* section, const std::vector<std::pair<std::string, std::string>>& values,
                      const Keep& keep) {
    mError = "";
    if (!section) return false;
    std::vector<Entry> entries;
    bool all = true;
    for (const auto& kv : values) {
        Entry entry;
        if (MakeEntry(section, kv.first.c_str(), kv.second.c_str(), nullptr, entry))
            entries.push_back(std::move(entry));
        else
            all = false;
    }
    return Rewrite(Trim(section), entries, keep) && all;
}

bool KConfigFile::Rewrite(std::string_view section, const std::vector<Entry>& entries, const Keep& keep) {
    // Read, rewrite and rename under the lock, from the file as it is now (another
    // process may have changed it since this object last read it).
    // Written beside the settings under a name no one else can hold (the folder
    // may be a shared one) and renamed over them only once complete; begun before
    // the lock, so that what a dead writer left there can go first.
    KFileReplacement replacement;
    const bool begun = mFolder.IsOpen() ? replacement.Begin(mFolder, mName.c_str(), KNamedBy::eNobody)
                                        : replacement.Begin(mFilePath.Buffer(), false, KNamedBy::eNobody);
    if (!begun) {
        mError = replacement.GetError();
        return false;
    }
    const DirectoryLock lock(replacement.GetFile());
    std::string content;
    bool exists = false;
    // An unreadable settings file is not overwritten. Read where the replacement
    // holds it: the file it replaces, whatever took the path's name since.
    if (!LoadContent(content, exists, &replacement.GetFile())) {
        mError = *GetRefusal() ? mRefusal
                               : KString(("The settings file \"" + std::string(replacement.GetFilePath()) +
                                          "\" cannot be read").c_str());
        return false;
    }
    const Layout layout(content);
    // The lines whose values change (by where they start: their text's end, their new text), and the
    // lines the section gets, in the order their keys came.
    std::map<std::size_t, std::pair<std::size_t, std::string>> changed;
    std::vector<std::pair<std::string, std::string>> added;  // KeyOf, the line
    for (const Entry& e : entries) {
        const std::string key = KeyOf(section, e.mKey);
        const auto found = layout.mKeys.find(key);
        std::string* text = nullptr;
        std::string original;
        if (found != layout.mKeys.end()) {
            const LineSpan& line = found->second.mLine;
            auto at = changed.find(line.mStart);
            if (at == changed.end()) {
                original = content.substr(line.mStart, line.mEnd - line.mStart);
                at = changed.emplace(line.mStart, std::make_pair(line.mEnd, original)).first;
            }
            text = &at->second.second;
        } else {
            for (auto& line : added)
                if (line.first == key) text = &line.second;
        }
        const std::string current = text ? ValueOf(*text) : std::string();
        if (keep && keep(e.mKey, text ? current.c_str() : nullptr)) continue;
        if (text)
            *text = PutValue(*text, e);
        else
            added.emplace_back(key, e.mKey + " = " + e.mValue + (e.mComment.empty() ? "" : " ; " + e.mComment));
    }
    bool same = added.empty();
    for (const auto& [start, line] : changed)
        same = same && content.compare(start, line.first - start, line.second) == 0;
    if (same) {
        // Nothing to store: the file stays as it is, its copy unmade.
        if (mKeepInMemory) {
            mCache = std::move(content);
            mCacheLayout.reset();
            mLoaded = true;
        }
        return true;
    }
    // The new lines go after the section's last line that is not blank, or in a section of their own
    // at the end; the last line first gets an end where it has none.
    const std::string& end = layout.mLineEnd;
    const auto insert = layout.mInsertAt.find(Folded(section));
    const std::size_t insertAt = insert != layout.mInsertAt.end() ? insert->second : content.size();
    std::string inserted = insertAt == content.size() && layout.mLastUnended ? end : std::string();
    if (insert == layout.mInsertAt.end() && !added.empty()) inserted += "[" + std::string(section) + "]" + end;
    for (const auto& line : added) inserted += line.second + end;
    std::string written;
    written.reserve(content.size() + inserted.size());
    std::size_t copied = 0;
    bool placed = added.empty();
    for (const auto& [start, line] : changed) {
        if (!placed && insertAt <= start) {
            written.append(content, copied, insertAt - copied);
            written += inserted;
            copied = insertAt;
            placed = true;
        }
        written.append(content, copied, start - copied);
        written += line.second;
        copied = line.first;
    }
    if (!placed) {
        written.append(content, copied, insertAt - copied);
        written += inserted;
        copied = insertAt;
    }
    written.append(content, copied, std::string::npos);
    std::FILE* stream = replacement.OpenStream("wb");
    const bool stored = stream && std::fwrite(written.data(), 1, written.size(), stream) == written.size();
    if ((stream && std::fclose(stream) != 0) || !stored || !replacement.Commit()) {
        mError = *replacement.GetError() ? replacement.GetError()
                                         : ("Cannot write \"" + std::string(replacement.GetFilePath()) + "\"").c_str();
        return false;
    }
    if (mKeepInMemory) {
        mCache = std::move(written);
        mCacheLayout.reset();
        mLoaded = true;
    }
    return true;
}

}  // namespace zeqsdk_400
