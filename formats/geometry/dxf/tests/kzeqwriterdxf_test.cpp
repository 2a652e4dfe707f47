/*
 * Tests the DXF writer on small scenes. Each is exported and checked as (code, value) pairs, the
 * scene is checked unchanged, and the file is read back by our reader and, where installed, by the
 * peer reader. Parse splits the exported text into pairs, and Values picks the values of one code
 * from one chosen entity, so most checks pin single groups of single records. AddMesh and Material
 * build meshes under the root of mScene. WriteDxf exports them with the triangulation and
 * deformation options and returns the file's text.
 */
#include "formats/geometry/dxf/kzeqwriterdxf.h"

#include <algorithm>

#include "content/kzeqgeometryconverter.h"
#include "content/kzeqlink.h"
#include "content/kzeqnurb.h"
#include "content/kzeqshape.h"
#include "formats/geometry/dxf/kdxfcolors.h"
#include "formats/geometry/dxf/tests/dxfpeer.h"
#include "formats/geometry/dxf/tests/dxftest_support.h"

namespace zeqtest {
namespace {

// The lines of a file as (code, value) pairs.
Pairs Parse(const std::string& text) {
    Pairs pairs;
    std::istringstream in(text);
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);)
        pairs.push_back({std::stoi(code), value});
    return pairs;
}

// The values of the code within the pairs from the first (0, entity) on, up to the next code 0.
std::vector<std::string> Values(const Pairs& pairs, const char* entity, int code, int skip = 0) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // skip counts the matching entities passed over. For a triangle, VERTEX records 0 to 2 are
        // its points, so skip 3 reaches its first face record.
        if (pairs[i].first != 0 || pairs[i].second != entity || skip-- > 0) continue;
        for (++i; i < pairs.size() && pairs[i].first != 0; ++i)
            if (pairs[i].first == code) values.push_back(pairs[i].second);
        // Only the one chosen entity is read.
        break;
    }
    return values;
}

class DxfWriterTest : public DxfTest {
protected:
    KZeqMesh* AddMesh(const char* name, const std::vector<KZeqVector4>& points, const std::vector<std::vector<int>>& polygons,
                      KZeqNode* parent = nullptr) {
        KZeqNode* node = mManager.CreateKZeqNode(name);
        KZeqMesh* mesh = mManager.CreateKZeqMesh();
        mesh->InitControlPoints(static_cast<int>(points.size()));
        std::copy(points.begin(), points.end(), mesh->GetControlPoints());
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int index : polygon) mesh->AddPolygon(index);
        }
        node->SetNodeAttribute(mesh);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return mesh;
    }
    KZeqMaterial* Material(double r, double g, double b) {
        KZeqMaterial* material = mManager.CreateKZeqMaterial("M");
        material->SetDiffuse(KZeqColor(r, g, b, 1));
        return material;
    }
    std::string WriteDxf(bool triangulate = true, bool deform = true) {
        const std::string path = mDir / "out.dxf";
        EXPECT_TRUE(Export(path, KZeqExporter::eAUTOCAD_DXF, [&](KStreamOptionsBase& options) {
            options.SetOption(KStreamOptionsBase::eFORCE_TRIANGULATION, triangulate);
            options.SetOption(KStreamOptionsBase::eEVALUATE_DEFORMATIONS, deform);
        })) << Str(mMessage);
        return ReadFile(path);
    }
    // Its first point (1, 2, 3) is written as (1, -3, 2).
    const std::vector<KZeqVector4> kTriangle{KZeqVector4(1, 2, 3, 1), KZeqVector4(4, 5, 6, 1), KZeqVector4(7, 8, 9, 1)};
};

TEST_F(DxfWriterTest, EmptyScene) {
    // The bare frame of each file: with no mesh nodes, the layer table counts 0 and ENTITIES is
    // empty.
    const std::string expected =
        "999\nVonex Zeq DXF\n  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1008\n"
        "  9\n$UCSORG\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  9\n$UCSXDIR\n 10\n1.0\n 20\n0.0\n 30\n0.0\n"
        "  9\n$TILEMODE\n 70\n   1\n  9\n$UCSYDIR\n 10\n0.0\n 20\n1.0\n 30\n0.0\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n 70\n   1\n  0\nLTYPE\n  2\nCONTINUOUS\n 70\n   64\n"
        "  3\nSolid line\n 72\n   65\n 73\n   0\n 40\n0.0\n  0\nENDTAB\n  0\nTABLE\n  2\nLAYER\n 70\n   0\n"
        "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n";
    EXPECT_EQ(expected, WriteDxf());
}

