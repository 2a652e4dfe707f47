// Every reader on files cut short: each sample of other programs (ZEQ_TESTDATA_DIR) and a file of
// each of our own writers, cut at every sixteenth of its length and emptied, is refused with its
// reason ("File is corrupted: " and why), the scene as it was, or read with a message saying where
// the file ends. Only a text file cut right after a line end may read without a word: nothing there
// shows that more should follow (a file of whole lines, whole frames, whole segments).

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/tests/fileio_test_support.h"
#include "formats/kzeqformats.h"
#include "formats/motion/testkit/zeqmotiontestkit.h"
#include "io/kstreamoptionsmotion.h"
#include "io/kzeqexporter.h"
#include "io/kzeqimporter.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"

namespace zeqsdk_400 {
namespace {

namespace fs = std::filesystem;

struct CutRow {
    const char* mName;
    int mImport;
    // The samples' folder under ZEQ_TESTDATA_DIR and their extension, or null.
    const char* mSamples;
    const char* mExtension;
    // The export row that writes a file of our own to cut, or -1.
    int mExport;
    bool mBinary;
};
void PrintTo(const CutRow& row, std::ostream* os) { *os << row.mName; }

const CutRow kCutRows[] = {
    {"BVH", KZeqImporter::eBIOVISION_BVH, "bvh", "bvh", -1, false},
    {"HTR", KZeqImporter::eMOTION_ANALYSIS_HTR, "htr", "htr", -1, false},
    {"TRC", KZeqImporter::eMOTION_ANALYSIS_TRC, "trc", "trc", KZeqExporter::eMOTION_ANALYSIS_TRC, false},
    {"ASF", KZeqImporter::eACCLAIM_ASF, "asf-amc", "asf", -1, false},
    {"AMC", KZeqImporter::eACCLAIM_AMC, "asf-amc", "amc", -1, false},
    {"C3D", KZeqImporter::eVICON_C3D, "c3d", "c3d", KZeqExporter::eVICON_C3D, true},
    {"AOA", KZeqImporter::eADAPTIVE_OPTICS_AOA, nullptr, "aoa", KZeqExporter::eADAPTIVE_OPTICS_AOA, false},
    {"MCD", KZeqImporter::eSUPERFLUO_MCD, nullptr, "mcd", KZeqExporter::eSUPERFLUO_MCD, false},
    {"VPM", KZeqImporter::ePUPPETEER_VPM, nullptr, "vpm", KZeqExporter::ePUPPETEER_VPM, false},
    {"MOV", KZeqImporter::eCORVANTIS_MOV, nullptr, "mov", KZeqExporter::eCORVANTIS_MOV, false},
    {"BRD", KZeqImporter::eASCENSION_BRD, nullptr, "brd", KZeqExporter::eASCENSION_BRD, false},
    {"DXF", KZeqImporter::eAUTOCAD_DXF, "dxf", "dxf", -1, false},
    {"3DS", KZeqImporter::e3D_STUDIO_3DS, "3ds", "3ds", -1, true},
    {"OBJ", KZeqImporter::eVONEX_OBJ, "obj", "obj", -1, false},
};

// What a read through an import row gave.
struct Outcome {
    bool mRead = false;
    std::string mError;
    std::string mMessage;
};

class ReaderCut : public testing::TestWithParam<CutRow> {
protected:
    ReaderCut() { ZeqRegisterFormats(); }

    // The file read into a fresh scene, an AMC file after the ASF file skeleton.
    Outcome Read(const std::string& path, const std::string& skeleton, int& nodesBefore, int& nodesAfter) {
        KZeqSdkManager manager;
        KZeqScene* scene = manager.CreateKZeqScene();
        KStreamOptionsMotion* asfOptions = nullptr;
        KZeqImporter asf(manager);
        if (!skeleton.empty()) {
            asf.SetFileFormat(KZeqImporter::eACCLAIM_ASF);
            KStreamOptions* options = asf.Initialize(skeleton.c_str()) ? asf.GetImportOptions() : nullptr;
            if (!options || !asf.Import(*scene, options)) {
                ADD_FAILURE() << skeleton << ": " << asf.GetLastErrorString();
                if (options) asf.ReleaseImportOptions(options);
                return Outcome();
            }
            asfOptions = static_cast<KStreamOptionsMotion*>(options);
        }
        nodesBefore = manager.GetKZeqNodeCount();
        Outcome outcome;
        KZeqImporter importer(manager);
        importer.SetFileFormat(GetParam().mImport);
        KStreamOptions* own = importer.Initialize(path.c_str()) ? importer.GetImportOptions() : nullptr;
        if (asfOptions && own) {
            // As docs/formats.md reads an AMC file: its frames and start into the skeleton's options.
            asfOptions->SetFrameCount(static_cast<KStreamOptionsMotion*>(own)->GetFrameCount());
            asfOptions->SetStart(static_cast<KStreamOptionsMotion*>(own)->GetStart());
        }
        KStreamOptions* options = asfOptions ? asfOptions : own;
        outcome.mRead = options && importer.Import(*scene, options);
        outcome.mError = importer.GetLastErrorString();
        KString message;
        importer.GetMessage(message);
        outcome.mMessage = message.Buffer();
        nodesAfter = manager.GetKZeqNodeCount();
        if (own) importer.ReleaseImportOptions(own);
        if (asfOptions) asf.ReleaseImportOptions(asfOptions);
        return outcome;
    }

