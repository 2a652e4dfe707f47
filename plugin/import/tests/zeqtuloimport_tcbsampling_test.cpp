// Curves with TCB keys, which come in sampled: stretches the file holds play held at every frame and
// between frames and step where the file steps; random curves (TCB keys on the sampling grid, off it,
// close together, TCB keys among keys of every other kind, and keys closer than a sample period) play
// the file within the shares of their range docs/limits.md gives.
#include "zeqtuloimport_animation_test_support.h"

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "plugin/zeqtulocurverules.h"

using namespace zeqsdk_400;

namespace {

class TcbSamplingTest : public ImportAnimationTest {
protected:
    void SetUp() override {
        ImportAnimationTest::SetUp();
        mTransform.setObject(HostPath("transform", "box"));
        mHost.create(mTransform.findPlug("scaleX"));
    }
    // The curve's keys onto the host curve, under the watchdog.
    void Transfer(KFCurve& curve) {
        TStatus attached;
        const auto transfer = [&] { return mImport->SetTuloCurve(mHost, curve, 1.0, 1.0, &attached); };
        ASSERT_TRUE(Watched("a TCB curve's transfer", transfer));
    }
    double Host(double seconds) { return mHost.evaluate(TTime(seconds, TTime::kSeconds)); }

    TFnAnimCurve mHost;
    TFnTransform mTransform;
};

enum Kind { kTcb, kHold, kNext, kLine, kAuto, kUser, kBreak };

// A key of the kind at seconds plus ticks: TCB parameters (tension, continuity, bias) or user slopes
// (out, then the next key's in) as given.
void AddKind(KFCurve& curve, double seconds, kLongLong ticks, float value, Kind kind, float a = 0, float b = 0,
             float c = 0) {
    const KTime time(Seconds(seconds).Get() + ticks);
    KFCurveKey key;
    if (kind == kTcb) {
        key.SetTCB(time, value, a, b, c);
    } else {
        const bool held = kind == kHold || kind == kNext;
        const unsigned interpolation = held ? KFCURVE_INTERPOLATION_CONSTANT
                                       : kind == kLine ? KFCURVE_INTERPOLATION_LINEAR
                                                       : KFCURVE_INTERPOLATION_CUBIC;
        const unsigned mode = kind == kNext    ? KFCURVE_CONSTANT_NEXT
                              : held           ? KFCURVE_CONSTANT_STANDARD
                              : kind == kUser  ? KFCURVE_TANGEANT_USER
                              : kind == kBreak ? KFCURVE_TANGEANT_USER_BREAK
                                               : KFCURVE_TANGEANT_AUTO;
        key.Set(time, value, interpolation, mode, a, kind == kUser ? a : b, KFCURVE_WEIGHTED_NONE,
                KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
    }
    curve.KeyAdd(time, key);
}

// ---- Holds.

struct HoldCase {
    const char* mName;
    std::vector<std::pair<double, kLongLong>> mTimes;  // seconds plus ticks
    std::vector<Kind> mKinds;
    std::vector<float> mValues;
};

// The file holds after a constant key (its own value, or from just after it the next key's), before
// the first key and from the last on.
bool FileHolds(KFCurve& curve, kLongLong t) {
    const int n = curve.KeyGetCount();
    if (t < curve.KeyGetPtr(0)->GetTime().Get() || t >= curve.KeyGetPtr(n - 1)->GetTime().Get()) return true;
    int i = 0;
    while (curve.KeyGetPtr(i + 1)->GetTime().Get() <= t) ++i;
    return curve.KeyGetPtr(i)->GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT;
}

// Where the file holds, the host plays its value exactly at every frame of 24, 30 and 60 a second from
// a second before the first key to a second after the last, and at random instants between them;
// at each key's instant it plays the key's value.
TEST_F(TcbSamplingTest, HeldStretchesPlayHeldAtEveryFrameAndStepWhereTheFileSteps) {
    const HoldCase cases[] = {
        // A held stretch that a ramp over its last sample period played 2.497 at 60 fps frame 59.
        {"OnTheGrid", {{0, 0}, {0.5, 0}, {1, 0}, {1.5, 0}}, {kTcb, kHold, kTcb, kTcb}, {0, 5, 0, 5}},
        {"OffTheGrid", {{0.013, 0}, {0.51, 0}, {0.99, 0}, {1.5, 7}}, {kTcb, kHold, kTcb, kTcb}, {0, 5, 0, 5}},
        {"Next", {{0, 0}, {0.5, 0}, {1, 0}, {1.5, 0}}, {kTcb, kNext, kTcb, kTcb}, {0, 5, 2, 5}},
        // The next value from the frame a tick after the key.
        {"NextATickBeforeAFrame", {{0, 0}, {0.5, -1}, {1, 0}, {1.4, 0}}, {kTcb, kNext, kTcb, kTcb}, {1, 4, 8, 6}},
        {"HoldsInARowAndLast",
         {{-0.2, 0}, {0.3, 0}, {0.61, 0}, {0.7, 0}, {1.25, 0}},
         {kTcb, kHold, kHold, kTcb, kHold},
         {3, -1, 2, 0, 4}},
        // A hold a tick long and one beside a grid point (10 ticks after 1/3 s).
        {"ATickLong", {{0, 0}, {0.4, 0}, {0.4, 1}, {1, 0}}, {kTcb, kHold, kTcb, kTcb}, {0, 5, -5, 1}},
        {"BesideAGridPoint", {{0, 0}, {1.0 / 3, 10}, {0.8, 0}, {1.2, 0}}, {kTcb, kHold, kTcb, kTcb}, {0, 5, -5, 1}},
        // 500 ticks before the 24 fps frame at 0.125 s (off the grid) taking the next value, a key 200
        // ticks after it: the frame plays the next value 8, not the 4 held up to the key.
        {"NextNanosecondsBeforeAKeyAcrossAFrame",
         {{0, 0}, {0.125, -500}, {0.125, 200}, {1.4, 0}},
         {kTcb, kNext, kTcb, kTcb},
         {1, 4, 8, 6}},
    };
    std::mt19937 random(173);
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.mName);
        KFCurve file;
        for (std::size_t k = 0; k < c.mKinds.size(); ++k)
            AddKind(file, c.mTimes[k].first, c.mTimes[k].second, c.mValues[k], c.mKinds[k], 0.2f, -0.1f, 0.3f);
        Transfer(file);
        const int n = file.KeyGetCount();
        const double first = file.KeyGetPtr(0)->GetTime().GetSecondDouble() - 1;
        const double last = file.KeyGetPtr(n - 1)->GetTime().GetSecondDouble() + 1;
        int held = 0;
        std::vector<double> instants;
        for (const int rate : {24, 30, 60})
            for (double f = std::ceil(first * rate); f <= last * rate; ++f) instants.push_back(f / rate);
        for (int j = 0; j < 2000; ++j) instants.push_back(std::uniform_real_distribution<double>(first, last)(random));
        for (const double at : instants) {
            const KTime tick = Seconds(at);
            if (!FileHolds(file, tick.Get())) continue;
            ++held;
            EXPECT_EQ(Host(at), file.Evaluate(tick)) << at << " s";
        }
        EXPECT_GT(held, 100);
        // Each key's value at its instant; of a hold a tick long, the later key's from the first tick
        // the host holds apart from the earlier (a nanosecond on), its value lost nowhere.
        for (int k = 0; k < n; ++k) {
            const KTime t = file.KeyGetPtr(k)->GetTime();
            kLongLong tick = t.Get();
            const double before = k > 0 ? ZeqTuloCurveRules::HostSecondsOf(file.KeyGetPtr(k - 1)->GetTime().Get()) : 0;
            while (k > 0 && !(ZeqTuloCurveRules::HostSecondsOf(tick) - before > ZeqTuloCurveRules::kOneKeySeconds))
                ++tick;
            EXPECT_EQ(Host(ZeqTuloCurveRules::HostSecondsOf(tick)), file.Evaluate(t)) << "key " << k;
        }
    }
    // That frame plays the hold.
    KFCurve file;
    for (const auto& [t, kind, value] : {std::tuple{0.0, kTcb, 0.0f}, {0.5, kHold, 5.0f}, {1.0, kTcb, 0.0f},
                                         {1.5, kTcb, 5.0f}})
        AddKind(file, t, 0, value, kind);
    Transfer(file);
    EXPECT_EQ(mHost.evaluate(TTime(59, TTime::kNTSCField)), 5.0);
}

