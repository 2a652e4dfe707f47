/*
 * Keeps settings under one section of a settings file held by a KConfigFile, behind a single
 * shared instance. Connect records the file and section names and creates the file object. Every
 * read and write then goes through that object with the connected section, never the section
 * argument. Writes either go straight to the file or, between BeginUpdate and EndUpdate, collect
 * in mPending and are stored by one Set call.
 */
#include "fileio/kregistry.h"

#include <cstdio>

namespace zeqsdk_400 {

KRegistry::KRegistry() = default;
KRegistry::~KRegistry() = default;

KRegistry* KRegistry::Instance() {
    // Built on first use, so it exists before any static object that uses it
    // and is destroyed only after that object.
    static KRegistry registry;
    return &registry;
}

bool KRegistry::Connect(const char* fileName, const char* sectionName) {
    // A null name or section is stored as an empty string rather than kept as null.
    mFileName = fileName ? fileName : "";
    mSectionName = sectionName ? sectionName : "";
    // The old file object is destroyed before the new one is made, so the two never exist
    // together.
    mFile.reset();
    mFile = std::make_unique<KConfigFile>(mFileName.Buffer(), true);
    return mFile != nullptr;
}

bool KRegistry::Close() {
    mFile.reset();
    mUpdating = false;
    mPending.clear();
    return true;
}

void KRegistry::BeginUpdate() {
    mUpdating = true;
    mPending.clear();
}

bool KRegistry::EndUpdate(const KConfigFile::Keep& keep) {
    // The update flag and the pending list are taken and cleared before any check. A failing
    // EndUpdate therefore still ends the update and drops its writes. An empty list answers true
    // without rewriting the file.
    const bool updating = mUpdating;
    mUpdating = false;
    std::vector<std::pair<std::string, std::string>> pending;
    pending.swap(mPending);
    if (!updating || !mFile) return false;
    return pending.empty() || mFile->Set(mSectionName.Buffer(), pending, keep);
}

const char* KRegistry::Read(const char* key, std::size_t* lines) {
    // lines is zeroed first, so a caller sees 0 when nothing is connected or key is null.
    if (lines) *lines = 0;
    if (!mFile || !key) return nullptr;
    return mFile->Get(mSectionName.Buffer(), key, nullptr, lines);
}

int KRegistry::ReadInt(const char* /*section*/, const char* key, int defaultValue) {
    const char* text = Read(key);
    int value = 0;
    // sscanf reads a leading number and ignores the rest: "7.5" gives 7 and "12px" gives 12, while
    // "abc" gives the default.
    if (!text || std::sscanf(text, "%d", &value) != 1) return defaultValue;
    return value;
}

float KRegistry::ReadFloat(const char* /*section*/, const char* key, float defaultValue) {
    const char* text = Read(key);
    float value = 0.0f;
    if (!text || std::sscanf(text, "%f", &value) != 1) return defaultValue;
    return value;
}

KString& KRegistry::ReadString(const char* /*section*/, const char* key, const char* defaultValue, KString& result,
                               std::size_t* lines) {
    const char* text = Read(key, lines);
    result = text ? text : defaultValue;
    return result;
}

bool KRegistry::WriteInt(const char* section, const char* key, int value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d", value);
    return WriteString(section, key, text);
}

bool KRegistry::WriteFloat(const char* section, const char* key, float value) {
    // "%f" of the largest float needs 47 characters.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return WriteString(section, key, text);
}

bool KRegistry::WriteString(const char* /*section*/, const char* key, const char* value) {
    if (!mFile || !key) return false;
    if (mUpdating) {
        // While an update runs, the write is only queued, with a null value stored as an empty
        // one, and it counts as a success. The file is untouched until EndUpdate.
        mPending.emplace_back(key, value ? value : "");
        return true;
    }
    return mFile->Set(mSectionName.Buffer(), key, value, nullptr);
}

}  // namespace zeqsdk_400
