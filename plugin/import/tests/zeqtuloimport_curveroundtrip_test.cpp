// Host curves exported and imported back through the module at 24 and 60 frames a second, the
// export as the command runs it by default (its constant-key reducer on): an automatic key before a
// step and a linear key (0 at 0 s smooth, 5 at 0.5 s step, 8 at 1 s linear), with and without a
// steep in-tangent on the step key, and a hold leaving on a slope of its own (0 at 0, 0.3 and 0.6 s
// linear, 9 at 0.9 s arriving with 3 a second, the key at 0.3 s reduced away), unweighted and
// weighted, play as the host first played them, within a millionth of their range; a second export
// and import keeps the keys, their kinds and what they play. So do generated curves of every tangent
// kind, the ones the export's own checks play against the host. A fading visibility shows where it
// showed.
#include "importtest_support.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/ktime.h"
#include "tulo.h"
#include "zeqtulo_random_curve.h"

using namespace zeqsdk_400;

namespace {

constexpr kLongLong kSecond = KTime::kTicksPerSecond;

struct HostKey {
    double mSeconds;
    double mValue;
    int mIn;
    int mOut;
};

// A fixed in-tangent: the key, its slope per second and its length.
struct FixedIn {
    unsigned mKey;
    double mSlope;
    double mLength;
};

const std::vector<HostKey> kStep = {{0.0, 0, TFnAnimCurve::kTangentSmooth, TFnAnimCurve::kTangentSmooth},
                                    {0.5, 5, TFnAnimCurve::kTangentStep, TFnAnimCurve::kTangentStep},
                                    {1.0, 8, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentLinear}};
const std::vector<HostKey> kHold = {{0.0, 0, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentLinear},
                                    {0.3, 0, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentLinear},
                                    {0.6, 0, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentLinear},
                                    {0.9, 9, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentLinear}};

struct RoundTripCase {
    const char* mName;
    const std::vector<HostKey>& mKeys;
    std::vector<FixedIn> mFixed;
    bool mWeighted;
    unsigned mKeysAfter;  // the host's keys after the first trip
};

// A key of a host curve at full precision: seconds, value, in and out types, lock, and the slopes
// it plays on either side (a tangent's y over its x).
struct KeyState {
    double mSeconds, mValue;
    int mIn, mOut;
    bool mLocked;
    double mInSlope, mOutSlope;
    // Alike where a trip may change nothing: the slopes aside, which come back through floats.
    bool operator==(const KeyState& o) const {
        return mSeconds == o.mSeconds && mValue == o.mValue && mIn == o.mIn && mOut == o.mOut && mLocked == o.mLocked;
    }
};

std::ostream& operator<<(std::ostream& out, const KeyState& k) {
    std::ostringstream text;
    text.precision(17);
    text << k.mSeconds << " s " << k.mValue << " " << k.mIn << "/" << k.mOut << (k.mLocked ? " locked" : "");
    return out << text.str();
}

std::vector<KeyState> KeysOf(const TFnAnimCurve& curve) {
    std::vector<KeyState> keys;
    for (unsigned i = 0; i < curve.numKeys(); ++i) {
        double inX = 0, inY = 0, outX = 0, outY = 0;
        curve.getTangent(i, inX, inY, true);
        curve.getTangent(i, outX, outY, false);
        keys.push_back({curve.unitlessInput(i), curve.value(i), curve.inTangentType(i), curve.outTangentType(i),
                        curve.tangentsLocked(i), inY / inX, outY / outX});
    }
    return keys;
}

// What a trip did not keep of the host's first keys ("" when it kept all), at full precision: each
// key at the seconds of the tick it went out on, the first at or after its own (less than a tick
// on), with the float of its value; the first and the last key there; a key that held (its out-side
// a step) holding, and no other (but the last, whose out-side plays nothing); a key whose fixed
// out-side was unlocked unlocked; a key inside the curve whose two sides shaped segments with slopes a
// thousandth apart and more, unlocked.
std::string Unkept(const std::vector<KeyState>& first, const std::vector<KeyState>& now) {
    const double tick = 1.0 / double(KTime::kTicksPerSecond);
    const int step = TFnAnimCurve::kTangentStep;
    std::ostringstream unkept;
    std::size_t matched = 0, j = 0;
    for (const KeyState& key : now) {
        while (j < first.size() && !(key.mSeconds >= first[j].mSeconds && key.mSeconds - first[j].mSeconds < tick)) ++j;
        if (j == first.size()) {
            unkept << "\n  " << key << ": no key of the first at its tick";
            break;
        }
        const KeyState& was = first[j];
        const bool inner = j > 0 && j + 1 < first.size() && first[j - 1].mOut != step && was.mOut != step;
        const bool apart = std::fabs(was.mInSlope - was.mOutSlope) > 1e-3 * std::max(std::fabs(was.mInSlope), std::fabs(was.mOutSlope));
        if (key.mValue != double(float(was.mValue))) unkept << "\n  " << key << ": the value of " << was;
        if (j + 1 < first.size() && (key.mOut == step) != (was.mOut == step))
            unkept << "\n  " << key << ": holds otherwise than " << was;
        if (key.mLocked && ((was.mOut == TFnAnimCurve::kTangentFixed && !was.mLocked) || (inner && apart && was.mLocked)))
            unkept << "\n  " << key << ": locked, was " << was;
        matched += j == 0 || j + 1 == first.size();
        ++j;
    }
    if (matched != std::min<std::size_t>(first.size(), 2)) unkept << "\n  the first or the last key gone";
    return unkept.str();
}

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
        for (const HostKey& k : c.mKeys) curve.addKey(TTime(k.mSeconds, TTime::kSeconds), k.mValue, k.mIn, k.mOut);
        if (c.mWeighted) curve.setIsWeighted(true);
        for (const FixedIn& f : c.mFixed) ASSERT_TRUE(standin::setKeyTangent(object, f.mKey, true, f.mSlope, f.mLength));
    }
    static TFnAnimCurve Curve() {
        TStatus status;
        TFnAnimCurve curve(standin::plug("X.translateX"), &status);
        EXPECT_TRUE(status);
        return curve;
    }
    // Every frame and the middle of each from half a second before the keys to half a second
    // after, and a microsecond before, at and after each key.
    std::vector<kLongLong> Ticks(const RoundTripCase& c) const {
        const kLongLong frame = std::llround(kSecond / TTime::unitsPerSecond(GetParam()));
        std::vector<kLongLong> ticks;
        for (kLongLong f = -kSecond / 2 / frame; f * frame <= kSecond * 3 / 2; ++f)
            ticks.insert(ticks.end(), {f * frame, f * frame + frame / 2});
        for (const HostKey& k : c.mKeys)
            for (const kLongLong d : {-kSecond / 1000000, kLongLong(0), kSecond / 1000000})
                ticks.push_back(std::llround(k.mSeconds * kSecond) + d);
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
    // Where the values part by more than a millionth of the range of the keys.
    static std::string Differences(const RoundTripCase& c, const std::vector<kLongLong>& ticks,
                                   const std::vector<double>& want, const std::vector<double>& got) {
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (const HostKey& k : c.mKeys) low = std::min(low, k.mValue), high = std::max(high, k.mValue);
        std::string differences;
        for (std::size_t i = 0; i < ticks.size() && i < got.size(); ++i)
            if (!(std::fabs(got[i] - want[i]) <= 1e-6 * (high - low)))
                differences += " at " + std::to_string(ticks[i]) + " ticks " + std::to_string(got[i]) + " for " +
                               std::to_string(want[i]);
        return got.size() == want.size() ? differences : "values missing";
    }
};

