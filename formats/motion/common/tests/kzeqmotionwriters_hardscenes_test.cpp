// Every motion writer fed the scenes its file holds least easily: nodes the file would name alike,
// keys that are no number, names as long as a reader takes and longer, and of UTF-8, skeletons as
// deep as the readers take and one joint deeper, rates at the edges of what the readers take, and
// joints named as the readers name the nodes they hang a file below. A writer that answers true
// wrote a file its reader reads back with every node written where the scene has it at every
// frame, under the name the message says; one that refuses says why and what to do, and leaves no
// file.

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fcurve/kfcurve.h"
#include "formats/motion/common/tests/kzeqmotionwriters_support.h"
#include "scene/kzeqtakenode.h"

namespace zeqmotionwriters {
namespace {

using zeqmotiontest::ChainSpec;

constexpr double kRate = 30.0;

// A source node, the name its file holds it under, and its place among the nodes written.
struct Written {
    KZeqNode* mNode;
    std::string mName;
    int mIndex;
};

// How a way holds names: after the last ':' (the marker and segment formats), as the node has them
// but for "Model::" (the skeleton formats), or not at all; and the longest its reader takes.
struct Naming {
    bool mWritten;
    bool mLastPart;
    std::size_t mLength;
};

Naming NamingOf(const std::string& way) {
    if (way == "trc" || way == "vpm") return {true, true, 1023};
    if (way == "c3d") return {true, true, 255};
    if (way == "bvh" || way == "bvh-translation") return {true, false, 127};
    if (way == "htr" || way == "asf") return {true, false, 255};
    return {false, false, 0};
}

// A node's name as a way writes it, before any number.
std::string FormOf(KZeqNode& node, const std::string& way) {
    const std::string name = node.GetNameWithoutNameSpacePrefix().Buffer();
    return NamingOf(way).mLastPart ? name.substr(name.rfind(':') + 1) : name;
}

class MotionWriterHardScenes : public testing::TestWithParam<Way> {
protected:
    void TearDown() override { mManager.DestroyKZeqScene(mScene, true); }

    // The forked chain, every node selected: Joint0 to Joint3, JointB0 and JointB1 from Joint1.
    zeqmotiontest::Chain MakeChain(int joints = 4, int branch = 2, double amplitude = 40.0) {
        ChainSpec spec;
        spec.mJoints = joints;
        spec.mBranchJoints = branch;
        spec.mAmplitude = amplitude;
        spec.mFrames = 12;
        spec.mRate = kRate;
        const zeqmotiontest::Chain chain = zeqmotiontest::MakeAnimatedChain(mManager, *mScene, spec);
        for (KZeqNode* node : chain.mNodes) node->SetSelected(true);
        mFrames = spec.mFrames;
        return chain;
    }

    // Written through the way; the exporter's message (and the AMC's after the ASF's) in mSaid.
    bool Write(double rate = kRate, int frames = -1) {
        mOut.clear();
        mError.clear();
        // A folder of its own: a refusal leaves what an earlier write made.
        const std::string folder = mDir / std::to_string(mWrites++);
        std::filesystem::create_directory(folder);
        Writers writers(mManager, folder);
        const bool written = writers.Write(*mScene, GetParam(), frames < 0 ? mFrames : frames, rate, KTime(), mOut,
                                           mError);
        mSaid.clear();
        for (const auto& [name, output] : mOut) mSaid += output.mMessages + "\n";
        return written;
    }

    // No file of the way's left by a refusal.
    void ExpectNoFile() {
        for (const auto& [name, output] : mOut) EXPECT_FALSE(std::ifstream(output.mPath).good()) << output.mPath;
    }

