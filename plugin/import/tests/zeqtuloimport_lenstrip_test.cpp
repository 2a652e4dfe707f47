// A camera's keyed lens through the module both ways, the host at 24, 30 and 60 frames a second
// and the export's defaults: a host focal length (a line from 35 to 85 mm, smooth keys, a weighted
// ease, a step) exported and imported back plays the angle it played before; a file's field of
// view (a line from 60 to 20 degrees, automatic keys) imported and exported again plays as the file
// did; each at every frame and 0.37 of a frame after, within 1e-3 degrees.
#include "importtest_support.h"

#include <cmath>
#include <string>
#include <vector>

#include "content/kzeqcamera.h"
#include "fcurve/kfcurve.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"
#include "tfncamera.h"
#include "tulo.h"

using namespace zeqsdk_400;

namespace {

// The stand-in camera's film, 1.41732 inches wide, fitted horizontally: its angle of a focal length.
constexpr double kWidth = 1.41732;
double Angle(double focal) { return 2 * std::atan(kWidth * 25.4 / (2 * focal)) * 180 / M_PI; }

KTime At(double seconds) {
    KTime t;
    t.SetSecondDouble(seconds);
    return t;
}

// The field of view of the camera "cam" in the file's take "Take 001", as the SDK reads it.
bool ReadFieldOfView(const std::string& path, KFCurve& out) {
    return importtest::ReadTake(path, "cam", [&](KZeqTakeNode& take) {
        out.CopyFrom(*take.GetCameraFieldOfView());
        return out.KeyGetCount() > 0;
    });
}

// The host's time units: 24, 30 and 60 frames a second.
const int kRates[] = {TTime::kFilm, TTime::kNTSCFrame, TTime::kNTSCField};

class LensTripTest : public ImportModeTest {
protected:
    void TearDown() override {
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, TTime::kFilm);
        ImportModeTest::TearDown();
    }
    // Every frame of the host's rate from a fifth of a second before 0 to 1.4 s, and 0.37 after.
    static std::vector<double> Instants() {
        const int unit = TTime::uiUnit();
        const double rate = TTime::unitsPerSecond(unit);
        std::vector<double> seconds;
        for (int f = static_cast<int>(-0.2 * rate); f <= static_cast<int>(1.4 * rate); ++f)
            seconds.insert(seconds.end(), {TTime(double(f), unit).seconds(), TTime(f + 0.37, unit).seconds()});
        return seconds;
    }
    // The angle of the host camera's focal length at each instant.
    std::vector<double> HostAngles() {
        TStatus status;
        const TFnCamera camera(TDagPath::getAPathTo(standin::find("cam")), &status);
        const TFnAnimCurve curve(camera.findPlug("focalLength"), &status);
        EXPECT_TRUE(status) << Log();
        std::vector<double> angles;
        for (const double s : Instants()) angles.push_back(status ? Angle(curve.evaluate(TTime(s, TTime::kSeconds))) : 0);
        return angles;
    }
    bool Export(const std::string& name) {
        return Run("ZEQExportShowUI 0") && Run("ZEQExport -f \"" + mDirectory + name + ".zeq\"");
    }
    // Where two lists of angles part by more than 1e-3 degrees, with the instant.
    std::string Apart(const std::vector<double>& want, const std::vector<double>& got) {
        const std::vector<double> seconds = Instants();
        std::string apart;
        for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
            if (!(std::fabs(got[i] - want[i]) <= 1e-3))
                apart += " " + std::to_string(seconds[i]) + " s: " + std::to_string(got[i]) + " for " + std::to_string(want[i]);
        return got.size() == want.size() ? apart : "angles missing";
    }
};

struct HostLensKey {
    double mSeconds, mValue;
    int mIn, mOut;
};

