// Pivots written as nodes (kExportPivotToNull): every node of the file stays where the file written
// without them places it, at every frame of the host's second, and where the host has it. A keyed
// pivot attribute, which the file holds still, is said.
#include "zeqtuloexport_test_support.h"

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "scene/kzeqtakenode.h"
#include "tfnanimcurve.h"
#include "tfnlight.h"
#include "tfntransform.h"

using namespace zeqsdk_400;

namespace {

// Angles in the cases are written as degree counts times this factor; for example, 30 * kDegree is
// about 0.5236.
const double kDegree = 3.14159265358979323846 / 180;
// Frame f of the file is read at KTime(kFrame * f), and the host is set to f / 24 seconds for the
// same f, so both sides are compared at the same 25 instants.
const long long kFrame = 46186158000LL / 24;

using Worlds = std::map<std::string, std::vector<KZeqXMatrix>>;

// Every node in the cases is made here by name, so the host check can find it again with
// standin::find.
TObject Transform(const char* name, const TObject& parent = TObject(), const char* type = "transform") {
    return standin::createNode(type, name, parent);
}

// Builds each plug name by adding one letter of "XYZ" to base; for example, "rotateAxis" sets
// rotateAxisX, rotateAxisY and rotateAxisZ.
void SetTriple(const TObject& node, const std::string& base, double x, double y, double z) {
    const TFnDependencyNode fn(node);
    const double v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) fn.findPlug(TString((base + "XYZ"[i]).c_str())).setValue(v[i]);
}

// The two keys sit at 0 s and 1 s, the ends of the sampled second, so frames 0 and 24 fall on
// keys. Equal from and to values give a flat curve.
void Keys(const TObject& node, const char* plug, double from, double to) {
    TFnAnimCurve curve;
    curve.create(TFnDependencyNode(node).findPlug(plug));
    curve.addKey(TTime(0.0, TTime::kSeconds), from, 2, 2);
    curve.addKey(TTime(1.0, TTime::kSeconds), to, 2, 2);
}

::testing::AssertionResult Near(const std::string& name, int frame, const KZeqXMatrix& want, const KZeqXMatrix& got) {
    // Checks only columns 0 to 2 of all four rows, with a tolerance of 1e-4 per entry, and reports
    // the first entry that differs.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(want.mData[i][j] - got.mData[i][j]) > 1e-4)
                return ::testing::AssertionFailure() << name << " at frame " << frame << ": [" << i << "][" << j
                                                     << "] is " << got.mData[i][j] << " for " << want.mData[i][j];
    return ::testing::AssertionSuccess();
}

// A scene to build, plus the nodes whose file matrices must also equal the host's world matrices.
// An empty list means only the two files are compared with each other.
struct PlaceCase {
    const char* mName;
    std::function<void()> mBuild;
    std::vector<const char*> mHostNodes;  // transforms whose file frame is the host's
};

std::string PlaceCaseName(const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.mName; }

const PlaceCase kPlaceCases[] = {
    {"RotateAxis",
     [] {
         TObject node = Transform("node");
         SetTriple(node, "rotateAxis", 30 * kDegree, 0, 0);
         SetTriple(Transform("child", node), "translate", 0, 1, 0);
     },
     {"node", "child"}},
    {"JointOrientBesideARotatePivot",
     [] {
         TObject joint = Transform("bone", TObject(), "joint");
         SetTriple(joint, "jointOrient", 10 * kDegree, 20 * kDegree, 30 * kDegree);
         SetTriple(joint, "rotate", 15 * kDegree, 0, 0);
         TFnTransform(joint).setRotatePivot(TPoint(1, 2, 3), TSpace::kTransform, false);
         SetTriple(Transform("tip", joint), "translate", 0, 1, 0);
     },
     {"bone", "tip"}},
    {"KeyedRotationUnderARotateAxis",
     [] {
         TObject node = Transform("spinner");
         TFnTransform(node).setRotationOrder(TTransformationMatrix::kZXY, false);
         SetTriple(node, "rotateAxis", 20 * kDegree, -10 * kDegree, 30 * kDegree);
         Keys(node, "rotateX", 0, 1.2);
         Keys(node, "rotateZ", 0.3, -0.4);
         SetTriple(Transform("rider", node), "translate", 0, 1, 0.5);
     },
     {"spinner", "rider"}},
    {"Cameras", [] { ASSERT_TRUE(standin::buildScene("cameras")); }, {}},
    {"TurnedSpotLight",
     [] {
         TFnSpotLight spot;
         TObject light = TFnDagNode(spot.create()).parent(0);
         SetTriple(light, "rotateAxis", 0, 30 * kDegree, 0);
         Keys(light, "rotateY", 0, 1.0);
     },
     {}},
};

