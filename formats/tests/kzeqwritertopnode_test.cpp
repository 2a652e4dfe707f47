// Every motion writer keeps the motion of the top node it writes from, with its default options: a
// lone marker keyed from 0 to 90 cm over 10 frames, and a skeleton with its top joint selected (the
// usual selection) or every joint, read back by the format's own reader where the scene puts them
// at every frame. Where they should be comes from the keyed values alone, composed as plain
// matrices (the motion kit's reference evaluator), not from the SDK's evaluation.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/kzeqmarker.h"
#include "fcurve/kfcurve.h"
#include "formats/kzeqformats.h"
#include "formats/motion/testkit/zeqmotiontestkit.h"
#include "io/kstreamoptionsmotion.h"
#include "io/kzeqexporter.h"
#include "io/kzeqimporter.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {
namespace {

using namespace zeqmotiontest;

struct MotionRow {
    const char* mName;
    int mExport;
    int mImport;
    const char* mExtension;
    // The file holds the skeleton below the node it starts at (else only the selected nodes).
    bool mSkeleton;
};
void PrintTo(const MotionRow& row, std::ostream* os) { *os << row.mName; }

const MotionRow kMotionRows[] = {
    {"BVH", KZeqExporter::eBIOVISION_BVH, KZeqImporter::eBIOVISION_BVH, "bvh", true},
    {"HTR", KZeqExporter::eMOTION_ANALYSIS_HTR, KZeqImporter::eMOTION_ANALYSIS_HTR, "htr", true},
    {"TRC", KZeqExporter::eMOTION_ANALYSIS_TRC, KZeqImporter::eMOTION_ANALYSIS_TRC, "trc", false},
    // The ASF file's skeleton, then the AMC file's motion over it.
    {"AMC", KZeqExporter::eACCLAIM_AMC, KZeqImporter::eACCLAIM_AMC, "amc", true},
    {"C3D", KZeqExporter::eVICON_C3D, KZeqImporter::eVICON_C3D, "c3d", false},
    {"AOA", KZeqExporter::eADAPTIVE_OPTICS_AOA, KZeqImporter::eADAPTIVE_OPTICS_AOA, "aoa", false},
    {"MCD", KZeqExporter::eSUPERFLUO_MCD, KZeqImporter::eSUPERFLUO_MCD, "mcd", false},
    {"VPM", KZeqExporter::ePUPPETEER_VPM, KZeqImporter::ePUPPETEER_VPM, "vpm", false},
    {"MOV", KZeqExporter::eCORVANTIS_MOV, KZeqImporter::eCORVANTIS_MOV, "mov", false},
    {"BRD", KZeqExporter::eASCENSION_BRD, KZeqImporter::eASCENSION_BRD, "brd", false},
};

constexpr double kRate = 30.0;
// Of a centimetre: the text formats write six significant digits, C3D single floats.
constexpr double kTolerance = 0.01;

struct Scene {
    std::unique_ptr<KZeqSdkManager> mManager{KZeqSdkManager::CreateKZeqSdkManager()};
    KZeqScene* mScene = mManager->CreateKZeqScene();
};

// A node the file was to hold, and where it should be at each frame.
struct Expected {
    std::string mName;
    std::vector<Vec3> mPositions;
};

class TopNodeMotion : public testing::TestWithParam<MotionRow> {
protected:
    void SetUp() override { ZeqRegisterFormats(); }

