// NURBS, patches, links, deformers and shapes: round trips through both
// writers in their three encodings; record readers on hand-written fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "content/kzeqlayer.h"
#include "content/kzeqlink.h"
#include "content/kzeqmesh.h"
#include "content/kzeqnull.h"
#include "content/kzeqnurb.h"
#include "content/kzeqpatch.h"
#include "content/kzeqshape.h"
#include "fcurve/kfcurve.h"
#include "fileio/tests/fileio_test_support.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqexporter.h"
#include "io/kzeqimporter.h"
#include "io/kzeqreaderzeq.h"
#include "io/kzeqwriterzeq6.h"
#include "io/tests/zeqroundtrip.h"
#include "io/tests/zeqsurfacecounts.h"
#include "object/izeqobject.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzequserproperty.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;
using namespace zeqiotest;
using namespace zeqcompare;

namespace {

typedef KZeqVector4 V;
// Open, closed and periodic surfaces, the five patch types, three links
// (associate model, parent transform, one mirrored) and three shapes: one
// moved, one moved by 1e-12 in Z alone, one equal to its base.
struct SurfaceFileTest : ::testing::TestWithParam<ZeqFileCase> {
    // Each test starts from this scene: three NURBS surfaces and five patches under the root,
    // three links from the first surface to bones under "Rig", three shapes on the second surface,
    // and a quad mesh with one link and one shape. Calls chained with the comma operator run left
    // to right.
    SurfaceFileTest() {
        // The rig is a null node, and the link loop adds the bones as its children, so GetChild(0)
        // later is Bone0.
        KZeqNode* rig = Node(mScene->GetRootNode(), "Rig", mManager.CreateKZeqNull());
        for (int t = 0; t < 3; ++t) {
            KZeqNurb* nurb = mManager.CreateKZeqNurb();
            // U takes types[t] and V takes types[2 - t]: t = 0 gives open by periodic, t = 1
            // closed by closed, and t = 2 periodic by open, so each type appears on both axes.
            const KZeqNurb::ENurbType types[3] = {KZeqNurb::eOPEN, KZeqNurb::eCLOSED, KZeqNurb::ePERIODIC};
            // Integer division makes 3 - t / 2 give a V order of 3 for t = 0 and 1, and 2 for t =
            // 2. U counts are 4, 5 and 6 against a V count of 4.
            nurb->SetOrder(4, 3 - t / 2), nurb->InitControlPoints(4 + t, types[t], 4, types[2 - t]);
            // U steps of 8, 9 and 10 against a V step of 6 give each surface step values of its
            // own to carry through the write.
            nurb->SetStep(8 + t, 6), nurb->SetSurfaceMode(KZeqGeometry::eLOW);
            // Coordinates vary with the index, and the weight cycles 1, 1.5, 2 by i % 3, so
            // rational weights go through the file. For t = 1, point 5 is (1, 1.25, 0.5, 2).
            for (int i = 0; i < nurb->GetControlPointsCount(); ++i)
                nurb->GetControlPoints()[i] = V(i % 4, i / 4 + 0.25 * t, 0.1 * i, 1.0 + 0.5 * (i % 3));
            // The knot counts are read from the surface after InitControlPoints, so the loops fill
            // whatever length the order and type produced. U knots step by a third and V knots by
            // a half.
            for (int i = 0; i < nurb->GetUKnotCount(); ++i) nurb->GetUKnotVector()[i] = i / 3.0;
            for (int i = 0; i < nurb->GetVKnotCount(); ++i) nurb->GetVKnotVector()[i] = i * 0.5;
            // These multiplicities differ from the rest: 3 on the first U entry and 2 on the
            // fourth V entry.
            nurb->GetUMultiplicityVector()[0] = 3, nurb->GetVMultiplicityVector()[3] = 2;
            // mSurfaces keeps the nodes "Nurb0" to "Nurb2" so that links, shapes and tests can
            // reach them by index.
            mSurfaces[t] = Node(mScene->GetRootNode(), ("Nurb" + std::to_string(t)).c_str(), nurb);
        }
        for (int p = 0; p < 5; ++p) {
            KZeqPatch* patch = mManager.CreateKZeqPatch();
            // Casting p and 4 - p puts each of the five patch types on U once and on V once. U
            // counts grow from 2 to 6 while the V count stays 3.
            patch->InitControlPoints(2 + p, KZeqPatch::EPatchType(p), 3, KZeqPatch::EPatchType(4 - p));
            // The steps p and 2 * p are both zero for p = 0. U is closed on odd p, and V is closed
            // on p = 0 and p = 3.
            patch->SetStep(p, 2 * p), patch->SetClosed(p % 2, p % 3 == 0);
            // Each of the four cap flags is set for exactly one of p = 1 to 4, and patch 0 has no
            // caps.
            patch->SetUCapped(p == 1, p == 2), patch->SetVCapped(p == 3, p == 4);
            for (int i = 0; i < patch->GetControlPointsCount(); ++i) patch->GetControlPoints()[i] = V(i, -i, p, 1);
            // Patches are reached only through the scene, so their nodes are not kept.
            Node(mScene->GetRootNode(), ("Patch" + std::to_string(p)).c_str(), patch);
        }
        for (int l = 0; l < 3; ++l) {
            KZeqLink* link = mManager.CreateKZeqLink();
            // Each link points at its own bone, Bone0 to Bone2, created here under the rig.
            link->SetLink(Node(rig, ("Bone" + std::to_string(l)).c_str(), mManager.CreateKZeqNull()));
            // Link l takes mode l of ELinkMode, and every link carries user data under "id".
            link->SetLinkMode(KZeqLink::ELinkMode(l)), link->SetUserData("id", "data");
            // Indices start at l and step by 2 up to 15, each weighted 0.125 * (i + 1). Link 0
            // gets 0, 2, ... 14 with weights 0.125 to 1.875, link 1 gets 1 to 15 ending at weight
            // 2, and link 2 gets 2 to 14.
            for (int i = l; i < 16; i += 2) link->AddControlPointIndex(i, 0.125 * (i + 1));
            // m is -1 only for the third link. It flips the sign of the last vector of that link's
            // transform, giving the one mirrored link.
            const double m = l == 2 ? -1.0 : 1.0;
            link->SetTransformMatrix(KZeqXMatrix(V(1, 2, 3, 1), V(10, 20 * l, 30, 1), V(m, 2 * m, 0.5 * m, 1)));
            // The last link's turn lies within a tenth of a degree of a quarter turn about Y.
            link->SetTransformLinkMatrix(
                KZeqXMatrix(V(-4, l, 6, 1), V(45, l == 2 ? -89.95 : -30, 15 * l, 1), V(1.5, 1.5, 1.5, 1)));
            // All three links share the rig as associate model, with a quarter turn about Y in the
            // associate matrix.
            link->SetAssociateModel(rig);
            link->SetTransformAssociateModelMatrix(KZeqXMatrix(V(0, 5, 0, 1), V(0, 90, 0, 1), V(2, 2, 2, 1)));
            // Only link 1 gets a parent transform, so the other two links round-trip without one.
            if (l == 1) link->SetTransformParentMatrix(KZeqXMatrix(V(7, 8, 9, 1), V(5, 5, 5, 1), V(1, 1, 1, 1)));
            // All links go on Nurb0, whose geometry the first test reads as "skinned".
            mSurfaces[0]->GetGeometry()->AddLink(link);
        }
        // The shapes go on Nurb1, the surface that is closed in both U and V.
        KZeqGeometry* geometry = mSurfaces[1]->GetGeometry();
        for (int s = 0; s < 3; ++s) {
            KZeqShape* shape = mManager.CreateKZeqShape();
            // Each shape starts as a full copy of the base points, so its untouched points equal
            // the base exactly.
            shape->InitControlPoints(geometry->GetControlPointsCount());
            std::copy_n(geometry->GetControlPoints(), geometry->GetControlPointsCount(), shape->GetControlPoints());
            // Shape 0 moves point 5 by 2.5 in X and point 17 by -1 in Y.
            if (s == 0) shape->GetControlPoints()[5][0] += 2.5, shape->GetControlPoints()[17][1] -= 1.0;
            // Shape 1 differs from the base only by 1e-12 in the Z of point 3, and shape 2 is left
            // equal to the base.
            if (s == 1) shape->GetControlPoints()[3][2] += 1e-12;
            // Surface shapes take these names in the version-5 form anyway.
            geometry->AddShape(shape, ("Shape 0" + std::to_string(s + 1)).c_str());
        }
        // A skinned quad with a shape: links and shapes ride on the mesh record too.
        KZeqMesh* mesh = mManager.CreateKZeqMesh();
        // The quad's points have 0 as their fourth component, not 1.
        mesh->InitControlPoints(4);
        for (int i = 0; i < 4; ++i) mesh->GetControlPoints()[i] = V(i % 2, i / 2, 0, 0);
        // The points sit at (0,0), (1,0), (0,1) and (1,1), so the order 0, 1, 3, 2 walks round the
        // square as one four-sided polygon.
        mesh->BeginPolygon(), mesh->AddPolygon(0), mesh->AddPolygon(1), mesh->AddPolygon(3), mesh->AddPolygon(2);
        mesh->EndPolygon(), Node(mScene->GetRootNode(), "Quad", mesh);
        KZeqLink* skin = mManager.CreateKZeqLink();
        // The skin binds to Bone0 with point 1 weighted 0.5 and point 3 weighted 1.
        skin->SetLink(rig->GetChild(0)), skin->AddControlPointIndex(1, 0.5), skin->AddControlPointIndex(3, 1.0);
        // The transform matrix is the identity, and the link matrix only moves by 1 in X at unit
        // scale.
        skin->SetTransformMatrix(KZeqXMatrix()), skin->SetTransformLinkMatrix(KZeqXMatrix(V(1, 0, 0, 1), V(), V(1, 1, 1, 1)));
        mesh->AddLink(skin);
        KZeqShape* smile = mManager.CreateKZeqShape();
        // "Smile" copies the four quad points, then sets point 2 to Z = 0.75.
        smile->InitControlPoints(4), std::copy_n(mesh->GetControlPoints(), 4, smile->GetControlPoints());
        smile->GetControlPoints()[2][2] = 0.75, mesh->AddShape(smile, "Smile");
    }
    // Creates a node called name, attaches attribute, adds the node under parent and returns it.
    // The comma expression runs the two calls before it yields the node.
    KZeqNode* Node(KZeqNode* parent, const char* name, KZeqNodeAttribute* attribute) {
        KZeqNode* node = mManager.CreateKZeqNode(name);
        return node->SetNodeAttribute(attribute), parent->AddChild(node), node;
    }
    // Temporary directory for the files each test writes.
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
    // Members are initialised in declaration order, so mManager exists before this initializer
    // calls CreateKZeqScene on it.
    KZeqScene* mScene = mManager.CreateKZeqScene();
    // Null until the constructor fills all three entries.
    KZeqNode* mSurfaces[3] = {};
};

// A link without node is not written; no deformer is left by a 6.0 write that cannot start, by a write or a read.
TEST_P(SurfaceFileTest, SurfacesPatchesLinksAndShapesComeBack) {
    const std::string path = mDir / "surfaces.zeq";
    std::string error;
    KZeqGeometry* skinned = mSurfaces[0]->GetGeometry();
    // Adds a fourth link with no node. The writer must skip it, and the test removes it again
    // before the scenes are compared.
    skinned->AddLink(mManager.CreateKZeqLink());
    KZeqExporter exporter(mManager);
    KStreamOptionsZeq options;
    // A Write through default options with no file set is expected to fail. The next check
    // confirms that the failed write leaves no deformer in the scene and all four links on the
    // geometry.
    EXPECT_FALSE(KZeqWriterZeq6(mManager, exporter).Write(*mScene, &options));  // no file
    EXPECT_TRUE(mScene->GetDeformerCount() == 0 && skinned->GetLinkCount() == 4);
    // Writes and reads back in the form given by this parameter, and streams the error text into
    // any assertion message.
    ASSERT_TRUE(WriteZeqFile(mManager, *mScene, GetParam(), path, "", &error)) << error;
    KZeqScene* read = ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, read) << error;
    // The nodeless link is removed and destroyed before comparing, because the read scene holds
    // only the three links that were written.
    mManager.DestroyKZeqLink(skinned->RemoveLink(3));
    // CompareScenes allows the losses listed for the form, and an empty report means the scenes
    // match.
    EXPECT_EQ("", CompareScenes(*mScene, *read, GetParam().mLosses).Report());
}
// Skins take their names from their nodes after the first "::": nodes
// "a::body" and "c::body" would give two skins "Deformer::body", which a
// reader binds by name to one, so that each quad came back with the other's
// link too. Numbered, each quad gets its own link back in every form.
TEST_P(SurfaceFileTest, SkinsOfNodesNamedAlikeStayApart) {
    // A scene of its own, separate from the shared one, holding only two meshes and two bones.
    KZeqScene* scene = mManager.CreateKZeqScene();
    for (int q = 0; q < 2; ++q) {
        KZeqMesh* mesh = mManager.CreateKZeqMesh();
        mesh->InitControlPoints(3);
        mesh->BeginPolygon(), mesh->AddPolygon(0), mesh->AddPolygon(1), mesh->AddPolygon(2), mesh->EndPolygon();
        // Both names end in "::body"; they differ only between the first and second "::".
        Node(scene->GetRootNode(), q ? "Model::c::body" : "Model::a::body", mesh);
        KZeqLink* link = mManager.CreateKZeqLink();
        link->SetLink(Node(scene->GetRootNode(), q ? "BoneC" : "BoneA", mManager.CreateKZeqNull()));
        // Mesh q binds only control point q, so a link that came back on the wrong mesh shows up
        // as the wrong index.
        link->AddControlPointIndex(q, 0.5);
        mesh->AddLink(link);
    }
    const std::string path = mDir / "alike.zeq";
    std::string error;
    ASSERT_TRUE(WriteZeqFile(mManager, *scene, GetParam(), path, "", &error)) << error;
    KZeqScene* read = ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, read) << error;
    for (int q = 0; q < 2; ++q) {
        KZeqNode* node = read->GetRootNode()->FindChild(q ? "Model::c::body" : "Model::a::body");
        ASSERT_TRUE(node && node->GetGeometry());
        // Exactly one link each, since a merged skin would give each mesh two.
        ASSERT_EQ(1, node->GetGeometry()->GetLinkCount()) << q;
        KZeqLink* link = node->GetGeometry()->GetLink(0);
        // The bones come back with a "Model::" prefix. An empty string is compared when the link
        // has no node, so a lost node fails the check instead of being dereferenced.
        EXPECT_STREQ(q ? "Model::BoneC" : "Model::BoneA", link->GetLink() ? link->GetLink()->GetName() : "");
        ASSERT_EQ(1, link->GetControlPointIndicesCount());
        EXPECT_EQ(q, link->GetControlPointIndices()[0]);
    }
}

