// Meshes, layers, materials and textures: whole scenes through both writers
// and back, older records with their edge cases and damaged indices, and the
// merging of equal textures and materials.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/kzeqcamera.h"
#include "content/kzeqlayer.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "content/kzeqtexture.h"
#include "fileio/tests/fileio_test_support.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqimporter.h"
#include "io/kzeqreaderzeq.h"
#include "io/tests/zeqroundtrip.h"
#include "scene/kzeqentity.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "tools/zeqgeometryscene.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;
using namespace zeqiotest;
using namespace zeqcompare;
using namespace zeqroundtrip;

namespace {

// Short alias for the layer element class, used here only for its mapping and reference mode
// constants.
typedef KZeqLayerElement E;

// Runs once for each entry of kZeqFileCases. One manager owns everything a test creates, the
// scenes read back included, so an original and its read copy live side by side in it. The
// temporary directory holds the written files.
struct GeometryFileTest : ::testing::TestWithParam<ZeqFileCase> {
    // A mesh of one triangle over three control points, not yet on a node.
    KZeqMesh* Triangle() {
        // InitControlPoints(3) only sizes the point array; no positions are set here, so the mesh
        // is about topology alone.
        KZeqMesh* mesh = mManager.CreateKZeqMesh();
        mesh->InitControlPoints(3);
        // The single polygon names points 0, 1 and 2, in that order, between BeginPolygon and
        // EndPolygon.
        mesh->BeginPolygon();
        for (int v = 0; v < 3; ++v) mesh->AddPolygon(v);
        mesh->EndPolygon();
        return mesh;
    }
    // The mesh on a new node "Mesh<n>", the root's n-th child.
    void Hang(KZeqScene& scene, KZeqMesh* mesh) {
        // The name is taken from the child count before the node is added, so the first mesh hung
        // becomes Mesh0 and the second Mesh1. The read-back loops rely on that order when they
        // index the root's children by row.
        const std::string name = "Mesh" + std::to_string(scene.GetRootNode()->GetChildCount());
        KZeqNode* node = mManager.CreateKZeqNode(name.c_str());
        node->SetNodeAttribute(mesh);
        scene.GetRootNode()->AddChild(node);
    }
    // The scene through a file of the test's form; null with the error.
    KZeqScene* WriteAndRead(KZeqScene& scene, const char* file, std::string& error) {
        const std::string path = mDir / file;
        // If the write fails, the error filled by WriteZeqFile is returned with null and no read
        // is tried. Otherwise the file is read into the same manager as the original.
        if (!WriteZeqFile(mManager, scene, GetParam(), path, "", &error)) return nullptr;
        return ReadZeqFile(mManager, path, "", &error);
    }
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
};

// A null element gives an empty vector, so a missing element compares equal to {} instead of
// crashing the check.
std::vector<int> Indices(const E* element) {
    std::vector<int> values;
    for (int i = 0; element && i < element->GetIndexArray().GetCount(); ++i)
        values.push_back(element->GetIndexArray()[i]);
    return values;
}

}  // namespace

// Every form the test runs with must give back the scene BuildGeometryScene made, up to the losses
// listed for that form.
TEST_P(GeometryFileTest, WholeSceneComesBack) {
    const ZeqFileCase& form = GetParam();
    KZeqScene* scene = mManager.CreateKZeqScene();
    BuildGeometryScene(mManager, *scene);
    const std::string path = mDir / "geometry.zeq";
    std::string error;
    ASSERT_TRUE(WriteZeqFile(mManager, *scene, form, path, "", &error)) << error;
    KZeqScene* read = ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, read) << error;
    EXPECT_EQ("", CompareScenes(*scene, *read, form.mLosses).Report());
    // The shared material is one object after the read, used by both meshes.
    KZeqNode* prop = read->GetRootNode()->GetChild(1)->GetChild(0);
    ASSERT_TRUE(prop && prop->GetMesh());
    EXPECT_EQ(read->GetEntity()->GetMaterial(KString("Material::Blue")), prop->GetMesh()->GetMaterial(0, 0));
    // Writing does not leave the scene changed: a second write reads the same.
    ASSERT_TRUE(WriteZeqFile(mManager, *scene, form, path, "", &error)) << error;
    KZeqScene* again = ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, again) << error;
    EXPECT_EQ("", CompareScenes(*scene, *again, form.mLosses).Report());
}

