// Weighted host curves exported as users export them, written to a Zeq file and read back, and played
// at 24, 30 and 60 frames a second against the host: a handle far shorter than a Zeq weight holds, a
// side at the slope the host's automatic kinds give but a length of its own, and random curves with
// handles of every length from 1e-9 to 10 times their segment; every weight warning true, and no
// other. What the file plays is evaluated here, exactly, apart from the SDK's own evaluation.
#include "zeqtulo_test_support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fcurve/kfcurve.h"
#include "fileio/kchainedfile.h"
#include "fileio/kzeq.h"
#include "plugin/export/zeqtulocurveconversion.h"
#include "tfnanimcurve.h"

using namespace zeqsdk_400;

namespace {

constexpr double kTicksPerSecond = static_cast<double>(KTime::kTicksPerSecond);
constexpr int kFixed = TFnAnimCurve::kTangentFixed;

// The curve as a Zeq file holds it: written to a binary file in memory and read back.
std::unique_ptr<KFCurve> ThroughAFile(KFCurve& curve) {
    KChainedMemoryFile written;
    KZeq writer;
    EXPECT_TRUE(writer.ProjectCreateStream(written, true, false));
    curve.ZeqStore(&writer, false, false);
    EXPECT_TRUE(writer.ProjectClose()) << writer.GetLastErrorString();
    KChainedMemoryFile bytes(written.GetData(), written.GetDataSize());
    KZeq reader;
    EXPECT_TRUE(reader.ProjectOpenStream(bytes, true, true)) << reader.GetLastErrorString();
    auto read = std::make_unique<KFCurve>();
    read->ZeqRetrieve(&reader, false, false);
    return read;
}

double Bezier(double p0, double p1, double p2, double p3, double u) {
    const double w = 1 - u;
    return w * w * w * p0 + 3 * w * w * u * p1 + 3 * w * u * u * p2 + u * u * u * p3;
}

// What a Zeq curve's keys play at a tick, exactly (in doubles, a weighted segment's parameter found by
// bisection): a held or linear segment as its key says; a cubic one a Bezier whose handles leave its
// keys with their slopes, a third of the segment long or, where its first key is weighted, as long as
// the weights say. Constant before the first key and after the last.
double Exact(KFCurve& curve, long long tick) {
    const int n = curve.KeyGetCount();
    if (tick <= curve.KeyGetPtr(0)->GetTime().Get()) return curve.KeyGetPtr(0)->GetValue();
    if (tick >= curve.KeyGetPtr(n - 1)->GetTime().Get()) return curve.KeyGetPtr(n - 1)->GetValue();
    int i = 0;
    while (curve.KeyGetPtr(i + 1)->GetTime().Get() <= tick) ++i;
    const KFCurveKey& a = *curve.KeyGetPtr(i);
    const KFCurveKey& b = *curve.KeyGetPtr(i + 1);
    const double t0 = static_cast<double>(a.GetTime().Get()), t1 = static_cast<double>(b.GetTime().Get());
    const double s = (static_cast<double>(tick) - t0) / (t1 - t0), v0 = a.GetValue(), v1 = b.GetValue();
    if (a.GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT)
        return a.GetConstantMode() == KFCURVE_CONSTANT_NEXT ? v1 : v0;
    if (a.GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR) return v0 + s * (v1 - v0);
    const bool weighted = a.GetTangeantWeightMode() != KFCURVE_WEIGHTED_NONE;
    const double w0 = weighted ? curve.KeyGetRightTangeantWeight(i) : 1.0 / 3;
    const double w1 = weighted ? curve.KeyGetLeftTangeantWeight(i + 1) : 1.0 / 3;
    const double dt = (t1 - t0) / kTicksPerSecond;
    double low = 0, high = 1;
    for (int k = 0; k < 100; ++k) {
        const double u = (low + high) / 2;
        (Bezier(0, w0, 1 - w1, 1, u) < s ? low : high) = u;
    }
    return Bezier(v0, v0 + curve.KeyGetRightDerivative(i) * w0 * dt, v1 - curve.KeyGetLeftDerivative(i + 1) * w1 * dt,
                  v1, (low + high) / 2);
}

// A host key's side: its slope a second and its length in seconds.
struct Side {
    double mSlope;
    double mLength;
};
Side SideOf(const TFnAnimCurve& host, unsigned key, bool in) {
    const double perSecond = TTime(1.0, TTime::kSeconds).as(TTime::uiUnit());
    double x = 0, y = 0;
    host.getTangent(key, x, y, in);
    return {y / x * perSecond, x / 3 / perSecond};
}

// Calls visit(j, in, side, span) for each of the host's fixed sides on the segments the file plays
// cubic (the file's keys one for one with the host's): segment j, in-side of key j + 1 or out-side of
// key j, and the segment's span in seconds.
template <class Visit>
void ForEachFixedCubicSide(const TFnAnimCurve& host, KFCurve& file, const Visit& visit) {
    for (int j = 0; j + 1 < file.KeyGetCount(); ++j) {
        if (file.KeyGetPtr(j)->GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) continue;
        const double span = host.unitlessInput(j + 1) - host.unitlessInput(j);
        for (const bool in : {false, true}) {
            const unsigned k = in ? j + 1 : j;
            if ((in ? host.inTangentType(k) : host.outTangentType(k)) != kFixed) continue;
            visit(j, in, SideOf(host, k, in), span);
        }
    }
}

// What the export says of a weighted curve's handles, counted from the host's curve and the file:
// the host's fixed sides on cubic segments whose length lies beyond 0.0001 to 0.99 of their segment;
// those whose slope the file holds and those whose slope it changed, each in a line of its own.
std::vector<std::string> WeightsSaid(const TFnAnimCurve& host, KFCurve& file) {
    long long kept = 0, changed = 0;
    ForEachFixedCubicSide(host, file, [&](int j, bool in, const Side& side, double span) {
        if (side.mLength / span >= 1e-4 && side.mLength / span <= 0.99) return;
        const float written = in ? file.KeyGetLeftDerivative(j + 1) : file.KeyGetRightDerivative(j);
        ++(written == static_cast<float>(side.mSlope) ? kept : changed);
    });
    const std::string what = " of a length that no Zeq weight holds (0.0001 to 0.99 of its segment) made the nearest "
                             "it holds";
    const auto line = [&](long long count, const std::string& end) {
        return std::string(host.name().asChar()) + ": " + std::to_string(count) +
               (count == 1 ? " weighted tangent" : " weighted tangents") + what + end;
    };
    std::vector<std::string> said;
    if (kept > 0) said.push_back(line(kept, "."));
    if (changed > 0) said.push_back(line(changed, ", the slope changed to suit that length."));
    return said;
}

struct Rate {
    const char* mName;
    int mUnit;
    int mPerSecond;
};
void PrintTo(const Rate& rate, std::ostream* out) { *out << rate.mName; }

class WeightedCurveTest : public HostTest, public ::testing::WithParamInterface<Rate> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, GetParam().mUnit);
    }
    // A weighted curve of smooth keys (seconds, value).
    static TFnAnimCurve Curve(const std::vector<std::pair<double, double>>& keys) {
        TFnAnimCurve curve;
        curve.create(TFnDependencyNode(standin::createNode("transform")).findPlug("translateX"));
        for (const auto& k : keys)
            curve.addKey(TTime(k.first, TTime::kSeconds), k.second, TFnAnimCurve::kTangentSmooth,
                         TFnAnimCurve::kTangentSmooth);
        curve.setIsWeighted(true);
        return curve;
    }
    // Exports the host curve (the constant key reducer on, unless said) into mFile, through a file;
    // the export's warnings.
    std::vector<std::string> Export(const TFnAnimCurve& host, bool reduce = true) {
        ZeqTuloCurveOptions options;
        options.mApplyConstantKeyReducer = reduce;
        standin::clearTranscript();
        KFCurve curve;
        ZeqTuloSetFCurve(host, curve, 1.0, options);
        mFile = ThroughAFile(curve);
        std::vector<std::string> said;
        for (const std::string& line : standin::transcript())
            if (line.rfind("// Warning: ZEQExport: ", 0) == 0) said.push_back(line.substr(23));
        return said;
    }
    // The ticks a curve is played at: every frame from one before the first key to one after the
    // last, a random tick between each frame and the next, and the tick of each key and the ticks on
    // either side of it.
    std::vector<long long> Ticks(const TFnAnimCurve& host, std::mt19937& random) const {
        const int rate = GetParam().mPerSecond;
        const long long frame = KTime::kTicksPerSecond / rate;
        const unsigned n = host.numKeys();
        const long long first = static_cast<long long>(std::floor(host.unitlessInput(0) * rate)) - 1;
        const long long last = static_cast<long long>(std::ceil(host.unitlessInput(n - 1) * rate)) + 1;
        std::uniform_int_distribution<long long> within(1, frame - 1);
        std::vector<long long> ticks;
        for (long long f = first; f <= last; ++f) ticks.insert(ticks.end(), {f * frame, f * frame + within(random)});
        for (unsigned k = 0; k < n; ++k) {
            const long long t = std::llround(host.unitlessInput(k) * kTicksPerSecond);
            ticks.insert(ticks.end(), {t - 1, t, t + 1});
        }
        return ticks;
    }
    // The range the host plays at those ticks (a hundredth at least), and the largest difference
    // between the file and the host there beyond the rounding of the host's value to a float (the
    // file holds values in floats), as a part of it.
    double Range(const TFnAnimCurve& host, const std::vector<long long>& ticks) const {
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (const long long t : ticks) low = std::min(low, Host(host, t)), high = std::max(high, Host(host, t));
        return std::max(high - low, 1e-2);
    }
    double WorstOff(const TFnAnimCurve& host, const std::vector<long long>& ticks) const {
        double worst = 0;
        for (const long long t : ticks) {
            const double want = Host(host, t);
            worst = std::max(worst, std::fabs(Exact(*mFile, t) - want) - std::ldexp(std::fabs(want), -22));
        }
        return worst / Range(host, ticks);
    }
    static double Host(const TFnAnimCurve& host, long long tick) {
        return host.evaluate(TTime(static_cast<double>(tick) / kTicksPerSecond, TTime::kSeconds));
    }

    std::unique_ptr<KFCurve> mFile;
};