    // The file read back has each node under its name, where the scene has it at each of frames
    // frames at rate (the nodes of frames skipped left out); depth-first, every node selected.
    void ExpectReadBack(const std::vector<Written>& nodes, double rate, std::set<int> skipped = {},
                        double tolerance = 0.02) {
        KZeqScene* back = mManager.CreateKZeqScene();
        std::string error;
        ASSERT_TRUE(ReadWritten(mManager, *back, GetParam().mName, mOut, mFrames, rate, error)) << error;
        KTime period;
        period.SetSecondDouble(1.0 / rate);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            KZeqNode* node = nodes[i].mNode;
            const bool top = node->GetParent() == mScene->GetRootNode();
            const std::string parent =
                top ? std::string() : std::string(node->GetParent()->GetNameWithoutNameSpacePrefix().Buffer());
            KZeqNode* found = FindWritten(*back, GetParam().mName, nodes[i].mName, top, parent, nodes[i].mIndex);
            ASSERT_NE(nullptr, found) << nodes[i].mName;
            if (NamingOf(GetParam().mName).mWritten && !(top && GetParam().mRow == KZeqExporter::eACCLAIM_ASF)) {
                EXPECT_EQ(nodes[i].mName, found->GetNameWithoutNameSpacePrefix().Buffer());
            }
            for (int f = 0; f < mFrames; ++f) {
                if (skipped.count(f)) continue;
                const KTime time = period * f;
                const KZeqVector4 expected = node->EvaluateGlobalTransform(time).GetT();
                const KZeqVector4 actual = found->EvaluateGlobalTransform(time).GetT();
                // Six digits, as the text formats print them.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(expected[c], actual[c], tolerance + 2e-6 * std::fabs(expected[c]))
                        << nodes[i].mName << " frame " << f << " axis " << c;
            }
        }
        mManager.DestroyKZeqScene(back, true);
    }

    // Every node of the chain under the name the way writes it, in the order written.
    std::vector<Written> AsWritten(const zeqmotiontest::Chain& chain) const {
        std::vector<Written> written;
        for (KZeqNode* node : Ordered(chain))
            written.push_back({node, FormOf(*node, GetParam().mName), static_cast<int>(written.size())});
        return written;
    }
    // The chain's nodes depth first, children in order: the order the writers write them.
    std::vector<KZeqNode*> Ordered(const zeqmotiontest::Chain& chain) const {
        std::vector<KZeqNode*> ordered;
        for (std::vector<KZeqNode*> pending{chain.Top()}; !pending.empty();) {
            KZeqNode* node = pending.back();
            pending.pop_back();
            ordered.push_back(node);
            for (int i = node->GetChildCount(); i-- > 0;) pending.push_back(node->GetChild(i));
        }
        return ordered;
    }

    bool IsMarkerWay() const {
        const std::string way = GetParam().mName;
        return way == "trc" || way == "c3d" || way == "aoa" || way == "mcd";
    }

