#ifndef ZEQ_FORMATS_MOTION_COMMON_KZEQWRITTENNAMES_H
#define ZEQ_FORMATS_MOTION_COMMON_KZEQWRITTENNAMES_H

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/kstring.h"

namespace zeqsdk_400 {

class KZeqNode;

// What a format's reader gives back for a name written as the node at index (from 0) of its file:
// the name, empty when the reader takes the field for no name, and why it differs from the node's
// name (null when it does not). The format's file class gives it, from the code its reader uses.
struct KZeqNameRead {
    std::string mName;
    const char* mWhy = nullptr;
    // Bytes the writer adds to the name as it writes it (a '_' before a name the reader would take
    // for a word of the format): the reader's limit counts them.
    std::size_t mAdded = 0;
};
typedef KZeqNameRead (*KZeqReadAs)(const std::string& written, std::size_t index);

// The names a motion writer writes its nodes under. Every reader here refuses a file that names two
// nodes alike, and reads a name only up to a length of its own. Nodes the file would name alike
// (two "dup" under one joint, "a:dup" and "b:dup" where namespaces are dropped) keep the name for
// the first written; each later one gets the first number after it that makes a name no node of
// the file is written as ("dup1", "dup2"), and the change is said, as is a name whose namespaces
// are dropped. Names are told apart as the format's reader reads them (a TRC reader reads "A B" as
// "A_B"), and a name read otherwise than the node's is said. A name longer than the reader takes,
// or that it reads as none, is found for the writer to refuse: cut, it would read back as another.
class KZeqWrittenNames {
public:
    enum EForm {
        eWITHOUT_MODEL_PREFIX,  // as KZeqObject::GetNameWithoutNameSpacePrefix gives it (BVH, HTR, ASF, AMC)
        eLAST_PART,             // what follows the last ':' (TRC, C3D, VPM)
    };

    // maxLength: the longest name the format's reader takes whole, in bytes; readAs: what the
    // reader makes of a name written, null for a reader that takes every name as written.
    KZeqWrittenNames(EForm form, std::size_t maxLength, KZeqReadAs readAs = nullptr);

    // The name node is written under before any number.
    KString Form(const KZeqNode& node) const;
    // Names nodes, in the order the file holds them; a name of reserved is no node's (the file
    // gives it to one of its own).
    void Name(const std::vector<KZeqNode*>& nodes, const std::vector<std::string>& reserved = {});
    // What node is written as: its name, or the form of one not named.
    KString Of(const KZeqNode& node) const;
    // One line per node written under another name than its own (numbered, or without its
    // namespaces), in the order named.
    const std::vector<KString>& GetRenames() const { return mRenames; }
    // The line of node among them; empty for a node written under its own name.
    KString RenameOf(const KZeqNode& node) const;
    // The first node whose name the file holds in more than maxLength bytes, or that the reader
    // reads as no name; null when none is.
    const KZeqNode* FindTooLong() const;
    // Why a file of format is refused for that node, and what to do.
    KString TooLongText(const char* format) const;

private:
    // What the reader reads name as, the node's place in the file given.
    KZeqNameRead ReadAs(const std::string& name, std::size_t index) const;

    EForm mForm;
    std::size_t mMaxLength;
    KZeqReadAs mReadAs;
    const KZeqNode* mUnnamed = nullptr;  // the first node the reader would read as no name
    std::unordered_map<const KZeqNode*, std::string> mNames;
    std::vector<const KZeqNode*> mOrder;
    std::vector<KString> mRenames;
    std::unordered_map<const KZeqNode*, std::size_t> mRenamed;  // the node's line in mRenames
    std::unordered_map<const KZeqNode*, std::size_t> mLengths;  // the bytes the file holds its name in
};

}  // namespace zeqsdk_400

#endif
