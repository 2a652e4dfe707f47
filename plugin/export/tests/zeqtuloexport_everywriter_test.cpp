// Every writer of the exporter's table fed every scene the main job and the sample files give: the
// stand-in's rich scene as the plug-in exports it (namespaces, skin, NURBS, cameras, lights), the
// SDK round trip's whole scene, the BVH walk and the C3D sample, each as read, with every node selected, with every node selected and
// the take's first frames, and with one joint selected and those frames. A writer that answers true
// wrote a file the SDK's reader of the format reads back and, for DXF, 3DS and OBJ, the peer too
// (ezdxf, lib3ds, tinyobjloader, where installed); a refusal says what to select or set.
#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "content/kzeqtexture.h"
#include "fcurve/kfcurve.h"
#include "formats/geometry/dxf/tests/dxfpeer.h"
#include "formats/kzeqformats.h"
#include "formats/motion/testkit/zeqmotiontestkit.h"
#include "io/kstreamoptionsmotion.h"
#include "io/kzeqexporter.h"
#include "scene/kzeqentity.h"
#include "scene/kzeqtakeinfo.h"
#include "scene/kzeqtakenode.h"
#include "tools/zeqgeometryscene.h"
#include "tools/zeqscenecompare.h"
#include "zeqtuloexport_test_support.h"

#ifdef ZEQ_HAVE_LIB3DS
#include "formats/geometry/3ds/toolkit/tests/lib3ds/lib3dsharness.h"
#endif
#ifdef ZEQ_HAVE_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif

using namespace zeqsdk_400;

namespace {

struct Row {
    const char* mName;
    int mExport;
    int mImport;
    const char* mExtension;
    // Whether what is selected and the frame count change what it writes: the motion writers';
    // the others write the whole scene, as read.
    bool mPicks = false;
};

// In the order written: the Zeq rows first, so that the other rows write from scenes those read.
const Row kRows[] = {
    {"ZEQ", KZeqExporter::eZEQ_BINARY, KZeqImporter::eZEQ_BINARY, "zeq"},
    {"ZEQAscii", KZeqExporter::eZEQ_ASCII, KZeqImporter::eZEQ_ASCII, "zeq"},
    {"ZEQEncrypted", KZeqExporter::eZEQ_ENCRYPTED, KZeqImporter::eZEQ_ENCRYPTED, "zeq"},
    {"ZEQ5", KZeqExporter::eZEQ_5_BINARY, KZeqImporter::eZEQ_BINARY, "zeq"},
    {"ZEQ5Ascii", KZeqExporter::eZEQ_5_ASCII, KZeqImporter::eZEQ_ASCII, "zeq"},
    {"BVH", KZeqExporter::eBIOVISION_BVH, KZeqImporter::eBIOVISION_BVH, "bvh", true},
    {"HTR", KZeqExporter::eMOTION_ANALYSIS_HTR, KZeqImporter::eMOTION_ANALYSIS_HTR, "htr", true},
    {"TRC", KZeqExporter::eMOTION_ANALYSIS_TRC, KZeqImporter::eMOTION_ANALYSIS_TRC, "trc", true},
    {"ASF", KZeqExporter::eACCLAIM_ASF, KZeqImporter::eACCLAIM_ASF, "asf", true},
    {"AMC", KZeqExporter::eACCLAIM_AMC, KZeqImporter::eACCLAIM_AMC, "amc", true},
    {"C3D", KZeqExporter::eVICON_C3D, KZeqImporter::eVICON_C3D, "c3d", true},
    {"AOA", KZeqExporter::eADAPTIVE_OPTICS_AOA, KZeqImporter::eADAPTIVE_OPTICS_AOA, "aoa", true},
    {"MCD", KZeqExporter::eSUPERFLUO_MCD, KZeqImporter::eSUPERFLUO_MCD, "mcd", true},
    {"VPM", KZeqExporter::ePUPPETEER_VPM, KZeqImporter::ePUPPETEER_VPM, "vpm", true},
    {"MOV", KZeqExporter::eCORVANTIS_MOV, KZeqImporter::eCORVANTIS_MOV, "mov", true},
    {"BRD", KZeqExporter::eASCENSION_BRD, KZeqImporter::eASCENSION_BRD, "brd", true},
    {"DXF", KZeqExporter::eAUTOCAD_DXF, KZeqImporter::eAUTOCAD_DXF, "dxf"},
    {"OBJ", KZeqExporter::eVONEX_OBJ, KZeqImporter::eVONEX_OBJ, "obj"},
    {"3DS", KZeqExporter::e3D_STUDIO_3DS, KZeqImporter::e3D_STUDIO_3DS, "3ds"},
};

enum class Pick { kAsRead, kEveryNode, kEveryNodeWithFrames, kOneJointWithFrames };
const char* const kPickNames[] = {"as read", "every node selected", "every node selected, the take's frames",
                                  "one joint selected, the take's frames"};

// The first joint depth first: a skeleton node; on a scene without, a marker; else the first node.
KZeqNode* FirstJoint(KZeqNode* root) {
    KZeqNode* marker = nullptr;
    std::vector<KZeqNode*> pending{root};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        if (node->GetSkeleton()) return node;
        if (!marker && node->GetMarker()) marker = node;
        for (int i = node->GetChildCount(); i-- > 0;) pending.push_back(node->GetChild(i));
    }
    return marker ? marker : root->GetChild(0);
}

