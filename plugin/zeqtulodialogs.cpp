/*
 * Builds the host's confirmDialog command from a title, a message and button labels, escaping each
 * for the host's quoted strings, and returns the label of the button chosen. Two dialog classes
 * hold their labels and map that answer back to a button index. The import and export option
 * dialogs first reset that side's user parameters. They then show the current option settings
 * under the unit message, scaled by the master scale, and report whether the action button was
 * chosen.
 */
#include "plugin/zeqtulodialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin/zeqtulouserparams.h"
#include "tglobal.h"

using namespace zeqsdk_400;

namespace {

// confirmDialog -title "T" -message "M" -button "B0" ...: the host's answer.
KString Confirm(const KString& title, const KString& message, const KString* buttons, int count) {
    KString command("confirmDialog -title \"");
    command += ZeqTuloDialogText(title.Buffer());
    command += "\" -message \"";
    command += ZeqTuloDialogText(message.Buffer());
    command += "\"";
    for (int i = 0; i < count; ++i) {
        command += " -button \"";
        command += ZeqTuloDialogText(buttons[i].Buffer());
        command += "\"";
    }
    TStringArray answer;
    // A failed command or one with no result gives an empty answer.
    if (!TGlobal::executeCommand(TString(command.Buffer()), answer, false, false) || answer.length() == 0)
        return KString();
    return KString(answer[0].asChar());
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

// The unit message with its second line ("1 centimeter = 1 unit") made true of the master scale
// the import or export applies; a scale that cannot be applied is not (the scene goes unscaled).
KString ScaledUnitMessage(const KString& message, double scale) {
    // A scale that is not positive, is NaN or infinite, or is exactly 1 leaves the message as it
    // is.
    if (!(scale > 0) || !std::isfinite(scale) || scale == 1.0) return message;
    const std::string text = message.Buffer();
    const std::size_t line = text.find('\n');
    // Only a " = " after the first newline counts, so the second line's number is the one
    // rewritten. For example, "1 centimeter = 1 unit" at scale 2.54 gives 1 * 2.54, printed
    // "2.54", and the unit becomes "units".
    const std::size_t equals = line == std::string::npos ? line : text.find(" = ", line);
    if (equals == std::string::npos) return message;
    const char* number = text.c_str() + equals + 3;
    char* end = nullptr;
    const double value = std::strtod(number, &end);
    // The number must be followed by a space and a unit word; otherwise the message stays
    // unscaled.
    if (end == number || *end != ' ') return message;
    std::string unit = end + 1;
    // The unit is made plural unless it already ends in 's' or is "feet".
    if (!unit.empty() && unit.back() != 's' && unit != "feet") unit += 's';
    char scaled[32];
    // Seven significant digits always fit in the 32-byte buffer.
    std::snprintf(scaled, sizeof(scaled), "%.7g", value * scale);
    return KString((text.substr(0, equals + 3) + scaled + " " + unit).c_str());
}

void AddOption(KString& message, const char* label, unsigned int index) {
    // This is the two-character backslash-n escape, which ZeqTuloDialogText passes through
    // unchanged as a line break, so it is not doubled.
    message += "\\n";
    message += label;
    message += ": ";
    message += OnOff(ZeqTuloUserParams::Instance()->GetBoolParam(index));
}

bool OptionsDialog(const char* title, const char* action, const KString& options, bool import, bool* unanswered) {
    ZeqTuloUserParams* params = ZeqTuloUserParams::Instance();
    if (import) params->ResetImport();
    else params->ResetExport();
    ZeqTuloConfirmDialog dialog;
    dialog.Title(title);
    KString message = ScaledUnitMessage(params->GetMasterUnitStr(import), params->GetMasterScale(import));
    message += "\\n";
    message += options;
    dialog.Message(message);
    dialog.Button(0, action);
    dialog.Button(1, "Cancel");
    const KString answer = dialog.PopAnswer();
    // An answer matching neither label, such as an empty one, is reported as unanswered and is
    // also not a confirmation.
    if (unanswered) *unanswered = answer != action && answer != "Cancel";
    return answer == action;
}

}  // namespace

KString ZeqTuloDialogText(const char* text) {
    KString out;
    for (const char* c = text ? text : ""; *c; ++c) {
        // An existing backslash-n pair is kept as one escape, so the "\\n" separators built above
        // survive. Other backslashes and quotes are escaped, and real newlines become the escape.
        if (*c == '\\' && c[1] == 'n') {
            out += "\\n";
            ++c;
        } else if (*c == '\\' || *c == '"') {
            out += '\\';
            out += *c;
        } else if (*c == '\n') {
            out += "\\n";
        } else {
            out += *c;
        }
    }
    return out;
}

ZeqTuloConfirmDialog::ZeqTuloConfirmDialog() : mTitle("ZeqTuloConfirmDialog"), mMessage("Left empty") { mButtons[0] = "Ok"; }

void ZeqTuloConfirmDialog::Title(const char* title) { mTitle = title ? title : ""; }
void ZeqTuloConfirmDialog::Message(const char* message) { mMessage = message ? message : ""; }
void ZeqTuloConfirmDialog::Message(const KString& message) { mMessage = message; }

void ZeqTuloConfirmDialog::Button(int index, const char* label) {
    if (index < 0 || index > 1) return;
    mButtons[index] = label ? label : "";
    // Setting the second label makes the dialog offer two buttons.
    if (index == 1) mButtonCount = 2;
}

KString ZeqTuloConfirmDialog::PopAnswer() { return Confirm(mTitle, mMessage, mButtons, mButtonCount); }

int ZeqTuloConfirmDialog::Pop() {
    const KString answer = PopAnswer();
    // Only the second button's label gives 1; any other answer, including an empty one, gives 0.
    return mButtonCount == 2 && answer == mButtons[1] ? 1 : 0;
}

ZeqTulo3ButtonDialog::ZeqTulo3ButtonDialog() : mTitle("ZeqTulo3ButtonDialog"), mMessage("Left empty") { mButtons[0] = "Ok"; }

void ZeqTulo3ButtonDialog::Title(const char* title) { mTitle = title ? title : ""; }
void ZeqTulo3ButtonDialog::Message(const KString& message) { mMessage = message; }

void ZeqTulo3ButtonDialog::Button(int index, const char* label) {
    if (index < 0 || index > 2) return;
    mButtons[index] = label ? label : "";
    // The count grows to the highest index set plus one.
    if (index + 1 > mButtonCount) mButtonCount = index + 1;
}

int ZeqTulo3ButtonDialog::Pop() {
    const KString answer = Confirm(mTitle, mMessage, mButtons, mButtonCount);
    for (int i = 0; i < mButtonCount; ++i)
        if (answer == mButtons[i]) return i;
    // An answer that matches no label is taken as button 0.
    return 0;
}

bool ZeqTuloImportOptionsDialog(bool* unanswered) {
    static const char* const kModes[] = {"Exclusive merge", "Merge", "Create a new scene"};
    KString options("Import mode: ");
    const int mode = ZeqTuloUserParams::Instance()->GetImportType();
    // A mode outside 0 to 2 is shown as "Merge".
    options += mode >= 0 && mode <= 2 ? kModes[mode] : kModes[1];
    AddOption(options, "Normalize skin weights", ZeqTuloUserParams::kImportForceWeightNormalize);
    AddOption(options, "Deforming nulls as joints", ZeqTuloUserParams::kImportDeformNullsAsJoints);
    AddOption(options, "Hard edges", ZeqTuloUserParams::kImportHardEdges);
    AddOption(options, "Protect driven keys", ZeqTuloUserParams::kProtectDrivenKeys);
    return OptionsDialog("ZEQ Import Options", "Import", options, true, unanswered);
}

bool ZeqTuloExportOptionsDialog(bool* unanswered) {
    KString options;
    AddOption(options, "Hard edges", ZeqTuloUserParams::kExportHardEdges);
    AddOption(options, "Selection only", ZeqTuloUserParams::kExportSelectionOnly);
    // Mid(2) drops the leading separator AddOption put before the first option, since the export
    // list has no first line like the import's mode.
    return OptionsDialog("ZEQ Export Options", "Export", options.Mid(2), false, unanswered);
}