TEST_P(CurveRoundTripTest, PlaysAsTheHostFirstPlayedAndSettles) {
    if (!ExporterRegistered()) return;
    const FixedIn steep = {1, 40.0, 0.5 / 3}, arriving = {3, 3.0, 0.1};
    const RoundTripCase cases[] = {{"Plain", kStep, {}, false, 3},          {"SteepIn", kStep, {steep}, false, 3},
                                   {"Weighted", kStep, {}, true, 3},        {"WeightedSteepIn", kStep, {steep}, true, 3},
                                   {"Hold", kHold, {arriving}, false, 3},   {"WeightedHold", kHold, {arriving}, true, 3}};
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(Run("file -f -new"));
        Build(c);
        if (HasFatalFailure()) return;
        const std::vector<kLongLong> ticks = Ticks(c);
        const std::vector<double> first = Played(ticks);
        ASSERT_TRUE(ExportAndImport(std::string(c.mName) + "1")) << Log();
        EXPECT_EQ(Differences(c, ticks, first, Played(ticks)), "");
        const std::vector<KeyState> once = KeysOf(Curve());
        EXPECT_EQ(once.size(), c.mKeysAfter);
        ASSERT_TRUE(ExportAndImport(std::string(c.mName) + "2")) << Log();
        EXPECT_EQ(Differences(c, ticks, first, Played(ticks)), "");
        EXPECT_EQ(KeysOf(Curve()), once);
    }
}

