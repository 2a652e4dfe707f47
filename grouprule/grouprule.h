// The rule of a group that is its owner's alone (a user's private group), by which a file or folder
// its group may write counts that write as its owner's: over entries given, and by the system's
// databases. One source, compiled into the SDK's file layer and into the host stand-in, each in a
// namespace of its own (the host takes nothing of the SDK): the includer names it in
// ZEQ_GROUP_RULE_NAMESPACE (each library defines it for its own sources). No include guard, so that a
// test may declare the rule of both in one file: include it once a namespace.
#ifndef ZEQ_GROUP_RULE_NAMESPACE
#error "ZEQ_GROUP_RULE_NAMESPACE names the namespace the group rule is declared in"
#endif

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace ZEQ_GROUP_RULE_NAMESPACE {

// A user of the system's database, as groupIsOwnersAlone reads it.
struct UserEntry {
    std::string name;
    uid_t uid;
    gid_t group;  // primary
    // Login grants the user the group judged, by whatever road (getgrouplist).
    bool granted = false;
};

// An entry of the system's group database, as groupIsOwnersAlone reads it: from the group file (or
// the source the system asks), or from gshadow (its administrators among the members).
struct GroupEntry {
    std::string name;
    std::vector<std::string> members;
    // A password that gives the group to whoever knows it (sg).
    bool password = false;
};

// The group numbered group is the user owner's alone: the entries bearing the number (every one:
// the system gives a user each number whose entry lists them, and `groupadd -o` gives a number a
// second name) are one group (entries of one name, as two sources list it), the primary group of
// owner's entry (the first that bears the number), named as that entry; and no user other than
// owner has it as primary group, is granted it at login or is listed in an entry of it (a listed
// name that no entry of owner's bears is another user), and no entry has a password. users: every
// entry the user database holds.
bool groupIsOwnersAlone(uid_t owner, gid_t group, const std::vector<GroupEntry>& entries,
                        const std::vector<UserEntry>& users);

// groupIsOwnersAlone by the system's databases, read on streams of the rule's own (no position the
// process shares with other threads listing them): every line of /etc/group bearing the number (one
// beginning with '#' too, which login grants), the entry the system answers for the number, gshadow
// where this user may read it, and every user of /etc/passwd with what login grants them
// (getgrouplist, from every source the system asks), asked of the users loginAskedAbout gives.
// Whatever cannot be read counts as others': so does any user record among the user database's
// drop-in records, which may give the group to a user /etc/passwd does not list, and a drop-in folder
// that cannot be listed whole. A verdict is kept for the process while the files it rests on (the
// databases, the name service switch, where the other sources of groups would lie) stay the same,
// where every source login asks lies in them.
bool groupIsOwnersAloneBySystem(uid_t owner, gid_t group);

// The users of /etc/passwd other than owner whom groupIsOwnersAloneBySystem asks whether login grants
// them the group: every one where login asks a source of groups the rule cannot read (the name service
// switch names another than the group file and the user database, or none; a name service cache
// daemon listens; the user database has a service other than the manager's, of dynamic users, or a
// drop-in record other than a membership or a user), else each one whose name stands in the member
// part of a line of /etc/group whose number login may read as the group's (all but plain digits
// naming another, as login reads blanks and signs before them, and no number at all on a '+' or '-'
// line as 0), or in a drop-in membership's name. false where the databases cannot be read whole (a
// drop-in user record among them, or a drop-in folder that cannot be listed).
bool loginAskedAbout(uid_t owner, gid_t group, std::vector<std::string>& users);

// Who besides its owner may write a file or folder: no one, its group (one that is not its owner's
// alone), users an access list names (through the group bits, which are then its mask), or others
// by its mode.
enum class Writers { owner, group, list, others };

// Who besides its owner may write the file or folder held (any descriptor of it, O_PATH too; st as
// fstat describes it). Its group counts unless it is the owner's alone: for root, who may change any
// mode, none is; elsewhere by the system's databases (groupIsOwnersAloneBySystem). Where it is, an
// access list may still give anyone else the write its group bits show.
Writers writersOf(int held, const struct stat& st);

// writersOf where the group's write is its owner's (groupIsOwnersAlone) or counts as others': what
// tells an access list from the group's own bits, whoever judges.
Writers writersOf(int held, const struct stat& st, bool groupIsOwnersAlone);

// Whether a user other than root and this one may rename, or replace, a name in a folder (st as fstat
// describes it, writers as writersOf answers for it), and so put something else under it: the folder
// is another user's, or someone besides its owner may write it and it is not sticky. A sticky folder
// of root's or this user's keeps each name to its owner (and to the folder's). The one definition of
// the host, which loads no plug-in from such a folder, and of the SDK, which follows no link there in
// a write nobody named.
bool othersMayRenameIn(const struct stat& st, Writers writers);

// The name of the group numbered group, for messages; "group <number>" where the system knows none.
std::string groupName(gid_t group);

}  // namespace ZEQ_GROUP_RULE_NAMESPACE