// How far from the host a curve with a handle longer than 0.99 of its segment plays, the closest curve
// whose handles a file holds (docs/limits.md: 6.7% at worst over the sets measured there).
constexpr double kLongHandlesOff = 0.07;

const std::string kClipped = "1 weighted tangent of a length that no Zeq weight holds (0.0001 to 0.99 of its segment) "
                             "made the nearest it holds";

// Weighted smooth keys 0 at 0 s, 0 at 0.5 s leaving on a fixed handle of slope -3e7 a second and
// 5.5e-8 s (1.65 down), 1 at 1 s. The file's shortest weight, 5e-5 s of the half second, is 900 times
// the handle: kept at its slope it would rise 1500 and play 419 times the range off the host. The
// file plays the host within 2e-4 of the range (1.3e-4 at worst, at 60 a second), and the export says
// the length and the slope it changed. A key locked with one slope of 2000 a second on both sides,
// leaving on a handle of 5e-8 s, goes out broken: the file holds another slope on that side.
TEST_P(WeightedCurveTest, AHandleShorterThanAZeqWeightPlaysAsTheHost) {
    std::mt19937 random(1);
    TFnAnimCurve host = Curve({{0, 0}, {0.5, 0}, {1, 1}});
    ASSERT_TRUE(standin::setKeyTangent(host.object(), 1, false, -3e7, 5.5e-8));
    const std::vector<std::string> said = Export(host);
    const std::vector<long long> ticks = Ticks(host, random);
    EXPECT_LE(WorstOff(host, ticks), 2e-4);
    EXPECT_LE(WorstOff(host, ticks) * Range(host, ticks), 1.65) << "within the handle's height";
    const std::string changed = ": " + kClipped + ", the slope changed to suit that length.";
    EXPECT_EQ(said, std::vector<std::string>{std::string(host.name().asChar()) + changed});

    TFnAnimCurve locked = Curve({{0, 0}, {0.5, 0}, {1, 1}});
    ASSERT_TRUE(standin::setKeyTangent(locked.object(), 1, true, 2000, 0.1));
    ASSERT_TRUE(standin::setKeyTangent(locked.object(), 1, false, 2000, 5e-8));
    locked.setTangentsLocked(1, true);
    EXPECT_EQ(Export(locked), std::vector<std::string>{std::string(locked.name().asChar()) + changed});
    EXPECT_LE(WorstOff(locked, Ticks(locked, random)), 2e-4);
    EXPECT_EQ(mFile->KeyGetPtr(1)->GetTangeantMode(), unsigned(KFCURVE_TANGEANT_USER_BREAK));
}

