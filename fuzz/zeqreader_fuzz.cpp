// Zeq files through the importer: open, take queries, options (and their
// "Summary" write-back), import with and without options, summary updates,
// and an import that bakes layers and time warps.
//
// Input: mode byte, password length byte (mod 16), the password, then the rest.
// Modes: 0 the rest is the whole file; 1 and 2 the rest is the main section
// of a valid plain or encrypted binary file (checksums hold, so the body
// parser and the reader are reached); 3 the rest is the fields of an ASCII
// file; 4 structure-aware: the rest is a program that writes a field file
// through the field-file writer (encoding and version first, then one
// operation per byte: fields named from a dictionary of the reader's record
// names, values, blocks, extension sections, a password).
//
// With ZEQ_FUZZ_SEEDS=<dir> in the environment the target first writes its
// seeds there: files from the 6.0 and 5.8 writers in the three encodings,
// node trees and a hand-made 5.8 main section.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "character/kzeqactor.h"
#include "character/kzeqcharacter.h"
#include "character/kzeqcharacterpose.h"
#include "character/kzeqcontrolset.h"
#include "character/kzeqmarkerset.h"
#include "content/kzeqcamera.h"
#include "content/kzeqcameraswitcher.h"
#include "content/kzeqgobo.h"
#include "content/kzeqlight.h"
#include "content/kzeqlink.h"
#include "content/kzeqmarker.h"
#include "content/kzeqnull.h"
#include "content/kzeqnurb.h"
#include "content/kzeqpatch.h"
#include "content/kzeqshape.h"
#include "content/kzeqskeleton.h"
#include "content/kzeqtexture.h"
#include "fcurve/kfcurve.h"
#include "fileio/kpath.h"
#include "fileio/kzeq.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzzscratch.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqexporter.h"
#include "io/kzeqimporter.h"
#include "io/kzeqwriterzeq.h"
#include "io/kzeqwriterzeq6.h"
#include "scene/kzeqentity.h"
#include "scene/kzeqglobalsettings.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqnodelimits.h"
#include "scene/kzeqpose.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsceneinfo.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"
#include "tools/zeqgeometryscene.h"

using namespace zeqsdk_400;

