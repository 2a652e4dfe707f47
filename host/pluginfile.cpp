// A plug-in library file judged as it was opened, and the library loaded from that open file.
#include "pluginfile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "grouprule.h"

namespace tulo_detail {

using standin::FolderJudgement;

namespace {

// As the system bounds the links of one resolution.
constexpr int kMostLinks = 40;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

Descriptor openHeld(int at, const char* name) {
    return Descriptor(::openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

std::string userName(uid_t user) {
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found && *found->pw_name)
        return std::string("user ") + found->pw_name;
    return "user " + std::to_string(user);
}

// Root and the user running the host may place code the host runs; another user's would run as
// this one.
bool mayRun(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// Why its group's write counts as other users', for messages.
std::string groupMayHoldOthers(gid_t group) {
    return "its group (" + groupName(group) + ") may write, a group that may hold other users";
}

// What to take away so that no one besides its owner may write the file or folder at path, for
// messages: the command to run. The mask of an access list bounds every entry of it.
std::string writeAway(Writers writers, const std::string& path) {
    const std::string named = " \"" + path + "\"";
    if (writers == Writers::others) return "their write away (chmod o-w" + named + ")";
    if (writers == Writers::list)
        return "their write away (chmod g-w" + named + ", which bounds every entry of the list)";
    return "its group's write away (chmod g-w" + named + ")";
}

// A folder on the walk, judged once as it is entered: who else may put a name in it or rename one,
// and what its owner may do about it.
struct Folder {
    Descriptor held;
    struct stat st {};
    std::string path;  // free of links
    // Another user may put a name in it, a hard link among them, sticky or not. Root's folders count
    // as this user's, as root may place the code the host runs (mayRun); the SDK's writes count them
    // as another user's (KOthersMayWriteIn): there it is who put a name that counts.
    bool othersMayWriteIn = false;
    // Who else may, for messages: others, its group (that may hold other users) or an access list.
    std::string writable;
    // What it is when another user may rename anything in it ("" when none may: othersMayRenameIn):
    // theirs, or one they may write that is not sticky.
    std::string renamable;
    // Where another user may rename what it holds: what to do about it.
    std::string advice;

    bool enter(Descriptor folder, const std::string& resolved) {
        held = std::move(folder);
        if (held.get() < 0 || ::fstat(held.get(), &st) != 0) {
            held.reset();
            return false;
        }
        path = resolved.empty() ? "/" : resolved;
        const Writers writers = writersOf(held.get(), st);
        const bool ours = mayRun(st.st_uid);
        othersMayWriteIn = !ours || writers != Writers::owner;
        writable = ours && writers == Writers::group  ? "a folder " + groupMayHoldOthers(st.st_gid)
                   : ours && writers == Writers::list ? "a folder its access list may let other users write"
                                                      : "a folder others may write";
        const bool renamed = othersMayRenameIn(st, writers);
        renamable = !renamed                     ? ""
                    : !ours                      ? "a folder of " + userName(st.st_uid) + "'s"
                    : writers == Writers::others ? "a folder others may write that is not sticky"
                                                 : writable + ", that is not sticky";
        advice = !renamed ? ""
                 : !ours  ? "name a folder of your own"
                          : "take " + writeAway(writers, path) + " or name another folder";
        return true;
    }
};

// A component still to walk, and whether a link's text gave it.
struct Pending {
    std::string part;
    bool fromLink;
};

// Pushes the components of text so that the first comes off first; a text ending in '/' ends in
// "." (what it names must be a folder).
void pushComponents(const std::string& text, std::vector<Pending>& pending, bool fromLink) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (!text.empty() && text.back() == '/') parts.push_back(".");
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) pending.push_back({std::move(*part), fromLink});
}

// What a walk looks for at the end of its path: a plug-in file, or a folder to write in.
enum class Sought { file, folder };

// How a walk ended: at what the path names (a file held, or none where the last name is no file; a
// folder), at a name that is missing (a folder sought: the names left), with nothing this user may
// use under the name (a file sought: passed over without a word), or refused (a folder sought).
enum class Ended { found, missing, nothing, refused };

// The walk of a path from the root, one name at a time: each folder judged as it is entered and
// held (the next name is opened in it, never by a path again), walked on as held, so that what
// stands under its path afterwards changes nothing; each link judged and read through its own
// descriptor. The first reason anything on the way gives is noted, with what to do about it.
class Walk {
public:
    Walk(Sought sought, const PluginFile::FolderJudged& judged) : sought_(sought), judged_(judged) {}

    Ended run(const std::string& path);

