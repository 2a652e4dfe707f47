#ifndef ZEQ_PLUGIN_ZEQTULOUSERPARAMS_H
#define ZEQ_PLUGIN_ZEQTULOUSERPARAMS_H

#include <string>
#include <vector>

#include "base/kstring.h"
#include "io/kzequserparams.h"

// The plug-in's one set of user options: the SDK's 43 entries, the plug-in's nine (43 to 51) and
// the import type, kept in the settings file zeqplugins6.0registry.txt (section "Tulo60") of the
// configuration directory. Loaded when the library loads and again at start-up, saved by the
// commands that change options and when the library unloads. Nothing is read or written while no
// configuration directory is set.
class ZeqTuloUserParams : public zeqsdk_400::KZeqUserParams {
public:
    // The plug-in's entries.
    enum : unsigned int {
        kImportShowUI = 43,
        kImportForceWeightNormalize = 44,
        kImportDeformNullsAsJoints = 45,
        kImportHardEdges = 46,
        kProtectDrivenKeys = 47,
        kSetLockedAttrib = 48,
        kExportShowUI = 49,
        kExportSelectionOnly = 50,
        kExportHardEdges = 51,
        kEntryCount = 52
    };

    ZeqTuloUserParams();
    ~ZeqTuloUserParams() override;

    static ZeqTuloUserParams* Instance() { return &smInstance; }

    void Reset() override;
    // Appends entries 43 to 51 to the freshly rebuilt table and refreshes both unit messages.
    void LocalReset();
    // Both refresh the two unit messages when the host's unit changed since last seen.
    void ResetImport() override;
    void ResetExport() override;
    void Load() override;
    // Writes the options this process changed since it last read or wrote the file (and those the file
    // lacked when read), over the file as it is at the write: every other line stays as it is there.
    void Save() override;
    // Why the last Save left the settings file as it was; "" after one that wrote it.
    const zeqsdk_400::KString& GetSaveError() const { return mSaveError; }
    // Why the last Load did not read the settings file: another user may have put it under its name,
    // it is no regular file, too large or not UTF-8 (KConfigFile::GetRefusal). Save leaves such a
    // file too, with this reason.
    const zeqsdk_400::KString& GetLoadRefusal() const { return mLoadRefusal; }
    // What the last Load found in the settings file and says at start-up, each with its option: a
    // value it could not read (a switch that is none of true/false, yes/no, on/off or a whole number
    // in any case; a number not written whole, or none single precision holds) with what the option
    // kept; a switch holding another whole number than 1 or 0, an import mode of another name, and
    // an option on more than one line, with what it reads as; an option nothing in the plug-in reads
    // (kImportLights and the others docs/plugin.md lists) set off its default. Save changes none of
    // their lines while the option still holds what the load left it.
    const std::vector<std::string>& GetUnreadLines() const { return mUnreadSaid; }
    // What the import's (import true) or the export's master scale holds that no scene can take (0,
    // below 0, or no finite number: it would flatten or mirror the scene; or beyond what a float
    // holds, which the scene's values are), said with the option's name ("kImportMasterScale = -1
    // cannot be applied ..."); "" for a scale from the smallest to the largest float. The import and
    // the export then leave the scene unscaled.
    std::string UnusableMasterScale(bool import) const;
    ESysUnits GetSystemUnitInfo() const override;
    double GetSystemScale(ESysUnits unit) const override;

    static zeqsdk_400::KString GetRegistryPath();
    const zeqsdk_400::KString& GetSectionName() const { return mSection; }
    ELoadMode GetImportType() const { return mImportType; }
    void SetImportType(ELoadMode mode) { mImportType = mode; }

    // How the settings file's text of an option reads: as it takes it, as it takes it but otherwise
    // than the docs write it (said), not at all, or as a number single precision does not hold.
    enum class Reading { eRead, eReadOtherwise, eNotRead, eOutOfRange };

    // Settings-file text of a string entry: line breaks and "\" escaped with "\" (\n, \r, \\); ";",
    // a leading "=" and blanks at either end (which the file would drop) as hex codes (\x3b).
    // Unescape reads these back and keeps any other "\" as written.
    static zeqsdk_400::KString Escape(const char* text);
    static zeqsdk_400::KString Unescape(const char* text);

private:
    Reading ReadEntry(int index, const zeqsdk_400::KString& text);
    bool ReadsAsHeld(int index, const zeqsdk_400::KString& text) const;
    void NoteUnread(int index, const zeqsdk_400::KString& text, Reading reading);
    void NoteIdle(int index, const zeqsdk_400::KString& text);
    void ReadFile();
    void KeepAsStored();
    bool ChangedSinceStored(int index) const;

    static ZeqTuloUserParams smInstance;
    zeqsdk_400::KString mSection;
    zeqsdk_400::KString mSaveError;
    zeqsdk_400::KString mLoadRefusal;
    std::vector<std::string> mUnreadSaid;
    // Each entry's text as this process last read the file or wrote it: a save writes only the entries
    // that hold another since.
    std::vector<zeqsdk_400::KString> mStored;
    // The entries whose option the file lacked when read, and no save of this process has added since.
    std::vector<bool> mLacking;
};

#endif