// Weighted smooth keys 0 at 0 s, 1 at 1 s and 0 at 2 s whose middle key arrives at the slope the host
// gives it (0) on a handle 0.99 s long; a last key likewise (arriving at -1 a second). A file's
// automatic key holds no weights: each goes out a key holding its length, and plays the host within
// the weights' step, nothing said. Where the handle is longer than its segment (1.5 s) it goes out
// the longest a weight holds, said so, with the slope that plays closest at that length (0.54% of the
// range off, where keeping the slope would play 1.04% off).
TEST_P(WeightedCurveTest, ASideAtTheAutomaticSlopeKeepsItsLength) {
    std::mt19937 random(2);
    const struct {
        unsigned mKey;
        double mSlope, mLength, mOff;
        const char* mSaid;
    } cases[] = {{1, 0, 0.99, 1e-5, nullptr},
                 {2, -1, 0.99, 1e-5, nullptr},
                 {1, 0, 1.5, 0.0055, ", the slope changed to suit that length."}};
    for (const auto& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.mKey) + ", " + std::to_string(c.mLength) + " s");
        TFnAnimCurve host = Curve({{0, 0}, {1, 1}, {2, 0}});
        ASSERT_TRUE(standin::setKeyTangent(host.object(), c.mKey, true, c.mSlope, c.mLength));
        const std::vector<std::string> said = Export(host);
        EXPECT_LE(WorstOff(host, Ticks(host, random)), c.mOff);
        ASSERT_EQ(mFile->KeyGetCount(), 3);
        EXPECT_TRUE(mFile->KeyIsLeftTangeantWeighted(static_cast<int>(c.mKey)));
        EXPECT_NEAR(mFile->KeyGetLeftTangeantWeight(static_cast<int>(c.mKey)), 0.99, 1e-4);
        const std::string clipped = std::string(host.name().asChar()) + ": " + kClipped + (c.mSaid ? c.mSaid : "");
        EXPECT_EQ(said, c.mSaid ? std::vector<std::string>{clipped} : std::vector<std::string>{});
    }
}

