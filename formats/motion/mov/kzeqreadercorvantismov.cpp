/*
 * Imports a MOV file into a scene as marker nodes. GetReadOptions makes a first pass: the first
 * line's numbers fix the column count, the row count becomes the frame count, and the times of up
 * to ten whole rows give the start and an estimated rate. Read then reads every row into one flat
 * vector of columns values per row, refuses files too small for the rows they imply, and splits
 * the numbers after the time into nodes. CreateNodeArray, CreateAnimation and
 * InsertNodeArrayInScene run in that order, and if any of them fails, the nodes made are
 * destroyed.
 */
#include "formats/motion/mov/kzeqreadercorvantismov.h"

#include <cmath>
#include <vector>

#include "fileio/kpath.h"
#include "formats/motion/kzeqmotionkeys.h"
#include "formats/motion/mov/kzeqfilecorvantismov.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqglobalsettings.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

namespace {

// Only this many leading rows feed the rate, so later times such as 0.901 and 0.902 after ten rows
// spaced 0.1 cannot shift it.
constexpr int kRateRows = 10;
const char* const kNoRow = "The file holds no row of numbers.";

// The enabled groups among translation, rotation and scaling (options 0 to 2).
int EnabledGroups(const KStreamOptionsMotion& options, bool enabled[3]) {
    int count = 0;
    // A group counts only when its option is exactly 1; enabled records which groups count, so
    // callers can skip the columns of disabled groups.
    for (int g = 0; g < 3; ++g) count += enabled[g] = options.GetOption(g) == 1;
    return count;
}

}  // namespace

KZeqReaderCorvantisMov::KZeqReaderCorvantisMov(KZeqSdkManager& manager) : KZeqMotionFileReader(manager) {}

KZeqReaderCorvantisMov::~KZeqReaderCorvantisMov() = default;

KStreamOptions* KZeqReaderCorvantisMov::GetReadOptions(bool) {
    if (!CheckOpen()) return nullptr;
    BeginRead();
    int columns = 0, rows = 0;
    if (!mFile->GetColumnCount(columns) || !mFile->GetRowCount(rows)) {
        // The fixed message is used only when the file object recorded no problem itself, as for
        // an empty file; otherwise nullptr keeps the file object's own report.
        RefuseFile(GetFileProblem().IsEmpty() ? kNoRow : nullptr);
        return nullptr;
    }
    double times[kRateRows];
    int read = 0;
    // Whole rows only: the row the file ends inside may end inside its time, and is left out (Read).
    std::vector<double> row(static_cast<std::size_t>(columns > 0 ? columns : 1));
    for (int held = 0; read < rows && read < kRateRows && mFile->ReadRow(row.data(), columns, read == 0, &held);
         ++read) {
        // A short row counts as cut only when its line has no end; a short row with a line end is
        // kept.
        if (held < columns && mFile->IsLineUnended()) break;
        times[read] = row[0];
    }
    // The mean of the first interval and each later one, halving as it goes;
    // times not after the first, and pairs not after each other (which
    // would divide by zero), are skipped.
    double rate = 0.0;
    // Example: times 1, 1.02, 1.06 give 1/0.02 = 50, then (50 + 1/0.04) / 2 = 37.5.
    for (int i = 1; i < read; ++i) {
        if (times[i] <= times[0] || times[i] <= times[i - 1]) continue;
        rate = rate <= 0.0 ? 1.0 / (times[i] - times[0]) : (rate + 1.0 / (times[i] - times[i - 1])) * 0.5;
    }
    KTime start;
    // When no row was read, start keeps KTime's default.
    if (read > 0) start.SetSecondDouble(times[0]);
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    options->SetStart(start);
    // This counts every row, including one the file ends inside; Read lowers it once it finds that
    // row.
    options->SetFrameCount(rows);
    // A rate of zero (all times equal, as in 5 5 5) or one that is not finite falls back to the
    // global time mode.
    if (rate > 0.0 && std::isfinite(rate))
        options->SetTimeMode(KTime::eModeDefault, rate);
    else
        options->SetTimeMode(KTime::GetGlobalTimeMode(), rate);
    for (int g = KStreamOptionsMotion::eTranslation; g <= KStreamOptionsMotion::eScaling; ++g)
        options->SetOption(g, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOff);
    return options;
}

