// Moves an animated transform through Zeq files in every encoding and checks
// that what comes back evaluates exactly like what went in; then a whole
// scene (nodes, meshes, materials, textures, two animated takes) through the
// exporter and importer in every 6.0 encoding, compared field by field.
//
//   zeqroundtrip [output directory [keys per curve]]

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvenode.h"
#include "fileio/kpath.h"
#include "fileio/kscratchfolder.h"
#include "fileio/kzeq.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqexporter.h"
#include "io/kzeqimporter.h"
#include "object/kdatatype.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "sdk/zeqsdk.h"
#include "tools/zeqgeometryscene.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;

namespace {

// Lets a unique_ptr own a curve-node tree by calling Destroy rather than delete. Null is skipped,
// so Read can hand back an empty NodePtr on any failure, and the tree it was filling is released
// when it does.
struct NodeDeleter {
    void operator()(KFCurveNode* node) const {
        if (node) node->Destroy();
    }
};
using NodePtr = std::unique_ptr<KFCurveNode, NodeDeleter>;

// Every key time and sample time goes through here. Key k of the take sits at k/30 s, so key 3 is
// at 0.1 s.
KTime Seconds(double s) {
    KTime t;
    t.SetSecondDouble(s);
    return t;
}

// Each axis child gets its own fresh curve, so X, Y and Z are separate channels that Animate can
// key, Evaluate can read and Curves can list in X, Y, Z order.
KFCurveNode* Vector(const char* name, KDataType* type, int layerType) {
    static const char* const kAxes[] = {"X", "Y", "Z"};
    KFCurveNode* node = KFCurveNodeCreate(name, type, layerType, 0);
    for (const char* axis : kAxes) {
        KFCurveNode* child = KFCurveNodeCreate(axis);
        child->FCurveSet(KFCurveCreate(), true);
        node->Add(child);
    }
    return node;
}

// A take's root as a scene node has it: "Transform" with "T", "R" and "S".
KFCurveNode* TakeTemplate() {
    // Read starts from this same template, so nodes read from a file land in a tree shaped like
    // the source's. Curves and Compare can then walk both trees by the same indices, with child 0
    // of the root being Transform.
    KFCurveNode* root = KFCurveNodeCreate("Root");
    KFCurveNode* transform = KFCurveNodeCreate("Transform");
    // Each vector gets a different layer type (additive, Euler XYZ, multiplicative), so all three
    // pass through the file.
    transform->Add(Vector("T", &KDataTypeLclTranslation, KFCL_ADD));
    transform->Add(Vector("R", &KDataTypeLclRotation, KFCL_EULER_XYZ));
    transform->Add(Vector("S", &KDataTypeLclScaling, KFCL_MULT));
    root->Add(transform);
    return root;
}

// One kind of key of the take: interpolation, tangent, weight and velocity modes.
struct KeyKind {
    // Printed in the key-kind list at start-up and nowhere else.
    const char* mName;
    // Passed to KFCurveKey::Set, with the velocity mode set afterwards. Linear and constant kinds
    // pass 0 as their tangent mode.
    unsigned int mInterpolation, mTangent, mWeight, mVelocity;
};
// Kinds are cycled as (key + channel) % 9. With 9 or more keys, every channel holds every kind.
// With 2 keys, channel c holds kinds c and c+1, so the 9 channels still cover all nine kinds
// between them.
const KeyKind kKinds[] = {
    {"auto", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, KFCURVE_WEIGHTED_NONE, KFCURVE_VELOCITY_NONE},
    {"break", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK, KFCURVE_WEIGHTED_NONE, KFCURVE_VELOCITY_NONE},
    {"auto break", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, KFCURVE_WEIGHTED_NONE,
     KFCURVE_VELOCITY_NONE},
    {"TCB", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_TCB, KFCURVE_WEIGHTED_NONE, KFCURVE_VELOCITY_NONE},
    {"weighted", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, KFCURVE_WEIGHTED_ALL, KFCURVE_VELOCITY_NONE},
    {"velocity", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, KFCURVE_WEIGHTED_NONE, KFCURVE_VELOCITY_ALL},
    {"linear", KFCURVE_INTERPOLATION_LINEAR, 0, KFCURVE_WEIGHTED_NONE, KFCURVE_VELOCITY_NONE},
    {"constant", KFCURVE_INTERPOLATION_CONSTANT, 0, KFCURVE_WEIGHTED_NONE, KFCURVE_VELOCITY_NONE},
    {"user", KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, KFCURVE_WEIGHTED_NONE, KFCURVE_VELOCITY_NONE},
};
// 9 kinds, the modulus Animate cycles by.
constexpr int kKindCount = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));
// Velocities are no part of the file and do not change the shape: a velocity
// key comes back as the user key it is otherwise.
unsigned int KindOf(const KFCurveKey& key) {
    // Only compared for equality with another key's result in KindDifferences, never taken apart.
    return key.GetInterpolation() | key.GetTangeantMode() | key.GetTangeantWeightMode();
}

