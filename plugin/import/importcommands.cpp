// The import's commands: ZEQImport, ZEQRead and the take queries, and their rows in registration
// order.
#include "plugin/import/importcommands.h"

#include <cstring>
#include <iterator>
#include <string>

#include "io/kzeqimporter.h"
#include "plugin/import/zeqtuloimport.h"
#include "plugin/zeqtulodialogs.h"
#include "plugin/zeqtulocurverules.h"
#include "plugin/zeqtuloprogressmeter.h"
#include "plugin/zeqtulouserparams.h"
#include "scene/kzeqtakeinfo.h"

using namespace zeqsdk_400;

// Owned by the class and shared by every command here. ZEQRead leaves it open for the take
// queries. ZEQImport deletes it after each attempt, so queries after an import need a new ZEQRead.
ZeqTuloImport* CommandImportBase::smImporter = nullptr;
// The name exactly as passed to DriverFor, compared as a string, so "a.zeq" and "./a.zeq" count as
// different files.
KString CommandImportBase::smFileName;

// The result of OpenProject is not checked here: callers test GetImporter() and GetLastErrorID()
// themselves before trusting the driver.
ZeqTuloImport* CommandImportBase::DriverFor(const char* fileName, bool reuse) {
    if (reuse && smImporter && smFileName == fileName) return smImporter;
    DeleteDriver();
    smImporter = new ZeqTuloImport;
    smFileName = fileName;
    smImporter->OpenProject(TString(fileName));
    return smImporter;
}

// Both members are cleared so the next DriverFor cannot reuse a stale name. With no driver held,
// this deletes nothing, since deleting null does nothing.
void CommandImportBase::DeleteDriver() {
    delete smImporter;
    smImporter = nullptr;
    smFileName = "";
}

// The take queries call this before TakeIndex, because TakeIndex dereferences
// smImporter->GetImporter() without checking it.
ZeqTuloImport* CommandImportBase::ReadDriver() const {
    if (smImporter && smImporter->GetImporter()) return smImporter;
    TString text(mName);
    text += ": no file is open: read one with ZEQRead first";
    displayError(text);
    return nullptr;
}

// Must run before DeleteDriver, since it reads the importer's error state through smImporter.
void CommandImportBase::ShowReadProblem(const std::string& file) const {
    KZeqImporter* importer = smImporter ? smImporter->GetImporter() : nullptr;
    const char* text = importer ? ZeqTuloImport::ReadErrorText(*importer) : nullptr;
    const int reason = importer ? importer->GetError().GetLastSystemError() : 0;
    std::string problem;
    if (importer && importer->GetLastErrorID() == KZeqIO::eFileNotOpened) {
        // Refused for what it is (a pipe, a device), the file has no system reason: the refusal says why.
        const char* table = importer->GetError().GetErrorString(KZeqIO::eFileNotOpened);
        problem = FileProblem(table, file.c_str(), reason);
        // With no system reason, the importer's own text is appended when it differs from the
        // table text. For a named pipe this gives "File not opened: path (\"path\" is not read: it
        // is a named pipe, not a regular file)".
        if (reason == 0 && text && *text && std::strcmp(text, table) != 0) problem += std::string(" (") + text + ")";
    } else {
        // Any other error, or no importer at all, uses the importer's text, or this fallback when
        // there is none.
        problem = FileProblem(text && *text ? text : "the file cannot be read", file.c_str(), reason);
    }
    displayError(TString((std::string(mName) + ": " + problem).c_str()));
}

bool CommandImportBase::TakeIndex(const TArgList& args, unsigned index, int& take) const {
    TStatus status;
    // The comma expression shows the syntax error, then returns false.
    if (index >= args.length()) return SyntaxError("needs a take index"), false;
    take = args.asInt(index, &status);
    if (!status) return SyntaxError("the take index is not a number"), false;
    return TakeInRange(take, smImporter->GetImporter()->GetTakeCount());
}

// For example, take 2 with count 2 fails with "take index 2 out of range (the file has 2 takes)".
// With count 1 the text ends in "1 take)".
bool CommandImportBase::TakeInRange(int take, int count) const {
    if (take >= 0 && take < count) return true;
    const std::string text = std::string(mName) + ": take index " + std::to_string(take) + " out of range (the file has " +
                             std::to_string(count) + (count == 1 ? " take)" : " takes)");
    displayError(TString(text.c_str()));
    return false;
}