// Shape weights (their channels and the node's shape properties) come back
// from every form, and shapes named like transform channels leave the
// node's transform alone.
TEST_P(SurfaceFileTest, ShapeWeightsComeBackAndMoveNothing) {
    KZeqNode* quad = mScene->GetRootNode()->FindChild("Model::Quad");
    ASSERT_NE(nullptr, quad);
    // Shape names match single-letter channel names. The assertion requires a non-negative index
    // from AddShape.
    for (const char* name : {"X", "s", "T"}) {
        KZeqShape* shape = mManager.CreateKZeqShape();
        shape->InitControlPoints(4), std::copy_n(quad->GetGeometry()->GetControlPoints(), 4, shape->GetControlPoints());
        ASSERT_GE(quad->GetGeometry()->AddShape(shape, name), 0) << name;
    }
    // These are the translation and scale that shapes named "T" and "s" must not overwrite on
    // read.
    quad->SetDefaultT(V(5, 6, 7, 1)), quad->SetDefaultS(V(2, 3, 4, 1));
    // Both the quad (shapes Smile, X, s and T) and Nurb1 (three shapes) are checked.
    KZeqNode* nodes[] = {quad, mSurfaces[1]};
    for (KZeqNode* node : nodes)
        for (int s = 0; s < node->GetGeometry()->GetShapeCount(); ++s)
            node->GetGeometry()->SetDefaultShape(s, 0.25 * s + 0.125);
    const std::string path = mDir / "shapes.zeq";
    std::string error;
    ASSERT_TRUE(WriteZeqFile(mManager, *mScene, GetParam(), path, "", &error)) << error;
    KZeqScene* read = ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, read) << error;
    for (KZeqNode* node : nodes) {
        KZeqNode* back = read->GetRootNode()->FindChild(node->GetName());
        ASSERT_TRUE(back && back->GetGeometry());
        ASSERT_EQ(node->GetGeometry()->GetShapeCount(), back->GetGeometry()->GetShapeCount());
        // The default take node holds the read node's transform curves, and their values must
        // equal the set translation and scale.
        KZeqTakeNode* take = back->GetDefaultTakeNode();
        KFCurve* transform[] = {take->GetTranslationX(), take->GetTranslationY(), take->GetTranslationZ(),
                                take->GetScaleX(),       take->GetScaleY(),       take->GetScaleZ()};
        const float expected[] = {5, 6, 7, 2, 3, 4};
        // Only the quad had its translation and scale set, so only its curves are compared. Small
        // integers like these are exact as floats.
        for (int c = 0; node == quad && c < 6; ++c) EXPECT_EQ(expected[c], transform[c]->GetValue()) << c;
        for (int s = 0; s < back->GetGeometry()->GetShapeCount(); ++s) {
            const char* name = back->GetGeometry()->GetShapeName(s);
            // The weight stored on the geometry must match.
            EXPECT_EQ(0.25 * s + 0.125, back->GetGeometry()->GetDefaultShape(s)) << name;
            double weight = -1.0;
            // The same weight must appear as a user property named after the shape. weight stays
            // -1 when no such property exists, which fails the check.
            if (KZeqUserProperty* property = back->FindPropertyByName(name)) property->GetDefaultValue(weight);
            EXPECT_EQ(0.25 * s + 0.125, weight) << name;
        }
    }
}
// Every TEST_P of SurfaceFileTest runs once for each entry of kZeqFileCases, named by
// ZeqFileCaseName.
INSTANTIATE_TEST_SUITE_P(Forms, SurfaceFileTest, ::testing::ValuesIn(kZeqFileCases), ZeqFileCaseName);