    KZeqSdkManager mManager;
    KZeqScene* mScene = mManager.CreateKZeqScene();
    zeqmotiontest::MotionTempDir mDir;
    std::map<std::string, Output> mOut;
    std::string mError;
    std::string mSaid;
    int mFrames = 0;
    int mWrites = 0;
};

// Two joints named "dup", each turning the one below it, and between them "ns:dup": the file names
// each once, the later ones numbered (the formats that drop namespaces number "ns:dup" too), each
// change said; the nodes read back under those names, each where the scene has it.
TEST_P(MotionWriterHardScenes, NodesOfOneNameAreWrittenNumberedAndSaid) {
    const zeqmotiontest::Chain chain = MakeChain();
    KZeqNode* first = chain.mNodes[2];
    KZeqNode* between = chain.mNodes[3];
    KZeqNode* second = chain.mNodes[4];
    first->SetName("dup");
    between->SetName("ns:dup");
    second->SetName("dup");
    ASSERT_TRUE(Write()) << mError;
    std::vector<Written> nodes = AsWritten(chain);
    const Naming naming = NamingOf(GetParam().mName);
    for (Written& node : nodes) {
        if (!naming.mWritten) continue;
        if (node.mNode == between && naming.mLastPart) node.mName = "dup1";
        if (node.mNode == second) node.mName = naming.mLastPart ? "dup2" : "dup1";
    }
    if (naming.mWritten) {
        const std::string last = naming.mLastPart ? "dup2" : "dup1";
        EXPECT_NE(std::string::npos, mSaid.find("\"Model::dup\" written as \"" + last + "\"")) << mSaid;
        EXPECT_EQ(naming.mLastPart, mSaid.find("\"Model::ns:dup\" written as \"dup1\"") != std::string::npos) << mSaid;
    } else {
        EXPECT_EQ(std::string::npos, mSaid.find("written as")) << mSaid;
    }
    ExpectReadBack(nodes, kRate);
}

// Two marker meshes of one name, each below a group of its own: the second written numbered.
TEST_P(MotionWriterHardScenes, MeshesOfOneNameBelowTwoGroups) {
    const zeqmotiontest::Chain chain = MakeChain(3, 2);
    // Joint1 holds Joint2 and JointB0, each the group above a node named "m".
    chain.mNodes[2]->SetName("m");
    chain.mNodes[4]->SetName("m");
    ASSERT_TRUE(Write()) << mError;
    std::vector<Written> nodes = AsWritten(chain);
    if (NamingOf(GetParam().mName).mWritten)
        for (Written& node : nodes)
            if (node.mNode == chain.mNodes[4]) node.mName = "m1";
    ExpectReadBack(nodes, kRate);
}

// A key of the top joint that is no number: the marker formats write that sample of every node it
// moves as a gap, saying how many of each; the others hold no gap, and refuse, naming the node and
// frame and what to do.
TEST_P(MotionWriterHardScenes, KeysThatAreNoNumber) {
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(value);
        const zeqmotiontest::Chain chain = MakeChain();
        chain.Top()->GetCurrentTakeNode()->GetTranslationY()->KeyGetPtr(5)->SetValue(value);
        const bool written = Write();
        if (IsMarkerWay()) {
            ASSERT_TRUE(written) << mError;
            for (const char* name : {"Joint0", "JointB1"}) {
                const std::string said = "\"Model::" + std::string(name) +
                                         "\": 1 sample is no number (NaN or infinite), written as a gap.";
                EXPECT_NE(std::string::npos, mSaid.find(said)) << mSaid;
            }
            ExpectReadBack(AsWritten(chain), kRate, {5});
        } else {
            ASSERT_FALSE(written);
            EXPECT_NE(std::string::npos, mSaid.find("A value of \"Model::Joint0\" at frame 6 (0.166667 s) is no "
                                                    "number (NaN or infinite)"))
                << mSaid;
            EXPECT_NE(std::string::npos, mSaid.find("(KFCurveKey::SetValue)")) << mSaid;
            // The ASF file holds the skeleton of the first frame: the AMC file is refused.
            if (GetParam().mRow == KZeqExporter::eACCLAIM_ASF) {
                EXPECT_FALSE(std::ifstream(mOut.at("amc").mPath).good());
            } else {
                ExpectNoFile();
            }
        }
        mManager.DestroyKZeqNode(chain.Top(), true);
    }
}

// A rotation that is no number turns every angle taken from it into no number, whatever an
// extraction makes of the matrix, and moves the joints below it nowhere: refused where angles are
// written, a leaf's too (JointB1); the marker formats, which write positions alone, write what it
// moves as gaps.
TEST_P(MotionWriterHardScenes, ARotationThatIsNoNumber) {
    for (const int turned : IsMarkerWay() ? std::vector<int>{2} : std::vector<int>{2, 5}) {
        const zeqmotiontest::Chain chain = MakeChain();
        KZeqNode* node = chain.mNodes[static_cast<std::size_t>(turned)];
        SCOPED_TRACE(node->GetName());
        KFCurve* turn = node->GetCurrentTakeNode()->GetEulerRotationX();
        turn->KeyGetPtr(5)->SetValue(std::numeric_limits<float>::quiet_NaN());
        const bool written = Write();
        if (IsMarkerWay()) {
            ASSERT_TRUE(written) << mError;
            EXPECT_EQ(std::string::npos, mSaid.find("\"Model::Joint2\":")) << mSaid;
            EXPECT_NE(std::string::npos, mSaid.find("\"Model::Joint3\": 1 sample is no number")) << mSaid;
            ExpectReadBack(AsWritten(chain), kRate, {5});
        } else {
            ASSERT_FALSE(written);
            EXPECT_NE(std::string::npos, mSaid.find(std::string("A value of \"") + node->GetName() +
                                                    "\" at frame 6 (0.166667 s) is no number"))
                << mSaid;
        }
        mManager.DestroyKZeqNode(chain.Top(), true);
    }
}