// ---- Keys close together: beside keys the host cannot hold apart, frames play the file; a curve
// whose samples miss the file near keys closer than a sample period is counted, and only such a one.

struct CloseCase {
    const char* mName;
    std::vector<std::tuple<double, kLongLong, float, Kind>> mKeys;  // seconds plus ticks, value, kind
    int mCounted;
};

// Every frame of 24, 25, 30 and 60 a second within a microsecond of two keys that close plays the file
// within a millionth of the range (not, as samples moved past the frame played, 65% of it off), and
// the curve is counted where a slope the short gap draws (a TCB or automatic key's, or the one an
// automatic key gives a held key after it) shapes a segment beside it: the automatic key 46 ticks
// after a hold, whose segment to the line at 0.5 s the file plays up to 1.7e7 (not so the same key 0.2
// s on); an end key's only where its segment is longer than the least time between two frames.
TEST_F(TcbSamplingTest, FramesBesideCloseKeysPlayTheFileAndCloseKeysAreCounted) {
    const kLongLong far = -4056000007LL * (KTime::kTicksPerSecond / 24);  // a frame at -1.69e8 s
    const kLongLong at172 = 4130 * (KTime::kTicksPerSecond / 24);
    const CloseCase cases[] = {
        {"ANextKeyATickBeforeAFrame", {{0, -2, 0, kTcb}, {0, -1, 1, kNext}, {0.5, 0, 2, kTcb}, {1, 0, 3, kTcb}}, 0},
        {"AnAutomaticKeyATickBeforeAFrame",
         {{0, 0, 0, kTcb}, {0, 44261730071, 1, kHold}, {0, 44261734749, -1, kAuto}, {0, 44261734751, 3, kTcb}},
         1},
        {"FarAlongANextKey59TicksBeforeAFrame",
         {{0, far - 118, 0, kTcb}, {0, far - 59, 1, kNext}, {0.5, far, 2, kTcb}, {1, far, 3, kTcb}},
         0},
        {"TwoEndKeysAboutAFrame", {{0, -33, -2, kAuto}, {0, 34, 2.1f, kTcb}}, 0},
        {"AFirstTcbKeyAMillisecondBeforeAHold",
         {{0, 0, 0, kTcb}, {0.001, 0, 1, kHold}, {0.5, 0, 2, kTcb}, {1, 0, 3, kTcb}},
         1},
        {"ATcbKeyNanosecondsBeforeAHoldAcrossAFrame",
         {{0, at172 - 3953, -2.4f, kTcb}, {0, at172 + 3948, 7.25f, kHold}, {0, at172 + 3954, 0.7f, kNext},
          {0.9, at172, 9.3f, kTcb}, {1.2, at172, -1.5f, kTcb}},
         0},
        {"AnAutomaticKeyATickAfterAHold",
         {{0, 0, 0, kTcb}, {0, 4618603, -3, kHold}, {0, 4618649, 5, kAuto}, {0.5, 0, 50, kLine}, {1, 0, 60, kTcb}},
         1},
        {"AnAutomaticKeyAfterAHold",
         {{0, 0, 0, kTcb}, {0, 4618603, -3, kHold}, {0.2, 0, 5, kAuto}, {0.5, 0, 50, kLine}, {1, 0, 60, kTcb}},
         0},
        {"ANextKeyAfterAnAutomaticKeyBeforeAClose",
         {{-0.06, 0, 0.6f, kAuto}, {0, -6637, -6.9f, kNext}, {0, 6638, -6.4f, kUser}, {0.44, 0, 4.4f, kTcb},
          {1.27, 0, 3.9f, kTcb}},
         1},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.mName);
        KFCurve file;
        for (const auto& [seconds, ticks, value, kind] : c.mKeys)
            AddKind(file, seconds, ticks, value, kind, 0.9f, -0.9f, 0.9f);
        ASSERT_EQ(file.KeyGetCount(), int(c.mKeys.size()));
        mImport->mCloselySampledCurves = 0;
        Transfer(file);
        EXPECT_EQ(mImport->mCloselySampledCurves, c.mCounted);
        // The frames within a microsecond of a key that has a key as close beside it.
        const kLongLong micro = KTime::kTicksPerSecond / 1000000;
        const auto tickOf = [&file](int k) { return file.KeyGetPtr(k)->GetTime().Get(); };
        std::vector<std::pair<kLongLong, double>> frames;  // tick, seconds
        for (int k = 0; k < file.KeyGetCount(); ++k) {
            const bool close = (k > 0 && tickOf(k) - tickOf(k - 1) <= micro) ||
                               (k + 1 < file.KeyGetCount() && tickOf(k + 1) - tickOf(k) <= micro);
            for (const kLongLong rate : {24, 25, 30, 60}) {
                const kLongLong frame = KTime::kTicksPerSecond / rate, tick = tickOf(k);
                for (kLongLong f = (tick - micro) / frame - 1; close && f * frame <= tick + micro; ++f)
                    if (f * frame >= tick - micro) frames.push_back({f * frame, double(f) / double(rate)});
            }
        }
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (int k = 0; k < file.KeyGetCount(); ++k) {
            low = std::min(low, double(file.KeyGetPtr(k)->GetValue()));
            high = std::max(high, double(file.KeyGetPtr(k)->GetValue()));
        }
        for (const auto& [tick, seconds] : frames) {
            const double value = file.Evaluate(KTime(tick));
            low = std::min(low, value), high = std::max(high, value);
        }
        for (const auto& [tick, seconds] : frames)
            EXPECT_NEAR(Host(seconds), file.Evaluate(KTime(tick)), 1e-6 * (high - low)) << "frame at tick " << tick;
    }
    // Among keys closer than a sample period the file may run far past its keys: 2,540 at the 1000 fps
    // frame 0.4 us before two keys 25 ticks apart, its keys within -6 and 6.36. No sample sets the host
    // on that, which would carry it as far past the keys beside it: counted, each key plays within
    // the keys' spread.
    KFCurve spike;
    const std::pair<kLongLong, float> spikeKeys[] = {
        {1800856077, -4.755f}, {1801279305, 1.275f}, {1801279330, -6.0f}, {1801303302, 6.36f}};
    for (const auto& [tick, value] : spikeKeys) AddKind(spike, 0, tick, value, kTcb);
    mImport->mCloselySampledCurves = 0;
    Transfer(spike);
    EXPECT_EQ(mImport->mCloselySampledCurves, 1);
    ASSERT_GT(spike.Evaluate(KTime(39 * KTime::kTicksPerSecond / 1000)), 2000);
    for (int k = 0; k < spike.KeyGetCount(); ++k) {
        const kLongLong tick = spike.KeyGetPtr(k)->GetTime().Get();
        const double played = Host(ZeqTuloCurveRules::HostSecondsOf(tick));
        EXPECT_NEAR(played, spike.Evaluate(KTime(tick)), 12.36) << "key " << k;
    }
}

