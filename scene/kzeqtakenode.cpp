/*
 * Holds one take's animation of an object as a tree of curve nodes, or, while deferred, only its
 * ten standard values (translation, rotation and scaling per axis, then visibility), with the tree
 * made from them later by MakeTree. A deferred take writes through a per-thread scratch tree
 * loaded with those values. It reads the standard channels straight from the file's fields when it
 * can; otherwise it reads into the scratch tree. It then keeps only the values when the tree still
 * matches a pristine reference, and adopts the tree when it does not. Curve lookups walk group,
 * node and channel names below the root, and AddRotationToTranslation rewrites the three
 * translation curves through a rotation.
 */
#include "scene/kzeqtakenode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/knameindex.h"
#include "base/kzeqmatrix.h"
#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvenode.h"
#include "fileio/kzeq.h"
#include "object/kdatatype.h"
#include "scene/kzeqnode.h"
#include "scene/kzequserproperty.h"

namespace zeqsdk_400 {

namespace {

// One message per error code, indexed by the error ID; eCurveNotFound is the only one.
const char* const kErrorTable[KZeqTakeNode::eErrorCount] = {"Curve not found"};

constexpr int kReferenceContainer = KFCURVENODE_CONTAINER;

// Reference containers list nodes owned elsewhere: the nested ones are ended
// from the inside out, last first, before the tree itself.
void DeleteRecursive(KFCurveNode* node) {
    // Walks the children from the last index down, so that deleting child i leaves the indices
    // still to visit unchanged; only reference-container children are recursed into and removed,
    // and other children stay for the final Destroy.
    for (int i = node->GetCount() - 1; i >= 0; --i) {
        KFCurveNode* child = node->Get(i);
        if (child->GetContainerType() != kReferenceContainer) continue;
        DeleteRecursive(child);
        node->Delete(i);
    }
}

struct LclName {
    const char* mProperty;
    const char* mNode;
};
// Each local transform property with the node that holds its channels: "T", "R" or "S".
constexpr LclName kLclNames[] = {{"Lcl Translation", "T"}, {"Lcl Rotation", "R"}, {"Lcl Scaling", "S"}};

// Properties whose channel below the root bears another name.
struct RenamedChannel {
    const char* mProperty;
    const char* mChannel;
};
constexpr RenamedChannel kRenamedChannels[] = {{"Texture alpha", "Alpha"},
                                               {"BackgroundColor", "BackgroundColor (Color)"}};

// What a curve holds beyond its keys and default, kept across a rewrite.
struct CurveLook {
    // Captures colour and both extrapolations with their counts before the keys are replaced, so
    // Restore can put them back afterwards.
    explicit CurveLook(KFCurve& curve)
        : mPre(curve.GetPreExtrapolation()),
          mPreCount(curve.GetPreExtrapolationCount()),
          mPost(curve.GetPostExtrapolation()),
          mPostCount(curve.GetPostExtrapolationCount()) {
        std::memcpy(mColor, curve.GetColor(), sizeof mColor);
    }
    void Restore(KFCurve& curve) const {
        curve.SetColor(mColor);
        curve.SetPreExtrapolation(mPre);
        curve.SetPreExtrapolationCount(mPreCount);
        curve.SetPostExtrapolation(mPost);
        curve.SetPostExtrapolationCount(mPostCount);
    }
    float mColor[3];
    int mPre;
    unsigned mPreCount;
    int mPost;
    unsigned mPostCount;
};

}  // namespace

// Maps a local transform property name to its channel node's name; any other name comes back
// unchanged.
KString GetEffectivePropertyName(KString name) {
    for (const LclName& row : kLclNames)
        if (name == row.mProperty) return KString(row.mNode);
    return name;
}

KFCurveNode* FindPropertyChannel(KFCurveNode* root, const char* name) {
    if (!root) return nullptr;
    // A null name is compared as an empty string, so the strcmp calls below always get a valid
    // pointer.
    if (!name) name = "";
    for (const LclName& row : kLclNames) {
        if (std::strcmp(name, row.mProperty) != 0) continue;
        // A local transform property is looked up under a "Transform" child when the root has one,
        // else anywhere below the root.
        KFCurveNode* transform = root->Get(root->Find("Transform"));
        return transform ? transform->Get(transform->Find(row.mNode)) : root->FindRecursive(row.mNode);
    }
    for (const RenamedChannel& row : kRenamedChannels) {
        if (std::strcmp(name, row.mProperty) != 0) continue;
        // A renamed property is tried under its channel name first; when that is missing, the
        // break falls back to a lookup by the property name itself.
        if (KFCurveNode* channel = root->Get(root->Find(row.mChannel))) return channel;
        break;
    }
    return root->Get(root->Find(name));
}

// Gives the root itself when "T" hangs directly below it, otherwise its "Transform" child.
KFCurveNode* FindTransformChannels(KFCurveNode* root) {
    if (!root) return nullptr;
    if (root->Find("T") >= 0) return root;
    return root->Get(root->Find("Transform"));
}

KFCurveNode* FindPropertyChannel(KFCurveNode* root, const KString& name) {
    // A name holding a zero byte is none of the local transform's.
    if (std::strlen(name.Buffer()) != name.GetLen()) return root ? root->Get(root->Find(name.Buffer())) : nullptr;
    return FindPropertyChannel(root, name.Buffer());
}

// Starts with no tree and not deferred; the error object reports through kErrorTable.
KZeqTakeNode::KZeqTakeNode(const char* name) : mName(name), mError(kErrorTable, eErrorCount) {}

// A deferred tree is copied as deferred, without callbacks, as a copy of the
// made tree would be.
namespace {
// One epoch for every take node, moved on by each rename of any of them.
KNameEpoch gTakeNameEpoch;
}

const KNameEpoch& KZeqTakeNode::GetNameEpoch() { return gTakeNameEpoch; }

void KZeqTakeNode::SetName(const char* name) {
    // The epoch moves on before the name changes, for each call, even when the name is unchanged.
    gTakeNameEpoch.Advance();
    mName = name;
}

// Renames the copy directly, without moving the epoch on.
KZeqTakeNode::KZeqTakeNode(KZeqTakeNode& other, const char* name) : KZeqTakeNode(other) { mName = name; }

KZeqTakeNode::KZeqTakeNode(KZeqTakeNode& other)
    : mName(other.mName),
      mRoot(other.mRoot ? other.mRoot->Clone(false) : nullptr),
      mError(kErrorTable, eErrorCount),
      mDeferred(other.mDeferred) {
    // All standard values are copied, whether or not the source is deferred; for a made tree they
    // are only read again once the node is deferred.
    std::copy(other.mValues, other.mValues + eStandardValueCount, mValues);
}

KZeqTakeNode::~KZeqTakeNode() {
    if (!mRoot) return;
    // A root that is itself a reference container first removes its nested reference containers,
    // so Destroy does not end nodes owned elsewhere.
    if (mRoot->GetContainerType() == kReferenceContainer) DeleteRecursive(mRoot);
    mRoot->Destroy();
}

// Any made tree is dropped: from here the values are the take's whole state, and callbacksFor,
// when not null, hears each later change of a standard value.
void KZeqTakeNode::Defer(const float* values, KZeqNode* callbacksFor) {
    if (mRoot) {
        mRoot->Destroy();
        mRoot = nullptr;
    }
    mDeferred = true;
    mCallbacksFor = callbacksFor;
    std::copy(values, values + eStandardValueCount, mValues);
}

// Builds a fresh "Defaults" root on each call. Only a deferred node gets its standard channels,
// made from mValues and hooked to mCallbacksFor, and it leaves the deferred state here.
void KZeqTakeNode::MakeTree() const {
    mRoot = KFCurveNodeCreate("Defaults");
    if (!mDeferred) return;
    mDeferred = false;
    KZeqNode::MakeStandardChannels(*mRoot, mValues, mCallbacksFor);
}

void KZeqTakeNode::SetStandardValue(int index, float value) {
    // An index outside 0 to eStandardValueCount - 1 is ignored.
    if (index < 0 || index >= eStandardValueCount) return;
    if (!mDeferred) {
        // Rows for indices 0 to 8 in value order, for example index 4 gives Transform/R/Y; the
        // visibility index is caught before the table is read.
        const char* const paths[][3] = {{"Transform", "T", "X"}, {"Transform", "T", "Y"}, {"Transform", "T", "Z"},
                                        {"Transform", "R", "X"}, {"Transform", "R", "Y"}, {"Transform", "R", "Z"},
                                        {"Transform", "S", "X"}, {"Transform", "S", "Y"}, {"Transform", "S", "Z"}};
        KFCurve* curve = index == eVisibility ? GetVisibility()
                                              : GetKFCurve(paths[index][0], paths[index][1], paths[index][2]);
        // A missing curve changes nothing; GetKFCurve has then set eCurveNotFound.
        if (curve) curve->SetValue(value);
        return;
    }
    mValues[index] = value;
    // A deferred node stores the value and tells the node whose callbacks it carries, when there
    // is one.
    if (mCallbacksFor) mCallbacksFor->StandardValueChanged(index, value);
}

namespace {

struct TreeEnder {
    // Trees are ended through Destroy, never through delete.
    void operator()(KFCurveNode* node) const { node->Destroy(); }
};
using Tree = std::unique_ptr<KFCurveNode, TreeEnder>;

// The curves of a standard tree in the order of the standard values.
void StandardCurves(KFCurveNode& root, KFCurve** curves) {
    // Relies on the layout MakeStandardChannels builds: child 0 "Transform" with T, R, S each
    // holding X, Y, Z, and child 1 visibility. Slot 3 * c + axis gives, for S.Z, 3 * 2 + 2 = 8.
    KFCurveNode* transform = root.Get(0);
    for (int c = 0; c < 3; ++c)
        for (int axis = 0; axis < 3; ++axis) curves[3 * c + axis] = transform->Get(c)->Get(axis)->FCurveGet();
    curves[KZeqTakeNode::eVisibility] = root.Get(1)->FCurveGet();
}

// Standard channels of one thread, given a take's values to be stored or read
// into. What their curves hear while a read runs is recorded: the writes a
// default take's callbacks make are done afterwards.
struct StandardScratch {
    struct Event {
        int mIndex;
        float mValue;
    };
    // Slot i is the curve of standard value i in the current scratch tree.
    KFCurve* mCurves[KZeqTakeNode::eStandardValueCount] = {};
    bool mRecording = false;
    // Set for each curve that sends a destroy event while recording, so that no callback is later
    // removed from a curve that is gone.
    bool mEnded[KZeqTakeNode::eStandardValueCount] = {};
    std::vector<Event> mEvents;
    Tree mRoot;  // last: ended first, while the rest still stands