    // The first reason met on the way ("" none), what to do about it and the folder (or, a file
    // sought, the file) whose write that advice takes away ("" none).
    std::string why, advice, advisedFolder;
    // A file sought and found: held.
    Descriptor file;
    // The folder held last: a folder sought and found, or the last one before what is missing.
    Folder at;
    // A folder sought and found: how it is named ("it", or "it leads to "...", which").
    std::string subject;
    // A folder sought and missing: the names left (the missing one first).
    std::vector<std::string> missing;

    // what lies in the folder held, where another user may rename it.
    std::string lies(const std::string& what, const char* verb = " lies in \"") const {
        return what + verb + at.path + "\", " + at.renamable + ", where they may put something else under its name";
    }

private:
    void note(const std::string& reason, const std::string& whatToDo, const std::string& folder = "") {
        if (!why.empty()) return;
        why = reason;
        advice = whatToDo;
        advisedFolder = folder;
    }
    void noteLies(const std::string& what) {
        if (!at.renamable.empty()) note(lies(what), at.advice, mayRun(at.st.st_uid) ? at.path : "");
    }
    // Where a file is sought, nothing is said; a folder sought is refused.
    Ended lost(const std::string& reason, const std::string& whatToDo) {
        if (sought_ == Sought::file) return Ended::nothing;
        note(reason, whatToDo);
        return Ended::refused;
    }
    bool enter(Descriptor folder) {
        if (!at.enter(std::move(folder), resolved_)) return false;
        if (judged_) judged_(at.path);
        return true;
    }
    bool enterRoot() {
        resolved_.clear();
        return enter(Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)));
    }

    Sought sought_;
    PluginFile::FolderJudged judged_;
    std::vector<Pending> pending_;
    std::string resolved_;  // the path of the folder held, free of links; "" for the root
};

Ended Walk::run(const std::string& path) {
    const char* const noBreak = "name a folder whose path holds none";
    std::string text = path;
    if (text.empty()) return lost("no folder is named", "name one");
    if (text.front() != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here)) return lost("the working folder cannot be read", "name the folder whole");
        text = std::string(here) + "/" + text;
    }
    // A folder's path is handed on as a line (the host's commands and logs carry no line break).
    if (sought_ == Sought::folder && text.find('\n') != std::string::npos)
        return lost("its path holds a line break", noBreak);
    pushComponents(text, pending_, false);
    int links = 0;
    if (!enterRoot()) return lost("the root folder cannot be looked at", "name a folder you may reach");
    while (!pending_.empty()) {
        const Pending next = std::move(pending_.back());
        pending_.pop_back();
        const bool last = pending_.empty();
        if (next.part == "." || next.part == "..") {
            if (next.part == "..") {
                resolved_.erase(resolved_.empty() ? 0 : resolved_.rfind('/'));
                if (!enter(openHeld(at.held.get(), "..")))
                    return lost("the folder above \"" + at.path + "\" cannot be looked at",
                                "name a folder you may reach");
            }
            if (!last) continue;
            if (sought_ == Sought::folder) {
                subject = next.fromLink ? "it leads to \"" + at.path + "\", which" : "it";
                return Ended::found;
            }
            note("it is no regular file", "");
            return Ended::found;
        }
        const std::string entry = resolved_ + "/" + next.part;
        // Nothing under the name, or nothing this user may look at, is passed over without a word
        // where a file is sought; a folder sought is made where it is missing.
        Descriptor named = openHeld(at.held.get(), next.part.c_str());
        struct stat st;
        if (named.get() < 0 || ::fstat(named.get(), &st) != 0) {
            if (sought_ == Sought::folder && errno == ENOENT) {
                missing.push_back(next.part);
                for (auto left = pending_.rbegin(); left != pending_.rend(); ++left) missing.push_back(left->part);
                return Ended::missing;
            }
            return lost("\"" + entry + "\" cannot be looked at", "name a folder you may reach");
        }
        // The name given itself, a link on the way, or what its links lead to.
        const bool given = last && !next.fromLink;
        if (S_ISLNK(st.st_mode)) {
            const std::string link = given ? "the symbolic link" : "the symbolic link \"" + entry + "\"";
            const char* const trusted = "name the folder it leads to, if you trust it, or another";
            if (!mayRun(st.st_uid))
                note(link + " is " + userName(st.st_uid) + "'s, neither root's nor this user's", trusted);
            else if (st.st_nlink > 1 && at.othersMayWriteIn)
                note(link + " has more than one name, in " + at.writable, trusted);
            else
                noteLies(link);
            if (++links > kMostLinks) return lost("its links lead round in a circle", "name the folder itself");
            std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            const ssize_t length = ::readlinkat(named.get(), "", target.data(), target.size());
            if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
                return lost("\"" + entry + "\" cannot be read", "name the folder it leads to");
            target.resize(static_cast<std::size_t>(length));
            if (sought_ == Sought::folder && target.find('\n') != std::string::npos)
                return lost("the symbolic link \"" + entry + "\" leads to a path that holds a line break", noBreak);
            pushComponents(target, pending_, true);
            if (target.front() == '/' && !enterRoot())
                return lost("the root folder cannot be looked at", "name a folder you may reach");
            continue;
        }
        subject = given ? "it" : last ? "it leads to \"" + entry + "\", which" : "\"" + entry + "\"";
        if (!last || sought_ == Sought::folder) {
            if (!S_ISDIR(st.st_mode)) return lost(subject + " is no folder", "name a folder");
            noteLies(subject);
            resolved_ = entry;
            if (!enter(std::move(named))) return lost(subject + " cannot be looked at", "name a folder you may reach");
            if (last) return Ended::found;
            continue;
        }
        // A named pipe would hold the load; a device is no library either.
        if (!S_ISREG(st.st_mode))
            note(subject + " is no regular file", "");
        else if (!mayRun(st.st_uid))
            note(subject + " is " + userName(st.st_uid) + "'s, neither root's nor this user's", "");
        else if (const Writers writers = writersOf(named.get(), st); writers != Writers::owner)
            note(writers != Writers::group ? (given ? "other users may write it" : subject + " other users may write")
                 : given ? "its group (" + groupName(st.st_gid) + ") may write it, a group that may hold other users"
                         : subject + " " + groupMayHoldOthers(st.st_gid),
                 "take " + writeAway(writers, entry), entry);
        else if (st.st_nlink > 1 && at.othersMayWriteIn)
            note(subject + " has other hard links, in " + at.writable, "");
        else
            noteLies(subject);
        if (why.empty() && ::faccessat(at.held.get(), next.part.c_str(), R_OK, 0) != 0) return Ended::nothing;
        file = std::move(named);
        return Ended::found;
    }
    return lost("nothing stands at its end", "name a folder");
}