// Weighted smooth keys 0 at 0 s and 1 at 1 s, the first leaving on a handle dragged to the far key (a
// whole second), the second arriving on one 0.99 s long, both flat or both at 10 a second: kept at
// their slopes, 0.99 long, they played 18% and 33% of the range off (12% and 21.6% at 0.5 s). The curve whose
// long handle is 0.99 long that plays closest, the other handle's length chosen with it: within 2.7%
// and 4.9% at 2,000 instants across the segment, the long side said with its slope changed. Then
// 100 such eases, the long handle 0.99 to 1.5 of the segment, the other of any length (both long one
// time in three), slopes within 10 a second (the same on both sides or not): within kLongHandlesOff.
TEST_P(WeightedCurveTest, AHandleDraggedToTheFarKeyPlaysTheClosestCurveAFileHolds) {
    std::vector<long long> across;
    for (int k = 1; k < 2000; ++k) across.push_back(std::llround(kTicksPerSecond * (k / 2000.0)));
    const std::string changed = ": " + kClipped + ", the slope changed to suit that length.";
    const auto ease = [&](double slopeOut, double out, double slopeIn, double in) {
        TFnAnimCurve host = Curve({{0, 0}, {1, 1}});
        EXPECT_TRUE(standin::setKeyTangent(host.object(), 0, false, slopeOut, out));
        EXPECT_TRUE(standin::setKeyTangent(host.object(), 1, true, slopeIn, in));
        return host;
    };
    for (const auto& c : {std::pair<double, double>{0, 0.027}, {10, 0.049}}) {
        SCOPED_TRACE("slopes " + std::to_string(c.first));
        const TFnAnimCurve host = ease(c.first, 1.0, c.first, 0.99);
        EXPECT_EQ(Export(host), std::vector<std::string>{std::string(host.name().asChar()) + changed});
        EXPECT_LE(WorstOff(host, across), c.second);
    }
    std::mt19937 random(1796u + static_cast<unsigned>(GetParam().mPerSecond));
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 0; n < 100; ++n) {
        const double slope = unit(random) * 20 - 10, other = n % 2 ? slope : unit(random) * 20 - 10;
        const double out = 0.99 + 0.5 * unit(random), in = n % 3 ? unit(random) : 0.99 + 0.5 * unit(random);
        SCOPED_TRACE("ease " + std::to_string(n));
        const TFnAnimCurve host = ease(slope, out, other, in);
        const std::vector<std::string> said = Export(host);
        EXPECT_EQ(said, WeightsSaid(host, *mFile));
        EXPECT_LE(WorstOff(host, across), kLongHandlesOff);
    }
}

