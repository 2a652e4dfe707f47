// Static records of the 3DS writer: the axis conversions, lights and cameras
// at their base pose, and materials with their texture maps (the image files
// copied beside the output).

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/kgemath.h"
#include "content/kzeqcamera.h"
#include "content/kzeqlight.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "content/kzeqtexture.h"
#include "fileio/kpath.h"
#include "formats/geometry/3ds/kzeqwriter3ds.h"
#include "formats/geometry/3ds/toolkit/toolkit3ds.h"

namespace zeqsdk_400 {

namespace {

// Multiplying degrees by this gives radians, as pi / 180 does: 90 degrees becomes about 1.5708.
constexpr double kDegToRad = 0.017453292519943295;

}  // namespace

// X is kept, the file's Y is the scene's Z negated and the file's Z is the scene's Y; the fourth
// component is not read. For example, (1, 2, 3) becomes (1, -3, 2).
void KZeqWriter3DS::ConvTZeqto3DS(double* out, const KZeqVector4& v) {
    out[0] = v[0];
    out[1] = -v[2];
    out[2] = v[1];
}

// Scaling swaps Y and Z without the sign that translation takes, since a scale factor measures a
// length along an axis. For example, (1, 2, 3) becomes (1, 3, 2).
void KZeqWriter3DS::ConvSZeqto3DS(double* out, const KZeqVector4& v) {
    out[0] = v[0];
    out[1] = v[2];
    out[2] = v[1];
}

// Turns the Euler XYZ degrees into radians, then builds the rotation they make.
void KZeqWriter3DS::ConvRZeqto3DS(double* out, const KZeqVector4& v) {
    const double a = v[0] * kDegToRad, b = v[1] * kDegToRad, c = v[2] * kDegToRad;
    const double cx = std::cos(a), sx = std::sin(a), cy = std::cos(b), sy = std::sin(b), cz = std::cos(c),
                 sz = std::sin(c);
    // The rotation in row-vector form: applied about X, then Y, then Z, with the first row the
    // image of the X axis. With all angles zero it is the identity.
    double m[4][4] = {{cy * cz, cy * sz, -sy, 0},
                      {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0},
                      {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0},
                      {0, 0, 0, 1}};
    double q[4];
    KmRtoQ(q, m);
    // The first three components are mapped as ConvTZeqto3DS maps a point, and the fourth is kept,
    // so the same turn is expressed about the converted axes.
    const double swapped[4] = {q[0], -q[2], q[1], q[3]};
    // Starts as the identity; KmQtoR then writes the rotation of the remapped quaternion into it.
    double r[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    KmQtoR(r, swapped);
    // The general extraction: a turn near a quarter turn about the file's Y stays what it is.
    KmRtoVord(out, r, 0);
}

// Returns null when there is no light, when the record can't be made or when Stop3ds reports a
// stop. The caller owns the returned record, which ReleaseLight3ds frees.
light3ds* KZeqWriter3DS::ConvOmnilightZeqto3DS(KZeqLight* light, const KZeqVector4& t, const char* name) {
    if (!light) return nullptr;
    light3ds* record = nullptr;
    InitLight3ds(&record);
    if (Stop3ds() || !record) return nullptr;
    CopyName3ds(record->name, sizeof(record->name), name);
    double p[3];
    ConvTZeqto3DS(p, t);
    record->position = point3ds{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    KZeqColor colour;
    light->GetDefaultColor(colour);
    record->color = fcolor3ds{static_cast<float>(colour.mRed), static_cast<float>(colour.mGreen),
                              static_cast<float>(colour.mBlue)};
    // The intensity is read as a percentage: 100 gives a multiplier of 1.0, and 50 gives 0.5.
    record->multiplier = static_cast<float>(light->GetDefaultIntensity() / 100.0);
    return record;
}

// Fills the spot record's light fields from a temporary omni conversion of the same light, then
// frees that copy. Only the hotspot is set from the light's cone angle.
light3ds* KZeqWriter3DS::ConvSpotlightZeqto3DS(KZeqLight* light, const KZeqVector4& t, const KZeqVector4&,
                                               const char* name) {
    if (!light) return nullptr;
    light3ds* record = nullptr;
    InitSpotlight3ds(&record);
    // The spot sub-record is required; on any failure the partly made record is released before
    // null is returned.
    if (Stop3ds() || !record || !record->spot) {
        ReleaseLight3ds(&record);
        return nullptr;
    }
    light3ds* omni = ConvOmnilightZeqto3DS(light, t, name);
    if (!omni) {
        ReleaseLight3ds(&record);
        return nullptr;
    }
    // Both records are light3ds, so the whole name array copies across, terminator included.
    std::memcpy(record->name, omni->name, sizeof(record->name));
    record->position = omni->position;
    record->color = omni->color;
    record->multiplier = omni->multiplier;
    ReleaseLight3ds(&omni);
    record->spot->hotspot = static_cast<float>(light->GetDefaultConeAngle());
    return record;
}

// Besides the camera record, this writes the camera's background colour into mDatabase as a solid
// background. It then frees its local background record, whether or not a camera record is
// returned.
camera3ds* KZeqWriter3DS::ConvCameraZeqto3DS(KZeqCamera* camera, const KZeqVector4& t, const char* name) {
    if (!camera) return nullptr;
    camera3ds* record = nullptr;
    InitCamera3ds(&record);
    if (Stop3ds() || !record) return nullptr;
    CopyName3ds(record->name, sizeof(record->name), name);
    double p[3];
    ConvTZeqto3DS(p, t);
    record->position = point3ds{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    background3ds* background = nullptr;
    InitBackground3ds(&background);
    if (background) {
        const KZeqColor colour = camera->GetDefaultBackgroundColor();
        background->solid = fcolor3ds{static_cast<float>(colour.mRed), static_cast<float>(colour.mGreen),
                                      static_cast<float>(colour.mBlue)};
        PutBackground3ds(mDatabase, background);
        ReleaseBackground3ds(&background);
    }
    return record;
}

// Copies the image file beside the output through CopyTextureBeside, with this writer's
// replacement setting and its list of files already copied.
bool KZeqWriter3DS::CopyTextureFile(const char* path) {
    return CopyTextureBeside(path, mReplacement, mTextureCopies);
}

// Builds one material record for a material slot and up to two texture slots of layer 0. It copies
// the texture images beside the output, fills the colours, gives the record a unique name and
// fills the maps.
material3ds* KZeqWriter3DS::ConvMaterialZeqto3DS(KZeqMesh* mesh, int materialIndex, int textureIndex,
                                                 int texture2Index) {
    KZeqMaterial* material = mesh ? mesh->GetMaterial(materialIndex, 0) : nullptr;
    const int textures = mesh ? mesh->GetTextureCount(0) : 0;
    // A negative or out-of-range index, such as -1, gives no texture rather than a lookup.
    const auto TextureAt = [&](int index) {
        return mesh && index >= 0 && index < textures ? mesh->GetTexture(index, 0) : nullptr;
    };
    KZeqTexture* t1 = TextureAt(textureIndex);
    KZeqTexture* t2 = TextureAt(texture2Index);
    // Only UV-mapped textures of standard use become maps.
    const auto Qualifies = [](KZeqTexture* t) {
        return t && t->GetMappingType() == KZeqTexture::eUV && t->GetTextureUse() == KZeqTexture::eSTANDARD;
    };
    // The second texture is filtered first, so that an unusable first texture can be replaced by
    // it. For example, a spherical first map and a UV second map leave both slots on the second
    // texture.
    if (!Qualifies(t2)) t2 = nullptr;
    if (t1 && !Qualifies(t1)) t1 = t2;
    // A texture with an empty file name is dropped before its file would be copied.
    if (t1 && !*t1->GetFileName()) t1 = nullptr;
    if (t1) CopyTextureFile(t1->GetFileName());
    if (t2 && !*t2->GetFileName()) t2 = nullptr;
    if (t2) CopyTextureFile(t2->GetFileName());

    material3ds* record = nullptr;
    InitMaterial3ds(&record);
    if (Stop3ds() || !record) return nullptr;
    if (material) {
        const KZeqColor ambient = material->GetAmbient(), diffuse = material->GetDiffuse(),
                        specular = material->GetSpecular(), emissive = material->GetEmissive();
        const auto Put = [](float* out, const KZeqColor& c) {
            out[0] = static_cast<float>(c.mRed);
            out[1] = static_cast<float>(c.mGreen);
            out[2] = static_cast<float>(c.mBlue);
        };
        Put(record->ambient, ambient);
        Put(record->diffuse, diffuse);
        Put(record->specular, specular);
        // The mean of the specular channels times 0.75: white specular (1, 1, 1) gives 0.75.
        record->shinstrength = static_cast<float>((specular.mRed + specular.mGreen + specular.mBlue) * 0.75 / 3.0);
        // Shininess is halved, so 80 becomes 40.
        record->shininess = static_cast<float>(material->GetShininess() * 0.5);
        record->selfillumpct = static_cast<float>((emissive.mRed + emissive.mGreen + emissive.mBlue) / 3.0);
        // An opacity of 0.25 gives a transparency of 0.75.
        record->transparency = static_cast<float>(1.0 - material->GetOpacity());
        record->twosided = 1;
    }
    // Untextured records take the material's name, or "<mesh count>.Mat<slot>" without a material.
    // One map adds "Tex<index>" and two add "T<index>T<index2>": mesh count 2, slot 1 and texture
    // 3 give "2.Mat1Tex3".
    std::string name;
    if (!t1)
        name = material ? FileName(material) : std::to_string(mMeshCount) + ".Mat" + std::to_string(materialIndex);
    else if (!t2)
        name = std::to_string(mMeshCount) + ".Mat" + std::to_string(materialIndex) + "Tex" + std::to_string(textureIndex);
    else
        name = std::to_string(mMeshCount) + ".Mat" + std::to_string(materialIndex) + "T" + std::to_string(textureIndex) +
               "T" + std::to_string(texture2Index);
    // UniqueMaterialName may alter the name, and the record carries what it returns. Only an
    // untextured record is noted against its material, because textured names depend on the mesh
    // and texture slots.
    const std::string written = UniqueMaterialName(name);
    CopyName3ds(record->name, sizeof(record->name), written.c_str());
    if (material && !t1) NoteNamed(material, written, true);

    const auto FillMap = [&](bitmap3ds& map, KZeqTexture* texture, int index) {
        const std::string file = texture->GetFileName();
        const std::string part = ExtractFileName(file.c_str(), true).Buffer();
        std::string mapName;
        // A path of up to 11 characters is kept whole, and a file part of up to 12 is kept alone.
        // A longer name becomes "Tex<index>", and a message asks the user to put the real name in
        // by hand.
        if (file.size() <= 11) {
            mapName = file;
        } else if (part.size() <= 12) {
            mapName = part;
        } else {
            mapName = "Tex" + std::to_string(index);
            mMessage += (std::string("Texture name file: \"") + part + "\" is too long.\nChange manually texture name: \"Tex" +
                         std::to_string(index) + "\" in material \"" + record->name + "\" by \"" + file +
                         "\" for proper work\n\n")
                            .c_str();
        }
        CopyName3ds(map.name, sizeof(map.name), mapName.c_str());
        const double tu = texture->GetTranslationU(), tv = texture->GetTranslationV();
        // A zero scale would divide by zero; such a map is taken as unscaled.
        const double su = texture->GetScaleU() != 0.0 ? texture->GetScaleU() : 1.0;
        const double sv = texture->GetScaleV() != 0.0 ? texture->GetScaleV() : 1.0;
        const double rw = texture->GetRotationW();
        if (rw == 0.0) {
            // Without rotation the offsets follow from translation and scale alone. With tu 0 and
            // su 2 the U offset is -0.5 * (1 - 0.5) = -0.25; with tv 0.1 and sv 1 the V offset is
            // 0.1.
            map.uoffset = static_cast<float>(-tu / su - 0.5 * (1.0 - 1.0 / su));
            map.voffset = static_cast<float>(tv / sv + 0.5 * (1.0 - 1.0 / sv));
        } else {
            // The map's centre (0.5, 0.5), moved and scaled, is turned by -rw. With rw 90, no
            // translation and unit scale, x1 is 0.5 and y1 is -0.5, which gives offsets 0 and 1
            // and a rotation of -90.
            const double x0 = (0.5 - tu) / su, y0 = (0.5 - tv) / sv;
            const double a = -rw * kDegToRad;
            const double x1 = x0 * std::cos(a) - y0 * std::sin(a), y1 = x0 * std::sin(a) + y0 * std::cos(a);
            map.uoffset = static_cast<float>(x1 - 0.5);
            map.voffset = static_cast<float>(-(y1 - 0.5));
            map.rotation = static_cast<float>(-rw);
        }
        map.uscale = static_cast<float>(su);
        map.vscale = static_cast<float>(sv);
        // The value is 1 where U wraps by repeating and 2 for any other mode; the V wrap mode is
        // not read.
        map.tiling = texture->GetWrapModeU() == KZeqTexture::eREPEAT ? 1 : 2;
    };
    // A lone first map is applied at full strength.
    if (t1) {
        FillMap(record->texture1, t1, textureIndex);
        record->texture1.percent = 1.0f;
    }
    // A second map is written only beside a first one. An additive blend halves its alpha, so 0.8
    // becomes 0.4.
    if (t1 && t2) {
        FillMap(record->texture2, t2, texture2Index);
        const double alpha = t2->GetDefaultAlpha();
        record->texture2.percent = static_cast<float>(t2->GetBlendMode() == KZeqTexture::eADDITIVE ? alpha * 0.5 : alpha);
    }
    return record;
}

}  // namespace zeqsdk_400