// The walk of PluginFile: the file held open, or why it is refused (refusal), or neither where
// nothing this user may read stands under the name.
Descriptor judge(const std::string& path, std::string& refusal, const PluginFile::FolderJudged& judged) {
    Walk walk(Sought::file, judged);
    if (walk.run(path) != Ended::found) return Descriptor();
    if (walk.why.empty()) return std::move(walk.file);
    refusal = "the plug-in file \"" + path + "\" is not loaded: " + walk.why;
    // Where a write others have is the reason, the command that takes it away.
    if (!walk.advisedFolder.empty()) refusal += "; " + walk.advice;
    return Descriptor();
}

// Whether this user may make names in the folder held.
bool mayWriteIn(const Folder& folder) {
    return ::access(("/proc/self/fd/" + std::to_string(folder.held.get())).c_str(), W_OK | X_OK) == 0;
}

// A folder made in the folder held (mkdirat: where a name already stands, none is made), mode as
// given whatever the umask; held open as the walk holds its folders.
Descriptor makeFolder(int at, const std::string& name, mode_t mode) {
    if (::mkdirat(at, name.c_str(), mode) != 0) return Descriptor();
    Descriptor made(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() < 0 || ::fchmod(made.get(), mode) != 0) return Descriptor();
    return made;
}

// A fresh folder of its own in the folder held (0700), named "zeq-main-job." and six letters.
Descriptor makeFreshFolder(int at, std::string& name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int tries = 0; tries < 100; ++tries) {
        name = "zeq-main-job.";
        for (int letter = 0; letter < 6; ++letter) name += kLetters[random() % (sizeof kLetters - 1)];
        Descriptor made = makeFolder(at, name, 0700);
        if (made.get() >= 0 || errno != EEXIST) return made;
    }
    return Descriptor();
}

// The folder of judgeFolder found missing: made, where nothing on the way gives a reason against it.
FolderJudgement makeWhatIsMissing(Walk& walk) {
    FolderJudgement out;
    const auto refuse = [&](const std::string& why, const std::string& advice, const std::string& folder = "") {
        out.why = walk.why.empty() ? why : walk.why;
        out.advice = walk.why.empty() ? advice : walk.advice;
        out.advisedFolder = walk.why.empty() ? folder : walk.advisedFolder;
        return out;
    };
    const std::string here = walk.at.path == "/" ? "" : walk.at.path;
    const std::string first = here + "/" + walk.missing.front();
    std::vector<std::string> names;
    for (const std::string& name : walk.missing) {
        // Made, the name would be walked back out of again, into a folder it was not judged for.
        if (name == "..") return refuse("it climbs out of \"" + first + "\", which is missing", "name it without ..");
        if (name != ".") names.push_back(name);
    }
    if (!walk.why.empty()) return refuse("", "");
    if (!walk.at.renamable.empty())
        return refuse(walk.lies("\"" + first + "\"", " would lie in \""), walk.at.advice,
                      mayRun(walk.at.st.st_uid) ? walk.at.path : "");
    if (!mayWriteIn(walk.at))
        return refuse("you may not write in \"" + walk.at.path + "\"", "name a folder you may write");
    // The first is made only where no name stands (another user's, in a sticky folder others may
    // write, is not taken for it); each next one in the one made before.
    Descriptor in = makeFolder(walk.at.held.get(), names.front(), 0755);
    int error = errno;
    std::string made = first;
    for (std::size_t at = 1; in.get() >= 0 && at < names.size(); ++at) {
        Descriptor next = makeFolder(in.get(), names[at], 0755);
        error = errno;
        made += "/" + names[at];
        in = std::move(next);
    }
    if (in.get() < 0)
        return refuse("\"" + made + "\" could not be made: " + std::strerror(error), "name another folder");
    out.folder = made;
    return out;
}

}  // namespace

