// The plug-in's user options and their settings file: defaults, what the file gives back, what
// bad files and folders leave, and the unit messages.
#include "zeqtulo_test_support.h"

#include <sys/stat.h>

#include "base/klib.h"
#include "plugin/zeqtulouserparams.h"
#include "zeqtulouserparams_handwritten.h"

using zeqsdk_400::KLib_SetConfigDirectory;
using zeqsdk_400::KString;
using zeqsdk_400::KZeqUserParams;

namespace {

// Entries the table names by number only.
constexpr unsigned kExportAnimation = 6, kExportConvert_2Tiff = 8, kImportUnrollPrec = 41;

class UserParamsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        mDirectory = ZeqTuloTestDirectory();
        KLib_SetConfigDirectory(mDirectory.c_str());
    }
    void TearDown() override {
        KLib_SetConfigDirectory("");
        HostTest::TearDown();
    }
    std::string File() const { return mDirectory + "zeqplugins6.0registry.txt"; }
    void Write(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }
    std::string Read() const { return ZeqTuloReadFile(File()); }
    // Every entry's text and the import type: what a save and a load must keep.
    static std::string State(const ZeqTuloUserParams& p) {
        std::string out;
        for (unsigned i = 0; i < static_cast<unsigned>(p.GetNbParameters()); ++i)
            out += std::string(p.Entry(i)->mName.Buffer()) + "=" + p.Entry(i)->mValue.Buffer() + "\n";
        return out + "type=" + std::to_string(p.GetImportType());
    }
    std::string mDirectory;
};

TEST_F(UserParamsTest, DefaultsWithoutAFile) {
    ZeqTuloUserParams params;
    EXPECT_EQ(params.GetNbParameters(), 52);
    EXPECT_EQ(params.GetImportType(), KZeqUserParams::kCreate);
    EXPECT_TRUE(params.GetBoolParam(ZeqTuloUserParams::kImportShowUI));
    EXPECT_FALSE(params.GetBoolParam(ZeqTuloUserParams::kExportHardEdges));
    EXPECT_STREQ(params.GetMasterUnitStr(false).Buffer(), "Detected source world unit = Centimeter\n1 centimeter = 1 centimeter");
    EXPECT_STREQ(params.GetSectionName().Buffer(), "Tulo60");
    EXPECT_STREQ(ZeqTuloUserParams::GetRegistryPath().Buffer(), "zeqplugins6.0registry.txt");
    params.Reset();
    EXPECT_EQ(params.GetImportType(), KZeqUserParams::kMerge);
    EXPECT_EQ(params.GetNbParameters(), 52);
    EXPECT_EQ(params.GetDoubleParam(KZeqUserParams::kImportSamplingRate), 30.0);
}

// What a settings file gives back, value by value.
struct LoadCase {
    const char* name;
    const char* line;
    const char* key;
    const char* value;  // the entry's text after the load
};

class Loads : public UserParamsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Loads, ValueFromTheFile) {
    Write(std::string("[Tulo60]\n") + GetParam().line + "\n");
    ZeqTuloUserParams params;
    for (unsigned i = 0; i < 52; ++i)
        if (params.Entry(i)->mName == GetParam().key) {
            EXPECT_STREQ(params.Entry(i)->mValue.Buffer(), GetParam().value);
        }
}

