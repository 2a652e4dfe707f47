/*
 * Imports an ASF skeleton as nodes below the scene's root and leaves the parsed skeleton in the
 * motion options for the AMC reader that follows. Read parses the file into a new KZeqAsfScene,
 * builds nodes from it, checks their names for duplicates, optionally hangs them below a reference
 * node, and attaches the result. Each failure goes through one local helper, which destroys the
 * nodes made so far and the skeleton. GetReadOptions gives a reference node, dummy bones dissolved
 * and no limits by default.
 */
#include "formats/motion/asf/kzeqreaderacclaimasf.h"

#include "fileio/kpath.h"
#include "formats/motion/asf/kzeqasfscene.h"
#include "formats/motion/asf/kzeqfileacclaimasf.h"
#include "formats/motion/common/kzeqmotionfileio.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"

namespace zeqsdk_400 {

KZeqReaderAcclaimAsf::KZeqReaderAcclaimAsf(KZeqSdkManager& manager) : KZeqMotionFileReader(manager) {}

KZeqReaderAcclaimAsf::~KZeqReaderAcclaimAsf() = default;

// Returns a new options object that the caller destroys; nothing is made when no file is open.
KStreamOptions* KZeqReaderAcclaimAsf::GetReadOptions(bool) {
    if (!CheckOpen()) return nullptr;
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    options->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eImportDummyNodes, KStreamOptionsMotion::eOff);
    options->SetOption(KStreamOptionsMotion::eImportLimits, KStreamOptionsMotion::eOff);
    return options;
}

bool KZeqReaderAcclaimAsf::Read(KZeqScene& scene, KStreamOptions* options) {
    KStreamOptionsMotion* motion = CheckRead(options);
    if (!motion) return false;
    BeginRead();
    // Owned here until SetASFScene stores it: every refusal destroys it through fail.
    KZeqAsfScene* asf = new KZeqAsfScene;
    motion->ProgressCallback(nullptr, "Reading ASF node hierarchy", 0.0f);
    // Bones without dofs are dissolved unless dummy nodes are asked for.
    const bool removeDummies = motion->GetOption(KStreamOptionsMotion::eImportDummyNodes) != KStreamOptionsMotion::eOn;
    const bool withLimits = motion->GetOption(KStreamOptionsMotion::eImportLimits) == KStreamOptionsMotion::eOn;
    // why: what the refusal says, else the file's own reason.
    auto fail = [&](KZeqNode* created, const char* why = nullptr) {
        if (created) mManager.DestroyKZeqNode(created, true);
        asf->Destroy();
        return RefuseFile(why);
    };
    // A parse error refuses with the file object's own reason.
    if (!mFile->Read(asf, removeDummies)) return fail(nullptr);
    KZeqNode* top = asf->ASFToZEQ(mManager, "", withLimits);
    if (!top) return fail(nullptr, "The skeleton's nodes could not be made.");

    KString message = KString("Duplicate names found in ") + ExtractFileName(mFileName.Buffer(), true) + ":";
    // If two bones share a name, the list is shown in an error dialog and also becomes the
    // refusal's text, e.g. "Model::a" and "Model::a_End".
    if (!CheckDuplicateNodeNames(top, message)) {
        motion->MessageCallback(1, "Error", message.Buffer(), "Ok", nullptr, nullptr, 0);
        return fail(top, message.Buffer());
    }
    KZeqNode* attached = top;
    if (motion->GetOption(KStreamOptionsMotion::eImportCreateReferenceNode) == KStreamOptionsMotion::eOn) {
        asf->SetReferenceName("");
        const KString name = asf->GetReferenceName();
        KZeqNode* reference = mManager.CreateKZeqNode(name.Buffer());
        if (!reference) return fail(top, "The skeleton's reference node could not be made.");
        // The skeleton hangs below the reference node before anything is attached to the scene.
        reference->AddChild(top);
        // A file written from a scene read here may have a bone of that name.
        ZeqNameReferenceNode(*reference, name.Buffer());
        // The name stored back is the node's own name without namespace prefix; the AMC reader
        // searches for it to hang its take's bones below the same node.
        asf->SetReferenceName(reference->GetNameWithoutNameSpacePrefix().Buffer());
        attached = reference;
    }
    // Names already in the scene refuse the skeleton: nothing is attached then.
    KZeqNode* sceneRoot = scene.GetRootNode();
    // attached is the reference node when one was made, else the skeleton's top. If the scene
    // refuses it, it is destroyed unattached.
    if (!sceneRoot || !sceneRoot->AddChild(attached)) {
        mMessage = "The skeleton's node names are already used in the scene";
        return fail(attached);
    }
    // The skeleton is stored only on success; the AMC reader fetches it with GetASFScene.
    motion->SetASFScene(asf, true);
    return true;
}

}  // namespace zeqsdk_400