// Names as long as the way's reader takes are written and read back whole; a byte longer, refused
// saying so; UTF-8 names read back byte for byte.
TEST_P(MotionWriterHardScenes, LongAndUtf8Names) {
    const Naming naming = NamingOf(GetParam().mName);
    std::vector<std::string> names = {"Schulter_\xC3\xA4\xE2\x82\xAC", std::string(127, 'n'), std::string(128, 'n'),
                                      std::string(255, 'n'), std::string(256, 'n'), std::string(300, 'n'),
                                      std::string(1023, 'n'), std::string(1024, 'n'),
                                      // A name of UTF-8 longer than a reader takes: cut, it would split a character.
                                      std::string(127, 'n') + "\xE2\x82\xAC"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const zeqmotiontest::Chain chain = MakeChain();
        chain.mNodes[2]->SetName(name.c_str());
        const bool written = Write();
        if (naming.mWritten && name.size() > naming.mLength) {
            ASSERT_FALSE(written);
            EXPECT_NE(std::string::npos, mSaid.find(" is " + std::to_string(name.size()) + " bytes long: ")) << mSaid;
            EXPECT_NE(std::string::npos, mSaid.find("at most " + std::to_string(naming.mLength) + " bytes")) << mSaid;
            EXPECT_NE(std::string::npos, mSaid.find("(KZeqNode::SetName)")) << mSaid;
            ExpectNoFile();
        } else {
            ASSERT_TRUE(written) << mError;
            ExpectReadBack(AsWritten(chain), kRate);
        }
        mManager.DestroyKZeqNode(chain.Top(), true);
    }
}

// A chain as deep as the readers take, and one joint deeper: written and read back, or refused
// saying so (ASF, whose root carries no offset: the dummy bone carrying the first joint's makes
// one more).
TEST_P(MotionWriterHardScenes, ChainsAsDeepAsTheReadersTake) {
    for (const int joints : {256, 257}) {
        SCOPED_TRACE(joints);
        // Turns of a few degrees: a chain of 256 turns of 40 winds up on itself.
        const zeqmotiontest::Chain chain = MakeChain(joints, 0, 4.0);
        const bool written = Write(kRate, 3);
        mFrames = 3;
        if (GetParam().mRow == KZeqExporter::eACCLAIM_ASF && joints == 257) {
            ASSERT_FALSE(written);
            EXPECT_NE(std::string::npos, mSaid.find("Skeleton hierarchy too deep: 257 bones below the file's root"))
                << mSaid;
            EXPECT_NE(std::string::npos, mSaid.find("(KZeqNode::SetSelected)")) << mSaid;
            ExpectNoFile();
        } else {
            ASSERT_TRUE(written) << mError;
            // Six digits of each of 256 turns: the leaf, 26 m out, strays by a few millimetres.
            const std::vector<Written> all = AsWritten(chain);
            ExpectReadBack({all.front(), all.back()}, kRate, {}, 0.5);
        }
        mManager.DestroyKZeqNode(chain.Top(), true);
    }
}

// Rates at the edges of what the readers take: read back at the frames written, or refused saying
// what to set (C3D reads a rate of 1000 or more, or 0.001 or less, as 30; HTR holds whole rates,
// 1 at least). Past them (12 frames at 1e-8 a second end past the time line; at 1e11 and 46186158000
// a second the frames lie closer than a tick), a writer answers true only for a file its reader
// takes: BVH and VPM, whose readers refuse such files, refuse the take.
TEST_P(MotionWriterHardScenes, RatesAtTheEdges) {
    const zeqmotiontest::Chain chain = MakeChain();
    for (const double rate : {999.0, 1000.0, 0.001, 0.0011, 1e-8, 1e11, 46186158000.0}) {
        SCOPED_TRACE(rate);
        const bool written = Write(rate);
        const std::string way = GetParam().mName;
        const bool beyond = rate < 1e-3 || rate > 1e4;
        const bool refused = (way == "c3d" && (rate >= 1000.0 || rate <= 0.001)) || (way == "htr" && rate < 1.0) ||
                             (beyond && (way == "bvh" || way == "bvh-translation" || way == "vpm"));
        if (refused || (beyond && !written)) {
            ASSERT_FALSE(written);
            EXPECT_NE(std::string::npos, mSaid.find("(KStreamOptionsMotion::SetTimeMode)")) << mSaid;
            ExpectNoFile();
        } else if (beyond) {
            KZeqScene* back = mManager.CreateKZeqScene();
            std::string error;
            EXPECT_TRUE(ReadWritten(mManager, *back, way, mOut, mFrames, rate, error)) << error;
            mManager.DestroyKZeqScene(back, true);
        } else {
            ASSERT_TRUE(written) << mError;
            // HTR rates are whole: 999 and 1000 only.
            if (way == "htr" && rate != std::floor(rate)) continue;
            ExpectReadBack(AsWritten(chain), rate);
        }
    }
}

