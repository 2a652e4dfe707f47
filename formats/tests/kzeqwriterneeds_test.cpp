// What the motion writers need of a scene, and what each does without it: a writer answers true
// only for a file its own reader reads back, otherwise it refuses, saying what to select or set. A
// skeleton a reader made, every node selected, is written from its top joint and reads back with
// the same joints and motion, whatever the file names its joints.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/kzeqskeleton.h"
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

using namespace zeqmotiontest;

constexpr char kPrevious[] = "what the file held before the export\n";

// A scene with its own manager.
struct Scene {
    std::unique_ptr<KZeqSdkManager> mManager{KZeqSdkManager::CreateKZeqSdkManager()};
    KZeqScene* mScene = mManager->CreateKZeqScene();
    KZeqNode* Root() const { return mScene->GetRootNode(); }
    KZeqNode* Find(const char* name) const { return Root()->FindChild(name, true); }
    // Every node below the root selected, as SetSelected(true, true) on each of its children does.
    void SelectAll() const {
        for (int i = 0; i < Root()->GetChildCount(); ++i) Root()->GetChild(i)->SetSelected(true, true);
    }
};

// What the exporter answered and said.
struct Written {
    bool mOk = false;
    std::string mError;
    std::string mMessage;
};

Written Export(Scene& scene, int row, const std::string& path,
               const std::function<void(KStreamOptionsMotion&)>& adjust = nullptr) {
    ZeqRegisterFormats();
    KZeqExporter exporter(*scene.mManager);
    exporter.Initialize(path.c_str());
    exporter.SetFileFormat(row);
    KStreamOptions* options = exporter.GetExportOptions();
    Written written;
    if (!options) return written;
    if (adjust) adjust(*static_cast<KStreamOptionsMotion*>(options));
    written.mOk = exporter.Export(*scene.mScene, options);
    exporter.ReleaseExportOptions(options);
    written.mError = exporter.GetLastErrorString();
    KString message;
    exporter.GetMessage(message);
    written.mMessage = message.Buffer();
    return written;
}

struct NeedsRow {
    const char* mName;
    int mExport;
    int mImport;
    const char* mExtension;
    // With no node selected: null, written and read back, the message saying no node is
    // selected; else the refusal's words.
    const char* mUnselected;
    // With every node selected and no frame count: null, written and read back; else the
    // refusal's words.
    const char* mFrameless;
    bool mWritesFrames;  // what the message says of a take whose frames are not written
};
void PrintTo(const NeedsRow& row, std::ostream* os) { *os << row.mName; }

class MotionWriterNeeds : public testing::TestWithParam<NeedsRow> {
protected:
    MotionWriterNeeds() {
        ChainSpec spec;
        spec.mSelectTop = false;
        MakeAnimatedChain(*mScene.mManager, *mScene.mScene, spec);
    }
    // Exported over a file holding kPrevious: a refusal must leave it so, a file written must read back.
    void Check(const Written& written, const char* refusal, const char* said) {
        const NeedsRow& row = GetParam();
        if (refusal) {
            EXPECT_FALSE(written.mOk);
            EXPECT_NE(std::string::npos, written.mMessage.find(refusal)) << written.mMessage;
            EXPECT_EQ(kPrevious, ReadText(mPath));
            return;
        }
        ASSERT_TRUE(written.mOk) << written.mError << ": " << written.mMessage;
        if (said) {
            EXPECT_NE(std::string::npos, written.mMessage.find(said)) << written.mMessage;
        }
        Scene back;
        std::string error;
        EXPECT_TRUE(ImportMotion(*back.mManager, *back.mScene, row.mImport, mPath, nullptr, &error)) << error;
    }

    Scene mScene;
    MotionTempDir mDir;
    std::string mPath = mDir / (std::string("kept.") + GetParam().mExtension);
};

TEST_P(MotionWriterNeeds, NoNodeSelected) {
    WriteText(mPath, kPrevious);
    const Written written = Export(mScene, GetParam().mExport, mPath, [&](KStreamOptionsMotion& options) {
        SetRangeFromCurrentTake(*mScene.mScene, options, 30.0);
    });
    Check(written, GetParam().mUnselected, "selected: the file holds none; select the");
}

TEST_P(MotionWriterNeeds, NoFrameCount) {
    WriteText(mPath, kPrevious);
    mScene.SelectAll();
    const Written written = Export(mScene, GetParam().mExport, mPath);
    Check(written, GetParam().mFrameless,
          GetParam().mWritesFrames ? "No frame written of the take \"Take 001\": the options' frame count is 0" : nullptr);
    if (!GetParam().mWritesFrames) {
        EXPECT_EQ("", written.mMessage);
    }
}