// Whether a refusal says what to select, set or rename.
bool SaysWhatToDo(const std::string& said) {
    for (const char* what : {"(KZeqNode::SetSelected)", "(KStreamOptionsMotion::SetFrameCount)", "(KZeqNode::SetName)",
                             "(KFCurveKey::SetValue)", "(KStreamOptionsMotion::SetTimeMode)",
                             "an AMC file is written after its ASF file"})
        if (said.find(what) != std::string::npos) return true;
    return false;
}

// What no export may change in a scene, as text: its current take, then depth first each node's
// name, parent, current take, attribute and polygons, then the materials' and textures' names and
// current takes.
std::string Held(KZeqScene& scene) {
    std::ostringstream out;
    out << "current take " << scene.GetCurrentTakeName() << "\n";
    const auto Take = [](KZeqTakeNodeContainer& object) {
        const char* name = object.GetCurrentTakeNodeName();
        return std::string(name ? name : "(none)");
    };
    std::vector<KZeqNode*> pending{scene.GetRootNode()};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        out << node->GetName() << " under " << (node->GetParent() ? node->GetParent()->GetName() : "-") << " on "
            << Take(*node);
        if (KZeqNodeAttribute* attribute = node->GetNodeAttribute()) out << ", kind " << attribute->GetAttributeType();
        if (KZeqMesh* mesh = node->GetMesh()) {
            int corners = 0;
            for (int p = 0; p < mesh->GetPolygonCount(); ++p) corners += mesh->GetPolygonSize(p);
            out << ", " << mesh->GetPolygonCount() << " polygons of " << corners << " corners";
        }
        out << "\n";
        for (int i = node->GetChildCount(); i-- > 0;) pending.push_back(node->GetChild(i));
    }
    KZeqEntity& entity = *scene.GetEntity();
    for (int i = 0; i < entity.GetMaterialCount(); ++i)
        out << "material " << entity.GetMaterial(i)->GetName() << " on " << Take(*entity.GetMaterial(i)) << "\n";
    for (int i = 0; i < entity.GetTextureCount(); ++i)
        out << "texture " << entity.GetTexture(i)->GetName() << " on " << Take(*entity.GetTexture(i)) << "\n";
    return out.str();
}