FolderJudgement judgeFolder(const std::string& path) {
    Walk walk(Sought::folder, {});
    const Ended ended = walk.run(path);
    if (ended == Ended::missing) return makeWhatIsMissing(walk);
    FolderJudgement out;
    const auto refuse = [&](const std::string& why, const std::string& advice, const std::string& folder = "") {
        out.why = why;
        out.advice = advice;
        out.advisedFolder = folder;
        return out;
    };
    if (!walk.why.empty()) return refuse(walk.why, walk.advice, walk.advisedFolder);
    const Folder& at = walk.at;
    if (!at.renamable.empty())
        return refuse(walk.subject + " is " + at.renamable + ", where they may put something else under the name of "
                                                              "what is put in it",
                      at.advice, mayRun(at.st.st_uid) ? at.path : "");
    if (!mayWriteIn(at))
        return refuse("you may not write in " + (walk.subject == "it" ? "it" : "\"" + at.path + "\""),
                      "name a folder you may write");
    if (!at.othersMayWriteIn) {
        out.folder = at.path;
        return out;
    }
    // Sticky, and others may write it: names of one's own there would meet theirs.
    std::string name;
    if (makeFreshFolder(at.held.get(), name).get() < 0)
        return refuse("no folder of its own could be made in \"" + at.path + "\": " + std::strerror(errno),
                      "name another folder");
    out.folder = (at.path == "/" ? "" : at.path) + "/" + name;
    out.note = "a folder of its own in \"" + at.path + "\", which others may write";
    return out;
}

bool othersMayWrite(int held, const struct stat& st) { return writersOf(held, st) != Writers::owner; }

PluginFile::PluginFile(const std::string& path, const FolderJudged& judged) {
    descriptor_ = judge(path, refusal_, judged).release();
}

PluginFile::~PluginFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

PluginFile::PluginFile(PluginFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), refusal_(std::move(other.refusal_)) {}

PluginFile& PluginFile::operator=(PluginFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        refusal_ = std::move(other.refusal_);
    }
    return *this;
}

int PluginFile::release() { return std::exchange(descriptor_, -1); }

bool PluginLibrary::load(PluginFile& file, const std::string& path, std::string& error) {
    descriptor_ = file.release();
    loaderName_ = "/proc/self/fd/" + std::to_string(descriptor_);
    handle_ = ::dlopen(loaderName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error = ::dlerror();
        for (std::size_t at; (at = error.find(loaderName_)) != std::string::npos;)
            error.replace(at, loaderName_.size(), path);
        ::close(std::exchange(descriptor_, -1));
        return false;
    }
    // Where the loader took it in just now under the descriptor's name, it shows the path instead
    // (a library it held already keeps the name it was first loaded by, as after any load).
    link_map* map = nullptr;
    if (::dlinfo(handle_, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && loaderName_ == map->l_name) {
        shown_.reset(::strdup(path.c_str()));
        if (!shown_) return true;
        map_ = map;
        loaderOwn_ = std::exchange(map->l_name, shown_.get());
    }
    return true;
}

void PluginLibrary::close() {
    if (!handle_) return;
    // The loader frees its own name with the library.
    if (map_) map_->l_name = loaderOwn_;
    ::dlclose(std::exchange(handle_, nullptr));
    void* still = ::dlopen(loaderName_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!still) {
        ::close(std::exchange(descriptor_, -1));
        map_ = nullptr;
        return;
    }
    // Still in memory (held by another handle, or kept for good): it keeps showing the path, its
    // own name freed as the loader frees it, and the descriptor stays open for good, since the
    // loader knows the library by its number too and would take a later file opened under that
    // number for it.
    if (map_) {
        map_->l_name = shown_.release();
        std::free(loaderOwn_);
    }
    map_ = nullptr;
    descriptor_ = -1;
    ::dlclose(still);
}

PluginLibrary::~PluginLibrary() {
    // Loaded still when the host ends: the library keeps what it shows, and the descriptor.
    if (handle_) (void)shown_.release();
    else if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace tulo_detail