    // A file of our own writer: a chain of six joints over 40 frames, every node selected.
    std::string Written() {
        KZeqSdkManager manager;
        KZeqScene* scene = manager.CreateKZeqScene();
        zeqmotiontest::ChainSpec spec;
        spec.mJoints = 6;
        spec.mFrames = 40;
        zeqmotiontest::MakeAnimatedChain(manager, *scene, spec);
        scene->GetRootNode()->SetSelected(true, true);
        const std::string path = mDir / (std::string("written.") + GetParam().mExtension);
        std::string error;
        const bool written = zeqmotiontest::ExportMotion(
            manager, *scene, GetParam().mExport, path,
            [](KStreamOptionsMotion& options) {
                options.SetFrameCount(40);
                options.SetTimeMode(KTime::eModeDefault, 30.0);
            },
            &error);
        EXPECT_TRUE(written) << error;
        return path;
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

    // The ASF file an AMC sample goes with: the one whose name is the longest start of its own.
    static std::string SkeletonOf(const std::string& amc) {
        const std::string stem = fs::path(amc).stem().string();
        std::string best;
        for (const auto& entry : fs::directory_iterator(fs::path(amc).parent_path())) {
            if (entry.path().extension() != ".asf") continue;
            const std::string name = entry.path().stem().string();
            if (stem.compare(0, name.size(), name) == 0 && name.size() > fs::path(best).stem().string().size())
                best = entry.path().string();
        }
        return best;
    }

    zeqtest::TempDir mDir;
};

TEST_P(ReaderCut, ACutFileIsRefusedWithItsReasonOrReadAndSaid) {
    const CutRow& row = GetParam();
    std::vector<std::string> files;
    if (row.mSamples) {
        const std::string dir = zeqmotiontest::TestDataDir(row.mSamples);
        for (const std::string& name : dir.empty() ? std::vector<std::string>() : zeqmotiontest::TestDataFiles(row.mSamples, row.mExtension))
            files.push_back(dir + "/" + name);
    }
    const std::string own = row.mExport >= 0 ? Written() : std::string();
    if (!own.empty()) files.push_back(own);
    if (files.empty()) GTEST_SKIP() << "sample files of " << row.mSamples << " not found (ZEQ_TESTDATA_DIR)";
    int refused = 0, said = 0, whole = 0;
    for (const std::string& file : files) {
        const std::string content = zeqtest::ReadFile(file);
        const std::string skeleton = std::string(row.mExtension) == "amc" ? SkeletonOf(file) : std::string();
        int before = 0, after = 0;
        const Outcome full = Read(file, skeleton, before, after);
        if (!full.mRead) {
            // Our own writer's file reads whole: cuts of one that does not would prove nothing.
            if (file == own) {
                ADD_FAILURE() << "our own file is refused: " << full.mError;
            }
            // A sample the reader refuses whole (a comma-separated TRC file) is refused with its reason.
            EXPECT_GT(full.mError.size(), std::string("File is corrupted: ").size()) << file << ": " << full.mError;
            continue;
        }
        const std::vector<std::string> wholeSaid = Lines(full.mMessage);
        for (int sixteenths = 0; sixteenths < 16; ++sixteenths) {
            const std::size_t size = content.size() * static_cast<std::size_t>(sixteenths) / 16;
            // Under the sample's own name, beside what it reads (an OBJ file's material libraries).
            const fs::path folder = mDir / ("cut" + std::to_string(sixteenths));
            fs::create_directories(folder);
            // Copied once: a copy keeps a read-only sample's mode, which a user other than root cannot overwrite.
            for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
                if (entry.path().extension() == ".mtl")
                    fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::skip_existing);
            const std::string cut = folder / fs::path(file).filename();
            zeqtest::WriteFile(cut, content.substr(0, size));
            const Outcome outcome = Read(cut, skeleton, before, after);
            // Said: a line the whole file's read does not say.
            const std::vector<std::string> lines = Lines(outcome.mMessage);
            const bool saysMore = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return std::find(wholeSaid.begin(), wholeSaid.end(), line) == wholeSaid.end();
            });
            std::ostringstream trace;
            trace << file << " cut to " << size << " of " << content.size() << " bytes: "
                  << (outcome.mRead ? "read" : "refused") << ", error \"" << outcome.mError << "\", message \""
                  << outcome.mMessage << "\"";
            if (!outcome.mRead) {
                ++refused;
                EXPECT_EQ(0u, outcome.mError.rfind("File is corrupted: ", 0)) << trace.str();
                EXPECT_GT(outcome.mError.size(), std::string("File is corrupted: ").size()) << trace.str();
                // The same reason as a line of the message.
                const std::vector<std::string> said = Lines(outcome.mMessage);
                EXPECT_NE(said.end(), std::find(said.begin(), said.end(), outcome.mError.substr(19))) << trace.str();
                EXPECT_EQ(before, after) << "the scene changed: " << trace.str();
            } else if (saysMore) {
                ++said;
            } else {
                ++whole;
                const bool atLineEnd = !row.mBinary && size > 0 && (content[size - 1] == '\n' || content[size - 1] == '\r');
                EXPECT_TRUE(atLineEnd) << "read without a word: " << trace.str();
            }
        }
    }
    RecordProperty("refused", refused);
    RecordProperty("said", said);
    RecordProperty("whole", whole);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReaderCut, testing::ValuesIn(kCutRows),
                         [](const testing::TestParamInfo<CutRow>& info) { return std::string(info.param.mName); });

}  // namespace
}  // namespace zeqsdk_400