// Textures only added (AddTexture: index to direct without indices, as the
// older files read them), one mesh a row: names per layer, "-" for a layer
// whose texture element is empty (not written, so not counted either).
TEST_P(GeometryFileTest, AddedTexturesComeBack) {
    const ZeqFileCase& form = GetParam();
    // One row per mesh, one inner list per layer. Row 0 puts Wood and Stone on layer 0, row 1 puts
    // one texture on each of two layers, and row 2 leaves layer 0's element empty and puts Stone
    // on layer 1.
    const std::vector<std::vector<const char*>> rows[] = {
        {{"Wood", "Stone"}}, {{"Wood"}, {"Stone"}}, {{"-"}, {"Stone"}}};
    KZeqScene* scene = mManager.CreateKZeqScene();
    KZeqMaterial* blue = mManager.CreateKZeqMaterial("Blue");
    std::map<std::string, KZeqTexture*> textures;
    for (const char* name : {"Wood", "Stone"}) textures[name] = mManager.CreateKZeqTexture(name);
    for (const auto& layers : rows) {
        KZeqMesh* mesh = Triangle();
        mesh->AddMaterial(blue, 0);
        // Layer indices follow the position in the row, so AddTexture is given l as its layer.
        for (std::size_t l = 0; l < layers.size(); ++l)
            for (const char* name : layers[l])
                if (*name == '-')
                    mesh->GetLayer(static_cast<int>(l))->SetTextures(new KZeqLayerElementTexture);
                else
                    mesh->AddTexture(textures[name], static_cast<unsigned>(l));
        Hang(*scene, mesh);
    }
    std::string error;
    KZeqScene* read = WriteAndRead(*scene, "added.zeq", error);
    ASSERT_NE(nullptr, read) << error;
    EXPECT_EQ("", CompareScenes(*scene, *read, form.mLosses).Report());
    // Three rows give three meshes, hung in order as Mesh0 to Mesh2, so child r is row r's mesh.
    for (int r = 0; r < 3; ++r) {
        KZeqMesh* mesh = read->GetRootNode()->GetChild(r)->GetMesh();
        ASSERT_NE(nullptr, mesh);
        for (std::size_t l = 0; l < rows[r].size(); ++l) {
            std::string names, expected;
            // Names are full names with their "Texture::" prefix, each followed by a space. A "-"
            // adds nothing to the expected string, so an empty layer must read back with a texture
            // count of 0.
            for (int k = 0; k < mesh->GetTextureCount(static_cast<unsigned>(l)); ++k)
                names += std::string(mesh->GetTexture(k, static_cast<unsigned>(l))->GetName()) + " ";
            for (const char* name : rows[r][l])
                if (*name != '-') expected += std::string("Texture::") + name + " ";
            EXPECT_EQ(expected, names) << "mesh " << r << " layer " << l;
        }
    }
}
// UVs by control point, through indices or direct: each control point's UV
// comes back, however the form keeps the element.
TEST_P(GeometryFileTest, UVsByControlPointComeBack) {
    // expected[0] is what the index-to-direct element built below resolves to. With the direct
    // array {(0,0), (1,0.5)} and indices {1,0,1}, point 0 gets (1,0.5), point 1 gets (0,0) and
    // point 2 gets (1,0.5).
    const std::vector<KZeqVector2> expected[] = {{KZeqVector2(1, 0.5), KZeqVector2(0, 0), KZeqVector2(1, 0.5)},
                                                 {KZeqVector2(0.25, 0.75), KZeqVector2(0.5, 0.5), KZeqVector2(1, 1)}};
    KZeqScene* scene = mManager.CreateKZeqScene();
    for (int m = 0; m < 2; ++m) {
        KZeqMesh* mesh = Triangle();
        // Layer 0 must exist before GetLayer(0) is given the element.
        mesh->CreateLayer();
        auto* uvs = new KZeqLayerElementUV;
        uvs->SetMappingMode(E::eBY_CONTROL_POINT);
        // Mesh 0 keeps its UVs through indices, while mesh 1 fills only the direct array, one UV
        // per control point.
        if (m == 0) {
            uvs->SetReferenceMode(E::eINDEX_TO_DIRECT);
            uvs->GetDirectArray().Add(KZeqVector2(0, 0)), uvs->GetDirectArray().Add(KZeqVector2(1, 0.5));
            for (int index : {1, 0, 1}) uvs->GetIndexArray().Add(index);
        } else {
            for (const KZeqVector2& uv : expected[1]) uvs->GetDirectArray().Add(uv);
        }
        mesh->GetLayer(0)->SetUVs(uvs);
        Hang(*scene, mesh);
    }
    std::string error;
    KZeqScene* read = WriteAndRead(*scene, "uvs.zeq", error);
    ASSERT_NE(nullptr, read) << error;
    for (int m = 0; m < 2; ++m) {
        KZeqMesh* mesh = read->GetRootNode()->GetChild(m)->GetMesh();
        const KZeqLayerElementUV* uvs = mesh && mesh->GetLayer(0) ? mesh->GetLayer(0)->GetUVs() : nullptr;
        ASSERT_TRUE(uvs && uvs->GetMappingMode() == E::eBY_CONTROL_POINT) << m;
        // A form may read the element back as direct or as index-to-direct, so each point's UV is
        // reached through whichever mode came back.
        const bool direct = uvs->GetReferenceMode() == E::eDIRECT;
        for (int i = 0; i < 3; ++i) {
            // An index past the index array becomes -1, so the assert on the next line fails
            // instead of reading out of range.
            const int k = direct ? i : i < uvs->GetIndexArray().GetCount() ? uvs->GetIndexArray()[i] : -1;
            ASSERT_TRUE(k >= 0 && k < uvs->GetDirectArray().GetCount()) << m << " " << i;
            EXPECT_FALSE(uvs->GetDirectArray()[k] != expected[m][static_cast<std::size_t>(i)]) << m << " " << i;
        }
    }
}
// Every file form known to the tests runs each GeometryFileTest case.
INSTANTIATE_TEST_SUITE_P(Forms, GeometryFileTest, ::testing::ValuesIn(kZeqFileCases), ZeqFileCaseName);