// The curves of the take, channel by channel.
std::vector<KFCurve*> Curves(KFCurveNode* root) {
    std::vector<KFCurve*> curves;
    // Walks root, then Transform (child 0), then each vector, then each axis. That gives 9 curves
    // in the order T.X, T.Y, T.Z, R.X to S.Z. A curve's position here is the channel number
    // Animate offsets by and KindDifferences pairs by.
    KFCurveNode* transform = root->Get(0);
    for (int v = 0; v < transform->GetCount(); ++v)
        for (int a = 0; a < transform->Get(v)->GetCount(); ++a) curves.push_back(transform->Get(v)->Get(a)->FCurveGet());
    return curves;
}

// Keys of every kind, the kinds shifting per channel, and every extrapolation
// mode before and after the keys.
void Animate(KFCurveNode* root, int keyCount) {
    // Counts the curves as they are visited, 0 to 8.
    int channel = 0;
    for (KFCurve* curve : Curves(root)) {
        // Key additions are bracketed by KeyModifyBegin here and KeyModifyEnd after the loop.
        curve->KeyModifyBegin();
        for (int k = 0; k < keyCount; ++k) {
            // For example, channel 2 key 3 takes kind 5, "velocity".
            const KeyKind& kind = kKinds[(k + channel) % kKindCount];
            // An automatic key's sides are symmetric: its outgoing parameter and the
            // incoming one, held by the key before it, are 0; else it is read back as a break.
            const bool autoHere = kind.mTangent == KFCURVE_TANGEANT_AUTO;
            // The following key's kind is found by the same formula, one index on. Its auto flag
            // decides this key's second tangent parameter.
            const bool autoNext = kKinds[(k + 1 + channel) % kKindCount].mTangent == KFCURVE_TANGEANT_AUTO;
            // Keys are one frame apart at 30 per second, so key 30 falls at 1 s.
            const double t = k / 30.0;
            // A sine whose frequency and amplitude grow with the channel. For channel 1 key 15: t
            // = 0.5, sin(0.5 × 1.37) × 11 ≈ 6.96. Every channel starts at 0 for key 0.
            const float value = static_cast<float>(std::sin(t * (1.0 + channel * 0.37)) * (10.0 + channel));
            KFCurveKey key;
            if (kind.mTangent == KFCURVE_TANGEANT_TCB) {
                // The three TCB parameters vary by channel and key. For channel 3 key 2 they are
                // 0, -0.25 and -0.1. The third one is negative for channels below 4.
                key.SetTCB(Seconds(t), value, 0.25f * (channel % 3), -0.5f + 0.125f * (k % 9), 0.1f * (channel - 4));
            } else {
                // The tangent parameters, the two weights and the two velocities all depend on the
                // channel or the key, so neighbouring keys and curves differ. Auto keys get 0
                // where the comment above requires it.
                key.Set(Seconds(t), value, kind.mInterpolation, kind.mTangent, autoHere ? 0.0f : 0.5f * channel,
                        autoNext ? 0.0f : -0.25f * channel - 1.0f,
                        kind.mWeight, 0.2f + 0.05f * (k % 5), 0.6f, 2.5f * channel, 1.5f + (k % 4));
                // Only the "velocity" kind turns velocity on. It is set apart from Set because
                // KindOf leaves it out of the comparison.
                key.SetTangeantVelocityMode(kind.mVelocity);
            }
            // Keys are added in rising time order, so a key's index equals k, which
            // KindDifferences relies on when it pairs keys by index.
            curve->KeyAdd(Seconds(t), key);
        }
        curve->KeyModifyEnd();
        // Pre and post modes are offset by channel % 4 and (channel + 2) % 4 from constant, so
        // each curve has different modes on its two sides. For channel 5: pre is constant+1 with
        // count 3, and post is constant+3 with count 2.
        curve->SetPreExtrapolation(KFCURVE_EXTRAPOLATION_CONSTANT + channel % 4);
        curve->SetPreExtrapolationCount(1 + channel % 3);
        curve->SetPostExtrapolation(KFCURVE_EXTRAPOLATION_CONSTANT + (channel + 2) % 4);
        curve->SetPostExtrapolationCount(2);
        ++channel;
    }
}

