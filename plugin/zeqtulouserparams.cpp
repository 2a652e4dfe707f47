#include "plugin/zeqtulouserparams.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <strings.h>

#include "base/klib.h"
#include "fileio/kownfolders.h"
#include "fileio/kregistry.h"
#include "io/kzeqtextscan.h"
#include "tunits.h"

using namespace zeqsdk_400;

namespace {

struct PluginEntry {
    const char* mName;
    const char* mDefault;
};

// Entries 43 to 51, all bools.
const PluginEntry kPluginEntries[] = {
    {"kImportShowUI", "true"},      {"kImportForceWeightNormalize", "true"}, {"kImportDeformNullsAsJoints", "false"},
    {"kImportHardEdges", "false"},  {"kProtectDrivenKeys", "false"},         {"kSetLockedAttrib", "false"},
    {"kExportShowUI", "true"},      {"kExportSelectionOnly", "false"},       {"kExportHardEdges", "false"},
};
static_assert(sizeof(kPluginEntries) / sizeof(kPluginEntries[0]) ==
                  ZeqTuloUserParams::kEntryCount - KZeqUserParams::kBuiltInCount,
              "nine plug-in entries");

// The SDK's options no part of the plug-in reads: the warnings switch, ASCII files, TIFF conversion,
// the content switches and the key reduction, sync and unroll filters of either side, and markers.
// The file keeps them; one set off its default is said at start-up, since it changes nothing.
const unsigned int kIdleEntries[] = {2,  3,  6,  8,  9,  10, 11, 12, 13, 17, 18, 19, 20, 21, 22, 23,
                                     27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42};

bool IsIdle(unsigned int index) {
    for (unsigned int idle : kIdleEntries)
        if (idle == index) return true;
    return false;
}

// The section text the registry ignores in favour of the connected one.
const char kIgnoredSection[] = "UserParams";

// The host's unit as last seen by a reset.
int sgCurrentSystemUnits = 0;

// Single precision, as the file keeps doubles; out-of-range values saturate.
float ToFloat(double value) {
    if (value > 3.4028234663852886e38) return std::numeric_limits<float>::infinity();
    if (value < -3.4028234663852886e38) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

using Reading = ZeqTuloUserParams::Reading;

// A switch's text: true/false, yes/no, on/off in any case, or 1/0. Another whole number reads as
// stored files always had it (0 is off), but otherwise.
Reading ReadSwitch(const char* text, bool& value) {
    static const struct {
        const char* mWord;
        bool mOn;
    } kWords[] = {{"true", true}, {"yes", true}, {"on", true}, {"false", false}, {"no", false}, {"off", false}};
    for (const auto& w : kWords) {
        if (strcasecmp(text, w.mWord) != 0) continue;
        value = w.mOn;
        return Reading::eRead;
    }
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text || *end) return Reading::eNotRead;
    value = number != 0;
    return number == 0 || number == 1 ? Reading::eRead : Reading::eReadOtherwise;
}

// A number's text, whole and without a locale ("24,5", "24fps" and "2 4" are none), as the options
// keep it: in single precision, finite, and not a number other than 0 that it would make 0.
Reading ReadNumber(const char* text, float& value) {
    const char* end = text + std::strlen(text);
    double number = 0.0;
    if (*text == '\0' || ZeqScanDouble(text, end, number) != end) return Reading::eNotRead;
    const float single = ToFloat(number);
    if (!std::isfinite(single) || (single == 0.0f && number != 0.0)) return Reading::eOutOfRange;
    value = single;
    return Reading::eRead;
}

// A file's value never holds a line break: the text a read gives back for a key the file lacks.
const char kMissing[] = "\n";

bool HaveConfigurationDirectory() {
    const char* directory = KLib_GetConfigDirectory();
    return directory && *directory;
}

}  // namespace

ZeqTuloUserParams ZeqTuloUserParams::smInstance;

ZeqTuloUserParams::ZeqTuloUserParams() {
    // Built before this object, so they are destroyed after its last save.
    KRegistry::Instance();
    KLib_GetConfigDirectory();
    KGetConfigFolder();
    KGetMasterFolder();
    char section[16];
    std::snprintf(section, sizeof section, "Tulo%2d", 60);
    mSection = section;
    KZeqUserParams::Reset();
    LocalReset();
    const KString importMessage = GetMasterUnitStr(true);
    const KString exportMessage = GetMasterUnitStr(false);
    Load();
    if (GetMasterUnitStr(true) != importMessage) ComputeMasterScale(true, true);
    if (GetMasterUnitStr(false) != exportMessage) ComputeMasterScale(false, true);
}