// A point (1, 2, 3) is written (1, -3, 2); faces in reverse order, 1-based;
// a mesh without materials has layer colour 0 and no 62 anywhere else.
TEST_F(DxfWriterTest, PointsFacesAndLayers) {
    AddMesh("Plain", kTriangle, {{0, 1, 2}});
    const Pairs pairs = Parse(WriteDxf());
    EXPECT_EQ((std::vector<std::string>{"Plain"}), Values(pairs, "LAYER", 2));
    // Without a material the layer colour is 0.
    EXPECT_EQ((std::vector<std::string>{"   0"}), Values(pairs, "LAYER", 62));
    EXPECT_TRUE(Values(pairs, "POLYLINE", 62).empty());
    EXPECT_EQ((std::vector<std::string>{"   3"}), Values(pairs, "POLYLINE", 71));
    EXPECT_EQ((std::vector<std::string>{"1.000000"}), Values(pairs, "VERTEX", 10));
    EXPECT_EQ((std::vector<std::string>{"-3.000000"}), Values(pairs, "VERTEX", 20));
    EXPECT_EQ((std::vector<std::string>{"2.000000"}), Values(pairs, "VERTEX", 30));
    // skip 3 passes the three point vertices and reaches the face record.
    EXPECT_EQ((std::vector<std::string>{"   128"}), Values(pairs, "VERTEX", 70, 3));
    // (0, 1, 2) reversed and 1-based gives 3, 2, 1.
    EXPECT_EQ((std::vector<std::string>{"   3"}), Values(pairs, "VERTEX", 71, 3));
    EXPECT_EQ((std::vector<std::string>{"   2"}), Values(pairs, "VERTEX", 72, 3));
    EXPECT_EQ((std::vector<std::string>{"   1"}), Values(pairs, "VERTEX", 73, 3));
    EXPECT_TRUE(Values(pairs, "VERTEX", 62, 3).empty());
}

// An invisible red mesh: its layer colour -1; its faces take their colour.
TEST_F(DxfWriterTest, HiddenColoredMesh) {
    KZeqMesh* mesh = AddMesh("Red", kTriangle, {{0, 1, 2}});
    // Pure red maps to colour index 1.
    mesh->AddMaterial(Material(1, 0, 0));
    Node("Red")->SetVisibility(false);
    const Pairs pairs = Parse(WriteDxf());
    EXPECT_EQ((std::vector<std::string>{"   -1"}), Values(pairs, "LAYER", 62));
    EXPECT_EQ((std::vector<std::string>{"   1"}), Values(pairs, "POLYLINE", 62));
    EXPECT_EQ((std::vector<std::string>{"   1"}), Values(pairs, "VERTEX", 62, 3));
}

