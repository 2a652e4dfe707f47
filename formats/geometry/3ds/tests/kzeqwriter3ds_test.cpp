// The 3DS writer: names, the scene walk, meshes with their materials and
// smoothing, lights and cameras at their base pose, mesh-node motion, and
// the output replaced only by a complete file.

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "content/kzeqlayer.h"
#include "content/kzeqnurb.h"
#include "formats/geometry/3ds/krenamingstrategy3ds.h"
#include "formats/geometry/3ds/kzeqwriter3ds.h"
#include "formats/geometry/3ds/tests/k3dspeer.h"
#include "formats/geometry/3ds/tests/k3dsscene.h"
#include "scene/kzeqglobalsettings.h"

namespace zeq3dstest {
namespace {

// ---- Names -------------------------------------------------------------------------------

std::vector<std::string> Renamed(const std::vector<const char*>& names, int width) {
    // Every name goes through one strategy, so each clash is numbered against the names handed out
    // before it. The expectations below keep width minus 3 bytes of the name: width 10 keeps 7, as
    // "Cylinder01" becomes "Cylinde", and width 15 keeps 12.
    KRenamingStrategy3DS strategy;
    std::vector<std::string> out;
    for (const char* name : names) {
        KName n;
        n.SetInitialName(name);
        strategy.Rename(n, width);
        out.push_back(n.GetCurrentName());
    }
    return out;
}

// All three cylinders cut to the same "Cylinde": the first keeps it, and the later two are
// numbered 1 and 2 in the order they arrive.
TEST(Renaming3dsTest, CutsPrefixesAndNumbersClashes) {
    EXPECT_EQ(Renamed({"Cylinder01", "Cylinder02", "Cylinder03"}, 10),
              (std::vector<std::string>{"Cylinde", "Cylinde1", "Cylinde2"}));
    // Only the part up to the first "::" is dropped, so "a::b::c" keeps "b::c", and "Model::"
    // leaves an empty name.
    EXPECT_EQ(Renamed({"Model::Box01", "a::b::c", "Model::"}, 10), (std::vector<std::string>{"Box01", "b::c", ""}));
    EXPECT_EQ(Renamed({"Material::Steel_Brushed_Dark"}, 15), (std::vector<std::string>{"Steel_Brushe"}));
    // Clashes are matched by exact bytes: "box" and "Box" differ in case, so neither is numbered.
    EXPECT_EQ(Renamed({"box", "Box"}, 10), (std::vector<std::string>{"box", "Box"}));
}

TEST(Renaming3dsTest, NeverHandsOutANameTwice) {
    // "Box1" arriving after the clash number made "Box1" is numbered too.
    const std::vector<std::string> names = Renamed({"Box", "Box", "Box1"}, 10);
    EXPECT_EQ(names[1], "Box1");
    EXPECT_NE(names[2], "Box1");
    // "Cylinde" and "Cylinde1" are already handed out when "Cylinde1" arrives, so it takes the
    // next free number and becomes "Cylinde2".
    EXPECT_EQ(Renamed({"Cylinder01", "Cylinder02", "Cylinde1"}, 10)[2], "Cylinde2");
}

TEST(Renaming3dsTest, ClearForgetsEveryNameSeenAndGiven) {
    KRenamingStrategy3DS strategy;
    auto rename = [&strategy](const char* name, bool numbered) {
        KName n;
        n.SetInitialName(name);
        // Rename returns true only when it had to add a number to the name.
        EXPECT_EQ(strategy.Rename(n, 10), numbered) << name;
        return std::string(n.GetCurrentName());
    };
    EXPECT_EQ(rename("Box", false), "Box");
    EXPECT_EQ(rename("Box", true), "Box1");
    strategy.Clear();
    // Neither the cut name nor the number handed out is remembered.
    EXPECT_EQ(rename("Box1", false), "Box1");
    EXPECT_EQ(rename("Box", false), "Box");
    // After Clear, "Box1" was handed out fresh, so the clash on "Box" skips 1 and takes "Box2".
    EXPECT_EQ(rename("Box", true), "Box2");
}

// 1200 copies of one name need numbers of four digits, and every result must still fit in 10 bytes
// and differ from every earlier one.
TEST(Renaming3dsTest, ThousandthClashStillFits) {
    KRenamingStrategy3DS strategy;
    std::set<std::string> seen;
    for (int i = 0; i < 1200; ++i) {
        KName n;
        n.SetInitialName("Cylinder");
        strategy.Rename(n, 10);
        const std::string name = n.GetCurrentName();
        EXPECT_LE(name.size(), 10u) << name;
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    // The clone renames "Cylinder" without numbering it, even after the original saw 1200 of them.
    // The caller deletes what Clone returns.
    KRenamingStrategy* clone = strategy.Clone();
    KName n;
    n.SetInitialName("Cylinder");
    EXPECT_FALSE(clone->Rename(n));
    delete clone;
}

// ---- Axes --------------------------------------------------------------------------------

TEST(Axes3dsTest, TranslationScalingAndRotation) {
    // Zeq (x, y, z) goes to the file as (x, -z, y): 3 lands in the file's y negated, and 2 lands
    // in its z.
    double out[3];
    KZeqWriter3DS::ConvTZeqto3DS(out, KZeqVector4(1, 2, 3, 0));
    EXPECT_EQ(out[1], -3.0);
    EXPECT_EQ(out[2], 2.0);
    // Scaling swaps the same axes but keeps the signs, so Zeq z = 3 stays 3.
    KZeqWriter3DS::ConvSZeqto3DS(out, KZeqVector4(1, 2, 3, 0));
    EXPECT_EQ(out[1], 3.0);
    struct Case {
        KZeqVector4 mIn;
        double mOut[3];
    };
    // Each case pairs Zeq Euler degrees with the expected file angles. Zeq Y turns into file Z
    // unchanged, and Zeq Z turns into file Y negated, as the translation axes do.
    for (const Case& c : {Case{{0, 0, 0, 0}, {0, 0, 0}}, Case{{0, 90, 0, 0}, {0, 0, 90}},
                          Case{{0, 0, 90, 0}, {0, -90, 0}}, Case{{90, 0, 0, 0}, {90, 0, 0}}}) {
        KZeqWriter3DS::ConvRZeqto3DS(out, c.mIn);
        // The angles are compared within 1e-9 because the conversion may pass through
        // trigonometry. The stream prints the input angles for a failing case.
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(out[a], c.mOut[a], 1e-9) << c.mIn[0] << c.mIn[1] << c.mIn[2];
    }
}

TEST(Keys3dsTest, RotationKeysAreRelativeAngleAxis) {
    KFCurve x, y, z;
    // X rotation keys at frames 0, 1 and 2 with 90, 90 and 270 degrees. The third key is a
    // 180-degree step past the second.
    LinearKeys(&x, {{0, 90}, {1, 90}, {2, 270}});
    keyheader3ds keys[3];
    kfrotkey3ds values[3];
    // The last argument is the number of keys to fill, here all three. The call converts the three
    // Euler curves into one angle-axis track.
    ASSERT_TRUE(KZeqWriter3DS::Create3DSRotDataFromTCB(keys, values, &x, &y, &z, 3));
    EXPECT_EQ(keys[2].time, 2u);
    EXPECT_EQ(keys[2].rflags, 7);
    // The first key holds the whole 90 degrees about X, stored as angle -pi/2 about +x.
    EXPECT_NEAR(values[0].angle, -M_PI / 2, 1e-6);
    EXPECT_NEAR(values[0].x, 1.0, 1e-6);
    // Constant between frames 0 and 1: angle 0 about (-1, 0, 0).
    EXPECT_EQ(values[1].angle, 0.0f);
    EXPECT_EQ(values[1].x, -1.0f);
    // A half turn: w 0, angle -pi.
    EXPECT_NEAR(values[2].angle, -M_PI, 1e-5);
    // Scale curves pass through the same axis swap: the Zeq Y value 2 lands in the file's z. X was
    // never set, and it comes out as 0.
    KFCurve sx, sy, sz;
    sy.SetValue(2.0f);
    point3ds scale[1];
    KZeqWriter3DS::Create3DSScaleDataFromTCB(keys, scale, &sx, &sy, &sz, 1);
    EXPECT_EQ(scale[0].z, 2.0f);
    EXPECT_EQ(scale[0].x, 0.0f);
}

TEST(Renaming3dsTest, CutsBetweenCharacters) {
    // "Ünïcødé": its seventh byte would end inside "ø"; a number would end inside "ï".
    EXPECT_EQ(Renamed({"Model::\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9", "Model::\xC3\x9Cn\xC3\xAF" "c"}, 10),
              (std::vector<std::string>{"\xC3\x9Cn\xC3\xAF" "c", "\xC3\x9Cn\xC3\xAF" "c1"}));
    // Five two-byte characters (10 bytes) at width 7 keep a base of 4 bytes, which is two whole
    // characters. The 6-byte name cuts to the same base and is numbered, ending at 5 bytes.
    EXPECT_EQ(Renamed({"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9"}, 7),
              (std::vector<std::string>{"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9" "1"}));
}

// Whether every character of the text is whole UTF-8.
bool WholeUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // Every byte after the lead must have the shape 10xxxxxx.
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Two scenes of one manager, one written: the file names the written scene's objects, each cut to
// its 7 (a material's 12) bytes and numbered apart, and nothing is renamed in either scene. Every
// name the file gives otherwise is said, and a Zeq export after it keeps hips > spine > head.
TEST_F(Writer3dsTest, TheFileNamesTheScenesObjectsAndRenamesNothing) {
    // A second scene of the same manager holds a node with the written scene's name
    // "Model::pelvis_left". It is not written, so its name must not clash with the written one.
    KZeqScene* other = mManager.CreateKZeqScene();
    KZeqNode* pelvisThere = mManager.CreateKZeqNode("Model::pelvis_left");
    other->GetRootNode()->AddChild(pelvisThere);
    KZeqMaterial* steel = mManager.CreateKZeqMaterial("Material::Steel_Brushed_Dark");
    AddQuad(pelvisThere)->AddMaterial(steel);
    KZeqNode* hips = AddNode("Model::hips");
    KZeqNode* spine = AddNode("Model::spine", hips);
    KZeqNode* head = AddNode("Model::head", spine);
    KZeqNode* pelvis = AddNode("Model::pelvis_left", hips);
    // "pelvis_left" is cut to "pelvis_", and it arrives first, so this node's own "pelvis_"
    // clashes and is written as "pelvis_1".
    KZeqNode* clash = AddNode("Model::pelvis_", hips);
    KZeqMaterial* leather = mManager.CreateKZeqMaterial("Material::Leather_Dark_Brown");
    AddQuad(head)->AddMaterial(leather);
    const std::string path = WriteScene();

    // Every object keeps its full name, namespace included, in both scenes after the write.
    const std::vector<std::pair<KZeqObject*, const char*>> kept = {
        {pelvisThere, "Model::pelvis_left"}, {steel, "Material::Steel_Brushed_Dark"}, {hips, "Model::hips"},
        {spine, "Model::spine"}, {head, "Model::head"}, {pelvis, "Model::pelvis_left"}, {clash, "Model::pelvis_"},
        {leather, "Material::Leather_Dark_Brown"}};
    for (const auto& [object, name] : kept) EXPECT_STREQ(name, object->GetName());
    // Look-ups by the full names still find the same nodes, so the write renamed nothing the
    // scenes index by.
    EXPECT_EQ(spine, mScene->GetRootNode()->FindChild("Model::spine", true));
    EXPECT_EQ(pelvisThere, other->GetRootNode()->FindChild("Model::pelvis_left", true));
    const std::string said = mMessage.Buffer();
    for (const char* line : {"Node \"pelvis_left\" is written as \"pelvis_\": a 3DS object name keeps the first 7 "
                             "bytes of the name (its namespace left out, cut at a character's end), numbered where "
                             "two would read alike.\n",
                             "Node \"pelvis_\" is written as \"pelvis_1\"",
                             "Material \"Leather_Dark_Brown\" is written as \"Leather_Dark\": a 3DS material name "
                             "keeps the first 12 bytes"})
        EXPECT_NE(std::string::npos, said.find(line)) << said;
    // Names written unchanged ("hips", "head") are not reported. The steel material belongs to the
    // unwritten scene, and it is never mentioned either.
    for (const char* unsaid : {"\"hips\"", "\"Steel", "\"head\""}) EXPECT_EQ(std::string::npos, said.find(unsaid)) << said;

    KZeqScene* back = mManager.CreateKZeqScene();
    ASSERT_TRUE(Import3ds(path, nullptr, back));
    // Read back, the file holds the cut and numbered names, and each is found.
    for (const char* name : {"hips", "spine", "head", "pelvis_", "pelvis_1"}) EXPECT_NE(nullptr, Find(name, back)) << name;

    // The scene as it was: a Zeq export of it reads back with its hierarchy.
    const std::string zeq = Path("after.zeq");
    ASSERT_TRUE(Export(zeq, KZeqExporter::eZEQ_BINARY)) << mMessage.Buffer();
    KZeqScene* again = mManager.CreateKZeqScene();
    ASSERT_TRUE(Import(zeq, KZeqImporter::eZEQ_BINARY, nullptr, again)) << mMessage.Buffer();
    KZeqNode* headAgain = again->GetRootNode()->FindChild("Model::head", true);
    ASSERT_NE(nullptr, headAgain);
    // Each parent link is checked before its use, so a broken hierarchy fails the assertion
    // instead of dereferencing null.
    ASSERT_NE(nullptr, headAgain->GetParent());
    EXPECT_STREQ("Model::spine", headAgain->GetParent()->GetName());
    ASSERT_NE(nullptr, headAgain->GetParent()->GetParent());
    EXPECT_STREQ("Model::hips", headAgain->GetParent()->GetParent()->GetName());
    // The scene root is the parent of "Model::hips", so the chain is exactly root > hips > spine >
    // head.
    EXPECT_EQ(again->GetRootNode(), headAgain->GetParent()->GetParent()->GetParent());
}

// Names of more than one byte a character are cut at a character's end: "Ünïcødé" (11 bytes) as
// "Ünïc", not the 7 bytes ending inside "ø"; "Matériau_xéclat" as "Matériau_x". Read back so by our
// reader and lib3ds.
TEST_F(Writer3dsTest, Utf8NamesAreCutBetweenCharacters) {
    const std::string node = "\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9", cutNode = "\xC3\x9Cn\xC3\xAF" "c";
    const std::string material = "Mat\xC3\xA9riau_x\xC3\xA9" "clat", cutMaterial = "Mat\xC3\xA9riau_x";
    AddQuad(AddNode(("Model::" + node).c_str()))->AddMaterial(mManager.CreateKZeqMaterial(material.c_str()));
    const std::string path = WriteScene();
    // The scene's node keeps its full name, namespace included.
    EXPECT_EQ("Model::" + node, Nodes()[0]->GetName());
    EXPECT_NE(std::string::npos,
              std::string(mMessage.Buffer()).find("Node \"" + node + "\" is written as \"" + cutNode + "\""))
        << mMessage.Buffer();
    KZeqScene* back = mManager.CreateKZeqScene();
    ASSERT_TRUE(Import3ds(path, nullptr, back));
    ASSERT_NE(nullptr, Find(cutNode, back));
    ASSERT_NE(nullptr, Find(cutNode, back)->GetMesh());
    KZeqMaterial* read = Find(cutNode, back)->GetMesh()->GetMaterial(0);
    ASSERT_NE(nullptr, read);
    // The material name read back is the cut name, found through the mesh's first material.
    EXPECT_EQ(cutMaterial, Plain(read->GetName()));
#ifdef ZEQ_HAVE_LIB3DS
    h::Scene peer;
    std::string error;
    ASSERT_TRUE(h::Load(path, peer, &error)) << error;
    ASSERT_EQ(1u, peer.meshes.size());
    EXPECT_EQ(cutNode, peer.meshes[0].name);
    ASSERT_EQ(1u, peer.materials.size());
    EXPECT_EQ(cutMaterial, peer.materials[0].name);
    // Every node name and instance name read by the peer reader must be whole UTF-8, not only the
    // mesh's.
    for (const h::Node& each : peer.nodes) EXPECT_TRUE(WholeUtf8(each.name) && WholeUtf8(each.instance)) << each.name;
#else
    GTEST_SKIP() << "lib3ds-dev not installed: read back by our reader alone";
#endif
}

// ---- The walk and its records -------------------------------------------------------------

TEST_F(Writer3dsTest, EmptyRootWritesSettingsOnlyOrOneDummy) {
    // The same empty scene is written once without and once with eCREATE_REFERENCE_NODE. The
    // number of object nodes must equal the option's value: 0, or one dummy.
    for (int reference : {0, 1}) {
        KZeqScene* scene = mManager.CreateKZeqScene();
        const std::string path = Path("empty" + std::to_string(reference) + ".3ds");
        ASSERT_TRUE(Export3ds(path, [reference](KStreamOptionsBase& o) {
            o.SetOption(KStreamOptionsBase::eCREATE_REFERENCE_NODE, reference);
        }, scene));
        Written3ds file(path);
        ASSERT_TRUE(file.Ok());
        EXPECT_EQ(GetMeshCount3ds(file.Db()), 0u);
        EXPECT_EQ(GetObjectNodeCount3ds(file.Db()), static_cast<std::uint32_t>(reference));
        kfsets3dsHeld sets;
        GetKfSets3ds(file.Db(), &sets.mRecord);
        // The keyframer settings are still written with a length of 100 when nothing is animated.
        EXPECT_EQ(sets->anim.length, 100);
    }
}

TEST_F(Writer3dsTest, KindsOfNodes) {
    KZeqNode* quad = AddNode("Model::Quad");
    AddQuad(quad);
    KZeqNode* sun = AddNode("Sun");
    KZeqLight* infinite = mManager.CreateKZeqLight();
    infinite->SetLightType(KZeqLight::eINFINITE);
    sun->SetNodeAttribute(infinite);
    AddQuad(AddNode("UnderSun", sun));
    KZeqNode* omni = AddNode("Omni");
    KZeqLight* light = mManager.CreateKZeqLight();
    // An intensity of 50 is expected to come out as a multiplier of 0.5.
    light->SetDefaultIntensity(50.0);
    omni->SetNodeAttribute(light);
    KZeqNode* spot = AddNode("Spot_Light_Key");
    KZeqLight* cone = mManager.CreateKZeqLight();
    cone->SetLightType(KZeqLight::eSPOT);
    cone->SetDefaultConeAngle(60.0);
    spot->SetNodeAttribute(cone);
    // A node with no attribute is written as a dummy object node.
    AddNode("Hips");
    const std::string path = WriteScene();
    Written3ds file(path);
    ASSERT_TRUE(file.Ok());
    EXPECT_EQ(GetMeshCount3ds(file.Db()), 2u);
    EXPECT_EQ(GetOmnilightCount3ds(file.Db()), 1u);
    EXPECT_EQ(GetSpotlightCount3ds(file.Db()), 1u);
    light3dsHeld o, s;
    GetOmnilightByIndex3ds(file.Db(), 0, &o.mRecord);
    EXPECT_NEAR(o->multiplier, 0.5f, 1e-6);
    GetSpotlightByIndex3ds(file.Db(), 0, &s.mRecord);
    // A light's name is cut to 7 bytes like any object name: "Spot_Light_Key" becomes "Spot_Li".
    EXPECT_STREQ(s->name, "Spot_Li");
    EXPECT_NEAR(s->spot->hotspot, 60.0f, 1e-5);
    // The static record aims and spreads as frame 0 does: falloff = cone, target 10 along -Y.
    EXPECT_NEAR(s->spot->falloff, 60.0f, 1e-5);
    EXPECT_NEAR(s->spot->target.z, -10.0f, 1e-5);
    // Two meshes and the dummy Hips (the infinite light writes nothing).
    EXPECT_EQ(GetObjectNodeCount3ds(file.Db()), 3u);
    // Its parent, the light, is not in the file: the child stands at the top.
    kfmesh3dsHeld child;
    // The mesh under the infinite light is looked up by its cut name "UnderSu".
    GetObjectMotionByName3ds(file.Db(), "UnderSu", &child.mRecord);
    ASSERT_NE(child.mRecord, nullptr);
    EXPECT_STREQ(child->parent, "");
}

// A chain as deep as the SDK reads, 30,000 nulls over a mesh, is written
// without a call per level: here on a thread stack of 256 KiB.
TEST_F(Writer3dsTest, AThirtyThousandDeepChainIsWritten) {
    constexpr int kDepth = 30000;
    KZeqNode* tip = mManager.CreateKZeqNode("Tip");
    AddQuad(tip);
    KZeqNode* top = tip;
    // The chain is built from the bottom up: each new null takes the previous top as its only
    // child, so the last one made sits under the root.
    for (int i = 0; i < kDepth; ++i) {
        KZeqNode* node = mManager.CreateKZeqNode(("N" + std::to_string(i)).c_str());
        node->AddChild(top);
        top = node;
    }
    mScene->GetRootNode()->AddChild(top);
    const std::string path = Path("deep.3ds");
    bool written = false;
    std::function<void()> body = [&] { written = Export3ds(path); };
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create needs, and it calls the std::function passed through the void pointer.
    const auto run = [](void* f) -> void* {
        (*static_cast<std::function<void()>*>(f))();
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_t thread;
    // The thread gets a 256 KiB stack. A writer that recursed once per level would run out of
    // stack long before 30,000 levels.
    ASSERT_TRUE(pthread_attr_init(&attributes) == 0 && pthread_attr_setstacksize(&attributes, 256 * 1024) == 0);
    ASSERT_EQ(0, pthread_create(&thread, &attributes, run, &body));
    // The thread is joined before written is read, so the flag is set before the check.
    EXPECT_TRUE(pthread_join(thread, nullptr) == 0 && pthread_attr_destroy(&attributes) == 0);
    ASSERT_TRUE(written) << mMessage.Buffer();
    Written3ds file(path);
    ASSERT_TRUE(file.Ok());
    EXPECT_EQ(GetMeshCount3ds(file.Db()), 1u);
    // One object node for each null plus the mesh tip: 30,001.
    EXPECT_EQ(GetObjectNodeCount3ds(file.Db()), static_cast<std::uint32_t>(kDepth + 1));
}

// Keyframer node ids are 16-bit (the toolkit's tests take the bound, 32,768 ids): a
// scene of one node more is refused as what it is, not as a full disk, and the
// file stays as it was.
TEST_F(Writer3dsTest, MoreNodesThanIdsNumberAreRefusedAsSuch) {
    // The loop runs from 0 through kMaxNodes3ds, so it makes one node more than the bound.
    for (int i = 0; i <= kMaxNodes3ds; ++i) AddNode(("N" + std::to_string(i)).c_str());
    const std::string target = WriteText("many.3ds", "OLD");
    KZeqWriter3DS writer(mManager);
    KStreamOptions3ds options;
    ASSERT_TRUE(writer.FileCreate(target.c_str()));
    // FileCreate succeeded, so Write is what refuses the scene.
    EXPECT_FALSE(writer.Write(*mScene, &options));
    const std::string reason = "Cannot write \"" + target + "\": the scene makes more than the 32768 keyframer nodes";
    KString message;
    writer.GetMessage(message);
    EXPECT_EQ(KZeqWriter::eUnidentifiedError, writer.GetLastErrorID());
    // No system error is recorded, so the refusal is not mistaken for a disk or file failure.
    EXPECT_EQ(0, writer.GetError().GetLastSystemError());
    // rfind(reason, 0) returns 0 only when the text begins with the reason. The error string and
    // the message must both lead with it.
    EXPECT_EQ(0u, std::string(writer.GetLastErrorString()).rfind(reason, 0)) << writer.GetLastErrorString();
    EXPECT_EQ(0u, std::string(message.Buffer()).rfind(reason, 0)) << message.Buffer();
    // The old content is still there after the refused write.
    EXPECT_EQ("OLD", zeqtest::ReadFile(target));
}

TEST_F(Writer3dsTest, ReferenceRootSetsTheMasterScale) {
    KZeqNode* root = AddNode("Zeq_Root");
    // A top node named "Zeq_Root" with scale 2.54 makes the master scale 1, and it is not written
    // as an object node.
    root->SetDefaultS(KZeqVector4(2.54, 2.54, 2.54, 0));
    AddQuad(AddNode("Quad", root));
    const std::string path = WriteScene();
    Written3ds file(path);
    meshset3dsHeld settings;
    GetMeshSet3ds(file.Db(), &settings.mRecord);
    EXPECT_NEAR(settings->masterscale, 1.0f, 1e-6);
    EXPECT_EQ(GetObjectNodeCount3ds(file.Db()), 1u);
    kfmesh3dsHeld quad;
    GetObjectMotionByIndex3ds(file.Db(), 0, &quad.mRecord);
    // With the root left out, the quad stands at the top with an empty parent name.
    EXPECT_STREQ(quad->parent, "");
}

TEST_F(Writer3dsTest, NurbsAreTriangulatedWithoutTextureMapping) {
    KZeqNode* node = AddNode("Patch");
    KZeqNurb* nurb = mManager.CreateKZeqNurb();
    // A bilinear patch: order 2 each way, with 2 by 2 control points at the corners of the unit
    // square.
    nurb->SetOrder(2, 2);
    ASSERT_TRUE(nurb->InitControlPoints(2, KZeqNurb::eOPEN, 2, KZeqNurb::eOPEN));
    for (int i = 0; i < 4; ++i) nurb->GetControlPoints()[i] = KZeqVector4(i % 2, i / 2, 0, 1);
    // The integer division i / 2 gives both knot vectors as 0, 0, 1, 1.
    for (int i = 0; i < 4; ++i) nurb->GetUKnotVector()[i] = nurb->GetVKnotVector()[i] = i / 2;
    nurb->SetStep(2, 2);
    node->SetNodeAttribute(nurb);
    const std::string path = WriteScene();
    // The scene's node must still hold the same NURBS object after the write.
    EXPECT_EQ(nurb, node->GetNurb()) << "written from a triangulated copy, the scene keeps its NURBS";
    Written3ds file(path);
    EXPECT_EQ(GetMeshCount3ds(file.Db()), 1u);
}

TEST_F(Writer3dsTest, NullOptionsAreReportedAndTheFileStillWritten) {
    AddQuad(AddNode("Quad"));
    KZeqWriter3DS writer(mManager);
    const std::string path = Path("null.3ds");
    ASSERT_TRUE(writer.FileCreate(path.c_str()));
    // With null options the write still succeeds, and only the error ID records that no options
    // were set.
    EXPECT_TRUE(writer.Write(*mScene, nullptr));
    EXPECT_EQ(writer.GetLastErrorID(), KZeqWriter::eStreamOptionsNotSet);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(Writer3dsTest, MeshWithBaseTransformAndPentagon) {
    KZeqNode* node = AddNode("Penta");
    node->SetDefaultT(KZeqVector4(1, 2, 3, 0));
    node->SetDefaultR(KZeqVector4(0, 90, 0, 0));
    // One five-sided polygon, which the writer must split into three triangles.
    KZeqMesh* mesh = AddMesh(node, {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0.5, 2, 0, 0}, {0, 1, 0, 0}},
                             {{0, 1, 2, 3, 4}});
    (void)mesh;
    const std::string path = WriteScene();
    Written3ds file(path);
    mesh3dsHeld record;
    GetMeshByIndex3ds(file.Db(), 0, &record.mRecord);
    ASSERT_EQ(record->facecount, 3);
    // The expected triangles are (0, 1, 2), (2, 3, 0) and (0, 3, 4), and every face has flags 7.
    const std::uint16_t expected[3][3] = {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}};
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(record->faces[f].a, expected[f][0]);
        EXPECT_EQ(record->faces[f].b, expected[f][1]);
        EXPECT_EQ(record->faces[f].c, expected[f][2]);
        EXPECT_EQ(record->faces[f].flags, 7);
    }
    // (1, 0, 0) turned 90 degrees about Y lands on (0, 0, -1), moved by (1, 2, 3): (1, 2, 2) -> file (1, -2, 2).
    EXPECT_NEAR(record->vertices[1].x, 1.0f, 1e-5);
    EXPECT_NEAR(record->vertices[1].y, -2.0f, 1e-5);
    EXPECT_NEAR(record->vertices[1].z, 2.0f, 1e-5);
    // Without normals every face is in group 1.
    EXPECT_EQ(record->smoothgroups[2], 1u);
    // Read back, the points come out of the frame as they were.
    KZeqScene* back = mManager.CreateKZeqScene();
    ASSERT_TRUE(Import3ds(path, nullptr, back));
    KZeqNode* read = Find("Penta", back);
    ASSERT_TRUE(read && read->GetMesh());
    // Read back, point 3 is (0.5, 2) again, the local point before the node's rotation and
    // translation.
    const KZeqVector4 p = read->GetMesh()->GetControlPoints()[3];
    EXPECT_NEAR(p[0], 0.5, 1e-5);
    EXPECT_NEAR(p[1], 2.0, 1e-5);
}

TEST_F(Writer3dsTest, FlatFacesGetTheirOwnSmoothingGroups) {
    // A cube of 24 points, four per side, with the side normals.
    std::vector<KZeqVector4> points;
    std::vector<std::vector<int>> polygons;
    const double sides[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : sides) {
        // The axis is the side normal's nonzero component, and u and v are the next two axes in
        // turn.
        const int axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        const double sign = n[axis];
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        std::vector<int> polygon;
        for (int c = 0; c < 4; ++c) {
            KZeqVector4 p(0, 0, 0, 0);
            p[axis] = sign;
            // Negative sides walk the corners backwards, so each face winds outward along its
            // normal.
            p[u] = corners[sign > 0 ? c : 3 - c][0];
            p[v] = corners[sign > 0 ? c : 3 - c][1];
            polygon.push_back(static_cast<int>(points.size()));
            points.push_back(p);
        }
        polygons.push_back(polygon);
    }
    KZeqMesh* mesh = AddMesh(AddNode("Cube"), points, polygons);
    mesh->InitNormals(0);
    // Point i lies on side i / 4, and it takes that side's normal.
    for (int i = 0; i < 24; ++i) mesh->GetNormals()[i] = KZeqVector4(sides[i / 4][0], sides[i / 4][1], sides[i / 4][2], 0);
    const std::string path = WriteScene();
    Written3ds file(path);
    mesh3dsHeld record;
    GetMeshByIndex3ds(file.Db(), 0, &record.mRecord);
    ASSERT_EQ(record->facecount, 12);
    // Each of the 12 triangles gets its own bit, starting at 4 and moving two bits per face: face
    // 0 gets 4, face 1 gets 16, and face 11 gets 4 << 22, or 1 << 24.
    for (int f = 0; f < 12; ++f) EXPECT_EQ(record->smoothgroups[f], 4u << (2 * f)) << f;
}

TEST_F(Writer3dsTest, TexturedMeshGetsDefaultMaterialAndPlanarUVs) {
    KZeqMesh* mesh = AddQuad(AddNode("Tex"));
    AddWoodTexture(mesh, "wood.jpg");
    const std::string path = WriteScene();
    // The default material made for the texture is also added to the scene's mesh, which keeps it
    // after the write.
    ASSERT_EQ(mesh->GetMaterialCount(0), 1) << "the scene's mesh keeps its new material";
    Written3ds file(path);
    mesh3dsHeld record;
    GetMeshByIndex3ds(file.Db(), 0, &record.mRecord);
    ASSERT_EQ(record->matgroupcount, 1);
    // Every face is in the one material group, named after the material and texture indices.
    EXPECT_STREQ(record->matgroups[0].name, "1.Mat0Tex0");
    // The quad's third point gets planar coordinates (1, 1).
    EXPECT_EQ(record->texverts[2].u, 1.0f);
    EXPECT_EQ(record->texverts[2].v, 1.0f);
    material3dsHeld material;
    GetMaterialByName3ds(file.Db(), "1.Mat0Tex0", &material.mRecord);
    ASSERT_NE(material.mRecord, nullptr);
    EXPECT_STREQ(material->texture1.name, "wood.jpg");
    // The default diffuse is expected at 0.588, to within one step of 255.
    EXPECT_NEAR(material->diffuse[0], 0.588f, 1.0f / 255);
}

// One case: the test name, the texture's file path, the map name expected in the file, and whether
// an "is too long" warning is expected.
struct MapNameCase {
    const char* mName;
    const char* mFile;
    const char* mMap;
    bool mWarns;
};

class MapNames3dsTest : public Writer3dsTest, public testing::WithParamInterface<MapNameCase> {};

TEST_P(MapNames3dsTest, LongNamesShortened) {
    KZeqMesh* mesh = AddQuad(AddNode("Tex"));
    KZeqMaterial* material = mManager.CreateKZeqMaterial("Mat");
    mesh->InitMaterialIndices(KZeqMesh::eALL_SAME);
    mesh->AddMaterial(material);
    KZeqTexture* texture = mManager.CreateKZeqTexture("t");
    texture->SetFileName(GetParam().mFile);
    // The 2.0 for the other axis does not touch uscale, which the test checks.
    texture->SetScale(0.0, 2.0);  // a zero scale is taken as 1
    mesh->InitTextureIndices(KZeqMesh::eALL_SAME);
    mesh->AddTexture(texture);
    const std::string path = WriteScene();
    Written3ds file(path);
    material3dsHeld record;
    GetMaterialByIndex3ds(file.Db(), 0, &record.mRecord);
    EXPECT_STREQ(record->texture1.name, GetParam().mMap);
    // The zero U scale is written as 1, and the offset stays finite rather than coming from a
    // division by zero.
    EXPECT_EQ(record->texture1.uscale, 1.0f);
    EXPECT_TRUE(std::isfinite(record->texture1.uoffset));
    EXPECT_EQ(std::string(mMessage.Buffer()).find("is too long") != std::string::npos, GetParam().mWarns);
}

INSTANTIATE_TEST_SUITE_P(Lengths, MapNames3dsTest,
                         testing::Values(MapNameCase{"Eleven", "d/abcdef.jp", "d/abcdef.jp", false},
                                         MapNameCase{"TwelvePart", "dir/abcdefgh.jpg", "abcdefgh.jpg", false},
                                         MapNameCase{"Thirteen", "dir/abcdefghi.jpg", "Tex0", true}),
                         [](const testing::TestParamInfo<MapNameCase>& info) { return info.param.mName; });

TEST_F(Writer3dsTest, TextureCopiedBesideTheOutputOnce) {
    const std::string source = WriteText("maps/wood.jpg", "JPEGDATA");
    KZeqMesh* mesh = AddQuad(AddNode("Tex"));
    AddWoodTexture(mesh, source);
    WriteScene();
    // The first write copies the texture from maps/ into the output's folder under its file name.
    std::ifstream copied(Path("wood.jpg"));
    std::string text((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "JPEGDATA");
    // An existing file of that name is not overwritten by the next write: "KEPT" survives.
    WriteText("wood.jpg", "KEPT");
    WriteScene();
    std::ifstream kept(Path("wood.jpg"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "KEPT");
}

// A file "a\\b.3ds" (its '\\' a part of its name) is written as named, its texture's copy and its
// temporary beside it: nothing is made in a folder "a", nothing is left but the two.
TEST_F(Writer3dsTest, AFileNamedWithABackslashKeepsItsCompanionsBesideIt) {
    AddWoodTexture(AddQuad(AddNode("Tex")), WriteText("maps/wood.jpg", "JPEGDATA"));
    ASSERT_TRUE(Export3ds(Path("a\\b.3ds"))) << mError << " " << mMessage.Buffer();
    std::set<std::string> names;
    // Every entry under the test folder is listed relative to it, so a stray folder "a" or a
    // leftover temporary would show up in the set.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mDir.Path()))
        names.insert(entry.path().lexically_relative(mDir.Path()).string());
    EXPECT_EQ((std::set<std::string>{"a\\b.3ds", "maps", "maps/wood.jpg", "wood.jpg"}), names);
}

TEST_F(Writer3dsTest, TooManyVerticesRefusedWithAMessage) {
    // 65536 points, one more than a 3DS mesh holds.
    std::vector<KZeqVector4> points(65536);
    for (int i = 0; i < 65536; ++i) points[static_cast<std::size_t>(i)] = KZeqVector4(i, 0, 0, 0);
    AddMesh(AddNode("Huge"), points, {{0, 1, 2}});
    AddQuad(AddNode("Small"));
    const std::string path = WriteScene();
    EXPECT_NE(std::string(mMessage.Buffer()).find("at most 65535"), std::string::npos);
    Written3ds file(path);
    // Only "Small" is written: the oversized mesh is skipped with a message, and the rest of the
    // scene still goes out.
    EXPECT_EQ(GetMeshCount3ds(file.Db()), 1u);
}

TEST_F(Writer3dsTest, UVPerPolygonConvertsACopyAndLeavesTheSceneMesh) {
    KZeqMesh* mesh = AddQuad(AddNode("Split"));
    AddWoodTexture(mesh, "wood.jpg");
    mesh->InitTextureUVIndices(KZeqMesh::eBY_POLYGON_VERTEX);
    // Four UVs, (0, 1), (0.25, 0.75), (0.5, 0.5) and (0.75, 0.25), one for each corner of the
    // quad.
    for (int i = 0; i < 4; ++i) mesh->GetLayer(0)->GetUVs()->GetDirectArray().Add(KZeqVector2(i * 0.25, 1 - i * 0.25));
    for (int i = 0; i < 4; ++i) mesh->SetTextureUVIndex(0, i, i);
    const std::string path = WriteScene();
    // The conversion works on a copy, so the scene's mesh keeps its four control points.
    EXPECT_EQ(mesh->GetControlPointsCount(), 4);
    Written3ds file(path);
    mesh3dsHeld record;
    GetMeshByIndex3ds(file.Db(), 0, &record.mRecord);
    EXPECT_EQ(record->vertexcount, 4);
    // Each corner has its own UV, so no point needs splitting: four vertices, and vertex 3 has u
    // 0.75.
    EXPECT_EQ(record->texverts[3].u, 0.75f);
}

// ---- Motion ------------------------------------------------------------------------------

// The last key 1.02 s in: the tracks run to frame 31, the first at or after it.
TEST_F(Writer3dsTest, KeysToOnePointOhTwoSecondsReachFrame31) {
    KZeqNode* node = AddNode("Moving");
    AddQuad(node);
    // Key times are frames at 30 per second: 30.6 frames is 1.02 s, so the track runs to frame 31,
    // the first whole frame at or after it.
    LinearKeys(Take(node)->GetTranslationX(), {{0, 0}, {30.6, 10}});
    const std::string path = WriteScene();
    Written3ds file(path);
    kfmesh3dsHeld motion;
    GetObjectMotionByIndex3ds(file.Db(), 0, &motion.mRecord);
    // Frames 0 through 31 give 32 position keys, and the rotation track is resampled to the same
    // 32.
    EXPECT_EQ(motion->npkeys, 32u);
    EXPECT_EQ(motion->nrkeys, 32u);
    kfsets3dsHeld sets;
    GetKfSets3ds(file.Db(), &sets.mRecord);
    EXPECT_EQ(sets->anim.length, 31) << "counted at 30 frames per second";
}

TEST_F(Writer3dsTest, UnwritablePathFailsAndLeavesTheTargetAlone) {
    AddQuad(AddNode("Quad"));
    // A target in a folder that does not exist is reported as eFileNotCreated.
    EXPECT_FALSE(Export3ds(Path("missing/dir/out.3ds")));
    EXPECT_EQ(mError, KZeqIO::eFileNotCreated);
    // An existing file survives a failed write.
    const std::string target = WriteText("keep.3ds", "OLD");
    KZeqWriter3DS writer(mManager);
    // The failed FileCreate leaves no file open, and the next FileCreate on the same writer still
    // works.
    EXPECT_FALSE(writer.FileCreate(Path("missing/dir/out.3ds").c_str()));
    EXPECT_FALSE(writer.IsFileOpen());
    ASSERT_TRUE(writer.FileCreate(target.c_str()));
    EXPECT_TRUE(writer.IsFileOpen());
    KStreamOptions3ds options;
    PushErrList3ds(ERR_INVALID_DATA);  // cleared by Write: not a failure
    ignoretoolkiterr3ds = 0;
    ASSERT_TRUE(writer.Write(*mScene, &options));
    EXPECT_FALSE(writer.IsFileOpen());  // written, closed and renamed over the target
    std::ifstream replaced(target, std::ios::binary);
    EXPECT_NE(std::string((std::istreambuf_iterator<char>(replaced)), std::istreambuf_iterator<char>()), "OLD");
    // A second target is opened and closed without a write, then opened again and dropped with the
    // writer. Neither step may replace it.
    const std::string other = WriteText("keep2.3ds", "OLD");
    {
        KZeqWriter3DS dropped(mManager);
        ASSERT_TRUE(dropped.FileCreate(other.c_str()));
        EXPECT_TRUE(dropped.FileClose());
        EXPECT_FALSE(dropped.IsFileOpen());
        ASSERT_TRUE(dropped.FileCreate(other.c_str()));
    }  // destroyed without a write
    std::ifstream old(other, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>()), "OLD");
    // No ".tmp" names are left in the folder after the written, closed and dropped writers.
    for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// ---- A failed export leaves every file as it was -------------------------------------------

// A grid whose file outgrows a few pages, with a texture copied beside the output.
class Writer3dsFailureTest : public Writer3dsTest {
protected:
    // The fixture builds a 40 by 40 grid of points with 39 by 39 quads, so the file runs past a
    // few 4 KiB pages, and it gives the mesh a texture that exists.
    void SetUp() override {
        Writer3dsTest::SetUp();
        std::vector<KZeqVector4> points;
        std::vector<std::vector<int>> quads;
        for (int i = 0; i < 40 * 40; ++i) points.emplace_back(i % 40, i / 40, 0, 0);
        // i + i / 39 skips the last point of each row, so quad i starts at its lower-left point.
        // Quad 0 is (0, 1, 41, 40), and quad 39 starts at point 40, the next row.
        for (int i = 0; i < 39 * 39; ++i) quads.push_back({i + i / 39, i + i / 39 + 1, i + i / 39 + 41, i + i / 39 + 40});
        AddWoodTexture(AddMesh(AddNode("Grid"), points, quads), WriteText("maps/wood.jpg", "JPEGDATA"));
    }
    // Exports to target through the writer: "" when that failed with error and
    // systemError, the message giving the system's reason.
    std::string FailsWith(const std::string& target, int error, int systemError) {
        KZeqWriter3DS writer(mManager);
        KStreamOptions3ds options;
        // Each outcome other than the expected failure returns a text naming what happened, so the
        // caller's EXPECT_EQ shows it.
        if (!writer.FileCreate(target.c_str())) return "not created";
        if (writer.Write(*mScene, &options)) return "written";
        KString message;
        writer.GetMessage(message);
        if (writer.GetLastErrorID() != error || writer.GetError().GetLastSystemError() != systemError)
            return "error " + std::to_string(writer.GetLastErrorID()) + ", system error " +
                   std::to_string(writer.GetError().GetLastSystemError()) + ": " + message.Buffer();
        // The message must carry the quoted target followed by the system's text for systemError.
        if (std::string(message.Buffer()).find("\"" + target + "\": " + std::strerror(systemError)) == std::string::npos)
            return std::string("the message: ") + message.Buffer();
        return "";
    }
    // Old content kept, no texture copy and no temporary beside it.
    std::string Kept(const std::string& target, const std::string& old) {
        if (zeqtest::ReadFile(target) != old) return "the file changed";
        // The texture copy would sit beside the target under the name wood.jpg.
        const std::string directory = std::filesystem::path(target).parent_path();
        if (std::filesystem::exists(directory + "/wood.jpg")) return "a texture copy was left";
        return zeqtest::NamesWith(directory, ".tmp").empty() ? "" : "a temporary was left";
    }
};

// A write refused for its size is no full disk to the system: its reason, and
// error 3 with it; the texture copy made before goes with the file.
TEST_F(Writer3dsFailureTest, AFileTooLargeSaysSoAndLeavesEveryFileAsItWas) {
    const std::string target = WriteText("keep.3ds", "OLD");
    std::string failure;
    {
        // The size limit applies only inside this block, so the checks that follow run without it.
        zeqtest::ScopedFileSizeLimit limit(4096);
        // EFBIG is expected, not ENOSPC, under eOutOfDiskSpace.
        failure = FailsWith(target, KZeqWriter::eOutOfDiskSpace, EFBIG);
    }
    EXPECT_EQ("", failure);
    EXPECT_EQ("", Kept(target, "OLD"));
}

// The disk fills while the file is written, after the texture was copied.
TEST_F(Writer3dsFailureTest, AFullDiskLeavesEveryFileAsItWas) {
    const std::string full = Path("full");
    std::filesystem::create_directory(full);
    // The work runs on a device that fills up. An empty result means no such device could be made,
    // and the test is skipped.
    const std::optional<std::string> answer = zeqtest::OnAFullDevice(full, [&]() -> std::string {
        // Three pages freed: one for the old file, one for the texture copy, too few for the new file.
        const std::string filler = full + "/filler";
        if (::truncate(filler.c_str(), static_cast<off_t>(std::filesystem::file_size(filler)) - 3 * 4096) != 0)
            return "no room made";
        const std::string target = full + "/scene.3ds";
        zeqtest::WriteFile(target, "OLD");
        const std::string failure = FailsWith(target, KZeqWriter::eOutOfDiskSpace, ENOSPC);
        // The failure is checked first. Only when it matches are the files checked for their old
        // content and leftovers.
        return failure.empty() ? Kept(target, "OLD") : failure;
    });
    if (!answer) GTEST_SKIP() << zeqtest::NoMountsOfItsOwn() << ", for a memory file system";
    EXPECT_EQ("", *answer);
}

// The complete file cannot take its name (a busy file).
TEST_F(Writer3dsFailureTest, ARefusedRenameLeavesEveryFileAsItWas) {
    const std::string target = WriteText("keep.3ds", "OLD");
    const std::optional<std::string> answer = zeqtest::OnABusyFile(
        target, [&] { return FailsWith(target, KZeqWriter::eFileNotCreated, EBUSY); });
    if (!answer) GTEST_SKIP() << zeqtest::NoBusyFile();
    EXPECT_EQ("", *answer);
    EXPECT_EQ("", Kept(target, "OLD"));
}

// The failure leads the message, before the warnings about textures (which
// run to thousands of characters in a scene of many): a write refused for its
// size, and a file that cannot take its name.
TEST_F(Writer3dsFailureTest, TheFailureComesFirstInTheMessage) {
    // Twenty textures that do not exist produce a long run of warnings after which the failure
    // could be buried.
    for (int i = 0; i < 20; ++i) {
        KZeqMesh* mesh = AddQuad(AddNode(("Gone" + std::to_string(i)).c_str()));
        AddWoodTexture(mesh, Path("maps/gone" + std::to_string(i) + ".jpg"));
    }
    const std::string target = WriteText("keep.3ds", "OLD");
    // Runs one write through a fresh writer, and returns "" only when it failed, the warnings are
    // present and the message begins with the given line.
    const auto first = [&](const std::function<bool(KZeqWriter3DS&)>& write, const std::string& line) -> std::string {
        KZeqWriter3DS writer(mManager);
        if (!writer.FileCreate(target.c_str())) return "not created";
        if (write(writer)) return "written";
        KString message;
        writer.GetMessage(message);
        const std::string text = message.Buffer();
        if (text.find("Unable to locate texture file") == std::string::npos) return "no warnings: " + text;
        return text.compare(0, line.size(), line) == 0 ? "" : "the message: " + text;
    };
    KStreamOptions3ds options;
    EXPECT_EQ("", first([&](KZeqWriter3DS& writer) {
        // The size limit is scoped to the lambda, so it holds only for this one Write.
        zeqtest::ScopedFileSizeLimit limit(4096);
        return writer.Write(*mScene, &options);
    }, "Error writing \"" + target + "\": File too large\n"));
    const std::optional<std::string> busy = zeqtest::OnABusyFile(target, [&] {
        return first([&](KZeqWriter3DS& writer) { return writer.Write(*mScene, &options); },
                     "Cannot replace \"" + target + "\": Device or resource busy");
    });
    // Both failures leave the old content. This is checked before the skip, so it holds even where
    // no busy file can be made.
    EXPECT_EQ("OLD", zeqtest::ReadFile(target));
    if (!busy) GTEST_SKIP() << zeqtest::NoBusyFile();
    EXPECT_EQ("", *busy);
}

// Found by fuzzing: a read key at frame 10^8 made the writer resample 10^8
// keys per track (gigabytes). Such an animation is refused; the target stays.
TEST_F(Writer3dsTest, FuzzAnimationOfHugeLengthIsRefused) {
    KZeqNode* node = AddNode("Far");
    AddQuad(node);
    // A key at frame 10^8 makes an animation far longer than the writer accepts.
    LinearKeys(Take(node)->GetTranslationX(), {{0, 0}, {1e8, 1}});
    const std::string target = WriteText("far.3ds", "OLD");
    EXPECT_FALSE(Export3ds(target));
    // The refusal names the length in frames at 30 frames per second.
    EXPECT_NE(std::string(mMessage.Buffer()).find("frames at 30 frames per second"), std::string::npos);
    std::ifstream kept(target, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "OLD");
    // Without animation the same scene is written at its pose.
    EXPECT_TRUE(Export3ds(target, [](KStreamOptionsBase& o) { o.SetOption(KStreamOptionsBase::eANIM, 0); }));
}

// A dummy hierarchy with animated transforms and two textured materials,
// written and read back by our reader and by lib3ds: per-frame transforms equal.
TEST_F(Writer3dsTest, RoundTrip) {
    KZeqNode* hips = AddNode("Hips");
    // The hips move up 5 and turn 120 degrees about Y over frames 0 to 20. The body below them
    // scales and turns about X with a key at frame 10 in between.
    LinearKeys(Take(hips)->GetTranslationY(), {{0, 0}, {20, 5}});
    LinearKeys(Take(hips)->GetEulerRotationY(), {{0, 0}, {20, 120}});
    KZeqNode* body = AddNode("Body", hips);
    body->SetDefaultT(KZeqVector4(0, 3, 0, 0));
    KZeqMesh* mesh = AddMesh(body, {{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 2, 0, 0}, {0, 2, 0, 0}, {1, 3, 0, 0}},
                             {{0, 1, 2, 3}, {3, 2, 4}});
    LinearKeys(Take(body)->GetScaleX(), {{0, 1}, {20, 2}});
    LinearKeys(Take(body)->GetEulerRotationX(), {{0, 10}, {10, 45}, {20, -30}});
    KZeqMaterial* red = mManager.CreateKZeqMaterial("Red");
    red->SetDiffuse(KZeqColor(1, 0, 0, 1));
    KZeqMaterial* blue = mManager.CreateKZeqMaterial("Blue");
    blue->SetDiffuse(KZeqColor(0, 0, 1, 1));
    mesh->InitMaterialIndices(KZeqMesh::eBY_POLYGON);
    mesh->InitTextureIndices(KZeqMesh::eBY_POLYGON);
    KZeqTexture* a = mManager.CreateKZeqTexture("a");
    a->SetFileName("a.jpg");
    KZeqTexture* b = mManager.CreateKZeqTexture("b");
    b->SetFileName("b.jpg");
    mesh->AddMaterial(red);
    mesh->AddMaterial(blue);
    mesh->AddTexture(a);
    mesh->AddTexture(b);
    // Polygon 0 takes material and texture 0 (red, a.jpg), and polygon 1 takes material and
    // texture 1 (blue, b.jpg).
    mesh->GetLayer(0)->GetMaterials()->GetIndexArray().Add(0);
    mesh->GetLayer(0)->GetMaterials()->GetIndexArray().Add(1);
    mesh->GetLayer(0)->GetTextures()->GetIndexArray().Add(0);
    mesh->GetLayer(0)->GetTextures()->GetIndexArray().Add(1);
    mesh->InitTextureUVIndices(KZeqMesh::eBY_CONTROL_POINT);
    // One UV for each point, (i * 0.2, 0.5), so point 4 has u 0.8.
    for (int i = 0; i < 5; ++i) mesh->GetLayer(0)->GetUVs()->GetDirectArray().Add(KZeqVector2(i * 0.2, 0.5));
    // Rescaling is off on both write and read, so the transforms compare in the same units.
    const std::string path = WriteScene([](KStreamOptionsBase& o) { o.SetOption(KStreamOptionsBase::eRESCALE, 0); });

    KZeqScene* back = mManager.CreateKZeqScene();
    ASSERT_TRUE(Import3ds(path, [](KStreamOptionsBase& o) { o.SetOption(KStreamOptionsBase::eRESCALE, 0); }, back));
    KZeqNode* hipsBack = Find("Hips", back);
    KZeqNode* bodyBack = Find("Body", back);
    ASSERT_TRUE(hipsBack && bodyBack && bodyBack->GetMesh());
    EXPECT_EQ(bodyBack->GetParent(), hipsBack);
    for (long long frame = 0; frame <= 20; ++frame) {
        // Both matrices are taken at the same 30-per-second frame, once from the original body and
        // once from the body read back.
        const KZeqXMatrix& want = body->GetGlobalFromCurrentTake(Frame30(frame));
        const KZeqXMatrix& got = bodyBack->GetGlobalFromCurrentTake(Frame30(frame));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.mData[r][c], want.mData[r][c], 1e-4) << frame;
    }
    KZeqMesh* meshBack = bodyBack->GetMesh();
    ASSERT_EQ(meshBack->GetPolygonCount(), 3);
    EXPECT_EQ(meshBack->GetMaterialCount(0), 2);
    EXPECT_EQ(meshBack->GetTextureCount(0), 2);
    const KArrayTemplate<KZeqVector2>& uvs = meshBack->GetLayer(0)->GetUVs()->GetDirectArray();
    EXPECT_NEAR(uvs[4][0], 0.8, 1e-6);
#ifdef ZEQ_HAVE_LIB3DS
    // The peer reader's transforms are checked at frames 0, 7 and 20, at a scale of 1.
    ExpectSameAsPeer(path, *back, 1.0, {0.0f, 7.0f, 20.0f});
#endif
}

}  // namespace
}  // namespace zeq3dstest
