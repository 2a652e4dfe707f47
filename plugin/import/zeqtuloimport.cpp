// The import driver: its SDK manager, the importer of the open file, the take to import.
#include "plugin/import/zeqtuloimport.h"

#include <cstring>
#include <sstream>
#include <string>
#include <unordered_set>

#include "content/kzeqnurb.h"
#include "io/kzeqimporter.h"
#include "io/zeqlogfile.h"
#include "scene/kzeqscene.h"
#include "plugin/zeqtulocurverules.h"
#include "plugin/zeqtulodialogs.h"
#include "plugin/zeqtulouserparams.h"
#include "tplugin.h"

using namespace zeqsdk_400;

// The pass status starts as success; the header says only a failed read changes it.
ZeqTuloImport::ZeqTuloImport()
    : mSdkManager(ZeqTuloSdkManager::eImport), mQuorbelNodeArray(20), mImportedMaterials(16),
      mBlendShapeFailures(16), mPassStatus(TStatus::kSuccess) {}

// The driver owns each ZeqTuloImportedMaterial the array points to, so each is deleted here before
// the array itself goes.
ZeqTuloImport::~ZeqTuloImport() {
    FreeBindPoseLists();
    delete mLogFile;
    for (int i = 0; i < mImportedMaterials.GetCount(); ++i) delete mImportedMaterials[i];
    // The manager, destroyed with the driver, releases an importer or scene still held.
}

// A project that is still open is closed first, so its importer and scene go back to the manager
// before a new importer is made. If the manager makes no importer, mImporter stays null and the
// call still answers success.
TStatus ZeqTuloImport::OpenProject(const TString& fileName) {
    const KString name(fileName.asChar());
    CloseProject();
    mImporter = mSdkManager.CreateKZeqImporter();
    if (mImporter) mImporter->Initialize(name.Buffer());
    return TStatus::kSuccess;
}

// mRootNode is reset together with mScene, so the two are null together. With nothing open, the
// call does nothing and answers success.
TStatus ZeqTuloImport::CloseProject() {
    if (mImporter) {
        mSdkManager.DestroyKZeqImporter(mImporter);
        mImporter = nullptr;
    }
    if (mScene) {
        mSdkManager.DestroyKZeqScene(mScene, true);
        mScene = nullptr;
        mRootNode = nullptr;
    }
    return TStatus::kSuccess;
}

const char* ZeqTuloImport::ReadErrorText(const KZeqImporter& importer) {
    if (importer.GetLastErrorID() == KZeqIO::ePasswordError)
        return "File is password-protected, and the plug-in reads no password-protected file (no command takes a "
               "password)";
    return importer.GetLastErrorString();
}

void ZeqTuloImport::SetTakeName(const char* name) { mTakeName = name ? name : ""; }

// Worked example: with size 8 and the value "scene.zeq" (9 characters), length is 7 and the buffer
// holds "scene.z" followed by the terminator. Only the first "-f" is read, because the loop stops
// after it.
TStatus ZeqTuloImport::parseArgs(const TArgList& args, char* buffer, std::size_t size) {
    // With nothing read there is nothing to report as read.
    TStatus status = TStatus::kFailure;
    for (unsigned i = 0; i < args.length(); ++i) {
        const TString word = args.asString(i, &status);
        if (!status) continue;
        if (word != "-f") continue;
        // A flag without its value: the host is not asked for a word that is not there.
        if (i + 1 >= args.length()) {
            status = TStatus::kFailure;
            break;
        }
        const TString value = args.asString(i + 1, &status);
        // The value is copied only when it was read and the buffer has room. A size of 0 writes
        // nothing, which also keeps size - 1 from wrapping around.
        if (status && buffer && size > 0) {
            const std::size_t length = std::min<std::size_t>(value.length(), size - 1);
            std::memcpy(buffer, value.asChar(), length);
            buffer[length] = '\0';
        }
        break;
    }
    return status;
}

void ZeqTuloImport::LogLine(const char* line) {
    if (mLogFile && line) *mLogFile += line;
}

void ZeqTuloImport::SayLine(const std::string& line) {
    LogLine(line.c_str());
    TPxCommand::displayWarning(TString(line.c_str()));
}

// Outside an exclusive merge the answer is true without looking at the node. Only in that merge is
// the node cast to ZeqTuloNode and its mIsPresent consulted.
bool ZeqTuloImport::ComesIn(const KZeqNode& node) const {
    return ZeqTuloUserParams::Instance()->GetImportType() != KZeqUserParams::kExclusiveMerge ||
           static_cast<const ZeqTuloNode&>(node).mIsPresent;
}

