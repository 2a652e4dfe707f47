/*
 * Fills a scene with fixed content that covers many kinds of scene data: a grid mesh and a
 * triangle mesh with several layers, materials and textures, keyed takes, a camera, a spot light,
 * a NURBS surface with a link and a shape, a bind pose, a character and global light settings.
 * BuildGeometryScene creates the materials, textures, meshes and the "Walk" and "Run" takes, and
 * uses FillGridMesh for the grid. AddCamerasLightsSurfacesPosesAndCharacters adds its own nodes
 * under the same root. Every value comes from fixed formulas over side and keys, so two builds
 * with the same arguments give the same scene.
 */
#include "tools/zeqgeometryscene.h"

#include <algorithm>
#include <string>

#include "character/kzeqcharacter.h"
#include "content/kzeqcamera.h"
#include "content/kzeqlayer.h"
#include "content/kzeqlight.h"
#include "content/kzeqlink.h"
#include "content/kzeqnurb.h"
#include "content/kzeqshape.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "content/kzeqnull.h"
#include "content/kzeqtexture.h"
#include "fcurve/kfcurve.h"
#include "scene/kzeqglobalsettings.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqpose.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"

using namespace zeqsdk_400;

namespace zeqroundtrip {

namespace {

typedef KZeqLayerElement E;

// Only cubic keys get user tangents. Slopes of 0.25 and -0.25 and weights of 1/3 are fixed for
// every key. A null curve is skipped without any key being added.
void Key(KFCurve* curve, double seconds, float value, unsigned interpolation = KFCURVE_INTERPOLATION_CUBIC) {
    KTime time;
    time.SetSecondDouble(seconds);
    KFCurveKey key;
    const unsigned tangent =
        interpolation == KFCURVE_INTERPOLATION_CUBIC ? static_cast<unsigned>(KFCURVE_TANGEANT_USER) : 0u;
    key.Set(time, value, interpolation, tangent, 0.25f, -0.25f, KFCURVE_WEIGHTED_NONE, 0.3333333f, 0.3333333f, 0.0f,
            0.0f);
    if (curve) curve->KeyAdd(time, key);
}

// The parent must not be null; the node is appended as its last child.
KZeqNode* Node(KZeqSdkManager& manager, KZeqNode* parent, const char* name, KZeqNodeAttribute* attribute) {
    KZeqNode* node = manager.CreateKZeqNode(name);
    if (attribute) node->SetNodeAttribute(attribute);
    parent->AddChild(node);
    return node;
}

// Polygon p of the mesh takes entry p % count of each by-polygon element.
void ByPolygon(E& element, int polygons, int count) {
    element.SetMappingMode(E::eBY_POLYGON);
    element.SetReferenceMode(E::eINDEX_TO_DIRECT);
    // Clearing first replaces any index the element already held; for example, 5 polygons with
    // count 2 give indices 0, 1, 0, 1, 0.
    element.GetIndexArray().Clear();
    for (int p = 0; p < polygons; ++p) element.GetIndexArray().Add(p % count);
}

}  // namespace

// Makes side x side quads over a (side + 1) x (side + 1) grid of control points, then gives layer
// 0 normals, UVs and polygon groups. For example, side 2 gives 9 points and 4 quads. With side 0
// there is one point and no polygons.
void FillGridMesh(KZeqMesh& mesh, int side) {
    const int row = side + 1;
    mesh.InitControlPoints(row * row);
    KZeqVector4* points = mesh.GetControlPoints();
    // x and y come from the grid position, and z repeats 0, 0.25, 0.5 over i, so the points are
    // not all on one plane.
    for (int i = 0; i < row * row; ++i) points[i] = KZeqVector4(i % row, i / row, 0.25 * (i % 3), 0.0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Corners run counterclockwise in the grid: for side 2, quad x = 1, y = 0 uses points
            // 1, 2, 5, 4. The third argument cycles 0, 1, 2 along the diagonals.
            mesh.BeginPolygon(-1, -1, (x + y) % 3);
            for (int corner : {y * row + x, y * row + x + 1, (y + 1) * row + x + 1, (y + 1) * row + x})
                mesh.AddPolygon(corner);
            mesh.EndPolygon();
        }
    // The count of four vertices per polygon holds because every polygon above is a quad.
    const int polygons = mesh.GetPolygonCount(), vertices = 4 * polygons;
    // Reuses an existing layer 0 rather than adding a second one.
    if (mesh.GetLayerCount() == 0) mesh.CreateLayer();
    KZeqLayer& layer = *mesh.GetLayer(0);
    auto* normals = new KZeqLayerElementNormal;
    normals->SetMappingMode(E::eBY_POLYGON_VERTEX);
    // Odd and even vertices alternate between (0, 0, 1) and (0, 0.6, 0.8); both are unit length.
    for (int v = 0; v < vertices; ++v)
        normals->GetDirectArray().Add(KZeqVector4(0.0, v % 2 ? 0.6 : 0.0, v % 2 ? 0.8 : 1.0, 0.0));
    layer.SetNormals(normals);
    auto* uvs = new KZeqLayerElementUV;
    uvs->SetMappingMode(E::eBY_POLYGON_VERTEX);
    uvs->SetReferenceMode(E::eINDEX_TO_DIRECT);
    // There is one UV per control point, scaled to the range 0 to 1, and each polygon vertex
    // indexes the UV of its own control point, so index and control point agree.
    for (int i = 0; i < row * row; ++i)
        uvs->GetDirectArray().Add(KZeqVector2((i % row) / double(side), (i / row) / double(side)));
    for (int p = 0; p < polygons; ++p)
        for (int v = 0; v < 4; ++v) uvs->GetIndexArray().Add(mesh.GetPolygonVertex(p, v));
    layer.SetUVs(uvs);
    auto* groups = new KZeqLayerElementPolygonGroup;
    groups->SetMappingMode(E::eBY_POLYGON);
    groups->SetReferenceMode(E::eINDEX);
    // Copies each polygon's group so the layer element matches what the mesh reports.
    for (int p = 0; p < polygons; ++p) groups->GetIndexArray().Add(mesh.GetPolygonGroup(p));
    layer.SetPolygonGroups(groups);
}

// Builds into the scene's root, and side and keys set the grid size and the number of keys per
// transform curve. It leaves the scene's current take at "Walk" and every keyed object on take
// node 0.
void BuildGeometryScene(KZeqSdkManager& manager, KZeqScene& scene, int side, int keys) {
    KZeqMaterial* red = manager.CreateKZeqMaterial("Red");
    KZeqMaterial* blue = manager.CreateKZeqMaterial("Blue");
    KZeqMaterial* green = manager.CreateKZeqMaterial("Green");
    // Shininess in quarters: older files keep it scaled, and quarters scale exactly.
    red->SetDiffuse(KZeqColor(0.9, 0.1, 0.1, 1.0)), red->SetShininess(0.5), red->SetOpacity(0.75);
    blue->SetShininess(0.25), green->SetShininess(0.75);
    blue->SetDiffuse(KZeqColor(0.1, 0.1, 0.9, 1.0)), blue->SetAmbient(KZeqColor(0.0, 0.0, 0.25, 1.0));
    blue->SetShadingModel("lambert"), blue->SetReflectivity(0.25);
    green->SetDiffuse(KZeqColor(0.1, 0.8, 0.1, 1.0)), green->SetEmissive(KZeqColor(0.0, 0.5, 0.0, 1.0));
    KZeqTexture* wood = manager.CreateKZeqTexture("Wood");
    KZeqTexture* stone = manager.CreateKZeqTexture("Stone");
    wood->SetFileName("/textures/wood.tif"), wood->SetRelativeFileName("textures/wood.tif");
    wood->SetMediaName("Video::wood"), wood->SetCropping(1, 2, 3, 4);
    wood->SetUVScaling(KZeqVector2(2.0, 0.5)), wood->SetTranslation(0.25, 0.5), wood->SetDefaultAlpha(0.5);
    stone->SetFileName("/textures/stone.tif"), stone->SetAlphaSource(KZeqTexture::eBLACK);
    stone->SetUVTranslation(KZeqVector2(0.1, 0.2)), stone->SetScale(3.0, 4.0);

    KZeqNode* root = scene.GetRootNode();
    KZeqMesh* body = manager.CreateKZeqMesh();
    FillGridMesh(*body, side);
    const int polygons = body->GetPolygonCount();
    // Layer 0: materials and textures by polygon, colours by control point.
    body->AddMaterial(red, 0), body->AddMaterial(blue, 0);
    // Polygon p gets material p % 2, alternating red and blue; the textures below alternate wood
    // and stone the same way.
    ByPolygon(*body->GetLayer(0)->GetMaterials(), polygons, 2);
    body->AddTexture(wood, 0), body->AddTexture(stone, 0);
    ByPolygon(*body->GetLayer(0)->GetTextures(), polygons, 2);
    body->GetLayer(0)->GetTextures()->SetBlendMode(KZeqLayerElementTexture::eMODULATE);
    // The red channel alternates 0 and 1 by control point parity.
    auto* colors = new KZeqLayerElementVertexColor;
    colors->SetMappingMode(E::eBY_CONTROL_POINT);
    for (int i = 0; i < body->GetControlPointsCount(); ++i)
        colors->GetDirectArray().Add(KZeqColor(i % 2, 0.5, 0.25, 1.0));
    body->GetLayer(0)->SetVertexColors(colors);
    // Layer 1 shares the blue material (in the other order) and takes the
    // stone for the whole mesh, with UVs by control point through indices.
    body->CreateLayer();
    body->AddMaterial(green, 1), body->AddMaterial(blue, 1);
    ByPolygon(*body->GetLayer(1)->GetMaterials(), polygons, 2);
    body->AddTexture(stone, 1);
    body->GetLayer(1)->GetTextures()->SetMappingMode(E::eALL_SAME);
    body->GetLayer(1)->GetTextures()->GetIndexArray().Clear();
    body->GetLayer(1)->GetTextures()->GetIndexArray().Add(0);
    auto* uvs = new KZeqLayerElementUV;
    uvs->SetMappingMode(E::eBY_CONTROL_POINT);
    uvs->SetReferenceMode(E::eINDEX_TO_DIRECT);
    // Three UVs, (0, 1), (0.5, 0) and (1, -1), shared by control point i through index i % 3, so
    // one V lies outside the range 0 to 1.
    for (int i = 0; i < 3; ++i) uvs->GetDirectArray().Add(KZeqVector2(0.5 * i, 1.0 - i));
    for (int i = 0; i < body->GetControlPointsCount(); ++i) uvs->GetIndexArray().Add(i % 3);
    body->GetLayer(1)->SetUVs(uvs);
    body->SetCount(side, side), body->SetStep(1, 2), body->SetClosed(true, false), body->SetCapped(false, true);
    KZeqNode* bodyNode = Node(manager, root, "Body", body);

    // Triangles: one material for all, the wood by polygon.
    KZeqMesh* prop = manager.CreateKZeqMesh();
    prop->InitControlPoints(4);
    // Gives four points (i, i * i, -i). The loop below makes triangles 0, 1, 2 and 2, 3, 0, where
    // the last corner wraps through % 4.
    for (int i = 0; i < 4; ++i) prop->GetControlPoints()[i] = KZeqVector4(i, i * i, -i, 0.0);
    for (int corners : {0, 1}) {
        prop->BeginPolygon(-1, -1, 0);
        for (int corner : {corners * 2, corners * 2 + 1, (corners * 2 + 2) % 4}) prop->AddPolygon(corner);
        prop->EndPolygon();
    }
    prop->AddMaterial(blue, 0);
    // One material for the whole mesh, held as a single index 0.
    prop->GetLayer(0)->GetMaterials()->SetMappingMode(E::eALL_SAME);
    prop->GetLayer(0)->GetMaterials()->SetReferenceMode(E::eINDEX_TO_DIRECT);
    prop->GetLayer(0)->GetMaterials()->GetIndexArray().Clear();
    prop->GetLayer(0)->GetMaterials()->GetIndexArray().Add(0);
    prop->AddTexture(wood, 0);
    // Count 1 gives every polygon index 0, the wood.
    ByPolygon(*prop->GetLayer(0)->GetTextures(), 2, 1);
    // The null node puts Prop one level deeper than Body, under Group.
    KZeqNode* group = Node(manager, root, "Group", manager.CreateKZeqNull());
    KZeqNode* propNode = Node(manager, group, "Prop", prop);
    propNode->SetDefaultT(KZeqVector4(1, 2, 3, 1));

    for (const char* take : {"Walk", "Run"}) scene.CreateTake(take);
    bodyNode->SetCurrentTakeNode("Walk");
    KZeqTakeNode* walk = bodyNode->GetCurrentTakeNode();
    KFCurve* curves[] = {walk->GetTranslationX(),   walk->GetTranslationY(),   walk->GetTranslationZ(),
                         walk->GetEulerRotationX(), walk->GetEulerRotationY(), walk->GetEulerRotationZ(),
                         walk->GetScaleX(),         walk->GetScaleY(),         walk->GetScaleZ()};
    const unsigned kinds[] = {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_INTERPOLATION_LINEAR,
                              KFCURVE_INTERPOLATION_CONSTANT};
    for (int c = 0; c < 9; ++c) {
        // Keys for each curve go between KeyModifyBegin and KeyModifyEnd.
        curves[c]->KeyModifyBegin();
        // Keys fall at 30 per second with value c + (k % 7) * 0.5 - (k % 3). For example, c = 1
        // and k = 2 give time 0.0667 s, value 0 and kind (2 + 1) % 3 = 0, which is cubic. The
        // kinds rotate so each curve mixes all three.
        for (int k = 0; k < keys; ++k)
            Key(curves[c], k / 30.0, static_cast<float>(c + (k % 7) * 0.5 - (k % 3)), kinds[(k + c) % 3]);
        curves[c]->KeyModifyEnd();
    }
    // Switches back to take node 0 once the Walk keys are written; the other objects below do the
    // same after their keys.
    bodyNode->SetCurrentTakeNode(0);
    propNode->SetCurrentTakeNode("Run");
    // Run holds a single 45 key at 0.5 s on Prop's Z rotation.
    Key(propNode->GetCurrentTakeNode()->GetEulerRotationZ(), 0.5, 45.0f);
    propNode->SetCurrentTakeNode(0);
    red->SetCurrentTakeNode("Walk");
    // The green diffuse channel of red goes from 0.1 to 0.9 over two seconds in Walk.
    Key(red->GetCurrentTakeNode()->GetMaterialDiffuseColorG(), 0.0, 0.1f),
        Key(red->GetCurrentTakeNode()->GetMaterialDiffuseColorG(), 2.0, 0.9f);
    red->SetCurrentTakeNode(0);
    wood->SetCurrentTakeNode("Run");
    // The wood texture is animated only in Run, on alpha and X translation.
    Key(wood->GetCurrentTakeNode()->GetTextureAlpha(), 0.0, 0.25f),
        Key(wood->GetCurrentTakeNode()->GetTextureTranslationX(), 1.0, 2.0f);
    wood->SetCurrentTakeNode(0);
    scene.SetCurrentTake("Walk");
}

// Adds a camera, a spot light, a bone null, a NURBS surface linked to that bone with a shape, a
// bind pose naming the bone, a character whose hips are the bone, and fog and ambient light. Each
// is attached under the scene's root node.
void AddCamerasLightsSurfacesPosesAndCharacters(KZeqSdkManager& manager, KZeqScene& scene) {
    KZeqNode* root = scene.GetRootNode();
    KZeqCamera* camera = manager.CreateKZeqCamera();
    camera->SetPosition(KZeqVector4(0, 50, 200, 1)), camera->SetFocalLength(50), camera->SetNearPlane(2);
    camera->SetBackgroundColor(KZeqColor(0.1, 0.2, 0.3, 1));
    Node(manager, root, "Camera", camera);
    KZeqLight* light = manager.CreateKZeqLight();
    light->SetLightType(KZeqLight::eSPOT), light->SetDefaultIntensity(80), light->SetDefaultConeAngle(35);
    light->SetDefaultColor(KZeqColor(1, 0.9, 0.8, 1));
    Node(manager, root, "Spot", light)->SetDefaultT(KZeqVector4(10, 100, 10, 1));

    KZeqNode* bone = Node(manager, root, "Bone", manager.CreateKZeqNull());
    bone->SetDefaultT(KZeqVector4(1, 2, 3, 1));
    KZeqNurb* nurb = manager.CreateKZeqNurb();
    // A 4 x 4 grid of open control points with order 4 in both directions.
    nurb->SetOrder(4, 4), nurb->InitControlPoints(4, KZeqNurb::eOPEN, 4, KZeqNurb::eOPEN);
    for (int i = 0; i < 16; ++i) nurb->GetControlPoints()[i] = KZeqVector4(i % 4, i / 4, 0.5 * (i % 3), 1.0);
    // The first four knots are 0 and the rest are 1, so the ends are clamped.
    for (int i = 0; i < nurb->GetUKnotCount(); ++i) nurb->GetUKnotVector()[i] = i < 4 ? 0.0 : 1.0;
    for (int i = 0; i < nurb->GetVKnotCount(); ++i) nurb->GetVKnotVector()[i] = i < 4 ? 0.0 : 1.0;
    Node(manager, root, "Surface", nurb);
    KZeqLink* link = manager.CreateKZeqLink();
    link->SetLink(bone);
    // Links control points 0, 3, 6, 9, 12 and 15 with weights 0.25 * (i % 4 + 1), which gives
    // 0.25, 1, 0.75, 0.5, 0.25 and 1.
    for (int i = 0; i < 16; i += 3) link->AddControlPointIndex(i, 0.25 * (i % 4 + 1));
    // The link matrix translates by (1, 2, 3), the same as the bone's default translation.
    link->SetTransformMatrix(KZeqXMatrix()), link->SetTransformLinkMatrix(KZeqXMatrix(KZeqVector4(1, 2, 3, 1),
                                                                                      KZeqVector4(), KZeqVector4(1, 1, 1, 1)));
    nurb->AddLink(link);
    KZeqShape* shape = manager.CreateKZeqShape();
    // The shape starts as a copy of the surface's 16 points, and then point 5's z is raised by 1.5
    // so the shape differs from its base.
    shape->InitControlPoints(16), std::copy_n(nurb->GetControlPoints(), 16, shape->GetControlPoints());
    shape->GetControlPoints()[5][2] += 1.5;
    nurb->AddShape(shape, "Shape 01");  // the name every file form keeps for a surface's shape

    KZeqPose* pose = manager.CreateKZeqPose("Bind", true);
    KZeqMatrix matrix;
    // Elements 12 to 14 are set to 1, 2 and 3, matching the bone's default translation of (1, 2,
    // 3).
    static_cast<double*>(matrix)[12] = 1, static_cast<double*>(matrix)[13] = 2, static_cast<double*>(matrix)[14] = 3;
    // The pose names the bone as "Model::Bone" instead of holding a pointer to the node.
    pose->Add("Model::Bone", matrix, false), scene.AddPose(pose);

    KZeqCharacter* character = scene.GetCharacter(scene.CreateCharacter("Walker"));
    KZeqCharacterLink hips;
    hips.mNode = bone;
    // Skips the hips link when the character cannot be fetched.
    if (character) character->SetCharacterLink(eCharacterHips, hips);

    // Fog and ambient light are set only when the scene has global light settings.
    if (KZeqGlobalLightSettings* lights = scene.GetGlobalLightSettings())
        lights->SetAmbientColor(KZeqColor(0.2, 0.2, 0.25, 0)), lights->SetFogEnable(true), lights->SetFogDensity(0.5);
}

}  // namespace zeqroundtrip