bool KZeqReaderCorvantisMov::Read(KZeqScene& scene, KStreamOptions* streamOptions) {
    int columns = 0;
    if (!CheckOpen()) return false;
    BeginRead();
    // Read counts the columns itself rather than relying on the options, and refuses an unusable
    // first line the same way GetReadOptions does.
    if (!mFile->GetColumnCount(columns)) return RefuseFile(GetFileProblem().IsEmpty() ? kNoRow : nullptr);
    KStreamOptionsMotion* options = CheckRead(streamOptions);
    if (!options) return false;
    const KTime start = options->GetStart();
    const KTime period = options->GetFramePeriod();
    const int wanted = options->GetFrameCount();
    bool enabled[3];
    const int groups = EnabledGroups(*options, enabled);
    // With no group enabled, no column maps to a node, and the node count below would divide by
    // zero.
    if (groups == 0) {
        mError.SetLastError(eUnidentifiedError, "No animation to import.");
        return false;
    }

    // Short rows are completed with zeros: a file must still hold at least half
    // the numbers its rows and first line imply (a number takes two bytes),
    // so that what is made stays in proportion to the file.
    std::vector<double> rows;
    int frames = 0;
    bool sparse = false;
    // Rows short of the first line's numbers (read as zeros), and the one the file ends inside.
    int shortRows = 0, cutLine = 0;
    const std::size_t width = static_cast<std::size_t>(columns);
    for (; frames < wanted; ++frames) {
        options->ProgressCallback(nullptr, "Reading MOV animation frames", static_cast<float>(frames * 50.0 / wanted));
        // The loop stops before allocating when the rows so far would need more numbers than the
        // file has bytes. Example: 200 columns in a 501-byte file pass at frames 0 and 1 (200 and
        // 400 numbers) but are refused at frames 2, since 600 > 501.
        if ((sparse = (static_cast<std::uintmax_t>(frames) + 1) * width > mFile->GetFileSize())) break;
        // The vector grows by one row before reading into it; a slot that is not kept is trimmed
        // after the loop.
        rows.resize((static_cast<std::size_t>(frames) + 1) * width);
        int read = 0;
        // A false ReadRow means there is no further row, which ends the loop normally.
        if (!mFile->ReadRow(rows.data() + static_cast<std::size_t>(frames) * width, columns, frames == 0, &read)) break;
        if (read < columns && mFile->IsLineUnended()) {
            // The file was cut inside its last row: left out.
            cutLine = mFile->GetLineNumber();
            break;
        }
        if (read < columns) ++shortRows;
    }
    // This drops the slot of a row that was not read or was cut.
    rows.resize(static_cast<std::size_t>(frames) * width);
    if (sparse)
        return RefuseFile((KString("Its ") + frames + " rows hold fewer than half the numbers their count and the "
                                                      "first line's imply.")
                              .Buffer());
    if (frames == 0) return RefuseFile(kNoRow);
    if (shortRows > 0)
        AddMessageLine(KString() + shortRows + (shortRows == 1 ? " row holds" : " rows hold") +
                       " fewer numbers than the first line: the missing ones are read as 0.");
    if (cutLine != 0) {
        AddMessageLine(FileNameForMessages() + " ends inside its row at line " + cutLine +
                       ", which is left out: the " + frames + " rows before it are read.");
        // This keeps the options' frame count in step with the rows actually read.
        if (options->GetFrameCount() > frames) options->SetFrameCount(frames);
    } else {
        SayUnendedLastLine(*mFile);
    }
    // frames is at least 1 here, so stop is the last row's time: two rows at rate 2 give 0 + 0.5 *
    // 1 = 0.5 s.
    const KTime stop = start + period * (frames - 1);
    // The columns after the time split into nodes of 3 per group, and any remainder is ignored: 14
    // columns with two groups give 13 / 6 = 2 nodes, and the last number goes unused.
    const int nodeCount = (columns - 1) / (3 * groups);

    const KString take = ExtractFileName(mFileName.Buffer(), false);
    KArrayTemplate<KZeqNode*> nodes;
    const bool made = CreateNodeArray(nodes, nodeCount) &&
                      CreateAnimation(options, nodes, take, rows, columns, start, period, frames) &&
                      InsertNodeArrayInScene(options, scene, nodes);
    if (!made) {
        // Nodes made before the failure are destroyed, so a refused file leaves the manager's node
        // count as it was.
        for (int i = 0; i < nodes.GetCount(); ++i) mManager.DestroyKZeqNode(nodes[i], true);
        return RefuseFile("The nodes of its columns could not be made.");
    }
    motionkeys::SetTake(scene, take, start, stop);
    // The scene's time mode changes only when the options do not hold the default mode.
    if (options->GetTimeMode() != KTime::eModeDefault) scene.GetGlobalTimeSettings()->SetTimeMode(options->GetTimeMode());
    return true;
}