TStatus CommandImport::doIt(const TArgList& args) {
    std::string file, caller;
    bool hasFile = false, save = false, takeGiven = false;
    int take = -1;
    for (unsigned i = 0; i < args.length(); ++i) {
        const TString flag = args.asString(i);
        if (flag == "-save") {
            save = true;
            continue;
        }
        // A word that is not a flag, such as a bare file name, is named as unknown rather than
        // taken as the file.
        if (flag != "-f" && flag != "-caller" && flag != "-take")
            return SyntaxError((std::string("unknown argument ") + flag.asChar()).c_str());
        // The flag is the last argument, so it has no value to read.
        if (i + 1 >= args.length()) return SyntaxError("a flag without its value");
        TStatus status;
        if (flag == "-f") {
            file = args.asString(++i).asChar();
            hasFile = true;
        } else if (flag == "-caller") {
            caller = args.asString(++i).asChar();
        } else {
            take = args.asInt(++i, &status);
            if (!status) return SyntaxError("the take index is not a number");
            // An index below 0 names no take: no animation, as without -take.
            takeGiven = take >= 0;
        }
    }
    // This also rejects an empty name given as -f "".
    if (!hasFile || file.empty()) return SyntaxError("needs a file (-f)");

    ZeqTuloUserParams* params = ZeqTuloUserParams::Instance();
    // Reuses the driver ZEQRead opened when the name matches exactly; otherwise a fresh driver
    // opens the file.
    ZeqTuloImport* driver = DriverFor(file.c_str(), true);
    KZeqImporter* importer = driver->GetImporter();
    // A take given must be one of the file's; without one, no animation.
    if (takeGiven) {
        const int count = importer ? importer->GetTakeCount() : 0;
        // A file that cannot be read has no takes: why it cannot comes first.
        if (!importer || importer->GetLastErrorID() >= 0) {
            ShowReadProblem(file);
            // The driver is dropped so later queries cannot answer from a file that failed.
            DeleteDriver();
            return TStatus::kFailure;
        }
        if (!TakeInRange(take, count)) {
            DeleteDriver();
            return TStatus::kFailure;
        }
        // Marks only the chosen take as selected, clearing every other take.
        for (int i = 0; i < count; ++i) importer->GetTakeInfo(i)->mSelect = i == take;
        driver->SetTakeName(importer->GetTakeInfo(take)->mName.Buffer());
    } else if (importer) {
        importer->SetState(KZeqImporter::eANIMATION, false);
    }
    bool unanswered = false;
    if (params->GetBoolParam(ZeqTuloUserParams::kImportShowUI) && !ZeqTuloImportOptionsDialog(&unanswered)) {
        // A dialog nobody answered (a batch run) imports nothing either: a failure, said here with
        // the way out.
        if (unanswered) {
            displayError(TString("ZEQImport: the import was cancelled: nobody answered its options dialog "
                                 "\"ZEQ Import Options\"; turn the dialog off with \"ZEQImportShowUI 0\""));
            return TStatus::kFailure;
        }
        // Refused: nothing is imported, the file stays open for another try.
        setResult(false);
        return TStatus::kSuccess;
    }
    // The meter is reset before Import, following the same show-UI parameter as the dialog.
    ZeqTuloProgressMeter::Reset(params->GetBoolParam(ZeqTuloUserParams::kImportShowUI), "ZEQIMPORTWINDOW");
    const TStatus status = driver->Import();
    if (!status) ShowReadProblem(file);
    DeleteDriver();
    // The parameters are saved before the failure return, so -save takes effect even when the
    // import fails.
    if (save) params->Save();
    if (!status) return TStatus::kFailure;
    setResult(true);
    return TStatus::kSuccess;
}

TStatus CommandRead::doIt(const TArgList& args) {
    std::string file;
    // "-f" with nothing after it gets its own message, instead of being read as a file named "-f".
    if (args.length() == 1 && args.asString(0) == "-f")
        return SyntaxError("needs a file after -f");
    if (args.length() == 1)
        file = args.asString(0).asChar();
    else if (args.length() == 2 && args.asString(0) == "-f")
        file = args.asString(1).asChar();
    else
        return SyntaxError("needs one file");
    if (file.empty()) return SyntaxError("needs one file");
    // Never reuses the held driver: each ZEQRead opens the file again.
    ZeqTuloImport* driver = DriverFor(file.c_str(), false);
    KZeqImporter* importer = driver->GetImporter();
    if (!importer) {
        DeleteDriver();
        return TStatus::kFailure;
    }
    // The count is discarded. The call is made before GetLastErrorID is read, so any error it
    // records is seen by the check below.
    importer->GetTakeCount();
    if (importer->GetLastErrorID() >= 0) {
        ShowReadProblem(file);
        DeleteDriver();
        return TStatus::kFailure;
    }
    setResult(true);
    return TStatus::kSuccess;
}