ZeqTuloUserParams::~ZeqTuloUserParams() { Save(); }

void ZeqTuloUserParams::LocalReset() {
    KArrayTemplate<KZeqUserParamEntry*> entries;
    for (const PluginEntry& e : kPluginEntries) entries.Add(new KZeqUserParamEntry(e.mName, KZeqUserParamEntry::eBool, e.mDefault));
    AddUserParams(entries);
    for (int i = 0; i < entries.GetCount(); ++i) delete entries[i];
    entries.Clear();
    sgCurrentSystemUnits = GetSystemUnitInfo();
    ComputeMasterScale(true, true);
    ComputeMasterScale(false, true);
}

void ZeqTuloUserParams::Reset() {
    KZeqUserParams::Reset();
    LocalReset();
    mImportType = kMerge;
    SetDoubleParam(kImportSamplingRate, 30.0);
    SetDoubleParam(kExportSamplingRate, 30.0);
    ResetImport();
    ResetExport();
}

void ZeqTuloUserParams::ResetImport() {
    const int units = GetSystemUnitInfo();
    if (units == sgCurrentSystemUnits) return;
    sgCurrentSystemUnits = units;
    ComputeMasterScale(true, true);
    ComputeMasterScale(false, true);
}

void ZeqTuloUserParams::ResetExport() { ResetImport(); }

std::string ZeqTuloUserParams::UnusableMasterScale(bool import) const {
    const unsigned int index = import ? kImportMasterScale : kExportMasterScale;
    const double scale = GetDoubleParam(index);
    // The scene's values are floats: a scale that is not one would scale none of them as it says.
    if (scale >= FLT_MIN && scale <= FLT_MAX) return "";
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s = %g cannot be applied (a master scale lies between 1.2e-38 and 3.4e+38): the scene is %s "
                  "unscaled",
                  Entry(index)->mName.Buffer(), scale, import ? "imported" : "exported");
    return text;
}

KZeqUserParams::ESysUnits ZeqTuloUserParams::GetSystemUnitInfo() const {
    const int unit = TDistance::uiUnit();
    if (unit >= TDistance::kInches && unit <= TDistance::kCentimeters) return static_cast<ESysUnits>(unit);
    if (unit == TDistance::kKilometers) return eKilometer;
    if (unit == TDistance::kMeters) return eMeter;
    return eGenericUnit;
}

double ZeqTuloUserParams::GetSystemScale(ESysUnits) const { return 1.0; }

KString ZeqTuloUserParams::GetRegistryPath() {
    KString path("zeqplugins");
    path += "6.0";
    path += "registry.txt";
    return path;
}

KString ZeqTuloUserParams::Escape(const char* text) {
    static const char kHex[] = "0123456789abcdef";
    const std::size_t length = std::strlen(text ? text : "");
    KString out;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        // A settings line ends at ';', its value is trimmed of blanks and may not begin with '=':
        // those are written as hex codes.
        const bool blank = c == ' ' || c == '\t' || c == '\v' || c == '\f';
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == ';' || (c == '=' && i == 0) || (blank && (i == 0 || i + 1 == length))) {
            out += "\\x";
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

KString ZeqTuloUserParams::Unescape(const char* text) {
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    KString out;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c != '\\' || !c[1]) {
            out += *c;
        } else if (c[1] == 'n' || c[1] == 'r' || c[1] == '\\') {
            out += c[1] == 'n' ? '\n' : c[1] == 'r' ? '\r' : '\\';
            ++c;
        } else if (c[1] == 'x' && c[2] && c[3] && hex(c[2]) >= 0 && hex(c[3]) >= 0 && (hex(c[2]) || hex(c[3]))) {
            out += static_cast<char>(hex(c[2]) * 16 + hex(c[3]));
            c += 3;
        } else {
            out += *c;  // not one of ours: kept as written
        }
    }
    return out;
}

// Stores the file's text of a bool or double entry, or for a key the file lacks the entry's own value
// again (a double in single precision, as the file keeps it). The entry keeps its value where the text
// is not read.
ZeqTuloUserParams::Reading ZeqTuloUserParams::ReadEntry(int index, const KString& text) {
    const unsigned int i = static_cast<unsigned int>(index);
    const bool missing = text == kMissing;
    Reading reading = Reading::eRead;
    if (Entry(i)->mType == KZeqUserParamEntry::eBool) {
        bool value = GetBoolParam(i);
        if (!missing) reading = ReadSwitch(text.Buffer(), value);
        SetBoolParam(i, value);
        return reading;
    }
    float value = ToFloat(GetDoubleParam(i));
    if (!missing) reading = ReadNumber(text.Buffer(), value);
    SetDoubleParam(i, value);
    return reading;
}

