// Constant keys that take the next key's value ("next" mode), alone and beside automatic keys, and
// user-break keys before a last key that is not cubic, on a null's scaling Z, written by the SDK and
// imported into the host at 24, 30 and 60 frames a second: the host plays what the SDK's evaluation
// of the file's curve plays on every frame, between frames, around each key, before the first key
// and after the last; the file the export then writes plays it too, near the start of the time line
// and far along it (every frame about "next" keys on frames up to 199,000,000 s either side of 0), and
// after the step key of a "next" key is given another value in the host.
#include "importtest_support.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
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
// Constant next, constant standard, linear, cubic automatic, and cubic user-break (leaving with a
// slope of 4 a second, the next key arriving with 18).
enum Kind { kNext, kHold, kLine, kAuto, kBreak };

// A key at seconds plus frames of the host plus ticks.
struct Key {
    double mSeconds;
    kLongLong mFrames;
    kLongLong mTicks;
    float mValue;
    Kind mKind;
};
struct Case {
    const char* mName;
    std::vector<Key> mKeys;
};
const Case kCases[] = {
    {"WorkedExample", {{0, 0, 0, 1, kNext}, {1, 0, 0, 2, kHold}, {1.5, 0, 0, 1.5f, kHold}}},
    {"LastKey", {{0, 0, 0, 1, kHold}, {0.5, 0, 0, 2, kLine}, {1, 0, 0, 3, kNext}}},
    // One whose next value is its own among them.
    {"SeveralInARow",
     {{0, 0, 0, 1, kNext}, {0.5, 0, 0, 2, kNext}, {1, 0, 0, 3, kNext}, {1.5, 0, 0, 3, kNext}, {2, 0, 0, 5, kNext}}},
    // The next key a frame later, or as close as the host holds two keys apart (2 ns).
    {"NextKeyAFrameLater", {{0.5, 0, 0, 1, kNext}, {0.5, 1, 0, 2, kHold}, {1, 0, 0, 3, kHold}}},
    {"NextKeyJustApart", {{0.5, 0, 0, 1, kNext}, {0.5, 0, 92, 2, kLine}, {1, 0, 0, 3, kHold}}},
    // The take plays the next value on the frame a tick after the key; the line before ends at its own.
    {"ATickBeforeAFrame", {{0, 0, 0, 0, kLine}, {0.5, 0, -1, 4, kNext}, {1, 0, 0, 8, kHold}, {1.5, 0, 0, 6, kHold}}},
    {"FirstKeyATickBeforeAFrame", {{0.5, 0, -1, 4, kNext}, {1, 0, 0, 8, kHold}}},
    // A tick after a frame, and between two: their own values live on no frame.
    {"OffTheFrames",
     {{0, 0, 0, 0, kLine}, {0.5, 0, 1, 4, kNext}, {0.5, 2, 1000000, 8, kNext}, {1, 0, 0, 2, kLine}, {2, 0, 0, 0, kLine}}},
    // Automatic keys beside a "next" key keep the slopes the file gives them: 2.625 at 0.25 s in the
    // first, 5.5625 at 1.25 s in the second.
    {"AutoBefore", {{0, 0, 0, 0, kAuto}, {0.5, 0, 0, 5, kNext}, {1, 0, 0, 8, kLine}}},
    {"AutoAfter", {{0, 0, 0, 0, kLine}, {0.5, 0, 0, 5, kNext}, {1, 0, 0, 8, kAuto}, {1.5, 0, 0, 2, kLine}}},
    {"AutoAroundAndOffTheFrames",
     {{0, 0, 0, 1, kAuto}, {0.5, 0, -1, 4, kNext}, {1, 0, 0, 8, kAuto}, {1.5, 0, 0, 6, kAuto}, {2, 0, 0, 3, kNext},
      {2.5, 0, 0, -2, kAuto}}},
    // A user-break key arriving at a last key that is not cubic with its own slope: -43/9 at 5/6 s.
    {"BreakBeforeLastHold", {{0, 0, 0, 0, kAuto}, {0.5, 0, 0, 9, kBreak}, {1, 0, 0, -8, kHold}}},
    {"BreakBeforeLastNext", {{0, 0, 0, 0, kAuto}, {0.5, 0, 0, 9, kBreak}, {1, 0, 0, -8, kNext}}},
    {"BreakBeforeLastLine", {{0, 0, 0, 0, kAuto}, {0.5, 0, 0, 9, kBreak}, {1, 0, 0, -8, kLine}}},
    {"BreakOffTheFrames", {{0.5, 0, 7, 1, kBreak}, {1, 1, 1000000, 3, kBreak}, {1.5, 0, -1, -2, kNext}}},
    // The tick before 0, whose frame is the first after it like any other.
    {"ATickBeforeZero", {{-0.5, 0, 0, 0, kLine}, {0, 0, -1, 4, kNext}, {0.5, 0, 0, 8, kHold}, {1, 0, 0, 6, kHold}}},
};

