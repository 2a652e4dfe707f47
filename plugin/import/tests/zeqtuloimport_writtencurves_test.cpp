// Zeq files the SDK's writer makes as another program would, imported through the module at 24, 30
// and 60 frames a second: random curves of every key form the import copies key for key (held, "next",
// straight, automatic, user, broken; weighted and not), keys 0 to 100,000 ticks apart among keys a
// fiftieth of a second to a second apart, jumps and equal values, on frames, ending on one or either
// side of one, near 0 s and from random far frames on (100,000 s, 10,000,000 s and 100,000,000 s
// either side of 0), and two or three keys within a nanosecond a few ticks before a frame, a "next" key
// among them, a segment rising after. The host plays each curve as the SDK's evaluation of the file
// read back does, at every frame, 0.37 of a frame after each and every frame of 25 a second between
// close keys; it says a key left out only for a key of no number, one line a curve. With the import's
// master scale at 2, the host plays twice the file's translation. (TCB curves are resampled, within
// the shares the limits page gives: their own test checks those.)
#include "importtest_support.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fcurve/kfcurve.h"
#include "io/kzeqimporter.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"
#include "tulo.h"

using namespace zeqsdk_400;
using namespace importtest;

namespace {

constexpr kLongLong kSecond = KTime::kTicksPerSecond;
constexpr int kNodes = 40;
// The channels written, the host attribute of each, and what the host's internal value is multiplied
// by to give the file's (rotations are degrees in the file, radians in the host).
struct Channel {
    KFCurve* (KZeqTakeNode::*mCurve)();
    const char* mAttribute;
    double mToFile;
};
constexpr double kDegrees = 57.29577951308232;
const Channel kChannels[] = {
    {&KZeqTakeNode::GetTranslationX, "translateX", 1.0},      {&KZeqTakeNode::GetTranslationY, "translateY", 1.0},
    {&KZeqTakeNode::GetTranslationZ, "translateZ", 1.0},      {&KZeqTakeNode::GetEulerRotationX, "rotateX", kDegrees},
    {&KZeqTakeNode::GetEulerRotationY, "rotateY", kDegrees}, {&KZeqTakeNode::GetEulerRotationZ, "rotateZ", kDegrees},
};
// The channels the master scale scales: the translation's, then the scaling's.
const Channel kScaledChannels[] = {
    {&KZeqTakeNode::GetTranslationX, "translateX", 1.0}, {&KZeqTakeNode::GetTranslationY, "translateY", 1.0},
    {&KZeqTakeNode::GetTranslationZ, "translateZ", 1.0}, {&KZeqTakeNode::GetScaleX, "scaleX", 1.0},
    {&KZeqTakeNode::GetScaleY, "scaleY", 1.0},            {&KZeqTakeNode::GetScaleZ, "scaleZ", 1.0},
};

// One key as the writer is handed it.
struct WrittenKey {
    kLongLong mTick;
    float mValue;
    unsigned mInterpolation, mMode;
    float mRight, mNextLeft;  // slopes of a user key, parameters of an automatic one
};
// An instant weighed: the file's tick, the host's seconds, whether it is a frame.
struct Instant {
    kLongLong mTick;
    double mSeconds;
    bool mFrame;
};
struct WrittenCurve {
    std::vector<WrittenKey> mKeys;
    bool mWeighted = false;
    std::vector<float> mWeights;  // right and next-left, a pair a key
};

// The frame of rate (a second's ticks / perSecond) at or after the tick.
kLongLong FrameAtOrAfter(kLongLong tick, kLongLong perSecond) {
    const kLongLong frame = kSecond / perSecond;
    const kLongLong at = tick / frame * frame;
    return at >= tick ? at : at + frame;
}

// The form of a constant key in "next" mode (kForms[1]).
constexpr unsigned kNextForm = 1;

// A random curve of 2 to 7 keys from a random start (a frame near 0, or a random frame, not a whole
// second's, between 1 and 1.9 times 1e5, 1e7 or 1e8 s either side of 0; on it or some ticks off it); a
// key 0, 1, 10, 100, 1000, 10,000 or 100,000 ticks after the one before in two gaps of five (that key
// on a frame of the host's rate or of 25 a second in a third of them; the two either side of one, a
// random number of ticks before it, in another third), else a fiftieth of a second to a second after
// it (on a frame in half of them); one value in four the one before; one curve in three weighted, one
// in forty with a key of no number among its inner keys. In one curve of four, two or three of its
// keys stand within a nanosecond (46 ticks), the last of them 1 to 60 ticks before a frame, one of
// them a "next" key; the key after them, a fiftieth of a second to a second on, of another value.
WrittenCurve Generate(std::mt19937& random, kLongLong perSecond) {
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    struct Form {
        unsigned mInterpolation, mMode;
        double mSpread;  // of slopes or parameters
    };
    static const Form kForms[] = {
        {KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD, 0},
        {KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_NEXT, 0},
        {KFCURVE_INTERPOLATION_LINEAR, 0, 0},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 150},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, 150},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 10},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK, 10},
    };
    static const kLongLong kClose[] = {0, 1, 10, 100, 1000, 10000, 100000};
    static const double kStarts[] = {0, 1e5, -1e5, 1e7, -1e7, 1e8, -1e8};
    const kLongLong rates[] = {perSecond, 25};
    WrittenCurve curve;
    const int count = 2 + pick(6);
    kLongLong frame = std::llround(kStarts[pick(7)] * uniform(1.0, 1.9) * double(perSecond));
    if (frame == 0) frame = pick(100);
    if (frame % perSecond == 0 && std::llabs(frame) > 100) ++frame;
    kLongLong t = frame * (kSecond / perSecond);
    if (pick(3) == 0) t += 1 + pick(1000);
    // The keys that stand close before a frame (a first key, and count of them), where the curve has such.
    int clusterFirst = count, clusterCount = 0, clusterNext = -1;
    if (pick(4) == 0) {
        clusterCount = std::min(2 + pick(2), count - 1);
        clusterFirst = pick(count - clusterCount);
        clusterNext = clusterFirst + pick(clusterCount);
    }
    std::vector<kLongLong> clusterTicks;
    for (int k = 0; k < count; ++k) {
        if (k == clusterFirst) {
            const kLongLong last = FrameAtOrAfter(t + 1000, rates[pick(2)]) - 1 - pick(60);
            std::vector<kLongLong> before{0};
            while (int(before.size()) < clusterCount) {
                const kLongLong d = 1 + pick(46);
                if (std::find(before.begin(), before.end(), d) == before.end()) before.push_back(d);
            }
            std::sort(before.rbegin(), before.rend());
            for (const kLongLong d : before) clusterTicks.push_back(last - d);
        }
        const bool inCluster = k >= clusterFirst && k < clusterFirst + clusterCount;
        const bool afterCluster = clusterCount > 0 && k == clusterFirst + clusterCount;
        if (inCluster) {
            t = clusterTicks[k - clusterFirst];
        } else if (afterCluster) {
            t += std::llround(uniform(0.02, 1.0) * double(kSecond));
        } else if (k > 0 && pick(5) < 2) {
            const kLongLong gap = kClose[pick(7)];
            const kLongLong on = FrameAtOrAfter(curve.mKeys.back().mTick + 1, rates[pick(2)]);
            const int where = pick(3);
            if (where == 0) curve.mKeys.back().mTick = on - gap;
            if (where == 1 && gap > 1) curve.mKeys.back().mTick = on - 1 - pick(int(gap - 1));
            t = curve.mKeys.back().mTick + gap;
        } else if (k > 0) {
            t += std::llround(uniform(0.02, 1.0) * double(kSecond));
            if (pick(2) == 0) t = FrameAtOrAfter(t, rates[pick(2)]);
        }
        const Form& form = kForms[k == clusterNext ? kNextForm : pick(8)];
        const bool repeat = k > 0 && !afterCluster && pick(4) == 0;
        const float value = repeat ? curve.mKeys.back().mValue : float(uniform(-10, 10));
        const float right = float(uniform(-form.mSpread, form.mSpread));
        const float other = float(uniform(-form.mSpread, form.mSpread));
        const float nextLeft = form.mMode == KFCURVE_TANGEANT_USER ? right : other;
        curve.mKeys.push_back({t, value, form.mInterpolation, form.mMode, right, nextLeft});
    }
    curve.mWeighted = pick(3) == 0;
    for (int k = 0; k < 2 * count; ++k) curve.mWeights.push_back(float(uniform(0.05, 0.95)));
    if (count > 2 && pick(40) == 0) curve.mKeys[1 + pick(count - 2)].mValue = std::nanf("");
    return curve;
}