const LoadCase kLoads[] = {
    {"BoolTwoIsTrue", "kExportHardEdges = 2", "kExportHardEdges", "true"},
    {"BoolZeroIsFalse", "kImportShowUI = 0", "kImportShowUI", "false"},
    // The reducer's switch as docs/animation.md writes it, and the other words in any case.
    {"BoolFalseAsTheDocsWriteIt", "kExportApplyCstKeyRed = false", "kExportApplyCstKeyRed", "false"},
    {"BoolFalseInCapitals", "kExportApplyCstKeyRed = False", "kExportApplyCstKeyRed", "false"},
    {"BoolNo", "kImportShowUI = NO", "kImportShowUI", "false"},
    {"BoolOff", "kExportShowUI = off", "kExportShowUI", "false"},
    {"BoolTrue", "kExportSelectionOnly = TRUE", "kExportSelectionOnly", "true"},
    {"BoolYes", "kImportHardEdges = Yes", "kImportHardEdges", "true"},
    {"BoolOn", "kSetLockedAttrib = oN", "kSetLockedAttrib", "true"},
    {"BoolUnreadKeepsTheValue", "kImportShowUI = nope", "kImportShowUI", "true"},
    {"DoubleAsFloat", "kExportSamplingRate = 24.5", "kExportSamplingRate", "24.500000"},
    {"DoubleWordKeepsTheValue", "kExportMasterScale = big", "kExportMasterScale", "1.000000"},
    // A number is read whole and without a locale, finite and as single precision keeps it.
    {"DoubleWithACommaKeepsTheValue", "kExportSamplingRate = 24,5", "kExportSamplingRate", "30.000000"},
    {"DoubleWithAUnitKeepsTheValue", "kExportSamplingRate = 24fps", "kExportSamplingRate", "30.000000"},
    {"DoubleWithABlankKeepsTheValue", "kExportSamplingRate = 2 4", "kExportSamplingRate", "30.000000"},
    {"DoubleHexKeepsTheValue", "kExportSamplingRate = 0x18", "kExportSamplingRate", "30.000000"},
    {"NaNKeepsTheValue", "kExportKeyReducePrec = nan", "kExportKeyReducePrec", "1.000000"},
    {"InfinityKeepsTheValue", "kExportKeyReducePrec = -inf", "kExportKeyReducePrec", "1.000000"},
    {"BeyondDoubleKeepsTheValue", "kExportKeyReducePrec = 1e400", "kExportKeyReducePrec", "1.000000"},
    {"BeyondSingleKeepsTheValue", "kExportKeyReducePrec = 1e39", "kExportKeyReducePrec", "1.000000"},
    {"BelowSingleKeepsTheValue", "kImportMasterScale = 1e-50", "kImportMasterScale", "1.000000"},
    {"DoubleWithASign", "kExportSamplingRate = +2.45e1 ; comment", "kExportSamplingRate", "24.500000"},
    {"DoubleWithoutALeadingDigit", "kExportUnrollPrec = -.5", "kExportUnrollPrec", "-0.500000"},
    {"SmallFactorKept", "kImportMasterScale = 0.0000001", "kImportMasterScale", "0.0000001"},
    {"OtherSectionIgnored", "[Other]\nkImportShowUI = 0", "kImportShowUI", "true"},
    {"FirstOfTwoLinesRead", "kImportShowUI = off\nkImportShowUI = on", "kImportShowUI", "false"},
};
INSTANTIATE_TEST_SUITE_P(UserParams, Loads, ::testing::ValuesIn(kLoads), CaseName());

