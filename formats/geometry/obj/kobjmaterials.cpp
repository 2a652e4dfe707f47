/*
 * Reads an MTL material library into named entries and copies one entry onto a material. Load
 * walks the file statement by statement with KObjLineReader, opens an entry at each newmtl, and
 * hands the statements after it to ReadStatement. ReadStatement stores each value next to a flag
 * saying it was given. Apply later sets only the flagged values, and makes a texture when a map
 * was named. Entries are kept by their exact name, and a map's path is resolved against the
 * library's own folder while Load runs.
 */
#include "formats/geometry/obj/kobjmaterials.h"

#include <cstdio>
#include <memory>

#include "base/kzeqvector.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqtexture.h"
#include "fileio/kpath.h"
#include "formats/geometry/obj/kobjtext.h"
#include "scene/kzeqsdkmanager.h"

namespace zeqsdk_400 {

namespace {

// Exactly three numbers first, as "%lf%lf%lf" reads them.
bool ReadColor(std::string_view rest, double* color) {
    // The && chain stops at the first missing number. So "Kd 0.5 0.2" writes the first two slots
    // but leaves mHasDiffuse unset, and Apply reads the slots only when the flag is set.
    KObjScanner scanner(rest);
    return scanner.Double(color[0]) && scanner.Double(color[1]) && scanner.Double(color[2]);
}

bool ReadNumber(std::string_view rest, double& value) {
    KObjScanner scanner(rest);
    return scanner.Double(value);
}

void ReadStatement(std::string_view keyword, std::string_view rest, KObjMtlEntry& entry) {
    double value = 0.0;
    if (keyword == "Ka") {
        if (ReadColor(rest, entry.mAmbient)) entry.mHasAmbient = true;
    } else if (keyword == "Kd") {
        if (ReadColor(rest, entry.mDiffuse)) entry.mHasDiffuse = true;
    } else if (keyword == "Ks") {
        if (ReadColor(rest, entry.mSpecular)) entry.mHasSpecular = true;
    } else if (keyword == "illum") {
        KObjScanner scanner(rest);
        int illumination = 0;
        if (scanner.Int(illumination)) entry.mIllumination = illumination;
    } else if (keyword == "Ns") {
        // Ns is kept divided by 100, so "Ns 50" becomes a shininess of 0.5.
        if (ReadNumber(rest, value)) entry.mHasShininess = true, entry.mShininess = value / 100.0;
    } else if (keyword == "Tr" || keyword == "d") {
        // Both are the opacity: a file's Tr 0.3 reads as opacity 0.3.
        if (ReadNumber(rest, value)) entry.mHasOpacity = true, entry.mOpacity = value;
    } else if (keyword == "map_Kd") {
        // The map is the whole rest of the line, so a path with blanks inside stays whole. mHasMap
        // is set even when the rest is empty.
        entry.mHasMap = true;
        entry.mMap.assign(rest.data(), rest.size());
    }
}

}  // namespace

bool KObjMtlLibrary::Load(const char* path, KString* refusal, int* systemError) {
    // A library named after a device or a pipe could be read forever.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(KOpenFileForReading(path, "rb", refusal, systemError),
                                                         &std::fclose);
    if (!file) return false;
    // Continuations are off here, so a backslash at the end of an MTL line stays part of its text.
    KObjLineReader reader(file.get(), false);
    std::string_view keyword, rest;
    KObjMtlEntry* entry = nullptr;  // the entry being read; null while outside one or in a repeated one
    // A map named relative to its library lies in the library's folder, as the system walks there.
    const KString folder = KFolderOfPath(KResolvePath(KAbsolutePath(path).Buffer()).Buffer());
    while (reader.Next(keyword, rest)) {
        if (keyword == "newmtl") {
            KObjScanner scanner(rest);
            const std::string_view name = scanner.Word();
            entry = nullptr;
            if (!name.empty()) {
                // try_emplace leaves an existing name untouched. A second newmtl with the same
                // name therefore leaves entry null, and its statements are skipped. The first
                // definition wins, even across several libraries loaded into the same object.
                auto inserted = mEntries.try_emplace(std::string(name));
                if (inserted.second) entry = &inserted.first->second;
            }
        } else if (entry) {
            ReadStatement(keyword, rest, *entry);
            // An empty map gives an empty file name rather than the library's folder.
            if (keyword == "map_Kd")
                entry->mMapFile = entry->mMap.empty() ? "" : KResolvePath(folder.Buffer(), entry->mMap.c_str()).Buffer();
        }
    }
    // Reaching the end of the file counts as success; only a read error fails. A library with no
    // newmtl therefore loads and simply holds no entries.
    return !reader.Failed();
}

const KObjMtlEntry* KObjMtlLibrary::Find(std::string_view name) const {
    auto found = mEntries.find(std::string(name));
    // An unknown name gives null. Names match exactly, with case counting.
    return found == mEntries.end() ? nullptr : &found->second;
}

KZeqTexture* KObjMtlLibrary::Apply(const KObjMtlEntry& entry, KZeqMaterial& material, KZeqSdkManager& manager,
                                   const char* name) {
    if (entry.mHasAmbient)
        material.SetAmbient(KZeqColor(entry.mAmbient[0], entry.mAmbient[1], entry.mAmbient[2], 1.0));
    if (entry.mHasDiffuse)
        material.SetDiffuse(KZeqColor(entry.mDiffuse[0], entry.mDiffuse[1], entry.mDiffuse[2], 1.0));
    if (entry.mHasSpecular)
        material.SetSpecular(KZeqColor(entry.mSpecular[0], entry.mSpecular[1], entry.mSpecular[2], 1.0));
    if (entry.mHasShininess) material.SetShininess(entry.mShininess);
    // An illum of 0 or 1 zeroes the shininess after any Ns has been applied, so "illum 1" with "Ns
    // 50" still ends at 0.
    if (entry.mIllumination <= 1) material.SetShininess(0.0);
    if (entry.mHasOpacity) material.SetOpacity(entry.mOpacity);
    if (!entry.mHasMap) return nullptr;
    // When the manager makes no texture, null is returned and the caller treats the material as
    // untextured. The file name is the resolved path; the relative name is the text as written in
    // the library.
    KZeqTexture* texture = manager.CreateKZeqTexture(name);
    if (texture) {
        texture->SetFileName(entry.mMapFile.c_str());
        texture->SetRelativeFileName(entry.mMap.c_str());
    }
    return texture;
}

}  // namespace zeqsdk_400
