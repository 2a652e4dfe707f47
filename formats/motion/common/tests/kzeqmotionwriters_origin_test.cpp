// A marker selected below a group that is not, written by every writer of points and sensors (TRC,
// C3D, AOA, MCD, VPM, MOV, BRD) without "ExportFromGlobalPosition": the marker is the top written,
// given in its parent's space, and the group's motion is left out of the file. Each says so once
// where that motion moves the marker, and nothing where the group stands still; a group with a
// node beside it is no top's parent, and the marker is written where the scene puts it.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/motion/common/tests/kzeqmotionwriters_support.h"
#include "scene/kzeqtakeinfo.h"
#include "scene/tests/kfiletransform_scene.h"

namespace zeqmotionwriters {
namespace {

using zeqtest::FileTransformValues;

constexpr const char* kTake = "Take 001";
constexpr double kRate = 10.0;
constexpr int kFrames = 10;
constexpr const char* kSaid = "Positions relative to \"G\", whose motion is not written";

// The seven writers with their own options: the top's parent is the origin.
std::vector<Way> PointWays() {
    std::vector<Way> ways;
    for (const Way& way : Ways()) {
        const std::string name = way.mName;
        if (name == "bvh" || name == "bvh-translation" || name == "htr" || name == "asf") continue;
        ways.push_back({way.mName, way.mRow, way.mExtension, nullptr});
    }
    return ways;
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class MotionWriterOrigin : public testing::Test {
protected:
    void TearDown() override { mManager.DestroyKZeqScene(mScene, true); }

    // G below the scene's root node, keyed from at to to over 0.9 s, and M 1 along X below it,
    // selected alone; with beside, a still node S beside G.
    void MakeScene(const FileTransformValues& at, const FileTransformValues& to, bool beside) {
        mManager.DestroyKZeqScene(mScene, true);
        mScene = mManager.CreateKZeqScene();
        KZeqNode* group = mManager.CreateKZeqNode("G");
        KZeqNode* marker = mManager.CreateKZeqNode("M");
        mScene->GetRootNode()->AddChild(group);
        group->AddChild(marker);
        if (beside) mScene->GetRootNode()->AddChild(mManager.CreateKZeqNode("S"));
        zeqtest::SetFileValues(*group, at);
        zeqtest::KeyFileValues(*group, kTake, {{0.0, at}, {0.9, to}});
        marker->SetDefaultT(KZeqVector4(1.0, 0.0, 0.0, 1.0));
        marker->SetSelected(true);
        KZeqTakeInfo info;
        info.mName = kTake;
        KTime stop;
        stop.SetSecondDouble(0.9);
        info.mLocalTimeSpan = KTimeSpan(KTime(), stop);
        info.mReferenceTimeSpan = info.mLocalTimeSpan;
        mScene->SetTakeInfo(info);
        mScene->SetCurrentTake(kTake);
        mMarker = marker;
    }

    // Written every way: said (once, as a warning and in the message) or not by each, and M read
    // back at every frame where the scene puts it from origin's space (null: the scene's root).
    void ExpectWritten(bool said, KZeqNode* origin) {
        Writers writers(mManager, mDir.Path());
        std::map<std::string, Output> out;
        for (const Way& way : PointWays()) {
            std::string error;
            ASSERT_TRUE(writers.Write(*mScene, way, kFrames, kRate, KTime(), out, error)) << error;
            const Output& written = out[way.mName];
            EXPECT_EQ(Count(written.mMessages, kSaid), said ? 2 : 0) << way.mName << ": " << written.mMessages;
            if (said) {
                ASSERT_EQ(written.mCallbacks.size(), 1u) << way.mName << ": " << written.mMessages;
                EXPECT_EQ(written.mCallbacks[0].rfind(std::string("Warning: ") + kSaid, 0), 0u) << way.mName;
            }
            KZeqScene* back = mManager.CreateKZeqScene();
            ASSERT_TRUE(ReadWritten(mManager, *back, way.mName, out, kFrames, kRate, error)) << error;
            KZeqNode* read = FindWritten(*back, way.mName, "M", false, "", 0);
            ASSERT_NE(read, nullptr) << way.mName;
            for (int f = 0; f < kFrames; ++f) {
                KTime time;
                time.SetSecondDouble(f / kRate);
                const KZeqVector4 world = mMarker->EvaluateGlobalTransform(time).GetT();
                const KZeqVector4 expected =
                    origin ? origin->EvaluateGlobalTransform(time).Inverse().MultT(world) : world;
                const KZeqVector4 got = read->GetGlobalFromCurrentTake(time).GetT();
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(got[a], expected[a], 1e-3) << way.mName << " frame " << f << " axis " << a;
            }
            mManager.DestroyKZeqScene(back, true);
        }
    }

    KZeqSdkManager mManager;
    KZeqScene* mScene = mManager.CreateKZeqScene();
    KZeqNode* mMarker = nullptr;
    zeqmotiontest::MotionTempDir mDir;
};

// G moving from 0 to 90 along X and turning a quarter turn about Z: M written at 1 along X on
// every frame, its place in G, and G's motion said to be left out.
TEST_F(MotionWriterOrigin, AMovingGroupIsSaidOnceAndItsMarkerWrittenInItsSpace) {
    FileTransformValues at, to;
    to.t[0] = 90.0;
    to.r[2] = 90.0;
    MakeScene(at, to, false);
    ExpectWritten(true, mScene->GetRootNode()->GetChild(0));
}

// G keyed where it stays, away from the scene's origin and turned: nothing moves M, nothing is said.
TEST_F(MotionWriterOrigin, AStillGroupIsNotSaid) {
    FileTransformValues at;
    at.t[1] = 5.0;
    at.r[2] = 30.0;
    MakeScene(at, at, false);
    ExpectWritten(false, mScene->GetRootNode()->GetChild(0));
}

// A still node beside G: the scene's root node has two children, so no top is found, and M is
// written where the scene puts it, G's motion with it (91 along X at the last frame).
TEST_F(MotionWriterOrigin, BesideAnotherNodeTheMarkerIsWrittenWhereTheScenePutsIt) {
    FileTransformValues at, to;
    to.t[0] = 90.0;
    MakeScene(at, to, true);
    ExpectWritten(false, nullptr);
}

}  // namespace
}  // namespace zeqmotionwriters
