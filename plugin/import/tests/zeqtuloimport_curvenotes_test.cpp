// What an import says of the file's curves that the host cannot play as the file does: curves with
// TCB keys come in sampled, and curves that repeat, mirror or keep their slope past their keys come
// in holding their end values; each said once an import, in the log and as a host warning, with its
// true count of curves. A curve that loses nothing is not named.
#include "importtest_support.h"

#include <string>
#include <vector>

#include "fcurve/kfcurve.h"
#include "plugin/import/zeqtuloimport.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"
#include "tulo.h"

using namespace zeqsdk_400;
using namespace importtest;

namespace {

const std::string kSampledTwo = "2 curves with TCB keys came in sampled at 30 a second.";
const std::string kSampledFour = "4 curves with TCB keys came in sampled at 30 a second.";
const std::string kCloseThree =
    "3 curves with TCB keys have keys closer together than a sample period (1/30 s), near which the samples do "
    "not follow the file.";
const std::string kSampledOne = "1 curve with TCB keys came in sampled at 30 a second.";
const std::string kHeldThree =
    "3 curves hold their end values past their keys, where the file repeats, mirrors or extends them.";
const std::string kHeldOne =
    "1 curve holds its end values past its keys, where the file repeats, mirrors or extends it.";

// The scaling curve (axis 0 to 2) of a new null under the root, in the take "Take 001".
KFCurve* Scaling(KZeqSdkManager& manager, KZeqScene& scene, const char* name, int axis) {
    KZeqNode* node = scene.GetRootNode()->FindChild(name, false);
    if (!node) {
        node = AddNode(manager, scene.GetRootNode(), name);
        scene.CreateTake("Take 001");
        node->CreateTakeNode("Take 001");
        node->SetCurrentTakeNode("Take 001");
    }
    KZeqTakeNode* take = node->GetCurrentTakeNode();
    return axis == 0 ? take->GetScaleX() : axis == 1 ? take->GetScaleY() : take->GetScaleZ();
}

KTime Seconds(double seconds) {
    KTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// Linear keys 0 at 0 s and 10 at 1 s, with a TCB key of 4 at 0.5 s where asked.
void Keys(KFCurve* curve, bool tcb = false) {
    Key(curve, 0, 0);
    if (tcb) {
        KFCurveKey key;
        key.SetTCB(Seconds(0.5), 4.0f, 0.1f, 0.0f, 0.0f);
        curve->KeyAdd(Seconds(0.5), key);
    }
    Key(curve, 1, 10);
}

void Extrapolate(KFCurve* curve, bool after, int mode, unsigned cycles) {
    if (after) {
        curve->SetPostExtrapolation(mode);
        curve->SetPostExtrapolationCount(cycles);
    } else {
        curve->SetPreExtrapolation(mode);
        curve->SetPreExtrapolationCount(cycles);
    }
}

// How many lines of the log are the line.
int LogLines(const std::string& log, const std::string& line) {
    int count = 0;
    const std::string whole = "\t" + line + "\n";
    for (std::size_t at = log.find(whole); at != std::string::npos; at = log.find(whole, at + 1)) ++count;
    return count;
}

using CurveNotesTest = ImportDriverTest;

// Two TCB curves and three that play past their keys (one of them a TCB curve too) are said once each
// with their counts; the same driver's import of one of each after it says "1 curve" of each, once.
TEST_F(CurveNotesTest, EachLossIsSaidOnceAnImportWithItsCountOfCurves) {
    const std::string path = Write("notes", [](KZeqSdkManager& manager, KZeqScene& scene) {
        Keys(Scaling(manager, scene, "A", 0), true);
        KFCurve* repeated = Scaling(manager, scene, "A", 1);
        Keys(repeated, true);
        Extrapolate(repeated, true, KFCURVE_EXTRAPOLATION_REPETITION, 0xFFFFFFFFu);
        KFCurve* mirrored = Scaling(manager, scene, "B", 0);
        Keys(mirrored);
        Extrapolate(mirrored, false, KFCURVE_EXTRAPOLATION_MIRROR, 1);
        KFCurve* sloped = Scaling(manager, scene, "B", 1);
        Keys(sloped);
        Extrapolate(sloped, true, KFCURVE_EXTRAPOLATION_KEEP_SLOPE, 2);
        Keys(Scaling(manager, scene, "C", 2));
    });
    // One driver for both imports, as the import command may keep one.
    ZeqTuloImport driver;
    driver.OpenProject(TString(path.c_str()));
    driver.SetTakeName("Take 001");
    ASSERT_TRUE(driver.Import()) << Log();
    // The host holds the mirrored curve's first value before it, where the file plays 5 at -0.5 s.
    EXPECT_EQ(TFnAnimCurve(standin::plug("B.scaleX")).evaluate(TTime(-0.5, TTime::kSeconds)), 0.0);
    EXPECT_EQ(Warnings("came in sampled"), std::vector<std::string>{"// Warning: " + kSampledTwo});
    EXPECT_EQ(Warnings("past their keys"), std::vector<std::string>{"// Warning: " + kHeldThree});
    EXPECT_EQ(LogLines(Log(), kSampledTwo), 1) << Log();
    EXPECT_EQ(LogLines(Log(), kHeldThree), 1) << Log();

    const std::string one = Write("one", [](KZeqSdkManager& manager, KZeqScene& scene) {
        KFCurve* curve = Scaling(manager, scene, "D", 0);
        Keys(curve, true);
        Extrapolate(curve, false, KFCURVE_EXTRAPOLATION_REPETITION, 1);
    });
    driver.OpenProject(TString(one.c_str()));
    ASSERT_TRUE(driver.Import()) << Log();
    EXPECT_EQ(Warnings("came in sampled"),
              std::vector<std::string>({"// Warning: " + kSampledTwo, "// Warning: " + kSampledOne}));
    EXPECT_EQ(Warnings("past its keys"), std::vector<std::string>{"// Warning: " + kHeldOne});
}

// TCB curves with keys closer together than a sample period are counted apart: a TCB key a tick after
// a line's, a line's key 20 ms before a TCB key, a TCB key a tick after a held key (a sample of its own,
// whose slope the tick makes steep: 0 held at 0 s, 1 a tick on, 2 at 1 s). Not a TCB curve whose close
// keys are samples of their own and not TCB keys (a hold a tick long, its two keys 0.5 s from the TCB
// key).
TEST_F(CurveNotesTest, TcbCurvesWithKeysCloserThanASampleAreCounted) {
    const std::string path = Write("close", [](KZeqSdkManager& manager, KZeqScene& scene) {
        const auto tcb = [](KFCurve* curve, KTime at, float value) {
            KFCurveKey key;
            key.SetTCB(at, value, 0.1f, 0.0f, 0.0f);
            curve->KeyAdd(at, key);
        };
        KFCurve* tick = Scaling(manager, scene, "A", 0);
        Key(tick, 0, 0), Key(tick, 0.5, 3), Key(tick, 1, 10);
        tcb(tick, KTime(Seconds(0.5).Get() + 1), 4.0f);
        KFCurve* near = Scaling(manager, scene, "A", 1);
        Key(near, 0, 0), Key(near, 0.48, 3), Key(near, 1, 10);
        tcb(near, Seconds(0.5), 4.0f);
        KFCurve* held = Scaling(manager, scene, "A", 2);
        Key(held, 1, 10);
        tcb(held, Seconds(0), 4.0f);
        for (const KTime at : {Seconds(0.5), KTime(Seconds(0.5).Get() + 1)}) {
            KFCurveKey key;
            key.Set(at, 2.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD, 0, 0, KFCURVE_WEIGHTED_NONE,
                    KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
            held->KeyAdd(at, key);
        }
        KFCurve* afterHold = Scaling(manager, scene, "B", 0);
        KFCurveKey hold;
        hold.Set(KTime(0), 0.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD, 0, 0, KFCURVE_WEIGHTED_NONE,
                 KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
        afterHold->KeyAdd(KTime(0), hold);
        tcb(afterHold, KTime(1), 1.0f);
        tcb(afterHold, Seconds(1), 2.0f);
    });
    ASSERT_TRUE(Import(path, "Take 001")) << Log();
    EXPECT_EQ(Warnings("TCB keys"),
              std::vector<std::string>({"// Warning: " + kSampledFour, "// Warning: " + kCloseThree}));
    EXPECT_EQ(LogLines(Log(), kCloseThree), 1) << Log();
}

// Curves whose play past their keys the host's hold loses nothing of: constant extrapolation, no
// cycles, a curve that never changes, a slope of 0 kept, one key.
TEST_F(CurveNotesTest, ACurveThatLosesNothingImportsWithNoWarning) {
    const std::string path = Write("nothing", [](KZeqSdkManager& manager, KZeqScene& scene) {
        Keys(Scaling(manager, scene, "A", 0));
        KFCurve* noCycles = Scaling(manager, scene, "A", 1);
        Keys(noCycles);
        Extrapolate(noCycles, true, KFCURVE_EXTRAPOLATION_REPETITION, 0);
        KFCurve* flat = Scaling(manager, scene, "A", 2);
        Key(flat, 0, 3), Key(flat, 1, 3);
        Extrapolate(flat, false, KFCURVE_EXTRAPOLATION_MIRROR, 5);
        KFCurve* level = Scaling(manager, scene, "B", 0);
        Key(level, 0, 0), Key(level, 1, 10), Key(level, 2, 10);
        Extrapolate(level, true, KFCURVE_EXTRAPOLATION_KEEP_SLOPE, 0xFFFFFFFFu);
        // One key, leaving and arriving with a slope of 5 a second: the file holds past it too.
        KFCurve* single = Scaling(manager, scene, "B", 1);
        KFCurveKey key;
        key.Set(Seconds(0.5), 2.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 5.0f, 5.0f,
                KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
        single->KeyAdd(Seconds(0.5), key);
        Extrapolate(single, false, KFCURVE_EXTRAPOLATION_KEEP_SLOPE, 3);
    });
    ASSERT_TRUE(Import(path, "Take 001")) << Log();
    EXPECT_EQ(HostAttr("B.scaleY"), "2");
    EXPECT_EQ(Warnings(""), std::vector<std::string>{});
    EXPECT_EQ(Log().find(" curve"), std::string::npos) << Log();
}

}  // namespace