// ---- Records as older and newer files hold them ---------------------------------------------------

namespace {

// A file of one model (a mesh unless fields name a type) in the layout of version.
std::string OneModel(int version, const std::string& fields) {
    // In these strings ';' separates the lines of a record. Before 6000 the model stands alone.
    // From 6000 it is declared under Objects with type "Mesh", and a Connect links it to
    // Model::Scene so it lands under the root.
    if (version < 6000) return "Model: \"Model::M\" {;" + fields + ";}";
    return "Definitions: {;ObjectType: \"Model\" {;};};Objects: {;Model: \"Model::M\", \"Mesh\" {;" + fields +
           ";};};Connections: {;Connect: \"OO\", \"Model::M\", \"Model::Scene\";}";
}

// Twelve numbers give four points. A negative index ends a polygon and stands for its complement,
// so -3 is 2 and -1 is 0. That gives the triangles 0,1,2 and 2,3,0.
const char kTwoTriangles[] = "Vertices: 0,0,0,1,0,0,1,1,0,0,1,0;PolygonVertexIndex: 0,1,-3,2,3,-1";
// With the same complement rule, this adds 0,2,3 (-4 is 3) and 1,3,2 (-3 is 2) to the two
// triangles of kTwoTriangles.
const char kFourTriangles[] = "Vertices: 0,0,0,1,0,0,1,1,0,0,1,0;PolygonVertexIndex: 0,1,-3,2,3,-1,0,2,-4,1,3,-3";
// Three texture records: A is plain, B differs in alpha and C differs in SwapUV, so none of them
// match.
const char kThreeTextures[] = "Texture: \"A\" {;};Texture: \"B\" {;TextureAlpha: 0.5;};Texture: \"C\" {;SwapUV: 1;}";

// Names are joined without separators or prefixes, so "CA" means C first, then A.
std::string Names(const KZeqLayerElementTexture* element) {
    std::string names;
    for (int i = 0; element && i < element->GetDirectArray().GetCount(); ++i)
        names += element->GetDirectArray()[i]->GetNameWithoutNameSpacePrefix().Buffer();
    return names;
}

// mName becomes the test's name, and mVersion chooses both the file's header version and
// OneModel's layout. mCheck runs on the file's one mesh.
struct RecordCase {
    const char* mName;
    int mVersion;
    std::string mFields;
    std::function<void(KZeqMesh& mesh, KZeqScene& scene)> mCheck;
};

// Each row writes one model record and checks how the reader turned it into a mesh.
const RecordCase kRecordCases[] = {
    {"ComplementedIndicesCloseTwoTriangles", 5000, kTwoTriangles,
     [](KZeqMesh& mesh, KZeqScene&) {
         ASSERT_EQ(2, mesh.GetPolygonCount());
         // Polygon 0 ends on the complement of -3 (2), and polygon 1 on the complement of -1 (0).
         EXPECT_EQ(2, mesh.GetPolygonVertex(0, 2));
         EXPECT_EQ(0, mesh.GetPolygonVertex(1, 2));
         EXPECT_EQ(0, mesh.GetPolygonGroup(1));  // no "PolygonGroup": group 0
     }},
    {"PolygonNamingAMissingPointIsLeftOut", 6000,
     "Vertices: 0,0,0,1,0,0,1,1,0;PolygonVertexIndex: 0,1,-3,0,7,-2,2,1,-1",
     [](KZeqMesh& mesh, KZeqScene&) {
         // Only three points exist. The middle polygon names point 7, so it is dropped, and the
         // third polygon (2,1,0) becomes polygon 1.
         ASSERT_EQ(2, mesh.GetPolygonCount());
         EXPECT_EQ(2, mesh.GetPolygonVertex(1, 0));
     }},
    {"GroupsOnePerPolygon", 5000, std::string(kTwoTriangles) + ";PolygonGroup: 4,5",
     [](KZeqMesh& mesh, KZeqScene&) {
         // "PolygonGroup: 4,5" gives one group per polygon, both on the mesh and in layer 0's
         // group element.
         EXPECT_EQ(5, mesh.GetPolygonGroup(1));
         EXPECT_EQ((std::vector<int>{4, 5}), Indices(mesh.GetLayer(0)->GetPolygonGroups()));
     }},
    {"ByPolygonTexturesInFirstUseOrder", 5000,
     std::string(kFourTriangles) + ";" + kThreeTextures +
         ";GeometryLayer: {;LayerTextureInfo: {;TextureMode: 6;TextureIdCount: 4;TextureId: 2,2,0,2;};}",
     [](KZeqMesh& mesh, KZeqScene&) {
         // TextureId 2,2,0,2 picks C, C, A, C. The element lists textures in the order they are
         // first used (C, then A), B is left out, and the ids are renumbered to 0,0,1,0.
         EXPECT_EQ("CA", Names(mesh.GetLayer(1)->GetTextures()));
         EXPECT_EQ((std::vector<int>{0, 0, 1, 0}), Indices(mesh.GetLayer(1)->GetTextures()));
     }},
    {"ByPolygonIdsOutsideTheListGiveNone", 5000,
     std::string(kFourTriangles) + ";" + kThreeTextures +
         ";GeometryLayer: {;LayerTextureInfo: {;TextureMode: 6;TextureId: 1,9,-1,1;};}",
     [](KZeqMesh& mesh, KZeqScene&) {
         // Ids 9 and -1 lie outside the three textures, so those polygons get -1, and only B is
         // listed.
         EXPECT_EQ("B", Names(mesh.GetLayer(1)->GetTextures()));
         EXPECT_EQ((std::vector<int>{0, -1, -1, 0}), Indices(mesh.GetLayer(1)->GetTextures()));
     }},
    {"AllSameIdPastTheListAddsNothing", 5000,
     std::string(kTwoTriangles) + ";" + kThreeTextures +
         ";GeometryLayer: {;LayerTextureInfo: {;TextureMode: 2;TextureId: 5;};}",
     [](KZeqMesh& mesh, KZeqScene&) { EXPECT_EQ("", Names(mesh.GetLayer(1)->GetTextures())); }},
    {"WithoutGeometryLayerTheListGoesToLayerZero", 5000, std::string(kTwoTriangles) + ";" + kThreeTextures,
     [](KZeqMesh& mesh, KZeqScene&) { EXPECT_EQ("ABC", Names(mesh.GetLayer(0)->GetTextures())); }},
    {"UVIdsPastTheUVsBecomeZero", 5000,
     std::string(kTwoTriangles) +
         ";GeometryLayer: {;LayerTextureInfo: {;UVMode: 8;UVCount: 4;UV: 0,0,1,0,1,1,0,1;UVIdCount: 6;"
         "UVId: 0,1,4,3,-2,1;};}",
     [](KZeqMesh& mesh, KZeqScene&) {
         // Eight UV numbers give four UVs (0 to 3). The ids 4 and -2 lie outside them and come
         // back as 0.
         EXPECT_EQ((std::vector<int>{0, 1, 0, 3, 0, 1}), Indices(mesh.GetLayer(1)->GetUVs()));
     }},
    {"UVCountBoundByTheValues", 5000,
     std::string(kTwoTriangles) + ";GeometryLayer: {;LayerTextureInfo: {;UVMode: 3;UVCount: 2000000000;UV: 0,0,1,0;};}",
     [](KZeqMesh& mesh, KZeqScene&) { EXPECT_EQ(2, mesh.GetLayer(1)->GetUVs()->GetDirectArray().GetCount()); }},
    {"RepairPadsLayerZeroFromTheList", 5000,
     std::string("GeometryVersion: 123;") + kTwoTriangles + ";" + kThreeTextures +
         ";TextureMode: \"ByPolygon\";TextureId: 1,2000000000;GeometryLayer: {;LayerTextureInfo: {;TextureMode: 2;};}",
     [](KZeqMesh& mesh, KZeqScene&) {
         // A huge index pads no further than the three textures read.
         EXPECT_EQ("ABC", Names(mesh.GetLayer(0)->GetTextures()));
         // The record's version 123 is below 124, and the row named NoRepairFromVersion124 checks
         // that only such versions get this padding. Id 1 is kept and the huge id becomes -1.
         EXPECT_EQ((std::vector<int>{1, -1}), Indices(mesh.GetLayer(0)->GetTextures()));
     }},
    {"NoRepairFromVersion124", 5000,
     std::string("GeometryVersion: 124;") + kTwoTriangles + ";" + kThreeTextures +
         ";TextureMode: \"ByPolygon\";TextureId: 1,0;GeometryLayer: {;LayerTextureInfo: {;TextureMode: 2;};}",
     [](KZeqMesh& mesh, KZeqScene&) {
         // With version 124 the same lines give layer 0 a texture element with no textures, and
         // both polygons get -1.
         EXPECT_EQ("", Names(mesh.GetLayer(0)->GetTextures()));
         EXPECT_EQ((std::vector<int>{-1, -1}), Indices(mesh.GetLayer(0)->GetTextures()));
     }},
    {"ColoursThatFitTheMesh", 5000,
     std::string(kTwoTriangles) +
         ";VertexColorInfo: {;MappingInformationType: \"ByVertice\";Colors: " + "1,0,0,1,0,1,0,1,0,0,1,1,1,1,1,1;}",
     [](KZeqMesh& mesh, KZeqScene&) {
         const KZeqLayerElementVertexColor* colors = mesh.GetLayer(0)->GetVertexColors();
         // Sixteen numbers make four RGBA colours, one for each of the four points, so they are
         // kept as they are.
         EXPECT_EQ(4, colors->GetDirectArray().GetCount());
         EXPECT_EQ(E::eDIRECT, colors->GetReferenceMode());
     }},
    {"ColoursThatDoNotFitAreEmptied", 5000,
     std::string(kTwoTriangles) + ";VertexColorInfo: {;MappingInformationType: \"ByVertice\";Colors: 1,0,0,1;}",
     [](KZeqMesh& mesh, KZeqScene&) {
         // Four numbers make only one colour for four points, so the colour array is left empty.
         EXPECT_EQ(0, mesh.GetLayer(0)->GetVertexColors()->GetDirectArray().GetCount());
     }},
    {"MaterialIndicesWithoutMaterialsAreDropped", 5000,
     std::string(kTwoTriangles) + ";MaterialAssignation: \"ByPolygon\";Materials: 0,0",
     [](KZeqMesh& mesh, KZeqScene&) { EXPECT_EQ(nullptr, mesh.GetLayer(0)->GetMaterials()); }},
    {"MaterialRecordAndShininessBefore3000", 2000,
     std::string(kTwoTriangles) + ";Material: \"Shiny\" {;ShadingModel: \"Phong\";Shininess: 64;Diffuse: 1,0.5,0;}" +
         ";MaterialAssignation: \"AllSame\";Materials: 0",
     [](KZeqMesh& mesh, KZeqScene&) {
         // A record from before 3000 carries its own Material; its shading "Phong" comes back
         // lower case, and its Shininess of 64 reads as 0.5.
         KZeqMaterial* material = mesh.GetMaterial(0, 0);
         ASSERT_NE(nullptr, material);
         EXPECT_STREQ("phong", material->GetShadingModel());
         EXPECT_DOUBLE_EQ(0.5, material->GetShininess());
         EXPECT_DOUBLE_EQ(0.5, material->GetDiffuse().mGreen);
     }},
    {"ShininessFrom3000", 5000,
     std::string(kTwoTriangles) + ";Material: \"Shiny\" {;Shininess: 50;}" +
         ";MaterialAssignation: \"AllSame\";Materials: 0",
     [](KZeqMesh& mesh, KZeqScene&) {
         // From version 3000 a Shininess of 50 also reads as 0.5, and the shading model comes back
         // as "phong" even though the record sets none.
         EXPECT_DOUBLE_EQ(0.5, mesh.GetMaterial(0, 0)->GetShininess());
         EXPECT_STREQ("phong", mesh.GetMaterial(0, 0)->GetShadingModel());
     }},
    {"TextureRecordFields", 5000,
     std::string(kTwoTriangles) + ";Texture: \"T\" {;TextureAlpha: 1.7;Cropping: 1,2,3,4;" +
         "Texture_Mapping_Type: \"planar\";TextureUse: \"LightMap\";WrapU: 1;Media: \"Video::m\";}",
     [](KZeqMesh& mesh, KZeqScene&) {
         // Each field's value is checked as read: an alpha of 1.7 comes back as 1.0, the cropping
         // 1,2,3,4 maps to left, right, top and bottom, "planar" gives eNULL, WrapU 1 gives
         // eCLAMP, and SwapUV keeps its default false.
         KZeqTexture* texture = mesh.GetTexture(0, 0);
         ASSERT_NE(nullptr, texture);
         EXPECT_EQ(1.0, texture->GetDefaultAlpha());
         const int cropping[] = {texture->GetCroppingLeft(), texture->GetCroppingRight(), texture->GetCroppingTop(),
                                 texture->GetCroppingBottom()};
         EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), std::vector<int>(cropping, cropping + 4));
         EXPECT_EQ(KZeqTexture::eNULL, texture->GetMappingType());
         EXPECT_EQ(KZeqTexture::eLIGHT_MAP, texture->GetTextureUse());
         EXPECT_EQ(KZeqTexture::eCLAMP, texture->GetWrapModeU());
         EXPECT_FALSE(texture->GetSwapUV());
         EXPECT_STREQ("Video::m", texture->GetMediaName().Buffer());
     }},
    {"WoodAndWood2AreMerged", 5000,
     std::string(kTwoTriangles) + ";Texture: \"wood\" {;TextureAlpha: 0.5;};Texture: \"wood2\" {;TextureAlpha: 0.5;}",
     [](KZeqMesh& mesh, KZeqScene& scene) {
         // The two textures match in every field that is checked, so the entity keeps one of them,
         // and both layer entries now name the one that remains.
         EXPECT_EQ(1, scene.GetEntity()->GetTextureCount());
         EXPECT_EQ("woodwood", Names(mesh.GetLayer(0)->GetTextures()));
     }},
    {"LayerElementsAndLayers", 6000,
     std::string(kTwoTriangles) +
         ";LayerElementUV: 0 {;MappingInformationType: \"ByVertice\";ReferenceInformationType: \"Direct\";UV: 0,0;}"
         ";LayerElementUV: 1 {;MappingInformationType: \"ByPolygonVertex\";ReferenceInformationType: \"IndexToDirect\";"
         "UV: 0,0,1,1;UVIndex: 0,1,1,0,5,1;}"
         ";LayerElementNormal: 0 {;MappingInformationType: \"ByVertice\";Normals: 0,0,1,0,0,1,0;}"
         ";LayerElementColor: 0 {;ReferenceInformationType: \"Direct\";Colors: 1,1,1,1;ColorIndex: 3;}"
         ";LayerElementTexture: 0 {;ReferenceInformationType: \"Direct\";TextureAlpha: -0.5;}"
         ";LayerElementTexture: 1 {;MappingInformationType: \"AllSame\";ReferenceInformationType: \"IndexToDirect\";"
         "BlendMode: \"Modulate2\";TextureAlpha: -0.5;TextureId: 0;}"
         ";Layer: 0 {;Version: 100;LayerElement: {;Type: \"LayerElementNormal\";TypedIndex: 0;};"
         "LayerElement: {;Type: \"LayerElementColor\";TypedIndex: 0;};"
         "LayerElement: {;Type: \"LayerElementTexture\";TypedIndex: 0;};};"
         "Layer: 1 {;Version: 100;LayerElement: {;Type: \"LayerElementUV\";TypedIndex: 1;};"
         "LayerElement: {;Type: \"LayerElementUV\";TypedIndex: 7;};LayerElement: {;Type: \"Other\";};};"
         "Layer: 5 {;Version: 100;LayerElement: {;Type: \"LayerElementUV\";TypedIndex: 0;};}",
     [](KZeqMesh& mesh, KZeqScene&) {
         // Layer 5 does not add a third layer.
         ASSERT_EQ(2, mesh.GetLayerCount());
         // Seven normal numbers give two whole normals, and the leftover number is dropped.
         EXPECT_EQ(2, mesh.GetLayer(0)->GetNormals()->GetDirectArray().GetCount());
         // A direct colour element drops the ColorIndex it was given.
         EXPECT_EQ(0, mesh.GetLayer(0)->GetVertexColors()->GetIndexArray().GetCount());
         // The direct texture element took no typed index: the second one holds 0.
         const KZeqLayerElementTexture* textures = mesh.GetLayer(0)->GetTextures();
         ASSERT_NE(nullptr, textures);
         // The texture element's alpha of -0.5 comes back as 0, and its blend mode comes from the
         // second texture element.
         EXPECT_EQ(0.0, textures->GetAlpha());
         EXPECT_EQ(KZeqLayerElementTexture::eMODULATE2, textures->GetBlendMode());
         // Layer 1 gets UV element 1 only. TypedIndex 7 names no element, and the "Other" type is
         // ignored.
         EXPECT_EQ(nullptr, mesh.GetLayer(1)->GetTextures());
         // UVIndex 5 lies past the two UVs and becomes -1 here, where the older UVId at 518 became
         // 0.
         EXPECT_EQ((std::vector<int>{0, 1, 1, 0, -1, 1}), Indices(mesh.GetLayer(1)->GetUVs()));
     }},
};