// Reads hand-written fields through one KZeqReaderZeq, either one record at a time through Open or
// as a whole file through Read.
struct RecordTest : ::testing::Test {
    // Writes the fields into r.zeq with 5800 and 0 as MakeZeqFile's other arguments. It then opens
    // the file and its main section and clears the before-version-6 flag, leaving the reader at
    // the fields for a single Read call. Each call overwrites and reopens r.zeq. The returned KZeq
    // lets tests compare its error state with the reader's.
    KZeq& Open(const std::string& fields) {
        MakeZeqFile(mDir / "r.zeq", 5800, 0, fields);
        EXPECT_TRUE(mReader.FileOpen((mDir / "r.zeq").c_str()) && mReader.GetZeqObject()->ProjectOpenMainSection());
        mReader.SetIsBeforeVersion6WithMainSection(false);
        return *mReader.GetZeqObject();
    }
    // Writes s.zeq with the given version and 1, reads the whole file into a fresh scene kept in
    // mScene, and returns FindChild's result for node.
    KZeqNode* Read(const std::string& fields, int version, const char* node) {
        MakeZeqFile(mDir / "s.zeq", version, 1, fields);
        KStreamOptionsZeq options;
        mScene = mManager.CreateKZeqScene();
        EXPECT_TRUE(mReader.FileOpen((mDir / "s.zeq").c_str()) && mReader.Read(*mScene, &options));
        return mScene->GetRootNode()->FindChild(node);
    }
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
    // Declared before mReader, which takes it in its initializer, so member order builds it first.
    KZeqImporter mImporter{mManager};
    KZeqReaderZeq mReader{mManager, mImporter};
    KZeqScene* mScene = mManager.CreateKZeqScene();
};