    // Writes the scene through the row with its default options but the frames (from 0 at 30 per
    // second), and reads the file back into mBack; the AMC row over the ASF file of the same
    // options, written and read first.
    void WriteAndReadBack(Scene& scene, int frames) {
        const MotionRow& row = GetParam();
        const bool amc = row.mExport == KZeqExporter::eACCLAIM_AMC;
        const std::string path = mDir / (std::string("top.") + row.mExtension), asf = mDir / "top.asf";
        KZeqExporter exporter(*scene.mManager);
        exporter.SetFileFormat(amc ? KZeqExporter::eACCLAIM_ASF : row.mExport);
        std::unique_ptr<KStreamOptions, void (*)(KStreamOptions*)> options(exporter.GetExportOptions(),
                                                                           [](KStreamOptions* o) { o->Destroy(); });
        ASSERT_NE(nullptr, options);
        auto& motion = static_cast<KStreamOptionsMotion&>(*options);
        motion.SetTimeMode(KTime::eModeDefault, kRate);
        motion.SetFrameCount(frames);
        const auto Write = [&](int format, const std::string& file) {
            KZeqExporter writer(*scene.mManager);
            writer.SetFileFormat(format);
            writer.Initialize(file.c_str());
            const bool written = writer.Export(*scene.mScene, options.get());
            KString message;
            writer.GetMessage(message);
            mMessage += message.Buffer();
            return written;
        };
        if (amc) {
            ASSERT_TRUE(Write(KZeqExporter::eACCLAIM_ASF, asf)) << mMessage;
        }
        ASSERT_TRUE(Write(row.mExport, path)) << mMessage;

        std::string error;
        KStreamOptionsMotion* skeleton = nullptr;
        std::unique_ptr<KZeqImporter> asfReader;
        if (amc) {
            asfReader = std::make_unique<KZeqImporter>(*mBack.mManager);
            asfReader->SetFileFormat(KZeqImporter::eACCLAIM_ASF);
            asfReader->Initialize(asf.c_str());
            skeleton = static_cast<KStreamOptionsMotion*>(asfReader->GetImportOptions());
            ASSERT_NE(nullptr, skeleton);
            ASSERT_TRUE(asfReader->Import(*mBack.mScene, skeleton));
            skeleton->SetTimeMode(KTime::eModeDefault, kRate);
            skeleton->SetFrameCount(frames);
            KZeqImporter reader(*mBack.mManager);
            reader.SetFileFormat(row.mImport);
            reader.Initialize(path.c_str());
            const bool read = reader.Import(*mBack.mScene, skeleton);
            asfReader->ReleaseImportOptions(skeleton);
            ASSERT_TRUE(read) << reader.GetLastErrorString();
            return;
        }
        ASSERT_TRUE(ImportMotion(*mBack.mManager, *mBack.mScene, row.mImport, path, nullptr, &error)) << error;
    }

