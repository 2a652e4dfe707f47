// The host's up axis and the master scales, both ways, through the module: host scenes exported
// and imported back, and files imported, each compared at every frame of 24 a second and 0.37 of a
// frame after it with the host's own evaluation (inclusiveMatrix) and the file's, by the SDK
// (EvaluateGlobalTransform) and by the format's own transform written apart from it. A file stands
// Y up: from a Z-up host it is turned a quarter about X, -Y going to +Z; into one, +Y to +Z.
#include "importtest_support.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/kzeqgeometry.h"
#include "fcurve/kfcurve.h"
#include "content/kzeqlink.h"
#include "io/kzeqimporter.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqpose.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"
#include "tulo.h"

using namespace zeqsdk_400;
using namespace importtest;
using zeqtest::Mat4;

namespace {

// Every frame of 24 a second from 0 to 1 s, and 0.37 of a frame after each.
std::vector<double> Times() {
    std::vector<double> times;
    for (int frame = 0; frame <= 24; ++frame)
        for (const double part : {0.0, 0.37}) times.push_back((frame + part) / 24);
    return times;
}

// The file's world taken into the host's: scaled, then into a Z-up host turned +Y to +Z.
Mat4 Into(double scale, bool zUp) {
    return zeqtest::Multiply(zeqtest::ScalingMatrix({scale, scale, scale}), zeqtest::AxisMatrix(0, zUp ? 90 : 0));
}
// The host's world taken into the file's: scaled, and from a Z-up host turned back.
Mat4 Out(double scale, bool zUp) {
    return zeqtest::Multiply(zeqtest::ScalingMatrix({scale, scale, scale}), zeqtest::AxisMatrix(0, zUp ? -90 : 0));
}

// A host matrix as 16 numbers of getAttr.
Mat4 HostMatrix(const std::string& plug) {
    std::istringstream values(HostAttr(plug));
    Mat4 m{};
    for (int k = 0; k < 16; ++k) values >> m[k / 4][k % 4];
    return m;
}

Mat4 ToMat4(const KZeqMatrix& m) {
    Mat4 out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = m.mData[i][j];
    return out;
}

// A transform of the host at the translation, its channel keyed from one value to another (in the
// host's internal units) over 1 s.
TObject Keyed(const char* name, const TVector& at, const char* channel, double from, double to,
              const TObject& parent = TObject()) {
    TObject node = standin::createNode("transform", name, parent);
    TFnTransform(node).setTranslation(at, TSpace::kTransform);
    TFnAnimCurve curve;
    curve.create(TFnDependencyNode(node).findPlug(channel));
    curve.addKey(TTime(0.0, TTime::kSeconds), from);
    curve.addKey(TTime(1.0, TTime::kSeconds), to);
    return node;
}

// The file read by the SDK into a scene of the manager.
KZeqScene* Read(KZeqSdkManager& manager, const std::string& path) {
    KZeqScene* scene = manager.CreateKZeqScene();
    KZeqImporter* importer = manager.CreateKZeqImporter();
    return importer->Initialize(path.c_str()) && importer->Import(*scene) ? scene : nullptr;
}

class WorldTest : public ImportModeTest {
protected:
    void TearDown() override {
        if (mScaled) {
            LoadSetting("kImportMasterScale", "1.0");
            LoadSetting("kExportMasterScale", "1.0");
        }
        ImportModeTest::TearDown();
    }
    void LoadScale(const char* key, const std::string& scale) {
        mScaled = true;
        LoadSetting(key, scale);
    }
    bool Export(const std::string& path) {
        return Run("ZEQExportShowUI 0") && Run("ZEQExport -f \"" + path + "\"");
    }
    // A new host scene standing up the axis.
    void NewScene(bool zUp) {
        ASSERT_TRUE(Run("file -f -new"));
        ASSERT_TRUE(standin::setUpAxis(zUp ? "z" : "y"));
    }
    // The host's world matrices of the nodes at Times().
    static std::map<std::string, std::vector<Mat4>> HostWorlds(const std::vector<std::string>& names) {
        std::map<std::string, std::vector<Mat4>> worlds;
        for (const std::string& name : names)
            for (const double t : Times()) worlds[name].push_back(HostWorld(name, t));
        return worlds;
    }
    // Each world of got is want's taken by the matrix, at every time; the file's by the SDK and by
    // its own transform agree.
    static void ExpectTaken(const std::map<std::string, std::vector<Mat4>>& want, const Mat4& by,
                            const std::map<std::string, std::vector<Mat4>>& got, const char* what) {
        const std::vector<double> times = Times();
        for (const auto& [name, worlds] : want) {
            ASSERT_EQ(got.count(name), 1u) << what << ": no " << name;
            ASSERT_EQ(got.at(name).size(), times.size()) << what << " " << name;
            for (std::size_t i = 0; i < times.size(); ++i)
                EXPECT_TRUE(NearWorld(zeqtest::Multiply(worlds[i], by), got.at(name)[i]))
                    << what << " " << name << " at " << times[i] << " s";
        }
    }
    bool mScaled = false;
};

// A Z-up scene: A at translateY 1, its rotateZ keyed 0 to 0.5 rad over 1 s. The file stands Y up
// (A's world turned back a quarter about X), a Z-up host takes it back as it was at every instant,
// and a Y-up host stands it upright, as the file has it. Nothing is said.
TEST_F(WorldTest, AZUpSceneGoesOutYUpAndComesBackAsItWas) {
    if (!ExporterRegistered()) return;
    NewScene(true);
    Keyed("A", TVector(0, 1, 0), "rotateZ", 0, 0.5);
    const auto host = HostWorlds({"A"});
    const std::string path = mDirectory + "zup.zeq";
    ASSERT_TRUE(Export(path));
    ExpectTaken(host, Out(1, true), SdkWorlds(path, Times()), "the file by the SDK");
    ExpectTaken(host, Out(1, true), FileWorlds(path, Times()), "the file");
    for (const bool zUp : {true, false}) {
        SCOPED_TRACE(zUp ? "into Z up" : "into Y up");
        NewScene(zUp);
        standin::clearTranscript();
        ASSERT_TRUE(ImportAtZero(path)) << Log();
        EXPECT_EQ(Warnings(""), std::vector<std::string>());
        ExpectTaken(host, zeqtest::Multiply(Out(1, true), Into(1, zUp)), HostWorlds({"A"}), "the host");
    }
}

// A Y-up scene exported at kExportMasterScale 2 (A moved to (1, 2, 0), translateX and rotateY keyed)
// and imported at kImportMasterScale 3: twice the host in the file, six times it back in a Y-up host
// and, turned, in a Z-up one. Then a Z-up scene exported at 2 and imported into Z up at 0.5 comes back
// as it was: the file's root cancels the import's correction and gives way to its children.
TEST_F(WorldTest, AnImportScaleTakesAFileWrittenWithAnExportScale) {
    if (!ExporterRegistered()) return;
    LoadScale("kExportMasterScale", "2");
    if (HasFatalFailure()) return;
    NewScene(false);
    TObject a = Keyed("A", TVector(1, 2, 0), "translateX", 0, 3);
    TFnAnimCurve turn;
    turn.create(TFnDependencyNode(a).findPlug("rotateY"));
    turn.addKey(TTime(0.0, TTime::kSeconds), 0.0);
    turn.addKey(TTime(1.0, TTime::kSeconds), 3.0);
    const auto host = HostWorlds({"A"});
    const std::string path = mDirectory + "scaled.zeq";
    ASSERT_TRUE(Export(path));
    ExpectTaken(host, Out(2, false), SdkWorlds(path, Times()), "the file by the SDK");
    LoadScale("kImportMasterScale", "3");
    for (const bool zUp : {false, true}) {
        SCOPED_TRACE(zUp ? "into Z up" : "into Y up");
        NewScene(zUp);
        ASSERT_TRUE(ImportAtZero(path)) << Log();
        ExpectTaken(host, Into(6, zUp), HostWorlds({"A"}), "the host");
    }

    NewScene(true);
    Keyed("A", TVector(1, 2, 3), "rotateX", 0, 2);
    const auto upright = HostWorlds({"A"});
    ASSERT_TRUE(Export(path));
    ExpectTaken(upright, Out(2, true), SdkWorlds(path, Times()), "the Z-up file by the SDK");
    LoadScale("kImportMasterScale", "0.5");
    NewScene(true);
    ASSERT_TRUE(ImportAtZero(path)) << Log();
    EXPECT_EQ(HostParent("A"), "");
    ExpectTaken(upright, zeqtest::Identity(), HostWorlds({"A"}), "the host");
}

// A host node "Zeq_Root" (as an import leaves one) moved to translateX 5 and spinning, its rotateY
// keyed 0 to 4 pi over 1 s, with a child A at (1, 4, 0), exported at kExportMasterScale 2 from a Y-up
// and from a Z-up scene: the file holds twice the host's worlds (turned back from Z up) at every frame
// and 0.37 of a frame after, its keys those of the host's curve, none resampled. Nothing is said.
TEST_F(WorldTest, AHostZeqRootCarriesTheMasterScaleAtEveryInstant) {
    if (!ExporterRegistered()) return;
    LoadScale("kExportMasterScale", "2");
    if (HasFatalFailure()) return;
    for (const bool zUp : {false, true}) {
        SCOPED_TRACE(zUp ? "from Z up" : "from Y up");
        NewScene(zUp);
        const TObject root = Keyed("Zeq_Root", TVector(5, 0, 0), "rotateY", 0, 4 * M_PI);
        TFnTransform(standin::createNode("transform", "A", root)).setTranslation(TVector(1, 4, 0), TSpace::kTransform);
        const auto host = HostWorlds({"Zeq_Root", "A"});
        const std::string path = mDirectory + "root.zeq";
        standin::clearTranscript();
        ASSERT_TRUE(Export(path));
        EXPECT_EQ(Warnings(""), std::vector<std::string>());
        ExpectTaken(host, Out(2, zUp), SdkWorlds(path, Times()), "the file by the SDK");
        ExpectTaken(host, Out(2, zUp), FileWorlds(path, Times()), "the file");
        KZeqSdkManager manager;
        KZeqScene* scene = Read(manager, path);
        ASSERT_NE(scene, nullptr);
        scene->SetCurrentTake("Take 001");
        KZeqNode* file = scene->GetRootNode()->FindChild("Model::Zeq_Root", true);
        ASSERT_NE(file, nullptr);
        KZeqTakeNode* take = file->GetCurrentTakeNode();
        int keys = 0;
        for (KFCurve* curve : {take->GetEulerRotationX(), take->GetEulerRotationY(), take->GetEulerRotationZ()})
            keys = std::max(keys, curve ? curve->KeyGetCount() : 0);
        EXPECT_EQ(keys, 2);
    }
}

// A file's nodes of the six rotation orders, each keyed about Z from 30 to 60 degrees over 1 s and
// about Y from 10 to -20 degrees, imported into a Z-up host: each plays the file turned a quarter at
// the keys, and at every instant between, or a line names it saying its motion between keys differs;
// said of no other.
TEST_F(WorldTest, EveryRotationOrderComesIntoZUpTurnedOrSaysSo) {
    for (const bool twoAxes : {false, true}) {
        SCOPED_TRACE(twoAxes ? "about Z and Y" : "about Z");
        const std::string path = Write(twoAxes ? "two" : "one", [twoAxes](KZeqSdkManager& manager, KZeqScene& scene) {
            const SceneNodes nodes = BuildScene(manager, scene, "N0 N1 N2 N3 N4 N5");
            for (int order = 0; order < 6; ++order) {
                KZeqNode* node = nodes.at("N" + std::to_string(order)).mNode;
                node->SetRotationOrder(KZeqNode::eSOURCE_SET, static_cast<ERotationOrder>(order));
                node->SetDefaultT(KZeqVector4(order, 1, 0, 0));
            }
            scene.CreateTake("Take 001");
            for (int order = 0; order < 6; ++order) {
                KZeqNode* node = nodes.at("N" + std::to_string(order)).mNode;
                node->SetCurrentTakeNode("Take 001");
                Key(node->GetCurrentTakeNode()->GetEulerRotationZ(), 0, 30);
                Key(node->GetCurrentTakeNode()->GetEulerRotationZ(), 1, 60);
                if (!twoAxes) continue;
                Key(node->GetCurrentTakeNode()->GetEulerRotationY(), 0, 10);
                Key(node->GetCurrentTakeNode()->GetEulerRotationY(), 1, -20);
            }
        });
        NewScene(true);
        standin::clearTranscript();
        ASSERT_TRUE(ImportAtZero(path)) << Log();
        const std::vector<std::string> warnings = Warnings("between keys");
        const auto file = SdkWorlds(path, Times());
        const std::vector<double> times = Times();
        int said = 0;
        for (int order = 0; order < 6; ++order) {
            const std::string name = "N" + std::to_string(order);
            bool off = false;
            for (std::size_t i = 0; i < times.size(); ++i) {
                const ::testing::AssertionResult near =
                    NearWorld(zeqtest::Multiply(file.at(name)[i], Into(1, true)), HostWorld(name, times[i]));
                if (i % 2 == 0 && (i == 0 || i + 2 == times.size())) {
                    EXPECT_TRUE(near) << name << " at the key at " << times[i] << " s";
                }
                off = off || !near;
            }
            const std::string line = "// Warning: Node " + name +
                                     ": its keys take the turn to the host's Z up key by key; between keys its "
                                     "motion differs.";
            const bool saidOfIt = std::find(warnings.begin(), warnings.end(), line) != warnings.end();
            EXPECT_EQ(saidOfIt, off) << name;
            said += saidOfIt;
        }
        EXPECT_EQ(int(warnings.size()), said);
    }
}

// The host's stand-in skin rig (a three-joint leg and a grid) exported at kExportMasterScale 2, and
// from a Z-up scene: each link's bind matrix of its joint and of its geometry, and the bind pose's,
// are the file's worlds of those nodes, which the file holds twice the host's (turned back). Exported
// as it is and imported at kImportMasterScale 100, and into a Z-up scene: the host's skin cluster binds
// as its rule asks, each "bindPreMatrix" the inverse of its joint's world, "geomMatrix" the grid's
// world, each joint's "bindPose" its world.
TEST_F(WorldTest, SkinBindRecordsFollowTheScaleAndTheTurnBothWays) {
    if (!ExporterRegistered()) return;
    const std::string path = mDirectory + "skin.zeq";
    for (const bool zUp : {false, true}) {
        SCOPED_TRACE(zUp ? "from Z up at 2" : "at 2");
        LoadScale("kExportMasterScale", "2");
        NewScene(zUp);
        ASSERT_TRUE(Run("standin_scene skinRig"));
        ASSERT_TRUE(Export(path));
        const auto worlds = SdkWorlds(path, {0.0});
        KZeqSdkManager manager;
        KZeqScene* read = Read(manager, path);
        ASSERT_NE(read, nullptr);
        KZeqScene& scene = *read;
        KZeqNode* leg = scene.GetRootNode()->FindChild("Model::leg", true);
        ASSERT_NE(leg, nullptr);
        ASSERT_TRUE(NearWorld(zeqtest::Multiply(HostWorld("leg", 0), Out(2, zUp)), worlds.at("leg")[0]));
        KZeqGeometry* grid = dynamic_cast<KZeqGeometry*>(leg->GetNodeAttribute());
        ASSERT_NE(grid, nullptr);
        int joined = 0;
        for (int l = 0; l < grid->GetLinkCount(); ++l) {
            KZeqLink* link = grid->GetLink(l);
            const std::string name = link->GetLink()->GetNameWithoutNameSpacePrefix().Buffer();
            KZeqXMatrix bind, geometry;
            link->GetTransformLinkMatrix(bind), link->GetTransformMatrix(geometry);
            EXPECT_TRUE(NearWorld(worlds.at(name)[0], ToMat4(bind))) << name;
            EXPECT_TRUE(NearWorld(worlds.at("leg")[0], ToMat4(geometry))) << name;
            ++joined;
        }
        EXPECT_EQ(joined, 4);
        int posed = 0;
        for (int p = 0; p < scene.GetPoseCount(); ++p) {
            KZeqPose* pose = scene.GetPose(p);
            for (int e = 0; pose->IsBindPose() && e < pose->GetCount(); ++e, ++posed) {
                const std::string full = pose->GetNodeName(e);
                const std::string name = full.substr(full.find("::") == std::string::npos ? 0 : full.find("::") + 2);
                EXPECT_TRUE(NearWorld(worlds.at(name)[0], ToMat4(pose->GetMatrix(e)))) << name;
            }
        }
        EXPECT_GE(posed, 4);
    }

    LoadScale("kExportMasterScale", "1");
    NewScene(false);
    ASSERT_TRUE(Run("standin_scene skinRig"));
    ASSERT_TRUE(Export(path));
    for (const bool zUp : {false, true}) {
        SCOPED_TRACE(zUp ? "into Z up" : "at 100");
        LoadScale("kImportMasterScale", zUp ? "1" : "100");
        NewScene(zUp);
        // The rig is not animated: the file has no take.
        ASSERT_TRUE(Run("ZEQImport -f \"" + path + "\"")) << Log();
        TFnSkinCluster skin(standin::find("skinCluster1"));
        TDagPathArray influences;
        ASSERT_EQ(skin.influenceObjects(influences), 3u);
        for (unsigned i = 0; i < influences.length(); ++i) {
            const std::string name = TFnDependencyNode(influences[i].node()).name().asChar();
            const Mat4 world = HostWorld(name, 0);
            EXPECT_TRUE(NearWorld(zeqtest::Identity(),
                                  zeqtest::Multiply(HostMatrix("skinCluster1.bindPreMatrix[" + std::to_string(i) + "]"),
                                                    world)))
                << name;
            EXPECT_TRUE(NearWorld(world, HostMatrix(name + ".bindPose"))) << name;
        }
        EXPECT_TRUE(NearWorld(HostWorld("leg", 0), HostMatrix("skinCluster1.geomMatrix")));
    }
}

}  // namespace