// The scaling Z curve of "N" in the file's take "Take 001", as the SDK reads it.
bool ReadCurve(const std::string& path, KFCurve& out) {
    return importtest::ReadTake(path, "N", [&](KZeqTakeNode& take) {
        if (!take.GetScaleZ()) return false;
        out.CopyFrom(*take.GetScaleZ());
        return out.KeyGetCount() > 0;
    });
}

class NextKeyImportTest : public ImportModeTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ImportModeTest::SetUp();
        standin::setUnits(TDistance::kCentimeters, TAngle::kDegrees, GetParam());
    }
    kLongLong Frame() const { return std::llround(kSecond / TTime::unitsPerSecond(GetParam())); }
    // The keys on N's scaling Z, offset ticks later, written, read back by the SDK into mFileCurve and
    // imported.
    void Import(const std::vector<Key>& keys, kLongLong offset = 0) {
        mFile = Write("next", [&](KZeqSdkManager& manager, KZeqScene& scene) {
            KZeqNode* node = BuildScene(manager, scene, "N").at("N").mNode;
            scene.CreateTake("Take 001");
            node->SetCurrentTakeNode("Take 001");
            for (const Key& k : keys) {
                const KTime time(offset + std::llround(k.mSeconds * kSecond) + k.mFrames * Frame() + k.mTicks);
                const bool cubic = k.mKind == kAuto || k.mKind == kBreak;
                KFCurveKey key;
                key.Set(time, k.mValue,
                        k.mKind == kLine ? KFCURVE_INTERPOLATION_LINEAR
                        : cubic          ? KFCURVE_INTERPOLATION_CUBIC
                                         : KFCURVE_INTERPOLATION_CONSTANT,
                        k.mKind == kNext    ? KFCURVE_CONSTANT_NEXT
                        : k.mKind == kAuto  ? KFCURVE_TANGEANT_AUTO
                        : k.mKind == kBreak ? KFCURVE_TANGEANT_USER_BREAK
                                            : KFCURVE_CONSTANT_STANDARD,
                        k.mKind == kBreak ? 4.0f : 0.0f, k.mKind == kBreak ? 18.0f : 0.0f, KFCURVE_WEIGHTED_NONE,
                        KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0);
                node->GetCurrentTakeNode()->GetScaleZ()->KeyAdd(time, key);
            }
        });
        ASSERT_TRUE(ReadCurve(mFile, mFileCurve));
        ASSERT_TRUE(Run("file -f -new") && ImportAtZero(mFile)) << Log();
        TStatus status;
        mHost = TFnAnimCurve(standin::plug("N.scaleZ"), &status);
        ASSERT_TRUE(status) << Log();
    }
    double Host(kLongLong t) const { return mHost.evaluate(TTime(double(t) / double(kSecond), TTime::kSeconds)); }
    // The host's curve written by the export and read back by the SDK; false (the test marked
    // skipped, nothing checked) in a build without the exporter.
    bool Exported(KFCurve& written) {
        if (!ExporterRegistered()) return false;
        const std::string exported = mDirectory + "exported.zeq";
        const bool ran = Run("ZEQExportShowUI 0") && Run("ZEQExport -f \"" + exported + "\"");
        EXPECT_TRUE(ran) << Log();
        const bool read = ran && ReadCurve(exported, written);
        EXPECT_TRUE(read);
        return read;
    }
    // Whether a tick other than a frame's reads as the frame's seconds (far along, where a double's
    // seconds step by several ticks): there the host plays what it plays at the frame, which the
    // frame's own tick answers for.
    bool ReadsAsAFrame(kLongLong t) const {
        const kLongLong frame = Frame() * static_cast<kLongLong>(std::llround(double(t) / double(Frame())));
        return t != frame && double(t) / double(kSecond) == double(frame) / double(kSecond);
    }
    std::string Differences(const std::function<double(kLongLong)>& got) {
        return Differences([this](kLongLong t) { return mFileCurve.Evaluate(KTime(t)); }, got);
    }
    // Where got differs from want (the file's curve above) by more than a millionth of the range of
    // the file's key values: on every frame from a second before the first key to a second after
    // the last and in the middle of each, and a microsecond before, at and after each key; those
    // within clear of a key of the file's aside, but for the key's own instant (with ownInstants).
    std::string Differences(const std::function<double(kLongLong)>& want, const std::function<double(kLongLong)>& got,
                            kLongLong clear = 0, bool ownInstants = true) {
        const kLongLong frame = Frame(), n = mFileCurve.KeyGetCount();
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (int k = 0; k < n; ++k) {
            const double value = mFileCurve.KeyGetPtr(k)->GetValue();
            low = std::min(low, value), high = std::max(high, value);
        }
        const double tolerance = 1e-6 * std::max(high - low, 1.0);
        std::vector<kLongLong> times;
        const kLongLong first = mFileCurve.KeyGetPtr(0)->GetTime().Get();
        const kLongLong last = mFileCurve.KeyGetPtr(n - 1)->GetTime().Get();
        for (kLongLong f = (first - kSecond) / frame - 1; f * frame <= last + kSecond; ++f)
            times.insert(times.end(), {f * frame, f * frame + frame / 2});
        for (int k = 0; k < n; ++k)
            for (kLongLong d : {-kSecond / 1000000, kLongLong(0), kSecond / 1000000})
                times.push_back(mFileCurve.KeyGetPtr(k)->GetTime().Get() + d);
        std::string differences;
        for (const kLongLong t : times) {
            bool nearKey = false;
            for (int k = 0; k < n; ++k) {
                const kLongLong off = std::llabs(mFileCurve.KeyGetPtr(k)->GetTime().Get() - t);
                nearKey = nearKey || (off < clear && (off != 0 || !ownInstants || ReadsAsAFrame(t)));
            }
            if (nearKey) continue;
            const double wanted = want(t), value = got(t);
            if (!(std::fabs(wanted - value) <= tolerance))
                differences +=
                    " at " + std::to_string(t) + " ticks " + std::to_string(value) + " for " + std::to_string(wanted);
        }
        return differences;
    }

    // The frames among those given, and the frame on either side of each, at which got plays otherwise
    // than want by more than a millionth of the range of the file's key values ("frame: got for want",
    // the first ten). Each takes a frame: the file plays it at its tick, the host at its seconds.
    std::string FramesOff(const std::vector<kLongLong>& frames, const std::function<double(kLongLong)>& want,
                          const std::function<double(kLongLong)>& got) {
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (int k = 0; k < mFileCurve.KeyGetCount(); ++k) {
            low = std::min(low, double(mFileCurve.KeyGetPtr(k)->GetValue()));
            high = std::max(high, double(mFileCurve.KeyGetPtr(k)->GetValue()));
        }
        std::string off;
        int count = 0;
        for (const kLongLong f : frames) {
            for (const kLongLong at : {f - 1, f, f + 1}) {
                const double wanted = want(at), value = got(at);
                if (std::fabs(wanted - value) <= 1e-6 * std::max(high - low, 1.0) || ++count > 10) continue;
                off += " " + std::to_string(at) + ": " + std::to_string(value) + " for " + std::to_string(wanted);
            }
        }
        return count > 10 ? off + " and " + std::to_string(count - 10) + " more" : off;
    }
    double FileAt(kLongLong frame) { return mFileCurve.Evaluate(KTime(frame * Frame())); }
    double HostAt(kLongLong frame) const { return mHost.evaluate(TTime(double(frame), GetParam())); }

    std::string mFile;
    KFCurve mFileCurve;
    TFnAnimCurve mHost;
};