// Neither a node selected nor a frame count: a format that keeps its nodes in its frames alone is
// refused, saying both what to select and what to set; the others as without a node selected.
TEST_P(MotionWriterNeeds, NoNodeSelectedNorFrameCount) {
    WriteText(mPath, kPrevious);
    const NeedsRow& row = GetParam();
    const Written written = Export(mScene, row.mExport, mPath);
    if (!row.mFrameless) {
        Check(written, row.mUnselected, "selected: the file holds none; select the");
        return;
    }
    Check(written, row.mFrameless, nullptr);
    EXPECT_NE(std::string::npos, written.mMessage.find("selected: select the")) << written.mMessage;
    EXPECT_NE(std::string::npos, written.mMessage.find("(KZeqNode::SetSelected)")) << written.mMessage;
}

constexpr char kTopJoint[] = "No node is selected on the way down from the scene's root node through nodes of one "
                             "child: select the skeleton's top joint (KZeqNode::SetSelected).";
constexpr char kFrameCount[] = "keep their nodes in their frames alone; set the frame count "
                               "(KStreamOptionsMotion::SetFrameCount).";

INSTANTIATE_TEST_SUITE_P(
    Rows, MotionWriterNeeds,
    testing::Values(
        NeedsRow{"BVH", KZeqExporter::eBIOVISION_BVH, KZeqImporter::eBIOVISION_BVH, "bvh", kTopJoint, nullptr, true},
        NeedsRow{"HTR", KZeqExporter::eMOTION_ANALYSIS_HTR, KZeqImporter::eMOTION_ANALYSIS_HTR, "htr", kTopJoint,
                 nullptr, true},
        NeedsRow{"ASF", KZeqExporter::eACCLAIM_ASF, KZeqImporter::eACCLAIM_ASF, "asf", kTopJoint, nullptr, false},
        NeedsRow{"TRC", KZeqExporter::eMOTION_ANALYSIS_TRC, KZeqImporter::eMOTION_ANALYSIS_TRC, "trc", nullptr,
                 nullptr, true},
        NeedsRow{"C3D", KZeqExporter::eVICON_C3D, KZeqImporter::eVICON_C3D, "c3d",
                 "No marker selected: select the markers to write (KZeqNode::SetSelected); C3D files hold one at least.",
                 nullptr, true},
        NeedsRow{"AOA", KZeqExporter::eADAPTIVE_OPTICS_AOA, KZeqImporter::eADAPTIVE_OPTICS_AOA, "aoa", nullptr,
                 kFrameCount, true},
        NeedsRow{"MCD", KZeqExporter::eSUPERFLUO_MCD, KZeqImporter::eSUPERFLUO_MCD, "mcd", nullptr, kFrameCount, true},
        NeedsRow{"VPM", KZeqExporter::ePUPPETEER_VPM, KZeqImporter::ePUPPETEER_VPM, "vpm",
                 "No node selected: select the nodes to write (KZeqNode::SetSelected); VPM files hold one at least.",
                 nullptr, true},
        NeedsRow{"MOV", KZeqExporter::eCORVANTIS_MOV, KZeqImporter::eCORVANTIS_MOV, "mov", nullptr, kFrameCount, true},
        NeedsRow{"BRD", KZeqExporter::eASCENSION_BRD, KZeqImporter::eASCENSION_BRD, "brd",
                 "No node selected: select the nodes to write (KZeqNode::SetSelected); BRD files hold one at least.",
                 kFrameCount, true}),
    [](const testing::TestParamInfo<NeedsRow>& info) { return std::string(info.param.mName); });

// ---- A skeleton a reader made, every node selected ---------------------------------------------

struct SkeletonRow {
    const char* mName;
    int mExport;
    int mImport;
    const char* mExtension;
    const char* mTop;  // how the file begins its top joint
};
void PrintTo(const SkeletonRow& row, std::ostream* os) { *os << row.mName; }

class WholeReadSkeleton : public testing::TestWithParam<SkeletonRow> {};