// Keys whose time, value or kind differ, plus curves whose extrapolation differs.
int KindDifferences(KFCurveNode* a, KFCurveNode* b) {
    // Both trees come from TakeTemplate, so the two lists have the same 9 curves in the same
    // order.
    const std::vector<KFCurve*> ca = Curves(a), cb = Curves(b);
    int differences = 0;
    for (std::size_t c = 0; c < ca.size(); ++c) {
        // Any extrapolation mismatch on a curve adds 1, however many of its four settings differ.
        differences += ca[c]->GetPreExtrapolation() != cb[c]->GetPreExtrapolation() ||
                       ca[c]->GetPreExtrapolationCount() != cb[c]->GetPreExtrapolationCount() ||
                       ca[c]->GetPostExtrapolation() != cb[c]->GetPostExtrapolation() ||
                       ca[c]->GetPostExtrapolationCount() != cb[c]->GetPostExtrapolationCount();
        // When the key counts differ, indices no longer line up, so only the count gap is added.
        // For example, 10 keys against 7 adds 3.
        if (ca[c]->KeyGetCount() != cb[c]->KeyGetCount()) {
            differences += std::abs(ca[c]->KeyGetCount() - cb[c]->KeyGetCount());
            continue;
        }
        for (int k = 0; k < ca[c]->KeyGetCount(); ++k) {
            const KFCurveKey x = ca[c]->KeyGet(k), y = cb[c]->KeyGet(k);
            // Exact equality on time and value. Each key pair adds at most 1.
            differences += x.GetTime() != y.GetTime() || x.GetValue() != y.GetValue() || KindOf(x) != KindOf(y);
        }
    }
    return differences;
}

// mBinary and mEncrypted go to ProjectCreate. A null mPassword means no password is set on write
// or checked on read.
struct Encoding {
    const char* mName;
    bool mBinary;
    bool mEncrypted;
    const char* mPassword;
};

// The file's last error, with the system's reason where it gave one ("File not opened (No such
// file or directory)").
std::string ErrorOf(const KZeq& zeq) {
    // The system's reason is only appended when the system error code is nonzero.
    std::string text = zeq.GetLastErrorString();
    const int code = zeq.GetError().GetLastSystemError();
    if (code != 0) text += std::string(" (") + std::strerror(code) + ")";
    return text;
}

bool Write(const std::string& path, const Encoding& encoding, KFCurveNode* root) {
    KZeq zeq;
    KZeqFileHeaderInfo header;
    // The header's file version is fixed here for every encoding.
    header.mFileVersion = 6000;
    if (!zeq.ProjectCreate(path.c_str(), encoding.mBinary, encoding.mEncrypted, &header)) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", encoding.mName, path.c_str(), ErrorOf(zeq).c_str());
        return false;
    }
    // The password is set right after creation, before any field is written.
    if (encoding.mPassword) zeq.ProjectSetPassword(encoding.mPassword);
    zeq.WriteComments("One take of an animated transform");
    zeq.FieldWriteBegin("Take");
    zeq.FieldWriteC("Take 001");
    zeq.FieldWriteBlockBegin();
    // Stores each child of the root (only Transform) inside one "Take" block named "Take 001".
    // Read expects exactly this block around the channels.
    for (int i = 0; i < root->GetCount(); ++i) root->Get(i)->ZeqStore(&zeq, false, true, true, "Channel", true, false);
    zeq.FieldWriteBlockEnd();
    zeq.FieldWriteEnd();
    // Close is the only call checked after creation. Its failure is reported as a write failure
    // with the file's last error.
    if (!zeq.ProjectClose()) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", encoding.mName, path.c_str(), ErrorOf(zeq).c_str());
        return false;
    }
    return true;
}

