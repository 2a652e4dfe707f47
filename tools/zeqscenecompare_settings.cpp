// Comparer rows of the scene settings, camera switcher, gobos, marker sets,
// actors and poses.

#include "character/kzeqactor.h"
#include "character/kzeqmarkerset.h"
#include "content/kzeqcameraswitcher.h"
#include "content/kzeqglobalcamerasettings.h"
#include "content/kzeqgobo.h"
#include "content/kzeqlight.h"
#include "scene/kzeqentity.h"
#include "scene/kzeqglobalsettings.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqpose.h"
#include "scene/kzeqscene.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;

namespace zeqcompare {

namespace {

// Checks the first n entries of both arrays in pairs, each under the path plus its index, so a
// mismatch in the second component of "light.plane0.origin" is reported as
// "light.plane0.origin[1]". Both arrays must hold at least n doubles.
void Vector(ZeqDiff& diff, const std::string& path, const double* a, const double* b, int n = 3) {
    for (int k = 0; k < n; ++k) diff.Check(path + "[" + std::to_string(k) + "]", a[k], b[k]);
}
// Takes the default n of 3, so only the first three components of each vector are compared and the
// fourth is left out.
void Vector(ZeqDiff& diff, const std::string& path, const KZeqVector4& a, const KZeqVector4& b) {
    Vector(diff, path, &a[0], &b[0]);
}
// Reads the colour as consecutive doubles starting at mRed. An n of 4 includes the alpha after
// red, green and blue, and an n of 3 stops before it.
void Color(ZeqDiff& diff, const std::string& path, const KZeqColor& a, const KZeqColor& b, int n) {
    Vector(diff, path, &a.mRed, &b.mRed, n);  // four doubles in a row
}
// Returns the set's position in the scene's own list, or -1 when the pointer is not found. This
// lets actors of two scenes be compared by index instead of by pointer, since the pointers differ
// between scenes.
int IndexOf(KZeqScene& scene, KZeqMarkerSet* set) {
    for (int i = 0; i < scene.GetMarkerSetCount(); ++i)
        if (scene.GetMarkerSet(i) == set) return i;
    return -1;
}
// Calls the same getter on both objects through the member pointer and compares the results as
// doubles. This lets enums, booleans and integer counts share one Check overload.
template <class T, class G>
void Field(ZeqDiff& diff, const std::string& path, T& a, T& b, G get) {
    diff.Check(path, static_cast<double>((a.*get)()), static_cast<double>((b.*get)()));
}

}  // namespace

// Fog colours are written opaque; shadow settings go with the planes.
void CompareSettings(KZeqScene& expected, KZeqScene& actual, ZeqDiff& diff) {
    // Both scenes must provide light settings, because the pointers are dereferenced without a
    // test.
    KZeqGlobalLightSettings& a = *expected.GetGlobalLightSettings();
    KZeqGlobalLightSettings& b = *actual.GetGlobalLightSettings();
    typedef KZeqGlobalLightSettings L;
    // Ambient is compared with its alpha (4 components) and fog colour without it (3), which
    // matches the note that fog is written opaque.
    Color(diff, "light.ambient", a.GetAmbientColor(), b.GetAmbientColor(), 4);
    Color(diff, "light.fogColor", a.GetFogColor(), b.GetFogColor(), 3);
    Field(diff, "light.fogEnable", a, b, &L::GetFogEnable), Field(diff, "light.fogMode", a, b, &L::GetFogMode);
    Field(diff, "light.fogDensity", a, b, &L::GetFogDensity), Field(diff, "light.fogStart", a, b, &L::GetFogStart);
    Field(diff, "light.fogEnd", a, b, &L::GetFogEnd), Field(diff, "light.planes", a, b, &L::GetShadowPlaneCount);
    // Shadow enable and intensity are checked only when the expected scene has at least one plane.
    // The plane count itself is compared just above, so a count mismatch is still reported when
    // this check is skipped.
    if (a.GetShadowPlaneCount() > 0)
        Field(diff, "light.shadow", a, b, &L::GetShadowEnable), Field(diff, "light.intensity", a, b, &L::GetShadowIntensity);
    // Walks only the planes present in both scenes; extra planes in either scene show up only
    // through the "light.planes" count.
    for (int i = 0; i < a.GetShadowPlaneCount() && i < b.GetShadowPlaneCount(); ++i) {
        const std::string path = "light.plane" + std::to_string(i);
        const L::KZeqShadowPlane &x = *a.GetShadowPlane(i), &y = *b.GetShadowPlane(i);
        diff.Check(path + ".enable", x.mEnable, y.mEnable), Vector(diff, path + ".origin", x.mOrigin, y.mOrigin);
        Vector(diff, path + ".normal", x.mNormal, y.mNormal);
    }
    KZeqGlobalTimeSettings& t = *expected.GetGlobalTimeSettings();
    KZeqGlobalTimeSettings& u = *actual.GetGlobalTimeSettings();
    typedef KZeqGlobalTimeSettings T;
    Field(diff, "time.mode", t, u, &T::GetTimeMode), Field(diff, "time.protocol", t, u, &T::GetTimeProtocol);
    Field(diff, "time.snap", t, u, &T::GetSnapOnFrameMode), Field(diff, "time.markers", t, u, &T::GetTimeMarkerCount);
    Field(diff, "time.current", t, u, &T::GetCurrentTimeMarker);
    // Same pairing as the planes: markers beyond the shorter list are reported only through
    // "time.markers".
    for (int i = 0; i < t.GetTimeMarkerCount() && i < u.GetTimeMarkerCount(); ++i) {
        const std::string path = "time.marker" + std::to_string(i);
        const T::KZeqTimeMarker &x = *t.GetTimeMarker(i), &y = *u.GetTimeMarker(i);
        diff.Check(path + ".name", x.mName, y.mName), diff.Check(path + ".time", x.mTime, y.mTime);
        diff.Check(path + ".loop", x.mLoop, y.mLoop);
    }
    // When the diff records that camera settings are lost, the whole block is skipped, so neither
    // the default camera nor the viewing mode is checked.
    if (!(diff.mLosses & eZeqLosesCameraSettings)) {
        KZeqGlobalCameraSettings& c = *expected.GetGlobalCameraSettings();
        KZeqGlobalCameraSettings& d = *actual.GetGlobalCameraSettings();
        // Wrapping both names in KString makes Check compare the text and not the pointers.
        diff.Check("camera.default", KString(c.GetDefaultCamera()), KString(d.GetDefaultCamera()));
        Field(diff, "camera.viewingMode", c, d, &KZeqGlobalCameraSettings::GetDefaultViewingMode);
    }
}

// Keys of every take but the Default one; names and default index where kept.
void CompareSwitcher(KZeqScene& expected, KZeqScene& actual, ZeqDiff& diff) {
    // The switcher node's attribute is cast without a type check. Both scenes must therefore have
    // a camera switcher node whose attribute is a KZeqCameraSwitcher.
    auto* a = static_cast<KZeqCameraSwitcher*>(expected.GetCameraSwitcher()->GetNodeAttribute());
    auto* b = static_cast<KZeqCameraSwitcher*>(actual.GetCameraSwitcher()->GetNodeAttribute());
    // The default index goes with the names: without names it selects nothing.
    if (!(diff.mLosses & eZeqLosesSwitcherNames) && a->GetCameraNameCount() > 0) {
        diff.Check("switcher.names", a->GetCameraNameCount(), b->GetCameraNameCount());
        for (int i = 0; i < a->GetCameraNameCount() && i < b->GetCameraNameCount(); ++i)
            diff.Check("switcher.name" + std::to_string(i), KString(a->GetCameraName(i)), KString(b->GetCameraName(i)));
        diff.Check("switcher.default", a->GetDefaultCameraIndex(), b->GetDefaultCameraIndex());
    }
    CompareTakes("switcher", *expected.GetCameraSwitcher(), *actual.GetCameraSwitcher(), diff, "", 1);
}

// Gobos by light node name, and which lights share one.
void CompareGobos(KZeqScene& expected, KZeqScene& actual, ZeqDiff& diff) {
    // Lights are gathered from each tree and paired by array position, so both arrays must list
    // the lights in the same order. Each path uses the expected node's name.
    KArrayTemplate<KZeqNode*> a, b;
    expected.GetEntity()->FillNodeArray(a, KZeqNodeAttribute::eLIGHT, false);
    actual.GetEntity()->FillNodeArray(b, KZeqNodeAttribute::eLIGHT, false);
    diff.Check("lights", a.GetCount(), b.GetCount());
    for (int i = 0; i < a.GetCount() && i < b.GetCount(); ++i) {
        KZeqGobo *x = a[i]->GetLight()->GetGobo(), *y = b[i]->GetLight()->GetGobo();
        const std::string path = std::string(a[i]->GetName()) + ".gobo";
        // Presence is checked first. When either light lacks a gobo, the remaining checks for that
        // light are skipped.
        diff.Check(path, x != nullptr, y != nullptr);
        if (!x || !y) continue;
        diff.Check(path + ".name", KString(x->GetName()), KString(y->GetName()));
        // The gobos' contents are compared with operator==, and the result is checked against
        // true.
        diff.Check(path + ".equal", true, *x == *y);
        // For each earlier light j, checks that sharing matches. For example, if lights 0 and 2
        // use one gobo object in the expected scene, light 2 reports "<name>.gobo0" as true, and
        // the actual scene must share it too. The index j is appended directly to the path.
        for (int j = 0; j < i; ++j)
            diff.Check(path + std::to_string(j), a[j]->GetLight()->GetGobo() == x, b[j]->GetLight()->GetGobo() == y);
    }
}

void CompareMarkerSetsAndActors(KZeqScene& expected, KZeqScene& actual, ZeqDiff& diff) {
    // Marker sets are paired by index, and the path uses the expected set's name, so a renamed set
    // is reported under the expected name.
    diff.Check("markerSets", expected.GetMarkerSetCount(), actual.GetMarkerSetCount());
    for (int i = 0; i < expected.GetMarkerSetCount() && i < actual.GetMarkerSetCount(); ++i) {
        KZeqMarkerSet &a = *expected.GetMarkerSet(i), &b = *actual.GetMarkerSet(i);
        const std::string path = std::string(a.GetName());
        diff.Check(path + ".name", KString(a.GetName()), KString(b.GetName()));
        diff.Check(path + ".links", a.GetMarkerSetLinkCount(), b.GetMarkerSetLinkCount());
        for (int k = 0; k < a.GetMarkerSetLinkCount() && k < b.GetMarkerSetLinkCount(); ++k) {
            // Each link's fields are copied into x and y, and GetLocalFromGlobal maps the same
            // global index k to a body part and a local index. Only the body part is compared.
            KZeqMarkerSetLink x, y;
            EActorBodyPart p = eActorBodyPartFirst, q = eActorBodyPartFirst;
            int l = 0, m = 0;
            a.GetMarkerSetLink(k, x), b.GetMarkerSetLink(k, y), a.GetLocalFromGlobal(k, p, l), b.GetLocalFromGlobal(k, q, m);
            const std::string link = path + ".link" + std::to_string(k);
            // A link without name is written under its node's name.
            diff.Check(link + ".name", x.mName.IsEmpty() ? x.mNode->GetNameWithoutNameSpacePrefix() : x.mName, y.mName);
            // The actual link may have no node, in which case the expected node's name is compared
            // against an empty string.
            diff.Check(link + ".node", KString(x.mNode->GetName()), KString(y.mNode ? y.mNode->GetName() : ""));
            diff.Check(link + ".part", static_cast<int>(p), static_cast<int>(q));
            diff.Check(link + ".oriented", x.mOriented, y.mOriented);
            // These calls take the KZeqVector4 overload, so three components of each offset are
            // compared.
            Vector(diff, link + ".t", x.mTranslationOffset, y.mTranslationOffset);
            Vector(diff, link + ".r", x.mRotationOffset, y.mRotationOffset);
        }
    }
    diff.Check("actors", expected.GetActorCount(), actual.GetActorCount());
    for (int i = 0; i < expected.GetActorCount() && i < actual.GetActorCount(); ++i) {
        KZeqActor &a = *expected.GetActor(i), &b = *actual.GetActor(i);
        const std::string path = std::string(a.GetName());
        diff.Check(path + ".name", KString(a.GetName()), KString(b.GetName()));
        // Input marker sets are compared by their index within each scene. Two actors match when
        // they point at the set in the same position, and both give -1 when neither has a set.
        diff.Check(path + ".input", IndexOf(expected, a.GetInputMarkerSet()), IndexOf(actual, b.GetInputMarkerSet()));
        // Compares the scale of every body part from 0 to kActorBodyPartCount-1, under paths such
        // as "<actor>.scale0".
        for (int p = 0; p < kActorBodyPartCount; ++p)
            Vector(diff, path + ".scale" + std::to_string(p), a.GetScale(static_cast<EActorBodyPart>(p)),
                   b.GetScale(static_cast<EActorBodyPart>(p)));
    }
}

void ComparePoses(KZeqScene& expected, KZeqScene& actual, ZeqDiff& diff) {
    // Poses are paired by index and named by the expected pose, like the marker sets and actors
    // above.
    diff.Check("poses", expected.GetPoseCount(), actual.GetPoseCount());
    for (int i = 0; i < expected.GetPoseCount() && i < actual.GetPoseCount(); ++i) {
        KZeqPose &a = *expected.GetPose(i), &b = *actual.GetPose(i);
        const std::string path = std::string(a.GetName());
        diff.Check(path + ".name", KString(a.GetName()), KString(b.GetName()));
        diff.Check(path + ".type", static_cast<int>(a.GetType()), static_cast<int>(b.GetType()));
        diff.Check(path + ".count", a.GetCount(), b.GetCount());
        for (int k = 0; k < a.GetCount() && k < b.GetCount(); ++k) {
            const std::string entry = path + ".entry" + std::to_string(k);
            diff.Check(entry + ".node", KString(a.GetNodeName(k)), KString(b.GetNodeName(k)));
            diff.Check(entry + ".local", a.IsLocalMatrix(k), b.IsLocalMatrix(k));
            // Passing 16 selects the pointer overload, so GetMatrix must yield 16 consecutive
            // doubles, and all of them are compared.
            Vector(diff, entry + ".matrix", a.GetMatrix(k), b.GetMatrix(k), 16);
        }
    }
}

}  // namespace zeqcompare