struct GeometryRecordTest : ::testing::TestWithParam<RecordCase> {
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
};

// Gives each instantiated case the row's name as its test name.
std::string RecordCaseName(const testing::TestParamInfo<RecordCase>& info) { return info.param.mName; }

}  // namespace

TEST_P(GeometryRecordTest, ReadsAsTheRecordSays) {
    const RecordCase& row = GetParam();
    const std::string path = mDir / "record.zeq";
    // Each row gets its own file, in the layout and header version of its mVersion.
    MakeZeqFile(path, row.mVersion, 0, OneModel(row.mVersion, row.mFields));
    std::string error;
    KZeqScene* scene = ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, scene) << error;
    // OneModel writes a single model, so the root must have exactly one child, and it must carry a
    // mesh.
    ASSERT_EQ(1, scene->GetRootNode()->GetChildCount());
    KZeqMesh* mesh = scene->GetRootNode()->GetChild(0)->GetMesh();
    ASSERT_NE(nullptr, mesh);
    row.mCheck(*mesh, *scene);
}
INSTANTIATE_TEST_SUITE_P(Records, GeometryRecordTest, ::testing::ValuesIn(kRecordCases), RecordCaseName);

// Equal textures are merged into the first; a camera whose background was a
// copy keeps the survivor, and layer entries follow.
TEST(DuplicateTest, CopiesBecomeTheFirstAndCamerasFollow) {
    KZeqSdkManager manager;
    KZeqImporter importer(manager);
    // The reader is built directly on the importer so its duplicate-merging steps can be run on a
    // scene made in memory, with no file.
    KZeqReaderZeq reader(manager, importer);
    KZeqScene* scene = manager.CreateKZeqScene();
    KZeqTexture* textures[] = {manager.CreateKZeqTexture("wood"), manager.CreateKZeqTexture("stone"),
                               manager.CreateKZeqTexture("wood2"), manager.CreateKZeqTexture("wood 3")};
    // Its alpha is what sets "wood 3" apart from "wood" and "wood2", so it must survive the merge.
    textures[3]->SetDefaultAlpha(0.5);  // not equal
    KZeqMesh* mesh = manager.CreateKZeqMesh();
    for (KZeqTexture* texture : textures) mesh->AddTexture(texture, 0);
    KZeqNode* node = manager.CreateKZeqNode("Mesh");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    KZeqCamera* camera = manager.CreateKZeqCamera();
    KZeqNode* eye = manager.CreateKZeqNode("Eye");
    eye->SetNodeAttribute(camera);
    scene->GetRootNode()->AddChild(eye);
    // The camera points at wood2, the copy, so the check at the end shows the merge moves it to
    // wood.
    camera->SetBackgroundTexture(textures[2]);
    // Two materials named "m" besides the third "m", and one "n".
    KZeqMaterial* materials[] = {manager.CreateKZeqMaterial("m"), manager.CreateKZeqMaterial("m"),
                                 manager.CreateKZeqMaterial("n"), manager.CreateKZeqMaterial("m")};
    for (KZeqMaterial* material : materials) scene->GetEntity()->AddMaterial(material);
    reader.RemoveDuplicateTextures(*scene);
    reader.RemoveDuplicateMaterials(*scene);
    // The four textures become three (wood2 merged into wood), and the materials m, m, n, m become
    // two.
    EXPECT_EQ(3, scene->GetEntity()->GetTextureCount());
    EXPECT_EQ(2, scene->GetEntity()->GetMaterialCount());
    // The layer keeps four entries; the third, which was wood2, now names wood.
    EXPECT_EQ("woodstonewoodwood 3", Names(mesh->GetLayer(0)->GetTextures()));
    EXPECT_TRUE(eye->GetPropertyHandler()->IsConnectedSrc(textures[0]->GetPropertyHandler()));
}