NodePtr Read(const std::string& path, const Encoding& encoding) {
    KZeq zeq;
    // Failure paths return nullptr. The KZeq goes out of scope, and once it exists, NodeDeleter
    // destroys the partly filled template.
    if (!zeq.ProjectOpen(path.c_str(), true, true)) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", encoding.mName, path.c_str(), ErrorOf(zeq).c_str());
        return nullptr;
    }
    if (encoding.mPassword && !zeq.CheckPassword(encoding.mPassword)) {
        std::fprintf(stderr, "%s: password refused\n", encoding.mName);
        return nullptr;
    }
    // Reading into a fresh template means each stored channel fills the matching node of a tree
    // shaped like the source.
    NodePtr root(TakeTemplate());
    if (!zeq.FieldReadBegin("Take") || !zeq.FieldReadBlockBegin()) {
        std::fprintf(stderr, "%s: no take in %s\n", encoding.mName, path.c_str());
        return nullptr;
    }
    // Each call reads one stored node into root and returns null when none is left, so the body is
    // empty.
    while (KFCurveNodeCreate(&zeq, root.get(), false, true, true)) {
    }
    zeq.FieldReadBlockEnd();
    zeq.FieldReadEnd();
    // An error ID other than -1 fails the read even if nodes were read, so a partial take is never
    // compared.
    if (zeq.GetLastErrorID() != -1) {
        std::fprintf(stderr, "%s: %s\n", encoding.mName, zeq.GetLastErrorString());
        return nullptr;
    }
    return root;
}

// Largest difference between the two trees over the animation and its extrapolation.
double Compare(KFCurveNode* a, KFCurveNode* b, double seconds) {
    // Takes 20001 samples from -1 s to 3 × seconds + 1 s, covering extrapolation on both sides.
    // For 1000 keys, seconds = 33.3, so the samples run from -1 s to about 100.9 s in steps of
    // about 5.1 ms. lastA and lastB are kept per tree and passed back to Evaluate at every sample.
    const int channels = a->GetChannelCount();
    std::vector<double> va(static_cast<std::size_t>(channels)), vb(va.size());
    int lastA = 0, lastB = 0;
    double worst = 0.0;
    const int samples = 20000;
    for (int i = 0; i <= samples; ++i) {
        KTime t = Seconds(-1.0 + (seconds * 3.0 + 2.0) * i / samples);
        a->Evaluate(va.data(), t, &lastA);
        b->Evaluate(vb.data(), t, &lastB);
        for (int c = 0; c < channels; ++c) worst = std::fmax(worst, std::fabs(va[c] - vb[c]));
    }
    return worst;
}

// Cast to long to match the %ld it is printed with.
long FileSize(const std::string& path) { return static_cast<long>(KFileSize(path.c_str())); }