// 1 at 0 s (next), 2 at 1 s, 1.5 at 1.5 s: 1 at 0 s and before, 2 from the first frame to 1.5 s.
TEST_P(NextKeyImportTest, TheWorkedExamplePlaysTheNextValueFromTheFirstFrame) {
    Import(kCases[0].mKeys);
    if (HasFatalFailure()) return;
    for (kLongLong t : {-kSecond, kLongLong(0)}) EXPECT_EQ(Host(t), 1.0) << t;
    for (kLongLong t : {Frame(), kSecond / 2, kSecond * 3 / 2 - Frame()}) EXPECT_EQ(Host(t), 2.0) << t;
}

TEST_P(NextKeyImportTest, EveryCasePlaysAsTheFileAndExportsSo) {
    const bool exporter = ExporterRegistered();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mName);
        Import(c.mKeys);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Differences([this](kLongLong t) { return Host(t); }), "");
        if (!exporter) continue;
        const std::string exported = mDirectory + "exported.zeq";
        ASSERT_TRUE(Run("ZEQExportShowUI 0") && Run("ZEQExport -f \"" + exported + "\"")) << Log();
        KFCurve written;
        ASSERT_TRUE(ReadCurve(exported, written));
        EXPECT_EQ(Differences([&written](kLongLong t) { return written.Evaluate(KTime(t)); }), "");
    }
}

