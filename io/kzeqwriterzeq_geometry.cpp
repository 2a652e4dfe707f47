// The 5.8 writer's geometry: the mesh record with its materials, textures
// and texture layers as the older readers read them back, the texture and
// material records, and the sets of animated textures and materials.

#include <algorithm>
#include <type_traits>
#include <vector>

#include "content/kzeqlayer.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "content/kzeqtexture.h"
#include "fcurve/kfcurvenode.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqfields.h"
#include "io/kzeqwriterzeq_steps.h"
#include "io/kzeqwriterzeqbase.h"
#include "object/izeqobject.h"
#include "scene/kzeqentity.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"

namespace zeqsdk_400 {

namespace {

// E is shorthand for the element class, whose mapping and reference enums are used throughout the
// file.
typedef KZeqLayerElement E;

// The whole vector goes into one field; an empty vector passes a count of 0.
bool WriteInts(KZeq& file, const char* name, const std::vector<int>& values) {
    return file.FieldWriteBegin(name) && file.FieldWriteIn(values.data(), static_cast<int>(values.size())) &&
           file.FieldWriteEnd();
}

// Same as WriteInts, for doubles.
bool WriteDoubles(KZeq& file, const char* name, const std::vector<double>& values) {
    return file.FieldWriteBegin(name) && file.FieldWriteDn(values.data(), static_cast<int>(values.size())) &&
           file.FieldWriteEnd();
}

// This has the same short-circuit rule as the camera writer's WriteFieldDn: after the first
// failure nothing more is written.
bool WriteD(KZeq& file, const char* name, std::initializer_list<double> values) {
    bool ok = file.FieldWriteBegin(name);
    for (double value : values) ok = ok && file.FieldWriteD(value);
    return ok && file.FieldWriteEnd();
}

// Whether the element's items are its direct entries: direct ones, and
// textures or materials of index to direct without indices (what AddTexture
// and the older files make: a plain list of the layer's objects).
template <class T>
bool ListsDirectEntries(const KZeqLayerElementTemplate<T>& element) {
    // Example: a texture element in index-to-direct mode with no indices counts as direct, so its
    // direct array is its list. For non-pointer types such as normals or UVs, this empty-index
    // case does not count.
    return element.GetReferenceMode() == E::eDIRECT ||
           (std::is_pointer<T>::value && element.GetReferenceMode() == E::eINDEX_TO_DIRECT &&
            element.GetIndexArray().GetCount() == 0);
}

// The n-th value an element gives, through its indices when it has them.
template <class T>
const T* ItemAt(const KZeqLayerElementTemplate<T>& element, int n) {
    // Example: indices {2, 0} over three direct items. n = 0 gives &direct[2], and n = 2 gives
    // null. A negative or out-of-range index also gives null.
    const KArrayTemplate<T>& direct = element.GetDirectArray();
    int k = n;
    if (!ListsDirectEntries(element)) {
        const KArrayTemplate<int>& indices = element.GetIndexArray();
        k = n >= 0 && n < indices.GetCount() ? indices[n] : -1;
    }
    return k >= 0 && k < direct.GetCount() ? &direct[k] : nullptr;
}

template <class T>
int ItemCount(const KZeqLayerElementTemplate<T>& element) {
    // An indexed element counts its indices, not its direct values. Example: four normals reached
    // through six indices give 6.
    return ListsDirectEntries(element) ? element.GetDirectArray().GetCount() : element.GetIndexArray().GetCount();
}

std::vector<int> ToVector(const KArrayTemplate<int>& array) {
    std::vector<int> values(static_cast<std::size_t>(array.GetCount()));
    for (int i = 0; i < array.GetCount(); ++i) values[static_cast<std::size_t>(i)] = array[i];
    return values;
}

// Position of the texture in the written list, -1 when none.
int ListPosition(const std::vector<KZeqTexture*>& list, const KZeqTexture* const* texture) {
    if (!texture || !*texture) return -1;
    const auto found = std::find(list.begin(), list.end(), *texture);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// The "UVMode" of a UV element: 3 or 4 by control point, 7 or 8 by polygon vertex.
int UVMode(const KZeqLayerElementUV* uvs) {
    // A null element, or any other mapping, gives 0, which the callers read as no UVs. Any
    // reference mode other than index-to-direct counts as not indexed.
    if (!uvs) return 0;
    const bool indexed = uvs->GetReferenceMode() == E::eINDEX_TO_DIRECT;
    if (uvs->GetMappingMode() == E::eBY_CONTROL_POINT) return indexed ? 4 : 3;
    if (uvs->GetMappingMode() == E::eBY_POLYGON_VERTEX) return indexed ? 8 : 7;
    return 0;
}

}  // namespace

// Layer 0 is written inline in this record, and ZeqWriteGeometry58 writes the other layers. The
// function returns true whatever the individual field writes return.
bool ZeqWriteMesh58(KZeqWriterZeqBase& writer, KZeqMesh& mesh) {
    KZeq& file = *writer.GetZeqObject();
    KZeqLayer* zero = mesh.GetLayer(0);
    ZeqWriteFieldI(file, "GeometryVersion", 123);
    std::vector<double> values;
    // Each control point gives x, y and z; the fourth component is not written.
    const KZeqVector4* points = mesh.GetControlPoints();
    for (int i = 0; i < mesh.GetControlPointsCount(); ++i)
        values.insert(values.end(), {points[i][0], points[i][1], points[i][2]});
    WriteDoubles(file, "Vertices", values);
    std::vector<int> vertices, groups;
    for (int p = 0; p < mesh.GetPolygonCount(); ++p) {
        const int size = mesh.GetPolygonSize(p);
        for (int v = 0; v < size; ++v)
            vertices.push_back(v + 1 == size ? ~mesh.GetPolygonVertex(p, v) : mesh.GetPolygonVertex(p, v));
        // A group is collected for every polygon but written only when layer 0 has a polygon group
        // element.
        groups.push_back(mesh.GetPolygonGroup(p));
    }
    WriteInts(file, "PolygonVertexIndex", vertices);
    if (KZeqLayerElementNormal* normals = zero ? zero->GetNormals() : nullptr) {
        values.clear();
        // A missing normal is written as 0, 0, 0, so each item still takes three values.
        for (int n = 0; n < ItemCount(*normals); ++n) {
            const KZeqVector4* normal = ItemAt(*normals, n);
            values.insert(values.end(),
                          {normal ? (*normal)[0] : 0.0, normal ? (*normal)[1] : 0.0, normal ? (*normal)[2] : 0.0});
        }
        WriteDoubles(file, "Normals", values);
    }
    if (zero && zero->GetPolygonGroups()) WriteInts(file, "PolygonGroup", groups);
    if (KZeqLayerElementVertexColor* colors = zero ? zero->GetVertexColors() : nullptr) {
        ZeqWriteBlockBegin(file, "VertexColorInfo");
        ZeqWriteFieldI(file, "Version", 101);
        ZeqWriteFieldC(file, "MappingInformationType", E::GetMappingModeToken(colors->GetMappingMode()));
        values.clear();
        // The whole direct array is written as four values per color. "ColorIndex" follows only
        // when the reference mode is not direct.
        for (int i = 0; i < colors->GetDirectArray().GetCount(); ++i) {
            const KZeqColor& color = colors->GetDirectArray()[i];
            values.insert(values.end(), {color.mRed, color.mGreen, color.mBlue, color.mAlpha});
        }
        WriteDoubles(file, "Colors", values);
        if (colors->GetReferenceMode() != E::eDIRECT) {
            WriteInts(file, "ColorIndex", ToVector(colors->GetIndexArray()));
        }
        ZeqWriteBlockEnd(file);
    }
    std::vector<KZeqTexture*> list;
    // This fills list. It must run before "TextureId", whose values are positions in list.
    ZeqWriteGeometry58(writer, mesh, list);
    KZeqLayerElementMaterial* materials = zero ? zero->GetMaterials() : nullptr;
    // Material indices are written only in index-to-direct mode. Mappings other than by control
    // point or by polygon are written as "AllSame".
    if (materials && materials->GetReferenceMode() == E::eINDEX_TO_DIRECT) {
        const E::EMappingMode mapping = materials->GetMappingMode();
        ZeqWriteFieldC(file, "MaterialAssignation",
                       mapping == E::eBY_CONTROL_POINT ? "ByVertice"
                       : mapping == E::eBY_POLYGON     ? "ByPolygon"
                                                       : "AllSame");
        WriteInts(file, "Materials", ToVector(materials->GetIndexArray()));
    }
    if (KZeqLayerElementTexture* textures = zero ? zero->GetTextures() : nullptr) {
        // "TextureMode" is written only for by-polygon or all-same mapping; other mappings write
        // the ids alone.
        const bool byPolygon = textures->GetMappingMode() == E::eBY_POLYGON;
        if (byPolygon || textures->GetMappingMode() == E::eALL_SAME)
            ZeqWriteFieldC(file, "TextureMode", byPolygon ? "ByPolygon" : "ByModel");
        // Positions in layer 0's direct array, which heads the list.
        std::vector<int> ids;
        // An item that is missing or absent from list gets -1.
        for (int n = 0; n < ItemCount(*textures); ++n) ids.push_back(ListPosition(list, ItemAt(*textures, n)));
        WriteInts(file, "TextureId", ids);
    }
    const char* const axes[] = {"U", "V"};
    const int extents[] = {mesh.GetUCountExtent(), mesh.GetVCountExtent()},
              steps[] = {mesh.GetUStep(), mesh.GetVStep()};
    const int counts[] = {mesh.GetUCount(), mesh.GetVCount()};
    const bool closed[] = {mesh.GetUClosed(), mesh.GetVClosed()}, capped[] = {mesh.GetUCapped(), mesh.GetVCapped()};
    // Each axis gets five fields, such as "UExtendedCount" and "UClosed". Flags are written as 1
    // or 0.
    for (int a = 0; a < 2; ++a) {
        const KString axis(axes[a]);
        ZeqWriteFieldI(file, (axis + "ExtendedCount").Buffer(), extents[a]);
        ZeqWriteFieldI(file, (axis + "Closed").Buffer(), closed[a] ? 1 : 0);
        ZeqWriteFieldI(file, (axis + "TopCap").Buffer(), capped[a] ? 1 : 0);
        ZeqWriteFieldI(file, (axis + "Step").Buffer(), steps[a]);
        ZeqWriteFieldI(file, (axis + "Count").Buffer(), counts[a]);
    }
    KZeqLayerElementUV* uvs = zero ? zero->GetUVs() : nullptr;
    // The block is written only when the UV element has at least one value or index.
    if (uvs && (uvs->GetDirectArray().GetCount() > 0 || uvs->GetIndexArray().GetCount() > 0)) {
        ZeqWriteBlockBegin(file, "GeometryUVInfo");
        const E::EMappingMode mapping = uvs->GetMappingMode();
        // "ByPolygon" is how these readers spell by polygon vertex.
        ZeqWriteFieldC(file, "MappingInformationType",
                       mapping == E::eBY_CONTROL_POINT    ? "ByVertice"
                       : mapping == E::eBY_POLYGON_VERTEX ? "ByPolygon"
                                                          : "AllSame");
        values.clear();
        const bool byVertex = mapping == E::eBY_POLYGON_VERTEX;
        // By control point the UVs are read one per point, in point order.
        const int count = byVertex ? uvs->GetDirectArray().GetCount() : mesh.GetControlPointsCount();
        for (int i = 0; i < count; ++i) {
            const KZeqVector2* uv = byVertex ? &uvs->GetDirectArray()[i] : ItemAt(*uvs, i);
            values.insert(values.end(), {uv ? (*uv)[0] : 0.0, uv ? (*uv)[1] : 0.0});
        }
        WriteDoubles(file, "TextureUV", values);
        if (byVertex) {
            std::vector<int> indices;
            for (int n = 0; n < ItemCount(*uvs); ++n)
                indices.push_back(uvs->GetReferenceMode() == E::eDIRECT ? n : uvs->GetIndexArray()[n]);
            WriteInts(file, "TextureVertexIndex", indices);
        }
        ZeqWriteBlockEnd(file);
    }
    return true;
}

// The steps run in this order: layer 0's materials, building and writing the texture list, the
// link and shape hooks, then layers 1 and up. Null materials and textures are skipped, and the
// function returns true.
bool ZeqWriteGeometry58(KZeqWriterZeqBase& writer, KZeqGeometry& geometry, std::vector<KZeqTexture*>& list) {
    KZeqLayer* zero = geometry.GetLayer(0);
    KZeqLayerElementMaterial* materials = zero ? zero->GetMaterials() : nullptr;
    if (materials && writer.GetStreamOptions()->GetOption(KStreamOptionsZeq::eMATERIAL))
        for (int i = 0; i < materials->GetDirectArray().GetCount(); ++i)
            if (KZeqMaterial* material = materials->GetDirectArray()[i]) ZeqWriteMaterial58(writer, *material);
    // The texture list: layer 0's textures first, so that the older readers'
    // repair of layer 0 finds them in place, then those of the other layers.
    list.clear();
    // Null textures and ones already in list are skipped, so each texture appears once, at its
    // first position.
    for (int l = 0; l < geometry.GetLayerCount(); ++l)
        if (KZeqLayerElementTexture* textures = geometry.GetLayer(l)->GetTextures())
            for (int i = 0; i < textures->GetDirectArray().GetCount(); ++i)
                if (textures->GetDirectArray()[i] && ListPosition(list, &textures->GetDirectArray()[i]) < 0)
                    list.push_back(textures->GetDirectArray()[i]);
    if (writer.GetStreamOptions()->GetOption(KStreamOptionsZeq::eTEXTURE))
        for (KZeqTexture* texture : list) ZeqWriteTexture58(writer, *texture);
    // Each hook runs only when it is set and its stream option is on.
    if (kZeqGeometryWriterHooks.mLinks && writer.GetStreamOptions()->GetOption(KStreamOptionsZeq::eLINK))
        kZeqGeometryWriterHooks.mLinks(writer, geometry);
    if (kZeqGeometryWriterHooks.mShapes && writer.GetStreamOptions()->GetOption(KStreamOptionsZeq::eSHAPE))
        kZeqGeometryWriterHooks.mShapes(writer, geometry);
    // Layer 0 starts at 1 here because the mesh record writes it itself.
    for (int l = 1; l < geometry.GetLayerCount(); ++l) ZeqWriteGeometryLayer58(writer, geometry, l, list);
    return true;
}

bool ZeqWriteGeometryLayer58(KZeqWriterZeqBase& writer, KZeqGeometry& geometry, int layer,
                             const std::vector<KZeqTexture*>& list) {
    KZeq& file = *writer.GetZeqObject();
    // "LayerIndex" and a nested "LayerTextureInfo" block go inside each "GeometryLayer" block.
    ZeqWriteBlockBegin(file, "GeometryLayer");
    ZeqWriteFieldI(file, "LayerIndex", layer);
    ZeqWriteBlockBegin(file, "LayerTextureInfo");
    ZeqWriteGeometryTextureLayer58(writer, geometry, *geometry.GetLayer(layer), list);
    ZeqWriteBlockEnd(file);
    return ZeqWriteBlockEnd(file);
}

bool ZeqWriteGeometryTextureLayer58(KZeqWriterZeqBase& writer, KZeqGeometry& geometry, KZeqLayer& layer,
                                    const std::vector<KZeqTexture*>& list) {
    KZeq& file = *writer.GetZeqObject();
    const KZeqLayerElementTexture* textures = layer.GetTextures();
    const E::EMappingMode mapping = textures ? textures->GetMappingMode() : E::eNONE;
    // By polygon and by polygon vertex are kept for meshes only.
    const bool mesh = geometry.GetAttributeType() == KZeqNodeAttribute::eMESH;
    // All-same gives 2, and by-polygon on a mesh gives 6; everything else gives 0. Example:
    // by-polygon on a non-mesh geometry gives 0.
    const int mode = mapping == E::eALL_SAME ? 2 : mapping == E::eBY_POLYGON && mesh ? 6 : 0;
    ZeqWriteFieldI(file, "TextureMode", mode);
    // A layer without a texture element is written with blend mode 2.
    ZeqWriteFieldI(file, "TextureBlendMode", textures ? textures->GetBlendMode() : 2);
    if (mode == 6) {
        std::vector<int> ids;
        // The cast relies on the mesh check: mode 6 only arises for a mesh. One id is written per
        // polygon.
        for (int p = 0; p < static_cast<KZeqMesh&>(geometry).GetPolygonCount(); ++p)
            ids.push_back(ListPosition(list, ItemAt(*textures, p)));
        ZeqWriteFieldI(file, "TextureIdCount", static_cast<int>(ids.size()));
        WriteInts(file, "TextureId", ids);
    } else {
        // -1 names no texture: a layer without one gets none.
        ZeqWriteFieldI(file, "TextureId", textures ? ListPosition(list, ItemAt(*textures, 0)) : -1);
    }
    const KZeqLayerElementUV* uvs = layer.GetUVs();
    int uvMode = UVMode(uvs);
    // Non-mesh geometry drops the by-polygon-vertex modes, 7 and 8, to 0.
    if (!mesh && uvMode >= 7) uvMode = 0;
    ZeqWriteFieldI(file, "UVMode", uvMode);
    if (uvMode == 0) return true;
    // A nonzero mode implies uvs is not null. The whole direct array follows, two values per UV.
    ZeqWriteFieldI(file, "UVCount", uvs->GetDirectArray().GetCount());
    std::vector<double> values;
    for (int i = 0; i < uvs->GetDirectArray().GetCount(); ++i)
        values.insert(values.end(), {uvs->GetDirectArray()[i][0], uvs->GetDirectArray()[i][1]});
    WriteDoubles(file, "UV", values);
    // Only the indexed modes, 4 and 8, write the index array.
    if (uvMode == 4 || uvMode == 8) {
        ZeqWriteFieldI(file, "UVIdCount", uvs->GetIndexArray().GetCount());
        WriteInts(file, "UVId", ToVector(uvs->GetIndexArray()));
    }
    return true;
}

bool ZeqWriteTexture58(KZeqWriterZeqBase& writer, KZeqTexture& texture) {
    // Each table is read at the texture's value, and out-of-range values fall back to entry 0.
    // Example: mapping 9 is written as "None".
    static const char* const kMappingTypes[] = {"None", "Planar", "Spherical", "Cylindrical",
                                                "Box",  "Face",   "UV",        "Environment"};
    static const char* const kNormals[] = {"X", "Y", "Z"};
    static const char* const kUses[] = {"Standard",           "ShadowMap",    "LightMap", "SphericalReflexionMap",
                                        "SphereReflexionMap", "BumpNormalMap"};
    KZeq& file = *writer.GetZeqObject();
    ZeqWriteBlockBegin(file, "Texture", texture.GetName());
    ZeqWriteFieldC(file, "Type", "TextureVideoClip");
    ZeqWriteFieldI(file, "Version", 202);
    ZeqWriteFieldC(file, "TextureName", texture.GetName());
    ZeqWriteFieldC(file, "Media", writer.MediaNameOf(texture.GetFileName(), texture.GetMediaName().Buffer()).Buffer());
    KZeqVector4 t, r, s;
    texture.GetDefaultT(t), texture.GetDefaultR(r), texture.GetDefaultS(s);
    // Translation and scaling keep only x and y, while rotation keeps all three angles.
    WriteD(file, "Translation", {t[0], t[1]});
    WriteD(file, "Rotation", {r[0], r[1], r[2]});
    WriteD(file, "Scaling", {s[0], s[1]});
    WriteD(file, "TextureAlpha", {texture.GetDefaultAlpha()});
    ZeqWriteTextureCommonFields(file, texture);
    const int mapping = texture.GetMappingType(), normal = texture.GetPlanarMappingNormal(),
              use = texture.GetTextureUse();
    ZeqWriteFieldC(file, "Texture_Mapping_Type", kMappingTypes[mapping >= 0 && mapping < 8 ? mapping : 0]);
    ZeqWriteFieldC(file, "Texture_Planar_Mapping_Normal", kNormals[normal >= 0 && normal < 3 ? normal : 0]);
    ZeqWriteFieldI(file, "SwapUV", texture.GetSwapUV() ? 1 : 0);
    ZeqWriteFieldI(file, "MaterialMode", texture.GetMaterialUse());
    ZeqWriteFieldC(file, "TextureUse", kUses[use >= 0 && use < 6 ? use : 0]);
    ZeqWriteFieldI(file, "WrapV", texture.GetWrapModeV());
    ZeqWriteFieldI(file, "WrapU", texture.GetWrapModeU());
    ZeqWriteFieldI(file, "BlendMode", texture.GetBlendMode());
    // Only objects that ZeqFindAnimatedChannels added are marked as animated.
    if (writer.IsAnimatedObject(&texture)) ZeqWriteFieldC(file, "AnimatedProperty", "Texture");
    return ZeqWriteBlockEnd(file);
}

bool ZeqWriteMaterial58(KZeqWriterZeqBase& writer, KZeqMaterial& material) {
    KZeq& file = *writer.GetZeqObject();
    ZeqWriteBlockBegin(file, "Material", material.GetName());
    ZeqWriteFieldI(file, "Version", 102);
    ZeqWriteFieldC(file, "ShadingModel", material.GetShadingModel());
    KZeqColor color;
    // Each row pairs a field name with a getter. The getter fills the shared color, and the row
    // then writes its three channels.
    const struct {
        const char* mField;
        KZeqColor& (KZeqMaterial::*mGet)(KZeqColor&) const;
    } colors[] = {{"Ambient", &KZeqMaterial::GetDefaultAmbientColor},
                  {"Diffuse", &KZeqMaterial::GetDefaultDiffuseColor},
                  {"Specular", &KZeqMaterial::GetDefaultSpecularColor},
                  {"Emissive", &KZeqMaterial::GetDefaultEmissiveColor}};
    for (const auto& row : colors) {
        (material.*row.mGet)(color);
        WriteD(file, row.mField, {color.mRed, color.mGreen, color.mBlue});
    }
    // Sections of this version keep shininess a hundred times larger.
    WriteD(file, "Shininess", {material.GetDefaultShininess() * 100.0});
    WriteD(file, "Reflectivity", {material.GetDefaultReflectivity()});
    WriteD(file, "Alpha", {material.GetDefaultOpacity()});
    if (writer.IsAnimatedObject(&material)) ZeqWriteFieldC(file, "AnimatedProperty", "Material");
    return ZeqWriteBlockEnd(file);
}

// ---- Animated channels -----------------------------------------------------------------------------

namespace {

// True when a take other than the default one holds a key.
bool HasKeys(KZeqTakeNodeContainer& object) {
    // The default take and takes without a curve node are skipped. Any key count above zero counts
    // as animated.
    for (int i = 0; i < object.GetTakeNodeCount(); ++i) {
        KZeqTakeNode* take = object.GetTakeNode(i);
        if (take == object.GetDefaultTakeNode() || !take->GetKFCurveNode()) continue;
        if (take->GetKFCurveNode()->KeyGetCount() > 0) return true;
    }
    return false;
}

}  // namespace

bool ZeqFindAnimatedChannels(KZeqWriterZeqBase& writer, KZeqScene& scene) {
    // The set is cleared first, so repeated calls do not add to what an earlier scene left. A
    // scene without an entity leaves the set empty.
    writer.ClearAnimatedChannels();
    KZeqEntity* entity = scene.GetEntity();
    for (int i = 0; entity && i < entity->GetTextureCount(); ++i)
        if (HasKeys(*entity->GetTexture(i))) writer.AddAnimatedObject(entity->GetTexture(i));
    for (int i = 0; entity && i < entity->GetMaterialCount(); ++i)
        if (HasKeys(*entity->GetMaterial(i))) writer.AddAnimatedObject(entity->GetMaterial(i));
    return true;
}

bool ZeqClearAnimatedChannels(KZeqWriterZeqBase& writer, KZeqScene&) {
    // This empties the set, so textures and materials of a later write are no longer marked as
    // animated.
    writer.ClearAnimatedChannels();
    return true;
}

bool ZeqWriteMeshAttribute(KZeqWriterZeqBase& writer, KZeqNode& node) {
    KZeqMesh* mesh = node.GetMesh();
    if (!mesh) return writer.WriteKZeqNull(nullptr);
    // Files before version 6 get the 5.8 mesh record; later versions go to ZeqWriteMesh6, which
    // also takes the node.
    return writer.GetZeqObject()->IsBeforeVersion6() ? ZeqWriteMesh58(writer, *mesh)
                                                     : ZeqWriteMesh6(writer, node, *mesh);
}

}  // namespace zeqsdk_400
