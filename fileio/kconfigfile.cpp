#include "fileio/kconfigfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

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

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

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

// The content's lines, each with its own end: a mixed file stays mixed.
void SplitLines(std::string content, KConfigFile::Lines& lines) {
    if (std::string_view(content).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        lines.mMark = std::string(kByteOrderMark);
        content.erase(0, kByteOrderMark.size());
    }
    std::size_t start = 0;
    const std::size_t size = content.size();
    while (start < size) {
        std::size_t end = start;
        while (end < size && content[end] != '\n' && content[end] != '\r') ++end;
        std::size_t next = end;
        if (next < size) next += content[next] == '\r' && next + 1 < size && content[next + 1] == '\n' ? 2 : 1;
        lines.mLines.push_back({content.substr(start, end - start), content.substr(end, next - end)});
        start = next;
    }
}

// The line end a new line takes: the file's first, else a line feed.
std::string NewLineEnd(const std::vector<KConfigFile::Line>& lines) {
    for (const KConfigFile::Line& line : lines)
        if (!line.mEnd.empty()) return line.mEnd;
    return "\n";
}

// The line the key reads from: its first in a section of that name; lines.size() when there is
// none. count, where given, gets the number of lines that hold it there.
std::size_t FindEntry(const std::vector<KConfigFile::Line>& lines, std::string_view sectionName,
                      std::string_view keyName, std::size_t* count = nullptr) {
    std::size_t found = lines.size();
    std::size_t holding = 0;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (ParseSection(lines[i].mText, name)) {
            inSection = EqualNoCase(name, sectionName);
            continue;
        }
        std::string_view key;
        std::string_view value;
        if (!inSection || !ParseEntry(lines[i].mText, key, value) || !EqualNoCase(key, keyName)) continue;
        if (holding++ == 0) found = i;
        if (!count) break;
    }
    if (count) *count = holding;
    return found;
}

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

bool KConfigFile::LoadLines(Lines& lines, bool& exists, const KResolvedPath* held) {
    lines = Lines();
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
    // waited on.
    std::FILE* file = KOpenResolvedForReading(*held, "rb");
    if (!file) return errno == ENOENT;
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
    std::string content;
    char block[4096];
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
    const std::string encoding = OtherEncoding(content);
    if (!encoding.empty()) {
        mRefusal = ("\"" + held->mPath + "\" is " + encoding + " and is not read: settings are read as UTF-8")
                       .c_str();
        return false;
    }
    exists = true;
    SplitLines(std::move(content), lines);
    return true;
}

bool KConfigFile::WriteLines(const Lines& lines, KFileReplacement& replacement) const {
    std::string content = lines.mMark;
    for (const Line& line : lines.mLines) {
        content += line.mText;
        content += line.mEnd;
    }
    std::FILE* stream = replacement.OpenStream("wb");
    if (!stream) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), stream) == content.size();
    const bool closed = std::fclose(stream) == 0;
    return written && closed && replacement.Commit();
}

const KConfigFile::Lines* KConfigFile::CurrentLines(Lines& scratch) {
    bool exists = false;
    if (!mKeepInMemory) return LoadLines(scratch, exists) ? &scratch : nullptr;
    if (!mLoaded) {
        if (!LoadLines(mCache, exists)) return nullptr;
        mLoaded = true;
    }
    return &mCache;
}