// Options 1 and 2 gate the older records' material and texture blocks.
TEST(GeometryOptionsTest, MaterialAndTextureBlocksFollowTheirOptions) {
    zeqtest::TempDir dir;
    const std::string path = dir / "options.zeq";
    // A file of one model that holds a material block, a material assignment and three texture
    // blocks.
    MakeZeqFile(path, 5000, 1,
                OneModel(5000, std::string(kTwoTriangles) +
                                   ";Material: \"M\" {;};MaterialAssignation: \"AllSame\";Materials: 0;" + kThreeTextures));
    // Each pass uses a fresh manager and importer, so what one pass reads cannot carry over to the
    // next.
    for (const bool on : {true, false}) {
        KZeqSdkManager manager;
        KZeqImporter importer(manager);
        ASSERT_TRUE(importer.Initialize(path.c_str()));
        auto* options = static_cast<KStreamOptionsZeq*>(importer.GetImportOptions());
        // Both options are set before Import, the only call that receives them.
        options->SetOption(KStreamOptionsZeq::eMATERIAL, on), options->SetOption(KStreamOptionsZeq::eTEXTURE, on);
        KZeqScene* scene = manager.CreateKZeqScene();
        ASSERT_TRUE(importer.Import(*scene, options));
        importer.ReleaseImportOptions(options);
        KZeqMesh* mesh = scene->GetRootNode()->GetChild(0)->GetMesh();
        // With the options on, the one material and all three textures are read; with them off,
        // none are.
        EXPECT_EQ(on ? 1 : 0, scene->GetEntity()->GetMaterialCount());
        EXPECT_EQ(on ? 3 : 0, mesh->GetTextureCount(0));
    }
}