// Builds "Points: ...;" with count values. Every fourth value (i % 4 == 3) is a weight of 1,
// except value 23, the weight of point 5, which takes weight; all other values are 0.5. Points(64)
// gives 16 points, and Points(63) is one value short.
std::string Points(int count, const char* weight = "1") {
    std::string text = "Points: ";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::string(i % 4 < 3 ? "0.5" : i == 23 ? weight : "1");
    return text + ";";
}

// Builds a record of order 4 by 4 with 4 by 4 points. MultiplicityV has multiplicitiesV ones: the
// substring keeps 2 * (m - 1) characters, so 4 gives ",1,1,1" and 3 gives ",1,1". KnotVectorU has
// 8 values (15 characters) when knotsU is 8 and all 11 (22 characters) for any other value.
// KnotVectorV always has 11 values.
std::string Nurb(const char* form, const std::string& points, int knotsU = 8, int multiplicitiesV = 4) {
    const std::string knots = "0,1,2,3,4,5,6,7,8,9,10";
    return std::string("NurbOrder: 4,4;Form: ") + form + ";Dimensions: 4,4;" + points + "MultiplicityU: 1,1,1,1;" +
           "MultiplicityV: 1" + std::string(",1,1,1").substr(0, 2 * (multiplicitiesV - 1)) + ";KnotVectorU: " +
           knots.substr(0, knotsU == 8 ? 15 : 22) + ";KnotVectorV: " + knots + ";";
}

