// Characters, control sets, constraints and character poses through both
// writers and from hand-made records.

#include <gtest/gtest.h>

#include "character/kzeqactor.h"
#include "character/kzeqcharacter.h"
#include "character/kzeqcharacterpose.h"
#include "character/kzeqcontrolset.h"
#include "character/kzeqfilterset.h"
#include "content/kzeqnull.h"
#include "fileio/kzeq.h"
#include "fileio/tests/fileio_test_support.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqexporter.h"
#include "io/kzeqimporter.h"
#include "io/tests/zeqroundtrip.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqpose.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;
using namespace zeqiotest;
using namespace zeqcompare;

namespace {

// Helpers for building character scenes: null nodes added under a scene's root, characters created
// by name, and links with offsets derived from one number.
struct CharacterTest : ::testing::Test {
    KZeqNode* Node(KZeqScene& scene, const char* name) {
        KZeqNode* node = mManager.CreateKZeqNode(name);
        node->SetNodeAttribute(mManager.CreateKZeqNull()), scene.GetRootNode()->AddChild(node);
        return node;
    }
    KZeqCharacter* Character(KZeqScene& scene, const char* name) {
        // CreateCharacter gives an index, and the character is fetched at that index.
        return scene.GetCharacter(scene.CreateCharacter(name));
    }
    // The single number t drives three offsets: translation X = t, rotation Y = 2t and scaling Z =
    // 1 + t; t = 0.5 gives 0.5, 1 and 1.5, and the default t = 0 leaves scaling Z at 1.
    static void Link(KZeqCharacter& character, int id, KZeqNode* node, const char* templateName = "", double t = 0) {
        KZeqCharacterLink link;
        link.mNode = node, link.mTemplateName = templateName, link.mOffsetT[0] = t, link.mOffsetR[1] = 2 * t;
        link.mOffsetS[2] = 1 + t;
        character.SetCharacterLink(static_cast<ECharacterNodeId>(id), link);
    }
    // Two characters: links in every group (version-4500 elements and
    // template names too), changed filter parameters, control sets with
    // effectors and auxiliary nodes; the first driven by the second. A
    // character pose holds a scene of its own.
    void Build(KZeqScene& scene) {
        // Nodes N0 to N19 take the group links, N20 the reference, N21 Beta's hips, N22 the
        // control set's hips and N23 the effector; N4 is reused as the effector's auxiliary node.
        std::vector<KZeqNode*> nodes;
        for (int i = 0; i < 24; ++i) nodes.push_back(Node(scene, ("N" + std::to_string(i)).c_str()));
        KZeqCharacter *a = Character(scene, "Alpha"), *b = Character(scene, "Beta");
        // Links every third element of each group to node (g + i) % 20, with template "Tpl" on odd
        // i and t = 0.5 i; group 1, element 3 gets N4, "Tpl" and t = 1.5.
        for (int g = 0; g < kCharacterGroupCount; ++g)
            for (int i = 0; i < KZeqCharacterGroups::GetCharacterGroupCount(static_cast<ECharacterGroupId>(g)); i += 3)
                Link(*a, KZeqCharacterGroups::GetCharacterGroupElementByIndex(static_cast<ECharacterGroupId>(g), i),
                     nodes[static_cast<std::size_t>((g + i) % 20)], i % 2 ? "Tpl" : "", 0.5 * i);
        // The left floor is linked by template name alone, with no node.
        Link(*a, eCharacterReference, nodes[20], "", 3.0), Link(*a, eCharacterLeftFloor, nullptr, "Floor");
        Link(*b, eCharacterHips, nodes[21]);
        // Alpha is driven by Beta and Beta by an actor, so the file has to carry both input kinds.
        a->SetInput(eCharacterInputCharacter, b);
        b->SetInput(eCharacterInputActor, scene.GetActor(scene.CreateActor("Act")));
        KZeqFilterSet& filter = *a->GetFilterSet();
        // One parameter is found by name, another by raw index 3, and both are moved off their
        // values.
        filter.SetParameterValue(filter.GetParameterIndex("HipsTOffsetY"), 2.5), filter.SetParameterValue(3, 0.25);
        KZeqControlSet& controls = *a->GetControlSet();
        controls.SetType(static_cast<KZeqControlSet::EType>(1)), controls.SetLockTransform(true);
        // The hips control link holds a node and no name; the neck link below holds only a name.
        KZeqControlSetLink control{nodes[22], ""};
        controls.SetControlSetLink(eCharacterHips, control);
        control = {nullptr, "OnlyName"};
        controls.SetControlSetLink(eCharacterNeck1, control);
        controls.SetEffector(eLeftWristEffector, KZeqEffector{nodes[23], false, false, true});
        controls.SetEffectorAux(eLeftWristEffector, nodes[4], eEffectorSetFirst);
        // The pose owns a scene of its own, and the character built in it is linked with t = 1.5
        // like any other.
        KZeqScene& inner = *scene.GetCharacterPose(scene.CreateCharacterPose("Stance"))->GetPoseScene();
        Link(*Character(inner, "Posed"), eCharacterHips, Node(inner, "PosedHips"), "", 1.5);
    }
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
};

// Joins the character helpers with a file case parameter.
struct CharacterFileTest : CharacterTest, ::testing::WithParamInterface<ZeqFileCase> {};

TEST_P(CharacterFileTest, TwoCharactersAndAPose) {
    const ZeqFileCase& form = GetParam();
    KZeqScene* scene = mManager.CreateKZeqScene();
    Build(*scene);
    const std::string path = mDir / "characters.zeq";
    std::string error;
    ASSERT_TRUE(WriteZeqFile(mManager, *scene, form, path, "", &error)) << error;
    EXPECT_EQ(0, scene->GetControlSetPlugCount());  // the write's plugs are gone again
    KZeqScene* read = ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, read) << error;
    // The scenes must match except for the losses the form allows.
    EXPECT_EQ("", CompareScenes(*scene, *read, form.mLosses).Report());
    // The options count the actor among the constraints.
    KZeqImporter importer(mManager);
    ASSERT_TRUE(importer.Initialize(path.c_str()));
    // Both the full parse and the summary must give 3: Alpha, Beta and the actor, so the character
    // inside the pose's scene is not counted among them.
    for (auto generation : {KZeqImporter::eParseFile, KZeqImporter::eSummaryOnly}) {
        KStreamOptions* options = importer.GetImportOptions(generation);
        ASSERT_NE(nullptr, options);
        EXPECT_EQ(3, static_cast<KStreamOptionsZeq*>(options)->GetContentCount(KStreamOptionsZeq::eCONSTRAINT_COUNT));
        // Each options object obtained from the importer is handed back before the next.
        importer.ReleaseImportOptions(options);
    }
    // Without characters in the options no writer stores any.
    KZeqExporter exporter(mManager);
    ASSERT_TRUE(exporter.Initialize(path.c_str()));
    // Characters are switched off before exporting again over the same path.
    exporter.SetFileFormat(form.mExportRow), exporter.SetState(KZeqExporter::eCHARACTER, false);
    // Forms with a negative export row end here.
    if (form.mExportRow < 0) return;  // no exporter row
    ASSERT_TRUE(exporter.Export(*scene) && (read = ReadZeqFile(mManager, path)) != nullptr);
    // Characters, control set plugs and character poses must all be absent, so their sum has to be
    // 0.
    EXPECT_EQ(0, read->GetCharacterCount() + read->GetControlSetPlugCount() + read->GetCharacterPoseCount());
}