namespace {

// A 6.0 write, then a 5.8 one, of a scene whose twin is written by neither: a quad of two
// triangles and one material with material indices 0 1 (the second past its materials), a
// triangle textured from a file, and a camera with a background file.
struct ExportSequenceTest : ::testing::Test {
    // Material index 1 has no material behind it, so the writes meet an index past the material
    // list.
    void Build(KZeqScene& scene) {
        KZeqMesh* quad = mManager.CreateKZeqMesh();
        quad->InitControlPoints(4);
        for (const std::vector<int>& triangle : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 3}}) {
            quad->BeginPolygon();
            for (int v : triangle) quad->AddPolygon(v);
            quad->EndPolygon();
        }
        auto* materials = new KZeqLayerElementMaterial;
        materials->SetMappingMode(E::eBY_POLYGON), materials->SetReferenceMode(E::eINDEX_TO_DIRECT);
        quad->CreateLayer(), quad->GetLayer(0)->SetMaterials(materials);
        materials->GetDirectArray().Add(mManager.CreateKZeqMaterial("Blue"));
        materials->GetIndexArray().Add(0), materials->GetIndexArray().Add(1);
        Hang(scene, "Quad", quad);
        KZeqMesh* textured = mManager.CreateKZeqMesh();
        textured->InitControlPoints(3);
        textured->BeginPolygon();
        for (int v = 0; v < 3; ++v) textured->AddPolygon(v);
        textured->EndPolygon();
        KZeqTexture* wood = mManager.CreateKZeqTexture("Wood");
        // The texture points at a file the test creates before writing.
        wood->SetFileName(mWood.c_str());
        // Filled by hand on a mesh of the scene, as a user builds a layer: the entity's list of
        // textures does not hold it.
        Hang(scene, "Textured", textured);
        auto* textures = new KZeqLayerElementTexture;
        textures->SetReferenceMode(E::eDIRECT);
        textured->CreateLayer(), textured->GetLayer(0)->SetTextures(textures);
        textures->GetDirectArray().Add(wood);
        KZeqCamera* camera = mManager.CreateKZeqCamera();
        // The background is given only as a file name; no texture object is made for it.
        camera->SetBackgroundFileName((mDir / "sky.tif").c_str());
        Hang(scene, "Eye", camera);
    }
    void Hang(KZeqScene& scene, const char* name, KZeqNodeAttribute* attribute) {
        KZeqNode* node = mManager.CreateKZeqNode(name);
        node->SetNodeAttribute(attribute);
        scene.GetRootNode()->AddChild(node);
    }
    // The lines of a text file that name materials and media.
    static std::string MaterialAndMediaLines(const std::string& path) {
        // Every line holding any of the four field names is kept, in file order, so two files can
        // be compared line by line.
        std::string lines, line;
        std::istringstream text(zeqtest::ReadFile(path));
        while (std::getline(text, line))
            for (const char* field : {"Materials:", "Media:", "Filename:", "Video:"})
                if (line.find(field) != std::string::npos) lines += line + "\n";
        return lines;
    }
    zeqtest::TempDir mDir;
    // The test writes this file before any write, so the texture's file exists when the scene is
    // saved.
    std::string mWood = mDir / "wood.tif";
    KZeqSdkManager mManager;
};

}  // namespace

