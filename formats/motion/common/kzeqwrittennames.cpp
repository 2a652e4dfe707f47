#include "formats/motion/common/kzeqwrittennames.h"

#include <unordered_set>

#include "scene/kzeqnode.h"

namespace zeqsdk_400 {

namespace {

// A name as a message quotes it: at most 40 bytes, cut before a character of more than one byte.
std::string Quoted(const std::string& name) {
    if (name.size() <= 40) return "\"" + name + "\"";
    std::size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + name.substr(0, cut) + "...\"";
}

}  // namespace

KZeqWrittenNames::KZeqWrittenNames(EForm form, std::size_t maxLength) : mForm(form), mMaxLength(maxLength) {}

KString KZeqWrittenNames::Form(const KZeqNode& node) const {
    return mForm == eWITHOUT_MODEL_PREFIX ? node.GetNameWithoutNameSpacePrefix() : KZeqObject::RemovePrefix(node.GetName());
}

void KZeqWrittenNames::Name(const std::vector<KZeqNode*>& nodes, const std::vector<std::string>& reserved) {
    mNames.clear();
    mOrder.clear();
    mRenames.clear();
    mRenamed.clear();
    std::vector<std::string> forms;
    forms.reserve(nodes.size());
    // Every form is taken, so that no number makes a name another node is written as.
    std::unordered_set<std::string> taken(reserved.begin(), reserved.end());
    for (const KZeqNode* node : nodes) {
        forms.emplace_back(Form(*node).Buffer());
        taken.insert(forms.back());
    }
    const std::unordered_set<std::string> kept(reserved.begin(), reserved.end());
    std::unordered_set<std::string> given;
    std::unordered_map<std::string, long long> numbers;  // form -> the last number tried on it
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string& form = forms[i];
        std::string name = form;
        if (kept.count(form) || !given.insert(form).second) {
            long long& number = numbers[form];
            do name = form + std::to_string(++number);
            while (taken.count(name));
            taken.insert(name);
            given.insert(name);
            mRenamed.emplace(nodes[i], mRenames.size());
            mRenames.push_back(KString(("\"" + std::string(nodes[i]->GetName()) + "\" written as \"" + name + "\": " +
                                        Quoted(form) + " names another node of the file.")
                                           .c_str()));
        } else if (mForm == eLAST_PART) {
            // The namespaces dropped are a rename too, said once with any number.
            const KString own = nodes[i]->GetNameWithoutNameSpacePrefix();
            if (own != KString(form.c_str())) {
                mRenamed.emplace(nodes[i], mRenames.size());
                mRenames.push_back(KString("Node \"") + own + "\" is written as \"" + form.c_str() +
                                   "\": the name keeps what follows its last ':'.");
            }
        }
        if (mNames.emplace(nodes[i], name).second) mOrder.push_back(nodes[i]);
    }
}

KString KZeqWrittenNames::Of(const KZeqNode& node) const {
    const auto named = mNames.find(&node);
    return named != mNames.end() ? KString(named->second.c_str()) : Form(node);
}

KString KZeqWrittenNames::RenameOf(const KZeqNode& node) const {
    const auto renamed = mRenamed.find(&node);
    return renamed != mRenamed.end() ? mRenames[renamed->second] : KString();
}

const KZeqNode* KZeqWrittenNames::FindTooLong() const {
    for (const KZeqNode* node : mOrder)
        if (mNames.at(node).size() > mMaxLength) return node;
    return nullptr;
}

KString KZeqWrittenNames::TooLongText(const char* format) const {
    const KZeqNode* node = FindTooLong();
    if (!node) return KString();
    const std::string& name = mNames.at(node);
    return KString(("The name " + Quoted(name) + " is " + std::to_string(name.size()) + " bytes long: " + format +
                    " files are read with names of at most " + std::to_string(mMaxLength) +
                    " bytes, and a name cut would read back as another; give the node a shorter name "
                    "(KZeqNode::SetName).")
                       .c_str());
}

}  // namespace zeqsdk_400