// Keys whose fixed tangents were unlocked come back unlocked, the first and the last among them (one
// of whose sides plays nothing), and locked ones locked, through two trips: 0 at 0 s, 4 at 0.5 s and 1
// at 1 s, every side fixed, leaving and arriving with 2 a second.
TEST_P(CurveRoundTripTest, LocksOfFixedTangentsComeBackAsTheyWere) {
    if (!ExporterRegistered()) return;
    const std::vector<HostKey> keys = {{0.0, 0, TFnAnimCurve::kTangentFixed, TFnAnimCurve::kTangentFixed},
                                       {0.5, 4, TFnAnimCurve::kTangentFixed, TFnAnimCurve::kTangentFixed},
                                       {1.0, 1, TFnAnimCurve::kTangentFixed, TFnAnimCurve::kTangentFixed}};
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        ASSERT_TRUE(Run("file -f -new"));
        const RoundTripCase c = {"Fixed", keys, {{0, 2.0, 0.1}, {1, 2.0, 0.1}, {2, 2.0, 0.1}}, false, 3};
        Build(c);
        if (HasFatalFailure()) return;
        TFnAnimCurve host = Curve();
        for (unsigned k = 0; k < 3; ++k) {
            ASSERT_TRUE(standin::setKeyTangent(host.object(), k, false, 2.0, 0.1));
            host.setTangentsLocked(k, locked);
        }
        const std::vector<kLongLong> ticks = Ticks(c);
        const std::vector<double> first = Played(ticks);
        for (const char* trip : {"1", "2"}) {
            ASSERT_TRUE(ExportAndImport(std::string(locked ? "Locked" : "Unlocked") + trip)) << Log();
            EXPECT_EQ(Differences(c, ticks, first, Played(ticks)), "") << "trip " << trip;
            const std::vector<KeyState> now = KeysOf(Curve());
            ASSERT_EQ(now.size(), 3u);
            for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(now[k].mLocked, locked) << "trip " << trip << ", key " << k;
        }
    }
}

// A key value or slope beyond a float's range is said by the export and written as the largest float
// of its sign, which the import keeps (an infinity it would leave out): 0 at 0 s leaving with 1e40 a
// second (arriving at the next along the line, 2e39 a second), 1e39 at 0.5 s and -1e39 at 1 s come
// back as 0, 3.40282e+38 and -3.40282e+38, the first key leaving as steeply as a float holds.
TEST_P(CurveRoundTripTest, ValuesAndSlopesBeyondAFloatComeBackAsTheLargestFloat) {
    if (!ExporterRegistered()) return;
    const std::vector<HostKey> keys = {{0.0, 0, TFnAnimCurve::kTangentFixed, TFnAnimCurve::kTangentFixed},
                                       {0.5, 1e39, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentLinear},
                                       {1.0, -1e39, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentLinear}};
    Build({"Beyond", keys, {}, false, 3});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(standin::setKeyTangent(Curve().object(), 0, false, 1e40, 0.1));
    ASSERT_TRUE(ExportAndImport("Beyond")) << Log();
    EXPECT_EQ(importtest::Warnings("X_translateX: 2 key values beyond what a Zeq key holds").size(), 1u) << Log();
    EXPECT_EQ(importtest::Warnings("X_translateX: 2 slopes beyond what a Zeq key holds").size(), 1u) << Log();
    const std::vector<KeyState> now = KeysOf(Curve());
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0].mValue, 0.0);
    EXPECT_EQ(now[1].mValue, double(FLT_MAX));
    EXPECT_EQ(now[2].mValue, -double(FLT_MAX));
    double x = 0, y = 0;
    Curve().getTangent(0, x, y, false);
    EXPECT_NEAR(y / x * TTime(1.0, TTime::kSeconds).as(TTime::uiUnit()), FLT_MAX, 1e-5 * FLT_MAX);
}