// The BVH walk read, every node below the root selected, written with its frames: the file begins
// at the hips (not at the node the reader hung them below) and reads back with the walk's joints
// where they were at every frame.
TEST_P(WholeReadSkeleton, TheWalkReadsBackWithItsJointsAndFrames) {
    ZEQ_MOTION_REQUIRE_TESTDATA(dir, "bvh");
    const SkeletonRow& row = GetParam();
    Scene walk, back;
    double rate = 0.0;
    int frames = 0;
    std::string error;
    ASSERT_TRUE(ImportMotion(*walk.mManager, *walk.mScene, KZeqImporter::eBIOVISION_BVH, dir + "/cmu_12_01_walk.bvh",
                             [&](KStreamOptionsMotion& options) {
                                 rate = options.GetFrameRate();
                                 frames = options.GetFrameCount();
                             },
                             &error))
        << error;
    walk.SelectAll();
    MotionTempDir out;
    const std::string path = out / (std::string("walk.") + row.mExtension);
    const Written written = Export(walk, row.mExport, path, [&](KStreamOptionsMotion& options) {
        options.SetTimeMode(KTime::eModeDefault, rate);
        options.SetFrameCount(frames);
    });
    ASSERT_TRUE(written.mOk) << written.mError << ": " << written.mMessage;
    EXPECT_NE(std::string::npos, ReadText(path).find(row.mTop));
    ASSERT_TRUE(ImportMotion(*back.mManager, *back.mScene, row.mImport, path, nullptr, &error)) << error;
    KTime period;
    period.SetSecondDouble(1.0 / rate);
    const std::vector<KTime> times = FrameTimes(KTime(), period, frames);
    EXPECT_TRUE(CompareMotion(SampleMotion(walk.Find("Hips"), times), SampleMotion(back.Find("Hips"), times), 0.01));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WholeReadSkeleton,
    testing::Values(SkeletonRow{"BVH", KZeqExporter::eBIOVISION_BVH, KZeqImporter::eBIOVISION_BVH, "bvh",
                                "HIERARCHY\nROOT Hips\n"},
                    SkeletonRow{"HTR", KZeqExporter::eMOTION_ANALYSIS_HTR, KZeqImporter::eMOTION_ANALYSIS_HTR, "htr",
                                "[SegmentNames&Hierarchy]\nHips\tGLOBAL\n"}),
    [](const testing::TestParamInfo<SkeletonRow>& info) { return std::string(info.param.mName); });

// A joint named as the reader names the node it hangs a file's joints below reads back: that node
// takes the first free name after it, and the file's joints keep theirs, read after read.
TEST(ReferenceNamedJoint, ReadsBackUnderANodeOfAnotherName) {
    MotionTempDir dir;
    const std::string first = dir / "first.bvh", again = dir / "again.bvh";
    WriteText(first,
              "HIERARCHY\nROOT BVH:reference\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation "
              "Xrotation Yrotation\n  End Site\n  {\n    OFFSET 0 1 0\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.5\n"
              "1 2 3 0 0 0\n4 5 6 0 0 90\n");
    for (const std::string& path : {first, again}) {
        SCOPED_TRACE(path);
        Scene scene;
        std::string error;
        ASSERT_TRUE(ImportMotion(*scene.mManager, *scene.mScene, KZeqImporter::eBIOVISION_BVH, path, nullptr, &error))
            << error;
        KZeqNode* reference = scene.Root()->GetChild(0);
        ASSERT_STREQ("Model::BVH:reference1", reference->GetName());
        EXPECT_STREQ("Model::BVH:reference1", reference->GetInitialName());
        ASSERT_EQ(1, reference->GetChildCount());
        EXPECT_STREQ("Model::BVH:reference", reference->GetChild(0)->GetName());
        scene.SelectAll();
        const Written written = Export(scene, KZeqExporter::eBIOVISION_BVH, again, [](KStreamOptionsMotion& options) {
            options.SetTimeMode(KTime::eModeDefault, 2.0);
            options.SetFrameCount(2);
        });
        ASSERT_TRUE(written.mOk) << written.mMessage;
        EXPECT_NE(std::string::npos, ReadText(again).find("ROOT BVH:reference\n")) << ReadText(again);
    }
    // An HTR segment so named, written from a scene made by hand.
    Scene scene, back;
    KZeqNode* parent = scene.Root();
    for (const char* name : {"HTR:reference", "Hips"}) {
        KZeqNode* node = scene.mManager->CreateKZeqNode(name);
        KZeqSkeleton* skeleton = scene.mManager->CreateKZeqSkeleton();
        skeleton->SetSkeletonType(KZeqSkeleton::eLIMB_NODE);
        node->SetNodeAttribute(skeleton);
        node->SetDefaultT(KZeqVector4(0.0, 3.0, 0.0, 0.0));
        parent->AddChild(node);
        parent = node;
    }
    scene.SelectAll();
    const std::string htr = dir / "named.htr";
    ASSERT_TRUE(Export(scene, KZeqExporter::eMOTION_ANALYSIS_HTR, htr).mOk);
    std::string error;
    ASSERT_TRUE(ImportMotion(*back.mManager, *back.mScene, KZeqImporter::eMOTION_ANALYSIS_HTR, htr, nullptr, &error))
        << error;
    EXPECT_STREQ("Model::HTR:reference1", back.Root()->GetChild(0)->GetName());
    ASSERT_NE(nullptr, back.Find("Model::HTR:reference"));
    EXPECT_EQ(back.Root()->GetChild(0), back.Find("Model::HTR:reference")->GetParent());
}

