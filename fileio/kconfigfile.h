#ifndef ZEQ_FILEIO_KCONFIGFILE_H
#define ZEQ_FILEIO_KCONFIGFILE_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/kstring.h"
#include "fileio/kpath.h"

namespace zeqsdk_400 {

class KFileReplacement;

// An INI-style settings file in the configuration directory:
//
//   [Section]
//   key = value ; comment
//
// ';' starts a comment; section and key names match whole and without regard to case. A key reads
// from its first line in the sections of that name. The file is kept as its user wrote it: a
// leading UTF-8 byte-order mark is read past and kept, and a rewrite changes only the values Set
// changes, in place, every other byte (line ends, spacing, comments, the case of names) as it was.
// A read, and a rewrite of any number of keys, take time in proportion to the file's size.
class KConfigFile {
public:
    // The file is KLib_GetConfigDirectory() + "/" + name (the current directory
    // when none is set), found in the folder held for that directory where one is
    // (KGetConfigFolder: read and written there, never by the directory's path
    // again). A leading '@' makes the file per computer: "@name.ext"
    // becomes "name@<host>.ext". With keepInMemory false the file is read and
    // written on every call; with true it is read once and kept.
    KConfigFile(const char* name, bool keepInMemory);
    ~KConfigFile();
    KConfigFile(const KConfigFile&) = delete;
    KConfigFile& operator=(const KConfigFile&) = delete;

    // The value of key in section, trimmed, or defaultValue (which may be null)
    // when the file, section or key is absent. The text stays valid until the
    // next call on this object. Where lines is given it gets the number of lines
    // that hold the key in sections of that name (the first is the one read).
    const char* Get(const char* section, const char* key, const char* defaultValue, std::size_t* lines = nullptr);

    // Puts value in the key's line, in place of the value there: the rest of the
    // line (the key as written, its spacing, its comment unless a comment is
    // given, its line end) stays. A key the section lacks gets a line "key =
    // value" (with " ; comment" when a comment is given) after the section's last
    // line that is not blank, in the file's own line ends; a missing section is
    // added at the end. The new content goes to a file of its own beside the settings
    // (KFileReplacement), which is flushed to disk and then renamed over them, so
    // an interruption leaves either the old or the new settings. Rewrites in one
    // directory take turns (an advisory lock on the directory, waited on for a few
    // seconds at most) and start from the file as it is on disk,
    // so concurrent writers lose no Set. A value that would not read back as
    // written (line breaks, ';', a leading '=') is refused. False when the file
    // could not be written, GetError() saying why. Nobody names a settings file
    // (KNamedBy::eNobody): another user's link (not root's) in a folder another
    // user may write, sticky or not, at the end of the path or on the way, is
    // neither read through nor written through; nor, in a folder that is sticky
    // and that its group or others may write, is another user's file (not the
    // folder owner's); nor, where another user may put a name, their file or one
    // with other hard links (KWhyFileIsNotTrusted).
    bool Set(const char* section, const char* key, const char* value, const char* comment = nullptr);
    // Several keys of one section in one rewrite, as Set would store them one by one; a refused
    // value is left out, and so is each one keep (when given) answers true for: it is asked under
    // the rewrite's lock, with the key as given and the value the file holds for it then (null where
    // the file lacks it). None left to store, the file is not rewritten. False when one was refused
    // or the file could not be written.
    using Keep = std::function<bool(const std::string& key, const char* current)>;
    bool Set(const char* section, const std::vector<std::pair<std::string, std::string>>& values,
             const Keep& keep = nullptr);

    const KString& GetFilePath() const { return mFilePath; }
    // Why the last Set failed; "" after one that succeeded.
    const char* GetError() const { return mError.Buffer(); }
    // Why the last read did not use the settings file, which a rewrite refuses too (and says this):
    // another user may have put it under its name (KWhyFileIsNotTrusted): "Cannot read \"<path>\":
    // <why> and is not read: Permission denied"; it is no regular file, or cannot be opened; it holds
    // over 16 MB; it begins with a UTF-16 or UTF-32 byte-order mark, or holds a zero byte, as such
    // text does without a mark (each saying to save it as UTF-8). "" after a read that used it,
    // found none, or failed for another reason.
    const char* GetRefusal() const { return mRefusal.Buffer(); }

    // A value to put under a key, with the comment that replaces the line's (none: kept).
    struct Entry {
        std::string mKey;
        std::string mValue;
        std::string mComment;
    };
    // Where the sections and keys of a file's bytes are (kconfigfile.cpp).
    struct Layout;

private:
    // Reads the file's bytes, where held names it when given (else by its path).
    bool LoadContent(std::string& content, bool& exists, const KResolvedPath* held = nullptr);
    // Puts each entry in the section and writes the file once.
    bool Rewrite(std::string_view section, const std::vector<Entry>& entries, const Keep& keep);
    // The file's bytes as they are now (kept, where kept in memory) and their layout; null when
    // the file cannot be read.
    const std::string* CurrentContent(std::string& scratch, std::unique_ptr<Layout>& layout);

    KString mFilePath;
    // The configuration folder held when the object was made, and the file's name in it.
    KHeldFolder mFolder;
    std::string mName;
    bool mKeepInMemory;
    bool mLoaded = false;
    std::string mCache;
    std::unique_ptr<Layout> mCacheLayout;
    KString mValue;
    KString mError;
    KString mRefusal;
};

}  // namespace zeqsdk_400

#endif