// A character reset and linked anew, renamed or not, is written with its new
// node: no writer may take the old one from the link lists.
TEST_P(CharacterFileTest, LinkedAnewAfterReset) {
    const ZeqFileCase& form = GetParam();
    // The empty string keeps the name Hero; "Hero2" renames the character after the reset.
    for (const char* rename : {"", "Hero2"}) {
        KZeqScene* scene = mManager.CreateKZeqScene();
        KZeqNode *before = Node(*scene, "Before"), *after = Node(*scene, "After");
        KZeqCharacter* hero = Character(*scene, "Hero");
        // Hips and Head both point at Before; after Reset only Hips is linked again, to After.
        Link(*hero, eCharacterHips, before), Link(*hero, eCharacterHead, before);
        hero->Reset();
        if (*rename) hero->SetName(rename);
        Link(*hero, eCharacterHips, after);
        // Each pass rewrites the same file.
        const std::string path = mDir / "relinked.zeq";
        std::string error;
        ASSERT_TRUE(WriteZeqFile(mManager, *scene, form, path, "", &error)) << error;
        KZeqScene* read = ReadZeqFile(mManager, path, "", &error);
        ASSERT_TRUE(read && read->GetCharacterCount() == 1) << error;
        KZeqCharacterLink link;
        ASSERT_TRUE(read->GetCharacter(0)->GetCharacterLink(eCharacterHips, &link)) << rename;
        ASSERT_NE(nullptr, link.mNode) << rename;
        EXPECT_EQ(KString(after->GetName()), KString(link.mNode->GetName())) << rename;
        // Head was linked only before the reset, so it must not come back at all.
        EXPECT_FALSE(read->GetCharacter(0)->GetCharacterLink(eCharacterHead, nullptr)) << rename;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CharacterFileTest, ::testing::ValuesIn(kZeqFileCases), ZeqFileCaseName);

// Hand-made records of a file before version 6, and what they must give.
struct RecordCase {
    // mExpected lists "key=value;" facts: a number key is a link id, "-" means absent and "+" a
    // set link.
    const char *mName, *mFields, *mExpected;  // "id=node" links and other facts, ';'-separated
    // Records default to version 5000.
    int mVersion = 5000;
};

// Two null models, H and K, precede every record so its links can name them.
const char* const kModels = "Model: \"Model::H\" {;Type: \"Null\";};Model: \"Model::K\" {;Type: \"Null\";};";

// Each record states what reading must give: Hips written inside NECK still lands on id 0 with H
// while Neck1 stays unlinked; unnamed SPINE links map by position, the one with only a name giving
// a set link; a parameter with VALUE0 and VALUE1 but no VALUE2 still sets all three components; a
// 6.0 body drops the record parts of its constraint.
const RecordCase kRecords[] = {
    {"HipsInsideNeck", "CHARACTER: {;NECK: {;LINK: \"Hips\" {;MODEL: \"H\";};LINK: \"Neck1\" {;MODEL: \"K\";};};};",
     "0=Model::H;92=-;"},
    {"Neck1InsideBase", "CHARACTER: {;BASE: {;LINK: \"Neck1\" {;MODEL: \"K\";};LINK: \"Spine\" {;MODEL: \"K\";};};};",
     "92=-;9=Model::K;"},
    {"ByPosition", "CHARACTER: {;SPINE: {;LINK: \"\" {;MODEL: \"H\";};LINK: \"\" {;};LINK: \"\" {;NAME: \"T\";};};};",
     "10=Model::H;29=-;30=+;31=-;"},
    {"UnnamedAndInputs",
     "CHARACTER: {;INPUTOUTPUTTYPE: 1;CHARACTERINDEX: 1;};CHARACTER: {;INPUTOUTPUTTYPE: 0;ACTORINDEX: 0;};",
     "names=Constraint::Character,Constraint::Character1;input0=Constraint::Character1;input1=-;"},
    {"HipsTOffsetWithoutValue2",
     "CHARACTER: {;FILTERSET: {;PARAM: {;NAME: \"HipsTOffset\";VALUE0: 1;VALUE1: 2;};"
     "PARAM: {;NAME: \"ChestTOffsetX\";VALUE: 5;};};};",
     "HipsTOffsetX=1;HipsTOffsetY=2;HipsTOffsetZ=1;ChestTOffsetX=5;"},
    {"Version6BodyIgnoresRecordParts",
     "Definitions: {;ObjectType: \"Constraint\" {;};};Objects: {;Constraint: \"Constraint::C\", \"Character\" "
     "{;FILTERSET: {;PARAM: {;NAME: \"ChestTOffsetX\";VALUE: 5;};};VX_CONTROLSET: {;TYPE: 7;};INPUTOUTPUTTYPE: 1;"
     "BASE: {;LINK: \"Hips\" {;MODEL: \"H\";NAME: \"T\";};};};};",
     "names=Constraint::C;ChestTOffsetX=0;type=0;0=+;", 6000},
    {"PosesBesideABindPose",
     "SceneGenericPersistence: {;Pose: \"Pose::C\" {;Type: \"CharacterPose\";PoseScene: {;CHARACTER: {;};};};"
     "Pose: \"Pose::N\" {;Type: \"CharacterPose\";};Pose: \"Pose::B\" {;Type: \"BindPose\";};};CHARACTER: {;};",
     "poses=1 bind or rest, Pose::C/1;"},
    {"EffectorsAndBothControlSets",
     "CHARACTER: {;CONTROLSET: {;EFFECTOR: {;LINK: {;NAME: \"HeadEffector\";MODEL: \"H\";TACTIVE: 1;};LINK: "
     "{;NAME: \"HipsEffector\";MODEL: \"Gone\";};};EFFECTOR_AUX1: {;LINK: {;NAME: \"HeadEffector\";MODEL: "
     "\"K\";};};};VX_CONTROLSET: {;TYPE: 7;};};",
     "effector15=Model::H/3/Model::K;effector0=-;type=0;"},
};

// Builds the actual facts in the same "key=value;" form and order as expected, so one string
// comparison checks them all; each key picks its branch by name and the first one that applies
// wins.
std::string Describe(KZeqScene& scene, const std::string& expected) {
    // A scene without characters returns a text no expected string equals.
    if (!scene.GetCharacterCount()) return "no character";
    KZeqCharacter& c = *scene.GetCharacter(0);
    KZeqControlSet& controls = *c.GetControlSet();
    KZeqFilterSet& filter = *c.GetFilterSet();  // its values as ints
    auto name = [](KZeqObject* object) { return std::string(object ? object->GetName() : "-"); };
    std::string facts;
    // expected has to end with ';': otherwise end is npos, end + 1 wraps to 0 and the walk starts
    // over.
    for (std::size_t at = 0, end; at < expected.size(); at = end + 1) {
        end = expected.find(';', at);
        const std::size_t equals = expected.find('=', at);
        const std::string key = expected.substr(at, equals - at);
        // The number is read from the first digit onward: "effector15" gives 15, "input0" 0, "92"
        // 92, and a key with no digit gives 0.
        const std::size_t digit = key.find_first_of("0123456789");
        const int n = digit == std::string::npos ? 0 : std::stoi(key.substr(digit));
        // Facts that are absent stay "-", while poses and names are built up from empty.
        std::string value = key == "poses" || key == "names" ? "" : "-";
        KZeqEffector effector;
        KZeqNode* node = nullptr;
        KZeqCharacterLink link;  // named where a node is expected, else "+" for a set link
        if (key == "poses") {
            // Gives, for example, "1 bind or rest, Pose::C/1": the count of other poses, then each
            // character pose with the number of characters in its scene.
            value = std::to_string(scene.GetPoseCount()) + " bind or rest, ";  // read once
            for (int i = 0; i < scene.GetCharacterPoseCount(); ++i)
                value += name(scene.GetCharacterPose(i)) + "/" +
                         std::to_string(scene.GetCharacterPose(i)->GetPoseScene()->GetCharacterCount());
        } else if (key == "names") {
            for (int i = 0; i < scene.GetCharacterCount(); ++i) value += (i ? "," : "") + name(scene.GetCharacter(i));
        } else if (key.rfind("input", 0) == 0) {
            // The input of character n, or "-" without one.
            value = name(scene.GetCharacter(n)->GetInputObject());
        } else if (key.rfind("effector", 0) == 0 && controls.GetEffector(static_cast<EEffectorNodeId>(n), &effector)) {
            controls.GetEffectorAux(static_cast<EEffectorNodeId>(n), &node, eEffectorSetFirst);
            // The middle number packs mShow as bit 0 and mTActive as bit 1, so 3 means both; the
            // last part is the first auxiliary node.
            value = name(effector.mNode) + "/" + std::to_string(effector.mShow | effector.mTActive << 1) + "/" + name(node);
        } else if (key == "type") {
            value = std::to_string(controls.GetType());
        } else if (filter.GetParameterIndex(key.c_str()) >= 0) {
            // Filter parameters are matched before links, so a parameter name is never taken as a
            // link id; the value is truncated to an int.
            value = std::to_string(static_cast<int>(filter.GetParameterValue(filter.GetParameterIndex(key.c_str()))));
        } else if (c.GetCharacterLink(static_cast<ECharacterNodeId>(n), &link)) {
            // The node name is shown only when the expected value starts with 'M', as in
            // "Model::H"; otherwise a set link shows "+".
            value = link.mNode && expected[equals + 1] == 'M' ? name(link.mNode) : "+";
        }
        facts += key + "=" + value + ";";
    }
    return facts;
}

// Runs once per hand-made record.
struct CharacterRecordTest : CharacterTest, ::testing::WithParamInterface<RecordCase> {};

}  // namespace