// 895,662.083 s on (frame 21,495,890 at 24 a second, 53,739,725 at 60, whose tick reads as other
// seconds), a "next" key as the import makes one of a Zeq "next" key on the tick before a frame: a
// hold of 0, then 5 ten nanoseconds before the frame, the step to 8 on it, and 8 half a second on.
// The frame plays 8, the frame before it 0, in the host, after an export and an import, and after a
// second trip (not the key's own 5, which the first import would otherwise bring in).
TEST_P(CurveRoundTripTest, AStepOntoAFarFramePlaysThereAfterTrips) {
    if (!ExporterRegistered()) return;
    const double perSecond = TTime::unitsPerSecond(GetParam());
    const double frame = std::nearbyint(895662.0833333334 * perSecond);
    const double at = TTime(frame, GetParam()).seconds();
    ASSERT_EQ(at, 895662.0833333334);
    ASSERT_NE(double(std::llround(frame) * std::llround(kSecond / perSecond)) / double(kSecond), at)
        << "a frame whose tick reads as other seconds";
    const std::vector<HostKey> keys = {{at - 0.5, 0, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentStep},
                                       {at - 1e-8, 5, TFnAnimCurve::kTangentStep, TFnAnimCurve::kTangentStep},
                                       {at, 8, TFnAnimCurve::kTangentStep, TFnAnimCurve::kTangentStep},
                                       {at + 0.5, 8, TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentLinear}};
    Build({"NextBeforeAFarFrame", keys, {}, false, 4});
    if (HasFatalFailure()) return;
    const auto frames = [&] {
        std::vector<double> played;
        for (const double f : {frame - 1, frame, frame + 1}) played.push_back(Curve().evaluate(TTime(f, GetParam())));
        return played;
    };
    ASSERT_EQ(frames(), (std::vector<double>{0, 8, 8}));
    for (const char* trip : {"1", "2"}) {
        ASSERT_TRUE(ExportAndImport(std::string("NextBeforeAFarFrame") + trip)) << Log();
        EXPECT_EQ(frames(), (std::vector<double>{0, 8, 8})) << "trip " << trip;
        EXPECT_EQ(Curve().numKeys(), 4u) << "trip " << trip;
    }
}