// An automatic curve of 3 to 6 keys a fiftieth of a second to a second apart, of a random range (a
// thousandth to 1) about a random value: each inner key's segments climb and fall back alike, their
// slopes cancelling within a twentieth, so that the key's own slope is far below its segments'; its
// parameters 0, or within ±150 in one key of three.
WrittenCurve Cancelling(std::mt19937& random) {
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    WrittenCurve curve;
    const int count = 3 + std::uniform_int_distribution<int>(0, 3)(random);
    const double base = uniform(-10, 10), range = std::pow(10.0, uniform(-3, 0));
    double t = uniform(0, 1), value = base, slope = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            const double dt = uniform(0.02, 1.0);
            const double back = slope * dt * (1 + uniform(-0.05, 0.05));
            const double next = k == 1 ? base + range * uniform(-1, 1) : value - back;
            slope = (next - value) / dt;
            t += dt, value = next;
        }
        const float parameter = uniform(0, 3) < 1 ? float(uniform(-150, 150)) : 0.0f;
        curve.mKeys.push_back({std::llround(t * double(kSecond)), float(value), KFCURVE_INTERPOLATION_CUBIC,
                               KFCURVE_TANGEANT_AUTO, parameter, parameter});
    }
    curve.mWeights.assign(2 * count, 1.0f / 3);
    return curve;
}

// The keys into the curve as they are, in order (two on one tick stay two; the reader keeps one).
void Fill(KFCurve& curve, const WrittenCurve& written) {
    const int count = int(written.mKeys.size());
    curve.KeyModifyBegin(count);
    curve.KeyModifyEnd(count);
    curve.KeyModifyBegin();
    for (int k = 0; k < count; ++k) {
        const WrittenKey& w = written.mKeys[k];
        const unsigned weighted = written.mWeighted ? KFCURVE_WEIGHTED_ALL : KFCURVE_WEIGHTED_NONE;
        curve.KeyGetPtr(k)->Set(KTime(w.mTick), w.mValue, w.mInterpolation, w.mMode, w.mRight, w.mNextLeft, weighted,
                                written.mWeights[2 * k], written.mWeights[2 * k + 1], 0, 0);
    }
    curve.KeyModifyEnd();
}