// A joint named as a reader names the node it hangs a file below, for each reader: read back under
// its name, below a node the reader names apart from it.
TEST_P(MotionWriterHardScenes, JointsNamedAsTheReadersNodes) {
    for (const char* prefix : {"BVH", "HTR", "ASF", "TRC", "C3D", "AOA", "MCD", "VPM", "MOV", "BRD"}) {
        SCOPED_TRACE(prefix);
        const zeqmotiontest::Chain chain = MakeChain();
        chain.mNodes[2]->SetName((std::string(prefix) + ":reference").c_str());
        ASSERT_TRUE(Write()) << mError;
        ExpectReadBack(AsWritten(chain), kRate);
        mManager.DestroyKZeqNode(chain.Top(), true);
    }
}

// The name each reader gives a name written, by its own rules, written apart from the writers':
// TRC trims blanks and turns the others into '_' (a tab or line break is written as '_'); C3D
// trims blanks; VPM reads the first word, a line break written as '_'. The skeleton formats take
// no blank, tab or line break, ASF/AMC no ',', '(' or ')' either. Empty for a name the way refuses.
std::string ReadAsReference(const std::string& way, std::string name) {
    auto trim = [](const std::string& text) {
        const std::size_t first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    };
    if (way == "trc") {
        name = trim(name);
        for (char& c : name)
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = '_';
        return name;
    }
    if (way == "c3d") return trim(name);
    if (way == "vpm") {
        for (char& c : name)
            if (c == '\r' || c == '\n') c = '_';
        const std::size_t first = name.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        return name.substr(first, name.find_first_of(" \t", first) - first);
    }
    return name.find_first_of(way == "asf" ? " \t\r\n,()" : " \t\r\n") == std::string::npos ? name : std::string();
}

// Pairs of names that some reader reads alike, given to two joints: the file names them apart as
// its reader reads them, saying so, or the write is refused saying why; never a file the reader
// refuses.
TEST_P(MotionWriterHardScenes, NamesTheReadersReadAlike) {
    const std::string way = GetParam().mName;
    const Naming naming = NamingOf(way);
    const std::pair<std::string, std::string> pairs[] = {
        {"A B", "A_B"}, {"A_B", "A B"}, {"A", "A B"}, {"A B", "A"}, {"A", "A "}, {" A", "A"},
        {"A\tB", "A_B"}, {"A\nB", "A"}, {"A\rB", "A_B"}, {"A", "A\tB"}, {"A(1)", "A"}, {"A,B", "A"}};
    for (const auto& [one, other] : pairs) {
        SCOPED_TRACE("\"" + one + "\" and \"" + other + "\"");
        const zeqmotiontest::Chain chain = MakeChain();
        chain.mNodes[2]->SetName(one.c_str());
        chain.mNodes[4]->SetName(other.c_str());
        const bool written = Write();
        const std::string first = ReadAsReference(way, one), second = ReadAsReference(way, other);
        if (naming.mWritten && (first.empty() || second.empty())) {
            ASSERT_FALSE(written);
            EXPECT_NE(std::string::npos, mSaid.find("not allowed")) << mSaid;
            ExpectNoFile();
        } else {
            ASSERT_TRUE(written) << mError;
            std::vector<Written> nodes = AsWritten(chain);
            for (Written& node : nodes) {
                if (!naming.mWritten) continue;
                if (node.mNode == chain.mNodes[2]) node.mName = first;
                if (node.mNode == chain.mNodes[4]) node.mName = second == first ? second + "1" : second;
            }
            if (naming.mWritten && second == first) {
                EXPECT_NE(std::string::npos, mSaid.find("written as \"" + first + "1\"")) << mSaid;
            } else if (naming.mWritten && second != other) {
                EXPECT_NE(std::string::npos, mSaid.find("back as \"" + second + "\"")) << mSaid;
            }
            ExpectReadBack(nodes, kRate);
        }
        mManager.DestroyKZeqNode(chain.Top(), true);
    }
}