// Meshes with materials per polygon, a hidden one and a NURBS (triangulated
// whatever option 2 says) read back: triangles, colours, visibility.
TEST_F(DxfWriterTest, RoundTrip) {
    KZeqMesh* mesh = AddMesh("Pair", {KZeqVector4(0, 0, 0, 1), KZeqVector4(1, 0, 0, 1), KZeqVector4(1, 1, 0, 1),
                                      KZeqVector4(0, 1, 0.5, 1)}, {});
    // Per-polygon materials: BeginPolygon(i) sets that polygon's material index.
    mesh->InitMaterialIndices(KZeqMesh::eBY_POLYGON);
    mesh->AddMaterial(Material(1, 0, 0));
    mesh->AddMaterial(Material(0, 0, 1));
    mesh->BeginPolygon(0), mesh->AddPolygon(0), mesh->AddPolygon(1), mesh->AddPolygon(2);
    mesh->BeginPolygon(1), mesh->AddPolygon(0), mesh->AddPolygon(2), mesh->AddPolygon(3);
    // Moved 10 along x, so its points come back shifted by that amount.
    Node("Pair")->SetDefaultT(KZeqVector4(10, 0, 0, 0));
    AddMesh("Hidden", kTriangle, {{0, 1, 2}})->AddMaterial(Material(0, 1, 0));
    Node("Hidden")->SetVisibility(false);
    KZeqNode* surface = mManager.CreateKZeqNode("Patch");
    KZeqNurb* nurb = mManager.CreateKZeqNurb();
    // An order-2 patch of 2 × 2 points with knots 0, 0, 1, 1 (i / 2 in integers) is a single
    // bilinear square.
    nurb->SetOrder(2, 2);
    ASSERT_TRUE(nurb->InitControlPoints(2, KZeqNurb::eOPEN, 2, KZeqNurb::eOPEN));
    for (int i = 0; i < 4; ++i) nurb->GetControlPoints()[i].Set(i % 2, i / 2, 0, 1);
    for (int i = 0; i < 4; ++i) nurb->GetUKnotVector()[i] = nurb->GetVKnotVector()[i] = i / 2;
    nurb->SetStep(2, 2);
    surface->SetNodeAttribute(nurb);
    mScene->GetRootNode()->AddChild(surface);
    // With triangulation off, "Pair" is written as it is, while the NURBS is triangulated anyway.
    WriteDxf(false);
    // Written from a triangulated copy: the scene keeps its surface.
    EXPECT_EQ(nurb, Node("Patch")->GetNurb());
    mScene = mManager.CreateKZeqScene();
    ASSERT_TRUE(Import(mDir / "out.dxf", KZeqImporter::eAUTOCAD_DXF, [](KStreamOptionsBase& options) {
        // Without the reference node, the meshes come back directly under the root and are found
        // by their names.
        options.SetOption(KStreamOptionsBase::eCREATE_REFERENCE_NODE, 0);
    }));
    KZeqMesh* pair = Mesh("Pair");
    ASSERT_TRUE(pair && pair->GetPolygonCount() == 2);
    // The face's order survives the reversal in the file.
    EXPECT_EQ((std::vector<int>{0, 2, 3}), Polygon(pair, 1));
    // The point (0, 1, 0.5) moved by (10, 0, 0).
    EXPECT_TRUE(pair->GetControlPoints()[3] == KZeqVector4(10, 1, 0.5, 1));
    EXPECT_DOUBLE_EQ(1.0, pair->GetMaterial(pair->GetMaterialIndices()[0])->GetDiffuse().mRed);
    EXPECT_DOUBLE_EQ(1.0, pair->GetMaterial(pair->GetMaterialIndices()[1])->GetDiffuse().mBlue);
    // Visibility comes back from the sign of the layer colour.
    EXPECT_FALSE(Node("Hidden")->GetVisibility());
    EXPECT_TRUE(Node("Pair")->GetVisibility());
    // The surface's triangles, as the geometry converter makes them.
    KZeqGeometryConverter* converter = mManager.CreateKZeqGeometryConverter();
    KZeqMesh* triangles = converter->TriangulateNurb(nurb);
    ASSERT_TRUE(triangles && Mesh("Patch"));
    EXPECT_GT(triangles->GetPolygonCount(), 0);
    EXPECT_EQ(triangles->GetPolygonCount(), Mesh("Patch")->GetPolygonCount());
    mManager.DestroyKZeqNodeAttribute(triangles);
    mManager.DestroyKZeqGeometryConverter(converter);
}