// ---- Random curves against the shares docs/limits.md gives.

// The sets: TCB keys on the 30 fps grid, off it, 0.1 s apart, TCB keys among held ("next" too),
// straight, automatic and user keys, a quarter of those curves weighted, and TCB keys some of which
// stand closer than a sample period (a tick to 30 ms apart, as files from elsewhere have them).
enum class TcbSet { kOnGrid, kOffGrid, kClose, kMixed, kCloserThanAPeriod };

void Generate(std::mt19937& random, TcbSet set, KFCurve& curve) {
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const int keys = 3 + pick(6);
    const int tcb = pick(keys);  // a mixed curve's TCB key; a gap under a period in the last set
    const float spread = set == TcbSet::kClose ? 1.0f : 0.5f;
    double t = uniform(-2, 1);
    kLongLong ticks = 0;
    for (int k = 0; k < keys; ++k) {
        const double at = set == TcbSet::kOnGrid ? std::round(t * 30) / 30 : t;
        const Kind kind = set != TcbSet::kMixed || k == tcb ? kTcb : static_cast<Kind>(pick(7));
        const float value = static_cast<float>(uniform(-10, 10));
        // Drawn one by one: the order of a call's arguments is the compiler's.
        float parameters[3];
        for (float& parameter : parameters)
            parameter = static_cast<float>(kind == kTcb ? uniform(-spread, spread) : uniform(-40, 40));
        if (kind == kTcb)
            AddKind(curve, at, ticks, value, kind, parameters[0], parameters[1], parameters[2]);
        else
            AddKind(curve, at, ticks, value, kind, parameters[0], parameters[1]);
        if (set == TcbSet::kCloserThanAPeriod && (k == tcb || pick(2) == 0)) {
            // A tick to 30 ms, evenly in the logarithm.
            const double span = std::log(0.03 * double(KTime::kTicksPerSecond));
            ticks += std::max<kLongLong>(1, std::llround(std::exp(uniform(0, span))));
            continue;
        }
        t += set == TcbSet::kClose ? 0.1 : uniform(0.25, 1.0);
    }
    if (set != TcbSet::kMixed || pick(4) != 0) return;
    for (int k = 0; k < keys; ++k) {
        curve.KeySetRightTangeantWeightedMode(k, true);
        curve.KeySetLeftTangeantWeightedMode(k, true);
        curve.KeySetRightTangeantWeight(k, static_cast<float>(uniform(0.05, 0.95)));
        curve.KeySetLeftTangeantWeight(k, static_cast<float>(uniform(0.05, 0.95)));
    }
}