struct NurbRow {
    const char* mName;
    std::string mFields;
    // mPoints is the expected control point count after the read, and mUType is the U type the
    // surface should then report.
    int mError, mCode, mPoints, mUType;  // the reader's error number (-1: sound record), the field file's
    double mWeight;     // of point 5, stored even when it fails
    const char* mText;  // how the message starts
};
// Open in U, closed in V.
const char* const kOpenClosed = "\"Open\",\"Closed\"";
// "0.00001" fails the weight check while "0.00002" passes. "Spiral" still keeps 16 points with U
// type 0 but reports error 0. Every row with 0 points expects an empty surface.
const NurbRow kNurbRows[] = {
    {"FormInAnyCase", Nurb("\"open\",\"CLOSED\"", Points(64)), -1, -1, 16, 2, 1, ""},
    {"SixtyThreePoints", "NurbOrder: 4,4;Dimensions: 4,4;" + Points(63), 1, 9, 0, 0, 0, "Control point"},
    {"WeightAtTheLimit", Nurb(kOpenClosed, Points(64, "0.00001")), 2, 10, 16, 2, 0.00001, "Weight of"},
    {"WeightJustAbove", Nurb(kOpenClosed, Points(64, "0.00002")), -1, -1, 16, 2, 0.00002, ""},
    {"UnknownForm", Nurb("\"Spiral\",\"Closed\"", Points(64), 11), 0, 10, 16, 0, 1, "Type of nurb"},
    // Counts that contradict the values leave the surface out: no zeros stand in for what is missing.
    {"ShortMultiplicityV", Nurb(kOpenClosed, Points(64), 8, 3), 4, 9, 0, 0, 0, "Multiplicity V"},
    {"WrongKnotCountU", Nurb(kOpenClosed, Points(64), 11), 5, 9, 0, 0, 0, "U knot vector"},
    {"OnePointValueTooMany", Nurb(kOpenClosed, Points(65)), 1, 9, 0, 0, 0, "Control point"},
    {"KnotVectorVLeftOut",
     "NurbOrder: 4,4;Form: \"Open\",\"Closed\";Dimensions: 4,4;" + Points(64) +
         "MultiplicityU: 1,1,1,1;MultiplicityV: 1,1,1,1;KnotVectorU: 0,1,2,3,4,5,6,7;",
     6, 9, 0, 0, 0, "V knot vector"},
    {"NegativeDimensions", "NurbOrder: 4,4;Dimensions: -4,4;" + Points(64), 1, 9, 0, 0, 0, "Control point"},
    {"OverflowingDimensions", "NurbOrder: 4,4;Dimensions: 65536,65536;" + Points(64), 1, 9, 0, 0, 0, "Control point"},
    {"DimensionsBeyondThePoints", "NurbOrder: 4,4;Dimensions: 1000,1000;" + Points(64), 1, 9, 0, 0, 0, "Control point"},
    {"HugeOrder", "NurbOrder: 1000000000,4;Dimensions: 4,4;" + Points(64), 1, 9, 0, 0, 0, "Control point"},
};

