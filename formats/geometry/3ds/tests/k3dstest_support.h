#ifndef ZEQ_FORMATS_GEOMETRY_3DS_TESTS_K3DSTEST_SUPPORT_H
#define ZEQ_FORMATS_GEOMETRY_3DS_TESTS_K3DSTEST_SUPPORT_H

// What the 3DS reader's and writer's tests share: import and export through
// the format rows, the sample files, and a plain summary of a scene's nodes,
// meshes and motion to compare two readings by.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "content/kzeqcamera.h"
#include "content/kzeqlight.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "content/kzeqtexture.h"
#include "fcurve/kfcurve.h"
#include "formats/geometry/3ds/toolkit/toolkit3ds.h"
#include "formats/geometry/tests/geometrytest_support.h"
#include "io/kstreamoptions3ds.h"
#include "scene/kzeqtakenode.h"

namespace zeq3dstest {

using namespace zeqsdk_400;

inline const std::vector<std::string>& SampleNames() {
    static const std::vector<std::string> names = {"fels.3ds",        "jeep1.3ds",        "test1.3ds",
                                                   "cubes_with_alpha.3DS", "RotatingCube.3DS", "TargetCameraAnim.3ds"};
    return names;
}

// "Box01" for "Model::Box01".
inline std::string Plain(const char* name) {
    const std::string text(name);
    const std::size_t at = text.find("::");
    return at == std::string::npos ? text : text.substr(at + 2);
}

// The node's global matrix at a time of the current take.
inline KZeqXMatrix GlobalAt(KZeqNode* node, KTime time) { return node->GetGlobalFromCurrentTake(time); }

inline KTime Frame30(long long frame) { return KTime(frame * 1539538600LL); }

class Scene3dsTest : public zeqtest::GeometryFormatTest {
protected:
    void SetUp() override { ClearErrList3ds(); }
    void TearDown() override {
        CloseAllFiles3ds();
        ClearErrList3ds();
    }

    bool Import3ds(const std::string& path, const Tweak& tweak = nullptr, KZeqScene* scene = nullptr) {
        return Import(path, KZeqImporter::e3D_STUDIO_3DS, tweak, scene);
    }
    // Keeps the renames the export said for FileName.
    bool Export3ds(const std::string& path, const Tweak& tweak = nullptr, KZeqScene* scene = nullptr) {
        const bool written = Export(path, KZeqExporter::e3D_STUDIO_3DS, tweak, scene);
        mRenames = RenamesSaid(mMessage.Buffer());
        return written;
    }
    // The scene names (without namespace) of the objects the last export said it wrote under other
    // names ('Node "Cylinder" is written as "Cylinde": ...'), with those names.
    static std::map<std::string, std::string> RenamesSaid(const std::string& message) {
        std::map<std::string, std::string> renames;
        for (std::size_t line = 0; line < message.size();) {
            const std::size_t end = std::min(message.find('\n', line), message.size());
            const std::string text = message.substr(line, end - line);
            line = end + 1;
            const std::size_t open = text.find('"'), middle = text.find("\" is written as \"");
            const std::size_t close = middle == std::string::npos ? middle : text.find('"', middle + 17);
            if (open == std::string::npos || close == std::string::npos || open > middle) continue;
            renames[text.substr(open + 1, middle - open - 1)] = text.substr(middle + 17, close - middle - 17);
        }
        return renames;
    }
    // The name the last export gave the node in its file: as it said, else the node's own.
    std::string FileName(const KZeqNode* node) const {
        const std::string own = Plain(node->GetName());
        const auto renamed = mRenames.find(own);
        return renamed != mRenames.end() ? renamed->second : own;
    }
    std::string Sample(const std::string& name) { return zeqtest::SampleDir("3ds") + "/" + name; }
    std::string Path(const std::string& name) { return std::string(mDir / name); }

    // Every node below the root, depth first.
    static void Collect(KZeqNode* node, std::vector<KZeqNode*>& out) {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            out.push_back(node->GetChild(i));
            Collect(node->GetChild(i), out);
        }
    }
    std::vector<KZeqNode*> Nodes(KZeqScene* scene = nullptr) {
        std::vector<KZeqNode*> out;
        Collect((scene ? scene : mScene)->GetRootNode(), out);
        return out;
    }
    std::vector<KZeqMesh*> Meshes(KZeqScene* scene = nullptr) {
        std::vector<KZeqMesh*> out;
        for (KZeqNode* node : Nodes(scene))
            if (node->GetMesh()) out.push_back(node->GetMesh());
        return out;
    }
    KZeqNode* Find(const std::string& name, KZeqScene* scene = nullptr) {
        for (KZeqNode* node : Nodes(scene))
            if (Plain(node->GetName()) == name) return node;
        return nullptr;
    }

    std::map<std::string, std::string> mRenames;
};

#define SKIP_WITHOUT_3DS_SAMPLES()                                                                 \
    do {                                                                                           \
        if (zeqtest::SampleDir("3ds").empty())                                                     \
            GTEST_SKIP() << "sample files (../shared/testdata/3ds) not found: nothing to compare"; \
    } while (0)

}  // namespace zeq3dstest

#endif