const char* KConfigFile::Get(const char* section, const char* key, const char* defaultValue, std::size_t* lines) {
    if (lines) *lines = 0;
    if (!section || !key) return defaultValue;
    Lines scratch;
    const Lines* content = CurrentLines(scratch);
    if (!content) return defaultValue;
    const std::vector<Line>& all = content->mLines;
    const std::size_t at = FindEntry(all, Trim(section), Trim(key), lines);
    std::string_view lineKey;
    std::string_view value;
    if (at == all.size() || !ParseEntry(all[at].mText, lineKey, value)) return defaultValue;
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

// Gives the last line an end before another follows it.
void EndLastLine(std::vector<KConfigFile::Line>& lines, std::size_t before, const std::string& end) {
    if (before > 0 && lines[before - 1].mEnd.empty()) lines[before - 1].mEnd = end;
}

// Puts the entry's value in place of the value of the line the key reads from, or adds its line
// after the section's last non-blank line (and the section when missing), in the file's line ends.
void PutEntry(std::vector<KConfigFile::Line>& lines, std::string_view sectionName, const KConfigFile::Entry& entry) {
    const std::size_t at = FindEntry(lines, sectionName, entry.mKey);
    if (at < lines.size()) {
        std::string& text = lines[at].mText;
        EntrySpan span;
        ParseEntry(text, span);
        // The value it holds already: the line stays as written ("k" holds "" as "k = " does).
        const std::size_t length = span.mValueEnd - span.mValueBegin;
        if (entry.mComment.empty() && text.compare(span.mValueBegin, length, entry.mValue) == 0) return;
        std::string rest = text.substr(span.mValueEnd);
        if (!entry.mComment.empty()) {
            rest = " ; " + entry.mComment;
        } else if (span.mValueBegin == span.mValueEnd && !rest.empty() && rest.front() == ';') {
            rest.insert(0, " ");  // "k = ; c" takes its value before a blank: "k = v ; c"
        }
        text = text.substr(0, span.mValueBegin) + (span.mHasEqual ? "" : " = ") + entry.mValue + rest;
        return;
    }
    const std::string end = NewLineEnd(lines);
    const std::string line = entry.mKey + " = " + entry.mValue + (entry.mComment.empty() ? "" : " ; " + entry.mComment);
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (ParseSection(lines[i].mText, name) && EqualNoCase(name, sectionName)) {
            header = i;
            break;
        }
    }
    if (header == lines.size()) {
        EndLastLine(lines, lines.size(), end);
        lines.push_back({"[" + std::string(sectionName) + "]", end});
        lines.push_back({line, end});
        return;
    }
    std::size_t insertAt = header + 1;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        std::string_view name;
        if (ParseSection(lines[i].mText, name)) break;
        // New keys go after the section's last non-blank line, before any spacing.
        if (!Trim(lines[i].mText).empty()) insertAt = i + 1;
    }
    EndLastLine(lines, insertAt, end);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), KConfigFile::Line{line, end});
}

}  // namespace

bool KConfigFile::Set(const char* section, const char* key, const char* value, const char* comment) {
    mError = "";
    Entry entry;
    if (!MakeEntry(section, key, value, comment, entry)) {
        mError = "The value cannot be stored as a settings line";
        return false;
    }
    return Rewrite(Trim(section), {entry});
}

bool KConfigFile::Set(const char* section, const std::vector<std::pair<std::string, std::string>>& values) {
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
    return Rewrite(Trim(section), entries) && all;
}

bool KConfigFile::Rewrite(std::string_view section, const std::vector<Entry>& entries) {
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
    Lines lines;
    bool exists = false;
    // An unreadable settings file is not overwritten. Read where the replacement
    // holds it: the file it replaces, whatever took the path's name since.
    if (!LoadLines(lines, exists, &replacement.GetFile())) {
        mError = *GetRefusal() ? mRefusal
                               : KString(("The settings file \"" + std::string(replacement.GetFilePath()) +
                                          "\" cannot be read").c_str());
        return false;
    }
    for (const Entry& e : entries) PutEntry(lines.mLines, section, e);
    if (!WriteLines(lines, replacement)) {
        mError = *replacement.GetError() ? replacement.GetError()
                                         : ("Cannot write \"" + std::string(replacement.GetFilePath()) + "\"").c_str();
        return false;
    }
    if (mKeepInMemory) {
        mCache = std::move(lines);
        mLoaded = true;
    }
    return true;
}

}  // namespace zeqsdk_400