// Each row is read straight through Open and ReadKZeqNurb, without a scene.
struct NurbRecordTest : RecordTest, ::testing::WithParamInterface<NurbRow> {};
TEST_P(NurbRecordTest, ChecksAndTheirMessages) {
    const NurbRow& row = GetParam();
    KZeq& file = Open(row.mFields);
    KZeqNurb* nurb = mManager.CreateKZeqNurb();
    // ReadKZeqNurb must return true only for sound rows, and the point count must match even when
    // the read fails.
    EXPECT_TRUE((row.mError < 0) == mReader.ReadKZeqNurb(*nurb) && row.mPoints == nurb->GetControlPointsCount());
    const std::string text = mReader.GetLastErrorString();
    // Failing rows must give the reader's and the file's error numbers and the same text on both.
    // That text must start with mText, since rfind at position 0 tests for a prefix.
    EXPECT_TRUE(row.mError < 0 || (row.mError == mReader.GetLastErrorID() && row.mCode == file.GetLastErrorID() &&
                                   text.rfind(row.mText, 0) == 0 && text == file.GetLastErrorString()));
    // Knots: count + order when open, else count + 2 x order - 1; the V type is closed.
    EXPECT_TRUE(row.mPoints > 0 || (!nurb->GetUKnotVector() && !nurb->GetVKnotVector() &&
                                    !nurb->GetUMultiplicityVector() && !nurb->GetVMultiplicityVector()));
    // By the rule above, 4 points of order 4 give 8 U knots when mUType is 2, else 11, and always
    // 11 V knots. The weight of point 5 is value 23 of the Points string.
    EXPECT_TRUE(row.mPoints == 0 || (row.mUType == nurb->GetNurbUType() && nurb->GetNurbVType() == 1 &&
                                     nurb->GetUKnotCount() == (row.mUType == 2 ? 8 : 11) &&
                                     nurb->GetVKnotCount() == 11 && row.mWeight == nurb->GetControlPoints()[5][3]));
}
// Each test is named by its row's mName.
INSTANTIATE_TEST_SUITE_P(Rows, NurbRecordTest, ::testing::ValuesIn(kNurbRows),
                         [](const testing::TestParamInfo<NurbRow>& info) { return std::string(info.param.mName); });

// ---- Surfaces whose counts contradict their values -------------------------------------------

struct CountForm {
    const char* mName;
    // Both ASCII rows index kZeqFileCases. The binary row reuses the first, writes it as ASCII,
    // edits it, then converts it in mode 1.
    const ZeqFileCase* mWritten;  // the ASCII form the writer wrote and the edit changed
    int mMode;                    // the mode the edited file is read in
};
const CountForm kCountForms[] = {{"V60Ascii", &kZeqFileCases[0], 0},
                                 {"V58Ascii", &kZeqFileCases[3], 0},
                                 {"V60Binary", &kZeqFileCases[0], 1}};
// Lets gtest print the parameter by its name.
void PrintTo(const CountForm& form, std::ostream* out) { *out << form.mName; }

struct SurfaceCountTest : ::testing::TestWithParam<std::tuple<SurfaceCountEdit, CountForm>> {
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
};

// A point value more or fewer, a knot more, a line of knots lost, a multiplicity more: the read
// goes on, the node keeps its transform, its surface is left out (never built of zeros), the
// message names the node and the check, and the next surface is whole.
TEST_P(SurfaceCountTest, SurfaceLeftOutAndSaidSo) {
    // The file is written in ASCII, edited as text, written back, then converted into the form
    // that is read.
    const SurfaceCountEdit& edit = std::get<0>(GetParam());
    const CountForm& form = std::get<1>(GetParam());
    KZeqScene* scene = mManager.CreateKZeqScene();
    BuildSurfaceCountScene(mManager, *scene);
    const std::string written = mDir / "written.zeq", path = mDir / "counts.zeq";
    std::string error;
    ASSERT_TRUE(WriteZeqFile(mManager, *scene, *form.mWritten, written, "", &error)) << error;
    std::string text = zeqtest::ReadFile(written);
    // EditSurfaceCounts must report that it changed the text; otherwise the text is printed with
    // the failure.
    ASSERT_TRUE(EditSurfaceCounts(text, edit)) << text;
    zeqtest::WriteFile(written, text);
    ASSERT_TRUE(ConvertZeqFile(written, path, form.mMode));

    KZeqImporter importer(mManager);
    KZeqScene* read = mManager.CreateKZeqScene();
    // The import must succeed despite the broken surface.
    ASSERT_TRUE(importer.Initialize(path.c_str()) && importer.Import(*read)) << importer.GetLastErrorString();
    KString message;
    importer.GetMessage(message);
    // The whole message must name the node and the edit's check.
    EXPECT_EQ(std::string("Model::Surf: NURBS surface left out: ") + edit.mCheck, message.Buffer());
    KZeqNode* surf = read->GetRootNode()->FindChild("Surf");
    ASSERT_TRUE(surf && surf->GetNurb());
    KZeqVector4 t;
    // The test expects the node's translation (1, 2, 3) to survive although its surface is
    // dropped.
    EXPECT_EQ(V(1, 2, 3, 1), surf->GetDefaultT(t));
    KZeqNurb* nurb = surf->GetNurb();
    // Left out means empty: no counts, no points and null vectors.
    EXPECT_TRUE(nurb->GetControlPointsCount() == 0 && nurb->GetUCount() == 0 && nurb->GetVCount() == 0);
    EXPECT_TRUE(!nurb->GetUKnotVector() && !nurb->GetVKnotVector() && !nurb->GetUMultiplicityVector() &&
                !nurb->GetVMultiplicityVector());
    // "Whole" must come back with the original's points and V knots.
    KZeqNurb* whole = read->GetRootNode()->FindChild("Whole")->GetNurb();
    KZeqNurb* original = scene->GetRootNode()->FindChild("Whole")->GetNurb();
    ASSERT_TRUE(whole && whole->GetControlPointsCount() == original->GetControlPointsCount() &&
                whole->GetVKnotCount() == original->GetVKnotCount());
    EXPECT_TRUE(std::equal(whole->GetControlPoints(), whole->GetControlPoints() + whole->GetControlPointsCount(),
                           original->GetControlPoints()));
    EXPECT_TRUE(std::equal(whole->GetVKnotVector(), whole->GetVKnotVector() + whole->GetVKnotCount(),
                           original->GetVKnotVector()));
}
// Every edit runs with every form, and each test name joins the edit and form names.
INSTANTIATE_TEST_SUITE_P(Edits, SurfaceCountTest,
                         ::testing::Combine(::testing::ValuesIn(kSurfaceCountEdits), ::testing::ValuesIn(kCountForms)),
                         [](const testing::TestParamInfo<std::tuple<SurfaceCountEdit, CountForm>>& info) {
                             return std::string(std::get<0>(info.param).mName) + std::get<1>(info.param).mName;
                         });