// The scene is what its twin is after each write; the 5.8 file written after the 6.0 one names
// the same materials and media as the twin's written first, and that one names the texture's file.
TEST_F(ExportSequenceTest, AVersion6WriteLeavesTheSceneForTheNext) {
    // Both files the scene names are created first, so each write finds them.
    zeqtest::WriteFile(mWood, "wood"), zeqtest::WriteFile(mDir / "sky.tif", "sky");
    KZeqScene* scene = mManager.CreateKZeqScene();
    KZeqScene* twin = mManager.CreateKZeqScene();
    // The scene and its twin are built the same way in one manager; only the twin is written to
    // first.zeq.
    Build(*scene), Build(*twin);
    std::string error;
    const std::string first = mDir / "first.zeq";
    ASSERT_TRUE(WriteZeqFile(mManager, *twin, kZeqFileCases[3], first, "", &error)) << error;
    const std::string firstLines = MaterialAndMediaLines(first);
    // The twin's file must name the wood media, indented two tabs, and the texture's full path.
    EXPECT_NE(std::string::npos, firstLines.find("\t\tMedia: \"wood\"")) << firstLines;
    EXPECT_NE(std::string::npos, firstLines.find("Filename: \"" + mWood + "\"")) << firstLines;
    // What a 6.0 write leaves by design: the layers' objects connected to their nodes (so the
    // entity lists the texture added by hand); nothing else.
    KZeqScene* fresh = mManager.CreateKZeqScene();
    Build(*fresh);
    fresh->ConnectLayerObjects();
    // The scene is compared with fresh after every write, so each write, not only the first, must
    // leave it unchanged.
    for (const ZeqFileCase* form : {&kZeqFileCases[0], &kZeqFileCases[3]}) {
        SCOPED_TRACE(form->mName);
        const std::string path = mDir / (std::string(form->mName) + ".zeq");
        ASSERT_TRUE(WriteZeqFile(mManager, *scene, *form, path, "", &error)) << error;
        EXPECT_EQ("", CompareScenes(*fresh, *scene).Report());
        KZeqMesh* quad = scene->GetRootNode()->FindChild("Quad")->GetMesh();
        // The out-of-range material index 1 is still there after the write.
        EXPECT_EQ((std::vector<int>{0, 1}), Indices(quad->GetLayer(0)->GetMaterials()));
        KZeqTexture* wood = scene->GetRootNode()->FindChild("Textured")->GetMesh()->GetTexture(0, 0);
        // No media name is left on the texture, and no background media on the camera, after the
        // write.
        EXPECT_STREQ("", wood->GetMediaName().Buffer());
        EXPECT_EQ(nullptr, scene->GetRootNode()->FindChild("Eye")->GetCamera()->GetBackgroundMediaName());
    }
    // The file kZeqFileCases[0] wrote (V58Ascii.zeq) must list the same material and media lines
    // as the twin's first.zeq.
    EXPECT_EQ(firstLines, MaterialAndMediaLines(mDir / "V58Ascii.zeq"));
}