// The worked values of automatic keys beside a "next" key, in the host and in the file it exports.
TEST_P(NextKeyImportTest, AutomaticKeysBesideANextKeyPlayTheFilesSlopes) {
    const bool exporter = ExporterRegistered();
    const auto worked = {std::make_tuple(kCases[8], 0.25, 2.625), std::make_tuple(kCases[9], 1.25, 5.5625)};
    for (const auto& [c, seconds, want] : worked) {
        SCOPED_TRACE(c.mName);
        Import(c.mKeys);
        if (HasFatalFailure()) return;
        const kLongLong t = std::llround(seconds * kSecond);
        EXPECT_NEAR(mFileCurve.Evaluate(KTime(t)), want, 1e-6);
        EXPECT_NEAR(Host(t), want, 1e-6);
        if (!exporter) continue;
        const std::string exported = mDirectory + "exported.zeq";
        ASSERT_TRUE(Run("ZEQExportShowUI 0") && Run("ZEQExport -f \"" + exported + "\"")) << Log();
        KFCurve written;
        ASSERT_TRUE(ReadCurve(exported, written));
        EXPECT_NEAR(written.Evaluate(KTime(t)), want, 1e-6);
        // The pair of host keys went out as the file's one "next" key.
        EXPECT_EQ(written.KeyGetCount(), mFileCurve.KeyGetCount());
    }
}

// 0 at 0 s (automatic), 9 at 0.5 s (user-break, leaving with 4 a second, arriving at the next key
// with 18), -8 at 1 s (constant, "next" or linear): -43/9 at 5/6 s, in the file, the host and the
// file the export writes, whatever the last key's kind.
TEST_P(NextKeyImportTest, AUserBreakKeyArrivesAtALastKeyThatIsNotCubicWithItsOwnSlope) {
    const kLongLong t = kSecond * 5 / 6;
    for (const char* name : {"BreakBeforeLastHold", "BreakBeforeLastNext", "BreakBeforeLastLine"}) {
        SCOPED_TRACE(name);
        const Case* c = std::find_if(std::begin(kCases), std::end(kCases),
                                     [name](const Case& each) { return std::string(each.mName) == name; });
        ASSERT_NE(c, std::end(kCases));
        Import(c->mKeys);
        if (HasFatalFailure()) return;
        EXPECT_NEAR(mFileCurve.Evaluate(KTime(t)), -43.0 / 9, 1e-5);
        EXPECT_NEAR(Host(t), -43.0 / 9, 1e-5);
        KFCurve written;
        if (Exported(written)) {
            EXPECT_NEAR(written.Evaluate(KTime(t)), -43.0 / 9, 1e-5);
        }
    }
}