class WrittenCurvesTest : public ImportModeTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ImportModeTest::SetUp();
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, GetParam());
    }
    // The module keeps its settings over a reload: a scale set goes back to 1.
    void TearDown() override {
        if (mScaled) LoadSetting("kImportMasterScale", "1.0");
        ImportModeTest::TearDown();
    }
    kLongLong PerSecond() const { return std::llround(TTime::unitsPerSecond(GetParam())); }
    void LoadMasterScale(const std::string& scale) {
        mScaled = true;
        LoadSetting("kImportMasterScale", scale);
    }

    // The curves on nodes "N0" ... in the take "Take 001", each node's channels in turn (as many nodes
    // as the curves fill), written as <name>.zeq in the test's folder (binary, or ASCII); the path.
    std::string WriteCurves(const std::string& name, const std::vector<WrittenCurve>& written, bool ascii) {
        const std::size_t channels = mChannels.size(), nodeCount = (written.size() + channels - 1) / channels;
        return Write(name.c_str(), [&](KZeqSdkManager& manager, KZeqScene& scene) {
            std::string names;
            for (std::size_t n = 0; n < nodeCount; ++n) names += (n ? " N" : "N") + std::to_string(n);
            const SceneNodes nodes = BuildScene(manager, scene, names);
            scene.CreateTake("Take 001");
            for (std::size_t n = 0; n < nodeCount; ++n) {
                KZeqNode* node = nodes.at("N" + std::to_string(n)).mNode;
                node->SetCurrentTakeNode("Take 001");
                for (std::size_t c = 0; c < channels && n * channels + c < written.size(); ++c)
                    Fill(*(node->GetCurrentTakeNode()->*mChannels[c].mCurve)(), written[n * channels + c]);
            }
        }, ascii);
    }
    // The count curves of the nodes and channels in turn as the SDK reads the file ("N<n>", take
    // "Take 001").
    std::vector<KFCurve> ReadCurves(const std::string& path, std::size_t count) const {
        std::vector<KFCurve> curves(count);
        KZeqSdkManager manager;
        KZeqScene& scene = *manager.CreateKZeqScene();
        KZeqImporter* importer = manager.CreateKZeqImporter();
        if (!importer->Initialize(path.c_str()) || !importer->Import(scene)) return {};
        scene.SetCurrentTake("Take 001");
        for (int i = 0; i < manager.GetKZeqNodeCount(); ++i) {
            KZeqNode* node = manager.GetKZeqNode(i);
            const std::string name = node->GetNameWithoutNameSpacePrefix().Buffer();
            if (name.size() < 2 || name[0] != 'N' || !node->GetCurrentTakeNode()) continue;
            const std::size_t n = std::stoul(name.substr(1));
            for (std::size_t c = 0; c < mChannels.size() && n * mChannels.size() + c < count; ++c)
                if (KFCurve* curve = (node->GetCurrentTakeNode()->*mChannels[c].mCurve)())
                    curves[n * mChannels.size() + c].CopyFrom(*curve);
        }
        return curves;
    }

    // What a scan of imported files found: the curves weighed, those played otherwise (the first
    // three in mReport), the keys of no number and the warnings said of them, the worst shares of the
    // range (PlaysTheFile).
    struct Scan {
        int mCurves = 0, mWrong = 0, mLeftOut = 0, mWarned = 0;
        double mWorst = 0, mSteep = 0;
        std::string mReport;
    };
    // The curves written as a file (WriteCurves) and imported: each curve plays the file (PlaysTheFile;
    // the host's translation and scaling scale times the file's), and the only warnings are one a curve
    // with a key of no number, saying how many it left out.
    void ImportAndWeigh(const std::string& name, const std::vector<WrittenCurve>& written, bool ascii, Scan& scan,
                        double scale = 1) {
        const std::string path = WriteCurves(name, written, ascii);
        std::vector<KFCurve> read = ReadCurves(path, written.size());
        ASSERT_EQ(read.size(), written.size()) << path;
        const std::size_t lines = standin::transcript().size();
        ASSERT_TRUE(ImportAtZero(path)) << Log();
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < read.size(); ++i) {
            const std::size_t n = i / mChannels.size(), c = i % mChannels.size();
            KFCurve& curve = read[i];
            ASSERT_GT(curve.KeyGetCount(), 0);
            const std::string plug = "N" + std::to_string(n) + "." + mChannels[c].mAttribute;
            TStatus status;
            const TFnAnimCurve host(standin::plug(plug.c_str()), &status);
            ASSERT_TRUE(status) << plug;
            scan.mLeftOut += LeftOut(curve, "N" + std::to_string(n) + "_" + mChannels[c].mAttribute, expected);
            ++scan.mCurves;
            const double toFile = mChannels[c].mToFile / (mChannels[c].mToFile == 1.0 ? scale : 1.0);
            if (PlaysTheFile(host, toFile, curve, scan.mWorst, scan.mSteep)) continue;
            if (++scan.mWrong <= 3) scan.mReport += "\n  " + name + " " + plug + ":" + Keys(curve);
        }
        EXPECT_EQ(WarningsSince(lines), expected) << name;
        scan.mWarned += int(expected.size());
    }
    bool mScaled = false;
    // The channels WriteCurves fills and ImportAndWeigh weighs, each node's in turn.
    std::vector<Channel> mChannels{std::begin(kChannels), std::end(kChannels)};

    // The instants weighed, as the file's ticks and the host's seconds, and whether each is a frame:
    // every frame of the host's unit from one before the curve's first key to one after its last, 0.37
    // of a frame after each, and the frame of 25 a second between two keys closer than a frame; but for
    // those between the keys on either side of a key of no number, which the import leaves out and
    // says so.
    std::vector<Instant> Instants(KFCurve& file) const {
        const kLongLong frame = kSecond / PerSecond(), n = file.KeyGetCount();
        std::vector<std::pair<kLongLong, kLongLong>> lost;
        for (int k = 0; k < n; ++k)
            if (std::isnan(file.KeyGetPtr(k)->GetValue()))
                lost.push_back({file.KeyGetPtr(std::max(k - 1, 0))->GetTime().Get(),
                                file.KeyGetPtr(std::min(k + 1, int(n) - 1))->GetTime().Get()});
        std::vector<Instant> instants;
        const auto add = [&](kLongLong t, double seconds, bool isFrame) {
            const auto around = [t](auto about) { return t >= about.first && t <= about.second; };
            if (!std::any_of(lost.begin(), lost.end(), around)) instants.push_back({t, seconds, isFrame});
        };
        const kLongLong first = file.KeyGetPtr(0)->GetTime().Get() / frame - 1;
        const kLongLong last = file.KeyGetPtr(int(n) - 1)->GetTime().Get() / frame + 1;
        for (kLongLong f = first; f <= last; ++f) {
            const kLongLong between = f * frame + std::llround(0.37 * double(frame));
            add(f * frame, TTime(double(f), GetParam()).seconds(), true);
            add(between, KTime(between).GetSecondDouble(), false);
        }
        for (int k = 0; k + 1 < n; ++k) {
            const kLongLong from = file.KeyGetPtr(k)->GetTime().Get(), to = file.KeyGetPtr(k + 1)->GetTime().Get();
            const kLongLong other = FrameAtOrAfter(from + 1, 25);
            if (to - from < frame && other < to) add(other, double(other / (kSecond / 25)) / 25.0, true);
        }
        return instants;
    }
    // How far the file's value moves within the time about the instant that the host's seconds cannot
    // tell apart, inside the segment it is in: at a frame none (the host plays the frame's own seconds,
    // the file its tick: one instant; where the host would play a segment off there, the import keys the
    // frame); between frames two last bits of the instant's seconds (the host plays the instant at
    // seconds, which far along step by up to 30 ns), on a weighted curve four last bits of the largest
    // seconds of the instant and the segment's keys more (the host finds the segment's time among its
    // keys' seconds, a sum of four products) and a 1e-15th of the segment (where its search stops). Over
    // less than a tick, that share of the file's move over the tick on either side. A motion the host
    // may blur, never a jump at a key, which must fall on the frame's side the file has. None at a key's
    // own tick.
    static double Moves(KFCurve& file, const Instant& instant) {
        const kLongLong t = instant.mTick;
        const int n = file.KeyGetCount();
        int k = 0;
        while (k + 1 < n && file.KeyGetPtr(k + 1)->GetTime().Get() <= t) ++k;
        const kLongLong from = file.KeyGetPtr(k)->GetTime().Get();
        const kLongLong to = k + 1 < n ? file.KeyGetPtr(k + 1)->GetTime().Get() : t + 1;
        if (t <= from || instant.mFrame) return 0;
        const auto bitOf = [](double seconds) {
            return std::nextafter(std::fabs(seconds), HUGE_VAL) - std::fabs(seconds);
        };
        double blur = 2 * bitOf(instant.mSeconds);
        if (HasWeightedKey(file) && k + 1 < n) {
            const double keys =
                std::max(std::fabs(KTime(from).GetSecondDouble()), std::fabs(KTime(to).GetSecondDouble()));
            blur += 4 * bitOf(std::max(keys, std::fabs(instant.mSeconds))) + 1e-15 * KTime(to - from).GetSecondDouble();
        }
        const double ticks = blur * double(kSecond);
        if (ticks == 0) return 0;
        const kLongLong near = std::llround(std::ceil(ticks));
        const double at = file.Evaluate(KTime(t));
        const double moves = std::max(std::fabs(file.Evaluate(KTime(std::max(t - near, from + 1))) - at),
                                      std::fabs(file.Evaluate(KTime(std::min(t + near, to - 1))) - at));
        return ticks < 1 ? ticks * moves : moves;
    }
    // Whether the host plays the file at each instant weighed (Instants), where the file plays a number:
    // within a millionth of the range the file plays (its keys' values, the extremes of its segments as
    // KFCurve::FindPeaks finds them and its values at the instants, 1 at least), two last bits of the
    // file's value (a float) and what the file moves where the host cannot tell (Moves); a
    // millionth fifty times over on a curve that plays ten times past its keys' values (slopes beside a
    // jump), which the file evaluates in floats of its handles' far larger values. The worst share of
    // the range in worst, or in steep for such a curve.
    bool PlaysTheFile(const TFnAnimCurve& host, double toFile, KFCurve& file, double& worst, double& steep) const {
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (int k = 0; k < file.KeyGetCount(); ++k) {
            const double value = file.KeyGetPtr(k)->GetValue();
            if (std::isfinite(value)) low = std::min(low, value), high = std::max(high, value);
        }
        const double keys = std::max(high - low, 1.0);
        for (int k = 0; k + 1 < file.KeyGetCount(); ++k) {
            float peaks[2];
            const int found = file.FindPeaks(k, peaks[0], peaks[1]);
            for (int p = 0; p < found; ++p) {
                const double peak = peaks[p];
                if (std::isfinite(peak)) low = std::min(low, peak), high = std::max(high, peak);
            }
        }
        const std::vector<Instant> instants = Instants(file);
        std::vector<double> want;
        for (const Instant& instant : instants) {
            want.push_back(file.Evaluate(KTime(instant.mTick)));
            if (std::isfinite(want.back())) low = std::min(low, want.back()), high = std::max(high, want.back());
        }
        const double range = std::max(high - low, 1.0);
        const bool past = range > 10 * keys;
        double& share = past ? steep : worst;
        bool plays = true;
        for (std::size_t i = 0; i < instants.size(); ++i) {
            const double moves = Moves(file, instants[i]);
            if (std::isnan(want[i]) || std::isnan(moves)) continue;
            const double played = host.evaluate(TTime(instants[i].mSeconds, TTime::kSeconds)) * toFile;
            const double off = std::fabs(played - want[i]);
            share = std::max(share, off / range);
            plays = plays && off <= (past ? 5e-5 : 1e-6) * range + std::ldexp(std::fabs(want[i]), -22) + moves;
        }
        return plays;
    }
    // The file's keys in full, for a failure to show: tick, value, interpolation and mode, slopes.
    static std::string Keys(KFCurve& curve) {
        std::string keys = HasWeightedKey(curve) ? " weighted" : "";
        for (int k = 0; k < curve.KeyGetCount(); ++k) {
            const KFCurveKey& key = *curve.KeyGetPtr(k);
            keys += " " + std::to_string(key.GetTime().Get()) + ":" + std::to_string(key.GetValue()) + ":" +
                    std::to_string(key.GetInterpolation() | key.GetTangeantMode() | key.GetConstantMode()) + "(" +
                    std::to_string(curve.KeyGetLeftDerivative(k)) + "," +
                    std::to_string(curve.KeyGetRightDerivative(k)) + ")";
        }
        return keys;
    }
    static bool HasWeightedKey(KFCurve& curve) {
        for (int k = 0; k < curve.KeyGetCount(); ++k)
            if (curve.KeyIsLeftTangeantWeighted(k) || curve.KeyIsRightTangeantWeighted(k)) return true;
        return false;
    }
    // The keys of no number in the curve, and the warning a curve with any gives (added to expected).
    static int LeftOut(KFCurve& curve, const std::string& name, std::vector<std::string>& expected) {
        int nans = 0;
        for (int k = 0; k < curve.KeyGetCount(); ++k) nans += std::isnan(curve.KeyGetPtr(k)->GetValue());
        if (nans > 0)
            expected.push_back("// Warning: " + name + ": " + std::to_string(nans) + (nans == 1 ? " key" : " keys") +
                               " left out (a value that is not a number, or a time too close to another key).");
        return nans;
    }
    // The host warnings given since the transcript held so many lines.
    static std::vector<std::string> WarningsSince(std::size_t lines) {
        std::vector<std::string> warnings;
        const std::vector<std::string>& transcript = standin::transcript();
        for (std::size_t i = lines; i < transcript.size(); ++i)
            if (transcript[i].rfind("// Warning: ", 0) == 0) warnings.push_back(transcript[i]);
        return warnings;
    }
};