bool KZeqReaderCorvantisMov::CreateNodeArray(KArrayTemplate<KZeqNode*>& nodes, int count) {
    for (int i = 0; i < count; ++i) {
        // Names run Marker0, Marker1 and so on in column order; on failure the nodes made so far
        // stay in nodes for Read to destroy.
        KZeqNode* node = motionkeys::CreateMarkerNode(mManager, (KString("Marker") + i).Buffer());
        if (!node) return false;
        nodes.Add(node);
    }
    return true;
}

bool KZeqReaderCorvantisMov::CreateAnimation(KStreamOptionsMotion* options, KArrayTemplate<KZeqNode*>& nodes,
                                             const KString& take, const std::vector<double>& rows, int columns,
                                             KTime start, KTime period, int frames) {
    bool enabled[3];
    const int groups = EnabledGroups(*options, enabled);
    const int nodeCount = nodes.GetCount();
    for (int j = 0; j < nodeCount; ++j) {
        options->ProgressCallback(nullptr, "Loading MOV animation frames in nodes", static_cast<float>(50.0 + j * 50.0 / nodeCount));
        KZeqNode* node = nodes[j];
        node->CreateTakeNode(take.Buffer());
        node->SetCurrentTakeNode(take.Buffer());
        KZeqTakeNode* takeNode = node->GetCurrentTakeNode();
        if (!takeNode) return false;
        KFCurve* curves[3][3] = {
            {takeNode->GetTranslationX(), takeNode->GetTranslationY(), takeNode->GetTranslationZ()},
            {takeNode->GetEulerRotationX(), takeNode->GetEulerRotationY(), takeNode->GetEulerRotationZ()},
            {takeNode->GetScaleX(), takeNode->GetScaleY(), takeNode->GetScaleZ()}};
        for (int g = 0; g < 3; ++g)
            if (enabled[g] && !motionkeys::BeginKeys(curves[g], 3, frames)) return false;
        for (int k = 0; k < frames; ++k) {
            const KTime time = start + period * k;
            // The pointer skips the time column, then 3 * groups values for each earlier node:
            // with 14 columns and two groups, node 1 of row 0 starts at index 7.
            const double* value = rows.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(columns) + 1 +
                                  static_cast<std::size_t>(j) * 3 * static_cast<std::size_t>(groups);
            for (int g = 0; g < 3; ++g) {
                if (!enabled[g]) continue;
                for (int c = 0; c < 3; ++c) motionkeys::SetKey(curves[g][c], k, time, motionkeys::ToFloat(value[c]));
                // Only enabled groups advance the pointer, which matches how EnabledGroups counted
                // the columns.
                value += 3;
            }
        }
        for (int g = 0; g < 3; ++g)
            if (enabled[g]) motionkeys::EndKeys(curves[g], 3, frames);
        if (enabled[0]) motionkeys::ReduceConstantKeys(curves[0], 3);
        // Rotation is filtered before constant keys are reduced, so the reduction works on the
        // filtered angles.
        if (enabled[1]) motionkeys::FilterRotation(curves[1]), motionkeys::ReduceConstantKeys(curves[1], 3);
        if (enabled[2]) motionkeys::ReduceConstantKeys(curves[2], 3);
    }
    return true;
}

bool KZeqReaderCorvantisMov::InsertNodeArrayInScene(KStreamOptionsMotion* options, KZeqScene& scene,
                                                    KArrayTemplate<KZeqNode*>& nodes) {
    const bool optical = options->GetOption(KStreamOptionsMotion::eImportAsOpticalSegments) == 1;
    KZeqNode* reference = motionkeys::CreateReferenceNode(mManager, "MOV", optical);
    if (!reference) return false;
    for (int i = 0; i < nodes.GetCount(); ++i) reference->AddChild(nodes[i]);
    // If the root is missing or refuses the child, the reference is destroyed here.
    if (scene.GetRootNode() && scene.GetRootNode()->AddChild(reference)) return true;
    mManager.DestroyKZeqNode(reference, false);
    return false;
}

}  // namespace zeqsdk_400