// How far the host plays from the file, in shares of the range the file plays at its keys and the
// instants weighed: the worst at instants 1/300 s apart from a random one on (between samples), at
// the frames of 24, 30 and 60 a second from half a second before the first key to half a second after
// the last, and at each key's own instant.
struct Shares {
    double mBetween = 0, mFrames = 0, mKeys = 0;
};

Shares Measure(std::mt19937& random, KFCurve& file, TFnAnimCurve& host) {
    const int n = file.KeyGetCount();
    const double first = file.KeyGetPtr(0)->GetTime().GetSecondDouble();
    const double last = file.KeyGetPtr(n - 1)->GetTime().GetSecondDouble();
    const double phase = std::uniform_real_distribution<double>(0, 1.0 / 300)(random);
    std::vector<double> between, frames;
    for (double at = first + phase; at <= last; at += 1.0 / 300) between.push_back(at);
    for (const int rate : {24, 30, 60})
        for (double f = std::ceil((first - 0.5) * rate); f <= (last + 0.5) * rate; ++f) frames.push_back(f / rate);
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const std::vector<double>* instants : {&between, &frames})
        for (const double at : *instants) {
            const double value = file.Evaluate(Seconds(at));
            low = std::min(low, value), high = std::max(high, value);
        }
    for (int k = 0; k < n; ++k) {
        const double value = file.KeyGetPtr(k)->GetValue();
        low = std::min(low, value), high = std::max(high, value);
    }
    const double range = high > low ? high - low : 1.0;
    const auto off = [&](double at) {
        return std::fabs(host.evaluate(TTime(at, TTime::kSeconds)) - file.Evaluate(Seconds(at))) / range;
    };
    Shares shares;
    for (const double at : between) shares.mBetween = std::max(shares.mBetween, off(at));
    for (const double at : frames) shares.mFrames = std::max(shares.mFrames, off(at));
    for (int k = 0; k < n; ++k) {
        const KTime t = file.KeyGetPtr(k)->GetTime();
        const double played = host.evaluate(TTime(ZeqTuloCurveRules::HostSecondsOf(t.Get()), TTime::kSeconds));
        shares.mKeys = std::max(shares.mKeys, std::fabs(played - file.Evaluate(t)) / range);
    }
    return shares;
}

