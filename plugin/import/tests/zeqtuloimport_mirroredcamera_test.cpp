// Mirrored cameras through the export: the host's cameras scaled with a mirror in each pair of
// axes, in one axis, in all three and in none, each with a node below it, at the top or below a
// turned parent, still or keyed, aimed or not. Exported and imported again into a new scene, each
// camera looks the same way with the same up at every time (an aimed one from the same place at
// the same aim) and the node below it keeps its place in the world, and so after a second trip. A
// camera of a mirror a turn cannot hold (one axis or three) is said once, by name; no other camera
// is. A keyed mirror keeps its look at every time while its sign stays, and is said where it
// changes.
#include "importtest_support.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "tulo.h"

using namespace zeqsdk_400;
using namespace importtest;

namespace {

struct Mirror {
    const char* mName;
    double mScale[3];
    bool mSaid;  // the export says the camera's mirror, which no turn holds
};

// The scalings of the cameras of every scene: the mirrors, some of another size (alike on every
// axis: an uneven one shears the turned node below, which no camera's export keeps).
const Mirror kMirrors[] = {
    {"XY", {-1, -1, 1}, false},  {"XZ", {-1, 1, -1}, false}, {"YZ", {2, -2, -2}, false},
    {"X", {-1, 1, 1}, true},     {"Y", {2, -2, 2}, true},    {"Z", {1, 1, -1}, true},
    {"XYZ", {-1, -1, -1}, true}, {"None", {1, 1, 1}, false}, {"Sized", {0.5, 0.5, 0.5}, false},
};

struct SceneCase {
    const char* name;
    bool mParent;    // the cameras below a turned, moved parent, else at the top
    bool mAnimated;  // each camera's translation and rotation keyed (an aimed one's aim instead)
    bool mAimed;     // each camera aimed in its look-at group
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

const SceneCase kScenes[] = {
    {"Top", false, false, false},          {"BelowAParent", true, false, false},
    {"Keyed", false, true, false},         {"KeyedBelowAParent", true, true, false},
    {"Aimed", false, false, true},         {"AimedKeyedBelowAParent", true, true, true},
};

const double kTimes[] = {0, 0.25, 0.5, 1};

std::string CameraName(const Mirror& m) { return std::string("cam") + m.mName; }
std::string KidName(const Mirror& m) { return std::string("kid") + m.mName; }

void KeyPlug(const std::string& plug, double at0, double at1) {
    TFnAnimCurve curve;
    curve.create(standin::plug(plug));
    curve.addKey(TTime(0.0, TTime::kSeconds), at0);
    curve.addKey(TTime(1.0, TTime::kSeconds), at1);
}

TMatrix World(const std::string& name, double seconds) {
    TAnimControl::setCurrentTime(TTime(seconds, TTime::kSeconds));
    TDagPath path;
    EXPECT_TRUE(TDagPath::getAPathTo(standin::find(name), path)) << name;
    return path.inclusiveMatrix();
}

TVector Direction(const TVector& local, const TMatrix& world) { return (local * world).normal(); }
TVector Place(const TMatrix& world) { return TVector(world.matrix[3][0], world.matrix[3][1], world.matrix[3][2]); }

// What the host shows of every camera and the node below it at each time: the camera's forward
// and up (an aimed camera: its place and its aim's), the node's world matrix.
std::vector<double> Looks(const SceneCase& c) {
    std::vector<double> out;
    const auto add = [&out](const TVector& v) { out.insert(out.end(), {v.x, v.y, v.z}); };
    for (double t : kTimes)
        for (const Mirror& m : kMirrors) {
            const TMatrix camera = World(CameraName(m), t);
            if (c.mAimed) {
                add(Place(camera));
                add(Place(World(CameraName(m) + "_aim", t)));
            } else {
                add(Direction(TVector(0, 0, -1), camera));
                add(Direction(TVector(0, 1, 0), camera));
            }
            const TMatrix kid = World(KidName(m), t);
            for (const auto& row : kid.matrix) out.insert(out.end(), row, row + 4);
        }
    TAnimControl::setCurrentTime(TTime(0.0, TTime::kSeconds));
    return out;
}

class MirroredCameraTest : public ZeqTuloImportTest, public ::testing::WithParamInterface<SceneCase> {
protected:
    // The scene of the case in the host.
    void Build(const SceneCase& c) {
        ASSERT_TRUE(Run("ZEQExportShowUI 0") && Run("ZEQImportShowUI 0"));
        TObject holder;
        if (c.mParent) {
            holder = standin::createNode("transform", "holder");
            TFnTransform parent(holder);
            parent.setTranslation(TVector(3, -2, 5), TSpace::kTransform);
            const double turn[3] = {0.3, -0.7, 0.2};
            parent.setRotation(turn, TTransformationMatrix::kXYZ);
        }
        double x = 0;
        for (const Mirror& m : kMirrors) {
            const std::string name = CameraName(m);
            std::string made;
            ASSERT_TRUE(Run("camera", &made)) << name;
            ASSERT_EQ(TFnDagNode(standin::find(made)).setName(name.c_str()), TString(name.c_str()));
            const TObject camera = standin::find(name);
            ASSERT_FALSE(camera.isNull()) << name;
            TFnTransform transform(camera);
            transform.setTranslation(TVector(x += 4, 1, -2), TSpace::kTransform);
            // An aimed camera turns with its aim, its own rotation none of its look.
            const double rotation[3] = {0.2, 0.5, -0.1};
            if (!c.mAimed) {
                transform.setRotation(rotation, TTransformationMatrix::kXYZ);
                // A rotate axis and another rotation order, which the mirror's turn comes before.
                transform.setRotationOrder(TTransformationMatrix::kYZX, true);
                ASSERT_TRUE(Run("setAttr " + name + ".rotateAxisY 10; setAttr " + name + ".rotateAxisX -20")) << name;
            }
            transform.setScale(m.mScale);
            const TObject kid = standin::createNode("transform", KidName(m), camera);
            TFnTransform(kid).setTranslation(TVector(1, 2, 3), TSpace::kTransform);
            const double kidTurn[3] = {0, 0, 0.4};
            TFnTransform(kid).setRotation(kidTurn, TTransformationMatrix::kXYZ);
            std::string top = name;
            if (c.mAimed) {
                ASSERT_TRUE(Run("cameraMakeNode 2 \"\"")) << name;
                top = HostParent(name);
                TFnTransform(standin::find(name + "_aim")).setTranslation(TVector(x, 6, -9), TSpace::kTransform);
            }
            if (c.mParent) {
                ASSERT_TRUE(Run("parent " + top + " holder")) << top;
            }
            if (c.mAnimated) {
                KeyPlug(name + ".translateZ", -2, 3);
                if (c.mAimed) {
                    KeyPlug(name + "_aim.translateY", 6, -4);
                } else {
                    KeyPlug(name + ".rotateY", 0.5, 2.5);
                    KeyPlug(name + ".rotateX", 0.2, -0.6);
                }
            }
        }
    }
};

TEST_P(MirroredCameraTest, LooksTheSameWayThroughTheExport) {
    const SceneCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(c));
    const std::vector<double> before = Looks(c);
    // The second trip starts from cameras without a mirror: it changes nothing and says nothing.
    for (int trip = 1; trip <= 2; ++trip) {
        SCOPED_TRACE("trip " + std::to_string(trip));
        const std::string file = mDirectory + "mirrored" + std::to_string(trip) + ".zeq";
        const std::size_t from = Log().size();
        ASSERT_TRUE(Run("ZEQExport -f \"" + file + "\""));
        const std::string said = Log().substr(from);
        ASSERT_TRUE(Run("file -f -new") && Run("ZEQImport -f \"" + file + "\"" + (c.mAnimated ? " -take 0" : "")));
        const std::vector<double> after = Looks(c);
        ASSERT_EQ(before.size(), after.size());
        const std::size_t perTime = before.size() / (sizeof kTimes / sizeof kTimes[0]);
        const std::size_t perCamera = perTime / (sizeof kMirrors / sizeof kMirrors[0]);
        for (std::size_t i = 0; i < before.size(); ++i) {
            const Mirror& m = kMirrors[i % perTime / perCamera];
            const std::size_t at = i % perCamera;
            EXPECT_NEAR(after[i], before[i], 1e-4 * std::max(1.0, std::fabs(before[i])))
                << CameraName(m) << (at < 6 ? (c.mAimed ? " place/aim" : " forward/up") : " node below")
                << " value " << at << " at " << kTimes[i / perTime] << " s";
        }
        for (const Mirror& m : kMirrors) {
            const std::string line = "ZEQ Export Warning: " + CameraName(m) + ": its scaling mirrors it";
            std::size_t count = 0;
            for (std::size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) ++count;
            EXPECT_EQ(count, m.mSaid && !c.mAimed && trip == 1 ? 1u : 0u) << CameraName(m) << "\n" << said;
        }
    }
}

// A keyed scaling of one sign keeps the camera's look at every time (its size goes, as any
// camera's); one whose mirror changes is written turned as the current time has it, which is said.
TEST_F(MirroredCameraTest, KeyedScaling) {
    ASSERT_TRUE(Run("ZEQExportShowUI 0") && Run("ZEQImportShowUI 0"));
    for (const char* name : {"camKeyed", "camFlips"}) {
        std::string made;
        ASSERT_TRUE(Run("camera", &made));
        ASSERT_EQ(TFnDagNode(standin::find(made)).setName(name), TString(name));
        KeyPlug(std::string(name) + ".rotateY", 0.5, 2.5);
    }
    KeyPlug("camKeyed.scaleX", -1, -2);
    KeyPlug("camKeyed.scaleZ", -1, -0.5);
    KeyPlug("camFlips.scaleY", 1, -1);
    std::vector<TMatrix> before;
    for (double t : kTimes) before.push_back(World("camKeyed", t));
    const std::string file = mDirectory + "keyed.zeq";
    const std::size_t from = Log().size();
    ASSERT_TRUE(Run("ZEQExport -f \"" + file + "\""));
    const std::string said = Log().substr(from);
    ASSERT_TRUE(Run("file -f -new") && Run("ZEQImport -f \"" + file + "\" -take 0"));
    for (std::size_t k = 0; k < before.size(); ++k) {
        const TMatrix after = World("camKeyed", kTimes[k]);
        for (const TVector& axis : {TVector(0, 0, -1), TVector(0, 1, 0)})
            EXPECT_TRUE(Direction(axis, after).isEquivalent(Direction(axis, before[k]), 1e-5))
                << kTimes[k] << " s, axis " << axis.y;
    }
    for (const std::string& line :
         {std::string("camFlips: its keyed scaling mirrors it differently at other times"),
          std::string("camFlips: its scaling mirrors it in one axis or in three")}) {
        const std::size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << said;
        EXPECT_EQ(said.find(line, at + 1), std::string::npos) << line << "\n" << said;
        EXPECT_EQ(Warnings("ZEQExport: " + line).size(), 1u) << line;  // the user sees it too
    }
    EXPECT_EQ(said.find("camKeyed: its"), std::string::npos) << said;
}

// A file's mirrored cameras come in looking the way the file has them, and so again from the
// host's export: one scaled (-1, 1, -1), turned half about Y, and one scaled (1, -1, 1), upside down.
TEST_F(MirroredCameraTest, FromAFileAndBack) {
    ASSERT_TRUE(Run("ZEQExportShowUI 0") && Run("ZEQImportShowUI 0"));
    const std::string file = Write("mirrored_file", [](KZeqSdkManager& m, KZeqScene& s) {
        const SceneNodes nodes = BuildScene(m, s, "Turned=camera Upside=camera");
        nodes.at("Turned").mNode->SetDefaultS(KZeqVector4(-1, 1, -1, 0));
        nodes.at("Upside").mNode->SetDefaultS(KZeqVector4(1, -1, 1, 0));
        nodes.at("Upside").mNode->SetDefaultR(KZeqVector4(0, 30, 0, 0));
    });
    ASSERT_TRUE(Run("ZEQImport -f \"" + file + "\""));
    // The file's cameras look down their +X, up their +Y.
    EXPECT_TRUE(Direction(TVector(0, 0, -1), World("Turned", 0)).isEquivalent(TVector(-1, 0, 0), 1e-6));
    EXPECT_TRUE(Direction(TVector(0, 1, 0), World("Upside", 0)).isEquivalent(TVector(0, -1, 0), 1e-6));
    const TMatrix turned = World("Turned", 0), upside = World("Upside", 0);
    const std::string again = mDirectory + "mirrored_again.zeq";
    ASSERT_TRUE(Run("ZEQExport -f \"" + again + "\"") && Run("file -f -new") && Run("ZEQImport -f \"" + again + "\""));
    for (const auto& [name, world] : {std::make_pair("Turned", turned), std::make_pair("Upside", upside)})
        for (const TVector& axis : {TVector(0, 0, -1), TVector(0, 1, 0)})
            EXPECT_TRUE(Direction(axis, World(name, 0)).isEquivalent(Direction(axis, world), 1e-6))
                << name << " " << axis.y;
}

INSTANTIATE_TEST_SUITE_P(Scenes, MirroredCameraTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

}  // namespace