// Layer names are one word each (values are read up to a blank), and names
// that would then read back alike (blank or underscore, case) are numbered:
// every mesh comes back as its own node.
TEST_F(DxfWriterTest, NamesWithBlanksStayApart) {
    const char* names[] = {"Qu der01", "Qu der02", "Qu_der01", "qu\tder02", "Torus Knot"};
    for (int i = 0; i < 5; ++i) {
        std::vector<KZeqVector4> points = kTriangle;
        // Each mesh is shifted by another 100 in x, so each one read back can be told by its first
        // point.
        for (KZeqVector4& p : points) p[0] += 100.0 * i;
        AddMesh(names[i], points, {{0, 1, 2}});
    }
    const Pairs pairs = Parse(WriteDxf());
    std::vector<std::string> layers;
    for (int i = 0; i < 5; ++i) layers.push_back(Values(pairs, "LAYER", 2, i).at(0));
    // Blanks and the tab become '_'. "Qu_der01" then matches the first layer and takes a number,
    // and "qu_der02" matches "Qu_der02" regardless of case.
    EXPECT_EQ((std::vector<std::string>{"Qu_der01", "Qu_der02", "Qu_der011", "qu_der021", "Torus_Knot"}), layers);
    // Each POLYLINE's group 8 names the same layer as the table.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(std::vector<std::string>{layers[i]}, Values(pairs, "POLYLINE", 8, i));
    mScene = mManager.CreateKZeqScene();
    ASSERT_TRUE(Import(mDir / "out.dxf", KZeqImporter::eAUTOCAD_DXF, [](KStreamOptionsBase& options) {
        options.SetOption(KStreamOptionsBase::eCREATE_REFERENCE_NODE, 0);
    }));
    ASSERT_EQ(5, mScene->GetRootNode()->GetChildCount());
    for (int i = 0; i < 5; ++i) {
        KZeqMesh* mesh = Mesh(layers[i].c_str());
        ASSERT_TRUE(mesh && mesh->GetPolygonCount() == 1) << layers[i];
        EXPECT_DOUBLE_EQ(1.0 + 100.0 * i, mesh->GetControlPoints()[0][0]) << layers[i];
    }
}

// A name no DXF layer name holds (a namespace's ':', the other characters readers refuse from
// release 2000 on, a control character) is written with '_' for each of them and said once per
// node; the peer reads the file whole, every layer and mesh.
TEST_F(DxfWriterTest, NamesNoLayerHoldsAreWrittenNearestAndSaid) {
    // \x01 is a control character and is replaced like the rest.
    const char* names[] = {"crowd:squad:helmet", "a<b>c/d\\e\"f", "g;h?i*j|k,l=m`n\x01o", "plain"};
    for (int i = 0; i < 4; ++i) {
        std::vector<KZeqVector4> points = kTriangle;
        for (KZeqVector4& p : points) p[0] += 100.0 * i;
        AddMesh(names[i], points, {{0, 1, 2}});
    }
    const Pairs pairs = Parse(WriteDxf());
    const std::vector<std::string> expected{"crowd_squad_helmet", "a_b_c_d_e_f", "g_h_i_j_k_l_m_n_o", "plain"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::vector<std::string>{expected[i]}, Values(pairs, "LAYER", 2, i));
        EXPECT_EQ(std::vector<std::string>{expected[i]}, Values(pairs, "POLYLINE", 8, i));
    }
    const std::string message = Str(mMessage);
    EXPECT_EQ("Node \"crowd:squad:helmet\" is written on the layer \"crowd_squad_helmet\": a DXF layer name holds no "
              "blank, control character or any of < > / \\ \" : ; ? * | , = `\n",
              message.substr(0, message.find('\n') + 1));
    // Three renamed nodes give three lines: one per node even though Layer is used in both passes,
    // and none for "plain".
    EXPECT_EQ(3, std::count(message.begin(), message.end(), '\n')) << message;
    if (!PeerAvailable()) GTEST_SKIP() << "the peer DXF reader (python3-ezdxf) is not installed";
    PeerSummary peer;
    ASSERT_TRUE(ReadWithPeer(mDir / "out.dxf", peer));
    EXPECT_EQ(0, peer.mErrors);
    EXPECT_EQ(4u, peer.mPolylines.size());
    for (const std::string& layer : expected) EXPECT_EQ(1u, peer.mLayers.count(layer)) << layer;
}