class EveryWriter : public ExportTest {
protected:
    // Reads the Zeq file source into a scene and gives it a take "Extra" after its own, the scene on
    // its current take but one node on its default take, every node selected; then writes it
    // through every row in turn, the motion rows the take's first frames. After each the scene holds
    // what it held, and a Zeq export of it reads back as the one made before the row did.
    void WriteEveryRowLeavingTheScene(const std::string& source) {
        ZeqRegisterFormats();
        auto read = ReadWith(source, -1);
        ASSERT_TRUE(read->ok) << source;
        KZeqScene& scene = *read->scene;
        const std::string current = scene.GetCurrentTakeName();
        ASSERT_TRUE(scene.CreateTake("Extra"));
        KZeqTakeInfo extra;
        extra.mName = "Extra";
        KTime second;
        second.SetSecondDouble(1.0);
        extra.mLocalTimeSpan.Set(KTime(), second);
        extra.mReferenceTimeSpan.Set(KTime(), second);
        ASSERT_TRUE(scene.SetTakeInfo(extra));
        scene.SetCurrentTake(current.c_str());
        // The first node on the scene's take goes to its default take.
        KZeqNode* root = scene.GetRootNode();
        std::vector<KZeqNode*> pending{root};
        while (!pending.empty() && (pending.back() == root || pending.back()->GetCurrentTakeNodeIndex() == 0)) {
            KZeqNode* node = pending.back();
            pending.pop_back();
            for (int i = node->GetChildCount(); i-- > 0;) pending.push_back(node->GetChild(i));
        }
        ASSERT_FALSE(pending.empty()) << "no node on the take " << current;
        pending.back()->SetCurrentTakeNode(0);
        for (int i = 0; i < root->GetChildCount(); ++i) root->GetChild(i)->SetSelected(true, true);
        const std::string held = Held(scene);
        const auto WriteZeq = [&](const std::string& path) {
            KZeqExporter exporter(*read->manager);
            return exporter.Initialize(path.c_str()) && exporter.Export(scene);
        };
        KStreamOptions* skeleton = nullptr;
        for (const Row& each : kRows) {
            SCOPED_TRACE(each.mName);
            const std::string before = File(std::string("before-") + each.mName + ".zeq");
            const std::string after = File(std::string("after-") + each.mName + ".zeq");
            ASSERT_TRUE(WriteZeq(before));
            KZeqExporter exporter(*read->manager);
            exporter.SetFileFormat(each.mExport);
            exporter.Initialize(File(std::string("kept-") + each.mName + "." + each.mExtension).c_str());
            KStreamOptions* options =
                each.mExport == KZeqExporter::eACCLAIM_AMC && skeleton ? skeleton : exporter.GetExportOptions();
            ASSERT_NE(nullptr, options);
            if (options->Is(KStreamOptionsMotion::ClassId)) {
                auto* motion = static_cast<KStreamOptionsMotion*>(options);
                zeqmotiontest::SetRangeFromCurrentTake(scene, *motion, 30.0);
                motion->SetFrameCount(std::min(motion->GetFrameCount(), 10));
            }
            const bool written = exporter.Export(scene, options);
            KString message;
            exporter.GetMessage(message);
            // A skeleton row refuses a scene of many top nodes, saying what to select or set.
            const std::string said = message.Buffer();
            if (!written) {
                EXPECT_TRUE(SaysWhatToDo(said)) << exporter.GetLastErrorString() << ": " << said;
            }
            if (each.mExport == KZeqExporter::eACCLAIM_ASF && written)
                skeleton = options;
            else if (options != skeleton)
                exporter.ReleaseExportOptions(options);
            if (each.mExport == KZeqExporter::eACCLAIM_AMC && skeleton) {
                skeleton->Destroy();
                skeleton = nullptr;
            }
            EXPECT_EQ(held, Held(scene)) << "the export changed the scene";
            ASSERT_TRUE(WriteZeq(after));
            auto first = ReadWith(before, -1), second = ReadWith(after, -1);
            ASSERT_TRUE(first->ok && second->ok);
            EXPECT_EQ("", zeqcompare::CompareScenes(*first->scene, *second->scene).Report());
        }
        if (skeleton) skeleton->Destroy();
    }