// Any other type is linear, also without "PatchType"; counts beyond the points are refused.
TEST_F(RecordTest, PatchTypesStepsAndPoints) {
    // "bspline" reads as U type 3 and "Hermite" as V type 4. Dimensions 2,1 with six values give
    // points (1,2,3) and (4,5,6) with weight 1. Closed 0,3 reads a nonzero value as closed,
    // VCapped 1,0 sets the bottom only, and SurfaceDisplay 1,4,4 gives mode 1.
    Open("PatchType: \"bspline\",\"Hermite\";Dimensions: 2,1;SurfaceDisplay: 1,4,4;Step: 8,8;Closed: 0,3;"
         "VCapped: 1,0;Points: 1,2,3,4,5,6");
    KZeqPatch* patch = mManager.CreateKZeqPatch();
    EXPECT_TRUE(mReader.ReadKZeqPatch(*patch) && patch->GetPatchUType() == 3 && patch->GetPatchVType() == 4 &&
                patch->GetUStep() == 8 && patch->GetVStep() == 8 && patch->GetSurfaceMode() == 1);
    EXPECT_TRUE(!patch->GetUClosed() && patch->GetVClosed() && patch->GetVCappedBottom() && !patch->GetVCappedTop());
    EXPECT_TRUE(patch->GetControlPointsCount() == 2 && patch->GetControlPoints()[1] == V(4, 5, 6, 1));
    // 1000 by 1000 with three values still reads successfully but keeps no points. With no
    // PatchType, V type is 4 here too.
    Open("Dimensions: 1000,1000;Points: 1,2,3");
    KZeqPatch* bare = mManager.CreateKZeqPatch();
    EXPECT_TRUE(mReader.ReadKZeqPatch(*bare) && bare->GetControlPointsCount() == 0 && bare->GetPatchVType() == 4);
}

// Offsets at the indices that name a point; seven values are two entries; no
// "Vertices": no points, yet the normals element of a mesh shape.
TEST_F(RecordTest, ShapesOnAMesh) {
    // The base has four points (i, 0, 0, 1), each with normal (0, 0, 1, 0) in layer 0.
    KZeqMesh* mesh = mManager.CreateKZeqMesh();
    mesh->InitControlPoints(4), mesh->CreateLayer();
    auto* normals = new KZeqLayerElementNormal;
    for (int i = 0; i < 4; ++i)
        mesh->GetControlPoints()[i] = V(i, 0, 0, 1), normals->GetDirectArray().Add(V(0, 0, 1, 0));
    mesh->GetLayer(0)->SetNormals(normals);
    // Offsets add to base points in order, but only at indices that name a point: in "a", indices
    // 9 and -1 drop (5,5,5) and (7,7,7). In "b" the seven values make two triples, and the
    // trailing 9 is dropped. "c" has no Vertices.
    KZeq& file = Open("Shape: \"a\" {;Indexes: 1,3,9,-1;Vertices: 1,1,1,2,2,2,5,5,5,7,7,7;Normals: 0.5,0,0,0,0.5,0;};"
                      "Shape: \"b\" {;Indexes: 0,2;Vertices: 1,1,1,2,2,2,9;};Shape: \"c\" {;Indexes: 0;};");
    KZeqShape* shapes[3];
    for (KZeqShape*& shape : shapes) {
        shape = mManager.CreateKZeqShape();
        // FieldReadBegin enters the next Shape block, so the three shapes are read in file order.
        ASSERT_TRUE(file.FieldReadBegin("Shape") && mReader.ReadKZeqShape(*shape, *mesh));
    }
    const V* a = shapes[0]->GetControlPoints();
    // Point 1 becomes (1,0,0) + (1,1,1) = (2,1,1), and point 3 becomes (3,0,0) + (2,2,2) =
    // (5,2,2). Point 2 is untouched.
    EXPECT_TRUE(a[1] == V(2, 1, 1, 1) && a[3] == V(5, 2, 2, 1) && a[2] == V(2, 0, 0, 1));
    const KZeqLayerElementNormal* read = shapes[0]->GetLayer(0)->GetNormals();
    // Normal offsets add the same way: (0,0,1) + (0.5,0,0) at point 1 and (0,0,1) + (0,0.5,0) at
    // point 3.
    EXPECT_TRUE(read->GetMappingMode() == KZeqLayerElement::eBY_CONTROL_POINT && read->GetReferenceMode() == 0 &&
                read->GetDirectArray()[1] == V(0.5, 0, 1, 0) && read->GetDirectArray()[3] == V(0, 0.5, 1, 0));
    // Shape b gives (2,0,0) + (2,2,2) at point 2. Shape c has no points but still four normals.
    EXPECT_TRUE(shapes[1]->GetControlPoints()[2] == V(4, 2, 2, 1) && shapes[2]->GetControlPointsCount() == 0 &&
                shapes[2]->GetLayer(0)->GetNormals()->GetDirectArray().GetCount() == 4);
}