// Polygons beyond four vertices, with triangulation off, are fans of
// triangles; the header's group 72 still counts polygons.
TEST_F(DxfWriterTest, LargePolygonsAsFans) {
    std::vector<KZeqVector4> points;
    // Five points around the unit circle; 1.2566 is close to 2π/5.
    for (int i = 0; i < 5; ++i) points.emplace_back(std::cos(i * 1.2566), std::sin(i * 1.2566), 0, 1);
    AddMesh("Pentagon", points, {{0, 1, 2, 3, 4}});
    const Pairs pairs = Parse(WriteDxf(false));
    // Group 72 counts the one polygon, although three face records follow.
    EXPECT_EQ((std::vector<std::string>{"   1"}), Values(pairs, "POLYLINE", 72));
    // skip 5 passes the five point vertices; the first fan, {0, 1, 2}, reads 3, 2, 1.
    EXPECT_EQ((std::vector<std::string>{"   3", "   2", "   1"}),
              (std::vector<std::string>{Values(pairs, "VERTEX", 71, 5)[0], Values(pairs, "VERTEX", 72, 5)[0],
                                        Values(pairs, "VERTEX", 73, 5)[0]}));
    // skip 7 reaches the third fan, {0, 3, 4}, whose first group is point 4 + 1.
    EXPECT_EQ((std::vector<std::string>{"   5"}), Values(pairs, "VERTEX", 71, 7));
}

// Deformation works on copies: the same file twice, the scene's points kept.
TEST_F(DxfWriterTest, DeformedMeshWrittenTwice) {
    KZeqMesh* mesh = AddMesh("Skin", kTriangle, {{0, 1, 2}});
    KZeqShape* shape = mManager.CreateKZeqShape();
    shape->InitControlPoints(3);
    // The shape lifts each point by 1 in z; at weight 0.5 the first point moves to (1, 2, 3.5).
    for (int i = 0; i < 3; ++i) shape->GetControlPoints()[i] = kTriangle[static_cast<std::size_t>(i)] + KZeqVector4(0, 0, 1, 0);
    mesh->AddShape(shape, "Forward");
    mesh->SetDefaultShape(0, 0.5);
    const std::string first = WriteDxf();
    // Equal output also needs the layer names to restart on each Write.
    EXPECT_EQ(first, WriteDxf());
    // Triangulated from a copy with its shapes: the scene's mesh, with its rest shape, stays.
    EXPECT_EQ(mesh, Mesh("Skin"));
    EXPECT_TRUE(Mesh("Skin")->GetControlPoints()[0] == kTriangle[0]);
    // (1, 2, 3.5) as (1, -3.5, 2).
    EXPECT_EQ((std::vector<std::string>{"-3.500000"}), Values(Parse(first), "VERTEX", 20));
    // With deformation off, the rest shape is written.
    EXPECT_EQ((std::vector<std::string>{"-3.000000"}), Values(Parse(WriteDxf(true, false)), "VERTEX", 20));
}

TEST_F(DxfWriterTest, FailuresAndWarnings) {
    // 32768 points, one over the 16-bit limit; the triangle uses the last one.
    std::vector<KZeqVector4> many(32768, KZeqVector4(0, 0, 0, 1));
    AddMesh("Many", many, {{0, 1, 32767}});
    const Pairs pairs = Parse(WriteDxf());
    // Written as is, with a warning.
    EXPECT_EQ((std::vector<std::string>{"   32768"}), Values(pairs, "VERTEX", 71, 32768));
    EXPECT_NE(std::string::npos, Str(mMessage).find("has more than 32767 points"));
    // A device that fills up: the file to replace stays as it was.
    const std::string kept = WriteText("kept.dxf", "  0\nEOF\n");
    {
        // A 64-byte file size limit during the export makes the write fail before all the text is
        // out.
        ScopedFileSizeLimit full(64);
        EXPECT_FALSE(Export(kept, KZeqExporter::eAUTOCAD_DXF));
    }
    EXPECT_EQ(KZeqIO::eOutOfDiskSpace, mError);
    EXPECT_NE(std::string::npos, Str(mMessage).find("Error writing \"" + kept + "\"")) << Str(mMessage);
    // The replacement was never committed, so the old text remains.
    EXPECT_EQ("  0\nEOF\n", ReadFile(kept));
    KZeqWriterDxf writer(mManager);
    KStreamOptionsBase other;
    // Options of the base class are refused before the writer checks for an open file.
    EXPECT_FALSE(writer.Write(*mScene, &other));
    EXPECT_EQ(KZeqWriter::eStreamOptionsNotSet, writer.GetLastErrorID());
}

}  // namespace
}  // namespace zeqtest