    // Reads source (through the row, -1 for a Zeq file) into a fresh scene, picks, and writes it
    // through every row, checking each file or refusal.
    void WriteEveryRow(const std::string& source, int row, Pick pick) {
        ZeqRegisterFormats();
        auto read = ReadWith(source, row);
        ASSERT_TRUE(read->ok) << source;
        WriteEveryRow(*read, pick);
    }
    // The same for a scene the test made.
    void WriteEveryRow(ReadBack& made, Pick pick) {
        SCOPED_TRACE(kPickNames[static_cast<int>(pick)]);
        ZeqRegisterFormats();
        ReadBack* read = &made;
        KZeqNode* root = read->scene->GetRootNode();
        if (pick == Pick::kEveryNode || pick == Pick::kEveryNodeWithFrames)
            for (int i = 0; i < root->GetChildCount(); ++i) root->GetChild(i)->SetSelected(true, true);
        if (pick == Pick::kOneJointWithFrames) {
            KZeqNode* joint = FirstJoint(root);
            ASSERT_NE(nullptr, joint);
            root->SetSelected(false, true);
            joint->SetSelected(true);
        }
        const bool frames = pick == Pick::kEveryNodeWithFrames || pick == Pick::kOneJointWithFrames;
        ++mWrites;
        // The AMC writer writes over the skeleton the ASF writer leaves in the options.
        KStreamOptions* skeleton = nullptr;
        for (const Row& each : kRows) {
            if (pick != Pick::kAsRead && !each.mPicks) continue;
            SCOPED_TRACE(each.mName);
            // Named for the scene too: a refusal leaves what an earlier scene's write made.
            const std::string path = File(std::to_string(mWrites) + "-" + std::to_string(static_cast<int>(pick)) +
                                          "-" + each.mName + "." + each.mExtension);
            KZeqExporter exporter(*read->manager);
            exporter.SetFileFormat(each.mExport);
            exporter.Initialize(path.c_str());
            KStreamOptions* options = each.mExport == KZeqExporter::eACCLAIM_AMC && skeleton
                                          ? skeleton
                                          : exporter.GetExportOptions();
            ASSERT_NE(nullptr, options);
            if (frames && options->Is(KStreamOptionsMotion::ClassId)) {
                auto* motion = static_cast<KStreamOptionsMotion*>(options);
                zeqmotiontest::SetRangeFromCurrentTake(*read->scene, *motion, 30.0);
                // Its first frames: what reads back of them reads back of the rest.
                motion->SetFrameCount(std::min(motion->GetFrameCount(), 10));
            }
            const bool written = exporter.Export(*read->scene, options);
            KString message;
            exporter.GetMessage(message);
            if (written) {
                ExpectReadBack(each, path, each.mExport == KZeqExporter::eACCLAIM_AMC ? mAsfPath : "");
                if (each.mExport == KZeqExporter::eACCLAIM_ASF) mAsfPath = path;
            } else {
                // Nothing made, and what is missing said: what to select or set.
                EXPECT_FALSE(std::ifstream(path).good());
                const std::string said = message.Buffer();
                EXPECT_TRUE(SaysWhatToDo(said)) << exporter.GetLastErrorString() << ": " << said;
            }
            if (each.mExport == KZeqExporter::eACCLAIM_ASF && written) {
                skeleton = options;
            } else if (options != skeleton) {
                exporter.ReleaseExportOptions(options);
            }
            if (each.mExport == KZeqExporter::eACCLAIM_AMC) {
                if (skeleton) skeleton->Destroy();
                skeleton = nullptr;
                mAsfPath.clear();
            }
        }
    }