// Link fields; pairs naming no control point are dropped in both layouts; version 6 reads a lower-case cluster
// under a skin as a link, no deformer kept; one reader reads both files (the mirrored cluster: round trips).
TEST_F(RecordTest, LinksOfBothLayoutsAreBounded) {
    // An order-2 surface with 2 by 2 points: Points(16) gives four points, and each direction has
    // four knots.
    const std::string surface = "Type: \"Nurb\";NurbOrder: 2,2;Form: \"Open\",\"Open\";Dimensions: 2,2;" + Points(16) +
                                "KnotVectorU: 0,0,1,1;KnotVectorV: 0,0,1,1;";
    // Read at version 5800, with Bone before Surf and a second Link written without a block.
    KZeqNode* v5 = Read("Model: \"Model::Bone\" {;Type: \"Null\";};Model: \"Model::Surf\" {;" + surface +
                            "Link: \"Model::Bone\" {;Mode: \"total1\";UserData: \"k\",\"v\";Indexes: 7,1,3,-2;"
                            "Weights: 1,2;};Link: \"Model::Bone\";}",
                        5800, "Surf");
    ASSERT_TRUE(v5 && v5->GetNurb() && v5->GetNurb()->GetLinkCount() == 2);
    // Pairs go by position: 7 and -2 name no point and are dropped, 1 pairs with weight 2, and 3
    // has no weight left. That leaves (1, 2) and (3, 0).
    KZeqLink* link = v5->GetNurb()->GetLink(0);
    // Missing weights read 0; a link without block keeps the manager's mode.
    EXPECT_TRUE(link->GetControlPointIndicesCount() == 2 && link->GetControlPointIndices()[1] == 3 &&
                link->GetControlPointWeights()[0] == 2.0 && link->GetControlPointWeights()[1] == 0.0);
    // "total1" reads as eTOTAL1, and the test expects user data stored under "k" to be found with
    // "K".
    EXPECT_TRUE(link->GetLinkMode() == KZeqLink::eTOTAL1 && link->GetUserData("K") == "v" &&
                v5->GetNurb()->GetLink(1)->GetLinkMode() == KZeqLink::eADDITIVE &&
                mScene->GetRootNode()->FindChild("Bone") == link->GetLink());
    // Starts a connection line, and each use appends a child name followed by its parent.
    const std::string connect = "Connect: \"OO\", \"";
    // Read at version 6000: Surf and Bone connect to the scene, the skin to Surf, and the cluster
    // to both the bone and the skin.
    KZeqNode* v6 = Read("Definitions: {;ObjectType: \"Model\" {;};ObjectType: \"Deformer\" {;};};Objects: {;"
                        "Model: \"Model::Surf\", \"Nurb\" {;" + surface + "};Model: \"Model::Bone\", \"Null\" {;"
                        "Type: \"Null\";};Deformer: \"Deformer::Skin\", \"skin\" {;Version: 100;};Deformer: "
                        "\"SubDeformer::C\", \"cluster\" {;Indexes: -1,0,3,4;Weights: 0.1,0.2,0.3,0.4;};};"
                        "Connections: {;" + connect + "Model::Surf\", \"Model::Scene\";" + connect +
                        "Model::Bone\", \"Model::Scene\";" + connect + "Deformer::Skin\", \"Model::Surf\";" + connect +
                        "Model::Bone\", \"SubDeformer::C\";" + connect + "SubDeformer::C\", \"Deformer::Skin\";}",
                        6000, "Surf");
    // Indexes -1,0,3,4 against four points keep only 0 and 3, with weights 0.2 and 0.3.
    ASSERT_TRUE(v6 && v6->GetNurb() && v6->GetNurb()->GetLinkCount() == 1);
    link = v6->GetNurb()->GetLink(0);
    KZeqXMatrix transform;  // none in the file: identity
    EXPECT_TRUE(link->GetControlPointIndicesCount() == 2 && link->GetControlPointIndices()[1] == 3 &&
                link->GetControlPointWeights()[1] == 0.3 && link->GetTransformMatrix(transform) == KZeqXMatrix());
    // The link binds to Bone, and no deformer stays in the scene.
    EXPECT_TRUE(link->GetLink() == mScene->GetRootNode()->FindChild("Bone") && mScene->GetDeformerCount() == 0);
}

}  // namespace
