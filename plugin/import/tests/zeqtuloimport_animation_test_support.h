// Tests of the import's animation routines on the stand-in: a driver whose working state the tests
// set directly, a log they can read back, bridge nodes bound to host nodes, and Zeq curves keyed
// by kind.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zeqtulo_test_support.h"

#include "base/klib.h"
#include "fcurve/kfcurve.h"
#include "io/zeqlogfile.h"
#include "plugin/import/zeqtuloimport.h"
#include "plugin/zeqtulonode.h"
#include "plugin/zeqtulosdkmanager.h"
#include "plugin/zeqtulouserparams.h"
#include "plugin/zeqtuloutility.h"
#include "scene/kzeqtakenode.h"
#include "tfnanimcurve.h"
#include "tfntransform.h"

// The driver with its working state open to the tests.
class TestImport : public ZeqTuloImport {
public:
    using ZeqTuloImport::mAttributeEditorChecked;
    using ZeqTuloImport::mBlendShapeFailures;
    using ZeqTuloImport::mCloselySampledCurves;
    using ZeqTuloImport::mCurrentTime;
    using ZeqTuloImport::mIsOldVersion;
    using ZeqTuloImport::mLockedAttributePolicy;
    using ZeqTuloImport::mLogFile;
};

inline zeqsdk_400::KTime Seconds(double seconds) {
    zeqsdk_400::KTime t;
    t.SetSecondDouble(seconds);
    return t;
}

// A key of the given kind; derivatives (value per second) for user keys; returns its index.
inline int AddKey(zeqsdk_400::KFCurve& curve, double seconds, float value,
                  unsigned interpolation = zeqsdk_400::KFCURVE_INTERPOLATION_CUBIC,
                  unsigned tangentMode = zeqsdk_400::KFCURVE_TANGEANT_AUTO, float rightDerivative = 0,
                  float nextLeftDerivative = 0) {
    zeqsdk_400::KFCurveKey key;
    key.Set(Seconds(seconds), value, interpolation, tangentMode, rightDerivative, nextLeftDerivative,
            zeqsdk_400::KFCURVE_WEIGHTED_NONE, zeqsdk_400::KFCURVE_DEFAULT_WEIGHT, zeqsdk_400::KFCURVE_DEFAULT_WEIGHT,
            0, 0);
    return curve.KeyAdd(Seconds(seconds), key);
}
// A cubic user key; its derivatives are set by SetDerivatives once the keys around it exist (the
// curve keeps a derivative on the key that holds the segment it leaves or enters).
inline int AddUserKey(zeqsdk_400::KFCurve& curve, double seconds, float value, bool broken = false) {
    return AddKey(curve, seconds, value, zeqsdk_400::KFCURVE_INTERPOLATION_CUBIC,
                  broken ? zeqsdk_400::KFCURVE_TANGEANT_USER_BREAK : zeqsdk_400::KFCURVE_TANGEANT_USER);
}
inline void SetDerivatives(zeqsdk_400::KFCurve& curve, int index, float left, float right) {
    curve.KeySetLeftDerivative(index, left);
    curve.KeySetRightDerivative(index, right);
}

