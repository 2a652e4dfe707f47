// A settings file as a user keeps it by hand: a byte-order mark, CRLF, comments after values, tabs
// and spacing, names and words of every case, every option once (so that a run that changes nothing
// has nothing to add), numbers the options cannot take, a switch holding 2, one option twice, and
// three options nothing reads set off their defaults.
#pragma once

#include <string>
#include <vector>

// Every line ends in CRLF and the first line starts with the byte-order mark. The loader turns
// down kExportSamplingRate = 24,5, kExportKeyReducePrec = 2 4, kExportUnrollPrec = 1e400,
// kImportSamplingRate = 24fps and kImportKeyReducePrec = nan, so those options keep their
// defaults. KIMPORTSHOWUI repeats kImportShowUI in other case, and only the first line, = no, is
// read. A test compares this whole text after a save and compares the messages after each load.
// Any edit here must be matched in kHandWrittenSaid.
inline const std::string kHandWrittenSettings =
    "\xEF\xBB\xBF[Tulo60]\r\n"
    "; Zeq settings, kept by hand\r\n"
    "kExportMasterUnitStr = Detected source world unit = Centimeter\\n1 centimeter = 1 centimeter\r\n"
    "kImportMasterUnitStr = Detected destination world unit = Centimeters\\n1 centimeter = 1 centimeter\r\n"
    "kShowWarnings = True\r\n"
    "kAsciiZeq\t=\tFALSE\t; binary files\r\n"
    "kExportMasterScale = 1 ; scene in centimetres\r\n"
    "kExportSamplingRate = 24,5 ; a comma, as my locale writes it\r\n"
    "kExportAnimation = YES\r\n"
    "kExportEmbedTextures = no\r\n"
    "KEXPORTCONVERT_2TIFF = Off\r\n"
    "kExportCameras = oN\r\n"
    "kExportLights = on ; lights too\r\n"
    "kExportGeometries = 1\r\n"
    "kExportSkins = yEs\r\n"
    "kExportShapes = TRUE\r\n"
    "kExportBindPose = off ; for walk cycles\r\n"
    "kExportPivotToNull = 0\r\n"
    "kExportApplyCstKeyRed=of   ; typo, keep me\r\n"
    "kExportApplyKeyReduce = false\r\n"
    "kExportKeyReducePrec = 2 4\r\n"
    "kExportApplyKeySync = No\r\n"
    "kExportApplyKeysOnFrm = True\r\n"
    "  kExportApplyUnroll = yes\r\n"
    "kExportUnrollPrec = 1e400\r\n"
    "kExportUnrollPath = ON\r\n"
    "kImportLoadMode = kMerge ; not a new scene\r\n"
    "kImportMasterScale = .5\r\n"
    "kImportSamplingRate = 24fps\r\n"
    "kImportAnimation = true\r\n"
    "kImportCameras = Yes\r\n"
    "kImportLights = oFF\r\n"
    "kImportGeometries = 1\r\n"
    "kImportSkins\t= true\r\n"
    "kImportShapes = true\r\n"
    "kImportMarkers = FALSE\r\n"
    "kImportNullsToPivot = false\r\n"
    "kImportApplyCstKeyRed = no\r\n"
    "kImportApplyKeyReduce = yes\r\n"
    "kImportKeyReducePrec = nan\r\n"
    "kImportApplyKeySync = 0\r\n"
    "kImportApplyKeysOnFrm = 1\r\n"
    "kImportApplyUnroll = True\r\n"
    "kImportUnrollPrec = +2.5e-1 ; a quarter\r\n"
    "kImportUnrollPath = TRUE\r\n"
    "kImportShowUI = no ; the dialog stays shut\r\n"
    "kImportForceWeightNormalize = Yes\r\n"
    "kImportDeformNullsAsJoints = off\r\n"
    "kImportHardEdges = False\r\n"
    "kProtectDrivenKeys = NO\r\n"
    "kSetLockedAttrib = 0\r\n"
    "kExportShowUI\t=  True   ; the export dialog\r\n"
    "kExportSelectionOnly = no\r\n"
    "kExportHardEdges = 2\r\n"
    "KIMPORTSHOWUI = yes ; a second line: not read\r\n"
    "\r\n"
    "; the end\r\n";

// What a load of it says, once each, in the options' order.
inline const std::vector<std::string> kHandWrittenSaid = {
    "kExportSamplingRate = 24,5 is not read (it is no number such as 24.5): it stays 30, and the line as written",
    "kExportApplyCstKeyRed = of is not read (a switch is true or false, yes or no, on or off, 1 or 0): it stays "
    "true, and the line as written",
    "kExportKeyReducePrec = 2 4 is not read (it is no number such as 24.5): it stays 1, and the line as written",
    "kExportUnrollPrec = 1e400 is not read (it is no finite number single precision holds): it stays 0.25, and the "
    "line as written",
    "kImportSamplingRate = 24fps is not read (it is no number such as 24.5): it stays 30, and the line as written",
    "kImportLights = oFF has no effect: nothing in the plug-in reads this option; the line stays as written",
    "kImportApplyCstKeyRed = no has no effect: nothing in the plug-in reads this option; the line stays as written",
    "kImportApplyKeyReduce = yes has no effect: nothing in the plug-in reads this option; the line stays as "
    "written",
    "kImportKeyReducePrec = nan is not read (it is no finite number single precision holds): it stays 1, and the "
    "line as written",
    "kImportShowUI is on 2 lines: the first is read, and the others are left as written",
    "kExportHardEdges = 2 is read as true (a switch is true or false, yes or no, on or off, 1 or 0): the line stays "
    "as written",
};