// True when the file's text of the entry reads as what the entry holds: its line stays as written.
bool ZeqTuloUserParams::ReadsAsHeld(int index, const KString& text) const {
    const KZeqUserParamEntry* entry = Entry(static_cast<unsigned int>(index));
    switch (entry->mType) {
    case KZeqUserParamEntry::eBool: {
        bool value = false;
        return ReadSwitch(text.Buffer(), value) != Reading::eNotRead && value == GetBool(entry->mValue.Buffer());
    }
    case KZeqUserParamEntry::eDouble: {
        float value = 0.0f;
        return ReadNumber(text.Buffer(), value) == Reading::eRead &&
               value == ToFloat(GetDouble(entry->mValue.Buffer()));
    }
    case KZeqUserParamEntry::eString: {
        KString unescaped = Unescape(text.Buffer());
        if (index == static_cast<int>(kImportLoadMode)) return StringToLoadMode(unescaped) == mImportType;
        return unescaped == entry->mValue;
    }
    default: return true;
    }
}

// Keeps the line Load could not read, and what is said of it: the option, its text, what it kept.
void ZeqTuloUserParams::NoteUnread(int index, const KString& text, Reading reading) {
    const KZeqUserParamEntry* entry = Entry(static_cast<unsigned int>(index));
    const std::string line = std::string(entry->mName.Buffer()) + " = " + text.Buffer();
    static const char kSwitches[] = "a switch is true or false, yes or no, on or off, 1 or 0";
    if (reading == Reading::eReadOtherwise) {
        mUnreadSaid.push_back(line + " is read as " + entry->mValue.Buffer() + " (" + kSwitches +
                              "): the line stays as written");
        return;
    }
    const bool isBool = entry->mType == KZeqUserParamEntry::eBool;
    char kept[64];
    std::snprintf(kept, sizeof kept, "%g", GetDouble(entry->mValue.Buffer()));
    const char* why = isBool ? kSwitches
                      : reading == Reading::eOutOfRange ? "it is no finite number single precision holds"
                                                         : "it is no number such as 24.5";
    mUnreadSaid.push_back(line + " is not read (" + why + "): it stays " + (isBool ? entry->mValue.Buffer() : kept) +
                          ", and the line as written");
}

// An option nothing reads, read off its default from the file's text: said, with the line.
void ZeqTuloUserParams::NoteIdle(int index, const KString& text) {
    const unsigned int i = static_cast<unsigned int>(index);
    const KZeqUserParamEntry* entry = Entry(i);
    if (!IsIdle(i) || !entry) return;
    const KString byDefault = GetBuiltInDefault(i);
    const bool isDefault = entry->mType == KZeqUserParamEntry::eBool
                               ? GetBool(entry->mValue.Buffer()) == GetBool(byDefault.Buffer())
                               : ToFloat(GetDouble(entry->mValue.Buffer())) == ToFloat(GetDouble(byDefault.Buffer()));
    if (isDefault) return;
    mUnreadSaid.push_back(std::string(entry->mName.Buffer()) + " = " + text.Buffer() +
                          " has no effect: nothing in the plug-in reads this option; the line stays as written");
}

void ZeqTuloUserParams::Load() {
    mLoadRefusal = "";
    mUnreadSaid.clear();
    mLacking.assign(static_cast<std::size_t>(GetNbParameters()), true);
    if (HaveConfigurationDirectory()) ReadFile();
    KeepAsStored();
}

// What the file now holds as far as this process knows: the entries as read or just written.
void ZeqTuloUserParams::KeepAsStored() {
    mStored.clear();
    for (int i = 0; i < GetNbParameters(); ++i) {
        const KZeqUserParamEntry* entry = Entry(static_cast<unsigned int>(i));
        mStored.push_back(entry ? entry->mValue : KString());
    }
}

// True when this process set the entry to another text since it last read or wrote the file.
bool ZeqTuloUserParams::ChangedSinceStored(int index) const {
    const std::size_t i = static_cast<std::size_t>(index);
    return i >= mStored.size() || Entry(static_cast<unsigned int>(index))->mValue != mStored[i];
}