TStatus CommandGetTakeCount::doIt(const TArgList& args) {
    if (args.length() != 0) return SyntaxError("takes no argument");
    ZeqTuloImport* driver = ReadDriver();
    if (!driver) return TStatus::kFailure;
    setResult(driver->GetImporter()->GetTakeCount());
    return TStatus::kSuccess;
}

TStatus CommandGetTakeIndex::doIt(const TArgList& args) {
    if (args.length() != 1) return SyntaxError("needs one take name");
    ZeqTuloImport* driver = ReadDriver();
    if (!driver) return TStatus::kFailure;
    KZeqImporter* importer = driver->GetImporter();
    const TString name = args.asString(0);
    // A linear search where the first match wins among duplicate names. A missing name still
    // succeeds, with -1 as the result.
    int index = -1;
    for (int i = 0; i < importer->GetTakeCount() && index < 0; ++i)
        if (std::strcmp(importer->GetTakeInfo(i)->mName.Buffer(), name.asChar()) == 0) index = i;
    setResult(index);
    return TStatus::kSuccess;
}

TStatus CommandGetTakeName::doIt(const TArgList& args) {
    if (args.length() != 1) return SyntaxError("needs one take index");
    int take = 0;
    // ReadDriver must come before TakeIndex, which relies on an open importer.
    if (!ReadDriver() || !TakeIndex(args, 0, take)) return TStatus::kFailure;
    setResult(smImporter->GetImporter()->GetTakeInfo(take)->mName.Buffer());
    return TStatus::kSuccess;
}

TStatus CommandGetTakeComment::doIt(const TArgList& args) {
    if (args.length() != 1) return SyntaxError("needs one take index");
    int take = 0;
    if (!ReadDriver() || !TakeIndex(args, 0, take)) return TStatus::kFailure;
    setResult(smImporter->GetImporter()->GetTakeInfo(take)->mDescription.Buffer());
    return TStatus::kSuccess;
}

TStatus CommandGetTakeTimeSpan::doIt(const TArgList& args) {
    // The arguments are checked before ReadDriver, so a syntax error is reported even when no file
    // is open.
    if (args.length() != 2) return SyntaxError("needs a take index and -start or -stop");
    const TString bound = args.asString(1);
    if (bound != "-start" && bound != "-stop") return SyntaxError("needs -start or -stop");
    int take = 0;
    if (!ReadDriver() || !TakeIndex(args, 0, take)) return TStatus::kFailure;
    const KZeqTakeInfo* info = smImporter->GetImporter()->GetTakeInfo(take);
    const KTimeSpan& span = mReference ? info->mReferenceTimeSpan : info->mLocalTimeSpan;
    const KTime time = bound == "-start" ? span.GetStart() : span.GetStop();
    // Converts KTime ticks to the host's UI time unit. For example, 1 s at 24 frames a second
    // gives 24.
    setResult(ZeqTuloCurveRules::HostUnitsOf(time.Get()));
    return TStatus::kSuccess;
}

// Frees the shared driver and forgets its file name.
void ZeqTuloImportRelease() { CommandImportBase::DeleteDriver(); }

ZeqTuloCommandTable ZeqTuloImportCommands() {
    // The array is static, so the returned table stays valid after the call; std::size counts its
    // eight rows.
    static const ZeqTuloCommandRow kRows[] = {
        {CommandImport::kName, CommandImport::creator},
        {CommandRead::kName, CommandRead::creator},
        {CommandGetTakeCount::kName, CommandGetTakeCount::creator},
        {CommandGetTakeIndex::kName, CommandGetTakeIndex::creator},
        {CommandGetTakeName::kName, CommandGetTakeName::creator},
        {CommandGetTakeComment::kName, CommandGetTakeComment::creator},
        {CommandGetTakeLocalTimeSpan::kName, CommandGetTakeLocalTimeSpan::creator},
        {CommandGetTakeReferenceTimeSpan::kName, CommandGetTakeReferenceTimeSpan::creator},
    };
    return {kRows, std::size(kRows)};
}