namespace {

constexpr const char* kScratch = "zeqreader-fuzz";
// The folder each input is read in, in the scratch folder: what an import writes beside
// the file goes with it.
std::string gRun;

const char* const kNames[] = {
    "Summary", "Version", "Template", "PasswordProtection", "ContentCount", "Model", "Device", "Character",
    "Actor", "Constraint", "Media", "SceneInfo", "Type", "MetaData", "Title", "Subject", "Author", "Keywords",
    "Revision", "Comment", "Thumbnail", "Format", "Size", "ImageEncoding", "ImageData", "Takes", "Current",
    "Take", "Comments", "LocalTime", "ReferenceTime", "FileName", "CHARACTER", "ACTOR", "Constraints", "Group",
    "Video", "SceneGenericPersistence", "Definitions", "ObjectType", "Objects", "Connections", "Version5",
    "GoboManager", "MARKERSET", "Properties60", "Property", "Channel", "Default",
    // node, connection, take and time-warp records
    "Hidden", "Shading", "Culling", "Children", "MultiLayer", "MultiTake", "LimbLength", "Color", "Look",
    "IKPivot", "ShowLabel", "IKReachTranslation", "IKReachRotation", "UserProperty", "Name", "Label", "Value",
    "Min", "Max", "AnimatedProperty", "Animated", "Connect", "GenericNode", "Texture", "Material", "Deformer",
    "Pose", "ControlSetPlug", "TimeWarps", "TW", "Key", "KeyVer", "KeyCount", "TimeWarpID", "LayerType",
    // character, control-set, constraint and character-pose records
    "CHARACTERIZE", "LOCK_XFORM", "LOCK_PICK", "CONSTRAINT", "INPUTOUTPUTTYPE", "ACTORINDEX", "CHARACTERINDEX",
    "REFERENCE", "LEFT_FLOOR", "BASE", "SPINE", "NECK", "LEFTFOOT", "PROPS", "GAMEMODEPARENT", "FILTERSET",
    "PARAM", "MODE", "VALUE", "VALUE0", "VALUE1", "VALUE2", "CONTROLSET", "VX_CONTROLSET", "LINK", "MODEL",
    "NAME", "TOFFSETX", "SOFFSETZ", "TYPE", "EFFECTOR", "EFFECTOR_AUX1", "SHOW", "TACTIVE", "PoseScene",
    // Meshes, layers, materials and textures.
    "GeometryVersion", "Vertices", "PolygonVertexIndex", "Normals", "PolygonGroup", "VertexColorInfo", "Colors",
    "ColorIndex", "MappingInformationType", "ReferenceInformationType", "MaterialAssignation", "TextureMode",
    "Materials", "TextureId", "TextureIdCount", "GeometryLayer", "LayerTextureInfo", "TextureBlendMode", "UVMode",
    "UVCount", "UV", "UVIdCount", "UVId", "GeometryUVInfo", "TextureUV", "TextureVertexIndex", "UVIndex",
    "LayerElementMaterial", "LayerElementNormal", "LayerElementColor", "LayerElementTexture", "LayerElementUV",
    "LayerElementPolygonGroup", "BlendMode", "TextureAlpha", "Layer", "LayerElement", "TypedIndex", "Material",
    "Texture", "TextureName", "ShadingModel", "Shininess", "Cropping", "UCount", "VStep",
    // limits, targets, pivots, cameras, lights and media
    "Limits", "TAuto", "RAuto", "SAuto", "REnable", "RXDefault", "SYMin", "TZMax", "RType", "RClampType", "RYAxis",
    "AxisLen", "LookAtModel", "PostTargetRotation", "UpTargetRotation", "UpVectorModel", "Pivots", "Package", "File",
    "PivotEnabled", "PreRotation", "ScalingPivot", "Position", "Up", "LookAt", "Roll", "AspectW", "AspectType",
    "FormatName", "ApertureFormat", "CameraAperture", "NearPlane", "FarPlane", "Aperture", "FocalLength",
    "BackgroundTexture", "VideoClipTexture", "CameraAndLens", "DepthOfField", "Antialiasing", "OverSampling",
    "AudioColor", "LightTypeVersion", "LightType", "Intensity", "CastLight", "Filename", "RelativeFilename",
    "OriginalFormat", "OriginalFilename", "Content",
    // surfaces, links, deformers and shapes
    "NurbVersion", "NurbOrder", "Form", "SurfaceDisplay", "Step", "Dimensions", "Points", "MultiplicityU",
    "MultiplicityV", "KnotVectorU", "KnotVectorV", "PatchVersion", "PatchType", "Closed", "UCapped", "VCapped",
    "Link", "Mode", "UserData", "Indexes", "Weights", "Transform", "TransformLink", "AssociateModel", "TransformParent",
    "Link_DeformAcuracy", "Shape", "Vertices", "Normals",
    // scene settings, switcher, gobos, marker sets, actors and poses
    "Switcher", "CameraId", "CameraIndexName", "AmbientRenderSettings", "AmbientLightColor", "FogOptions",
    "FlogEnable", "FogMode", "FogDensity", "FogStart", "FogEnd", "FogColor", "ShadowPlanes", "Count", "Plane",
    "UseShadow", "ShadowIntensity", "RendererSetting", "DefaultCamera", "DefaultViewingMode", "Settings", "Camera",
    "TimeMode", "FrameRate", "TimeFormat", "SnapOnFrames", "ReferenceTimeIndex", "TimeMarker", "Time", "Loop",
    "Gobo", "GoboName", "GoboPath", "DrawComponent", "LightGobo", "MARKER", "VERSION", "NAME", "NODEINDEX",
    "ORIENTED", "DEFAULTY", "TOFFSETX", "ROFFSETZ", "MODEL", "CONSTRAINT", "MARKERSETINDEX", "NODESCALE",
    "NbPoseNodes", "PoseNode", "Node", "Matrix", "Local"};
// String values a program can write with FieldWriteC, also picked by one byte modulo the count.
// They mix type names, object names, take names, path-like strings and an empty string.
const char* const kValues[] = {"UserData", "userdata", "Clip", "Model::~zeqexport~", "SceneInfo::GlobalInfo",
                               "Take 001", "t.tak", "/dev/zero", "..", "", "Model::Scene", "Default", "a:b",
                               "Null", "Marker", "OpticalMarker", "IKEffector", "FKEffector", "Root", "Limb",
                               "LimbNode", "Effector", "Optical", "OO", "OP", "PO", "Model::A", "Model::B", "A",
                               "True", "W", "CullingOnCW", "Real", "Vector", "Bool", "Model::Camera Switcher",
                               "Transform", "T", "R", "S", "X", "Visibility", "Lcl Translation", "BlendShape",
                               "Hips", "Neck1", "Spine", "HipsTOffset", "HeadEffector", "CharacterPose",
                               "BindPose", "Character", "Constraint::A", "Pose::P",
                               "ByVertice", "ByPolygonVertex", "ByPolygon", "AllSame", "IndexToDirect", "Direct",
                               "LayerElementUV", "LayerElementTexture", "LayerElementMaterial", "Mesh",
                               "Texture::a", "Material::a", "OO",
                               "Camera", "Light", "Live", "PAL", "35mm", "wood", "a/../../x.tif",
                               "Nurb", "Patch", "open", "Closed", "Periodic", "bspline", "Skin", "cluster",
                               "Additive", "Total1", "SrcModelReference", "Model::Bone",
                               "BindPose", "RestPose", "Light", "Camera", "0.0", "PAL", "48", "Producer Top",
                               "Model::Producer Front", "Pose::P", "G"};
// Header versions for a built file, picked by the program's second byte: data[1] = 10 gives 10 % 8
// = 2, the third entry.
const int kVersions[] = {6000, 5800, 5801, 5700, 3000, 2000, 1000, 6999};
// Cap on ProjectSetPassword calls per built file, since each call derives a key (its cost is noted
// in Build).
constexpr int kMaxPasswords = 2;

// Chooses a table entry from one byte. N comes from the array's own type, so a table can grow with
// no count kept elsewhere; byte 200 over eight entries gives 200 % 8 = 0.
template <class T, int N>
const T& Pick(const T (&table)[N], std::uint8_t byte) {
    return table[byte % N];
}

// Writes a field file from the program; false when it could not be made.
bool Build(const std::string& path, const std::uint8_t* data, std::size_t size, const std::string& password) {
    // A program needs its encoding byte and its version byte. Shorter input makes no file, and the
    // caller then skips Exercise.
    if (size < 2) return false;
    KZeq file;
    KZeqFileHeaderInfo header;
    header.mFileVersion = Pick(kVersions, data[1]);
    // Encoding 0 passes false for both flags, 1 passes true then false, and 2 passes true for
    // both; data[0] = 5 gives 5 % 3 = 2.
    const int encoding = data[0] % 3;
    if (!file.ProjectCreate(path.c_str(), encoding != 0, encoding == 2, &header)) return false;
    int depth = 0;
    // Each password set derives a key (100000 rounds): a few an input, so that
    // the target spends its time reading.
    int passwords = 0;
    std::size_t i = 2;
    // Yields the next program byte, or 0 past the end, so an operation cut short by the input's
    // end still gets operands and never reads out of range.
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    // At most 4096 operations per input. Each one consumes at least its selector byte, so i always
    // moves forward and the loop ends.
    for (int ops = 0; i < size && ops < 4096; ++ops) {
        // Nine operation kinds: selector byte 17 gives 17 % 9 = 8, the default branch.
        switch (next() % 9) {
            // Field names a mode 4 program can open a field with. One program byte picks an entry
            // modulo the table's size, so the record names the reader looks for come up far more
            // often than they would in random text.
            case 0: file.FieldWriteBegin(Pick(kNames, next())); break;
            // The signed byte times 257 spreads integers from -128·257 = -32896 to 127·257 =
            // 32639.
            case 1: file.FieldWriteI(static_cast<std::int8_t>(next()) * 257); break;
            case 2: file.FieldWriteC(Pick(kValues, next())); break;
            case 3:
                // depth counts only blocks the writer actually opened, and nesting stops at 64, so
                // the later ends stay matched to real begins.
                if (depth < 64 && file.FieldWriteBlockBegin()) ++depth;
                break;
            case 4:
                // Closes only a block this loop opened, never more than were begun.
                if (depth > 0 && file.FieldWriteBlockEnd()) --depth;
                break;
            case 5: file.FieldWriteEnd(); break;
            // Both ends of the span come from single bytes, the second scaled by 1000, so the
            // spans stay small.
            case 6: file.FieldWriteTS(KTimeSpan(KTime(next()), KTime(next() * 1000))); break;
            case 7:
                // One byte chooses between an integer written as is (0 to 255) and a signed byte
                // over 8, a double from -16.0 to 15.875 in steps of 0.125.
                if (next() & 1)
                    file.FieldWriteI(next());
                else
                    file.FieldWriteD(static_cast<std::int8_t>(next()) / 8.0);
                break;
            default:
                // An odd byte sets the input's password, at most kMaxPasswords times. An even byte
                // first closes every open block, then ends the section and starts an extension
                // section, with depth reset because no block is open there.
                if (next() & 1) {
                    if (passwords < kMaxPasswords) {
                        file.ProjectSetPassword(password.c_str());
                        ++passwords;
                    }
                } else {
                    while (depth > 0 && file.FieldWriteBlockEnd()) --depth;
                    file.ProjectCloseSection();
                    file.ProjectCreateExtensionSection(false);
                    depth = 0;
                }
                break;
        }
    }
    while (depth-- > 0) file.FieldWriteBlockEnd();
    // Blocks still open were closed just above. The result of closing the project tells the caller
    // whether a file exists to read.
    return file.ProjectClose();
}

// Runs every query on one importer and manager. The one scene made here is imported into four
// times in a row, so later imports meet a scene the earlier ones already filled.
void Exercise(const std::string& path, const std::string& password) {
    KZeqSdkManager manager;
    KZeqImporter importer(manager);
    // The password is set before Initialize so it is in place for the file's first read; it is
    // empty when the input carried none.
    importer.SetPassword(password.c_str());
    // A file that Initialize rejects ends the run here. The queries and imports below all assume
    // an initialized importer.
    if (!importer.Initialize(path.c_str())) return;
    int major, minor, revision;
    // The results of these queries are thrown away; only the reading they cause is wanted.
    importer.GetFileVersion(major, minor, revision);
    KString camera, mode;
    double width, height;
    importer.GetDefaultRenderResolution(camera, mode, width, height);
    const int takes = importer.GetTakeCount();
    // Deselects the last take before the imports. With no takes the index is -1, and only a
    // non-null result is touched.
    if (KZeqTakeInfo* take = importer.GetTakeInfo(takes - 1)) take->mSelect = false;
    importer.GetCurrentTakeName();
    importer.GetSceneInfo();
    KZeqScene* scene = manager.CreateKZeqScene();
    importer.Import(*scene);
    // Summary-only options are updated from the file, used for one import, then handed back with
    // ReleaseImportOptions, pairing the GetImportOptions call.
    if (KStreamOptions* options = importer.GetImportOptions(KZeqImporter::eSummaryOnly)) {
        importer.UpdateImportOptions(options);
        importer.Import(*scene, options);
        importer.ReleaseImportOptions(options);
    }
    importer.Import(*scene);
    // Layers and time warps baked into plain curves, as the host plug-in reads every file.
    importer.SetState(KZeqImporter::eMERGE_LAYER_AND_TIMEWARP, true);
    // This last import runs with the merge state on, after plain and option-driven imports of the
    // same file.
    importer.Import(*scene);
}

// --- seeds ---------------------------------------------------------------------------------

// The path of a file the seeds are made from, in the scratch folder.
std::string Temporary(const std::string& name) { return zeqfuzz::ScratchFolder(kScratch).PathOf(name.c_str()); }

// A hand-made ASCII main section (mode 3, no password) as the seed name in corpus.
void TextSeed(const KHeldFolder& corpus, const char* name, const char* section) {
    // Head bytes for mode 3 with a password length of 0. LLVMFuzzerTestOneInput later wraps the
    // section text in the 5800 header and end lines.
    zeqfuzz::Store(corpus, name, std::string{'\3', '\0'} + section);
}

// The file a writer made as Temporary(temporary), behind head (the mode and password
// bytes), as the seed name in corpus; the temporary goes.
void Keep(const KHeldFolder& corpus, const std::string& name, const std::string& head, const std::string& temporary) {
    // The head goes in front of the written file's bytes, so the seed parses as mode, password
    // length and password, then the whole file.
    zeqfuzz::Store(corpus, name, head + zeqfuzz::Load(Temporary(temporary)));
    // Removed so that the next writer does not meet a leftover file of the same name.
    zeqfuzz::ScratchFolder(kScratch).GetFolder().RemoveFile(temporary.c_str());
}

// A tree of the simple attribute kinds with user properties and a take,
// through both writers in binary; and an ASCII 5.8 main section (mode 3)
// with a cycle of child names, time warps and a take file that is missing.
// The scene through the 6.0 and 5.8 binary exporter rows, as seeds
// "v60-<name>" and "v58-<name>" (no password).
void WriteExportedSeeds(KZeqSdkManager& manager, KZeqScene& scene, const KHeldFolder& corpus, const std::string& name) {
    // Both rows write to one temporary name; Keep removes that file between them.
    for (int row : {KZeqExporter::eZEQ_BINARY, KZeqExporter::eZEQ_5_BINARY}) {
        const std::string temporary = name + ".tmp.zeq";
        KZeqExporter exporter(manager);
        exporter.Initialize(Temporary(temporary).c_str());
        exporter.SetFileFormat(row);
        exporter.Export(scene);
        // Head {0,0} means mode 0 (the rest is the whole file) and no password.
        Keep(corpus, (row == KZeqExporter::eZEQ_BINARY ? "v60-" : "v58-") + name, std::string{'\0', '\0'}, temporary);
    }
}

// Builds one scene and writes seeds from it twice. Characters are added after the "nodes" seeds
// are written, so the "characters" seeds hold the node tree as well.
void WriteNodeSeeds(KZeqSdkManager& manager, const KHeldFolder& corpus) {
    KZeqScene* scene = manager.CreateKZeqScene();
    KZeqNode* parent = scene->GetRootNode();
    // Four levels, each a marker node with a skeleton node below it; each next marker hangs under
    // the previous bone. type runs from 0 to 3 and is cast into both type enums.
    for (int type = 0; type < 4; ++type) {
        KZeqNode* node = manager.CreateKZeqNode(("m" + std::to_string(type)).c_str());
        KZeqMarker* marker = manager.CreateKZeqMarker();
        marker->SetType(static_cast<KZeqMarker::EType>(type));
        node->SetNodeAttribute(marker), parent->AddChild(node);
        KZeqSkeleton* skeleton = manager.CreateKZeqSkeleton();
        skeleton->SetSkeletonType(static_cast<KZeqSkeleton::ESkeletonType>(type));
        KZeqNode* bone = manager.CreateKZeqNode(("b" + std::to_string(type)).c_str());
        bone->SetNodeAttribute(skeleton), node->AddChild(bone);
        parent = bone;
    }
    // A node with visibility off, wire-frame shading, a limited user property and a take, so those
    // records appear in the written files.
    KZeqNode* props = manager.CreateKZeqNode("props");
    props->SetVisibility(false), props->SetShadingMode(KZeqNode::eWIRE_FRAME);
    scene->GetRootNode()->AddChild(props);
    KZeqUserProperty* weight = manager.CreateKZeqUserProperty("Weight (Real)", "Real", "w");
    weight->ModifyFlag(KZeqUserProperty::eUSER, true), weight->SetLimits(-1.0, 1.0);
    props->AddProperty(weight);
    scene->CreateTake("Walk");
    props->SetCurrentTakeNode("Walk");
    KFCurve* x = props->GetCurrentTakeNode()->GetTranslationX();
    // Three keys on X in take "Walk", at i times a fixed tick count, with values 0, 0.5 and 1.0.
    for (int i = 0; i < 3; ++i) x->KeyAppendFast(KTime(i * 1539538600LL), 0.5f * i);
    // The current take node is set back to 0 once the keys are in.
    props->SetCurrentTakeNode(0);
    WriteExportedSeeds(manager, *scene, corpus, "nodes");
    // Characters linked to the tree, with a control set and a nested pose.
    KZeqCharacter* character = scene->GetCharacter(scene->CreateCharacter("Rig"));
    KZeqCharacterLink link;
    link.mNode = props, link.mTemplateName = "Tpl";
    character->SetCharacterLink(eCharacterHips, link), character->SetCharacterLink(eCharacterNeck1, link);
    KZeqEffector effector;
    effector.mNode = props;
    character->GetControlSet()->SetEffector(eHeadEffector, effector);
    scene->GetCharacter(scene->CreateCharacter("Driven"))->SetInput(eCharacterInputCharacter, character);
    KZeqScene* posed = scene->GetCharacterPose(scene->CreateCharacterPose("Stance"))->GetPoseScene();
    posed->CreateCharacter("Posed");
    WriteExportedSeeds(manager, *scene, corpus, "characters");
    // Hand-made character records: a link with an empty name, a link block with no model, an empty
    // CHARACTER block and a pose whose pose scene is empty, next to well-formed records.
    TextSeed(corpus, "v58-text-characters",
             "Model: \"Model::H\" {\nType: \"Null\"\n}\nCHARACTER:  {\nINPUTOUTPUTTYPE: 1\nCHARACTERINDEX: 1\n"
             "NECK:  {\nLINK: \"Hips\" {\nMODEL: \"H\"\n}\nLINK: \"Neck1\" {\n}\n}\nSPINE:  {\nLINK: \"\" {\n}\n}\n"
             "FILTERSET:  {\nPARAM:  {\nNAME: \"HipsTOffset\"\nVALUE0: 1\n}\n}\nCONTROLSET:  {\nEFFECTOR:  {\n"
             "LINK:  {\nNAME: \"HeadEffector\"\nMODEL: \"H\"\n}\n}\n}\n}\nCHARACTER:  {\n}\n"
             "SceneGenericPersistence:  {\nPose: \"Pose::P\" {\nType: \"CharacterPose\"\nPoseScene:  {\n}\n}\n}\n");
    // A names B as its child and B names A back. B also names itself and an empty name, and the
    // take names a take file that is never written.
    TextSeed(corpus, "v58-text-nodes",
             "Model: \"Model::A\" {\nType: \"LimbNode\"\nSize: 0.5\nChildren: \"Model::B\"\nHidden: \"true\"\n}\n"
             "Model: \"Model::B\" {\nChildren: \"Model::A\", \"\", \"Model::B\"\nUserProperty:  {\nName: \"W\"\n"
             "Type: \"Real\"\nMin: 0\n}\n}\nTakes:  {\nCurrent: \"T\"\nTake: \"T\" {\nFileName: \"gone.tak\"\n"
             "TimeWarps:  {\nVersion: 100\nTW: 1 {\nChannel: \"W\" {\nDefault: 0\nKeyVer: 4004\nKeyCount: 2\n"
             "Key: 0,0,L,46186158000,0.5,L\n}\n}\n}\n"
             "Model: \"Model::A\" {\nVersion: 1.1\nChannel: \"Transform\" {\nChannel: \"T\" {\n"
             "Channel: \"X\" {\nDefault: 1\nTimeWarpID: 1\nKeyVer: 4004\nKeyCount: 2\nKey: 0,1,L,100000,2,L\n}\n}\n}\n}\n}\n}\n");
    // Warps on a vector's axis channels: two different ones on T's, and one under R's own.
    TextSeed(corpus, "v58-text-axis-warps",
             "Model: \"Model::A\" {\nType: \"Null\"\n}\nTakes:  {\nCurrent: \"T\"\nTake: \"T\" {\n"
             "TimeWarps:  {\nVersion: 100\nTW: 1 {\nChannel: \"W\" {\nDefault: 0\nKeyVer: 4004\nKeyCount: 2\n"
             "Key: 0,0,L,46186158000,0.5,L\n}\n}\nTW: 2 {\nChannel: \"W\" {\nDefault: 0\nKeyVer: 4004\nKeyCount: 1\n"
             "Key: 23093079000,0.7,L\n}\n}\n}\nModel: \"Model::A\" {\nVersion: 1.1\nChannel: \"Transform\" {\n"
             "Channel: \"T\" {\nChannel: \"X\" {\nDefault: 1\nTimeWarpID: 1\nKeyVer: 4004\nKeyCount: 2\n"
             "Key: 0,1,L,100000,2,L\n}\nChannel: \"Y\" {\nDefault: 2\nTimeWarpID: 2\n}\n}\nChannel: \"R\" {\n"
             "Channel: \"Z\" {\nDefault: 3\nTimeWarpID: 2\n}\nTimeWarpID: 1\n}\n}\n}\n}\n}\n");
}

// Limits, targets, a camera with a background, lights and an embedded
// texture image, from both writers; and a hand-made 5.8 section.
void WriteCameraSeeds(KZeqSdkManager& manager, const KHeldFolder& corpus) {
    KZeqScene* scene = manager.CreateKZeqScene();
    const std::string image = Temporary("wood.tmp.png");
    // Writes the file that the texture and the camera background name; its bytes are text, not an
    // image.
    zeqfuzz::Store(zeqfuzz::ScratchFolder(kScratch).GetFolder(), "wood.tmp.png", std::string("not an image"));
    KZeqTexture* texture = manager.CreateKZeqTexture("Wood");
    texture->SetFileName(image.c_str());
    scene->GetEntity()->AddTexture(texture);
    KZeqCamera* camera = manager.CreateKZeqCamera();
    camera->SetBackgroundFileName(image.c_str());
    KZeqNode* eye = manager.CreateKZeqNode("Eye");
    eye->SetNodeAttribute(camera);
    KZeqNode* lamp = manager.CreateKZeqNode("Lamp");
    KZeqLight* light = manager.CreateKZeqLight();
    lamp->SetNodeAttribute(light);
    light->SetLightType(KZeqLight::eSPOT);
    scene->GetRootNode()->AddChild(eye), scene->GetRootNode()->AddChild(lamp);
    // The eye aims at the lamp for both target and up, with a post-target rotation. The lamp gets
    // its rotation auto limit turned off and a pre-rotation.
    eye->SetTarget(lamp), eye->SetTargetUp(lamp), eye->SetPostTargetRotation(KZeqVector4(10, 0, 0, 0));
    lamp->GetLimits().SetAuto(KZeqNodeLimits::eR, false);
    lamp->SetPreRotation(KZeqNode::eSOURCE_SET, KZeqVector4(0, 45, 0, 0));
    // The writers are called directly rather than through an exporter row, so these options, with
    // embedding on, reach Write; 5800 picks the 5.8 writer and 6000 the 6.0 one.
    for (int version : {5800, 6000}) {
        const std::string path = Temporary("cameras.tmp.zeq");
        KZeqExporter exporter(manager);
        KStreamOptionsZeq options;
        options.SetOption(KStreamOptionsZeq::eEMBED_MEDIA, true);
        std::unique_ptr<KZeqWriterZeqBase> writer;
        if (version == 5800) writer.reset(new KZeqWriterZeq(manager, exporter));
        else writer.reset(new KZeqWriterZeq6(manager, exporter));
        // The scene is written and the file closed only when FileCreate succeeds.
        if (writer->FileCreate(path.c_str())) writer->Write(*scene, &options), writer->FileClose();
        // Both versions share one temporary name, and Keep removes it after each.
        Keep(corpus, version == 5800 ? "v58-cameras" : "v60-cameras", std::string{'\0', '\0'}, "cameras.tmp.zeq");
    }
    // The image is removed only after both writers have used it.
    zeqfuzz::ScratchFolder(kScratch).GetFolder().RemoveFile("wood.tmp.png");
    // Hand-made camera section: a model with two Version fields, limits, a look-at and pivots, a
    // spot-type light, and media with a live video and a clip that has a relative filename.
    TextSeed(corpus, "v58-text-cameras",
             "Model: \"Model::C\" {\nVersion: 194\nType: \"Camera\"\nVersion: 116\nAspectW: 640\nFormatName: \"PAL\"\n"
             "ApertureFormat: \"35mm\"\nNearPlane: 0\nBackgroundTexture: \"b.tif\"\nCameraAndLens:  {\n"
             "OverSampling: 5,1,1\n}\nLimits:  {\nRAuto: 0\nRType: 0\nRYDefault: 45\n}\nLookAtModel: \"Model::L\"\n"
             "Pivots:  {\nPackage:  {\nPivotEnabled: 0\nPreRotation: 1,2,3\n}\n}\n}\n"
             "Model: \"Model::L\" {\nType: \"Light\"\nLightTypeVersion: 202\nLightType: 2\nIntensity: 80\n}\n"
             "Media:  {\nVideo:  {\nVideo: \"Video input 1\" {\nType: \"Live\"\n}\nVideo: \"b\" {\nType: \"Clip\"\n"
             "Version: 101\nOriginalFormat: 0\nFilename: \"b.tif\"\nRelativeFilename: \"../b.tif\"\n}\n}\n}\n");
}

// Settings, a switcher, lights sharing gobos, a marker set, an actor and a
// bind pose through both writers in binary; and an ASCII 5.8 main section
// (mode 3) with the records' edge cases.
void WriteSettingsSeeds(KZeqSdkManager& manager, const KHeldFolder& corpus) {
    KZeqScene* scene = manager.CreateKZeqScene();
    // One default shadow plane, plus a time marker at KTime(5).
    scene->GetGlobalLightSettings()->AddShadowPlane(KZeqGlobalLightSettings::KZeqShadowPlane());
    scene->GetGlobalTimeSettings()->AddTimeMarker({KString("m"), KTime(5), true});
    // The switcher's attribute is cast so that a camera name can be added; the name matches the
    // "c" node made below.
    static_cast<KZeqCameraSwitcher*>(scene->GetCameraSwitcher()->GetNodeAttribute())->AddCameraName("Model::c");
    KZeqGobo* gobo = manager.CreateKZeqGobo("G");
    KZeqPose* pose = manager.CreateKZeqPose("P", true);
    // "c" gets a camera, while "l0" and "l1" get lights sharing gobo G. All three join pose P with
    // a default-constructed matrix.
    for (const char* name : {"c", "l0", "l1"}) {
        KZeqNode* node = manager.CreateKZeqNode(name);
        if (*name == 'c') node->SetNodeAttribute(manager.CreateKZeqCamera());
        else node->SetNodeAttribute(manager.CreateKZeqLight()), node->GetLight()->SetGobo(gobo);
        scene->GetRootNode()->AddChild(node);
        pose->Add(node->GetName(), KZeqMatrix(), false);
    }
    scene->AddPose(pose);
    KZeqMarkerSetLink link;
    // The marker set links the root's first child.
    link.mNode = scene->GetRootNode()->GetChild(0);
    scene->GetMarkerSet(scene->CreateMarkerSet("S"))->AddMarkerSetLink(eActorBodyPartFirst, link);
    // The actor's input is marker set 0, the one just created.
    scene->GetActor(scene->CreateActor("A"))->SetInputMarkerSet(scene->GetMarkerSet(0));
    WriteExportedSeeds(manager, *scene, corpus, "settings");
    // Hand-made settings whose counts and indices run past what follows them: CameraId 2 with two
    // names, Count 9 with one plane, NODEINDEX 9, NbPoseNodes 99 with one node. It also has a text
    // frame rate and gobo G defined twice.
    TextSeed(corpus, "v58-text-settings",
             "Model: \"Model::L\" {\nType: \"Light\"\n}\nSwitcher:  {\nCameraId: 2\nCameraIndexName: \"Model::L\", \"x\"\n}\n"
             "FogOptions:  {\nFogStart: 1500\nFogEnd: 2000\nFogColor: 0.5\n}\nShadowPlanes:  {\nCount: 9\n"
             "Plane: 1,2\nShadowIntensity: 500\n}\nSettings:  {\nFrameRate: \"0.0\"\nTimeMode: 10\n"
             "ReferenceTimeIndex: 5\nTimeMarker: \"a\" {\nTime: 7\n}\n}\nGoboManager:  {\nGobo:  {\nGoboName: \"G\"\n}\n"
             "Gobo:  {\nGoboName: \"G\"\n}\nLightGobo: \"L\", \"G\"\n}\nMARKERSET:  {\nMARKER:  {\nNODEINDEX: 9\n"
             "MODEL: \"L\"\n}\n}\nACTOR:  {\nMARKERSETINDEX: 0\nNODESCALE: 2\n}\nSceneGenericPersistence:  {\n"
             "Pose: \"p\" {\nType: \"BindPose\"\nNbPoseNodes: 99\nPoseNode:  {\nNode: \"L\"\nMatrix: 1,2\n}\n}\n}\n");
}

// Builds the main scene and writes a seed for each exporter row, then the node, camera and
// settings seeds, the program seed and the text mesh seed, all with one manager.
void WriteSeeds(const KHeldFolder& corpus) {
    KZeqSdkManager manager;
    KZeqScene* scene = manager.CreateKZeqScene();
    // Its name also appears among kValues as a model name.
    scene->GetRootNode()->AddChild(manager.CreateKZeqNode("~zeqexport~"));
    // A skinned, shaped surface and a patch.
    KZeqNode* bone = manager.CreateKZeqNode("Bone");
    bone->SetNodeAttribute(manager.CreateKZeqNull());
    KZeqNurb* nurb = manager.CreateKZeqNurb();
    // Order 2 both ways, with 2 by 2 control points: U open and V periodic. The four points are
    // then set by index.
    nurb->SetOrder(2, 2);
    nurb->InitControlPoints(2, KZeqNurb::eOPEN, 2, KZeqNurb::ePERIODIC);
    for (int i = 0; i < 4; ++i) nurb->GetControlPoints()[i] = KZeqVector4(i, i % 2, 0, 1);
    KZeqNode* surface = manager.CreateKZeqNode("Surface");
    surface->SetNodeAttribute(nurb);
    KZeqLink* link = manager.CreateKZeqLink();
    // The link binds control point 1 to the bone at weight 0.5. The shape has four points, and
    // point 2 is moved.
    link->SetLink(bone), link->SetAssociateModel(bone), link->AddControlPointIndex(1, 0.5);
    nurb->AddLink(link);
    KZeqShape* shape = manager.CreateKZeqShape();
    shape->InitControlPoints(4);
    shape->GetControlPoints()[2] = KZeqVector4(1, 2, 3, 1);
    nurb->AddShape(shape, "Shape 01");
    KZeqPatch* patch = manager.CreateKZeqPatch();
    patch->InitControlPoints(2, KZeqPatch::eBEZIER, 1, KZeqPatch::eCARDINAL);
    KZeqNode* patchNode = manager.CreateKZeqNode("Patch");
    patchNode->SetNodeAttribute(patch);
    for (KZeqNode* node : {bone, surface, patchNode}) scene->GetRootNode()->AddChild(node);
    // Two takes; only "Take 001" gets a description and a local time span.
    for (const char* name : {"Take 001", "Take 002"}) scene->CreateTake(name);
    KZeqTakeInfo take;
    take.mName = "Take 001", take.mDescription = "first";
    take.mLocalTimeSpan = KTimeSpan(KTime(0), KTime(46186158000LL));
    scene->SetTakeInfo(take);
    KZeqSceneInfo* info = manager.CreateKZeqSceneInfo();
    info->mTitle = "seed";
    scene->SetSceneInfo(info);
    // Meshes with their layers, materials and textures, animated.
    zeqroundtrip::BuildGeometryScene(manager, *scene, 2);
    // Each name is both the seed's file name and the stem of its .tmp.zeq temporary.
    const struct {
        const char* mName;
        int mRow;  // -1: the 5.8 writer, encrypted
        const char* mPassword;
    } seeds[] = {{"v60-binary", 0, ""}, {"v60-ascii", 1, ""},   {"v60-encrypted", 2, "pw"},
                 {"v58-binary", 3, "pw"}, {"v58-ascii", 4, ""}, {"v58-encrypted", -1, ""}};
    for (const auto& seed : seeds) {
        // One seed carries thumbnails; they make files big.
        KZeqThumbnail* picture = nullptr;
        // A thumbnail is made only for row 3. Every other seed sets a null thumbnail, which clears
        // the one left from an earlier pass.
        if (seed.mRow == 3) picture = manager.CreateKZeqThumbnail(), picture->SetSize(KZeqThumbnail::e64x64);
        info->SetSceneThumbnail(picture);
        const std::string temporary = std::string(seed.mName) + ".tmp.zeq", path = Temporary(temporary);
        KZeqExporter exporter(manager);
        exporter.Initialize(path.c_str());
        // Empty for most rows; "pw" for the encrypted 6.0 row and the 5.8 binary row.
        exporter.SetPassword(seed.mPassword);
        if (seed.mRow >= 0) {
            exporter.SetFileFormat(seed.mRow);
            exporter.Export(*scene);
        } else {
            KZeqWriterZeq writer(manager, exporter);
            // The 5.8 writer is put in encrypted mode, and its options are registered with the
            // exporter before writing.
            writer.SetExportMode(KZeqWriterZeqBase::eENCRYPTED);
            KStreamOptionsZeq options;
            exporter.SetExportOptionsInfo(&options);
            if (writer.FileCreate(path.c_str())) writer.Write(*scene, &options), writer.FileClose();
        }
        const std::string password = seed.mPassword;
        // Head: mode 0, then the password length byte, then the password; "pw" gives 0, 2, 'p',
        // 'w'.
        Keep(corpus, seed.mName, std::string{'\0', static_cast<char>(password.size())} + password, temporary);
    }
    WriteNodeSeeds(manager, corpus);
    WriteCameraSeeds(manager, corpus);
    WriteSettingsSeeds(manager, corpus);
    // A program (mode 4): a binary 6.0 file whose takes name a take file,
    // then a "Summary" extension section with a scene information record.
    const unsigned char program[] = {4, 0, 1, 0, 0, 25, 3, 0, 26, 2, 5, 0, 27, 2, 5, 3, 0, 31, 2, 6, 5,
                                     0, 28, 2, 0, 6, 1, 2, 4, 4, 8, 0, 0, 0, 3, 0, 1, 1, 101, 0, 11,
                                     2, 4, 3, 0, 12, 2, 0, 0, 13, 3, 0, 14, 2, 3, 4, 4, 4};
    // Stored as it stands; unlike Keep and TextSeed, no head is added here.
    zeqfuzz::Store(corpus, "program", program, sizeof(program));
    // An older mesh record as text (mode 3): a texture layer by polygon with UVs through ids.
    TextSeed(corpus, "v58-text-mesh",
             "Model: \"Model::M\" {\nGeometryVersion: 123\nVertices: 0,0,0,1,0,0,1,1,0,0,1,0\n"
             "PolygonVertexIndex: 0,1,-3,2,3,-1\nPolygonGroup: 1,2\nTexture: \"A\" {\nCropping: 1,2,3,4\n}\n"
             "Material: \"M\" {\nShininess: 20\n}\nGeometryLayer: {\nLayerTextureInfo: {\nTextureMode: 6\n"
             "TextureIdCount: 2\nTextureId: 0,0\nUVMode: 8\nUVCount: 3\nUV: 0,0,1,0,1,1\nUVIdCount: 6\n"
             "UVId: 0,1,2,2,1,0\n}\n}\nMaterialAssignation: \"ByPolygon\"\nMaterials: 0,0\nTextureMode: \"ByPolygon\"\n"
             "TextureId: 0,0\nGeometryUVInfo: {\nMappingInformationType: \"ByPolygon\"\nTextureUV: 0,0,1,1\n}\n}\n");
}

}  // namespace

