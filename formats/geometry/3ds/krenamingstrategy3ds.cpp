/*
 * Gives 3DS object names that are short and unique, using name tables shared across Rename calls
 * until Clear empties them. Rename drops the namespace prefix and cuts the name at a character
 * boundary. A name not seen before is kept as it is, and a repeat gets the next free number.
 */
#include "formats/geometry/3ds/krenamingstrategy3ds.h"

#include <cstring>

namespace zeqsdk_400 {

void KRenamingStrategy3DS::Clear() {
    KNumberRenamingStrategy::Clear();
    mCounts.clear();
    mGiven.clear();
}

bool KRenamingStrategy3DS::RemoveNamespacePrefix(char*& text) {
    // The regions overlap, so memmove is needed; the +1 also moves the terminator. Only the first
    // "::" goes: "A::B::C" becomes "B::C".
    if (char* separator = std::strstr(text, "::")) std::memmove(text, separator + 2, std::strlen(separator + 2) + 1);
    return true;
}

std::string KRenamingStrategy3DS::WithoutNamespace(const char* name) {
    const std::string text(name ? name : "");
    const std::size_t separator = text.find("::");
    return separator == std::string::npos ? text : text.substr(separator + 2);
}

std::size_t KRenamingStrategy3DS::WholeCharacters(const std::string& text, std::size_t most) {
    if (text.size() <= most) return text.size();
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

bool KRenamingStrategy3DS::ReduceName(char*& text, int count) {
    // A negative count leaves the text whole.
    if (count >= 0) text[WholeCharacters(text, static_cast<std::size_t>(count))] = '\0';
    return true;
}

bool KRenamingStrategy3DS::Rename(KName& name, int width) {
    char* text = name.GetCurrentName();
    RemoveNamespacePrefix(text);
    // Below 3 the width leaves no room to cut to; the name stays whole.
    if (width >= 3) ReduceName(text, width - 3);
    const std::string cut(text);
    auto seen = mCounts.find(cut);
    // The check on mGiven keeps a cut name from repeating one already numbered, such as "Cyl1".
    if (seen == mCounts.end() && mGiven.count(cut) == 0) {
        mCounts.emplace(cut, 0);
        mGiven.insert(cut);
        name.SetCurrentName(cut.c_str());
        return false;
    }
    int& count = mCounts[cut];
    std::string numbered;
    do {
        const std::string number = std::to_string(++count);
        std::string base = cut;
        // With width 10, "Cylinde" plus "1000" makes 11 bytes, so the base is cut to 6 bytes:
        // "Cylind1000".
        if (width >= 3 && base.size() + number.size() > static_cast<std::size_t>(width))
            base.resize(WholeCharacters(
                base, number.size() < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - number.size() : 0));
        numbered = base + number;
    } while (mGiven.count(numbered) != 0);
    mGiven.insert(numbered);
    name.SetCurrentName(numbered.c_str());
    return true;
}

}  // namespace zeqsdk_400
