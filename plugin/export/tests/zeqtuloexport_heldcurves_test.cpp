// Held values through the export as users run it (the constant-key reducer on, its default): the
// keys inside a hold go, and the key ending the hold keeps the slope it leaves with, so the export
// plays what the host plays.
#include "zeqtuloexport_anim_support.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tunits.h"

using namespace zeqsdk_400;

namespace {

struct Rate {
    const char* mName;
    int mUnit;
};

class HeldCurveExportTest : public ExportAnimTest, public ::testing::WithParamInterface<Rate> {
protected:
    void SetUp() override {
        ExportAnimTest::SetUp();
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, GetParam().mUnit);
    }
};

// 0 at 0, 0.3 and 0.6 s linear, 9 at 0.9 s arriving with 3 a second: the host leaves the key at
// 0.6 s with 30 a second and plays 5.5125 at 0.75 s. The export drops the key at 0.3 s and plays
// the host within a millionth of the range on every frame, between frames and at each key.
TEST_P(HeldCurveExportTest, TheKeyEndingAHoldLeavesWithTheHostsSlope) {
    TObject t = Transform("t");
    TFnAnimCurve host;
    const TObject object = host.create(TFnDependencyNode(t).findPlug("translateX"));
    const double seconds[] = {0.0, 0.3, 0.6, 0.9}, values[] = {0, 0, 0, 9};
    for (int k = 0; k < 4; ++k)
        host.addKey(TTime(seconds[k], TTime::kSeconds), values[k], TFnAnimCurve::kTangentLinear,
                    TFnAnimCurve::kTangentLinear);
    ASSERT_TRUE(standin::setKeyTangent(object, 3, true, 3.0, 0.1));
    ASSERT_NEAR(host.evaluate(TTime(0.75, TTime::kSeconds)), 5.5125, 1e-9);
    ZeqTuloNode* node = Node(t);
    ASSERT_TRUE(mExport->ExportTransform(*mExport->mRootNode));
    ASSERT_NE(node->GetCurrentTakeNode(), nullptr);
    KFCurve& exported = *node->GetCurrentTakeNode()->GetTranslationX();
    EXPECT_EQ(exported.KeyGetCount(), 3) << "the reducer ran";

    const kLongLong second = KTime::kTicksPerSecond;
    const kLongLong frame = std::llround(double(second) / TTime::unitsPerSecond(GetParam().mUnit));
    std::vector<kLongLong> ticks;
    for (kLongLong f = 0; f * frame <= second; ++f) ticks.insert(ticks.end(), {f * frame, f * frame + frame / 2});
    for (const double key : seconds) ticks.push_back(std::llround(key * double(second)));
    for (const kLongLong tick : ticks) {
        const double want = host.evaluate(TTime(double(tick) / double(second), TTime::kSeconds));
        EXPECT_NEAR(exported.Evaluate(KTime(tick)), want, 9e-6) << "at " << tick << " ticks";
    }
}

const Rate kRates[] = {{"Film24", TTime::kFilm}, {"Ntsc30", TTime::kNTSCFrame}, {"Field60", TTime::kNTSCField}};

INSTANTIATE_TEST_SUITE_P(Rates, HeldCurveExportTest, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<Rate>& info) { return std::string(info.param.mName); });

}  // namespace
