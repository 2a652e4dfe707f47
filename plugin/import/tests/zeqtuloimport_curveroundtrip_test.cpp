// Host curves exported and imported back through the module at 24 and 60 frames a second: an
// automatic key before a step and a linear key (0 at 0 s smooth, 5 at 0.5 s step, 8 at 1 s
// linear), with and without a steep in-tangent on the step key, unweighted and weighted, play as the
// host first played them, within a millionth of their range; a second export and import keeps the
// keys, their kinds and what they play.
#include "importtest_support.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/ktime.h"
#include "tulo.h"

using namespace zeqsdk_400;

namespace {

constexpr kLongLong kSecond = KTime::kTicksPerSecond;

struct RoundTripCase {
    const char* mName;
    bool mSteepIn;   // the step key arrives at 40 a second, a fixed in-tangent
    bool mWeighted;
};

// The keys of a host curve: time, value, in and out types, locks.
struct HostKeys {
    std::vector<std::string> mKeys;
    explicit HostKeys(const TFnAnimCurve& curve) {
        for (unsigned i = 0; i < curve.numKeys(); ++i)
            mKeys.push_back(std::to_string(curve.time(i).as(TTime::kSeconds)) + " " + std::to_string(curve.value(i)) +
                            " " + std::to_string(curve.inTangentType(i)) + "/" + std::to_string(curve.outTangentType(i)) +
                            (curve.tangentsLocked(i) ? " locked" : ""));
    }
};

class CurveRoundTripTest : public ImportModeTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ImportModeTest::SetUp();
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, GetParam());
    }
    // The case's curve on X's translation X.
    void Build(const RoundTripCase& c) {
        TObject node = standin::createNode("transform", "X");
        ASSERT_FALSE(node.isNull());
        TFnAnimCurve curve;
        TStatus status;
        const TObject object = curve.create(standin::plug("X.translateX"), nullptr, &status);
        ASSERT_TRUE(status);
        curve.addKey(TTime(0.0, TTime::kSeconds), 0, TFnAnimCurve::kTangentSmooth, TFnAnimCurve::kTangentSmooth);
        curve.addKey(TTime(0.5, TTime::kSeconds), 5, TFnAnimCurve::kTangentStep, TFnAnimCurve::kTangentStep);
        curve.addKey(TTime(1.0, TTime::kSeconds), 8, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentLinear);
        if (c.mWeighted) curve.setIsWeighted(true);
        if (c.mSteepIn) {
            ASSERT_TRUE(standin::setKeyTangent(object, 1, true, 40.0, 0.5 / 3));
        }
    }
    static TFnAnimCurve Curve() {
        TStatus status;
        TFnAnimCurve curve(standin::plug("X.translateX"), &status);
        EXPECT_TRUE(status);
        return curve;
    }
    // Every frame and the middle of each from half a second before the keys to half a second
    // after, and a microsecond before, at and after each key.
    std::vector<kLongLong> Ticks() const {
        const kLongLong frame = std::llround(kSecond / TTime::unitsPerSecond(GetParam()));
        std::vector<kLongLong> ticks;
        for (kLongLong f = -kSecond / 2 / frame; f * frame <= kSecond * 3 / 2; ++f)
            ticks.insert(ticks.end(), {f * frame, f * frame + frame / 2});
        for (const kLongLong key : {kLongLong(0), kSecond / 2, kSecond})
            for (const kLongLong d : {-kSecond / 1000000, kLongLong(0), kSecond / 1000000}) ticks.push_back(key + d);
        return ticks;
    }
    std::vector<double> Played(const std::vector<kLongLong>& ticks) const {
        const TFnAnimCurve curve = Curve();
        std::vector<double> values;
        for (const kLongLong t : ticks) values.push_back(curve.evaluate(TTime(double(t) / double(kSecond), TTime::kSeconds)));
        return values;
    }
    // Exports the scene and imports the file into a new scene.
    bool ExportAndImport(const std::string& name) {
        const std::string file = mDirectory + name + ".zeq";
        return Run("ZEQExportShowUI 0") && Run("ZEQExport -f \"" + file + "\"") && Run("file -f -new") &&
               ImportAtZero(file);
    }
    // Where the values part by more than a millionth of the range (8) of the keys.
    static std::string Differences(const std::vector<kLongLong>& ticks, const std::vector<double>& want,
                                   const std::vector<double>& got) {
        std::string differences;
        for (std::size_t i = 0; i < ticks.size() && i < got.size(); ++i)
            if (!(std::fabs(got[i] - want[i]) <= 8e-6))
                differences += " at " + std::to_string(ticks[i]) + " ticks " + std::to_string(got[i]) + " for " +
                               std::to_string(want[i]);
        return got.size() == want.size() ? differences : "values missing";
    }
};

TEST_P(CurveRoundTripTest, PlaysAsTheHostFirstPlayedAndSettles) {
    std::string registered;
    Run("exists ZEQExport", &registered);
    if (registered != "1") GTEST_SKIP() << "a build without the exporter";
    const RoundTripCase cases[] = {
        {"Plain", false, false}, {"SteepIn", true, false}, {"Weighted", false, true}, {"WeightedSteepIn", true, true}};
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(Run("file -f -new"));
        Build(c);
        if (HasFatalFailure()) return;
        const std::vector<kLongLong> ticks = Ticks();
        const std::vector<double> first = Played(ticks);
        ASSERT_TRUE(ExportAndImport(std::string(c.mName) + "1")) << Log();
        EXPECT_EQ(Differences(ticks, first, Played(ticks)), "");
        const HostKeys once(Curve());
        ASSERT_TRUE(ExportAndImport(std::string(c.mName) + "2")) << Log();
        EXPECT_EQ(Differences(ticks, first, Played(ticks)), "");
        EXPECT_EQ(HostKeys(Curve()).mKeys, once.mKeys);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, CurveRoundTripTest, ::testing::Values(TTime::kFilm, TTime::kNTSCField),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == TTime::kFilm ? "Film24" : "Field60");
                         });

}  // namespace