void ZeqTuloUserParams::ReadFile() {
    KRegistry* registry = KRegistry::Instance();
    registry->Connect(GetRegistryPath().Buffer(), mSection.Buffer());
    for (int i = 0; i < GetNbParameters(); ++i) {
        KZeqUserParamEntry* entry = Entry(static_cast<unsigned int>(i));
        if (!entry) continue;
        const char* key = entry->mName.Buffer();
        KString text;
        std::size_t lines = 0;
        switch (entry->mType) {
        case KZeqUserParamEntry::eBool:
        case KZeqUserParamEntry::eDouble: {
            registry->ReadString(kIgnoredSection, key, kMissing, text, &lines);
            const Reading reading = ReadEntry(i, text);
            if (reading != Reading::eRead) NoteUnread(i, text, reading);
            if (text != kMissing && reading != Reading::eNotRead && reading != Reading::eOutOfRange) NoteIdle(i, text);
            break;
        }
        case KZeqUserParamEntry::eString:
            // A missing key gives back the current text, escaped so that unescaping restores it.
            registry->ReadString(kIgnoredSection, key, Escape(entry->mValue.Buffer()).Buffer(), text, &lines);
            entry->mValue = Unescape(text.Buffer());
            break;
        default: break;
        }
        mLacking[static_cast<std::size_t>(i)] = lines == 0;
        if (lines > 1)
            mUnreadSaid.push_back(std::string(key) + " is on " + std::to_string(lines) +
                                  " lines: the first is read, and the others are left as written");
    }
    KString mode = GetStringParam(kImportLoadMode);
    mImportType = StringToLoadMode(mode);
    // The entry holds the mode as read, as Save stores it: a line that reads as it stays as written.
    SetStringParam(kImportLoadMode, LoadModeToString(mImportType));
    if (LoadModeToString(mImportType) != mode)
        mUnreadSaid.push_back(std::string(Entry(kImportLoadMode)->mName.Buffer()) + " = " +
                              Escape(mode.Buffer()).Buffer() + " is read as " + LoadModeToString(mImportType).Buffer() +
                              " (the modes are kCreate, kMerge and kExclusiveMerge): the line stays as written");
    mLoadRefusal = registry->GetRefusal();
    registry->Close();
}

void ZeqTuloUserParams::Save() {
    mSaveError = "";
    if (!HaveConfigurationDirectory()) {
        mSaveError = "there is no folder to keep them in";
        return;
    }
    // A file not read as this user's settings is not theirs to write either.
    if (!mLoadRefusal.IsEmpty()) {
        mSaveError = mLoadRefusal;
        return;
    }
    KRegistry* registry = KRegistry::Instance();
    registry->Connect(GetRegistryPath().Buffer(), mSection.Buffer());
    SetStringParam(kImportLoadMode, LoadModeToString(mImportType));
    // Only what this process changed, over the file as it is now: another host's change or the user's
    // edit since the load stays. An option the file lacked when read is added while it still lacks it.
    // One rewrite of the file for the entries whose lines change rather than one per entry; none when
    // every such line reads as what its entry holds. Which they are is judged on the file as the
    // rewrite reads it, under its lock: the one read of the save.
    registry->BeginUpdate();
    std::unordered_map<std::string, int> written;  // the key written, its entry
    for (int i = 0; i < GetNbParameters(); ++i) {
        const KZeqUserParamEntry* entry = Entry(static_cast<unsigned int>(i));
        if (!entry) continue;
        const bool changed = ChangedSinceStored(i);
        const std::size_t at = static_cast<std::size_t>(i);
        if (!changed && !(at < mLacking.size() && mLacking[at])) continue;
        const char* key = entry->mName.Buffer();
        written.emplace(key, i);
        KString text;
        switch (entry->mType) {
        case KZeqUserParamEntry::eBool:
            registry->WriteInt(kIgnoredSection, key, GetBool(entry->mValue.Buffer()) ? 1 : 0);
            break;
        case KZeqUserParamEntry::eDouble:
            // The table's own text keeps small factors ("%f" would write 1e-7 as 0).
            GetString(static_cast<double>(ToFloat(GetDouble(entry->mValue.Buffer()))), text);
            registry->WriteString(kIgnoredSection, key, text.Buffer());
            break;
        case KZeqUserParamEntry::eString:
            registry->WriteString(kIgnoredSection, key, Escape(entry->mValue.Buffer()).Buffer());
            break;
        default: break;
        }
    }
    const auto keep = [&](const std::string& key, const char* current) {
        const auto found = written.find(key);
        return current && found != written.end() &&
               (!ChangedSinceStored(found->second) || ReadsAsHeld(found->second, KString(current)));
    };
    if (registry->EndUpdate(keep)) {
        KeepAsStored();
        mLacking.assign(mLacking.size(), false);
    } else {
        mSaveError = *registry->GetError() ? registry->GetError() : "the settings file cannot be written";
    }
    registry->Close();
}
