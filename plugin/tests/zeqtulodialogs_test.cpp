// Confirm dialogs as the host sees them: their texts escaped, their answers read, and the option
// dialogs of the import and export commands.
#include "zeqtulo_test_support.h"

#include "plugin/zeqtulodialogs.h"
#include "plugin/zeqtulouserparams.h"

using zeqsdk_400::KString;

namespace {

using DialogTest = HostTest;

TEST_F(DialogTest, TextsReachTheHostAsWritten) {
    ZeqTuloConfirmDialog dialog;
    EXPECT_EQ(dialog.Pop(), 0);  // defaults, one button: unanswered
    expectFaults({"unanswered dialog"});
    const auto& first = standin::dialogs().records().back();
    EXPECT_EQ(first.title, "ZeqTuloConfirmDialog");
    EXPECT_EQ(first.message, "Left empty");
    EXPECT_EQ(first.buttons, std::vector<std::string>({"Ok"}));

    dialog.Title("Say \"why\"");
    dialog.Message("C:\\new\\table\\nline two \"quoted\"");
    dialog.Button(0, "Go \\ on");
    standin::dialogs().push("Go \\ on");
    EXPECT_EQ(dialog.Pop(), 0);
    const auto& second = standin::dialogs().records().back();
    EXPECT_EQ(second.title, "Say \"why\"");
    // "\n" pairs are line breaks; other backslashes stay backslashes.
    EXPECT_EQ(second.message, "C:\new\\table\nline two \"quoted\"");
    EXPECT_EQ(second.buttons, std::vector<std::string>({"Go \\ on"}));
    // ZeqTuloDialogText doubles each backslash, escapes each quote and writes a real newline as
    // backslash-n. So a"b\c\nd, a newline and e come out as a\"b\\c\\nd\ne.
    EXPECT_STREQ(ZeqTuloDialogText("a\"b\\c\\nd\ne").Buffer(), "a\\\"b\\\\c\\nd\\ne");
}

// With two buttons, Pop returns 1 only for the second label; the first label or an unknown answer
// gives 0. A button set at index 2 is dropped.
TEST_F(DialogTest, TwoButtonsGiveOneOnlyForTheSecond) {
    ZeqTuloConfirmDialog dialog;
    dialog.Button(0, "Yes");
    dialog.Button(1, "No");
    dialog.Button(2, "Ignored");
    for (auto c : {std::make_pair("No", 1), std::make_pair("Yes", 0), std::make_pair("Other", 0)}) {
        standin::dialogs().push(c.first);
        EXPECT_EQ(dialog.Pop(), c.second) << c.first;
    }
    // Only two buttons reached the host, although index 2 was set.
    EXPECT_EQ(standin::dialogs().records().back().buttons.size(), 2u);
    // The queued answers are used up, so this Pop is unanswered and returns 0, adding a second
    // fault.
    EXPECT_EQ(dialog.Pop(), 0);  // closed
    expectFaults({"unanswered dialog"});
}

// Pop returns the index of the matched label whatever order the labels were set in; an unmatched
// answer gives 0, and index 3 is never shown.
TEST_F(DialogTest, ThreeButtonsGiveTheMatchedIndex) {
    ZeqTulo3ButtonDialog dialog;
    dialog.Title("Merge");
    dialog.Message(KString("Keep which?"));
    dialog.Button(0, "Mine");
    dialog.Button(2, "Both");
    dialog.Button(1, "Theirs");
    dialog.Button(3, "Ignored");
    for (auto c : {std::make_pair("Both", 2), std::make_pair("Theirs", 1), std::make_pair("Mine", 0),
                   std::make_pair("dismiss", 0)}) {
        standin::dialogs().push(c.first);
        EXPECT_EQ(dialog.Pop(), c.second) << c.first;
    }
    // Buttons reach the host in index order, not in the order they were set.
    EXPECT_EQ(standin::dialogs().records().back().buttons, std::vector<std::string>({"Mine", "Theirs", "Both"}));
}

TEST_F(DialogTest, OptionDialogsShowUnitsAndOptions) {
    // The second argument of push is the dialog title the answer is meant for.
    standin::dialogs().push("Import", "ZEQ Import Options");
    EXPECT_TRUE(ZeqTuloImportOptionsDialog());
    const auto& import = standin::dialogs().records().back();
    EXPECT_EQ(import.buttons, std::vector<std::string>({"Import", "Cancel"}));
    // rfind at position 0 returning 0 means the message begins with these two lines.
    EXPECT_EQ(import.message.rfind("Detected destination world unit = Centimeters\n1 centimeter = 1 centimeter\n", 0), 0u)
        << import.message;
    EXPECT_NE(import.message.find("\nHard edges: off"), std::string::npos);
    // The flag starts true, so reading false afterwards shows the answered dialog cleared it.
    bool unanswered = true;
    standin::dialogs().push("Cancel", "ZEQ Import Options");
    EXPECT_FALSE(ZeqTuloImportOptionsDialog(&unanswered));
    EXPECT_FALSE(unanswered);
    // Switching the host to inches makes the export line name Inch and the 2.54 conversion.
    standin::setUnits(TDistance::kInches, TAngle::kDegrees, TTime::kFilm);
    standin::dialogs().push("Export", "ZEQ Export Options");
    EXPECT_TRUE(ZeqTuloExportOptionsDialog());
    const auto& exported = standin::dialogs().records().back();
    EXPECT_EQ(exported.message,
              "Detected source world unit = Inch\n1 inch = 2.54 centimeters\nHard edges: off\nSelection only: off");
    // With no answer pushed, the export dialog returns false and sets the flag to true.
    EXPECT_FALSE(ZeqTuloExportOptionsDialog(&unanswered));  // closed: refused, and unanswered
    EXPECT_TRUE(unanswered);
    expectFaults({"unanswered dialog"});
}

// With a master scale set, the unit line says the scale the import or export applies; one that
// cannot be applied (the scene goes unscaled) leaves the unit's own line.
TEST_F(DialogTest, OptionDialogsSayTheMasterScale) {
    // The master scales live in a shared instance; both are saved here and put back at the end, so
    // later tests see them unchanged.
    ZeqTuloUserParams* params = ZeqTuloUserParams::Instance();
    const double importScale = params->GetMasterScale(true), exportScale = params->GetMasterScale(false);
    const auto lines = [](bool import) {
        standin::dialogs().push(import ? "Import" : "Export", import ? "ZEQ Import Options" : "ZEQ Export Options");
        EXPECT_TRUE(import ? ZeqTuloImportOptionsDialog() : ZeqTuloExportOptionsDialog());
        const std::string message = standin::dialogs().records().back().message;
        // Keeps the message up to its second newline: the unit line and the scale line.
        return message.substr(0, message.find('\n', message.find('\n') + 1));
    };
    params->SetMasterScale(2.5, true);
    params->SetMasterScale(2.5, false);
    EXPECT_EQ(lines(true), "Detected destination world unit = Centimeters\n1 centimeter = 2.5 centimeters");
    EXPECT_EQ(lines(false), "Detected source world unit = Centimeter\n1 centimeter = 2.5 centimeters");
    standin::setUnits(TDistance::kMeters, TAngle::kDegrees, TTime::kFilm);
    // A scale of 2.5 in meters gives, on import, 1 cm × 2.5 = 2.5 cm = 0.025 m; on export, 1 m =
    // 100 cm × 2.5 = 250 cm.
    EXPECT_EQ(lines(true), "Detected destination world unit = Meter\n1 centimeter = 0.025 meters");
    EXPECT_EQ(lines(false), "Detected source world unit = Meter\n1 meter = 250 centimeters");
    // A negative import scale is not applied, so the line falls back to the unit's own 0.01 meter.
    params->SetMasterScale(-1, true);
    EXPECT_EQ(lines(true), "Detected destination world unit = Meter\n1 centimeter = 0.01 meter");
    params->SetMasterScale(importScale, true);
    params->SetMasterScale(exportScale, false);
}

}  // namespace