// Values the options cannot take are said with the option, the value and what it kept, and saved as
// the user wrote them while the option keeps that; a value set since is saved as set.
TEST_F(UserParamsTest, UnreadValuesAreSaidAndTheirLinesKept) {
    Write("[Tulo60]\nkExportApplyCstKeyRed = flase\nkImportHardEdges = 1.0\nkExportSamplingRate = fast\n"
          "kExportBindPose = off\n");
    ZeqTuloUserParams params;
    EXPECT_EQ(params.GetUnreadLines(),
              (std::vector<std::string>{
                  "kExportSamplingRate = fast is not read (it is no number such as 24.5): it stays 30, and the line "
                  "as written",
                  "kExportApplyCstKeyRed = flase is not read (a switch is true or false, yes or no, on or off, 1 "
                  "or 0): it stays true, and the line as written",
                  "kImportHardEdges = 1.0 is not read (a switch is true or false, yes or no, on or off, 1 or 0): "
                  "it stays false, and the line as written"}));
    EXPECT_TRUE(params.GetBoolParam(KZeqUserParams::kExportApplyCstKeyRed));
    EXPECT_FALSE(params.GetBoolParam(KZeqUserParams::kExportBindPose));
    params.Save();
    std::string file = Read();
    for (const char* line : {"kExportApplyCstKeyRed = flase\n", "kImportHardEdges = 1.0\n",
                             "kExportSamplingRate = fast\n", "kExportBindPose = off\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    params.SetBoolParam(KZeqUserParams::kExportApplyCstKeyRed, false);
    params.Save();
    file = Read();
    EXPECT_NE(file.find("kExportApplyCstKeyRed = 0\n"), std::string::npos) << file;
    EXPECT_NE(file.find("kImportHardEdges = 1.0\n"), std::string::npos) << file;
    // Read again: said again, nothing else.
    params.Load();
    EXPECT_EQ(params.GetUnreadLines().size(), 2u);
    EXPECT_FALSE(params.GetBoolParam(KZeqUserParams::kExportApplyCstKeyRed));
}

// An option nothing in the plug-in reads is said when the file sets it off its default, and only then;
// an option the plug-in reads is not, whatever its value.
TEST_F(UserParamsTest, OptionsWithoutEffectAreSaidOffTheirDefaults) {
    const struct {
        const char* mLine;
        bool mSaid;
    } kCases[] = {
        {"kImportLights = off", true},          {"kImportLights = on", false},
        {"kExportApplyKeyReduce = 1", true},    {"kExportConvert_2Tiff = yes", true},
        {"kExportKeyReducePrec = 2.5", true},   {"kExportUnrollPrec = 0.2500", false},
        {"kExportHardEdges = 1", false},        {"kExportApplyCstKeyRed = 0", false},
        {"kImportMasterScale = 2", false},      {"kImportUnrollPrec = fast", false},
    };
    for (const auto& c : kCases) {
        Write(std::string("[Tulo60]\n") + c.mLine + "\n");
        ZeqTuloUserParams params;
        std::vector<std::string> said;
        for (const std::string& line : params.GetUnreadLines())
            if (line.find("has no effect") != std::string::npos) said.push_back(line);
        EXPECT_EQ(said, c.mSaid ? std::vector<std::string>{std::string(c.mLine) +
                                                            " has no effect: nothing in the plug-in reads this "
                                                            "option; the line stays as written"}
                                : std::vector<std::string>{})
            << c.mLine;
    }
}

// A mode of another name reads as the merge, said, and its line kept.
TEST_F(UserParamsTest, LoadModeText) {
    for (auto c : {std::make_pair("kExclusiveMerge", 0), std::make_pair("kMerge", 1), std::make_pair("kCreate", 2),
                   std::make_pair("Replace", 1)}) {
        Write(std::string("[Tulo60]\nkImportLoadMode = ") + c.first + "\n");
        ZeqTuloUserParams params;
        EXPECT_EQ(params.GetImportType(), c.second) << c.first;
        const bool named = std::string(c.first) != "Replace";
        EXPECT_EQ(params.GetUnreadLines(),
                  named ? std::vector<std::string>{}
                        : std::vector<std::string>{"kImportLoadMode = Replace is read as kMerge (the modes are "
                                                   "kCreate, kMerge and kExclusiveMerge): the line stays as written"});
        params.Save();
        EXPECT_NE(Read().find(std::string("\nkImportLoadMode = ") + c.first + "\n"), std::string::npos) << Read();
        EXPECT_EQ(State(ZeqTuloUserParams()), State(params));
    }
    // Found by fuzzing: a mode's text beyond its name ("kMerge" and more) loaded again after a save
    // that kept its line, as the save had it.
    Write("[Tulo60]\nkImportLoadMode = kMerge\x02k?x = a\\ = 1\n");
    ZeqTuloUserParams params;
    params.Save();
    EXPECT_EQ(State(ZeqTuloUserParams()), State(params));
    EXPECT_NE(Read().find("kImportLoadMode = kMerge\x02k?x = a\\ = 1\n"), std::string::npos) << Read();
}

// Loaded and saved with nothing changed, the file stays byte for byte: no rewrite at all. What the
// options cannot take, a switch holding 2 and an option twice are said once each. An option changed
// gets its value in place: its line keeps the rest (comment, spacing, CRLF).
TEST_F(UserParamsTest, AHandWrittenFileIsKeptByteForByte) {
    Write(kHandWrittenSettings);
    struct stat before;
    ASSERT_EQ(stat(File().c_str(), &before), 0);
    {
        ZeqTuloUserParams params;
        EXPECT_EQ(params.GetUnreadLines(), kHandWrittenSaid);
        // Read past the byte-order mark, the first of two lines.
        EXPECT_FALSE(params.GetBoolParam(KZeqUserParams::kExportBindPose));
        EXPECT_FALSE(params.GetBoolParam(ZeqTuloUserParams::kImportShowUI));
        EXPECT_TRUE(params.GetBoolParam(ZeqTuloUserParams::kExportHardEdges));
        EXPECT_FALSE(params.GetBoolParam(kExportConvert_2Tiff));
        EXPECT_EQ(params.GetDoubleParam(KZeqUserParams::kImportMasterScale), 0.5);
        EXPECT_EQ(params.GetDoubleParam(kImportUnrollPrec), 0.25);
        EXPECT_EQ(params.GetDoubleParam(KZeqUserParams::kExportSamplingRate), 30.0);
        EXPECT_EQ(params.GetImportType(), KZeqUserParams::kMerge);
        params.Save();
        EXPECT_EQ(params.GetSaveError(), "");
        EXPECT_EQ(Read(), kHandWrittenSettings);
        params.Load();
        EXPECT_EQ(params.GetUnreadLines(), kHandWrittenSaid);
    }  // and saved again
    EXPECT_EQ(Read(), kHandWrittenSettings);
    struct stat after;
    ASSERT_EQ(stat(File().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "rewritten though nothing changed";

    ZeqTuloUserParams params;
    params.SetBoolParam(ZeqTuloUserParams::kExportShowUI, false);
    params.SetDoubleParam(KZeqUserParams::kExportSamplingRate, 25.0);
    params.SetImportType(KZeqUserParams::kCreate);
    params.Save();
    std::string expected = kHandWrittenSettings;
    for (const auto& [from, to] :
         {std::make_pair("kExportShowUI\t=  True   ;", "kExportShowUI\t=  0   ;"),
          std::make_pair("kExportSamplingRate = 24,5 ;", "kExportSamplingRate = 25.000000 ;"),
          std::make_pair("kImportLoadMode = kMerge ;", "kImportLoadMode = kCreate ;")})
        expected.replace(expected.find(from), std::string(from).size(), to);
    EXPECT_EQ(Read(), expected);
}

// Options the file lacks are added in its own line ends, after its mark; a file as the plug-in
// stored it before (1 and 0, six decimals) reads the same values.
TEST_F(UserParamsTest, MissingOptionsTakeTheFilesLineEnds) {
    const std::string mine = "\xEF\xBB\xBF[Tulo60]\r\nkExportApplyCstKeyRed = off ; for walk cycles\r\n";
    Write(mine);
    std::string stored;
    {
        ZeqTuloUserParams params;
        EXPECT_FALSE(params.GetBoolParam(KZeqUserParams::kExportApplyCstKeyRed));
        params.SetBoolParam(kExportAnimation, false);
        params.SetDoubleParam(KZeqUserParams::kExportSamplingRate, 24.5);
        params.Save();
        stored = State(params);
    }
    const std::string file = Read();
    EXPECT_EQ(file.rfind(mine, 0), 0u) << file;
    EXPECT_EQ(file.find("[Tulo60]"), file.rfind("[Tulo60]")) << file;
    for (std::size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 1))
        ASSERT_EQ(file[at - 1], '\r') << file;
    EXPECT_NE(file.find("\r\nkExportAnimation = 0\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\nkExportSamplingRate = 24.500000\r\n"), std::string::npos) << file;
    ZeqTuloUserParams again;
    EXPECT_EQ(State(again), stored);
    // Read as written; of them only the option nothing reads is said.
    EXPECT_EQ(again.GetUnreadLines(),
              std::vector<std::string>{"kExportAnimation = 0 has no effect: nothing in the plug-in reads this option; "
                                       "the line stays as written"});
}

// 52 keys, bools as 1 or 0; the unit messages and a kilometre factor come back exactly.
TEST_F(UserParamsTest, SaveAndLoadRoundTrip) {
    std::string saved;
    {
        ZeqTuloUserParams params;
        params.SetBoolParam(ZeqTuloUserParams::kExportSelectionOnly, true);
        params.SetDoubleParam(KZeqUserParams::kImportMasterScale, 1e-7);
        params.SetStringParam(KZeqUserParams::kExportMasterUnitStr, KString("a;b = c\\d\nline two"));
        params.SetImportType(KZeqUserParams::kExclusiveMerge);
        params.Save();
        saved = State(params);
    }  // the destructor saves again: same content
    std::string file = Read();
    int keys = 0;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) keys += line.find(" = ") != std::string::npos;
    EXPECT_EQ(keys, 52) << file;
    EXPECT_NE(file.find("kExportSelectionOnly = 1"), std::string::npos);
    EXPECT_NE(file.find("kImportShowUI = 1"), std::string::npos);
    EXPECT_NE(file.find("kImportLoadMode = kExclusiveMerge"), std::string::npos);
    // Construction restores the unit messages of the host's unit; a load gives back what was saved.
    ZeqTuloUserParams again;
    EXPECT_STREQ(again.GetMasterUnitStr(false).Buffer(), "Detected source world unit = Centimeter\n1 centimeter = 1 centimeter");
    again.Load();
    EXPECT_EQ(State(again), saved);
    EXPECT_DOUBLE_EQ(again.GetDoubleParam(KZeqUserParams::kImportMasterScale), 1e-7);
}

// Garbage, a folder that is not there, no folder set: values stay, nothing is written, no crash.
TEST_F(UserParamsTest, BadFilesAndFolders) {
    std::string defaults;
    {
        ZeqTuloUserParams params;
        defaults = State(params);
        std::remove(File().c_str());
    }
    std::remove(File().c_str());
    const char garbage[] = "\x01\xff[Tulo60\n= = =\n[Tulo60]\nkImportShowUI\n;;\n\0bin";
    Write(std::string(garbage, sizeof garbage - 1));
    {
        ZeqTuloUserParams params;
        EXPECT_EQ(State(params), defaults);
    }
    KLib_SetConfigDirectory((mDirectory + "missing/deeper").c_str());
    {
        ZeqTuloUserParams params;
        params.SetBoolParam(ZeqTuloUserParams::kImportHardEdges, true);
        params.Save();
        EXPECT_TRUE(params.GetBoolParam(ZeqTuloUserParams::kImportHardEdges));
    }
    struct stat st;
    EXPECT_NE(stat((mDirectory + "missing").c_str(), &st), 0);
    // No folder set: the current folder is left alone.
    KLib_SetConfigDirectory("");
    std::remove("zeqplugins6.0registry.txt");
    { ZeqTuloUserParams().Save(); }
    EXPECT_NE(stat("zeqplugins6.0registry.txt", &st), 0);
}

// The unit messages follow the host's linear unit when a dialog resets them; kilometre and metre
// codes are swapped between the host and the table.
TEST_F(UserParamsTest, UnitMessagesFollowTheHost) {
    ZeqTuloUserParams params;
    standin::setUnits(TDistance::kMeters, TAngle::kDegrees, TTime::kFilm);
    EXPECT_EQ(params.GetSystemUnitInfo(), KZeqUserParams::eMeter);
    params.ResetExport();
    EXPECT_STREQ(params.GetMasterUnitStr(false).Buffer(), "Detected source world unit = Meter\n1 meter = 100 centimeters");
    EXPECT_STREQ(params.GetMasterUnitStr(true).Buffer(), "Detected destination world unit = Meter\n1 centimeter = 0.01 meter");
    params.SetStringParam(KZeqUserParams::kExportMasterUnitStr, KString("edited"));
    params.ResetImport();  // no change of unit since: nothing rewritten
    EXPECT_STREQ(params.GetMasterUnitStr(false).Buffer(), "edited");
    standin::setUnits(TDistance::kKilometers, TAngle::kDegrees, TTime::kFilm);
    EXPECT_EQ(params.GetSystemUnitInfo(), KZeqUserParams::eKilometer);
    EXPECT_EQ(params.GetMasterScale(false), 1.0);  // the scales are never computed here
    standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, TTime::kFilm);
}

}  // namespace