// The name a reader gives a name that opens a line of its file where it would take the line for a
// word of the format, written apart from the writers' rules: HTR a comment ('#'), a section ("[Header]"
// and the others, any case, as a prefix) or the root's parent ("GLOBAL"); ASF and AMC a comment, a
// section (':'), the end of the hierarchy's list ("end", any case) or a frame (a number). Such a name
// is written, and read, with a '_' before it; the other formats read it as it is.
std::string ReadAsWordReference(const std::string& way, const std::string& name) {
    auto startsNoCase = [&](const std::string& word) {
        if (name.size() < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(word[i])))
                return false;
        return true;
    };
    bool word = false;
    if (way == "htr") {
        word = name[0] == '#' || name == "GLOBAL";
        for (const char* section : {"[Header]", "[SegmentNames&Hierarchy]", "[BasePosition]", "[EndOfFile]"})
            word = word || startsNoCase(section);
    } else if (way == "asf") {
        char* end = nullptr;
        std::strtod(name.c_str(), &end);
        const bool number = std::strchr("0123456789+-.", name[0]) && end == name.c_str() + name.size();
        word = name[0] == '#' || name[0] == ':' || (startsNoCase("end") && name.size() == 3) || number;
    }
    return word ? "_" + name : name;
}

// A joint with a child under a name its reader would take for a word of the format: written so
// that it reads back (with a '_' before it, said) and every joint where the scene has it; beside
// one already named as it is written, numbered.
TEST_P(MotionWriterHardScenes, NamesTheReadersTakeForWordsOfTheFormat) {
    const std::string way = GetParam().mName;
    const Naming naming = NamingOf(way);
    const std::pair<std::string, std::string> pairs[] = {{"#B", "_#B"},
                                                         {"end", ":bonedata"},
                                                         {"GLOBAL", "[Header]"},
                                                         {"[basePosition]7", "-2.5e1"},
                                                         {"End", "[EndOfFile]"}};
    for (const auto& [one, other] : pairs) {
        SCOPED_TRACE("\"" + one + "\" and \"" + other + "\"");
        const zeqmotiontest::Chain chain = MakeChain();
        // Joint1 holds Joint2 and JointB0, each the parent of another.
        chain.mNodes[2]->SetName(one.c_str());
        chain.mNodes[4]->SetName(other.c_str());
        ASSERT_TRUE(Write()) << mError;
        const std::string first = ReadAsWordReference(way, FormOf(*chain.mNodes[2], way));
        const std::string second = ReadAsWordReference(way, FormOf(*chain.mNodes[4], way));
        std::vector<Written> nodes = AsWritten(chain);
        for (Written& node : nodes) {
            if (!naming.mWritten) continue;
            if (node.mNode == chain.mNodes[2]) node.mName = first;
            if (node.mNode == chain.mNodes[4]) node.mName = second == first ? second + "1" : second;
        }
        if (naming.mWritten && first != FormOf(*chain.mNodes[2], way)) {
            EXPECT_NE(std::string::npos, mSaid.find("back as \"" + first + "\"")) << mSaid;
        }
        ExpectReadBack(nodes, kRate);
        mManager.DestroyKZeqNode(chain.Top(), true);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, MotionWriterHardScenes, testing::ValuesIn(Ways()),
                         [](const testing::TestParamInfo<Way>& info) {
                             std::string name = info.param.mName;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace zeqmotionwriters