    // The file read through the row into a scene of its own; the skeleton of asf first for AMC.
    std::unique_ptr<ReadBack> ReadWith(const std::string& path, int row, const std::string& asf = "") {
        auto back = std::make_unique<ReadBack>();
        back->scene = back->manager->CreateKZeqScene();
        KZeqImporter importer(*back->manager);
        if (row < 0) {
            back->ok = importer.Initialize(path.c_str()) && importer.Import(*back->scene);
            return back;
        }
        KStreamOptions* options = nullptr;
        KZeqImporter skeleton(*back->manager);
        if (!asf.empty()) {
            skeleton.SetFileFormat(KZeqImporter::eACCLAIM_ASF);
            skeleton.Initialize(asf.c_str());
            options = skeleton.GetImportOptions();
            if (!options || !skeleton.Import(*back->scene, options)) return back;
        }
        importer.SetFileFormat(row);
        importer.Initialize(path.c_str());
        KStreamOptions* own = importer.GetImportOptions();
        if (options && own) {
            static_cast<KStreamOptionsMotion*>(options)->SetFrameCount(
                static_cast<KStreamOptionsMotion*>(own)->GetFrameCount());
        }
        back->ok = own && importer.Import(*back->scene, options ? options : own);
        if (!back->ok) {
            KString message;
            importer.GetMessage(message);
            ADD_FAILURE() << path << ": " << importer.GetLastErrorString() << " " << message.Buffer();
        }
        importer.ReleaseImportOptions(own);
        skeleton.ReleaseImportOptions(options);
        return back;
    }

    void ExpectReadBack(const Row& row, const std::string& path, const std::string& asf) {
        const bool zeq = std::string(row.mExtension) == "zeq";
        auto back = ReadWith(path, zeq ? -1 : row.mImport, asf);
        EXPECT_TRUE(back->ok) << path;
        const std::string text = ZeqTuloReadFile(path);
        // Each file the peers read once in the suite: the same bytes written again (the walk's
        // and the C3D sample's DXF files, without a mesh, are alike) read the same.
        static std::set<std::string> peerRead;
        if (!peerRead.insert(std::string(row.mExtension) + text).second) return;
        if (row.mExport == KZeqExporter::eAUTOCAD_DXF) ExpectPeerReadsDxf(path);
        if (row.mExport == KZeqExporter::e3D_STUDIO_3DS) ExpectPeerReads3ds(path, *back->scene);
        if (row.mExport == KZeqExporter::eVONEX_OBJ) ExpectPeerReadsObj(path);
    }

    void ExpectPeerReadsDxf(const std::string& path) {
        if (!zeqtest::PeerAvailable()) {
            mPeersMissing.insert("python3-ezdxf");
            return;
        }
        zeqtest::PeerSummary peer;
        EXPECT_TRUE(zeqtest::ReadWithPeer(path, peer)) << path;
        EXPECT_EQ(0, peer.mErrors) << path;
    }
    void ExpectPeerReads3ds(const std::string& path, KZeqScene& ours) {
#ifdef ZEQ_HAVE_LIB3DS
        lib3dsharness::Scene peer;
        std::string error;
        ASSERT_TRUE(lib3dsharness::Load(path, peer, &error)) << path << ": " << error;
        int meshes = 0;
        std::vector<KZeqNode*> pending{ours.GetRootNode()};
        while (!pending.empty()) {
            KZeqNode* node = pending.back();
            pending.pop_back();
            meshes += node->GetMesh() ? 1 : 0;
            for (int i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
        }
        EXPECT_EQ(meshes, static_cast<int>(peer.meshes.size())) << path;
#else
        (void)path, (void)ours;
        mPeersMissing.insert("lib3ds-dev");
#endif
    }
    void ExpectPeerReadsObj(const std::string& path) {
#ifdef ZEQ_HAVE_TINYOBJLOADER
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warning, error;
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        EXPECT_TRUE(tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path.c_str(), folder.c_str(), false))
            << path << ": " << error;
#else
        (void)path;
        mPeersMissing.insert("libtinyobjloader-dev");
#endif
    }

    // Skips, saying so, when a peer was not there to read what it would have.
    void SkipForMissingPeers() {
        if (mPeersMissing.empty()) return;
        std::string missing;
        for (const std::string& name : mPeersMissing) missing += (missing.empty() ? "" : ", ") + name;
        GTEST_SKIP() << "the SDK's readers read every file back; the peers not installed: " << missing;
    }