// 0 at 0 s (automatic), 5 at 0.5 s ("next"), 8 at 1 s (linear): the host plays 94/27 at 1/3 s. Given
// another value in the host, the step key the import added 10 ns after the "next" key (6), or the
// key after it (9), no longer makes one key with it: the export plays what the host plays all the
// same.
TEST_P(NextKeyImportTest, AStepKeyThatNoLongerMakesANextKeyExportsAsTheHostPlaysIt) {
    const std::vector<Key> keys = {{0, 0, 0, 0, kAuto}, {0.5, 0, 0, 5, kNext}, {1, 0, 0, 8, kLine}};
    for (const auto& [index, value] : {std::make_pair(2u, 6.0), std::make_pair(3u, 9.0)}) {
        SCOPED_TRACE(index);
        Import(keys);
        if (HasFatalFailure()) return;
        ASSERT_EQ(mHost.numKeys(), 4u);
        ASSERT_TRUE(mHost.setValue(index, value));
        const kLongLong t = kSecond / 3;
        EXPECT_NEAR(Host(t), 94.0 / 27, 1e-6);
        KFCurve written;
        if (!Exported(written)) continue;
        EXPECT_NEAR(written.Evaluate(KTime(t)), 94.0 / 27, 1e-6);
        EXPECT_EQ(Differences([this](kLongLong at) { return Host(at); },
                              [&written](kLongLong at) { return written.Evaluate(KTime(at)); }),
                  "");
    }
}

// Four of the last bits of a time's seconds in a double, in ticks: the farthest a key the host holds
// comes back from its time (a bit is 5 ticks 700,000 s on, 86 at 10,000,000 s, 1,376 at the ends).
double HostBits(kLongLong t) {
    const double seconds = std::fabs(double(t) / double(kSecond));
    return 4 * (std::nextafter(seconds, HUGE_VAL) - seconds) * double(kSecond);
}

// Far along the time line, and to its ends, where the host's times in seconds round to many ticks:
// away from the keys (by a tenth of a microsecond) every case plays in the host as the file, where
// the host holds every key (not two 2 ns apart 40,000,000 s on) and the 10 ns between a "next" key
// and its step key (not at the ends); the file the export writes plays as the host, each "next" key
// and its step key one key again where the file has it, at each key's own instant too. A "next" key
// on a frame 700,000 s and 10,000,000 s on plays its own value there in the file, the host and the
// export; 0, 5, 8 at 700,000 s, 700,000.5 s and 700,001 s play 94/27 a third of a second on.
TEST_P(NextKeyImportTest, FarAlongTheTimeLineEveryCasePlaysAsTheHostAndExportsSo) {
    const kLongLong clear = kSecond / 10000000;
    for (const double seconds : {7.0e5, 1.0e7, -4.0e7, 1.9e8}) {
        const kLongLong offset = std::llround(seconds) * kSecond;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.mName) + " at " + std::to_string(seconds) + " s");
            Import(c.mKeys, offset);
            if (HasFatalFailure()) return;
            const auto host = [this](kLongLong t) { return Host(t); };
            const bool holdsEveryKey = mHost.numKeys() >= unsigned(mFileCurve.KeyGetCount());
            const bool keepsGap = holdsEveryKey && HostBits(offset) / 4 < kSecond / 100000000;
            if (keepsGap) {
                // The host's seconds there do not tell a key's tick from those beside it.
                EXPECT_EQ(Differences([this](kLongLong t) { return mFileCurve.Evaluate(KTime(t)); }, host, clear, false),
                          "");
            }
            KFCurve written;
            if (!Exported(written)) continue;
            // At each key's own instant too, where the host keeps the 10 ns: at the ends a step key may
            // be left out, and a "next" key follow a held value at an instant of many ticks, over which
            // no one tick of a key plays the host's value.
            EXPECT_EQ(Differences(host, [&](kLongLong t) { return written.Evaluate(KTime(t)); }, clear, keepsGap), "");
            if (!holdsEveryKey) continue;
            ASSERT_EQ(written.KeyGetCount(), mFileCurve.KeyGetCount());
            for (int k = 0; k < written.KeyGetCount(); ++k) {
                const kLongLong want = mFileCurve.KeyGetPtr(k)->GetTime().Get();
                EXPECT_LE(std::fabs(double(written.KeyGetPtr(k)->GetTime().Get() - want)), HostBits(want)) << k;
            }
        }
    }
    // A "next" key on a frame: the host and the file play its own value there, and so does the export.
    for (const kLongLong seconds : {700000LL, 10000000LL}) {
        SCOPED_TRACE(seconds);
        const kLongLong offset = seconds * kSecond;
        Import({{0, 0, 0, 0, kAuto}, {0.5, 1, 0, 5, kNext}, {1, 0, 0, 8, kLine}}, offset);
        if (HasFatalFailure()) return;
        const kLongLong t = offset + kSecond / 2 + Frame();
        EXPECT_EQ(mFileCurve.Evaluate(KTime(t)), 5.0f);
        EXPECT_EQ(Host(t), 5.0);
        KFCurve written;
        if (Exported(written)) {
            EXPECT_NEAR(written.Evaluate(KTime(t)), 5.0, 1e-5);
        }
    }
    const kLongLong offset = 700000 * kSecond;
    Import({{0, 0, 0, 0, kAuto}, {0.5, 0, 0, 5, kNext}, {1, 0, 0, 8, kLine}}, offset);
    if (HasFatalFailure()) return;
    const kLongLong t = offset + kSecond / 3;
    EXPECT_NEAR(Host(t), 94.0 / 27, 1e-6);
    KFCurve written;
    if (Exported(written)) {
        EXPECT_NEAR(written.Evaluate(KTime(t)), 94.0 / 27, 1e-6);
    }
}