// Runs bodies one after another, each within its limit: one still running after it (a loop that does
// not end) stops the test program there, saying what did not end, rather than at the test runner's
// timeout minutes later. One thread watches them all (a thread a body costs more than a transfer).
class Watchdog {
public:
    Watchdog() : mThread([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQuit = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    void EndsWithin(std::chrono::seconds limit, const std::string& what, const std::function<void()>& body) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mWhat = what;
            mLimit = limit;
            mDeadline = std::chrono::steady_clock::now() + limit;
            ++mBody;
            wake = mIdle;
        }
        // A watch on an earlier deadline wakes by itself and takes this one up.
        if (wake) mChanged.notify_all();
        body();
        std::lock_guard<std::mutex> lock(mMutex);
        ++mBody;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mQuit) {
            const unsigned long body = mBody;
            if (body % 2 == 0) {
                mIdle = true;
                mChanged.wait(lock, [&] { return mQuit || mBody != body; });
                mIdle = false;
                continue;
            }
            if (mChanged.wait_until(lock, mDeadline, [&] { return mQuit || mBody != body; })) continue;
            const long long seconds = mLimit.count();
            std::fprintf(stderr, "%s did not end within %lld s\n", mWhat.c_str(), seconds);
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mQuit = false;
    bool mIdle = false;  // the watch waits for a body to start, without a deadline
    unsigned long mBody = 0;  // odd while a body runs, one more for each start and end
    std::string mWhat;
    std::chrono::seconds mLimit{0};
    std::chrono::steady_clock::time_point mDeadline;
    std::thread mThread;
};

// How long one curve's transfer may take before a test calls it a loop: a transfer takes milliseconds.
constexpr std::chrono::seconds kTransferLimit(10);

// The driver of one test, its log in the test's directory, and a manager for bridge nodes.
class ImportAnimationTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        mDirectory = ZeqTuloTestDirectory();
        zeqsdk_400::KLib_SetMasterDirectory(mDirectory.c_str());
        ZeqTuloUserParams::Instance()->Reset();
        SetBool(ZeqTuloUserParams::kImportShowUI, false);
        mImport = std::make_unique<TestImport>();
        mLog = std::make_unique<zeqsdk_400::ZeqLogFile>("animation-log.txt", "test", false, false);
        mImport->mLogFile = mLog.get();
        mImport->mLockedAttributePolicy = 1;
    }
    void TearDown() override {
        mImport->mLogFile = nullptr;
        mImport.reset();
        mLog.reset();
        ZeqTuloUserParams::Instance()->Reset();
        ZeqTuloUserParams::Instance()->SetImportType(zeqsdk_400::KZeqUserParams::kMerge);
        HostTest::TearDown();
    }

    static void SetBool(unsigned index, bool value) { ZeqTuloUserParams::Instance()->SetBoolParam(index, value); }

    // A curve transfer under the watchdog (kTransferLimit), its status answered.
    TStatus Watched(const std::string& what, const std::function<TStatus()>& transfer) {
        if (!mWatchdog) mWatchdog = std::make_unique<Watchdog>();
        TStatus status;
        mWatchdog->EndsWithin(kTransferLimit, what, [&] { status = transfer(); });
        return status;
    }

    // The log's lines so far.
    std::vector<std::string> LogLines() {
        mLog->OutputLog();
        std::vector<std::string> lines;
        std::stringstream text(ZeqTuloReadFile(mDirectory + "animation-log.txt"));
        for (std::string line; std::getline(text, line);)
            if (!line.empty() && line[0] == '\t') lines.push_back(line.substr(1));
        return lines;
    }

    // A bridge node standing for the host node at the path, with its attribute and a take
    // "Take 001" made current.
    ZeqTuloNode* Node(const char* name, const TDagPath* path, ZeqTuloNode* parent = nullptr,
                      zeqsdk_400::KZeqNodeAttribute* attribute = nullptr) {
        ZeqTuloNode* node = mManager.CreateZeqTuloNode(name, path);
        if (parent) parent->AddChild(node);
        if (attribute) node->SetNodeAttribute(attribute);
        node->CreateTakeNode("Take 001");
        node->SetCurrentTakeNode("Take 001");
        return node;
    }
    // A host transform (or joint) at the world and its path.
    static TDagPath HostPath(const char* type, const char* name, const TObject& parent = TObject()) {
        TObject object = standin::createNode(type, name, parent);
        TDagPath path;
        TDagPath::getAPathTo(object, path);
        return path;
    }

    std::string mDirectory;
    ZeqTuloSdkManager mManager{ZeqTuloSdkManager::eImport};
    std::unique_ptr<TestImport> mImport;
    std::unique_ptr<zeqsdk_400::ZeqLogFile> mLog;
    std::unique_ptr<Watchdog> mWatchdog;
};

// The commands sent to the host since the transcript was last cleared, as sent.
inline std::vector<std::string> SentCommands() {
    std::vector<std::string> commands;
    for (const std::string& line : standin::transcript()) {
        if (line.rfind("command: \"", 0) != 0) continue;
        std::string text;
        for (std::size_t i = 10; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                text += line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : line[i];
            } else {
                text += line[i];
            }
        }
        commands.push_back(text);
    }
    return commands;
}
