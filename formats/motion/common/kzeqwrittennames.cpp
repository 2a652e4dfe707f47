/*
 * Decides the name each node of a motion file is written under, as the format's reader would read
 * it back. Name must run first: it clears all earlier state and walks the nodes in file order. It
 * keeps the first node under its name and numbers any later node whose read name repeats an
 * earlier one or a reserved one. Each change gets one line of text, and the bytes every name takes
 * are recorded. Of, RenameOf, FindTooLong and TooLongText then answer from those maps.
 */
#include "formats/motion/common/kzeqwrittennames.h"

#include <unordered_set>

#include "scene/kzeqnode.h"

namespace zeqsdk_400 {

namespace {

// A name as a message quotes it: at most 40 bytes, cut before a character of more than one byte.
std::string Quoted(const std::string& name) {
    // A name of 41 bytes or more has byte 40 in range, so the check below can read it.
    if (name.size() <= 40) return "\"" + name + "\"";
    std::size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + name.substr(0, cut) + "...\"";
}

}  // namespace

KZeqWrittenNames::KZeqWrittenNames(EForm form, std::size_t maxLength, KZeqReadAs readAs)
    : mForm(form), mMaxLength(maxLength), mReadAs(readAs) {}

KString KZeqWrittenNames::Form(const KZeqNode& node) const {
    return mForm == eWITHOUT_MODEL_PREFIX ? node.GetNameWithoutNameSpacePrefix() : KZeqObject::RemovePrefix(node.GetName());
}

KZeqNameRead KZeqWrittenNames::ReadAs(const std::string& name, std::size_t index) const {
    // With no reader function, a name reads back exactly as written, with no bytes added and no
    // reason given.
    if (mReadAs) return mReadAs(name, index);
    KZeqNameRead read;
    read.mName = name;
    return read;
}

void KZeqWrittenNames::Name(const std::vector<KZeqNode*>& nodes, const std::vector<std::string>& reserved) {
    mNames.clear();
    mOrder.clear();
    mRenames.clear();
    mRenamed.clear();
    mLengths.clear();
    mUnnamed = nullptr;
    std::vector<std::string> forms;
    std::vector<KZeqNameRead> reads;
    forms.reserve(nodes.size());
    reads.reserve(nodes.size());
    // Every name as read is taken, so that no number makes a name another node reads back as.
    std::unordered_set<std::string> taken(reserved.begin(), reserved.end());
    // All read names are taken before any numbering, so a number never yields a name that a later
    // node reads back as.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        forms.emplace_back(Form(*nodes[i]).Buffer());
        reads.push_back(ReadAs(forms.back(), i));
        taken.insert(reads.back().mName);
    }
    // A read name matching a reserved one is numbered even for the first node that has it.
    const std::unordered_set<std::string> kept(reserved.begin(), reserved.end());
    std::unordered_set<std::string> given;
    std::unordered_map<std::string, long long> numbers;  // name read -> the last number tried on it
    // mRenamed keeps the first line index, so a node passed twice still finds its first line.
    auto say = [&](std::size_t i, const std::string& line) {
        mRenamed.emplace(nodes[i], mRenames.size());
        mRenames.push_back(KString(line.c_str()));
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string& form = forms[i];
        const KZeqNameRead& read = reads[i];
        std::string name = form;
        std::size_t added = read.mAdded;
        // An empty read keeps its form unnumbered; only the first such node is remembered, and
        // FindTooLong reports it.
        if (read.mName.empty()) {
            if (!mUnnamed) mUnnamed = nodes[i];
        } else if (kept.count(read.mName) || !given.insert(read.mName).second) {
            // Numbered after the name as read: a number after "A B" would still read as "A" where a
            // name ends at a blank.
            long long& number = numbers[read.mName];
            KZeqNameRead again;
            do {
                name = read.mName + std::to_string(++number);
                again = ReadAs(name, i);
            } while (taken.count(again.mName));
            // The added bytes come from the numbered name's read, since the writer may add
            // differently to it.
            added = again.mAdded;
            taken.insert(again.mName);
            given.insert(again.mName);
            say(i, "\"" + std::string(nodes[i]->GetName()) + "\" written as \"" + name + "\": " + Quoted(read.mName) +
                       " names another node of the file.");
        } else {
            std::string line;
            // The namespaces dropped are a rename too, said once with any number.
            const std::string own = nodes[i]->GetNameWithoutNameSpacePrefix().Buffer();
            if (mForm == eLAST_PART && own != form)
                line = "Node \"" + own + "\" is written as \"" + form + "\": the name keeps what follows its last ':'.";
            if (read.mName != form)
                line += (line.empty() ? "Node \"" + own + "\" reads" : std::string(" It reads")) + " back as \"" +
                        read.mName + "\": " + (read.mWhy ? read.mWhy : "the reader reads it so") + ".";
            if (!line.empty()) say(i, line);
        }
        // A node listed twice keeps its first name and length, and appears in mOrder once.
        if (mNames.emplace(nodes[i], name).second) {
            mOrder.push_back(nodes[i]);
            // The stored length counts the bytes the writer adds, because the reader's limit
            // counts them too.
            mLengths.emplace(nodes[i], name.size() + added);
        }
    }
}

KString KZeqWrittenNames::Of(const KZeqNode& node) const {
    const auto named = mNames.find(&node);
    // A node never passed to Name falls back to its form.
    return named != mNames.end() ? KString(named->second.c_str()) : Form(node);
}

KString KZeqWrittenNames::RenameOf(const KZeqNode& node) const {
    const auto renamed = mRenamed.find(&node);
    return renamed != mRenamed.end() ? mRenames[renamed->second] : KString();
}

const KZeqNode* KZeqWrittenNames::FindTooLong() const {
    for (const KZeqNode* node : mOrder)
        if (node == mUnnamed || mLengths.at(node) > mMaxLength) return node;
    return nullptr;
}

KString KZeqWrittenNames::TooLongText(const char* format) const {
    const KZeqNode* node = FindTooLong();
    if (!node) return KString();
    const std::string& name = mNames.at(node);
    // An unnamed node whose form also exceeds the limit gets the length text instead.
    if (node == mUnnamed && name.size() <= mMaxLength)
        return KString(("The name " + Quoted(name) + " of node \"" + node->GetName() + "\" reads back from " + format +
                        " files as no name, and a " + format +
                        " file holding a node without a name is not read; give the node a name (KZeqNode::SetName).")
                           .c_str());
    const std::size_t length = mLengths.at(node);
    // For a 30-byte name with one byte added, the text says it is written in 31 bytes.
    const std::string size = length == name.size() ? " is " + std::to_string(length) + " bytes long: "
                                                   : " is written in " + std::to_string(length) + " bytes: ";
    return KString(("The name " + Quoted(name) + size + format +
                    " files are read with names of at most " + std::to_string(mMaxLength) +
                    " bytes, and a name cut would read back as another; give the node a shorter name "
                    "(KZeqNode::SetName).")
                       .c_str());
}

}  // namespace zeqsdk_400