// The worked example of a "next" key between a hold and a line: 0 at 0.5 s held, 5 at 1 s ("next"),
// 8 at 1.5 s linear. It comes into the host as four keys, and the export writes its three again,
// each at its own tick with its own value, the first two of their own kinds (the last key's kind
// shapes no segment), and says nothing.
TEST_P(NextKeyImportTest, ANextKeyGoesOutAsItCameInWithNothingSaid) {
    Import({{0.5, 0, 0, 0, kHold}, {1, 0, 0, 5, kNext}, {1.5, 0, 0, 8, kLine}});
    if (HasFatalFailure()) return;
    EXPECT_EQ(mHost.numKeys(), 4u);
    KFCurve written;
    if (!Exported(written)) return;
    ASSERT_EQ(written.KeyGetCount(), 3);
    for (int k = 0; k < 3; ++k) {
        const KFCurveKey &want = *mFileCurve.KeyGetPtr(k), &got = *written.KeyGetPtr(k);
        EXPECT_EQ(got.GetTime().Get(), want.GetTime().Get()) << k;
        EXPECT_EQ(got.GetValue(), want.GetValue()) << k;
        if (k == 2) continue;
        EXPECT_EQ(got.GetInterpolation(), unsigned(KFCURVE_INTERPOLATION_CONSTANT)) << k;
        EXPECT_EQ(got.GetConstantMode(), want.GetConstantMode()) << k;
    }
    EXPECT_EQ(Warnings("ZEQExport"), std::vector<std::string>{});
    EXPECT_EQ(Log().find("ZEQ Export Warning"), std::string::npos) << Log();
}

// A hold, then a "next" key on a frame 1,000,000 s and 10,000,000 s on (0 from half a second before,
// 5 at the frame, 8 from half a second after), whose ticks have the frames' own seconds: the host
// plays the file at every frame from a second before to a second after, 5 at the key's, and so does
// the file the export writes.
TEST_P(NextKeyImportTest, ANextKeyOnAFarFramePlaysItsOwnValueThereInTheHostAndTheExport) {
    for (const kLongLong seconds : {1000000LL, 10000000LL}) {
        SCOPED_TRACE(seconds);
        Import({{-0.5, 0, 0, 0, kHold}, {0, 0, 0, 5, kNext}, {0.5, 0, 0, 8, kHold}}, seconds * kSecond);
        if (HasFatalFailure()) return;
        const kLongLong perSecond = kSecond / Frame(), key = seconds * perSecond;
        ASSERT_EQ(KTime(key * Frame()).GetSecondDouble(), TTime(double(key), GetParam()).seconds());
        std::vector<kLongLong> frames;
        for (kLongLong f = key - perSecond; f <= key + perSecond; ++f) frames.push_back(f);
        EXPECT_EQ(FileAt(key), 5.0);
        EXPECT_EQ(FramesOff(frames, [this](kLongLong f) { return FileAt(f); }, [this](kLongLong f) { return HostAt(f); }),
                  "");
        KFCurve written;
        if (!Exported(written)) continue;
        EXPECT_EQ(FramesOff(frames, [this](kLongLong f) { return HostAt(f); },
                            [&](kLongLong f) { return double(written.Evaluate(KTime(f * Frame()))); }),
                  "");
    }
}