// ---- A TCB key a tick after a held key.

// 0 held at 0 s (and at 1e-4 s), TCB keys of 1 a tick after it and of 2 a second on: the sample of the
// key a tick on goes to the first instant the host holds apart from the hold's, a nanosecond on, at
// once (a last bit at a time, some 1e16 of them near 0 s, the transfer never ended). The host holds 0
// up to there and plays 1 from there; the curve is counted among those whose keys stand closer than
// a sample period, and plays the file within 0.22% of its range between samples, 0.19% at frames
// (the steep slope the tick gives the TCB key barely moves a segment a second long).
TEST_F(TcbSamplingTest, ATcbKeyATickAfterAHoldComesInAtOnceAndCounted) {
    for (const double start : {0.0, 1e-4}) {
        SCOPED_TRACE(start);
        KFCurve file;
        AddKind(file, start, 0, 0, kHold);
        AddKind(file, start, 1, 1, kTcb);
        AddKind(file, start + 1, 0, 2, kTcb);
        mImport->mCloselySampledCurves = 0;
        Transfer(file);
        // The hold's key, after a sample of the grid before it where the hold is off the grid.
        const double held = ZeqTuloCurveRules::HostSecondsOf(file.KeyGetPtr(0)->GetTime().Get());
        unsigned k = 0;
        while (k + 1 < mHost.numKeys() && mHost.unitlessInput(k) < held) ++k;
        ASSERT_LT(k + 2, mHost.numKeys());
        EXPECT_EQ(mHost.unitlessInput(k), held);
        const double next = mHost.unitlessInput(k + 1);
        EXPECT_GT(next - held, ZeqTuloCurveRules::kOneKeySeconds);
        EXPECT_LT(next - held, 2 * ZeqTuloCurveRules::kOneKeySeconds);
        EXPECT_EQ(Host(std::nextafter(next, -HUGE_VAL)), 0.0);
        EXPECT_EQ(Host(next), 1.0);
        EXPECT_EQ(mImport->mCloselySampledCurves, 1);
        std::mt19937 random(186);
        const Shares shares = Measure(random, file, mHost);
        EXPECT_LE(shares.mBetween, 2.3e-3);
        EXPECT_LE(shares.mFrames, 2e-3);
        EXPECT_LE(shares.mKeys, 1e-9);
    }
}

