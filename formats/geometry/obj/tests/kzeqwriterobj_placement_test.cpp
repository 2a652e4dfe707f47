// Where the OBJ writer puts vertices of nodes with pivots, offsets, pre- and post-rotation,
// rotation orders and geometric transforms: where the full transform of their default values
// does (whatever time warps and animation layers the current take holds), read back by our reader
// and the peer; and scenes without any of that as before, byte for byte.
#include <map>

#include "formats/geometry/obj/tests/objtest_support.h"
#include "formats/geometry/tests/placementtest_support.h"

namespace zeqtest {
namespace {

class ObjPlacementTest : public ObjTest {
protected:
    std::string Write(const char* name) {
        const std::string path = mDir / name;
        EXPECT_TRUE(Export(path, KZeqExporter::eVONEX_OBJ)) << mError << " " << mMessage.Buffer();
        return path;
    }
    // Every mesh of every case against what read gives for the node of that name (a static
    // export: the default values, whatever take is current).
    template <class Read>
    void ExpectCasesPlaced(const std::vector<PlacementCase>& cases, Read read) {
        for (const PlacementCase& c : cases)
            for (int k = 1; k <= 2; ++k) {
                const std::vector<Point3> expected = ExpectedPoints(c, k, nullptr);
                ExpectSamePoints(expected, read(Plain(c.mNodes[k]->GetName())), 1e-4 * SizeOf(expected),
                                 c.mName + " node " + std::to_string(k));
            }
    }
    static std::string Plain(const char* name) { return std::string(name).substr(std::string(name).find("::") + 2); }
};

TEST_F(ObjPlacementTest, OurReaderFindsEveryVertexWhereTheFullTransformPutsIt) {
    const std::vector<PlacementCase> cases = AddPlacementCases(mManager, *mScene, StaticExportCases(), 117);
    const std::string path = Write("placed.obj");
    KZeqScene* back = mManager.CreateKZeqScene();
    ASSERT_TRUE(Import(path, KZeqImporter::eVONEX_OBJ, nullptr, back)) << mError;
    ExpectCasesPlaced(cases, [&](const std::string& name) {
        KZeqNode* node = back->GetRootNode()->FindChild(name.c_str(), true, false);
        return node ? PlacedPoints(*node, nullptr) : std::vector<Point3>();
    });
}

#ifdef ZEQ_HAVE_TINYOBJLOADER
TEST_F(ObjPlacementTest, ThePeerFindsEveryVertexWhereTheFullTransformPutsIt) {
    const std::vector<PlacementCase> cases = AddPlacementCases(mManager, *mScene, StaticExportCases(), 118);
    const std::string path = Write("placed.obj");
    PeerObj peer;
    ASSERT_TRUE(ReadWithPeer(path, peer));
    const std::vector<double>& vertices = peer.mAttrib.vertices;
    std::map<std::string, std::vector<Point3>> byShape;
    for (const tinyobj::shape_t& shape : peer.mShapes)
        for (const tinyobj::index_t& index : shape.mesh.indices) {
            const std::size_t at = 3 * static_cast<std::size_t>(index.vertex_index);
            byShape[shape.name].push_back({vertices[at], vertices[at + 1], vertices[at + 2]});
        }
    ExpectCasesPlaced(cases, [&](const std::string& name) { return byShape[name]; });
}
#else
TEST_F(ObjPlacementTest, ThePeerFindsEveryVertexWhereTheFullTransformPutsIt) {
    GTEST_SKIP() << "the peer OBJ reader (libtinyobjloader-dev) is not installed";
}
#endif

// Translation, rotation XYZ and scaling alone, keyed in a current take or not, under pivot sets
// inactive or active and empty: the file as the writer has always written it, but for the meshes
// turned under an unevenly scaled parent (the first four chains), which keep their shear.
TEST_F(ObjPlacementTest, ScenesWithoutPivotsAreWrittenAsBefore) {
    AddPlacementCases(mManager, *mScene, PlainCases(), 7, true);
    const std::string path = Write("plain.obj");
    EXPECT_EQ(5525078594531339333ull, FileHash(path));
}

}  // namespace
}  // namespace zeqtest