// 448 frames spaced evenly in their logarithm from 100,000 s to 199,000,000 s (near the end of what a
// Zeq time holds), and as many before 0, each with a hold half a second before and a "next" key on
// it, or a tick before it (which the host keeps ten nanoseconds before the frame, the step to the
// next value on it): the host plays the file at each frame and the frame on either side, and the
// file the export writes plays the host.
TEST_P(NextKeyImportTest, NextKeysOnFarFramesPlayTheFileThereInBothFormsAndExportSo) {
    const kLongLong perSecond = kSecond / Frame();
    std::vector<kLongLong> frames;
    for (int k = 0; k < 448; ++k) {
        const kLongLong f = std::llround(1e5 * std::pow(1990.0, k / 447.0)) * perSecond;
        frames.insert(frames.end(), {f, -f});
    }
    std::sort(frames.begin(), frames.end());
    for (const kLongLong before : {0, 1}) {
        SCOPED_TRACE(before ? "a tick before the frame" : "on the frame");
        std::vector<Key> keys;
        for (const kLongLong f : frames) {
            keys.push_back({-0.5, f, 0, 0, kHold});
            keys.push_back({0, f, -before, 5, kNext});
            keys.push_back({0.5, f, 0, 8, kHold});
        }
        Import(keys);
        if (HasFatalFailure()) return;
        EXPECT_EQ(mHost.numKeys(), 4 * frames.size());
        EXPECT_EQ(FramesOff(frames, [this](kLongLong f) { return FileAt(f); }, [this](kLongLong f) { return HostAt(f); }),
                  "");
        KFCurve written;
        if (!Exported(written)) continue;
        EXPECT_EQ(written.KeyGetCount(), mFileCurve.KeyGetCount());
        EXPECT_EQ(FramesOff(frames, [this](kLongLong f) { return HostAt(f); },
                            [&](kLongLong f) { return double(written.Evaluate(KTime(f * Frame()))); }),
                  "");
    }
}

// 100,000,000 s on, the host's seconds step by 15 ns: a step key 10 ns after its "next" key often
// falls on the key's own seconds, which the host takes for the key's. It goes to the next seconds the
// host holds apart instead: no key is left out, nothing is said, and the frames about the key play the
// file's values.
TEST_P(NextKeyImportTest, AFarStepKeyGoesToTheNextSecondsTheHostHoldsApart) {
    int fell = 0;
    for (kLongLong k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const kLongLong offset = 100000000 * kSecond + k * 9876543, key = offset + kSecond / 2;
        Import({{0.5, 0, 0, 5, kNext}, {1, 0, 0, 8, kHold}}, offset);
        if (HasFatalFailure()) return;
        fell += KTime(key).GetSecondDouble() == KTime(key + kSecond / 100000000).GetSecondDouble();
        EXPECT_EQ(mHost.numKeys(), 3u);
        const kLongLong frame = key / Frame();
        EXPECT_EQ(FramesOff({frame, frame + 2}, [this](kLongLong f) { return FileAt(f); },
                            [this](kLongLong f) { return HostAt(f); }),
                  "");
    }
    EXPECT_GT(fell, 0) << "no step key fell on its key's seconds";
    EXPECT_EQ(Warnings("left out"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rates, NextKeyImportTest, ::testing::Values(TTime::kFilm, TTime::kNTSCFrame, TTime::kNTSCField),
                         importtest::RateName);

}  // namespace