// An Acclaim bone named as the ASF reader names its node reads back, its motion read from the AMC
// file over the skeleton the ASF read left in the options or over the one the ASF write left: the
// skeleton hangs below a node named apart from the bone, and (read) moves as the joints did.
TEST(ReferenceNamedJoint, AnAcclaimBoneSoNamedTakesItsMotion) {
    ZeqRegisterFormats();
    Scene scene;
    ChainSpec spec;
    const Chain chain = MakeAnimatedChain(*scene.mManager, *scene.mScene, spec);
    chain.mNodes[2]->SetName("ASF:reference");
    scene.SelectAll();
    MotionTempDir dir;
    const std::string asf = dir / "named.asf", amc = dir / "named.amc";
    KZeqExporter exporter(*scene.mManager);
    exporter.Initialize(asf.c_str());
    exporter.SetFileFormat(KZeqExporter::eACCLAIM_ASF);
    auto* written = static_cast<KStreamOptionsMotion*>(exporter.GetExportOptions());
    SetRangeFromCurrentTake(*scene.mScene, *written, spec.mRate);
    ASSERT_TRUE(exporter.Export(*scene.mScene, written));
    KZeqExporter motion(*scene.mManager);
    motion.Initialize(amc.c_str());
    motion.SetFileFormat(KZeqExporter::eACCLAIM_AMC);
    ASSERT_TRUE(motion.Export(*scene.mScene, written));
    const std::vector<KTime> times = chain.Times();
    for (const bool readAsf : {true, false}) {
        SCOPED_TRACE(readAsf ? "over the skeleton read" : "over the skeleton written");
        Scene back;
        KStreamOptionsMotion* options = written;
        written->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOn);
        KZeqImporter skeleton(*back.mManager);
        if (readAsf) {
            skeleton.SetFileFormat(KZeqImporter::eACCLAIM_ASF);
            skeleton.Initialize(asf.c_str());
            options = static_cast<KStreamOptionsMotion*>(skeleton.GetImportOptions());
            ASSERT_TRUE(options && skeleton.Import(*back.mScene, options)) << skeleton.GetLastErrorString();
            options->SetTimeMode(KTime::eModeDefault, spec.mRate);
            options->SetFrameCount(spec.mFrames);
        }
        KZeqImporter importer(*back.mManager);
        importer.SetFileFormat(KZeqImporter::eACCLAIM_AMC);
        importer.Initialize(amc.c_str());
        ASSERT_TRUE(importer.Import(*back.mScene, options)) << importer.GetLastErrorString();
        if (readAsf) skeleton.ReleaseImportOptions(options);
        ASSERT_EQ(1, back.Root()->GetChildCount());
        EXPECT_STREQ("Model::ASF:reference1", back.Root()->GetChild(0)->GetName());
        KZeqNode* bone = back.Find("ASF:reference");
        ASSERT_NE(nullptr, bone);
        ASSERT_EQ(1, bone->GetChildCount());
        // A skeleton an ASF write left holds no offsets a read would place bones by: only the
        // skeleton read is compared.
        if (!readAsf) continue;
        for (KTime time : times) {
            const KZeqVector4 expected = chain.mNodes[3]->EvaluateGlobalTransform(time).GetT();
            const KZeqVector4 actual = bone->GetChild(0)->EvaluateGlobalTransform(time).GetT();
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected[c], actual[c], 0.01);
        }
    }
    exporter.ReleaseExportOptions(written);
}

// Only a node named as a reader's and carrying nothing is passed over: a group of the user's own,
// or one so named that moves what hangs below it, is the file's top joint as selected.
TEST(SkeletonTop, OnlyAReadersEmptyNodeIsPassedOver) {
    const struct {
        const char* mGroup;
        double mLift;
        const char* mTop;
    } cases[] = {{"X:reference", 0.0, "ROOT Joint0\n"},
                 {"X:reference2", 0.0, "ROOT Joint0\n"},
                 {"Group", 0.0, "ROOT Group\n"},
                 {"X:referenced", 0.0, "ROOT X:referenced\n"},
                 {"X:reference", 5.0, "ROOT X:reference\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mGroup) + " lifted " + std::to_string(c.mLift));
        Scene scene;
        MakeAnimatedChain(*scene.mManager, *scene.mScene, ChainSpec());
        KZeqNode* top = scene.Root()->GetChild(0);
        KZeqNode* group = scene.mManager->CreateKZeqNode(c.mGroup);
        group->SetDefaultT(KZeqVector4(0.0, c.mLift, 0.0, 0.0));
        scene.Root()->AddChild(group);
        group->AddChild(top);
        scene.SelectAll();
        MotionTempDir dir;
        const std::string path = dir / "top.bvh";
        ASSERT_TRUE(Export(scene, KZeqExporter::eBIOVISION_BVH, path).mOk);
        EXPECT_NE(std::string::npos, ReadText(path).find(c.mTop)) << ReadText(path);
    }
}

}  // namespace
}  // namespace zeqsdk_400