// The whole scene through the exporter's rows 0, 1 and 2 and the importer.
bool SceneRoundTrip(const std::string& directory, int keyCount) {
    // Keys of a scene take are held three times over while written and read:
    // the scene's share stays within a sensible size.
    const int keys = std::min(keyCount, 100000);
    // The manager creates both the built scene and each scene read back. Each read scene is handed
    // back to it with DestroyKZeqScene once compared.
    KZeqSdkManager manager;
    KZeqScene* scene = manager.CreateKZeqScene();
    // A side of 100 gives the 10000-quad mesh the summary below reports.
    zeqroundtrip::BuildGeometryScene(manager, *scene, 100, keys);
    zeqroundtrip::AddCamerasLightsSurfacesPosesAndCharacters(manager, *scene);
    std::printf("Scene round trip: a node tree with a mesh of 10000 quads and one of 2 triangles (normals, UVs\n"
                "  on two layers, colours, groups, per-polygon materials and textures), 3 materials, 2 textures,\n"
                "  a camera, a spot light, a NURBS surface skinned to a bone with a shape, a bind pose, a\n"
                "  character, global light settings, takes \"Walk\" (9 curves of %d keys) and \"Run\" animating\n"
                "  nodes, a material and a texture\n", keys);
    // The binary and ASCII rows pass an empty password. Only the encrypted row sets one, for both
    // the exporter and the importer.
    const struct {
        const char* mName;
        int mRow;
        const char* mPassword;
    } rows[] = {{"binary", KZeqExporter::eZEQ_BINARY, ""},
                {"ascii", KZeqExporter::eZEQ_ASCII, ""},
                {"encrypted", KZeqExporter::eZEQ_ENCRYPTED, "scene-password"}};
    bool ok = true;
    for (const auto& row : rows) {
        const std::string path = directory + "/scene-" + row.mName + ".zeq";
        auto start = std::chrono::steady_clock::now();
        // A new exporter and importer are made for each row, so no settings carry over between
        // encodings.
        KZeqExporter exporter(manager);
        KStreamOptionsZeq options;
        exporter.Initialize(path.c_str());
        exporter.SetPassword(row.mPassword);
        exporter.SetFileFormat(row.mRow);
        exporter.SetExportOptionsInfo(&options);
        // A failed export skips the import and comparison for that row but lets the other rows
        // run.
        if (!exporter.Export(*scene)) {
            std::fprintf(stderr, "%s: export failed: %s\n", row.mName, exporter.GetLastErrorString());
            ok = false;
            continue;
        }
        auto middle = std::chrono::steady_clock::now();
        KZeqImporter importer(manager);
        importer.SetPassword(row.mPassword);
        KZeqScene* read = manager.CreateKZeqScene();
        if (!importer.Initialize(path.c_str()) || !importer.Import(*read)) {
            std::fprintf(stderr, "%s: import failed: %s\n", row.mName, importer.GetLastErrorString());
            ok = false;
            continue;
        }
        auto end = std::chrono::steady_clock::now();
        // These losses tell the comparison which kinds of field the exporter does not carry, so
        // their absence is not counted.
        const zeqcompare::ZeqDiff diff =
            zeqcompare::CompareScenes(*scene, *read,
                                      zeqcompare::eZeqLosesUserPropertyRecords | zeqcompare::eZeqLosesMeshGrid |
                                          zeqcompare::eZeqLosesCameraSettings);
        std::printf("  %-9s %9ld bytes  write %7.2f ms  read %7.2f ms  fields differing %zu  %s\n", row.mName,
                    FileSize(path), std::chrono::duration<double, std::milli>(middle - start).count(),
                    std::chrono::duration<double, std::milli>(end - middle).count(), diff.mFields.size(),
                    diff.mFields.empty() ? "same" : "DIFFERENT");
        // At most 20 differing fields are listed, though the count above covers all of them.
        for (std::size_t i = 0; i < diff.mFields.size() && i < 20; ++i) std::printf("    %s\n", diff.mFields[i].c_str());
        ok = ok && diff.mFields.empty();
        manager.DestroyKZeqScene(read, true);
    }
    return ok;
}

// The same bound appears in the usage text and in the refusal message in main.
constexpr long kMaxKeys = 10000000;

void Usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: zeqroundtrip [OUTPUT_DIRECTORY [KEYS_PER_CURVE]]\n"
                 "Writes an animated take (9 curves of KEYS_PER_CURVE keys, 2 to %ld, default 1000; keys of\n"
                 "every kind and every extrapolation) to binary, ASCII and encrypted Zeq files in\n"
                 "OUTPUT_DIRECTORY (default roundtrip-output), reads them back and checks that keys, kinds\n"
                 "and values come back the same. Then writes a whole scene (nodes, meshes, materials,\n"
                 "textures, two animated takes, its walk curves of KEYS_PER_CURVE keys up to 100000) through\n"
                 "the exporter to 6.0 binary, ASCII and encrypted files, imports them and compares them\n"
                 "field by field. Exit status: 0 passed, 1 failed, 2 bad arguments.\n",
                 kMaxKeys);
}