// Each case exports the same host scene twice, once without pivot nodes and once with them, and
// compares the results.
struct PivotNodesTest : ExportTest, ::testing::WithParamInterface<PlaceCase> {
    // The file's global transform of each node, in "Take 001" where the node has it, at frames 0 to 24.
    static Worlds FileWorlds(const std::string& file, bool& read) {
        Worlds worlds;
        auto back = Read(file);
        read = back->ok;
        if (!read) return worlds;
        // Walks the file's tree depth first, using a stack that starts at the root, so the root's
        // own name is also a key in the map.
        std::vector<KZeqNode*> pending{back->scene->GetRootNode()};
        while (!pending.empty()) {
            KZeqNode* node = pending.back();
            pending.pop_back();
            for (int i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
            // A node without "Take 001" is evaluated in take 0 instead.
            if (!node->SetCurrentTakeNode("Take 001")) node->SetCurrentTakeNode(0);
            std::vector<KZeqXMatrix>& places = worlds[node->GetNameWithoutNameSpacePrefix().Buffer()];
            for (int f = 0; f <= 24; ++f) places.push_back(node->EvaluateGlobalTransform(KTime(kFrame * f)));
        }
        return worlds;
    }
    // The scene written with the option as given; the file's worlds.
    Worlds Written(bool pivotNodes, const char* name) {
        // The option is set before each export, and each call uses a new exporter, so the two runs
        // differ only in this option.
        Params()->SetBoolParam(ZeqTuloUserParams::kExportPivotToNull, pivotNodes);
        ZeqTuloExport exporter;
        const std::string file = File(name);
        EXPECT_EQ(Export(exporter, file), TStatus::kSuccess);
        bool read = false;
        Worlds worlds = FileWorlds(file, read);
        EXPECT_TRUE(read) << file;
        return worlds;
    }
};

TEST_P(PivotNodesTest, EveryNodeStaysWhereTheHostHasIt) {
    GetParam().mBuild();
    const Worlds plain = Written(false, "plain.zeq"), nodes = Written(true, "nodes.zeq");
    ASSERT_FALSE(plain.empty());
    // Every node of the plain file must also be in the nodes file. Extra nodes, such as the
    // written pivot nodes, are not looked at.
    for (const auto& [name, worlds] : plain) {
        auto found = nodes.find(name);
        ASSERT_NE(found, nodes.end()) << name;
        for (int f = 0; f <= 24; ++f) EXPECT_TRUE(Near(name, f, worlds[f], found->second[f]));
    }
    for (const char* name : GetParam().mHostNodes) {
        TDagPath path;
        ASSERT_TRUE(TDagPath::getAPathTo(standin::find(name), path)) << name;
        for (int f = 0; f <= 24; ++f) {
            // The host is moved to each frame's time so that inclusiveMatrix gives that node's
            // world matrix at that frame.
            TAnimControl::setCurrentTime(TTime(f / 24.0, TTime::kSeconds));
            const TMatrix host = path.inclusiveMatrix();
            KZeqXMatrix want;
            // All sixteen entries are copied, although Near compares only twelve of them.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) want.mData[i][j] = host.matrix[i][j];
            EXPECT_TRUE(Near(name, f, want, nodes.at(name)[f]));
        }
    }
    // Time is put back to 0 so the host's current time does not carry over into later tests.
    TAnimControl::setCurrentTime(TTime(0.0, TTime::kSeconds));
}
INSTANTIATE_TEST_SUITE_P(Scenes, PivotNodesTest, ::testing::ValuesIn(kPlaceCases), PlaceCaseName);

// What a curve moves of the pivots the file holds at its value now, at every time: said per node,
// in the log and to the user; a curve that holds the value it has now loses nothing.
using KeyedPivotTest = ExportTest;

// spun's two curves change their values, so they must be reported once. steady's curve holds 0.3,
// the value its jointOrientY already has, so steady must appear nowhere.
TEST_F(KeyedPivotTest, KeyedPivotAttributesAreSaid) {
    TObject spun = Transform("spun");
    Keys(spun, "rotateAxisX", 0, 1.2);
    Keys(spun, "rotatePivotTranslationY", 2, 2.5);
    TObject steady = Transform("steady", TObject(), "joint");
    Keys(steady, "jointOrientY", 0.3, 0.3);
    SetTriple(steady, "jointOrient", 0, 0.3, 0);
    ZeqTuloExport exporter;
    standin::clearTranscript();
    ASSERT_EQ(Export(exporter, File("keyed.zeq")), TStatus::kSuccess);
    const std::string line = "spun: keyed rotateAxisX, rotatePivotTranslationY: the file holds each at its value "
                             "at the current time, at every time.";
    EXPECT_NE(Log().find("ZEQ Export Warning: " + line), std::string::npos) << Log();
    int shown = 0;
    for (const std::string& said : standin::transcript()) {
        // rfind starting at position 0 works as a prefix test: only host warnings are examined.
        if (said.rfind("// Warning: ", 0) != 0) continue;
        EXPECT_EQ(said.find("steady"), std::string::npos) << said;
        // Counts the warnings that hold the same sentence as the log; exactly one is expected.
        shown += said.find("ZEQExport: " + line) != std::string::npos;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Log().find("steady"), std::string::npos) << Log();
}

}  // namespace
