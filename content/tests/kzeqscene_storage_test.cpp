
/*
 * Tests for the scene's storage conversions, built on one fixture that owns a manager, its scene
 * and entity, and four materials named m0 to m3. Each test builds mesh nodes, layer elements,
 * links or deformers with the helpers, runs one or more of the scene's conversion methods, and
 * reads the result back as plain vectors. They cover connections filling direct and
 * index-to-direct elements, elements becoming connections with and without marking missing
 * indices, clash numbering of skin and cluster names, and a round trip from links to deformers and
 * back to links on two geometries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/kzeqdeformer.h"
#include "content/kzeqlink.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "content/kzeqtexture.h"
#include "object/kclassdefinition.h"
#include "scene/kzeqentity.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"

using namespace zeqsdk_400;

namespace {

typedef KZeqLayerElement E;
typedef std::vector<int> Ints;
typedef std::vector<KZeqMaterial*> Materials;
typedef std::vector<std::string> Names;
template <class T>
std::vector<T> Items(const KArrayTemplate<T>& array) {
    return std::vector<T>(array.GetArray(), array.GetArray() + array.GetCount());
}

class SceneStorage : public ::testing::Test {
protected:
    // A node under the root carrying a new mesh.
    KZeqMesh* MeshNode(const char* name, KZeqNode** node = nullptr) {
        KZeqNode* made = manager.CreateKZeqNode(name);
        made->SetNodeAttribute(manager.CreateKZeqMesh());
        entity.GetRootNode()->AddChild(made);
        if (node) *node = made;
        return made->GetMesh();
    }
    // Each control point index gets the weight 0.5 + index, so index 3 carries 3.5; the round trip
    // test checks this weight.
    KZeqLink* Link(KZeqNode* node, std::initializer_list<int> indices) {
        KZeqLink* link = manager.CreateKZeqLink();
        link->SetLink(node);
        for (int index : indices) link->AddControlPointIndex(index, 0.5 + index);
        return link;
    }
    // A material element in layer, with indices.
    static KZeqLayerElementMaterial& Element(KZeqMesh* mesh, int layer, E::EReferenceMode mode, Ints indices) {
        while (mesh->GetLayerCount() <= layer) mesh->CreateLayer();
        auto* element = new KZeqLayerElementMaterial;
        element->SetReferenceMode(mode);
        for (int index : indices) element->GetIndexArray().Add(index);
        mesh->GetLayer(layer)->SetMaterials(element);
        return *element;
    }
    // Connects the chosen fixture materials as sources of the node in the order given; that order
    // fixes the source numbers the element indices refer to.
    void Connect(KZeqNode* node, Ints which) {
        for (int m : which) node->GetPropertyHandler()->ConnectSrc(materials[m]->GetPropertyHandler());
    }
    // Lists the node's material sources in source order.
    Materials Connected(KZeqNode* node) {
        Materials out;
        KPlugFilter* filter = KPlug_GetFilter(KZeqMaterial::GetClassID());
        for (int i = 0; i < node->GetPropertyHandler()->GetSrcCount(filter); ++i)
            out.push_back(
                static_cast<KZeqMaterialProperties*>(node->GetPropertyHandler()->GetSrc(filter, i))->GetKZeqMaterial());
        return out;
    }
    Names DeformerNames(int type) {
        Names names;
        for (int i = 0; i < entity.GetDeformerCount(type); ++i) names.push_back(entity.GetDeformer(i, type)->GetName());
        return names;
    }

    // Members are initialised in declaration order, so the manager exists before the scene, the
    // entity and the materials made from it.
    KZeqSdkManager manager;
    KZeqScene* scene = manager.CreateKZeqScene();
    KZeqEntity& entity = *scene->GetEntity();
    KZeqMaterial* materials[4] = {manager.CreateKZeqMaterial("m0"), manager.CreateKZeqMaterial("m1"),
                                  manager.CreateKZeqMaterial("m2"), manager.CreateKZeqMaterial("m3")};
};

// Sources are m0 to m3 (numbers 0 to 3). The first element names 1 and 3, so m1 and m3 are
// appended and {1, 1, 3} becomes {0, 0, 1}. The direct element takes all four sources.
TEST_F(SceneStorage, ConnectionsFillTheElements) {
    KZeqNode* node = nullptr;
    KZeqMesh* mesh = MeshNode("mesh", &node);
    Connect(node, {0, 1, 2, 3});
    KZeqLayerElementMaterial& toDirect = Element(mesh, 0, E::eINDEX_TO_DIRECT, {1, 1, 3});
    KZeqLayerElementMaterial& direct = Element(mesh, 1, E::eDIRECT, {});
    // An element with items already: its indices are renumbered once (0 -> 1, 1 -> 2).
    KZeqLayerElementMaterial& filled = Element(mesh, 2, E::eINDEX_TO_DIRECT, {0, 1, 7});
    filled.GetDirectArray().Add(materials[3]);
    scene->BuildMaterialLayersDirectArray();
    EXPECT_EQ((Materials{materials[1], materials[3]}), Items(toDirect.GetDirectArray()));
    EXPECT_EQ((Ints{0, 0, 1}), Items(toDirect.GetIndexArray()));
    EXPECT_EQ((Materials(materials, materials + 4)), Items(direct.GetDirectArray()));
    EXPECT_EQ((Materials{materials[3], materials[0], materials[1]}), Items(filled.GetDirectArray()));
    // Index 7 is not a source number, so it keeps its value.
    EXPECT_EQ((Ints{1, 2, 7}), Items(filled.GetIndexArray()));
}

// A geometry that belongs to the entity counts what the connections add to
// its elements there, as if added one by one: taking it off its node later
// leaves the connected material and texture listed.
TEST_F(SceneStorage, FilledElementsOfAMemberGeometryCountInTheEntity) {
    KZeqNode* node = manager.CreateKZeqNode("n");
    entity.GetRootNode()->AddChild(node);
    KZeqMesh* mesh = manager.CreateKZeqMesh();
    node->SetNodeAttribute(mesh);
    // The mesh must belong to the entity, or the appended material and texture are not entered
    // there.
    ASSERT_EQ(&entity, mesh->GetEntity());
    KZeqLayerElementMaterial& direct = Element(mesh, 0, E::eDIRECT, {});
    KZeqLayerElementMaterial& indexed = Element(mesh, 1, E::eINDEX_TO_DIRECT, {0});
    auto* textures = new KZeqLayerElementTexture;
    textures->SetReferenceMode(E::eDIRECT);
    mesh->GetLayer(0)->SetTextures(textures);
    KZeqTexture* texture = manager.CreateKZeqTexture("t");
    Connect(node, {0});
    node->GetPropertyHandler()->ConnectSrc(texture->GetPropertyHandler());
    scene->BuildMaterialLayersDirectArray();
    scene->BuildTextureLayersDirectArray();
    EXPECT_EQ((Materials{materials[0]}), Items(direct.GetDirectArray()));
    EXPECT_EQ((Materials{materials[0]}), Items(indexed.GetDirectArray()));
    ASSERT_TRUE(textures->GetDirectArray().GetCount() == 1 && textures->GetDirectArray()[0] == texture);
    // Detaching the mesh must still leave both objects findable in the entity under their prefixed
    // names.
    node->SetNodeAttribute(nullptr);
    EXPECT_EQ(materials[0], entity.GetMaterial(KString("Material::m0")));
    EXPECT_EQ(texture, entity.GetTexture(KString("Texture::t")));
}

// m2 is already a source. Of the direct array [m1, m2], only m1 gets connected, so the source
// order is m2 then m1. Index 2 is past the two direct items and becomes -1.
TEST_F(SceneStorage, ElementsBecomeConnections) {
    KZeqNode* node = nullptr;
    KZeqMesh* mesh = MeshNode("mesh", &node);
    Connect(node, {2});
    KZeqLayerElementMaterial& element = Element(mesh, 0, E::eINDEX_TO_DIRECT, {0, 2, 1, -1});
    element.GetDirectArray().Add(materials[1]);
    element.GetDirectArray().Add(materials[2]);
    scene->ConnectMaterials();
    scene->ConnectMaterials();  // nothing twice
    EXPECT_EQ((Materials{materials[2], materials[1]}), Connected(node));
    EXPECT_EQ((Ints{0, -1, 1, -1}), Items(element.GetIndexArray()));
}

// What a scene-file write runs: the same connections, the indices left as the scene has them.
TEST_F(SceneStorage, ElementsBecomeConnectionsKeepingTheirIndices) {
    // Here markMissing is off, so the out-of-range index 2 stays.
    KZeqNode* node = nullptr;
    KZeqMesh* mesh = MeshNode("mesh", &node);
    KZeqLayerElementMaterial& element = Element(mesh, 0, E::eINDEX_TO_DIRECT, {0, 2, 1, -1});
    element.GetDirectArray().Add(materials[1]);
    element.GetDirectArray().Add(materials[2]);
    scene->ConnectLayerObjects();
    EXPECT_EQ((Materials{materials[1], materials[2]}), Connected(node));
    EXPECT_EQ((Ints{0, 2, 1, -1}), Items(element.GetIndexArray()));
}

// The clusters and skins are listed in creation order. "Cluster bone" is free for bones[0].
// "Model::bone" shortens to "bone"; it clashes, " 1" is already taken, and it gets " 2". The third
// bone goes on from the stored counter to " 3". "Skin torso" is taken, so the torso skin gets "
// 1".
TEST_F(SceneStorage, ClusterAndSkinNamesGetNumbersOnClashes) {
    KZeqNode* bones[3] = {manager.CreateKZeqNode("bone"), manager.CreateKZeqNode("Model::bone"),
                          manager.CreateKZeqNode("bone")};
    MeshNode("body")->AddLink(Link(bones[0], {0}));
    KZeqMesh* torso = MeshNode("torso");
    torso->AddLink(Link(bones[1], {1}));
    torso->AddLink(Link(bones[2], {2}));
    MeshNode("bare")->AddLink(manager.CreateKZeqLink());  // a link without a node: a skin, no cluster
    scene->AddDeformer(manager.CreateKZeqDeformer("Cluster bone 1", "Cluster"));  // taken before
    scene->AddDeformer(manager.CreateKZeqDeformer("Skin torso", "Skin"));
    scene->BuildKZeqDeformerFromKZeqLink();
    EXPECT_EQ((Names{"SubDeformer::Cluster bone 1", "SubDeformer::Cluster bone", "SubDeformer::Cluster bone 2",
                     "SubDeformer::Cluster bone 3"}),
              DeformerNames(KZeqDeformer::eCLUSTER));
    EXPECT_EQ((Names{"Deformer::Skin torso", "Deformer::Skin body", "Deformer::Skin torso 1", "Deformer::Skin bare"}),
              DeformerNames(KZeqDeformer::eSKIN));
    // Clusters go first, then every remaining deformer, skins included.
    scene->RemoveKZeqDeformers();
    EXPECT_EQ(0, entity.GetDeformerCount());
}

// One skin is made for arm, with one cluster per link, and the node is connected to that skin.
TEST_F(SceneStorage, LinksBecomeDeformersAndComeBack) {
    KZeqNode *node = nullptr, *other = nullptr;
    KZeqMesh* mesh = MeshNode("arm", &node);
    KZeqMesh* twin = MeshNode("twin", &other);
    KZeqNode* bone = manager.CreateKZeqNode("bone");
    KZeqNode* model = manager.CreateKZeqNode("model");
    KZeqLink* link = Link(bone, {3, 1});
    link->SetAssociateModel(model);
    link->SetLinkMode(KZeqLink::eTOTAL1);
    link->SetTransformLinkT(KZeqVector4(1, 2, 3, 1));
    mesh->AddLink(link);
    mesh->AddLink(Link(manager.CreateKZeqNode("hand"), {0}));
    scene->BuildKZeqDeformerFromKZeqLink();
    ASSERT_TRUE(entity.GetDeformerCount(KZeqDeformer::eSKIN) == 1 &&
                entity.GetDeformerCount(KZeqDeformer::eCLUSTER) == 2);
    KZeqDeformer* skin = entity.GetDeformer(0, KZeqDeformer::eSKIN);
    EXPECT_TRUE(node->GetPropertyHandler()->IsConnectedSrc(skin->GetPropertyHandler()));

    // A read: the deformers come from the file, the skin deforms a second geometry too.
    mesh->ClearLink();
    // Making twin a second destination of the skin gives it its own links built from the same
    // clusters.
    other->GetPropertyHandler()->ConnectSrc(skin->GetPropertyHandler());
    // Each link is copied from a cluster. Its node comes from the cluster's first node source, and
    // its associate model from the SrcModelReference property.
    scene->BuildKZeqLinkFromKZeqDeformer();
    scene->RemoveKZeqDeformers();
    EXPECT_EQ(0, entity.GetDeformerCount());
    for (KZeqMesh* geometry : {mesh, twin}) {
        ASSERT_EQ(2, geometry->GetLinkCount());
        KZeqLink* back = geometry->GetLink(0);
        KZeqVector4 t;
        EXPECT_TRUE(back->GetLink() == bone && back->GetAssociateModel() == model &&
                    back->GetLinkMode() == KZeqLink::eTOTAL1 && back->GetTransformLinkT(t) == KZeqVector4(1, 2, 3, 1));
        // The indices keep their order, {3, 1}, and the first weight is 0.5 + 3.
        EXPECT_EQ((Ints{3, 1}), Ints(back->GetControlPointIndices(), back->GetControlPointIndices() + 2));
        EXPECT_EQ(3.5, back->GetControlPointWeights()[0]);
        // The hand link was never given an associate model, so none comes back.
        EXPECT_EQ(nullptr, geometry->GetLink(1)->GetAssociateModel());
    }
    // Each geometry gets its own link objects, not shared ones.
    EXPECT_NE(mesh->GetLink(0), twin->GetLink(0));
    // A deformer entered twice still ends once, out of the entity.
    KZeqDeformer* cluster = manager.CreateKZeqDeformer("c", "Cluster");
    scene->AddDeformer(cluster);
    // The same cluster is entered through both the scene and the entity.
    entity.AddDeformer(cluster);
    scene->RemoveKZeqDeformers();
    // After the removal, the test expects a further DestroyKZeqDeformer call on the cluster to
    // return false.
    EXPECT_TRUE(entity.GetDeformerCount() == 0 && !manager.DestroyKZeqDeformer(cluster));
}

}  // namespace