// Weighted smooth keys with handles of their own length, exported and imported back: 0 at 0 s, 0 at
// 0.5 s leaving on a handle of slope -3e7 a second and 5.5e-8 s (1.65 down, far shorter than a Zeq
// weight holds), 1 at 1 s; and 0 at 0 s, 1 at 1 s, 0 at 2 s, the middle key arriving at the slope the
// host gives it (0) on a handle 0.99 s long. The host plays each as it first did, at frames, between
// frames and about the keys: the first within a ten-thousandth of its range (not 419 times it), the
// second within the weights' step.
TEST_P(CurveRoundTripTest, WeightedHandlesOfTheirOwnLengthPlayAsTheHostAfterATrip) {
    if (!ExporterRegistered()) return;
    const int smooth = TFnAnimCurve::kTangentSmooth;
    const std::vector<HostKey> shortKeys = {{0, 0, smooth, smooth}, {0.5, 0, smooth, smooth}, {1, 1, smooth, smooth}};
    const std::vector<HostKey> longKeys = {{0, 0, smooth, smooth}, {1, 1, smooth, smooth}, {2, 0, smooth, smooth}};
    const struct {
        const char* mName;
        const std::vector<HostKey>& mKeys;
        unsigned mKey;
        bool mIn;
        double mSlope, mLength, mOff;
    } cases[] = {{"Short", shortKeys, 1, false, -3e7, 5.5e-8, 2e-4}, {"Long", longKeys, 1, true, 0, 0.99, 1e-5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(Run("file -f -new"));
        Build({c.mName, c.mKeys, {}, true, 3});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(standin::setKeyTangent(Curve().object(), c.mKey, c.mIn, c.mSlope, c.mLength));
        const kLongLong frame = std::llround(kSecond / TTime::unitsPerSecond(GetParam()));
        std::vector<kLongLong> ticks;
        for (kLongLong f = -1; f * frame <= kSecond * 2 + frame; ++f)
            ticks.insert(ticks.end(), {f * frame, f * frame + frame / 3, f * frame + frame * 3 / 4});
        for (const HostKey& k : c.mKeys)
            for (const kLongLong d : {kLongLong(-1), kLongLong(0), kLongLong(1)})
                ticks.push_back(std::llround(k.mSeconds * kSecond) + d);
        const std::vector<double> first = Played(ticks);
        ASSERT_TRUE(ExportAndImport(std::string("OwnLength") + c.mName)) << Log();
        const std::vector<double> now = Played(ticks);
        const auto range = std::minmax_element(first.begin(), first.end());
        double worst = 0;
        for (std::size_t i = 0; i < ticks.size(); ++i) worst = std::max(worst, std::fabs(now[i] - first[i]));
        EXPECT_LE(worst / (*range.second - *range.first), c.mOff);

    }
}

// A visibility that fades, keyed 1 at 0 s, 0 at 0.5 s and 1 at 1 s with linear, smooth and slow
// keys, is shown after a trip where the host showed it before, by the host's own reading of the plug
// at every frame and 0.37 of a frame after: everywhere but at 0.5 s (a curve the import stepped at
// its keys would hide it from 0.5 s to 1 s).
TEST_P(CurveRoundTripTest, AFadingVisibilityShowsWhereItShowedAfterATrip) {
    if (!ExporterRegistered()) return;
    const double rate = TTime::unitsPerSecond(GetParam());
    const auto shown = [&] {
        std::string frames;
        TPlug plug = standin::plug("X.visibility");
        for (int f = static_cast<int>(-0.25 * rate); f <= static_cast<int>(1.25 * rate); ++f)
            for (const double at : {double(f), f + 0.37}) {
                TAnimControl::setCurrentTime(TTime(at, GetParam()));
                bool visible = false;
                plug.getValue(visible);
                frames += visible ? '1' : '0';
            }
        return frames;
    };
    for (const int kind : {TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentSmooth, TFnAnimCurve::kTangentSlow}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(Run("file -f -new"));
        ASSERT_FALSE(standin::createNode("transform", "X").isNull());
        TFnAnimCurve curve;
        curve.create(standin::plug("X.visibility"));
        const std::pair<double, double> keys[] = {{0.0, 1.0}, {0.5, 0.0}, {1.0, 1.0}};
        for (const auto& [seconds, value] : keys) curve.addKey(TTime(seconds, TTime::kSeconds), value, kind, kind);
        const std::string before = shown();
        ASSERT_EQ(before.find('0'), before.rfind('0')) << "hidden at one frame only: " << before;
        ASSERT_TRUE(ExportAndImport("Fade" + std::to_string(kind))) << Log();
        EXPECT_EQ(shown(), before);
    }
}

// ---- Keys a few nanoseconds beside far frames, which the host holds apart (more than 1e-9 s) and
// the export writes on ticks of their own: the import holds them apart again.

// A host key beside a frame: seconds from the frame's, value, in and out types, and for a fixed side
// its slope (its length a third of the segment).
struct BesideKey {
    double mOffset;
    double mValue;
    int mIn, mOut;
    double mSlope = 0;
};

class FarKeysRoundTripTest : public CurveRoundTripTest {
protected:
    double FrameSeconds(kLongLong frame) const { return TTime(double(frame), GetParam()).seconds(); }
    // The keys beside each frame, on X's translation X, each at the seconds the host holds nearest its
    // own (far along the host's seconds step by more than a nanosecond: the next it holds apart from
    // the keys nearer the frame, away from it); their fixed sides as given.
    void Build(const std::vector<std::pair<kLongLong, std::vector<BesideKey>>>& groups) {
        ASSERT_FALSE(standin::createNode("transform", "X").isNull());
        TFnAnimCurve curve;
        TStatus status;
        const TObject object = curve.create(standin::plug("X.translateX"), nullptr, &status);
        ASSERT_TRUE(status);
        std::vector<std::pair<double, BesideKey>> fixed;
        for (const auto& [frame, given] : groups) {
            const double at = FrameSeconds(frame);
            // Nearest the frame first, so that a key moved goes away from it, never across it.
            std::vector<BesideKey> keys = given;
            std::stable_sort(keys.begin(), keys.end(), [](const BesideKey& a, const BesideKey& b) {
                return std::fabs(a.mOffset) < std::fabs(b.mOffset);
            });
            for (const BesideKey& k : keys) {
                double seconds = at + k.mOffset;
                const double away = k.mOffset < 0 ? -HUGE_VAL : HUGE_VAL;
                for (int tries = 0; tries < 8; ++tries, seconds = std::nextafter(seconds, away)) {
                    TStatus added;
                    curve.addKey(TTime(seconds, TTime::kSeconds), k.mValue, k.mIn, k.mOut, nullptr, &added);
                    if (added) break;
                }
                if (k.mIn == TFnAnimCurve::kTangentFixed || k.mOut == TFnAnimCurve::kTangentFixed)
                    fixed.push_back({seconds, k});
            }
        }
        for (unsigned i = 0; i < curve.numKeys(); ++i)
            for (const auto& [seconds, k] : fixed) {
                if (curve.unitlessInput(i) != seconds) continue;
                for (const bool in : {true, false})
                    if ((in ? k.mIn : k.mOut) == TFnAnimCurve::kTangentFixed)
                        standin::setKeyTangent(object, i, in, k.mSlope, 0.1);
            }
    }
    // What X's translation X plays at every frame from half a second before each frame to half a
    // second after, and 0.37 of a frame after each.
    std::vector<double> PlayedAbout(const std::vector<kLongLong>& frames) const {
        const TFnAnimCurve curve = Curve();
        const kLongLong half = std::llround(TTime::unitsPerSecond(GetParam()) / 2);
        std::vector<double> played;
        for (const kLongLong frame : frames)
            for (kLongLong f = frame - half; f <= frame + half; ++f) {
                played.push_back(curve.evaluate(TTime(double(f), GetParam())));
                played.push_back(curve.evaluate(TTime(double(f) + 0.37, GetParam())));
            }
        return played;
    }
    // Where a trip plays otherwise than the host first did by more than a millionth of the range of the
    // values first played (the first five: "index: got for want").
    static std::string Off(const std::vector<double>& want, const std::vector<double>& got) {
        if (got.size() != want.size()) return "values missing";
        const auto range = std::minmax_element(want.begin(), want.end());
        const double tolerance = 1e-6 * std::max(*range.second - *range.first, 1.0);
        std::string off;
        int count = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            if (!(std::fabs(got[i] - want[i]) <= tolerance) && ++count <= 5)
                off += " " + std::to_string(i) + ": " + std::to_string(got[i]) + " for " + std::to_string(want[i]);
        return count > 5 ? off + " and " + std::to_string(count - 5) + " more" : off;
    }
    // The keys a trip changed, in full (the first five).
    static std::string Changed(const std::vector<KeyState>& was, const std::vector<KeyState>& now) {
        if (was.size() != now.size()) return "keys missing";
        std::ostringstream changed;
        int count = 0;
        for (std::size_t k = 0; k < was.size(); ++k)
            if (!(was[k] == now[k]) && ++count <= 5) changed << "\n  " << was[k] << " became " << now[k];
        return changed.str();
    }
    // The trip: every key comes back and the frames about each play as the host first played them.
    void ExpectTheTripKeepsThem(const std::vector<kLongLong>& frames, const std::string& name) {
        const unsigned keys = Curve().numKeys();
        const std::vector<double> first = PlayedAbout(frames);
        ASSERT_TRUE(ExportAndImport(name)) << Log();
        EXPECT_EQ(Curve().numKeys(), keys);
        EXPECT_EQ(Off(first, PlayedAbout(frames)), "");
        EXPECT_EQ(importtest::Warnings("X_translateX").size(), 0u) << Log();
    }
};

// Random frames far along (100,000 s to 199,000,000 s either side of 0, none a whole second's), each
// with keys 1 to 3 ns beside it in one of four arrangements (one before and one on the frame, two
// after it, two before it, one on it and one after), between keys half a second away; each key of
// random value and random in and out types (step, linear, smooth, clamped, flat, fixed): after each of
// two trips every key is back, nothing is said, and every frame and 0.37 of a frame after each plays
// as the host first played it; the keys the first trip gives, the second keeps. (In other draws, about
// one group in 18,000 changes once more on the second trip: an automatic key before a key held up to
// a jump, whose arriving slope the key's parameter cannot hold in a float, goes out broken; it plays
// the same. Not a key either side: a frame inside a segment of a few nanoseconds plays what
// sub-nanosecond places give, which a tick's seconds, rounded twice, move by a last bit.)
TEST_P(FarKeysRoundTripTest, KeysNanosecondsBesideRandomFarFramesComeBack) {
    if (!ExporterRegistered()) return;
    const kLongLong perSecond = std::llround(TTime::unitsPerSecond(GetParam()));
    std::mt19937 random(173u + unsigned(perSecond));
    std::uniform_real_distribution<double> exponent(5.0, std::log10(1.99e8)), nanoseconds(1e-9, 3e-9), value(-10, 10);
    std::uniform_int_distribution<int> coin(0, 1), arrangement(0, 3), kind(0, 5);
    const int kinds[] = {TFnAnimCurve::kTangentStep,    TFnAnimCurve::kTangentLinear, TFnAnimCurve::kTangentSmooth,
                         TFnAnimCurve::kTangentClamped, TFnAnimCurve::kTangentFlat,   TFnAnimCurve::kTangentFixed};
    std::vector<kLongLong> frames;
    for (int n = 0; n < 300; ++n) {
        kLongLong frame = std::llround(std::pow(10.0, exponent(random)) * double(perSecond)) * (coin(random) ? 1 : -1);
        if (frame % perSecond == 0) ++frame;
        frames.push_back(frame);
    }
    std::sort(frames.begin(), frames.end());
    const auto close = [&](kLongLong a, kLongLong b) { return b - a < 2 * perSecond; };
    frames.erase(std::unique(frames.begin(), frames.end(), close), frames.end());
    std::vector<std::pair<kLongLong, std::vector<BesideKey>>> groups;
    for (const kLongLong frame : frames) {
        const double d = nanoseconds(random), e = d + nanoseconds(random);
        const std::vector<double> arrangements[] = {{-d, 0}, {d, e}, {-e, -d}, {0, d}};
        std::vector<BesideKey> keys;
        const std::vector<double>& beside = arrangements[arrangement(random)];
        for (const double offset : {-0.5, beside[0], beside[1], 0.5})
            keys.push_back({offset, value(random), kinds[kind(random)], kinds[kind(random)], 3 * value(random)});
        groups.push_back({frame, keys});
    }
    Build(groups);
    if (HasFatalFailure()) return;
    EXPECT_GT(Curve().numKeys(), 3 * groups.size()) << "the host holds most of the keys beside the frames";
    ExpectTheTripKeepsThem(frames, "FarKeys");
    const std::vector<KeyState> once = KeysOf(Curve());
    ExpectTheTripKeepsThem(frames, "FarKeysAgain");
    EXPECT_EQ(Changed(once, KeysOf(Curve())), "") << "a second trip changed the keys";
}

class FarKeysExampleTest : public FarKeysRoundTripTest {};

// Keys before a 24 fps frame far along: 0 held half a second before frame -174,147,531, smooth keys 5
// 2.8 ns before it and 8 on it, then 9 half a second on: the frame plays 8 after a trip. Smooth keys 5
// and 7 about 1 and 3 ns after frame 186,021,245 between 0 and 8 half a second away: the next frame
// plays 7.2234 after a trip, as the host first did (not the 5.54 of a curve from 5 that a key left
// out leaves).
TEST_P(FarKeysExampleTest, KeysNanosecondsFromFarFramesPlayAsTheHostAfterATrip) {
    if (!ExporterRegistered()) return;
    const int step = TFnAnimCurve::kTangentStep, line = TFnAnimCurve::kTangentLinear;
    const int smooth = TFnAnimCurve::kTangentSmooth;
    const std::pair<kLongLong, std::vector<BesideKey>> before = {
        -174147531,
        {{-0.5, 0, step, step}, {-2.8e-9, 5, smooth, smooth}, {0, 8, smooth, smooth}, {0.5, 9, line, line}}};
    const std::pair<kLongLong, std::vector<BesideKey>> after = {
        186021245, {{-0.5, 0, line, line}, {1e-9, 5, smooth, smooth}, {3e-9, 7, smooth, smooth}, {0.5, 8, line, line}}};
    for (const auto& curve : {before, after}) {
        SCOPED_TRACE(curve.first);
        ASSERT_TRUE(Run("file -f -new"));
        Build({curve});
        if (HasFatalFailure()) return;
        ASSERT_EQ(Curve().numKeys(), 4u);
        ExpectTheTripKeepsThem({curve.first}, "Example" + std::to_string(curve.first));
    }
    EXPECT_NEAR(Curve().evaluate(TTime(186021246.0, TTime::kFilm)), 7.2234, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Rates, FarKeysRoundTripTest,
                         ::testing::Values(TTime::kFilm, TTime::kNTSCFrame, TTime::kNTSCField),
                         importtest::RateName);
INSTANTIATE_TEST_SUITE_P(Rates, FarKeysExampleTest, ::testing::Values(TTime::kFilm),
                         importtest::RateName);

INSTANTIATE_TEST_SUITE_P(Rates, CurveRoundTripTest, ::testing::Values(TTime::kFilm, TTime::kNTSCField),
                         importtest::RateName);

// Generated curves: the ticks about them, how far a trip takes them from what the host first played,
// and their keys in full for a failure to show.
class GeneratedCurveRoundTripTest : public CurveRoundTripTest {
protected:
    int PerSecond() const { return GetParam() == TTime::kFilm ? 24 : 60; }
    // Every frame and half frame from a frame before the first key to one after the last, and a tick
    // and a microsecond before and after each key's tick.
    std::vector<kLongLong> Ticks(const TFnAnimCurve& host) const {
        const kLongLong frame = std::llround(kSecond / TTime::unitsPerSecond(GetParam()));
        const unsigned n = host.numKeys();
        std::vector<kLongLong> ticks;
        const kLongLong first = std::floor(host.unitlessInput(0) * PerSecond()) - 1;
        const kLongLong last = std::ceil(host.unitlessInput(n - 1) * PerSecond()) + 1;
        for (kLongLong f = first; f <= last; ++f) ticks.insert(ticks.end(), {f * frame, f * frame + frame / 2});
        for (unsigned k = 0; k < n; ++k)
            for (const kLongLong d : {-kSecond / 1000000, kLongLong(-1), kLongLong(0), kLongLong(1), kSecond / 1000000})
                ticks.push_back(std::llround(host.unitlessInput(k) * kSecond) + d);
        return ticks;
    }
    // The largest difference beyond the rounding of the first values to floats (two of their last
    // bits: the file holds values in floats), as a part of the range first played (a hundredth at
    // least), as the export's checks measure it.
    static double WorstOff(const std::vector<double>& want, const std::vector<double>& got) {
        if (got.size() != want.size()) return HUGE_VAL;
        const auto range = std::minmax_element(want.begin(), want.end());
        double worst = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            worst = std::max(worst, std::fabs(got[i] - want[i]) - std::ldexp(std::fabs(want[i]), -22));
        return worst / std::max(*range.second - *range.first, 1e-2);
    }
    // Seconds, value, kinds, lock and both tangents of each key, in full.
    static std::string Keys(const TFnAnimCurve& curve) {
        std::ostringstream out;
        out.precision(17);
        out << (curve.isWeighted() ? "weighted" : "unweighted");
        for (unsigned k = 0; k < curve.numKeys(); ++k) {
            double inX = 0, inY = 0, outX = 0, outY = 0;
            curve.getTangent(k, inX, inY, true);
            curve.getTangent(k, outX, outY, false);
            out << "\n  " << curve.unitlessInput(k) << " s " << curve.value(k) << " " << curve.inTangentType(k) << "/"
                << curve.outTangentType(k) << (curve.tangentsLocked(k) ? " locked" : "") << " in (" << inX << ", "
                << inY << ") out (" << outX << ", " << outY << ")";
        }
        return out.str();
    }
};

// Generated curves of every tangent kind (slow and fast among them), weighted and not, with keys off
// frames, steps and held values, exported and imported back three times, play as the host first
// played them at frames, between frames and about the keys: unweighted within a millionth of their
// range, weighted within what the file's steps of weights and its evaluation in floats give (2e-4, as
// for the export alone). Every trip keeps what it must of the host's first keys (Unkept), and after
// the first the keys, their kinds and locks settle, at full precision, weighted or not. (A weighted
// curve whose keys all come back automatic may come back unweighted: a Zeq automatic key without
// slopes of its own holds no weights. It plays the same.)
TEST_P(GeneratedCurveRoundTripTest, GeneratedCurvesPlayAsTheHostFirstPlayedAndSettle) {
    if (!ExporterRegistered()) return;
    std::mt19937 random(157u + static_cast<unsigned>(PerSecond()));
    bool shown = false;
    for (int n = 0; n < 80; ++n) {
        const bool weighted = n % 2 == 1;
        SCOPED_TRACE("curve " + std::to_string(n) + (weighted ? ", weighted" : ""));
        ASSERT_TRUE(Run("file -f -new"));
        ASSERT_FALSE(standin::createNode("transform", "X").isNull());
        const TFnAnimCurve host = ZeqTuloRandomCurve(random, weighted, PerSecond(), standin::plug("X.translateX"));
        const std::string keys = Keys(host);
        const std::vector<KeyState> firstKeys = KeysOf(host);
        const std::vector<kLongLong> ticks = Ticks(host);
        const std::vector<double> first = Played(ticks);
        std::vector<KeyState> settled;
        for (const char* trip : {"a", "b", "c"}) {
            ASSERT_TRUE(ExportAndImport("Generated" + std::to_string(n) + trip)) << Log();
            const double off = WorstOff(first, Played(ticks));
            const std::vector<KeyState> now = KeysOf(Curve());
            const std::string unkept = Unkept(firstKeys, now);
            const bool same = settled.empty() || now == settled;
            EXPECT_LE(off, weighted ? 2e-4 : 1e-6) << "trip " << trip;
            EXPECT_EQ(unkept, "") << "trip " << trip;
            EXPECT_TRUE(same) << "trip " << trip << ": the keys changed";
            if (!shown && (!(off <= (weighted ? 2e-4 : 1e-6)) || !same || !unkept.empty()))
                shown = true, ADD_FAILURE() << "the first failing curve:\n" << keys << "\nafter trip " << trip << ":\n"
                                            << Keys(Curve());
            settled = now;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, GeneratedCurveRoundTripTest, ::testing::Values(TTime::kFilm, TTime::kNTSCField),
                         importtest::RateName);

}  // namespace