TEST_P(CharacterRecordTest, ReadsAsTheRecordSays) {
    // Each case writes its own file of the record's version from the models and the record's
    // fields.
    MakeZeqFile(mDir / "r.zeq", GetParam().mVersion, 0, std::string(kModels) + GetParam().mFields);
    std::string error;
    KZeqScene* scene = ReadZeqFile(mManager, mDir / "r.zeq", "", &error);
    ASSERT_NE(nullptr, scene) << error;
    EXPECT_EQ(GetParam().mExpected, Describe(*scene, GetParam().mExpected));
}

// Test names come from each record's mName.
INSTANTIATE_TEST_SUITE_P(Records, CharacterRecordTest, ::testing::ValuesIn(kRecords),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.mName); });

// What the 5.8 writer leaves out: nodes of another scene (a template name
// keeps a link), and empty version-4500 elements.
TEST_F(CharacterTest, WritesOnlyWhatCounts) {
    KZeqScene* scene = mManager.CreateKZeqScene();
    // The node lives in a second scene, so this scene's writer treats it as foreign.
    KZeqNode* foreign = Node(*mManager.CreateKZeqScene(), "Foreign");
    KZeqCharacter& character = *Character(*scene, "C");
    // Hips keeps its link through the template name "Kept"; Spine has only the foreign node.
    Link(character, eCharacterHips, foreign, "Kept"), Link(character, eCharacterSpine, foreign);
    character.GetControlSet()->SetEffector(eHeadEffector, KZeqEffector{foreign}),
        character.GetControlSet()->SetEffectorAux(eHeadEffector, foreign, eEffectorSetFirst);
    KZeq file;
    // The fourth file case is the writer whose file is then read field by field.
    ASSERT_TRUE(WriteZeqFile(mManager, *scene, kZeqFileCases[3], mDir / "w.zeq"));
    ASSERT_TRUE(file.ProjectOpen((mDir / "w.zeq").c_str(), true, true));
    // enter opens a named field and its block, and leave closes both again in reverse order; each
    // enter is paired with a leave.
    auto enter = [&](const char* name) { return file.FieldReadBegin(name) && file.FieldReadBlockBegin(); };
    auto leave = [&]() { file.FieldReadBlockEnd(), file.FieldReadEnd(); };
    ASSERT_TRUE(enter("CHARACTER") && enter("BASE"));
    EXPECT_EQ(15, file.FieldGetInstanceCount("LINK"));  // every element is of version 4000
    ASSERT_TRUE(enter("LINK"));
    // The kept link still names the foreign node's model next to its template name.
    EXPECT_EQ("Model::Foreign", std::string(file.FieldReadC("MODEL", "").Buffer()));
    EXPECT_EQ("Kept", std::string(file.FieldReadC("NAME", "").Buffer()));
    leave();
    ASSERT_TRUE(enter("LINK"));  // Spine: a default record
    // Spine's record holds no model, only default values such as a scaling offset Y of 1.
    EXPECT_TRUE(file.FieldGetInstanceCount("MODEL") == 0 && file.FieldReadD("SOFFSETY", 0.0) == 1.0);
    // Closes the second link and BASE, leaving the reader inside CHARACTER.
    leave(), leave();
    EXPECT_TRUE(enter("NECK") && file.FieldGetBlockFieldCount() == 0);
    leave();
    // The foreign effector and its auxiliary node leave both blocks empty.
    EXPECT_TRUE(enter("VX_CONTROLSET") && enter("EFFECTOR") && file.FieldGetBlockFieldCount() == 0);
    leave();
    EXPECT_TRUE(enter("EFFECTOR_AUX1") && file.FieldGetBlockFieldCount() == 0);
}