    // The node of the read scene that holds what was written of expected: the one of its name, or
    // where the format keeps no names (or calls the top joint otherwise) the one at its positions.
    KZeqNode* Find(const Expected& expected) {
        std::vector<KZeqNode*> pending{mBack.mScene->GetRootNode()}, placed;
        while (!pending.empty()) {
            KZeqNode* node = pending.back();
            pending.pop_back();
            for (int i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
            if (expected.mName == node->GetNameWithoutNameSpacePrefix().Buffer()) return node;
            if (At(node, expected) == expected.mPositions.size()) placed.push_back(node);
        }
        return placed.size() == 1 ? placed.front() : nullptr;
    }
    // The frames at which node is where expected should be.
    static std::size_t At(KZeqNode* node, const Expected& expected) {
        std::size_t frames = 0;
        for (std::size_t f = 0; f < expected.mPositions.size(); ++f)
            if (Distance(node->EvaluateGlobalTransform(Frame(f)).GetT(), expected.mPositions[f]) < kTolerance) ++frames;
        return frames;
    }
    static KTime Frame(std::size_t f) {
        KTime period;
        period.SetSecondDouble(1.0 / kRate);
        return period * static_cast<int>(f);
    }
    static double Distance(const KZeqVector4& at, const Vec3& expected) {
        return std::sqrt(std::pow(at[0] - expected[0], 2) + std::pow(at[1] - expected[1], 2) +
                         std::pow(at[2] - expected[2], 2));
    }

    // Each node read back where it should be at every frame.
    void ExpectReadBack(const std::vector<Expected>& nodes) {
        for (const Expected& expected : nodes) {
            SCOPED_TRACE(expected.mName);
            KZeqNode* read = Find(expected);
            ASSERT_NE(nullptr, read) << "no node of its name, nor one alone where the scene puts it at every frame; "
                                        "the export said: "
                                     << mMessage;
            for (std::size_t f = 0; f < expected.mPositions.size(); ++f) {
                const KZeqVector4 at = read->EvaluateGlobalTransform(Frame(f)).GetT();
                EXPECT_LT(Distance(at, expected.mPositions[f]), kTolerance)
                    << "frame " << f << ": read at " << at[0] << " " << at[1] << " " << at[2] << ", put at "
                    << expected.mPositions[f][0] << " " << expected.mPositions[f][1] << " "
                    << expected.mPositions[f][2];
            }
        }
    }

    Scene mBack;
    MotionTempDir mDir;
    std::string mMessage;
};

// One marker below the root, keyed along X from 0 to 90 cm over 10 frames.
TEST_P(TopNodeMotion, ALoneMarkerKeepsItsPositions) {
    Scene scene;
    KZeqNode* marker = scene.mManager->CreateKZeqNode("Marker");
    marker->SetNodeAttribute(scene.mManager->CreateKZeqMarker());
    scene.mScene->GetRootNode()->AddChild(marker);
    marker->CreateTakeNode("Take 001");
    marker->SetCurrentTakeNode("Take 001");
    KFCurve* x = marker->GetCurrentTakeNode()->GetTranslationX();
    ASSERT_NE(nullptr, x);
    Expected expected{"Marker", {}};
    KTime period;
    period.SetSecondDouble(1.0 / kRate);
    for (int f = 0; f < 10; ++f) {
        x->KeyAppendFast(period * f, static_cast<float>(10.0 * f));
        expected.mPositions.push_back({10.0 * f, 0.0, 0.0});
    }
    x->KeyModifyEnd(10);
    scene.mScene->SetCurrentTake("Take 001");
    marker->SetSelected(true);

    WriteAndReadBack(scene, 10);
    if (HasFatalFailure()) return;
    ExpectReadBack({expected});
}

// The chain of the motion kit below the root: its top joint travels and turns, the joints below
// turn. With the top alone selected the marker and node formats write the top alone.
class TopJointMotion : public TopNodeMotion {
protected:
    void Check(bool everyJoint) {
        ChainSpec spec;
        spec.mFrames = 10;
        Scene scene;
        const Chain chain = MakeAnimatedChain(*scene.mManager, *scene.mScene, spec);
        chain.Top()->SetSelected(true, everyJoint);

        WriteAndReadBack(scene, spec.mFrames);
        if (HasFatalFailure()) return;
        const RefSkeleton reference = ChainReference(spec);
        const std::size_t written = everyJoint || GetParam().mSkeleton ? reference.mJoints.size() : 1;
        std::vector<Expected> nodes(written);
        for (std::size_t n = 0; n < written; ++n) nodes[n].mName = reference.mJoints[n].mName;
        for (int f = 0; f < spec.mFrames; ++f) {
            const std::vector<Vec3> world = RefWorldPositions(reference, ChainRow(spec, f));
            for (std::size_t n = 0; n < written; ++n) nodes[n].mPositions.push_back(world[n]);
        }
        ExpectReadBack(nodes);
    }
};

TEST_P(TopJointMotion, TheTopJointSelected) { Check(false); }
TEST_P(TopJointMotion, EveryJointSelected) { Check(true); }

std::string RowName(const testing::TestParamInfo<MotionRow>& info) { return info.param.mName; }
INSTANTIATE_TEST_SUITE_P(Rows, TopNodeMotion, testing::ValuesIn(kMotionRows), RowName);
INSTANTIATE_TEST_SUITE_P(Rows, TopJointMotion, testing::ValuesIn(kMotionRows), RowName);

}  // namespace
}  // namespace zeqsdk_400