// Returns 2, the exit status the usage text gives for bad arguments.
int Refuse(const char* message, const char* argument) {
    std::fprintf(stderr, "zeqroundtrip: %s: '%s'\nusage: zeqroundtrip [OUTPUT_DIRECTORY [KEYS_PER_CURVE]] (--help)\n",
                 message, argument);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        // Help is answered before any other argument is checked, wherever it appears.
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            Usage(stdout);
            return 0;
        }
        // Any argument starting with '-' or empty is refused, so a negative key count is refused
        // as an unknown option.
        if (argv[i][0] == '-' || argv[i][0] == '\0') return Refuse("unknown option", argv[i]);
        positional.push_back(argv[i]);
    }
    if (positional.size() > 2) return Refuse("too many arguments", positional[2]);
    const std::string directory = positional.empty() ? "roundtrip-output" : positional[0];
    long keys = 1000;
    if (positional.size() > 1) {
        char* end = nullptr;
        errno = 0;
        // Each failure case is refused: overflow sets errno, no digits leaves end at the start,
        // trailing text such as "12x" leaves end on 'x', and anything outside 2 to 10000000 fails
        // the range check.
        keys = std::strtol(positional[1], &end, 10);
        if (errno != 0 || end == positional[1] || *end != '\0' || keys < 2 || keys > kMaxKeys)
            return Refuse("the key count must be a whole number from 2 to 10000000", positional[1]);
    }
    // The count fits in int, since it is at most 10000000.
    const int keyCount = static_cast<int>(keys);
    if (!KCreateDirectory(directory.c_str())) {
        std::fprintf(stderr, "cannot create %s: %s\n", directory.c_str(), std::strerror(errno));
        return 1;
    }

    std::printf("Zeq SDK %s: round trip of one take, 9 curves of %d keys\n", KZeqSdk_GetVersionString(), keyCount);
    std::printf("  key kinds:");
    for (const KeyKind& kind : kKinds) std::printf(" %s", kind.mName);
    std::printf("; constant, repetition, mirror and keep-slope extrapolation before and after\n"
                "  (velocities are no part of the file: velocity keys come back as the user keys they are otherwise)\n");
    NodePtr source(TakeTemplate());
    Animate(source.get(), keyCount);
    // Time of the last key. For 1000 keys this is 999/30 = 33.3 s, which Compare scales its
    // sampling range by.
    const double seconds = (keyCount - 1) / 30.0;

    const Encoding encodings[] = {
        {"binary", true, false, nullptr},
        {"ascii", false, false, nullptr},
        {"encrypted", true, true, "take-password"},
    };
    bool ok = true;
    for (const Encoding& encoding : encodings) {
        std::string path = directory + "/roundtrip-" + encoding.mName + ".zeq";
        auto start = std::chrono::steady_clock::now();
        bool written = Write(path, encoding, source.get());
        auto middle = std::chrono::steady_clock::now();
        // A file that failed to write is not read, so both failures end in an empty copy.
        NodePtr copy = written ? Read(path, encoding) : nullptr;
        auto end = std::chrono::steady_clock::now();
        if (!copy) {
            ok = false;
            continue;
        }
        // Both trees are compared from Transform down, the node whose channels Compare evaluates.
        const double difference = Compare(source->Get(0), copy->Get(0), seconds);
        const int kinds = KindDifferences(source.get(), copy.get());
        // Passing requires an exact zero difference, not a tolerance.
        const bool same = difference == 0.0 && kinds == 0;
        ok = ok && same;
        std::printf("  %-9s %9ld bytes  write %7.2f ms  read %7.2f ms  largest difference %g  keys differing %d  %s\n",
                    encoding.mName, FileSize(path), std::chrono::duration<double, std::milli>(middle - start).count(),
                    std::chrono::duration<double, std::milli>(end - middle).count(), difference, kinds,
                    same ? "same" : "DIFFERENT");
    }
    // SceneRoundTrip is called before the && so it runs even when the take round trip has already
    // failed.
    ok = SceneRoundTrip(directory, keyCount) && ok;
    std::printf(ok ? "Round trip passed.\n" : "Round trip FAILED.\n");
    return ok ? 0 : 1;
}
