// Characters and character poses. 5.8 keeps no axis flag and auxiliary set 1 only; 6.0 no input, no filter
// set beyond the properties, no floor node and of a control set what its plug holds.

#include "character/kzeqcharacter.h"
#include "character/kzeqcharacterpose.h"
#include "character/kzeqcontrolset.h"
#include "character/kzeqfilterset.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;

namespace zeqcompare {

namespace {

// Null objects show as "-", so a missing node compares equal only to another missing node.
KString NameOf(const KZeqObject* object) { return KString(object ? object->GetName() : "-"); }

// The input by type and index (an actor as 1000).
int Input(KZeqScene& scene, KZeqCharacter& character) {
    // Starts at 1000 when there is an input that no character matches (such as an actor) and at -1
    // when there is none; a matching character's index replaces it.
    int index = character.GetInputObject() ? 1000 : -1;
    for (int i = 0; i < scene.GetCharacterCount(); ++i)
        if (scene.GetCharacter(i) == character.GetInputObject()) index = i;
    // Type and index fold into one number, so one check covers both: type 2 with character 3 gives
    // 20003, and type 1 with an unmatched input gives 11000.
    return character.GetInputType() * 10000 + index;
}

// Packs the four effector booleans into bits 0 to 3; for example, shown with rotation active gives
// 1 | 4 = 5.
int Flags(const KZeqEffector& e) { return e.mShow | e.mTActive << 1 | e.mRActive << 2 | e.mCandidateTActive << 3; }

void CompareControlSet(const std::string& path, KZeqControlSet& a, KZeqControlSet& b, bool v58, ZeqDiff& diff) {
    diff.Check(path + ".type", static_cast<int>(a.GetType()), static_cast<int>(b.GetType()));
    // Under 5.8 only the two locks are compared, as lock transform * 2 + lock 3D pick (for
    // example, 2 for transform alone); otherwise only the axis flag is compared, as 4 or 0.
    diff.Check(path + ".flags", v58 ? a.GetLockTransform() * 2 + a.GetLock3DPick() : a.GetUseAxis() * 4,
               v58 ? b.GetLockTransform() * 2 + b.GetLock3DPick() : b.GetUseAxis() * 4);
    for (int id = 0; id < kCharacterNodeIdCount; ++id) {
        KZeqControlSetLink x, y;
        const auto node = static_cast<ECharacterNodeId>(id);
        a.GetControlSetLink(node, &x), b.GetControlSetLink(node, &y);
        // The template name takes part only under 5.8.
        diff.Check(path + ".link" + std::to_string(id), NameOf(x.mNode) + (v58 ? x.mTemplateName : ""),
                   NameOf(y.mNode) + (v58 ? y.mTemplateName : ""));
    }
    for (int id = 0; id < kEffectorNodeIdCount; ++id) {
        const auto effector = static_cast<EEffectorNodeId>(id);
        KZeqEffector x, y;
        a.GetEffector(effector, &x), b.GetEffector(effector, &y);
        const std::string at = path + "." + KZeqControlSet::GetEffectorNodeName(effector);
        // Under 5.8 the flag bits join the node name in a single check.
        diff.Check(at, NameOf(x.mNode) + (v58 ? Flags(x) : 0), NameOf(y.mNode) + (v58 ? Flags(y) : 0));
        // Under 5.8 only the first auxiliary set is read; otherwise every set from first to last
        // is compared.
        for (int set = eEffectorSetFirst; set <= (v58 ? eEffectorSetFirst : eEffectorSetLast); ++set) {
            KZeqNode *nx = nullptr, *ny = nullptr;
            const auto which = static_cast<EEffectorSetId>(set);
            a.GetEffectorAux(effector, &nx, which), b.GetEffectorAux(effector, &ny, which);
            diff.Check(at + ".aux" + std::to_string(set), NameOf(nx), NameOf(ny));
        }
    }
}

void CompareCharacter(KZeqScene& sa, KZeqScene& sb, KZeqCharacter& a, KZeqCharacter& b, bool v58, ZeqDiff& diff) {
    // Characters are paired by index; the path carries expected's name.
    const std::string path = std::string("character[") + a.GetName() + "]";
    diff.Check(path + ".name", KString(a.GetName()), KString(b.GetName()));
    // The input and the filter parameters are compared only when the property block is lost.
    if (v58) {
        diff.Check(path + ".input", Input(sa, a), Input(sb, b));
        KZeqFilterSet &x = *a.GetFilterSet(), &y = *b.GetFilterSet();
        // Parameters are paired by index, and each parameter's value and mode fold into one
        // number: value 3 with mode 1 gives 1003.
        for (int i = 0; i < x.GetParameterCount(); ++i)
            diff.Check(path + "." + x.GetParameterName(i), x.GetParameterValue(i) + 1000 * x.GetParameterMode(i),
                       y.GetParameterValue(i) + 1000 * y.GetParameterMode(i));
    }
    for (int id = 0; id < kCharacterNodeIdCount; ++id) {
        KZeqCharacterLink x, y;
        const bool setX = a.GetCharacterLink(static_cast<ECharacterNodeId>(id), &x) && x.IsSet();
        const bool setY = b.GetCharacterLink(static_cast<ECharacterNodeId>(id), &y) && y.IsSet();
        const char* name = nullptr;
        // Only links whose node id belongs to a character group are checked in full.
        if (!v58 && !KZeqCharacterGroups::GetCharacterGroupNameByElement(static_cast<ECharacterNodeId>(id), name)) {
            x.mNode = y.mNode = nullptr;  // no list to carry it
            // Such a link is still checked when expected carries a template name, and then by
            // template name alone.
            if (x.mTemplateName.IsEmpty()) continue;
        }
        const std::string at = path + ".link" + std::to_string(id);
        // An unset link counts as having no node, so only its template name is compared.
        diff.Check(at, NameOf(setX ? x.mNode : nullptr) + x.mTemplateName,
                   NameOf(setY ? y.mNode : nullptr) + y.mTemplateName);
        // Offsets are compared only when both links are set.
        for (int axis = 0; setX && setY && axis < 3; ++axis) {
            diff.Check(at + ".t", x.mOffsetT[axis], y.mOffsetT[axis]);
            diff.Check(at + ".r", x.mOffsetR[axis], y.mOffsetR[axis]);
            diff.Check(at + ".s", x.mOffsetS[axis], y.mOffsetS[axis]);
        }
    }
    CompareControlSet(path + ".controlSet", *a.GetControlSet(), *b.GetControlSet(), v58, diff);
}

}  // namespace

void CompareCharacters(KZeqScene& expected, KZeqScene& actual, ZeqDiff& diff) {
    // The 5.8 rules apply whenever the property block is among the losses.
    const bool v58 = (diff.mLosses & eZeqLosesPropertyBlock) != 0;
    diff.Check("characters", expected.GetCharacterCount(), actual.GetCharacterCount());
    // Counts are checked first; pairs are then compared by index up to the shorter list.
    for (int i = 0; i < expected.GetCharacterCount() && i < actual.GetCharacterCount(); ++i)
        CompareCharacter(expected, actual, *expected.GetCharacter(i), *actual.GetCharacter(i), v58, diff);
    diff.Check("characterPoses", expected.GetCharacterPoseCount(), actual.GetCharacterPoseCount());
    for (int i = 0; i < expected.GetCharacterPoseCount() && i < actual.GetCharacterPoseCount(); ++i) {
        KZeqCharacterPose &a = *expected.GetCharacterPose(i), &b = *actual.GetCharacterPose(i);
        const std::string path = std::string("characterPose[") + a.GetName() + "]";
        diff.Check(path + ".name", KString(a.GetName()), KString(b.GetName()));
        // Each pose scene is compared as a whole scene with the same losses, and its fields are
        // prefixed with the pose's path.
        for (const std::string& field : CompareScenes(*a.GetPoseScene(), *b.GetPoseScene(), diff.mLosses).mFields)
            diff.mFields.push_back(path + "." + field);
    }
}

}  // namespace zeqcompare
