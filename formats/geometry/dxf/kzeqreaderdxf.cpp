/*
 * Reads an ASCII DXF file into a scene as mesh nodes through the KDxfPairs stream. Read takes the
 * options, and ReadSections walks the sections: the LAYER table fills mLayerColors, the BLOCKS
 * position is only noted, and the ENTITIES section goes to one of three readers by the chosen
 * derivation. Those readers make one node per entity, one per layer, or read the whole section as
 * a block. INSERT references go through ReadInsert, which finds the block through a name index
 * built on first use, reads it with ReadBlock and seeks back; guards stop self-reference, deep
 * nesting and too many references. Any failure rolls the scene back and reports where the file
 * stopped.
 */
#include "formats/geometry/dxf/kzeqreaderdxf.h"

#include <algorithm>

#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "fileio/kpath.h"
#include "io/kzeqscenerollback.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"

namespace zeqsdk_400 {

namespace {

// Upper-cases ASCII letters only. Layer names are stored in this form, so lookups ignore ASCII
// case.
std::string Upper(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return key;
}

// A file value as a C string: up to its first NUL.
std::string Text(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

}  // namespace

KZeqReaderDxf::KZeqReaderDxf(KZeqSdkManager& manager) : KZeqReader(manager) {}

KZeqReaderDxf::~KZeqReaderDxf() { KZeqReaderDxf::FileClose(); }

bool KZeqReaderDxf::FileOpen(const char* fileName) {
    // Any open file is closed first, so the reader holds at most one file.
    if (mFile) FileClose();
    if (!fileName) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFile = OpenFileForReading(fileName, "rb");
    if (!mFile) return false;
    mFileName = fileName;
    return true;
}

bool KZeqReaderDxf::FileClose() {
    bool closed = true;
    // Closing with no file open counts as success.
    if (mFile) closed = std::fclose(mFile) == 0;
    mFile = nullptr;
    mFileName.Empty();
    return closed;
}

KStreamOptions* KZeqReaderDxf::GetReadOptions(bool) { return new KStreamOptionsDxf; }

KString KZeqReaderDxf::UniqueName(std::string_view name) {
    // The name is cut at its first NUL and then passed through mRenamer; whatever name it settles
    // on is returned.
    KName unique(Text(name).c_str());
    mRenamer.Rename(unique);
    return KString(unique.GetCurrentName());
}

bool KZeqReaderDxf::Read(KZeqScene& scene, KStreamOptions* options) {
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // Only DXF stream options are accepted, and the static_cast below relies on this check.
    if (!options || !options->Is(KStreamOptionsDxf::ClassId)) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    const KStreamOptionsDxf& dxf = *static_cast<KStreamOptionsDxf*>(options);
    mDerivation = dxf.GetObjectDerivation();
    mWeld = dxf.GetOption(KStreamOptionsBase::eWELD_VERTICES) == 1;
    mCreateReferenceNode = dxf.GetOption(KStreamOptionsBase::eCREATE_REFERENCE_NODE) == 1;
    // Scene changes made from here on are undone by rollback.Undo on failure.
    KZeqSceneRollback rollback(mManager, &scene);
    bool read = mPairs.Load(mFile);
    if (read) {
        KZeqNode* parent = scene.GetRootNode();
        if (mCreateReferenceNode) {
            const KString name = ExtractFileName(mFileName.Buffer(), false) + "_root";
            KZeqNode* reference = mManager.CreateKZeqNode(UniqueName(name.Buffer()).Buffer());
            read = reference && parent->AddChild(reference);
            parent = reference;
        }
        // A reference node that cannot be made or attached stops the read before any section is
        // read.
        read = read && ReadSections(parent);
    }
    if (read) return true;
    // A file that ends early leaves nothing behind, its materials included.
    rollback.Undo();
    for (KZeqMaterial*& material : mMaterials) material = nullptr;
    // A file cut short, or of another kind, ends before its EOF group.
    if (mPairs.Size() == 0) return RefuseCorrupted("The file is empty.");
    // This is the position where reading stopped. If another pair reads from there, the file went
    // on but could not be understood, so that line is reported; otherwise the file ran out.
    const std::size_t at = mPairs.Tell();
    if (!mPairs.Next())
        return RefuseCorrupted(KString("The file ends at line ") + mPairs.LineAt(mPairs.Size()) +
                               " before its EOF group (0, EOF): it was cut, or it is no DXF file.");
    return RefuseCorrupted(KString("The file does not read past line ") + mPairs.LineAt(at) + ".");
}

bool KZeqReaderDxf::ReadSections(KZeqNode* parent) {
    // Pairs outside a SECTION are skipped, and reaching EOF before any entities still counts as
    // success.
    while (mPairs.Next()) {
        if (mPairs.Is(0, "EOF")) return true;
        if (!mPairs.Is(0, "SECTION")) continue;
        // The pair after SECTION is expected to be the section's name in group 2.
        if (!mPairs.Next()) return false;
        if (mPairs.Is(2, "TABLES")) {
            if (!ReadTables()) return false;
        } else if (mPairs.Is(2, "BLOCKS")) {
            // Read only through the references; skipped pair by pair here.
            mBlocksPosition = static_cast<long long>(mPairs.Tell());
        } else if (mPairs.Is(2, "ENTITIES")) {
            // Nothing after the entities is read.
            switch (mDerivation) {
                // The section's reader decides the result, and no EOF group is looked for after
                // it.
                case KStreamOptionsDxf::eBY_ENTITY: return ReadEntities(parent);
                // By block, the whole section is read as one unkeyed top-level block named
                // ENTITIES, whose INSERTs attach to parent directly.
                case KStreamOptionsDxf::eBY_BLOCK: return ReadBlock(parent, "ENTITIES", Transform(), true, 0, 0, 0);
                default: return ReadEntitiesByLayer(parent);
            }
        }
    }
    // The file ended without an EOF group.
    return false;
}

bool KZeqReaderDxf::ReadTables() {
    while (mPairs.Next()) {
        if (mPairs.Is(0, "ENDSEC")) return true;
        if (!mPairs.Is(0, "TABLE")) continue;
        if (!mPairs.Next()) return false;
        // Tables other than LAYER are skipped up to their ENDTAB.
        if (!mPairs.Is(2, "LAYER")) {
            while (!mPairs.Is(0, "ENDTAB"))
                if (!mPairs.Next()) return false;
            continue;
        }
        // Name and colour carry over: an entry without a colour takes the one before.
        std::string name;
        int color = 0;
        bool entry = false;
        while (mPairs.Next()) {
            if (mPairs.Code() == 0) {
                // Each group 0 closes the entry before it. emplace keeps the first colour of a
                // name that appears twice.
                if (entry && !name.empty()) mLayerColors.emplace(Upper(name), color);
                entry = mPairs.Value() == "LAYER";
                if (mPairs.Value() == "ENDTAB") break;
            } else if (entry && mPairs.Code() == 2) {
                name = Text(mPairs.Value());
            } else if (entry && mPairs.Code() == 62) {
                color = mPairs.Int();
            }
        }
        // A LAYER table that is cut short fails the read.
        if (!mPairs.Is(0, "ENDTAB")) return false;
    }
    // The file ended inside TABLES.
    return false;
}

bool KZeqReaderDxf::ReadEntities(KZeqNode* parent) {
    while (mPairs.Next()) {
        if (mPairs.Is(0, "ENDSEC") || mPairs.Is(0, "ENDBLK")) return true;
        if (mPairs.Code() != 0) continue;
        if (mPairs.Value() == "INSERT") {
            if (!ReadInsert(parent)) return false;
            continue;
        }
        const EEntity entity = EntityOf(mPairs.Value());
        if (entity == eOTHER) continue;
        // The node is created before its mesh and destroyed again when the entity yields no mesh.
        KZeqNode* node = mManager.CreateKZeqNode(UniqueName(mPairs.Value()).Buffer());
        if (!node) return false;
        KDxfMeshArrays arrays;
        KZeqMesh* mesh = ReadEntity(entity, &arrays, nullptr, false, false) ? ConsumeMeshArrays(arrays) : nullptr;
        if (!mesh) {
            mManager.DestroyKZeqNode(node, true);
            continue;
        }
        node->SetNodeAttribute(mesh);
        // LINE entities are shown as wireframe.
        if (entity == eLINE) node->SetShadingMode(KZeqNode::eWIRE_FRAME);
        if (!parent->AddChild(node)) return false;
    }
    return false;
}

bool KZeqReaderDxf::ReadEntitiesByLayer(KZeqNode* parent) {
    Layers layers;
    bool ended = false;
    while (!ended && mPairs.Next()) {
        if (mPairs.Is(0, "ENDSEC") || mPairs.Is(0, "ENDBLK")) {
            ended = true;
        } else if (mPairs.Is(0, "INSERT")) {
            if (!ReadInsert(parent)) return false;
        } else if (mPairs.Code() == 0) {
            const EEntity entity = EntityOf(mPairs.Value());
            // Entities are merged into per-layer arrays, welded when the option asks for it. An
            // entity that fails to read is passed over.
            if (entity != eOTHER) ReadEntity(entity, nullptr, &layers, mWeld, true);
        }
    }
    if (!ended) return false;
    for (auto& layer : layers) {
        // A layer whose entities gave nothing (2D polylines) makes no node.
        if (layer.second.mArrays.Empty()) continue;
        KZeqMesh* mesh = ConsumeMeshArrays(layer.second.mArrays);
        // The consumed arrays are replaced by empty ones.
        layer.second.mArrays = KDxfMeshArrays();
        if (!mesh) continue;
        KZeqNode* node = mManager.CreateKZeqNode(UniqueName(layer.second.mName).Buffer());
        // The mesh is destroyed here because no node owns it yet.
        if (!node) {
            mManager.DestroyKZeqNodeAttribute(mesh);
            return false;
        }
        node->SetNodeAttribute(mesh);
        auto color = mLayerColors.find(layer.first);
        // In DXF a negative layer colour marks a layer that is off, so that layer's node is
        // hidden.
        if (color != mLayerColors.end() && color->second < 0) node->SetVisibility(false);
        if (!parent->AddChild(node)) return false;
    }
    return true;
}

bool KZeqReaderDxf::ReadBlock(KZeqNode* parent, const char* name, const Transform& transform, bool topLevel,
                              double baseX, double baseY, double baseZ, const std::string* key) {
    // The node is made first, and FinishBlock either attaches it or destroys it when the block
    // holds nothing.
    KZeqNode* node = mManager.CreateKZeqNode(name);
    if (!node) return false;
    auto known = key ? mBlockContents.find(*key) : mBlockContents.end();
    const BlockContent* content = known != mBlockContents.end() ? &known->second : nullptr;
    // A keyed block that was read before reuses its stored arrays for the mesh and only replays
    // its stored INSERT positions, so its entities are parsed from the file once.
    if (content) {
        // Placed before: its own references are read again, in order.
        for (std::size_t reference : content->mReferences) {
            mPairs.Seek(reference);
            if (!ReadInsert(node)) return false;
        }
    } else {
        BlockContent read;
        bool ended = false;
        while (!ended && mPairs.Next()) {
            if (mPairs.Is(0, "ENDSEC") || mPairs.Is(0, "ENDBLK")) {
                ended = true;
            } else if (mPairs.Is(0, "INSERT")) {
                // References at the top level are no references of the top-level node.
                if (!topLevel) read.mReferences.push_back(mPairs.Tell());
                if (!ReadInsert(topLevel ? parent : node)) return false;
            } else if (mPairs.Code() == 0) {
                const EEntity entity = EntityOf(mPairs.Value());
                if (entity != eOTHER) {
                    // The result is not checked: an entity that fails adds nothing, yet the block
                    // still counts as having geometry.
                    ReadEntity(entity, &read.mArrays, nullptr, mWeld, true);
                    read.mGeometry = true;
                }
            }
        }
        if (!ended) return false;
        read.mArrays.ReleaseIndex();
        // With a key, the content is moved into mBlockContents and used from there. Without one,
        // as for the top-level ENTITIES block, it is used once from the local.
        content = key ? &(mBlockContents[*key] = std::move(read)) : nullptr;
        if (!content) return FinishBlock(*node, *parent, read, transform, baseX, baseY, baseZ);
    }
    return FinishBlock(*node, *parent, *content, transform, baseX, baseY, baseZ);
}

bool KZeqReaderDxf::FinishBlock(KZeqNode& node, KZeqNode& parent, const BlockContent& content,
                                const Transform& transform, double baseX, double baseY, double baseZ) {
    // A block with neither geometry nor references makes no node.
    if (!content.mGeometry && content.mReferences.empty()) return mManager.DestroyKZeqNode(&node, true);
    if (content.mGeometry)
        if (KZeqMesh* mesh = CreateMeshFromArrays(content.mArrays)) node.SetNodeAttribute(mesh);
    Place(node, transform, baseX, baseY, baseZ);
    return parent.AddChild(&node);
}

void KZeqReaderDxf::Place(KZeqNode& node, const Transform& transform, double baseX, double baseY, double baseZ) {
    // mValues holds the insertion point (0 to 2), the x, y and z scale (3 to 5) and the rotation
    // (6), taken from groups 10, 20, 30, 41, 42, 43 and 50 in ReadInsert.
    const double* v = transform.mValues;
    // File axes (x, y, z) are the scene's (x, z, -y); the rotation about the
    // file's z axis turns about the scene's y.
    const KZeqVector4 scaling(v[3], v[5], v[4], 0.0), rotation(0.0, v[6], 0.0, 0.0);
    // Scale is set only when it differs from 1 and rotation only when it differs from 0. Scene y
    // scale takes the file's z scale (v[5]) and scene z takes the file's y scale (v[4]).
    if (v[3] != 1.0 || v[4] != 1.0 || v[5] != 1.0) node.SetDefaultS(scaling);
    if (v[6] != 0.0) node.SetDefaultR(rotation);
    // The block's base point lands on the insertion point.
    KZeqVector4 translation(v[0], v[2], -v[1], 0.0);
    if (baseX != 0.0 || baseY != 0.0 || baseZ != 0.0)
        translation -= KZeqXMatrix(KZeqVector4(), rotation, scaling).MultT(KZeqVector4(baseX, baseZ, -baseY, 1.0));
    if (translation[0] != 0.0 || translation[1] != 0.0 || translation[2] != 0.0) node.SetDefaultT(translation);
}

bool KZeqReaderDxf::ReadInsert(KZeqNode* parent) {
    // end tracks the position before each pair, so that once a group 0 ends the INSERT the stream
    // can go back to that group for the caller.
    Transform transform;
    std::string name;
    std::size_t end = mPairs.Tell();
    for (;;) {
        end = mPairs.Tell();
        if (!mPairs.Next()) return false;
        if (mPairs.Code() == 0) break;
        switch (mPairs.Code()) {
            case 2: name = Text(mPairs.Value()); break;
            case 10: transform.mValues[0] = mPairs.Double(); break;
            case 20: transform.mValues[1] = mPairs.Double(); break;
            case 30: transform.mValues[2] = mPairs.Double(); break;
            case 41: transform.mValues[3] = mPairs.Double(); break;
            case 42: transform.mValues[4] = mPairs.Double(); break;
            case 43: transform.mValues[5] = mPairs.Double(); break;
            case 50: transform.mValues[6] = mPairs.Double(); break;
            default: break;
        }
    }
    // A block placing itself, directly or through others, would never end;
    // so would nesting without bound or references without number.
    bool read = true;
    if (name.empty()) {
        // Nothing to place.
    } else if (std::find(mBlockStack.begin(), mBlockStack.end(), name) != mBlockStack.end()) {
        mMessage += KString("Block \"") + name.c_str() + "\" places itself: the reference is skipped\n";
    } else if (static_cast<int>(mBlockStack.size()) >= kMostNesting) {
        mMessage += KString("Block \"") + name.c_str() + "\" is placed too deep: the reference is skipped\n";
    } else if (mReferences >= kMostReferences) {
        // mReferences rises past the limit only here, so the message is written once, by the first
        // reference over it.
        if (mReferences++ == kMostReferences) mMessage += "Too many block references: the rest are skipped\n";
    } else {
        double x = 0, y = 0, z = 0;
        int flags = 0;
        // A block name missing from the index, or a header cut short, skips the reference without
        // failing.
        if (FindBlock(name) && ReadBlockHeader(x, y, z, flags)) {
            ++mReferences;
            // The name stays on mBlockStack while the block and its nested references are read,
            // and the self-placement check looks there.
            mBlockStack.push_back(name);
            // The block name is the cache key, so later placements of the same block reuse its
            // contents.
            read = ReadBlock(parent, UniqueName(name).Buffer(), transform, false, x, y, z, &name);
            mBlockStack.pop_back();
        }
    }
    // Whatever the block reading did to the position, the caller resumes at the group 0 that ended
    // this INSERT.
    mPairs.Seek(end);
    // Skipped references count as read.
    return read;
}

bool KZeqReaderDxf::FindBlock(std::string_view name) {
    // The index is built once, so a BLOCKS section not found then is never sought again.
    if (!mBlocksIndexed) {
        mBlocksIndexed = true;
        // The position is restored afterwards, so the caller's reading continues where it was.
        const std::size_t resume = mPairs.Tell();
        bool found = mBlocksPosition >= 0;
        if (found) {
            mPairs.Seek(static_cast<std::size_t>(mBlocksPosition));
        } else {
            // A BLOCKS section after the entities.
            while (!found && mPairs.Next())
                if (mPairs.Is(0, "SECTION") && mPairs.Next() && mPairs.Is(2, "BLOCKS")) found = true;
        }
        // Each BLOCK entity's own name: the first group 2 before its next code 0.
        bool inHeader = false;
        while (found && mPairs.Next() && !mPairs.Is(0, "ENDSEC") && !mPairs.Is(0, "EOF")) {
            if (mPairs.Code() == 0) {
                inHeader = mPairs.Value() == "BLOCK";
            } else if (inHeader && mPairs.Code() == 2) {
                // Stores the position just after the name pair, where ReadBlockHeader starts.
                // emplace keeps the first block of a given name.
                mBlocks.emplace(Text(mPairs.Value()), mPairs.Tell());
                inHeader = false;
            }
        }
        mPairs.Seek(resume);
    }
    auto block = mBlocks.find(std::string(name));
    if (block == mBlocks.end()) return false;
    mPairs.Seek(block->second);
    return true;
}

bool KZeqReaderDxf::ReadBlockHeader(double& x, double& y, double& z, int& flags) {
    // A header without base point or flags gives 0 for them.
    x = y = z = 0.0;
    flags = 0;
    for (;;) {
        const std::size_t before = mPairs.Tell();
        // Returns false when the file ends inside the header.
        if (!mPairs.Next()) return false;
        switch (mPairs.Code()) {
            // Steps back before the group 0, so ReadBlock's loop sees the block's first entity or
            // its ENDBLK.
            case 0: mPairs.Seek(before); return true;
            case 10: x = mPairs.Double(); break;
            case 20: y = mPairs.Double(); break;
            case 30: z = mPairs.Double(); break;
            case 70: flags = mPairs.Int(); break;
            default: break;
        }
    }
}

}  // namespace zeqsdk_400
