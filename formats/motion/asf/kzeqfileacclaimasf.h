#ifndef ZEQ_FORMATS_MOTION_ASF_KZEQFILEACCLAIMASF_H
#define ZEQ_FORMATS_MOTION_ASF_KZEQFILEACCLAIMASF_H

#include <memory>
#include <string>

#include "fileio/ktextfile.h"
#include "formats/motion/common/kzeqwrittennames.h"

namespace zeqsdk_400 {

class KZeqAsfNode;
class KZeqAsfScene;

// The Acclaim ASF skeleton text: parsed into, and printed from, a KZeqAsfScene.
class KZeqFileAcclaimAsf : public KTextFile {
public:
    explicit KZeqFileAcclaimAsf(bool messages);
    ~KZeqFileAcclaimAsf() override;

    // Parses the whole file into the scene (which owns what is read);
    // warnings never fail, errors do. Bones without dofs are dissolved when asked.
    bool Read(KZeqAsfScene* scene, bool removeDummies);
    // Prints the whole file; false when a write failed. Bone names are written as ReadBack gives them.
    bool Write(KZeqAsfScene* scene);

    // What the ASF and AMC readers read a bone written under name as (index unused): the field the
    // writers write for it, which is the name, or the name after a '_' where it opens a line the
    // readers would take for something else: a comment ('#'), a section (':'), the end of the
    // hierarchy's list ("end", in any case) or a frame of the motion (a number).
    static KZeqNameRead ReadBack(const std::string& name, std::size_t index);

private:
    // What a section reader leaves: the cursor on the next section's line, the
    // end of the file, or an error (reported).
    enum class ESection { kNext, kEnd, kError };

    ESection ReadVersion();
    ESection ReadName();
    ESection ReadUnits();
    ESection ReadDocumentation();
    ESection ReadRoot();
    ESection ReadBoneData();
    // Reads one bone after its "begin"; leaves the cursor on the "begin" or
    // "end" line that closes it.
    ESection ReadBone();
    ESection ReadHierarchy();
    ESection ReadSkin();
    // Next line; kNext when it begins a section.
    ESection SkipToSection();
    bool AtSection() const;
    bool ReadNumber(double& value);
    bool ReadVector(double* values);
    int ReadAxisOrder();

    bool WriteRoot();
    bool WriteBoneData();
    bool WriteBone(KZeqAsfNode* node, int& id);
    bool WriteHierarchy();
    bool WriteHierarchyRecursive(KZeqAsfNode* node);
    bool WriteFamily(KZeqAsfNode* node);

    struct Tokens;
    std::unique_ptr<Tokens> mTokens;
    KZeqAsfScene* mScene = nullptr;
    // A :hierarchy section was read: without one every bone would hang below the root.
    bool mHierarchyRead = false;
};

}  // namespace zeqsdk_400

#endif