// The median of a set's curves' worst shares between samples, and the set's worst shares.
struct Figures {
    double mMedian;
    Shares mWorst;
};

class TcbFiguresTest : public TcbSamplingTest {
protected:
    Figures Measured(std::mt19937& random, TcbSet set, int curves) {
        std::vector<double> between;
        Figures figures{0, {}};
        for (int c = 0; c < curves; ++c) {
            KFCurve file;
            Generate(random, set, file);
            Transfer(file);
            const Shares shares = Measure(random, file, mHost);
            between.push_back(shares.mBetween);
            figures.mWorst.mBetween = std::max(figures.mWorst.mBetween, shares.mBetween);
            figures.mWorst.mFrames = std::max(figures.mWorst.mFrames, shares.mFrames);
            figures.mWorst.mKeys = std::max(figures.mWorst.mKeys, shares.mKeys);
        }
        std::sort(between.begin(), between.end());
        figures.mMedian = between[between.size() / 2];
        return figures;
    }
};

// The figures of docs/limits.md, measured over 100,000 curves of each set in this order from
// std::mt19937 seed 173 (Measured) and rounded up, hold on 1,000 of each from seed 1730. Keys closer
// than a sample period play up to the whole range off (100.9% over the 100,000).
TEST_F(TcbFiguresTest, RandomCurvesPlayTheFileWithinTheDocumentedShares) {
    const std::pair<TcbSet, Figures> documented[] = {
        {TcbSet::kOnGrid, {2e-3, {1.4e-2, 1.2e-2, 1e-6}}},
        {TcbSet::kOffGrid, {3e-3, {2.7e-2, 2.7e-2, 2.7e-2}}},
        {TcbSet::kClose, {3.5e-2, {0.24, 0.24, 0.24}}},
        {TcbSet::kMixed, {4e-3, {0.14, 0.14, 0.13}}},
        {TcbSet::kCloserThanAPeriod, {1e-2, {1.01, 1.01, 1.01}}},
    };
    std::mt19937 random(1730);
    for (const auto& [set, figures] : documented) {
        SCOPED_TRACE(static_cast<int>(set));
        const Figures measured = Measured(random, set, 1000);
        EXPECT_LE(measured.mMedian, figures.mMedian);
        EXPECT_LE(measured.mWorst.mBetween, figures.mWorst.mBetween);
        EXPECT_LE(measured.mWorst.mFrames, figures.mWorst.mFrames);
        EXPECT_LE(measured.mWorst.mKeys, figures.mWorst.mKeys);
    }
}