    // Ignores events outside a read and from curves not in mCurves. It records a default-value
    // change with the curve's value at that moment, keeping each event in arrival order.
    static void Hear(KFCurve* curve, KFCurveEvent* event, void* data) {
        auto* scratch = static_cast<StandardScratch*>(data);
        if (!scratch->mRecording || !curve || !event) return;
        int index = 0;
        while (index < KZeqTakeNode::eStandardValueCount && scratch->mCurves[index] != curve) ++index;
        if (index == KZeqTakeNode::eStandardValueCount) return;
        if (event->mType & KFCURVEEVENT_DEFAULT_VALUE) scratch->mEvents.push_back(Event{index, curve->GetValue()});
        if (event->mType & KFCURVEEVENT_DESTROY) scratch->mEnded[index] = true;
    }

    KFCurveNode& Ready(const float* values) {
        // The first call on a thread builds the tree and registers Hear on its ten curves once.
        // Later calls only reset the defaults, and do so while mRecording is false, so no events
        // are recorded for them.
        if (!mRoot) {
            mRoot.reset(KFCurveNodeCreate("Defaults"));
            KZeqNode::MakeStandardChannels(*mRoot, values, nullptr);
            StandardCurves(*mRoot, mCurves);
            for (KFCurve* curve : mCurves) curve->CallbackRegister(&StandardScratch::Hear, this);
        } else {
            for (int i = 0; i < KZeqTakeNode::eStandardValueCount; ++i) mCurves[i]->SetValue(values[i]);
        }
        return *mRoot;
    }
};

// One scratch per thread, reused by every deferred take read or written there, until a read hands
// its tree to a take.
thread_local StandardScratch tScratch;

// A pristine tree of the standard channels, to compare a read one with.
const KFCurveNode& Reference() {
    // Built once per thread from all-zero values and never changed; SameShape ignores curve
    // defaults, so the zeros do not matter to the comparison.
    thread_local Tree tReference;
    if (!tReference) {
        const float zeros[KZeqTakeNode::eStandardValueCount] = {};
        tReference.reset(KFCurveNodeCreate("Defaults"));
        KZeqNode::MakeStandardChannels(*tReference, zeros, nullptr);
    }
    return *tReference;
}

// True when reading left the node as made: every part a read may change, but
// for curve default values.
bool SameShape(const KFCurveNode& read, const KFCurveNode& made) {
    // Any layer or time warp attached to the read node fails the match, whatever the model has.
    if (read.GetCount() != made.GetCount() || read.GetLayerType() != made.GetLayerType() ||
        read.GetLayerID() != made.GetLayerID() || read.LayerGet() || read.TimeWarpGet() ||
        read.GetFlags() != made.GetFlags() || std::strcmp(read.GetTimeWarpName(), made.GetTimeWarpName()) != 0 ||
        std::strcmp(read.GetName(), made.GetName()) != 0 || read.GetDataType() != made.GetDataType() ||
        (read.FCurveGet() == nullptr) != (made.FCurveGet() == nullptr))
        return false;
    if (const KFCurve* curve = read.FCurveGet()) {
        const KFCurve* model = made.FCurveGet();
        float color[3], modelColor[3];
        read.GetColor(color);
        made.GetColor(modelColor);
        // A read curve that gained any key fails, as does any change of extrapolation or colour;
        // default values are never compared.
        if (curve->KeyGetCount() != 0 || curve->GetPreExtrapolation() != model->GetPreExtrapolation() ||
            curve->GetPreExtrapolationCount() != model->GetPreExtrapolationCount() ||
            curve->GetPostExtrapolation() != model->GetPostExtrapolation() ||
            curve->GetPostExtrapolationCount() != model->GetPostExtrapolationCount() ||
            std::memcmp(color, modelColor, sizeof color) != 0)
            return false;
    }
    // Children are matched pairwise by index, so the same children in another order fail.
    for (int i = 0; i < read.GetCount(); ++i)
        if (!SameShape(*read.Get(i), *made.Get(i))) return false;
    return true;
}

}  // namespace

void KZeqTakeNode::StoreChannels(KZeq* file, bool onlyDefaults, bool shortNames, bool noUserName, bool color,
                                 bool version5) {
    // A deferred take writes the scratch tree loaded with its values, so the file gets the same
    // channels a made tree would give; a made take with no root writes nothing.
    KFCurveNode* root = mDeferred ? &tScratch.Ready(mValues) : mRoot;
    for (int i = 0; root && i < root->GetCount(); ++i)
        root->Get(i)->ZeqStore(file, onlyDefaults, shortNames, noUserName, "Channel", color, version5);
}

namespace {

// The standard channels as writers store them: "Transform" with "T", "R", "S"
// (each "X", "Y", "Z" with a default value and, in a take other than the
// default one, a colour, then the layer type each has), then "Visibility".
constexpr double kAdd[] = {1}, kEuler[] = {2}, kMultiply[] = {3};
constexpr const char* kX[] = {"X"};
constexpr const char* kY[] = {"Y"};
constexpr const char* kZ[] = {"Z"};
constexpr const char* kT[] = {"T"};
constexpr const char* kR[] = {"R"};
constexpr const char* kS[] = {"S"};
constexpr const char* kTransformName[] = {"Transform"};
constexpr const char* kVisibilityName[] = {"Visibility"};
// The fields of one axis: a "Default" number and a "Color" field whose pattern differs in its
// count and flag.
constexpr KZeqFieldPattern kAxis[] = {{"Default", nullptr, 0, 1, nullptr, false, nullptr, 0, nullptr},
                                      {"Color", nullptr, 0, -1, nullptr, true, nullptr, 0, nullptr}};
#define KZEQ_AXES(layer)                                                    \
    {{"Channel", kX, 1, 0, nullptr, false, kAxis, 2, nullptr},              \
     {"Channel", kY, 1, 0, nullptr, false, kAxis, 2, nullptr},              \
     {"Channel", kZ, 1, 0, nullptr, false, kAxis, 2, nullptr},              \
     {"LayerType", nullptr, 0, 1, nullptr, false, nullptr, 0, layer}}
// The three groups differ only in the layer type value given to their LayerType field.
constexpr KZeqFieldPattern kTranslation[] = KZEQ_AXES(kAdd);
constexpr KZeqFieldPattern kRotation[] = KZEQ_AXES(kEuler);
constexpr KZeqFieldPattern kScaling[] = KZEQ_AXES(kMultiply);
#undef KZEQ_AXES
constexpr KZeqFieldPattern kTransform[] = {{"Channel", kT, 1, 0, nullptr, false, kTranslation, 4, nullptr},
                                           {"Channel", kR, 1, 0, nullptr, false, kRotation, 4, nullptr},
                                           {"Channel", kS, 1, 0, nullptr, false, kScaling, 4, nullptr}};
constexpr KZeqFieldPattern kVisibility[] = {{"Default", nullptr, 0, 1, nullptr, false, nullptr, 0, nullptr},
                                            {"Color", nullptr, 0, -1, nullptr, true, nullptr, 0, nullptr},
                                            {"LayerType", nullptr, 0, 1, nullptr, false, nullptr, 0, kAdd}};
constexpr KZeqFieldPattern kStandard[] = {{"Channel", kTransformName, 1, 0, nullptr, false, kTransform, 3, nullptr},
                                          {"Channel", kVisibilityName, 1, 0, nullptr, false, kVisibility, 3, nullptr}};
// Where each number read lies among the standard values; -1 for the layer types.
constexpr int kNumberCount = 14;
// The 14 numbers arrive as T.X, T.Y, T.Z, T layer, R.X, R.Y, R.Z, R layer, S.X, S.Y, S.Z, S layer,
// visibility default, visibility layer. For example number 8 (S.X) goes to value 6 and number 12
// to value 9.
constexpr int kNumberValue[kNumberCount] = {0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, -1};

}  // namespace

void KZeqTakeNode::ReadChannels(KZeq* file, bool onlyDefaults, bool createMissing, bool color) {
    // A made take reads channel after channel into its tree until KFCurveNodeCreate answers false.
    if (!mDeferred) {
        KFCurveNode* root = GetKFCurveNode();
        while (KFCurveNodeCreate(file, root, onlyDefaults, createMissing, color)) {
        }
        return;
    }
    // The common case, the standard channels as written, straight from the
    // file's bytes; the channels only take their default values, one after
    // another, as when read field by field.
    double numbers[kNumberCount];
    int taken = 0;
    // The direct read is tried only without colour and with a file, and is used only when all 14
    // numbers came back; otherwise the field-by-field read below runs.
    if (!color && file &&
        file->FieldReadPattern("Channel", kStandard, 2, true, numbers, kNumberCount, &taken) && taken == kNumberCount) {
        for (int i = 0; i < kNumberCount; ++i) {
            if (kNumberValue[i] < 0) continue;
            const float value = static_cast<float>(numbers[i]);
            mValues[kNumberValue[i]] = value;
            // Each stored value is announced at once, in file order, to the node whose callbacks
            // the take carries.
            if (mCallbacksFor) mCallbacksFor->StandardValueChanged(kNumberValue[i], value);
        }
        return;
    }
    StandardScratch& scratch = tScratch;
    KFCurveNode& root = scratch.Ready(mValues);
    // Earlier events and destroy marks are cleared, and recording starts only after Ready has
    // reset the defaults, so only the file's own writes are recorded.
    scratch.mEvents.clear();
    std::fill(scratch.mEnded, scratch.mEnded + eStandardValueCount, false);
    scratch.mRecording = true;
    while (KFCurveNodeCreate(file, &root, onlyDefaults, createMissing, color)) {
    }
    scratch.mRecording = false;
    bool ended = false;
    for (bool e : scratch.mEnded) ended = ended || e;
    // The take stays deferred only when no standard curve ended and the tree still matches the
    // reference; the values are then read back from the curves' defaults.
    if (!ended && SameShape(root, Reference())) {
        for (int i = 0; i < eStandardValueCount; ++i) mValues[i] = scratch.mCurves[i]->GetValue();
    } else {
        // Read into a shape of its own: the tree read becomes this take's.
        KFCurve* curves[eStandardValueCount];
        // The curve pointers and destroy marks are copied out before the scratch gives up its
        // tree, because Adopt needs them and the next Ready will overwrite the scratch's arrays.
        std::copy(scratch.mCurves, scratch.mCurves + eStandardValueCount, curves);
        bool gone[eStandardValueCount];
        std::copy(scratch.mEnded, scratch.mEnded + eStandardValueCount, gone);
        for (int i = 0; i < eStandardValueCount; ++i)
            if (!gone[i]) curves[i]->CallbackUnregister(&StandardScratch::Hear, &scratch);
        Adopt(scratch.mRoot.release(), curves, gone);
    }
    // What the default take's callbacks would have written while the fields were read.
    if (mCallbacksFor)
        for (const StandardScratch::Event& event : scratch.mEvents)
            mCallbacksFor->StandardValueChanged(event.mIndex, event.mValue);
}

void KZeqTakeNode::Adopt(KFCurveNode* root, KFCurve* const* curves, const bool* ended) {
    // Takes ownership of the tree and leaves the deferred state. The node whose callbacks the take
    // carries registers them on the given curves, skipping those marked ended.
    mRoot = root;
    mDeferred = false;
    if (mCallbacksFor) mCallbacksFor->RegisterStandardCallbacks(curves, ended);
}

bool KZeqTakeNode::GetAnimationInterval(KTime& start, KTime& stop) {
    if (mDeferred) return false;  // standard channels have no keys
    return GetKFCurveNode()->GetAnimationInterval(start, stop);
}

KFCurveNode* KZeqTakeNode::FindPath(const char* group, const char* node) const {
    // Each name given is searched recursively below the last match, and a null name is skipped.
    // For example (nullptr, "Color") finds "Color" anywhere below the root.
    KFCurveNode* current = GetKFCurveNode();
    for (const char* name : {group, node}) {
        if (!name) continue;
        current = current->FindRecursive(name);
        if (!current) return nullptr;
    }
    return current;
}

KFCurve* KZeqTakeNode::Found(KFCurveNode* node) {
    KFCurve* curve = node ? node->FCurveGet() : nullptr;
    // Sets eCurveNotFound for a missing node or a node without a curve; a success leaves the last
    // error as it was.
    if (!curve) mError.SetLastErrorID(eCurveNotFound);
    return curve;
}

KFCurve* KZeqTakeNode::GetKFCurve(const char* group, const char* node, const char* channel) {
    // A null channel makes the node reached by group and node the answer itself.
    KFCurveNode* found = FindPath(group, node);
    if (found && channel) found = found->FindRecursive(channel);
    return Found(found);
}

KFCurve* KZeqTakeNode::GetKFCurve(const char* group, const char* node, KDataType* channel) {
    KFCurveNode* found = FindPath(group, node);
    if (found && channel) found = found->FindRecursive(channel);
    return Found(found);
}

bool KZeqTakeNode::IsChannelAnimated(const char* group, const char* node, const char* channel) {
    KFCurve* curve = GetKFCurve(group, node, channel);
    // A channel counts as animated only when its curve exists and has at least one key.
    return curve && curve->KeyGetCount() > 0;
}

bool KZeqTakeNode::IsChannelAnimated(const char* group, const char* node, KDataType* channel) {
    KFCurve* curve = GetKFCurve(group, node, channel);
    return curve && curve->KeyGetCount() > 0;
}

// The fixed paths of the standard channels.
KFCurve* KZeqTakeNode::GetTranslationX() { return GetKFCurve("Transform", "T", "X"); }
KFCurve* KZeqTakeNode::GetTranslationY() { return GetKFCurve("Transform", "T", "Y"); }
KFCurve* KZeqTakeNode::GetTranslationZ() { return GetKFCurve("Transform", "T", "Z"); }
KFCurve* KZeqTakeNode::GetEulerRotationX() { return GetKFCurve("Transform", "R", "X"); }
KFCurve* KZeqTakeNode::GetEulerRotationY() { return GetKFCurve("Transform", "R", "Y"); }
KFCurve* KZeqTakeNode::GetEulerRotationZ() { return GetKFCurve("Transform", "R", "Z"); }
KFCurve* KZeqTakeNode::GetScaleX() { return GetKFCurve("Transform", "S", "X"); }
KFCurve* KZeqTakeNode::GetScaleY() { return GetKFCurve("Transform", "S", "Y"); }
KFCurve* KZeqTakeNode::GetScaleZ() { return GetKFCurve("Transform", "S", "Z"); }
// Visibility, occlusion and the IK reach channels are found by data type rather than by name.
KFCurve* KZeqTakeNode::GetVisibility() { return GetKFCurve(nullptr, nullptr, &KDataTypeVisibility); }
KFCurve* KZeqTakeNode::GetColorR() { return GetKFCurve(nullptr, "Color", "X"); }
KFCurve* KZeqTakeNode::GetColorG() { return GetKFCurve(nullptr, "Color", "Y"); }
KFCurve* KZeqTakeNode::GetColorB() { return GetKFCurve(nullptr, "Color", "Z"); }
KFCurve* KZeqTakeNode::GetLightIntensity() { return GetKFCurve(nullptr, nullptr, "Intensity"); }
KFCurve* KZeqTakeNode::GetLightConeAngle() { return GetKFCurve(nullptr, nullptr, "Cone angle"); }
KFCurve* KZeqTakeNode::GetLightFog() { return GetKFCurve(nullptr, nullptr, "Fog"); }
KFCurve* KZeqTakeNode::GetCameraFieldOfView() { return GetKFCurve(nullptr, nullptr, "FieldOfView"); }
KFCurve* KZeqTakeNode::GetCameraFieldOfViewX() { return GetKFCurve(nullptr, nullptr, "FieldOfViewX"); }
KFCurve* KZeqTakeNode::GetCameraFieldOfViewY() { return GetKFCurve(nullptr, nullptr, "FieldOfViewY"); }
KFCurve* KZeqTakeNode::GetCameraOpticalCenterX() { return GetKFCurve(nullptr, nullptr, "OpticalCenterX"); }
KFCurve* KZeqTakeNode::GetCameraOpticalCenterY() { return GetKFCurve(nullptr, nullptr, "OpticalCenterY"); }
KFCurve* KZeqTakeNode::GetCameraRoll() { return GetKFCurve(nullptr, nullptr, "Roll"); }
KFCurve* KZeqTakeNode::GetCameraTurnTable() { return GetKFCurve(nullptr, nullptr, "TurnTable"); }
// These use the channel name that FindPropertyChannel maps "BackgroundColor" to.
KFCurve* KZeqTakeNode::GetBackgroundColorR() { return GetKFCurve(nullptr, "BackgroundColor (Color)", "X"); }
KFCurve* KZeqTakeNode::GetBackgroundColorG() { return GetKFCurve(nullptr, "BackgroundColor (Color)", "Y"); }
KFCurve* KZeqTakeNode::GetBackgroundColorB() { return GetKFCurve(nullptr, "BackgroundColor (Color)", "Z"); }
KFCurve* KZeqTakeNode::GetCameraIndex() { return GetKFCurve(nullptr, nullptr, "Camera Index"); }
KFCurve* KZeqTakeNode::GetOcclusion() { return GetKFCurve(nullptr, nullptr, &KDataTypeOcclusion); }
KFCurve* KZeqTakeNode::GetIKReachTranslation() { return GetKFCurve(nullptr, nullptr, &KDataTypeIKReachTranslation); }
KFCurve* KZeqTakeNode::GetIKReachRotation() { return GetKFCurve(nullptr, nullptr, &KDataTypeIKReachRotation); }
KFCurve* KZeqTakeNode::GetTextureTranslationX() { return GetKFCurve(nullptr, "Translation", "X"); }
KFCurve* KZeqTakeNode::GetTextureTranslationY() { return GetKFCurve(nullptr, "Translation", "Y"); }
KFCurve* KZeqTakeNode::GetTextureTranslationZ() { return GetKFCurve(nullptr, "Translation", "Z"); }
KFCurve* KZeqTakeNode::GetTextureEulerRotationX() { return GetKFCurve(nullptr, "Rotation", "X"); }
KFCurve* KZeqTakeNode::GetTextureEulerRotationY() { return GetKFCurve(nullptr, "Rotation", "Y"); }
KFCurve* KZeqTakeNode::GetTextureEulerRotationZ() { return GetKFCurve(nullptr, "Rotation", "Z"); }
KFCurve* KZeqTakeNode::GetTextureScaleX() { return GetKFCurve(nullptr, "Scaling", "X"); }
KFCurve* KZeqTakeNode::GetTextureScaleY() { return GetKFCurve(nullptr, "Scaling", "Y"); }
KFCurve* KZeqTakeNode::GetTextureScaleZ() { return GetKFCurve(nullptr, "Scaling", "Z"); }
KFCurve* KZeqTakeNode::GetTextureAlpha() { return GetKFCurve(nullptr, nullptr, "Alpha"); }
KFCurve* KZeqTakeNode::GetMaterialEmissiveColorR() { return GetKFCurve(nullptr, "Emissive", "X"); }
KFCurve* KZeqTakeNode::GetMaterialEmissiveColorG() { return GetKFCurve(nullptr, "Emissive", "Y"); }
KFCurve* KZeqTakeNode::GetMaterialEmissiveColorB() { return GetKFCurve(nullptr, "Emissive", "Z"); }
KFCurve* KZeqTakeNode::GetMaterialAmbientColorR() { return GetKFCurve(nullptr, "Ambient", "X"); }
KFCurve* KZeqTakeNode::GetMaterialAmbientColorG() { return GetKFCurve(nullptr, "Ambient", "Y"); }
KFCurve* KZeqTakeNode::GetMaterialAmbientColorB() { return GetKFCurve(nullptr, "Ambient", "Z"); }
KFCurve* KZeqTakeNode::GetMaterialDiffuseColorR() { return GetKFCurve(nullptr, "Diffuse", "X"); }
KFCurve* KZeqTakeNode::GetMaterialDiffuseColorG() { return GetKFCurve(nullptr, "Diffuse", "Y"); }
KFCurve* KZeqTakeNode::GetMaterialDiffuseColorB() { return GetKFCurve(nullptr, "Diffuse", "Z"); }
KFCurve* KZeqTakeNode::GetMaterialSpecularColorR() { return GetKFCurve(nullptr, "Specular", "X"); }
KFCurve* KZeqTakeNode::GetMaterialSpecularColorG() { return GetKFCurve(nullptr, "Specular", "Y"); }
KFCurve* KZeqTakeNode::GetMaterialSpecularColorB() { return GetKFCurve(nullptr, "Specular", "Z"); }
KFCurve* KZeqTakeNode::GetMaterialOpacity() { return GetKFCurve(nullptr, nullptr, "Opacity"); }
KFCurve* KZeqTakeNode::GetMaterialReflectivity() { return GetKFCurve(nullptr, nullptr, "Reflectivity"); }
KFCurve* KZeqTakeNode::GetMaterialShininess() { return GetKFCurve(nullptr, nullptr, "Shininess"); }

KFCurve* KZeqTakeNode::GetPropertyAnimation(KZeqUserProperty* property, unsigned int channel) {
    if (!property) return nullptr;
    KFCurveNode* node = FindPropertyChannel(GetKFCurveNode(), property->GetName());
    if (!node) return nullptr;
    // A channel node without children answers its own curve, and only for channel 0. Otherwise
    // channel indexes its children, so channel 2 of a three-axis property is the third child, and
    // a channel past the last child gives null.
    if (node->GetCount() == 0) return channel == 0 ? node->FCurveGet() : nullptr;
    return channel < static_cast<unsigned>(node->GetCount()) ? node->Get(static_cast<int>(channel))->FCurveGet()
                                                               : nullptr;
}

bool KZeqTakeNode::AddRotationToTranslation(KZeqVector4 rotation) {
    KFCurve* axes[3] = {GetTranslationX(), GetTranslationY(), GetTranslationZ()};
    // Without all three translation curves nothing is changed and the answer is false.
    if (!axes[0] || !axes[1] || !axes[2]) return false;
    int counts[3];
    for (int k = 0; k < 3; ++k) counts[k] = axes[k]->KeyGetCount();

    KZeqXMatrix matrix;
    matrix.SetR(rotation);
    // The defaults are turned by the same MultT product as every key below.
    const KZeqVector4 defaults =
        matrix.MultT(KZeqVector4(axes[0]->GetValue(), axes[1]->GetValue(), axes[2]->GetValue(), 0.0));

    // One merge over the three key lists: each time of their union is met
    // once, in order, and appended to every axis without a search.
    std::unique_ptr<KFCurve> rotated[3] = {std::make_unique<KFCurve>(), std::make_unique<KFCurve>(),
                                           std::make_unique<KFCurve>()};
    for (auto& curve : rotated) curve->KeyModifyBegin();
    int next[3] = {0, 0, 0};
    int hints[3] = {0, 0, 0};
    // Each pass takes the earliest pending key time over the three axes. Example: X keys at 0 and
    // 10 and Y at 5 give times 0, 5 and 10, each written to all three new curves.
    while (next[0] < counts[0] || next[1] < counts[1] || next[2] < counts[2]) {
        KTime time = KTime::Infinite();
        for (int k = 0; k < 3; ++k)
            if (next[k] < counts[k]) time = std::min(time, axes[k]->KeyGetPtr(next[k])->GetTime());
        for (int k = 0; k < 3; ++k)
            if (next[k] < counts[k] && axes[k]->KeyGetPtr(next[k])->GetTime() == time) ++next[k];
        // Each axis is evaluated at the merged time, even where it had no key there; the hints
        // carry each curve's position forward, since the times only grow.
        const KZeqVector4 value = matrix.MultT(KZeqVector4(axes[0]->Evaluate(time, &hints[0]),
                                                           axes[1]->Evaluate(time, &hints[1]),
                                                           axes[2]->Evaluate(time, &hints[2]), 0.0));
        // Appending without a search holds because the merged times arrive in strictly increasing
        // order.
        for (int k = 0; k < 3; ++k) rotated[k]->KeyAppendFast(time, static_cast<float>(value[k]));
    }
    for (auto& curve : rotated) curve->KeyModifyEnd();

    for (int k = 0; k < 3; ++k) {
        KFCurve& axis = *axes[k];
        // The channel keeps its own colour and extrapolation: only its values turn.
        const CurveLook look(axis);
        axis.KeyModifyBegin();
        // All keys over the whole time range are removed before the turned keys are copied in, so
        // no original key survives.
        axis.Delete(KTime::MinusInfinite(), KTime::Infinite());
        axis.CopyFrom(*rotated[k], true);
        look.Restore(axis);
        // The turned default is set after the look is restored, inside the same modification
        // bracket as the key copy.
        axis.SetValue(static_cast<float>(defaults[k]));
        axis.KeyModifyEnd();
    }
    return true;
}

}  // namespace zeqsdk_400