    // rich.zeq: the stand-in's rich scene as the plug-in exports it.
    void WriteRichScene() {
        ASSERT_TRUE(standin::buildScene("rich"));
        ExportProbe exporter;
        ASSERT_TRUE(Export(exporter, File("rich.zeq")));
    }
    // whole.zeq: the round trip's whole scene.
    void WriteWholeScene() {
        std::unique_ptr<KZeqSdkManager> manager(KZeqSdkManager::CreateKZeqSdkManager());
        KZeqScene* scene = manager->CreateKZeqScene();
        zeqroundtrip::BuildGeometryScene(*manager, *scene);
        zeqroundtrip::AddCamerasLightsSurfacesPosesAndCharacters(*manager, *scene);
        KZeqExporter exporter(*manager);
        ASSERT_TRUE(exporter.Initialize(File("whole.zeq").c_str()) && exporter.Export(*scene));
    }

    std::string mAsfPath;
    std::set<std::string> mPeersMissing;
    int mWrites = 0;  // the scenes written, each through every row
};

constexpr Pick kPicks[] = {Pick::kAsRead, Pick::kEveryNode, Pick::kEveryNodeWithFrames, Pick::kOneJointWithFrames};

// The main job's scene as the plug-in exports it, and the round trip's whole scene (takes, a NURBS
// surface skinned with a shape, materials, cameras, lights, characters), through every row in turn.
TEST_F(EveryWriter, TheRichSceneStaysAsItWas) {
    ASSERT_NO_FATAL_FAILURE(WriteRichScene());
    WriteEveryRowLeavingTheScene(File("rich.zeq"));
}

TEST_F(EveryWriter, TheRoundTripsWholeSceneStaysAsItWas) {
    ASSERT_NO_FATAL_FAILURE(WriteWholeScene());
    WriteEveryRowLeavingTheScene(File("whole.zeq"));
}

TEST_F(EveryWriter, TheRichScene) {
    ASSERT_NO_FATAL_FAILURE(WriteRichScene());
    for (Pick pick : kPicks) WriteEveryRow(File("rich.zeq"), -1, pick);
    SkipForMissingPeers();
}

TEST_F(EveryWriter, TheRoundTripsWholeScene) {
    ASSERT_NO_FATAL_FAILURE(WriteWholeScene());
    for (Pick pick : kPicks) WriteEveryRow(File("whole.zeq"), -1, pick);
    SkipForMissingPeers();
}

TEST_F(EveryWriter, TheBvhWalk) {
    ZEQ_MOTION_REQUIRE_TESTDATA(dir, "bvh");
    for (Pick pick : kPicks) WriteEveryRow(dir + "/cmu_12_01_walk.bvh", KZeqImporter::eBIOVISION_BVH, pick);
    SkipForMissingPeers();
}

TEST_F(EveryWriter, TheC3dSample) {
    ZEQ_MOTION_REQUIRE_TESTDATA(dir, "c3d");
    for (Pick pick : kPicks) WriteEveryRow(dir + "/Eb015pi.c3d", KZeqImporter::eVICON_C3D, pick);
    SkipForMissingPeers();
}