// A TCB key a tick (or up to a nanosecond) after a held or "next" key, among TCB keys a fiftieth of a
// second to a second apart, at 0 s, a little after it and from random instants far along (1e5 to 1.9e8
// s either side of 0): each curve comes in within the transfer's limit, is counted among those whose
// keys stand closer than a sample period, and plays the file within that set's figure: over 10,000
// such curves from this seed (docs/limits.md), 42% play beyond 1% of their range, the worst the whole
// range between samples and at frames, 69% at keys. These 200 play within the whole range between
// samples, 85% at frames, 23% at keys, and their share beyond 1% lies within three standard
// deviations of the 42% (39.5%).
TEST_F(TcbFiguresTest, TcbKeysATickAfterAHoldComeInCountedWithinTheFigure) {
    std::mt19937 random(186);
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    static const double kFar[] = {1e5, -1e5, 1e7, -1e7, 1e8, -1e8};
    Shares worst;
    constexpr int kCurves = 200;
    int beyond = 0;
    for (int c = 0; c < kCurves; ++c) {
        const int where = pick(3);
        const double start = where == 0 ? 0 : where == 1 ? uniform(0, 1e-3) : kFar[pick(6)] * uniform(1, 1.9);
        KFCurve file;
        double t = start;
        for (int k = pick(3); k > 0; --k) {
            t -= uniform(0.02, 1);
            AddKind(file, t, 0, float(uniform(-10, 10)), kTcb, float(uniform(-0.5, 0.5)));
        }
        AddKind(file, start, 0, float(uniform(-10, 10)), pick(2) == 0 ? kHold : kNext);
        const kLongLong after = pick(2) == 0 ? 1 : 1 + pick(46);
        AddKind(file, start, after, float(uniform(-10, 10)), kTcb, float(uniform(-0.5, 0.5)));
        t = start;
        for (int k = 1 + pick(3); k > 0; --k) {
            t += uniform(0.02, 1);
            AddKind(file, t, after, float(uniform(-10, 10)), kTcb, float(uniform(-0.5, 0.5)));
        }
        mImport->mCloselySampledCurves = 0;
        Transfer(file);
        EXPECT_EQ(mImport->mCloselySampledCurves, 1) << c;
        const Shares shares = Measure(random, file, mHost);
        beyond += std::max({shares.mBetween, shares.mFrames, shares.mKeys}) > 0.01 ? 1 : 0;
        worst.mBetween = std::max(worst.mBetween, shares.mBetween);
        worst.mFrames = std::max(worst.mFrames, shares.mFrames);
        worst.mKeys = std::max(worst.mKeys, shares.mKeys);
    }
    EXPECT_LE(worst.mBetween, 1.0);
    EXPECT_LE(worst.mFrames, 0.85);
    EXPECT_LE(worst.mKeys, 0.23);
    const double documented = 0.42;
    EXPECT_NEAR(double(beyond) / kCurves, documented, 3 * std::sqrt(documented * (1 - documented) / kCurves));
}

}  // namespace