// With characters on, the character poses of "SceneGenericPersistence" are
// read and the bind pose beside them is left to the pose reader; with them
// off, only the bind pose is read.
TEST_F(CharacterTest, GenericPersistencePosesByTheCharacterOption) {
    // One character pose whose scene holds one empty character.
    const std::string poses = "Pose: \"Pose::C\" {;Type: \"CharacterPose\";PoseScene: {;CHARACTER: {;};};};";
    // A bind pose with one pose node, which the pose reader handles in either case.
    const std::string bind = "Pose: \"Pose::B\" {;Type: \"BindPose\";NbPoseNodes: 1;PoseNode: {;Node: \"A\";};};";
    for (bool withBind : {false, true}) {
        // The same file is written once without and once with the bind pose, and each is read with
        // characters off and on.
        MakeZeqFile(mDir / "poses.zeq", 5800, 0, "SceneGenericPersistence: {;" + poses + (withBind ? bind : "") + "};");
        for (bool characters : {false, true}) {
            SCOPED_TRACE(std::string(withBind ? "bind pose, " : "") + (characters ? "characters" : "no characters"));
            KZeqImporter importer(mManager);
            ASSERT_TRUE(importer.Initialize((mDir / "poses.zeq").c_str()));
            KStreamOptions* options = importer.GetImportOptions();
            ASSERT_NE(nullptr, options);
            // The character option is set on the options before Import uses them.
            static_cast<KStreamOptionsZeq*>(options)->SetOption(KStreamOptionsZeq::eCHARACTER, characters);
            KZeqScene* scene = mManager.CreateKZeqScene();
            ASSERT_TRUE(importer.Import(*scene, options));
            importer.ReleaseImportOptions(options);
            EXPECT_EQ(characters ? 1 : 0, scene->GetCharacterPoseCount());
            if (characters) {
                EXPECT_EQ(1, scene->GetCharacterPose(0)->GetPoseScene()->GetCharacterCount());
            }
            // The bind pose count is asserted before its name is read.
            ASSERT_EQ(withBind ? 1 : 0, scene->GetPoseCount());
            if (withBind) {
                EXPECT_STREQ("Pose::B", scene->GetPose(0)->GetName());
            }
        }
    }
}

// Poses nested deeper than sixteen scenes are dropped, not read on and on.
TEST_F(CharacterTest, DeepPoseNestingIsCut) {
    std::string fields, close;
    // Each level opens three blocks (persistence, pose and pose scene), and close gathers the
    // matching three ends for each of the 40 levels.
    for (int i = 0; i < 40; ++i)
        fields += "SceneGenericPersistence: {;Pose: \"P\" {;Type: \"CharacterPose\";PoseScene: {;", close += "};};};";
    MakeZeqFile(mDir / "deep.zeq", 5000, 1, fields + close);
    int depth = 0;
    // Walks into the first pose's scene while a scene has character poses; only 16 of the 40
    // written levels are expected to be read.
    for (KZeqScene* scene = ReadZeqFile(mManager, mDir / "deep.zeq"); scene && scene->GetCharacterPoseCount(); ++depth)
        scene = scene->GetCharacterPose(0)->GetPoseScene();
    EXPECT_EQ(16, depth);
}