// gRun is set before anything else because LLVMFuzzerTestOneInput removes and recreates this path
// for every input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gRun = zeqfuzz::ScratchFolder(kScratch).PathOf("run");
    // Seeds are written only when a seed folder is configured.
    if (const KHeldFolder* corpus = zeqfuzz::SeedFolder()) WriteSeeds(*corpus);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The mode byte and the password-length byte are both required.
    if (size < 2) return 0;
    const std::uint8_t mode = data[0] % 5;
    // data[1] = 20 with size 5 gives 20 % 16 = 4, capped at size - 2 = 3, so the password takes
    // all three remaining bytes and the rest is empty.
    const std::size_t passwordLength = std::min<std::size_t>(data[1] % 16, size - 2);
    const std::string password(reinterpret_cast<const char*>(data + 2), passwordLength);
    data += 2 + passwordLength;
    size -= 2 + passwordLength;
    // Removes whatever the previous input left behind, including anything an import wrote beside
    // its file.
    KRemoveDirectory(gRun.c_str());
    KHeldFolder run;
    // Recreated below the scratch folder; if it can't be opened, the input is skipped.
    if (!zeqfuzz::ScratchFolder(kScratch).GetFolder().OpenBelow("run", true, true, run)) return 0;
    const std::string path = run.PathOf("in.zeq");
    const std::string rest(reinterpret_cast<const char*>(data), size);
    bool made = true;
    if (mode == 4) {
        // Gets the data after the password, so the program's first two bytes are Build's encoding
        // and version bytes. It also gets the same password that Exercise uses.
        made = Build(path, data, size, password);
    } else {
        std::string file = rest;
        // Modes 1 and 2 wrap the rest as a version 6000 binary main section, encrypted for mode 2.
        if (mode == 1 || mode == 2) file = zeqfuzz::MakeBinaryZeq(rest, 6000, mode == 2);
        // Mode 3 puts the rest between the 5800 header and end lines; mode 0 stores it unchanged.
        if (mode == 3) file = "@Zeq: 5800\n@Section: 5800\n" + rest + "\n@End\n";
        made = zeqfuzz::Store(run, "in.zeq", file);
    }
    // Exercise runs only when a file was written.
    if (made) Exercise(path, password);
    // Removed again, so no input leaves files for the next.
    KRemoveDirectory(gRun.c_str());
    return 0;
}