// A random weighted curve at the rate: 2 to 6 keys, on frames or off them, a third holding the value
// before, each side of any kind, two in three keys locked. A third of the sides that shape a segment
// are fixed at the slope the host gave them (the automatic kinds' among them), a third at a random
// slope or a steep one (up to 1e7 a second), one a locked key shares between its sides half the time;
// each with a length of 1e-9 to 10 times its segment, two in three within what a Zeq weight holds
// (0.0001 to 0.99 of it). atTheirSlope counts the sides fixed at the slope of an automatic kind.
TFnAnimCurve RandomCurve(std::mt19937& random, int rate, int& atTheirSlope) {
    std::uniform_int_distribution<int> count(2, 6), kind(0, 8), coin(0, 2);
    std::uniform_real_distribution<double> value(-10, 10), gap(0.02, 0.7), steep(2, 7);
    std::uniform_real_distribution<double> decades(-9, 1), held(-4, std::log10(0.99));
    std::vector<std::pair<double, double>> keys;
    double t = std::floor(value(random)) / rate;
    for (int n = count(random), k = 0; k < n; ++k) {
        keys.emplace_back(t, !keys.empty() && coin(random) == 0 ? keys.back().second : value(random));
        t += coin(random) == 0 ? std::ceil(gap(random) * rate) / rate : gap(random);
    }
    TFnAnimCurve host;
    host.create(TFnDependencyNode(standin::createNode("transform")).findPlug("translateX"));
    for (const auto& k : keys) host.addKey(TTime(k.first, TTime::kSeconds), k.second, kind(random), kind(random));
    host.setIsWeighted(true);
    for (unsigned k = 0; k < keys.size(); ++k) {
        const bool locked = coin(random) != 0, shared = locked && coin(random) != 0;
        host.setTangentsLocked(k, locked);
        const double sign = coin(random) == 0 ? -1 : 1;
        const double own = coin(random) == 0 ? sign * std::pow(10, steep(random)) : 3 * value(random);
        for (const bool in : {true, false}) {
            const int choice = coin(random);
            if (choice == 2 || (in ? k == 0 : k + 1 == keys.size())) continue;
            const int type = in ? host.inTangentType(k) : host.outTangentType(k);
            atTheirSlope += choice == 0 && (type == 0 || type == 4 || type == 8);
            const double other = coin(random) == 0 ? sign * std::pow(10, steep(random)) : 3 * value(random);
            const double slope = choice == 0 ? SideOf(host, k, in).mSlope : shared ? own : other;
            const double span = std::fabs(keys[in ? k - 1 : k + 1].first - keys[k].first);
            const double decade = coin(random) == 0 ? decades(random) : held(random);
            standin::setKeyTangent(host.object(), k, in, slope, span * std::pow(10, decade));
        }
    }
    return host;
}