// Six files a rate (binary and ASCII), forty nodes each with six curves: every curve plays the file
// at every frame and between; the only warnings are one a curve with a key of no number, saying how
// many it left out.
TEST_P(WrittenCurvesTest, EveryCurvePlaysTheFileAndEveryWarningIsTrue) {
    std::mt19937 random(173u + unsigned(PerSecond()));
    Scan scan;
    for (int file = 0; file < 6; ++file) {
        std::vector<WrittenCurve> written;
        for (int c = 0; c < kNodes * int(std::size(kChannels)); ++c) written.push_back(Generate(random, PerSecond()));
        ImportAndWeigh("written" + std::to_string(file), written, file % 2 == 1, scan);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(scan.mWrong, 0) << "of " << scan.mCurves << " curves (the first three):" << scan.mReport;
    EXPECT_GT(scan.mLeftOut, 0) << "no curve had a key of no number";
    const auto share = [](double value) {
        std::ostringstream text;
        text << std::setprecision(3) << value;
        return text.str();
    };
    RecordProperty("curves", scan.mCurves);
    RecordProperty("keysLeftOut", scan.mLeftOut);
    RecordProperty("warnings", scan.mWarned);
    RecordProperty("worst", share(scan.mWorst));
    RecordProperty("worstSteep", share(scan.mSteep));
}

// Keys just before a frame, with another key just before them, at 24 fps frame 1 (tick 1,924,423,250),
// 10,000,000 s and -100,000,000 s on, and on a frame of 25 a second; the last key ten of the host's
// frames on. 0 (linear) 48 ticks before the frame, 0 ("next") 47 before, 5 after: the frame plays the
// next key's 5. 0 and 0 (linear) 40 and 39 ticks before it, 10 (linear) 100 after: the frame plays
// 10 * 39 / 139 (2.806), the second key held apart from the first up to a hair before the frame. Each
// plays the file at every frame and between, and nothing is said.
TEST_P(WrittenCurvesTest, KeysJustBeforeAFrameAfterAnotherPlayTheFile) {
    const kLongLong frame = kSecond / PerSecond();
    const auto line = [](kLongLong tick, float value) {
        return WrittenKey{tick, value, KFCURVE_INTERPOLATION_LINEAR, 0, 0, 0};
    };
    std::vector<WrittenCurve> written;
    for (const double seconds : {0.0, 1e7, -1e8}) {
        const kLongLong on = std::llround(seconds) * kSecond;
        for (const kLongLong at : {on + frame, FrameAtOrAfter(on + frame + 1, 25)}) {
            const kLongLong last = at + 10 * frame;
            WrittenCurve next, apart;
            next.mKeys = {line(at - 48, 0), line(at - 47, 0), line(last, 5)};
            next.mKeys[1].mInterpolation = KFCURVE_INTERPOLATION_CONSTANT;
            next.mKeys[1].mMode = KFCURVE_CONSTANT_NEXT;
            apart.mKeys = {line(at - 40, 0), line(at - 39, 0), line(at + 100, 10), line(last, 10)};
            for (WrittenCurve* curve : {&next, &apart}) {
                curve->mWeights.assign(2 * curve->mKeys.size(), 1.0f / 3);
                written.push_back(*curve);
            }
        }
    }
    Scan scan;
    ImportAndWeigh("close", written, false, scan);
    if (HasFatalFailure()) return;
    EXPECT_EQ(scan.mWrong, 0) << "of " << scan.mCurves << " curves (the first three):" << scan.mReport;
    // The worked values at the host's frame 1.
    const TTime one(1, GetParam());
    EXPECT_EQ(TFnAnimCurve(standin::plug("N0.translateX")).evaluate(one), 5.0);
    EXPECT_NEAR(TFnAnimCurve(standin::plug("N0.translateY")).evaluate(one), 10.0 * 39 / 139, 1e-5);
}

// A "next" key with another key 1 to 20 ns (46 to 924 ticks) after it and a frame between them, of the
// host's rate or of 25 a second, near 0 s and from random frames far along: the frame plays the next
// key's value, as the file does. The worked one: "next" 0 at tick 1,924,422,750, 5 (linear) 700 ticks
// on and at 24 fps frame 11; 24 fps frame 1 (tick 1,924,423,250) plays 5, not the 0 held up to the key
// after. Each curve plays the file at every frame and between, and nothing is said.
TEST_P(WrittenCurvesTest, ANextKeyNanosecondsBeforeAnotherAcrossAFramePlaysTheNextValue) {
    const auto key = [](kLongLong tick, float value, unsigned interpolation, unsigned mode) {
        return WrittenKey{tick, value, interpolation, mode, 0, 0};
    };
    const unsigned line = KFCURVE_INTERPOLATION_LINEAR, held = KFCURVE_INTERPOLATION_CONSTANT;
    const kLongLong film = kSecond / 24;
    std::vector<WrittenCurve> written(1);
    written[0].mKeys = {key(1924422750, 0, held, KFCURVE_CONSTANT_NEXT), key(1924423450, 5, line, 0),
                        key(11 * film, 5, line, 0)};
    std::mt19937 random(186u + unsigned(PerSecond()));
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    static const double kStarts[] = {0, 1e5, -1e5, 1e7, -1e7, 1e8, -1e8};
    // The key after the "next" key: straight, held, automatic or user.
    static const std::pair<unsigned, unsigned> kAfter[] = {{line, 0},
                                                           {held, KFCURVE_CONSTANT_STANDARD},
                                                           {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO},
                                                           {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER}};
    while (written.size() < kNodes * std::size(kChannels)) {
        const kLongLong rate = pick(2) == 0 ? PerSecond() : 25;
        kLongLong number = std::llround(kStarts[pick(7)] * uniform(1.0, 1.9) * double(rate));
        if (number == 0) number = 1 + pick(100);
        const kLongLong frame = number * (kSecond / rate);
        const kLongLong gap = 46 + pick(879), next = frame - 1 - pick(int(gap - 1));
        const float value = float(uniform(-10, 10)), other = float(uniform(-10, 10));
        const auto [interpolation, mode] = kAfter[pick(4)];
        WrittenCurve curve;
        curve.mKeys = {key(next - std::llround(uniform(0.02, 1) * double(kSecond)), float(uniform(-10, 10)), line, 0),
                       key(next, value, held, KFCURVE_CONSTANT_NEXT), key(next + gap, other, interpolation, mode),
                       key(next + gap + std::llround(uniform(0.02, 1) * double(kSecond)), value, line, 0)};
        curve.mKeys[2].mRight = curve.mKeys[2].mNextLeft = float(uniform(-10, 10));
        written.push_back(curve);
    }
    for (WrittenCurve& curve : written) curve.mWeights.assign(2 * curve.mKeys.size(), 1.0f / 3);
    Scan scan;
    ImportAndWeigh("nanoseconds", written, false, scan);
    if (HasFatalFailure()) return;
    EXPECT_EQ(scan.mWrong, 0) << "of " << scan.mCurves << " curves (the first three):" << scan.mReport;
    EXPECT_EQ(TFnAnimCurve(standin::plug("N0.translateX")).evaluate(TTime(1, TTime::kFilm)), 5.0);
}

// With the import's master scale at 2 (kImportMasterScale in the settings file), the translation
// comes in twice the file's and the rotation as it is, at every frame and between: a user key leaving
// 0 at 0 s with 3 a second for 1 at 1 s, arriving with -2 (2.25 at 0.5 s, twice 1.125); flat eases
// from 0 to 1 over a second with weights 0.9 and 0.9, 0.99 and 0.99 (2 * 0.5 at 0.5 s), the rotation
// keyed at other times (0.25 s, 0.5 s, 0.75 s); two files of random curves. Nothing is said.
TEST_P(WrittenCurvesTest, TheMasterScaleScalesTheTranslationAtEveryFrameAndBetween) {
    LoadMasterScale("2");
    if (HasFatalFailure()) return;
    const auto key = [](double seconds, float value, unsigned interpolation, float right, float nextLeft) {
        return WrittenKey{std::llround(seconds * double(kSecond)), value, interpolation, KFCURVE_TANGEANT_USER,
                          right, nextLeft};
    };
    const unsigned cubic = KFCURVE_INTERPOLATION_CUBIC, line = KFCURVE_INTERPOLATION_LINEAR;
    std::vector<WrittenCurve> written(6);
    written[0].mKeys = {key(0, 0, cubic, 3, -2), key(1, 1, cubic, -2, -2)};
    written[1].mKeys = written[2].mKeys = {key(0, 0, cubic, 0, 0), key(1, 1, cubic, 0, 0)};
    written[3].mKeys = {key(0.25, 0, line, 0, 0), key(0.5, 10, line, 0, 0)};
    written[4].mKeys = {key(0.5, 5, line, 0, 0), key(0.75, -5, line, 0, 0)};
    written[5].mKeys = {key(0.75, 1, line, 0, 0)};
    for (WrittenCurve& curve : written) curve.mWeights.assign(2 * curve.mKeys.size(), 1.0f / 3);
    written[1].mWeighted = written[2].mWeighted = true;
    written[1].mWeights = {0.9f, 0.9f, 0.9f, 0.9f};
    written[2].mWeights = {0.99f, 0.99f, 0.99f, 0.99f};
    Scan scan;
    ImportAndWeigh("scaled", written, false, scan, 2.0);
    if (HasFatalFailure()) return;
    const TTime half(0.5, TTime::kSeconds);
    EXPECT_NEAR(TFnAnimCurve(standin::plug("N0.translateX")).evaluate(half), 2.25, 1e-5);
    EXPECT_NEAR(TFnAnimCurve(standin::plug("N0.translateY")).evaluate(half), 1.0, 1e-5);
    EXPECT_NEAR(TFnAnimCurve(standin::plug("N0.translateZ")).evaluate(half), 1.0, 1e-5);
    std::mt19937 random(1790u + unsigned(PerSecond()));
    for (int file = 0; file < 2; ++file) {
        written.clear();
        for (int c = 0; c < kNodes * int(std::size(kChannels)); ++c) written.push_back(Generate(random, PerSecond()));
        ImportAndWeigh("scaled" + std::to_string(file), written, file == 1, scan, 2.0);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(scan.mWrong, 0) << "of " << scan.mCurves << " curves (the first three):" << scan.mReport;
}

// With the import's master scale at 0.01 and at 0.1, the top nodes' translation and scaling come in the
// scale times the file's at every frame and between: automatic keys whose segments' slopes nearly cancel
// (Cancelling), where the scaled key's slope lies below the rounding of its segments'. Nothing is said.
TEST_P(WrittenCurvesTest, TheMasterScaleScalesAutomaticKeysAndScalingAtEveryFrameAndBetween) {
    mChannels.assign(std::begin(kScaledChannels), std::end(kScaledChannels));
    std::mt19937 random(1864u + unsigned(PerSecond()));
    Scan scan;
    for (const double scale : {0.01, 0.1}) {
        LoadMasterScale(scale == 0.01 ? "0.01" : "0.1");
        if (HasFatalFailure()) return;
        std::vector<WrittenCurve> written;
        for (int c = 0; c < 20 * int(mChannels.size()); ++c)
            written.push_back(Cancelling(random));
        ImportAndWeigh("scaled" + std::to_string(written.size()) + (scale == 0.01 ? "a" : "b"), written, false, scan,
                       scale);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(scan.mWrong, 0) << "of " << scan.mCurves << " curves, worst " << scan.mWorst
                              << " (the first three):" << scan.mReport;
}

// At master scales far from 1 (1e-9 and 1e9) the top nodes' translation and scaling come in the scale
// times the file's at every frame and between: an automatic key before a straight one (its parameter
// 0.052), automatic sides beyond 500 (800 and -700, 600 before a held key), which add slopes of their
// own, user keys weighted and not. Nothing is said.
TEST_P(WrittenCurvesTest, MasterScalesFarFromOneScaleEveryCurve) {
    mChannels.assign(std::begin(kScaledChannels), std::end(kScaledChannels));
    const unsigned cubic = KFCURVE_INTERPOLATION_CUBIC, line = KFCURVE_INTERPOLATION_LINEAR;
    const auto key = [](double seconds, float value, unsigned interpolation, unsigned mode, float right,
                        float nextLeft) {
        return WrittenKey{std::llround(seconds * double(kSecond)), value, interpolation, mode, right, nextLeft};
    };
    std::vector<WrittenCurve> written(6);
    written[0].mKeys = {key(0, 0, cubic, KFCURVE_TANGEANT_AUTO, 0.052f, 0.052f), key(0.5, 3, line, 0, 0, 0),
                        key(1, 1, line, 0, 0, 0)};
    written[1].mKeys = {key(0, 0, cubic, KFCURVE_TANGEANT_AUTO, 0, 0),
                        key(0.4, 2, cubic, KFCURVE_TANGEANT_AUTO_BREAK, 800, -700),
                        key(1, -1, cubic, KFCURVE_TANGEANT_AUTO, 0, 0)};
    written[2].mKeys = {key(0, 1, cubic, KFCURVE_TANGEANT_USER_BREAK, 3, -2), key(0.7, 4, cubic, KFCURVE_TANGEANT_AUTO, 0, 0),
                        key(1.2, -2, cubic, KFCURVE_TANGEANT_USER, 5, 5)};
    written[3].mKeys = {key(0, 2, cubic, KFCURVE_TANGEANT_AUTO, 600, 600),
                        key(0.5, 1, KFCURVE_INTERPOLATION_CONSTANT, 0, 0, 0), key(1, 3, line, 0, 0, 0)};
    written[4].mKeys = written[1].mKeys;
    written[5].mKeys = written[2].mKeys;
    for (WrittenCurve& curve : written) curve.mWeights.assign(2 * curve.mKeys.size(), 1.0f / 3);
    written[4].mWeighted = written[5].mWeighted = true;
    written[4].mWeights = written[5].mWeights = {0.6f, 0.2f, 0.5f, 0.7f, 0.3f, 0.3f};
    Scan scan;
    for (const double scale : {1e-9, 1e9}) {
        LoadMasterScale(scale < 1 ? "1e-9" : "1e9");
        if (HasFatalFailure()) return;
        ImportAndWeigh(scale < 1 ? "small" : "large", written, false, scan, scale);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(scan.mWrong, 0) << "of " << scan.mCurves << " curves, worst " << scan.mWorst
                              << " (the first three):" << scan.mReport;
}

// Into a Z-up scene a rotation about X comes in turned a quarter with the rest: the host's X angle the
// file's plus 90 degrees, its Y and Z 0 (each within a whole turn and 1e-5 of the range), at every
// frame and between, the translation keyed at other times. 10 to 50 degrees over a second on automatic
// keys with translation keys at 0.25, 0.5 and 0.75 s; 80 to 100 degrees, past 180 once turned; random
// automatic, user and straight curves between -270 and 270 degrees, every other one weighted, keyed
// apart from their random translation. Nothing is said.
TEST_P(WrittenCurvesTest, RotationsIntoAZUpSceneTurnAQuarterAtEveryFrameAndBetween) {
    ASSERT_TRUE(standin::setUpAxis("z"));
    const auto key = [](double seconds, float value, unsigned interpolation, unsigned mode, float right,
                        float nextLeft) {
        return WrittenKey{std::llround(seconds * double(kSecond)), value, interpolation, mode, right, nextLeft};
    };
    const unsigned cubic = KFCURVE_INTERPOLATION_CUBIC, line = KFCURVE_INTERPOLATION_LINEAR;
    const unsigned automatic = KFCURVE_TANGEANT_AUTO, user = KFCURVE_TANGEANT_USER;
    std::vector<WrittenCurve> written;
    // A node's six curves: the translation's on X, Y and Z, the rotation's on X alone.
    const auto node = [&written](const WrittenCurve& translation, const WrittenCurve& rotation) {
        for (const WrittenCurve* curve : {&translation, &translation, &translation, &rotation})
            written.push_back(*curve);
        written.resize(written.size() + 2);
    };
    WrittenCurve translation, rotation;
    translation.mKeys = {key(0.25, 1, line, 0, 0, 0), key(0.5, 3, line, 0, 0, 0), key(0.75, -2, line, 0, 0, 0)};
    rotation.mKeys = {key(0, 10, cubic, automatic, 0, 0), key(1, 50, cubic, automatic, 0, 0)};
    node(translation, rotation);
    rotation.mKeys = {key(0, 80, line, 0, 0, 0), key(1, 100, line, 0, 0, 0)};
    node(translation, rotation);
    std::mt19937 random(1865u + unsigned(PerSecond()));
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    for (int n = 0; n < 30; ++n) {
        translation.mKeys.clear(), rotation.mKeys.clear();
        for (double t = uniform(0, 0.5); t < 2; t += uniform(0.05, 0.6))
            translation.mKeys.push_back(key(t, float(uniform(-5, 5)), line, 0, 0, 0));
        for (double t = uniform(0, 0.5); t < 2; t += uniform(0.05, 0.6)) {
            const int form = std::uniform_int_distribution<int>(0, 2)(random);
            const float slope = float(uniform(-200, 200));
            rotation.mKeys.push_back(key(t, float(uniform(-270, 270)), form == 0 ? line : cubic,
                                         form == 0 ? 0 : form == 1 ? automatic : user, form == 2 ? slope : 0,
                                         form == 2 ? slope : 0));
        }
        node(translation, rotation);
    }
    for (WrittenCurve& curve : written) curve.mWeights.assign(2 * curve.mKeys.size(), 1.0f / 3);
    // Every other random rotation weighted, where a key inserted at the translation's times would bend it.
    for (std::size_t n = 3; n < written.size() / 6; n += 2) {
        WrittenCurve& weighted = written[6 * n + 3];
        weighted.mWeighted = true;
        for (std::size_t w = 0; w < weighted.mWeights.size(); ++w) weighted.mWeights[w] = w % 2 ? 0.2f : 0.9f;
    }
    const std::string path = WriteCurves("turned", written, false);
    std::vector<KFCurve> read = ReadCurves(path, written.size());
    ASSERT_EQ(read.size(), written.size());
    const std::size_t lines = standin::transcript().size();
    ASSERT_TRUE(ImportAtZero(path)) << Log();
    EXPECT_EQ(WarningsSince(lines), std::vector<std::string>());
    int wrong = 0;
    std::string report;
    for (std::size_t n = 0; n < written.size() / 6; ++n) {
        KFCurve& file = read[6 * n + 3];
        double low = HUGE_VAL, high = -HUGE_VAL;
        const std::vector<Instant> instants = Instants(file);
        for (const Instant& instant : instants) {
            const double value = file.Evaluate(KTime(instant.mTick));
            low = std::min(low, value), high = std::max(high, value);
        }
        const double allowed = 1e-5 * std::max(high - low, 1.0);
        const std::string name = "N" + std::to_string(n);
        // The angle an axis plays: its curve's, or its value where the turn left it without one.
        const auto angle = [&name](const char* axis, const TTime& at) {
            const TPlug plug = standin::plug((name + ".rotate" + axis).c_str());
            TStatus status;
            const TFnAnimCurve curve(plug, &status);
            double value = 0;
            if (status) return curve.evaluate(at) * kDegrees;
            plug.getValue(value);
            return value * kDegrees;
        };
        double worst = 0;
        for (const Instant& instant : instants) {
            const TTime at(instant.mSeconds, TTime::kSeconds);
            const double want[3] = {file.Evaluate(KTime(instant.mTick)) + 90, 0, 0};
            const double played[3] = {angle("X", at), angle("Y", at), angle("Z", at)};
            for (int i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(std::remainder(played[i] - want[i], 360.0)));
        }
        if (worst > allowed && ++wrong <= 3)
            report += "\n  " + name + " off by " + std::to_string(worst) + " degrees:" + Keys(file);
    }
    EXPECT_EQ(wrong, 0) << "of " << written.size() / 6 << " nodes (the first three):" << report;
}

// The master scales back at 1 after each case: the module keeps its settings over a reload.
class MasterScaleTest : public ImportModeTest {
protected:
    void TearDown() override {
        LoadSetting("kImportMasterScale", "1.0");
        LoadSetting("kExportMasterScale", "1.0");
        ImportModeTest::TearDown();
    }
};

// A master scale of 0, -0 or -1 is taken by no import or export: said at start-up, with the option and
// its value, and again by each command, which leaves the scene unscaled (the export in its log too).
TEST_F(MasterScaleTest, OneNoSceneTakesIsSaidAtStartUpAndByEachCommand) {
    const std::string path = Write("moved", [](KZeqSdkManager& manager, KZeqScene& scene) {
        BuildScene(manager, scene, "N0").at("N0").mNode->SetDefaultT(KZeqVector4(0, 2, 0, 0));
    });
    for (const char* scale : {"0", "-0", "-1"}) {
        SCOPED_TRACE(scale);
        const std::string cannot =
            std::string(" = ") + scale + " cannot be applied (a master scale lies between 1.2e-38 and 3.4e+38)";
        const std::string imported = "kImportMasterScale" + cannot + ": the scene is imported unscaled";
        const std::string exported = "kExportMasterScale" + cannot + ": the scene is exported unscaled";
        LoadSetting("kImportMasterScale", scale);
        standin::clearTranscript();
        LoadSetting("kExportMasterScale", scale);
        if (HasFatalFailure()) return;
        const std::string startUp = "// Warning: Zeq: the settings file's ";
        EXPECT_EQ(Warnings("master scale"), std::vector<std::string>({startUp + imported, startUp + exported}));
        standin::clearTranscript();
        ASSERT_TRUE(Run("ZEQImport -f \"" + path + "\"")) << Log();
        EXPECT_EQ(Warnings("master scale"), std::vector<std::string>({"// Warning: " + imported + "."}));
        EXPECT_NE(Log().find(imported + "."), std::string::npos) << Log();
        EXPECT_EQ(HostAttr("N0.translateY"), "2");
        if (!ExporterRegistered()) continue;
        standin::clearTranscript();
        ASSERT_TRUE(Run("ZEQExport -f \"" + mDirectory + "out.zeq\""));
        EXPECT_EQ(Warnings("master scale"), std::vector<std::string>({"// Warning: ZEQExport: " + exported + "."}));
        EXPECT_NE(Log().find("ZEQ Export Warning: " + exported + "."), std::string::npos) << Log();
    }
}

// A key the master scale takes past the largest float comes in held at the largest float of its sign,
// said as that: 1e38 and -1e38 under a scale of 1000, beside a key of 1 it scales as it should.
TEST_F(MasterScaleTest, AKeyScaledPastAFloatIsHeldAndSaidSo) {
    LoadSetting("kImportMasterScale", "1000");
    if (HasFatalFailure()) return;
    const std::string path = Write("far", [](KZeqSdkManager& manager, KZeqScene& scene) {
        KZeqNode* node = BuildScene(manager, scene, "N0").at("N0").mNode;
        scene.CreateTake("Take 001");
        node->SetCurrentTakeNode("Take 001");
        KFCurve* curve = node->GetCurrentTakeNode()->GetTranslationX();
        Key(curve, 0, 1e38f);
        Key(curve, 1, 1);
        Key(curve, 2, -1e38f);
    });
    standin::clearTranscript();
    ASSERT_TRUE(ImportAtZero(path)) << Log();
    const std::string said =
        "// Warning: Node N0: 2 of its values and slopes go beyond the largest float under the master scale: each is "
        "held at the largest float of its sign.";
    EXPECT_EQ(Warnings(""), std::vector<std::string>({said}));
    const TFnAnimCurve host(standin::plug("N0.translateX"));
    EXPECT_EQ(host.evaluate(TTime(0.0, TTime::kSeconds)), double(FLT_MAX));
    EXPECT_NEAR(host.evaluate(TTime(1.0, TTime::kSeconds)), 1000, 1e-3);
    EXPECT_EQ(host.evaluate(TTime(2.0, TTime::kSeconds)), -double(FLT_MAX));
}

INSTANTIATE_TEST_SUITE_P(Rates, WrittenCurvesTest,
                         ::testing::Values(TTime::kFilm, TTime::kNTSCFrame, TTime::kNTSCField),
                         importtest::RateName);

}  // namespace
