// Visibility: the Zeq visibility of the imported take goes onto the host's "visibility", its holds
// as on/off steps and its fades as keyed, and its static value comes from the default take and the
// node's own flag.
#include <utility>
#include <vector>

#include "fcurve/kfcurve.h"
#include "plugin/import/zeqtuloimport.h"
#include "plugin/zeqtuloutility.h"
#include "scene/kzeqtakenode.h"
#include "tplug.h"

using namespace zeqsdk_400;

namespace {
// Visible above this value; at or below it (and for a value that is not a number) hidden.
constexpr double kVisibilityThreshold = 1e-05;
double OnOff(double value) { return value > kVisibilityThreshold ? 1.0 : 0.0; }

bool Holds(const KFCurveKey& key) { return key.GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT; }

// A hold shows the node or hides it by the threshold. A fade (a linear or cubic segment) the host
// plays as keyed, by its own rule, as it played the curve the file took from it: its keys keep
// their values and slopes, and so does a hold a fade arrives at, where the fade ends.
void StepHolds(KFCurve& curve) {
    const int count = curve.KeyGetCount();
    std::vector<int> stepped;
    for (int i = 0; i < count; ++i) {
        const KFCurveKey& key = *curve.KeyGetPtr(i);
        if (Holds(key) && (i == 0 || Holds(*curve.KeyGetPtr(i - 1))) && OnOff(key.GetValue()) != key.GetValue())
            stepped.push_back(i);
    }
    if (stepped.empty()) return;
    // The slopes each fade plays, read before a hold's new value changes what an automatic or TCB
    // key beside it would take: every cubic key then holds them as a user key.
    std::vector<std::pair<float, float>> slopes(static_cast<std::size_t>(count));
    for (int i = 0; i + 1 < count; ++i) slopes[i] = {curve.KeyGetRightDerivative(i), curve.KeyGetLeftDerivative(i + 1)};
    curve.KeyModifyBegin();
    for (const int i : stepped) curve.KeyGetPtr(i)->SetValue(static_cast<float>(OnOff(curve.KeyGetPtr(i)->GetValue())));
    for (int i = 0; i < count; ++i) {
        KFCurveKey* key = curve.KeyGetPtr(i);
        if (key->GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) continue;
        key->SetTangeantMode(KFCURVE_TANGEANT_USER_BREAK);
        if (i + 1 == count) continue;
        key->SetDataFloat(KFCURVEKEY_RIGHT_DERIVATIVE, slopes[i].first);
        key->SetDataFloat(KFCURVEKEY_NEXT_LEFT_DERIVATIVE, slopes[i].second);
    }
    curve.KeyModifyEnd();
}
}  // namespace

TStatus ZeqTuloImport::ImportAnimationVisibility(ZeqTuloNode& node) {
    TPlug plug;
    const TStatus found = ZeqTuloUtility::FindPlug(node, plug, "visibility");
    if (!found) return found;

    KZeqTakeNode* current = node.GetCurrentTakeNode();
    KZeqTakeNode* defaults = node.GetDefaultTakeNode();
    if (current && current != defaults) {
        if (KFCurve* visibility = current->GetVisibility()) {
            StepHolds(*visibility);
            SetTuloCurve(plug, *visibility, TFnAnimCurve::kAnimCurveTU, 1.0, 1.0);
        }
    }

    KFCurve* visibility = defaults ? defaults->GetVisibility() : nullptr;
    double value = visibility ? OnOff(visibility->GetValue()) : 1.0;
    if (!node.GetVisibility()) value = 0.0;
    plug.setValue(value);
    return found;
}