// What the host's fixed handles on the segments the file plays cubic (the file's keys one for one with
// the host's) ask of the file: the largest height of those shorter than a weight holds, whether any is
// longer, and whether any is steep: rising 200 times the curve's range over its segment, half a step
// of weight (1/19998 of it) moves it a hundredth of the range.
struct Handles {
    double mShortHeight = 0;
    bool mLong = false;
    bool mSteep = false;
};
Handles HandlesOf(const TFnAnimCurve& host, KFCurve& file, double range) {
    Handles handles;
    ForEachFixedCubicSide(host, file, [&](int, bool, const Side& side, double span) {
        handles.mLong = handles.mLong || side.mLength / span > 0.99;
        handles.mSteep = handles.mSteep || std::fabs(side.mSlope) * span > 200 * range;
        if (side.mLength / span < 1e-4)
            handles.mShortHeight = std::max(handles.mShortHeight, std::fabs(side.mLength * side.mSlope));
    });
    return handles;
}

// Random weighted curves (RandomCurve), 1,000 a rate, exported without and with the constant key
// reducer: every warning the export gives is one of weights, true (WeightsSaid counts them from the
// host and the file), and the same with the reducer. A curve of which nothing is said plays the host
// within 4.5e-4 of its range (the file's steps of weights; beside a steep handle 2e-3, where 48,000
// random curves played 1.5e-3 at worst); one whose handles said are all shorter than a weight holds,
// within their height (or that); one holding a handle longer than 0.99 of its segment, within
// kLongHandlesOff; with the reducer as without.
TEST_P(WeightedCurveTest, RandomHandlesOfEveryLengthPlayAsTheHostOrAreSaid) {
    std::mt19937 random(174u + static_cast<unsigned>(GetParam().mPerSecond));
    int atTheirSlope = 0, saidCurves = 0;
    for (int c = 0; c < 1000; ++c) {
        const TFnAnimCurve host = RandomCurve(random, GetParam().mPerSecond, atTheirSlope);
        SCOPED_TRACE("curve " + std::to_string(c));
        const std::vector<long long> ticks = Ticks(host, random);
        const std::vector<std::string> said = Export(host, false);
        ASSERT_EQ(mFile->KeyGetCount(), static_cast<int>(host.numKeys()));
        EXPECT_EQ(said, WeightsSaid(host, *mFile));
        const double off = WorstOff(host, ticks), range = Range(host, ticks);
        const Handles handles = HandlesOf(host, *mFile, range);
        const double bound = handles.mSteep ? 2e-3 : 4.5e-4;
        if (!handles.mLong) {
            EXPECT_LE(off, std::max(bound, handles.mShortHeight / range)) << (handles.mSteep ? "steep" : "");
        } else {
            EXPECT_LE(off, kLongHandlesOff) << "a handle longer than 0.99 of its segment";
        }
        saidCurves += !said.empty();
        EXPECT_EQ(Export(host), said) << "with the reducer";
        EXPECT_LE(WorstOff(host, ticks), std::max(off, 4.5e-4)) << "with the reducer";
    }
    EXPECT_GT(atTheirSlope, 200) << "sides at an automatic kind's slope, with lengths of their own";
    EXPECT_GT(saidCurves, 100);
    EXPECT_LT(saidCurves, 900);
}

INSTANTIATE_TEST_SUITE_P(Rates, WeightedCurveTest,
                         ::testing::Values(Rate{"Film24", TTime::kFilm, 24}, Rate{"Ntsc30", TTime::kNTSCFrame, 30},
                                           Rate{"Field60", TTime::kNTSCField, 60}),
                         [](const ::testing::TestParamInfo<Rate>& info) { return std::string(info.param.mName); });

}  // namespace