// The line is captured by value because the lambda may run after the caller returns. The node is
// captured by reference, so it must live until the held lines are said.
void ZeqTuloImport::NodeLine(const KZeqNode& node, const std::string& line) {
    SayOnceBound([this, &node, line] {
        if (ComesIn(node)) LogLine(line.c_str());
    });
}

// mNodesBound starts true, so outside the span it covers, lines are said at once.
void ZeqTuloImport::SayOnceBound(std::function<void()> say) {
    if (mNodesBound)
        say();
    else
        mHeldLines.push_back(std::move(say));
}

// The flag is set and the list swapped out before any line runs. A held line that calls
// SayOnceBound then runs at once instead of growing the vector being walked, and mHeldLines ends
// empty.
void ZeqTuloImport::SayHeldNodeLines() {
    mNodesBound = true;
    std::vector<std::function<void()>> held;
    held.swap(mHeldLines);
    for (const std::function<void()>& say : held) say();
}

void ZeqTuloImport::ShowReaderMessage(bool read) {
    if (!mImporter) return;
    KString message;
    mImporter->GetMessage(message);
    // How the reader names a surface it left out: "<node name>: NURBS surface left out: <check>".
    static const std::string kLeftOut = ": NURBS surface left out: ";
    std::unordered_set<std::string> leftOut;
    const std::string text = message.Buffer();
    // The message is split on '\n'. For "Body: NURBS surface left out: x\n\n", the first line is
    // logged, warned and puts "Body" in leftOut, and the empty line after it is skipped. When no
    // newline is left, end becomes text.size(), so begin passes the end and the loop stops.
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        if (line.empty()) continue;
        LogLine(line.c_str());
        TPxCommand::displayWarning(TString(line.c_str()));
        const std::size_t mark = line.find(kLeftOut);
        if (mark != std::string::npos) leftOut.insert(line.substr(0, mark));
    }
    // The walk runs only after a successful read with at least one surface named. It marks a node
    // only if its NURBS has no control points and its name was named.
    if (!read || leftOut.empty()) return;
    VisitDepthFirst(mRootNode, [&](ZeqTuloNode& node) {
        const KZeqNurb* nurb = node.GetNurb();
        if (nurb && nurb->GetControlPointsCount() == 0 && leftOut.count(node.GetName()))
            node.mSurfaceLeftOutByReader = true;
    });
}

void ZeqTuloImport::ShowDialog(const char* title, const char* message) {
    // Without kImportShowUI the dialog is skipped entirely; nothing is logged instead.
    if (!ZeqTuloUserParams::Instance()->GetBoolParam(ZeqTuloUserParams::kImportShowUI)) return;
    ZeqTuloConfirmDialog dialog;
    dialog.Title(title);
    dialog.Message(message);
    dialog.Button(0, "Ok");
    dialog.Pop();
}

void ZeqTuloImport::SayCurveNotes() {
    // A count of zero says nothing. A count of 1 takes the singular wording.
    const auto say = [this](int count, const std::string& one, const std::string& many) {
        if (count <= 0) return;
        SayLine(std::to_string(count) + (count == 1 ? one : many));
    };
    // A rate the rules reject gives way to kFallbackRate. With 3 sampled curves at a rate of 30,
    // the line reads "3 curves with TCB keys came in sampled at 30 a second."
    const double given = ZeqTuloUserParams::Instance()->GetResamplingRate(true);
    const double rate = ZeqTuloCurveRules::IsUsableRate(given) ? given : ZeqTuloCurveRules::kFallbackRate;
    std::ostringstream sampled, close;
    sampled << " with TCB keys came in sampled at " << rate << " a second.";
    say(mSampledCurves, " curve" + sampled.str(), " curves" + sampled.str());
    close << " closer together than a sample period (1/" << rate
          << " s), near which the samples do not follow the file.";
    say(mCloselySampledCurves, " curve with TCB keys has keys" + close.str(),
        " curves with TCB keys have keys" + close.str());
    say(mCurvesPlayingPastKeys,
        " curve holds its end values past its keys, where the file repeats, mirrors or extends it.",
        " curves hold their end values past their keys, where the file repeats, mirrors or extends them.");
    // The counters are reset so that the next call reports only curves transferred after this one.
    mSampledCurves = mCloselySampledCurves = mCurvesPlayingPastKeys = 0;
}
