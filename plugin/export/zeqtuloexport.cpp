#include "plugin/export/zeqtuloexport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/kgemath.h"
#include "fileio/kpath.h"
#include "io/kzeqexporter.h"
#include "plugin/zeqtulocompose.h"
#include "plugin/zeqtuloprogressmeter.h"
#include "plugin/zeqtulouserparams.h"
#include "plugin/zeqtuloutility.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqtakenode.h"
#include "tplugin.h"

using namespace zeqsdk_400;

ZeqTuloExport::ZeqTuloExport()
    : mSdkManager(ZeqTuloSdkManager::eExport),
      mBindPoseConflicts(20),
      mFallbackPromptedNodes(20),
      mTargetShapeNodes(16) {
    mScene = mSdkManager.CreateKZeqScene();
    mRootNode = mScene ? static_cast<ZeqTuloNode*>(mScene->GetRootNode()) : nullptr;
}

ZeqTuloExport::~ZeqTuloExport() = default;

TStatus ZeqTuloExport::Export(const char* fileName) {
    if (!fileName) fileName = "";
    bool ok = mScene && mRootNode;
    for (int i = 0; ok && i < smStepCount; ++i) {
        const Step& step = smSteps[i];
        if (step.mSection) ZeqTuloProgressMeter::Section(step.mSection);
        if (!(this->*step.mRun)(fileName) && step.mEndsRunOnFailure) ok = false;
    }
    if (!ok && mLog) *mLog += "File Export Failed.";
    // Clean-up on every path: the selection goes, the log is written by its destruction.
    mSelection.reset();
    mLog.reset();
    return ok ? TStatus::kSuccess : TStatus::kFailure;
}

TStatus ZeqTuloExport::WriteZeqFile(const char* fileName) {
    KZeqExporter* exporter = mSdkManager.CreateKZeqExporter();
    if (!exporter || !mScene) return TStatus::kFailure;
    exporter->Initialize(fileName);
    const bool embed = ZeqTuloUserParams::Instance()->GetBoolParam(ZeqTuloUserParams::kExportEmbedTextures);
    exporter->SetState(KZeqExporter::eEMBED_MEDIA, embed);
    exporter->SetFileFormat(KZeqExporter::eZEQ_BINARY);
    if (exporter->Export(*mScene, nullptr)) {
        // Written, with what the writer left undone (a media file not embedded, another user's data
        // folder beside the file): the file lacks what each line says.
        KString notes;
        exporter->GetMessage(notes);
        const std::string said = notes.Buffer();
        for (std::size_t begin = 0; begin < said.size();) {
            const std::size_t end = std::min(said.find('\n', begin), said.size());
            const std::string line = said.substr(begin, end - begin);
            if (!line.empty() && mLog) *mLog += line.c_str();
            if (!line.empty()) TPxCommand::displayWarning(TString(("ZEQExport: " + line).c_str()));
            begin = end + 1;
        }
        return TStatus::kSuccess;
    }
    mWriteSystemError = exporter->GetError().GetLastSystemError();
    exporter->GetMessage(mWriteFailure);
    if (!mWriteFailure.IsEmpty() && mLog) *mLog += mWriteFailure.Buffer();
    // A write the system failed (a full disk) has no message of the writer's: its reason goes to the log.
    if (mWriteFailure.IsEmpty() && mWriteSystemError != 0 && mLog) {
        const KString path = KAbsolutePath(fileName);
        *mLog += (std::string("Cannot write \"") + path.Buffer() + "\": " + std::strerror(mWriteSystemError)).c_str();
    }
    return TStatus::kFailure;
}

void ZeqTuloExport::SetCurrentTakeOnNode(ZeqTuloNode& node, const char* takeName) {
    if (!takeName) return;
    const char* current = node.GetCurrentTakeNodeName();
    if (current && std::strcmp(current, takeName) == 0) return;
    if (!node.SetCurrentTakeNode(takeName)) {
        node.CreateTakeNode(takeName);
        node.SetCurrentTakeNode(takeName);
    }
}

void ZeqTuloExport::DisablePivotUse(ZeqTuloNode* node) {
    // Parent before children, without recursion: chains may be deep.
    std::vector<KZeqNode*> pending;
    if (node) pending.push_back(node);
    while (!pending.empty()) {
        KZeqNode* current = pending.back();
        pending.pop_back();
        static_cast<ZeqTuloNode*>(current)->SetPivotState(KZeqNode::eSOURCE_SET, KZeqNode::ePIVOT_STATE_REFERENCE);
        for (int i = current->GetChildCount(false) - 1; i >= 0; --i) pending.push_back(current->GetChild(i));
    }
}

void ZeqTuloExport::ApplyMasterScale(double scale, bool zUp) {
    // The file's space: the host's scaled, then turned from the host's Z up to the file's Y up (the
    // import's turn taken back).
    KZeqXMatrix correction;
    for (int i = 0; i < 3; ++i) correction.mData[i][i] = scale;
    if (zUp) {
        KZeqXMatrix back;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) back.mData[i][j] = ZeqTuloUtility::ZUpAxes()[j][i];
        correction = back * correction;
    }
    mFileSpace = correction;
    if (SameMatrix(correction, KZeqXMatrix())) return;
    std::vector<KZeqNode*> roots, others;
    for (int i = 0; i < mRootNode->GetChildCount(false); ++i) {
        KZeqNode* child = mRootNode->GetChild(i);
        (IsZeqRootNode(child) ? roots : others).push_back(child);
    }
    if (!others.empty()) {
        ZeqTuloNode* zeqRoot = mSdkManager.CreateZeqTuloNode(GetZeqRootNodeName().Buffer(), nullptr);
        if (zeqRoot) {
            zeqRoot->SetDefaultS(KZeqVector4(scale, scale, scale, 1.0));
            if (zUp) zeqRoot->SetDefaultR(KZeqVector4(-90, 0, 0, 1.0));
            for (KZeqNode* node : others) zeqRoot->AddChild(node);
            mRootNode->AddChild(zeqRoot);
        }
    }
    std::string about = scale != 1 ? "the master scale" : "";
    if (zUp) about = about.empty() ? "the turn to the file's Y up" : about + " and the turn to the file's Y up";
    for (KZeqNode* root : roots) {
        KZeqXMatrix g = correction * root->GetGlobalMatrix(KZeqNode::eSOURCE_SET, false);
        bool identity = true;
        for (int row = 0; row < 4 && identity; ++row)
            for (int column = 0; column < 3 && identity; ++column)
                identity = std::fabs(g.mData[row][column] - (row == column ? 1.0 : 0.0)) <= 0.0001;
        // A root that only undoes the correction gives its place to its children, but for one whose
        // keys move it: they would be lost.
        if (identity && TransformKeyTimes(*root).empty()) {
            KZeqNode* parent = root->GetParent();
            if (parent) parent->RemoveChild(root);
            while (parent && root->GetChildCount(false) > 0)
                if (!parent->AddChild(root->GetChild(0))) break;
            continue;
        }
        // Its values and keys carry the correction, at every time: a uniform scale and a move change
        // no angle; a turn its keys cannot take curve for curve is said.
        for (const std::string& note : ComposeNoted(*root, correction, about))
            if (mLog) *mLog += ("ZEQ Export Warning: " + note).c_str();
    }
    // The global matrices the bindings read from here on are the file's.
    mRootNode->GetGlobalMatrix(KZeqNode::eSOURCE_SET, true);
}