TEST_F(LensTripTest, AHostFocalLengthComesBackPlayingItsAngle) {
    if (!ExporterRegistered()) return;
    using A = TFnAnimCurve;
    const struct {
        const char* mName;
        std::vector<HostLensKey> mKeys;
        bool mWeighted;
    } cases[] = {
        {"Linear", {{0, 35, A::kTangentLinear, A::kTangentLinear}, {1, 85, A::kTangentLinear, A::kTangentLinear}}, false},
        {"SmoothAndStep",
         {{0, 35, A::kTangentSmooth, A::kTangentSmooth}, {0.43, 85, A::kTangentSmooth, A::kTangentStep},
          {0.9, 50, A::kTangentFlat, A::kTangentFlat}, {1.2, 70, A::kTangentClamped, A::kTangentClamped}},
         false},
        {"Weighted", {{0, 35, A::kTangentFixed, A::kTangentFixed}, {1, 85, A::kTangentFixed, A::kTangentFixed}}, true},
    };
    for (const int unit : kRates) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.mName) + " at " + std::to_string(TTime::unitsPerSecond(unit)) + " a second");
            ASSERT_TRUE(Run("file -f -new"));
            standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, unit);
            const TObject camera = standin::createNode("transform", "cam");
            const TObject shape = standin::createNode("camera", "camShape", camera);
            TFnAnimCurve focal;
            focal.create(TFnDependencyNode(shape).findPlug("focalLength"));
            for (const HostLensKey& k : c.mKeys) focal.addKey(TTime(k.mSeconds, TTime::kSeconds), k.mValue, k.mIn, k.mOut);
            if (c.mWeighted) {
                focal.setIsWeighted(true);
                ASSERT_TRUE(standin::setKeyTangent(focal.object(), 0, false, 300.0, 0.1));
                ASSERT_TRUE(standin::setKeyTangent(focal.object(), 1, true, -100.0, 0.8));
            }
            const std::vector<double> before = HostAngles();
            ASSERT_TRUE(Export(c.mName) && Run("file -f -new") && ImportAtZero(mDirectory + c.mName + ".zeq")) << Log();
            EXPECT_EQ(Apart(before, HostAngles()), "");
        }
    }
}

TEST_F(LensTripTest, AFilesFieldOfViewComesBackAsTheFilePlaysIt) {
    if (!ExporterRegistered()) return;
    const std::string file = Write("fov", [](KZeqSdkManager& manager, KZeqScene& scene) {
        KZeqNode* node = importtest::AddNode(manager, scene.GetRootNode(), "cam", "camera");
        auto* camera = static_cast<KZeqCamera*>(node->GetNodeAttribute());
        camera->SetApertureMode(KZeqCamera::eHORIZONTAL);
        camera->SetApertureWidth(kWidth);
        camera->SetApertureHeight(0.94488);
        scene.CreateTake("Take 001");
        node->SetCurrentTakeNode("Take 001");
        KFCurve& fov = *node->GetCurrentTakeNode()->GetCameraFieldOfView();
        importtest::Key(&fov, 0, 60);
        importtest::Key(&fov, 1, 20);
        KFCurveKey key;
        key.Set(At(1.25), 45, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0, 0, KFCURVE_WEIGHTED_NONE,
                KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
        fov.KeyAdd(At(1.25), key);
    });
    KFCurve written;
    ASSERT_TRUE(ReadFieldOfView(file, written));
    for (const int unit : kRates) {
        SCOPED_TRACE(std::to_string(TTime::unitsPerSecond(unit)) + " a second");
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, unit);
        const std::string again = "fovAgain" + std::to_string(unit);
        KFCurve exported;
        ASSERT_TRUE(Run("file -f -new") && ImportAtZero(file)) << Log();
        ASSERT_TRUE(Export(again)) << Log();
        ASSERT_TRUE(ReadFieldOfView(mDirectory + again + ".zeq", exported));
        std::vector<double> want, got;
        for (const double s : Instants()) {
            want.push_back(written.Evaluate(At(s)));
            got.push_back(exported.Evaluate(At(s)));
        }
        EXPECT_EQ(Apart(want, got), "");
    }
}

}  // namespace
