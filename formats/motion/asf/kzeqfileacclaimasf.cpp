// Acclaim ASF skeleton text, as this reader takes it:
//
//   :version 1.10
//   :name VICON
//   :units            mass 1.0 / length 0.45 / angle deg|rad (one per line)
//   :documentation    free text up to the next section
//   :root             axis XYZ / order TX TY TZ RX RY RZ / position x y z / orientation x y z
//   :bonedata         begin ... end per bone: id, name, direction x y z, length,
//                     axis x y z XYZ, dof rx ry rz (and tx ty tz, l), limits (min max)
//                     per dof across lines, bodymass, cofmass
//   :hierarchy        begin / "parent child child ..." per line / end
//   :skin             up to three file names
//
// Keywords match case-insensitively as prefixes; commas and parentheses are
// blanks; "#" starts a comment line. Lengths are in file units (inches over
// the length unit); angles in degrees or, with "angle rad", radians.

#include "formats/motion/asf/kzeqfileacclaimasf.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

#include "formats/motion/asf/kzeqasfscene.h"
#include "formats/motion/asf/kzeqfileacclaimamc.h"

namespace zeqsdk_400 {

namespace {

// Blanks, tabs, commas, parentheses and line ends all split words. This lets "limits (-180 180)"
// read as two numbers. SameWordNoCase also uses this set to decide where a word ends.
const char kDelimiters[] = " \t, ()\r\n";
// A line whose first character is '#' is a comment. ReadBack checks bone names against the same
// set, so a written name never starts a comment line.
const char kComments[] = "#";
// Every keyword of a section starts so: a line so begun opens a section.
const char kSectionStart = ':';
// The word that closes the hierarchy's list of families.
const char kListEnd[] = "end";

// Each axis word names its Euler order, first axis applied first.
const int kAxisOrderCodes[6] = {10, 2, 6, 4, 8, 0};
// Indexed by dof code, in the same order as the mOrder and mDof tables, so a code from Handle maps
// back to its word. The writers skip codes past eDofRX, which this six-entry table does not hold.
const char* const kOrderNames[6] = {"tx", "ty", "tz", "rz", "ry", "rx"};

// Puts the words into the first slots with zero counts and fills every slot after them with null
// entries. Each table in Tokens is one longer than its word list (mMain: 10 slots for 9 words), so
// each one ends with a null entry.
template <std::size_t N>
void Fill(KToken (&table)[N], std::initializer_list<const char*> words) {
    std::size_t i = 0;
    for (const char* word : words) table[i++] = {word, 0};
    for (; i < N; ++i) table[i] = {nullptr, 0};
}

// word must be lowercase; only text is folded. Example: "END" and "end)" match "end", but
// "endsite" does not, because 's' is no delimiter. Text shorter than word fails at its zero byte,
// before reading past it.
bool SameWordNoCase(const char* text, const char* word) {
    std::size_t i = 0;
    for (; word[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return text[i] == '\0' || std::strchr(kDelimiters, text[i]) != nullptr;
}

}  // namespace

// Keyword tables for each context. ReadBone reads the per-keyword counts to tell which keywords a
// bone had since its InitTokens.
struct KZeqFileAcclaimAsf::Tokens {
    KToken mMain[10], mUnits[4], mRoot[5], mGroup[3], mBoneData[10], mAngle[3], mAxis[7], mOrder[7], mDof[8];

    Tokens() {
        // The last entry, ":" alone, catches any ':' line the named keywords before it don't
        // match. AtSection therefore sees it as a section, and Read sends it to its default
        // branch.
        Fill(mMain, {":version", ":name", ":units", ":documentation", ":root", ":bonedata", ":hierarchy", ":skin", ":"});
        static_assert(kSectionStart == ':', "the last keyword of the main table is the section start alone");
        Fill(mUnits, {"mass", "length", "angle"});
        Fill(mRoot, {"axis", "order", "position", "orientation"});
        Fill(mGroup, {"begin", "end"});
        Fill(mBoneData, {"id", "name", "direction", "length", "axis", "dof", "limits", "bodymass", "cofmass"});
        Fill(mAngle, {"deg", "rad"});
        // An index into this table picks the matching entry of kAxisOrderCodes.
        Fill(mAxis, {"zyx", "xzy", "yxz", "yzx", "zxy", "xyz"});
        Fill(mOrder, {"tx", "ty", "tz", "rz", "ry", "rx"});
        // Unlike mOrder, a bone's dof list also takes "l".
        Fill(mDof, {"tx", "ty", "tz", "rz", "ry", "rx", "l"});
    }
};

KZeqFileAcclaimAsf::KZeqFileAcclaimAsf(bool messages)
    : KTextFile("ASF", kDelimiters, kComments, true, messages), mTokens(std::make_unique<Tokens>()) {}

KZeqFileAcclaimAsf::~KZeqFileAcclaimAsf() = default;

// Check tests the current line without taking its keyword, so the caller's Handle can still read
// the same line.
bool KZeqFileAcclaimAsf::AtSection() const { return Check(mTokens->mMain) >= 0; }

// Drops every line up to the next section line. It gives kEnd at the end of the file and kError
// when a line fails to load for another reason.
KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::SkipToSection() {
    while (NextLine())
        if (AtSection()) return ESection::kNext;
    return IsEndOfFile() ? ESection::kEnd : ESection::kError;
}

// value is written only on a finite read. On failure the caller's default survives, and the
// warning at the units prints that kept value.
bool KZeqFileAcclaimAsf::ReadNumber(double& value) {
    double read = 0.0;
    if (!GetDouble(read, 1.0) || !std::isfinite(read)) return false;
    value = read;
    return true;
}

// The three values are checked before any is copied, so on failure values is left as it was.
bool KZeqFileAcclaimAsf::ReadVector(double* values) {
    double read[3];
    if (!GetVector(read, 1.0)) return false;
    for (double v : read)
        if (!std::isfinite(v)) return false;
    std::memcpy(values, read, sizeof(read));
    return true;
}

// Gives -1 for an unknown axis word; both callers treat that as a failed read.
int KZeqFileAcclaimAsf::ReadAxisOrder() {
    InitTokens(mTokens->mAxis);
    const int index = Handle(mTokens->mAxis);
    return index >= 0 ? kAxisOrderCodes[index] : -1;
}

// ---- Reading ---------------------------------------------------------------------------------

bool KZeqFileAcclaimAsf::Read(KZeqAsfScene* scene, bool removeDummies) {
    // Reset so a hierarchy met by an earlier Read does not count for this file.
    mScene = scene;
    mHierarchyRead = false;
    if (!scene) return false;
    bool loaded = FirstLine();
    // FirstLine keeps a leading comment line, which is no section.
    if (loaded && *GetCursor() == '#') loaded = NextLine();
    // An empty file gives kEnd here, then fails below for having no root.
    ESection state = loaded ? ESection::kNext : (IsEndOfFile() ? ESection::kEnd : ESection::kError);
    Tokens& t = *mTokens;
    while (state == ESection::kNext) {
        InitTokens(t.mMain);
        // The cases follow the word order given to Fill for mMain. Index 8 (":" alone) and -1 both
        // land in the default branch.
        switch (Handle(t.mMain)) {
            case 0: state = ReadVersion(); break;
            case 1: state = ReadName(); break;
            case 2: state = ReadUnits(); break;
            case 3: state = ReadDocumentation(); break;
            case 4: state = ReadRoot(); break;
            case 5: state = ReadBoneData(); break;
            case 6: state = ReadHierarchy(); break;
            case 7: state = ReadSkin(); break;
            default:
                Warning("Ignoring unknown keyword (:%s)\n", GetCursor());
                state = SkipToSection();
                break;
        }
    }
    // kEnd from any section is success, so the file may end after whichever section comes last.
    if (state == ESection::kError) return false;
    KZeqAsfNode* root = scene->GetRoot();
    if (!root) {
        Error("No root\n");
        return false;
    }
    // Bones hang below the root until the hierarchy moves them, so without it the skeleton would
    // be flat.
    if (root->GetChildCount() > 0 && !mHierarchyRead) {
        Error("The file ends before its :hierarchy, which places the bones\n");
        return false;
    }
    // Checked again after the whole file, since the hierarchy check only covers each parent as it
    // is used.
    if (root->GetHeight() > KZeqAsfScene::kMaxDepth) {
        Error("Skeleton hierarchy too deep\n");
        return false;
    }
    // Runs only once the tree is final, after every move made by the hierarchy.
    root->SetupPosition();
    if (removeDummies) root->RemoveDummy();
    return true;
}

KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::ReadVersion() {
    double version = 0.0;
    if (GetDouble(version, 1.0)) {
        // Example: 1.10 gives 100 × 1.1 = 110.00000000000001, which truncates to 110 and passes.
        // 1.109 also passes, while 1.2 (120) warns. A bad version never stops the read.
        if (!(std::trunc(100.0 * version) == 110.0)) Warning("Bad File format version (%f), trying 1.10\n", version);
    } else {
        Warning("Can't read file format version (%s), trying version 1.10\n", GetCursor());
    }
    // Anything after the version up to the next section is ignored.
    return SkipToSection();
}

KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::ReadName() {
    // One byte over the limit, for the terminating zero.
    char name[KZeqAsfScene::kMaxSceneNameLength + 1];
    if (GetString(name, KZeqAsfScene::kMaxSceneNameLength)) {
        mScene->SetName(name);
    } else {
        mScene->SetName("Untitled");
        Warning("Can't read skeleton name, using \"%s\"\n", mScene->GetName());
    }
    // Unit lines may follow the name without a ":units" line.
    return ReadUnits();
}

// Each line is one unit keyword. An unknown keyword warns and the read goes on.
KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::ReadUnits() {
    Tokens& t = *mTokens;
    while (NextLine()) {
        if (AtSection()) return ESection::kNext;
        InitTokens(t.mUnits);
        switch (Handle(t.mUnits)) {
            case 0:
                // On a failed read the unit keeps its earlier value.
                if (!ReadNumber(mScene->mMassUnit)) Warning("Can't read mass unit, using %f\n", mScene->mMassUnit);
                break;
            case 1:
                if (!ReadNumber(mScene->mLengthUnit))
                    Warning("Can't read length unit, using %f\n", mScene->mLengthUnit);
                break;
            case 2:
                InitTokens(t.mAngle);
                switch (Handle(t.mAngle)) {
                    case 0: mScene->mAngleFactor = 1.0; break;
                    // mAngleFactor turns file angles into degrees. ReadRoot and ReadBone apply it
                    // to mAxis once their block ends.
                    case 1: mScene->mAngleFactor = KM_RAD_TO_DEG; break;
                    default: Warning("Unknown angle unit, using default (deg)\n"); break;
                }
                break;
            default: Warning("Unknown unit token\n"); break;
        }
    }
    // kEnd lets :units be the file's last section.
    return IsEndOfFile() ? ESection::kEnd : ESection::kError;
}

KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::ReadDocumentation() { return SkipToSection(); }

KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::ReadRoot() {
    Tokens& t = *mTokens;
    // The root is built locally and handed to the scene only at the next section line. A file that
    // ends inside :root gives an error, and the root is freed.
    auto root = std::make_unique<KZeqAsfNode>("root");
    while (NextLine()) {
        if (AtSection()) {
            // Axis angles are kept in degrees, whatever the file's angle unit.
            for (double& angle : root->mAxis) angle *= mScene->mAngleFactor;
            // Computed only after the angles are in degrees.
            root->ComputeAxisMatrix();
            mScene->SetRoot(std::move(root));
            return ESection::kNext;
        }
        InitTokens(t.mRoot);
        switch (Handle(t.mRoot)) {
            case 0: {
                const int order = ReadAxisOrder();
                if (order < 0) {
                    Error("Unknown rotation order\n");
                    return ESection::kError;
                }
                root->mAxisOrder = order;
                break;
            }
            case 1: {
                // Clears the earlier dofs, so a second order line replaces the first. Words are
                // taken until one is not in the order table.
                root->mDofCount = 0;
                InitTokens(t.mOrder);
                for (int code; (code = Handle(t.mOrder)) >= 0;) {
                    if (!root->AddDof(code)) {
                        Error("Too many degrees of freedom\n");
                        return ESection::kError;
                    }
                }
                break;
            }
            case 2: {
                double position[3];
                if (ReadVector(position)) {
                    // A length like any other: file units to centimetres.
                    const double scale = mScene->LengthToScene();
                    // Stored as a direction-like vector with w at 0.
                    root->mPosition = KZeqVector4(position[0] * scale, position[1] * scale, position[2] * scale, 0.0);
                } else {
                    root->mPosition = KZeqVector4();
                    Warning("Can't read position, using 0.0 0.0 0.0\n");
                }
                break;
            }
            case 3:
                // Read in file angle units; converted to degrees when the section ends. On failure
                // all three are zeroed.
                if (!ReadVector(root->mAxis)) {
                    root->mAxis[0] = root->mAxis[1] = root->mAxis[2] = 0.0;
                    Warning("Can't read orientation, using 0.0 0.0 0.0\n");
                }
                break;
            default: Warning("Unknown %s token (%s)\n", ":root", GetCursor()); break;
        }
    }
    Error("Unexpected end of file\n");
    return ESection::kError;
}

KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::ReadBoneData() {
    Tokens& t = *mTokens;
    // ReadBone stops on a begin or end line that is already loaded. When that line is "begin", the
    // loop must not fetch another line, or that bone would be lost.
    bool advance = true;
    for (;;) {
        if (advance && !NextLine()) return IsEndOfFile() ? ESection::kEnd : ESection::kError;
        advance = true;
        if (AtSection()) return ESection::kNext;
        InitTokens(t.mGroup);
        // 0 opens a bone, 1 is a stray "end" and is ignored, and anything else warns.
        const int group = Handle(t.mGroup);
        if (group == 0) {
            const ESection bone = ReadBone();
            if (bone != ESection::kNext) return bone;
            // The line that closed the bone: "end" is done with, "begin" opens the next.
            if (Check(t.mGroup) == 0) advance = false;
        } else if (group != 1) {
            Warning("Begin/End keyword expected\n");
        }
    }
}

KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::ReadBone() {
    Tokens& t = *mTokens;
    auto bone = std::make_unique<KZeqAsfNode>("");
    // Resets the keyword counts for this bone, so checks of name, direction and length see only
    // this bone's lines.
    InitTokens(t.mBoneData);
    auto fail = [this](const char* message) {
        Error("%s", message);
        return ESection::kError;
    };
    while (NextLine()) {
        // Either "end" or a "begin" that opens the next bone closes this one. A bone without name,
        // direction or length fails.
        if (Check(t.mGroup) >= 0) {
            if (t.mBoneData[1].mCount == 0) return fail("Bone has no name\n");
            if (t.mBoneData[2].mCount == 0) return fail("Bone has no direction\n");
            if (t.mBoneData[3].mCount == 0) return fail("Bone has no length\n");
            KZeqAsfNode* root = mScene->GetRoot();
            // Bones first hang directly below the root; :hierarchy moves them later.
            if (!root) return fail("Bone data before the root\n");
            for (double& angle : bone->mAxis) angle *= mScene->mAngleFactor;
            bone->ComputeAxisMatrix();
            root->AddChild(std::move(bone));
            return ESection::kNext;
        }
        switch (Handle(t.mBoneData)) {
            case 0: {
                int id = 0;
                // The id is read and dropped; the writer numbers bones afresh from 1.
                if (!GetInteger(id)) Warning("Can't read bone id value\n");
                break;
            }
            case 1: {
                char name[KZeqAsfNode::kMaxNameLength + 1];
                if (!GetString(name, KZeqAsfNode::kMaxNameLength)) return fail("Can't read bone name\n");
                // "root" is reserved: hierarchy lines use it for the scene's root and skip it.
                if (std::strcmp(name, "root") == 0) return fail("Forbidden bone name\n");
                bone->SetName(name);
                break;
            }
            case 2: {
                double direction[3];
                if (!ReadVector(direction)) return fail("Can't read bone direction\n");
                bone->mDirection = KZeqVector4(direction[0], direction[1], direction[2], 0.0);
                // Normalised, so only the length carries size. Example: direction 0 0 2 becomes 0
                // 0 1.
                bone->mDirection.Normalize();
                break;
            }
            case 3: {
                double length = 0.0;
                if (!ReadNumber(length)) return fail("Can't read bone length\n");
                // Inches over the length unit, times 2.54. Example: length 10 with unit 0.45 gives
                // 10 × 2.54 / 0.45 ≈ 56.44. A length unit of zero or below leaves the value as
                // read.
                if (mScene->mLengthUnit > 0.0) length = length * 2.54 / mScene->mLengthUnit;
                bone->mLength = length;
                break;
            }
            case 4: {
                if (!ReadVector(bone->mAxis)) return fail("Can't read bone local coordinate system\n");
                const int order = ReadAxisOrder();
                if (order < 0) return fail("Unknown rotation order\n");
                bone->mAxisOrder = order;
                break;
            }
            case 5: {
                InitTokens(t.mDof);
                for (int code; (code = Handle(t.mDof)) >= 0;) {
                    // "l" keeps its place in the value list of a motion line.
                    if (code == eDofLength) Warning("Unknown degree of freedom (%s)\n", "l");
                    // The dof is added even after the warning, so the values of a motion line keep
                    // their places.
                    if (!bone->AddDof(code)) return fail("Too many degrees of freedom\n");
                }
                break;
            }
            case 6: {
                // One pair per dof, which may spread across lines. When a line runs out, at its
                // zero byte, the next one is loaded. A section line, the end of the file, or a
                // word that is no pair fails. The limits are read and not kept.
                for (int i = 0; i < bone->mDofCount; ++i) {
                    double pair[2];
                    while (!GetPair(pair, 1.0)) {
                        if (*GetCursor() != '\0' || !NextLine() || AtSection()) return fail("Can't read dof limits\n");
                    }
                }
                break;
            }
            case 7: {
                double mass = 0.0;
                // Read for checking only; the value is dropped.
                if (!GetDouble(mass, mScene->mMassUnit)) Warning("Can't read bodymass value\n");
                break;
            }
            case 8: {
                double mass = 0.0;
                if (!GetDouble(mass, 1.0)) Warning("Can't read cofmass value\n");
                break;
            }
            default: Warning("Unknown bonedata token\n"); break;
        }
    }
    // A file that ends inside a bone fails, and the unfinished bone is freed.
    return fail("Unexpected end of file\n");
}

KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::ReadHierarchy() {
    Tokens& t = *mTokens;
    // inList is true between "begin" and "end"; listed records that some "begin" was seen.
    bool inList = false, listed = false;
    // Bones by name: thousands of them hang below one another in time linear in their number.
    KZeqAsfNode* root = mScene->GetRoot();
    // Left empty without a root. Every parent lookup then fails, and the read ends with an error.
    std::optional<KZeqAsfBoneIndex> bones;
    if (root) bones.emplace(*root);
    while (NextLine()) {
        if (AtSection()) {
            mHierarchyRead = true;
            return ESection::kNext;
        }
        // Outside the list, only begin and end lines count; other lines warn and are skipped.
        if (!inList) {
            InitTokens(t.mGroup);
            const int group = Handle(t.mGroup);
            if (group == 0)
                inList = listed = true;
            else if (group != 1)
                Warning("Begin/End keyword expected\n");
            continue;
        }
        // Whole words only: a bone may be named "endsite".
        if (SameWordNoCase(GetCursor(), kListEnd)) {
            inList = false;
            continue;
        }
        char parentName[KZeqAsfNode::kMaxNameLength + 1];
        if (!GetString(parentName, KZeqAsfNode::kMaxNameLength)) {
            Warning("Can't read parent bone name\n");
            continue;
        }
        // The bones already hang below the root.
        if (std::strcmp(parentName, "root") == 0) continue;
        // The first word names the parent, and each word after it names a child.
        KZeqAsfNode* parent = bones ? bones->Find(parentName) : nullptr;
        if (!parent) {
            Error("Unknown parent bone name (%s)\n", parentName);
            return ESection::kError;
        }
        char childName[KZeqAsfNode::kMaxNameLength + 1];
        while (GetString(childName, KZeqAsfNode::kMaxNameLength)) {
            // bones is set here, since a parent was found through it.
            KZeqAsfNode* child = bones->Find(childName);
            if (!child) {
                Error("Unknown child bone name (%s)\n", childName);
                return ESection::kError;
            }
            // Bones never climb: a parent this deep makes a skeleton the read refuses, and the
            // walk below stays short.
            if (parent->IsDeeperThan(KZeqAsfScene::kMaxDepth)) {
                Error("Skeleton hierarchy too deep\n");
                return ESection::kError;
            }
            // "A B" after "B A" would make a loop that no walk of the tree leaves.
            if (child->IsSelfOrAncestorOf(parent)) {
                Error("Bone %s cannot hang below %s\n", childName, parentName);
                return ESection::kError;
            }
            // A child attached elsewhere already stays there.
            if (child->GetParent() == root) bones->Move(*child, *parent);
        }
    }
    // Reached when a line fails to load, either at the end of the file or on a read error.
    mHierarchyRead = true;
    if (!IsEndOfFile()) return ESection::kError;
    // A file cut inside the hierarchy would leave bones hanging below the root.
    if (inList) Error("The file ends inside the hierarchy's begin ... end list\n");
    else if (!listed) Error("The hierarchy holds no begin ... end list\n");
    return inList || !listed ? ESection::kError : ESection::kEnd;
}

KZeqFileAcclaimAsf::ESection KZeqFileAcclaimAsf::ReadSkin() {
    // Up to three lines, each giving a word that is not kept. A section line stops early; after
    // three lines the rest is skipped to the next section.
    for (int i = 0; i < 3; ++i) {
        KString word;
        GetString(word);
        if (!NextLine()) return IsEndOfFile() ? ESection::kEnd : ESection::kError;
        if (AtSection()) return ESection::kNext;
    }
    return SkipToSection();
}

// ---- Writing ---------------------------------------------------------------------------------

KZeqNameRead KZeqFileAcclaimAsf::ReadBack(const std::string& name, std::size_t) {
    // Puts "_" before a name whose line would otherwise read as something else, and counts that
    // added character. Example: "#hand" becomes "_#hand", "END" becomes "_END", and "3" becomes
    // "_3".
    KZeqNameRead read;
    read.mName = name;
    // An empty name comes back unchanged, with no reason given.
    if (name.empty()) return read;
    if (std::strchr(kComments, name[0]))
        read.mWhy = "an ASF or AMC line that starts with '#' is a comment";
    else if (name[0] == kSectionStart)
        read.mWhy = "an ASF or AMC line that starts with ':' opens a section";
    else if (SameWordNoCase(name.c_str(), kListEnd))
        read.mWhy = "an ASF line of \"end\" closes the hierarchy's list";
    else if (KZeqFileAcclaimAmc::IsFrameNumber(name.c_str()))
        read.mWhy = "an AMC line that starts with a number opens a frame";
    if (read.mWhy) {
        read.mName = "_" + name;
        read.mAdded = 1;
    }
    return read;
}

bool KZeqFileAcclaimAsf::Write(KZeqAsfScene* scene) {
    mScene = scene;
    if (!scene || !scene->GetRoot()) return false;
    // Each later line puts Print before "&& ok", so every line is still printed after a failure,
    // and ok only records that one failed.
    bool ok = Print(0, "%s 1.10\n", ":version");
    ok = Print(0, "%s %s\n", ":name", scene->GetName()) && ok;
    ok = Print(0, ":units\n") && ok;
    // The mass unit is always written as 1 and angles always in degrees; only the length unit
    // comes from the scene.
    ok = Print(1, "%s %g\n", "mass", 1.0) && ok;
    ok = Print(1, "%s %g\n", "length", scene->mLengthUnit) && ok;
    ok = Print(1, "angle deg\n") && ok;
    ok = Print(0, ":documentation\n") && ok;
    ok = Print(1, "# Generated by the Vonex Zeq SDK\n") && ok;
    ok = WriteRoot() && ok;
    ok = WriteBoneData() && ok;
    ok = WriteHierarchy() && ok;
    return Flush() && ok;
}

bool KZeqFileAcclaimAsf::WriteRoot() {
    const KZeqAsfNode* root = mScene->GetRoot();
    bool ok = Print(0, ":root\n");
    // The root always gets axis xyz and zero position and orientation, whatever was read.
    ok = Print(1, "%s %s\n", "axis", "xyz") && ok;
    ok = Print(1, "%s ", "order") && ok;
    // Only codes up to eDofRX are printed, so an "l" dof is left out.
    for (int i = 0; i < root->mDofCount; ++i)
        if (root->mDof[i] <= eDofRX) ok = Print(0, " %s", kOrderNames[root->mDof[i]]) && ok;
    ok = Print(0, "\n") && ok;
    ok = Print(1, "%s %g %g %g\n", "position", 0.0, 0.0, 0.0) && ok;
    return Print(1, "%s %g %g %g\n", "orientation", 0.0, 0.0, 0.0) && ok;
}

bool KZeqFileAcclaimAsf::WriteBoneData() {
    bool ok = Print(0, ":bonedata\n");
    // Shared through every WriteBone call, so ids run 1, 2, 3… in depth-first order.
    int id = 1;
    KZeqAsfNode* root = mScene->GetRoot();
    for (int i = 0; i < root->GetChildCount(); ++i) ok = WriteBone(root->GetChild(i), id) && ok;
    return ok;
}

bool KZeqFileAcclaimAsf::WriteBone(KZeqAsfNode* node, int& id) {
    bool ok = Print(1, "begin\n");
    ok = Print(2, "%s %d\n", "id", id) && ok;
    ok = Print(2, "%s %s\n", "name", ReadBack(node->GetName(), 0).mName.c_str()) && ok;
    // Adding 0 turns negative zeros into plain ones ("0", not "-0").
    ok = Print(2, "%s %g %g %g\n", "direction", node->mDirection[0] + 0.0, node->mDirection[1] + 0.0,
               node->mDirection[2] + 0.0) &&
         ok;
    // Dividing by LengthToScene turns the length back into file units.
    ok = Print(2, "%s %g\n", "length", node->mLength / mScene->LengthToScene()) && ok;
    // The order is always written as xyz, whatever mAxisOrder holds.
    ok = Print(2, "%s %g %g %g %s\n", "axis", node->mAxis[0] + 0.0, node->mAxis[1] + 0.0, node->mAxis[2] + 0.0, "xyz") &&
         ok;
    // A bone without dofs gets no dof line at all.
    if (node->mDofCount > 0) {
        ok = Print(2, "dof") && ok;
        for (int i = 0; i < node->mDofCount; ++i)
            if (node->mDof[i] <= eDofRX) ok = Print(0, " %s", kOrderNames[node->mDof[i]]) && ok;
        ok = Print(0, "\n") && ok;
    }
    ok = Print(1, "end\n") && ok;
    ++id;
    // Children are written after this bone's "end", which gives the preorder numbering.
    for (int i = 0; i < node->GetChildCount(); ++i) ok = WriteBone(node->GetChild(i), id) && ok;
    return ok;
}

bool KZeqFileAcclaimAsf::WriteHierarchy() {
    bool ok = Print(0, ":hierarchy\n");
    ok = Print(1, "begin\n") && ok;
    ok = WriteHierarchyRecursive(mScene->GetRoot()) && ok;
    return Print(1, "end\n") && ok;
}

bool KZeqFileAcclaimAsf::WriteHierarchyRecursive(KZeqAsfNode* node) {
    bool ok = true;
    // Each node with children gets one family line, the root included. Its name "root" is skipped
    // as a parent when read back.
    if (node->GetChildCount() > 0) ok = WriteFamily(node);
    for (int i = 0; i < node->GetChildCount(); ++i) ok = WriteHierarchyRecursive(node->GetChild(i)) && ok;
    return ok;
}

bool KZeqFileAcclaimAsf::WriteFamily(KZeqAsfNode* node) {
    // The parent comes first, then each child after a space, all on one line, passed through
    // ReadBack just as in :bonedata, so both sections name a bone the same way.
    bool ok = Print(2, "%s", ReadBack(node->GetName(), 0).mName.c_str());
    for (int i = 0; i < node->GetChildCount(); ++i)
        ok = Print(0, " %s", ReadBack(node->GetChild(i)->GetName(), 0).mName.c_str()) && ok;
    return Print(0, "\n") && ok;
}

}  // namespace zeqsdk_400