// The scenes the formats hold least easily, each through every row as made and with every node
// selected over the take's frames: nodes of one name (two leaves, a leaf in a namespace, a mesh
// below each of two groups), keys that are no number or infinite, names of 255, 256 and 300 bytes
// and of UTF-8, chains of 256 and 257 joints, and nodes named as every reader names the node it
// hangs a file below.
class EveryWriterHardScene : public EveryWriter {
protected:
    // The forked chain of joints (Joint0 ... Joint3, JointB0 and JointB1 from Joint1), animated,
    // with a mesh node below JointB0 and one below Joint2, each moved by its own keys.
    std::unique_ptr<ReadBack> Scene(int joints = 4, int branch = 2) {
        auto made = std::make_unique<ReadBack>();
        made->scene = made->manager->CreateKZeqScene();
        made->ok = true;
        zeqmotiontest::ChainSpec spec;
        spec.mJoints = joints;
        spec.mBranchJoints = branch;
        mChain = zeqmotiontest::MakeAnimatedChain(*made->manager, *made->scene, spec);
        if (branch > 0) {
            mMeshes = {Mesh(*made, *mChain.mNodes[2], "meshA"), Mesh(*made, *mChain.mNodes[joints], "meshB")};
        }
        return made;
    }
    KZeqNode* Mesh(ReadBack& made, KZeqNode& parent, const char* name) {
        KZeqSdkManager& manager = *made.manager;
        KZeqNode* node = manager.CreateKZeqNode(name);
        KZeqMesh* mesh = manager.CreateKZeqMesh();
        mesh->InitControlPoints(4);
        for (int i = 0; i < 4; ++i) mesh->GetControlPoints()[i] = KZeqVector4(i & 1, (i >> 1) & 1, 0, 1);
        mesh->BeginPolygon();
        for (int index : {0, 1, 3, 2}) mesh->AddPolygon(index);
        KZeqMaterial* material = manager.CreateKZeqMaterial((std::string(name) + "_paint").c_str());
        material->SetDiffuse(KZeqColor(0, 1, 0, 1));
        mesh->AddMaterial(material);
        node->SetNodeAttribute(mesh);
        node->SetDefaultT(KZeqVector4(2, 0, 0, 0));
        node->CreateTakeNode("Take 001");
        node->SetCurrentTakeNode("Take 001");
        KFCurve* curve = node->GetCurrentTakeNode()->GetTranslationX();
        KTime time;
        for (int f = 0; f < 12; ++f, time += mChain.mPeriod) curve->KeyAppendFast(time, 2.0f + f);
        parent.AddChild(node);
        return node;
    }
    void WriteBoth(ReadBack& made) {
        for (Pick pick : {Pick::kAsRead, Pick::kEveryNodeWithFrames}) WriteEveryRow(made, pick);
    }

    zeqmotiontest::Chain mChain;
    std::vector<KZeqNode*> mMeshes;
};

TEST_F(EveryWriterHardScene, NodesOfOneName) {
    auto made = Scene();
    mChain.mNodes[3]->SetName("dup");
    mChain.mNodes[4]->SetName("ns:dup");
    mChain.mNodes[5]->SetName("dup");
    for (KZeqNode* mesh : mMeshes) mesh->SetName("m");
    WriteBoth(*made);
    SkipForMissingPeers();
}

TEST_F(EveryWriterHardScene, KeysThatAreNoNumber) {
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto made = Scene();
        mChain.mNodes[2]->GetCurrentTakeNode()->GetEulerRotationY()->KeyGetPtr(4)->SetValue(value);
        mMeshes[1]->GetCurrentTakeNode()->GetTranslationX()->KeyGetPtr(0)->SetValue(value);
        WriteBoth(*made);
    }
    SkipForMissingPeers();
}

TEST_F(EveryWriterHardScene, LongAndUtf8Names) {
    for (const std::string& name : {std::string(255, 'n'), std::string(256, 'n'), std::string(300, 'n'),
                                    std::string("Schulter_\xC3\xA4\xE2\x82\xAC")}) {
        auto made = Scene();
        mChain.mNodes[3]->SetName(name.c_str());
        mMeshes[0]->SetName(("mesh" + name).c_str());
        WriteBoth(*made);
    }
    SkipForMissingPeers();
}

TEST_F(EveryWriterHardScene, ChainsOf256And257Joints) {
    for (const int joints : {256, 257}) {
        auto made = Scene(joints, 0);
        WriteBoth(*made);
    }
    SkipForMissingPeers();
}

TEST_F(EveryWriterHardScene, NodesNamedAsTheReadersNodes) {
    for (const char* prefix : {"BVH", "HTR", "ASF", "TRC", "C3D", "AOA", "MCD", "VPM", "MOV", "BRD"}) {
        auto made = Scene();
        mChain.mNodes[2]->SetName((std::string(prefix) + ":reference").c_str());
        mMeshes[1]->SetName((std::string(prefix) + ":reference1").c_str());
        WriteBoth(*made);
    }
    SkipForMissingPeers();
}

}  // namespace
