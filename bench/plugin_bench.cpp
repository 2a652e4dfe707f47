// Host plug-in shell: name-clash resolution on big scenes, the settings file's load and save, the
// bridge node of a DAG path, a correction composed into a node's keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/klib.h"
#include "bench/benchscratch.h"
#include "fcurve/kfcurve.h"
#include "plugin/zeqtulocompose.h"
#include "plugin/zeqtulonode.h"
#include "plugin/zeqtulonodepathindex.h"
#include "plugin/zeqtulosdkmanager.h"
#include "plugin/zeqtulouserparams.h"
#include "plugin/zeqtuloutility.h"
#include "scene/kzeqtakenode.h"
#include "standin.h"
#include "tdagpath.h"

namespace {

// n nodes sharing 10 names; only the resolution is timed.
void BM_ResolveNameClashing(benchmark::State& state) {
    const auto mode = static_cast<ZeqTuloSdkManager::EMode>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<ZeqTuloSdkManager>(mode);
        for (int i = 0; i < state.range(0); ++i)
            manager->CreateZeqTuloNode(("node" + std::to_string(i % 10)).c_str(), nullptr);
        state.ResumeTiming();
        manager->ResolveNameClashing();
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveNameClashing)->ArgsProduct({{1000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

// One Load and one Save of the 52 options in the scratch folder (the settings file syncs each write:
// TMPDIR=/var/tmp measures it on disk where /tmp is in memory).
void BM_UserParamsLoadSave(benchmark::State& state) {
    const std::string directory = zeqbench::MakeFolder("settings");
    zeqsdk_400::KLib_SetConfigDirectory(directory.c_str());
    {
        ZeqTuloUserParams params;
        params.Save();
        for (auto _ : state) {
            params.Load();
            params.Save();
        }
    }
    zeqsdk_400::KLib_SetConfigDirectory("");
    zeqbench::RemoveFolder(directory);
}
BENCHMARK(BM_UserParamsLoadSave)->Unit(benchmark::kMillisecond);

// One Load and one Save that changes an option, of a settings file holding megabytes (the argument)
// of blank lines before its options: each reads the file once, in time in proportion to its size.
void BM_UserParamsLoadSaveBlankLines(benchmark::State& state) {
    const std::string directory = zeqbench::MakeFolder("settings");
    zeqsdk_400::KLib_SetConfigDirectory(directory.c_str());
    {
        ZeqTuloUserParams params;
        params.Save();
        const std::string path = directory + "/" + ZeqTuloUserParams::GetRegistryPath().Buffer();
        zeqbench::WriteFile(path, std::string(static_cast<std::size_t>(state.range(0)) << 20, '\n') +
                                      zeqbench::ReadFile(path));
        if (zeqbench::FileSize(path) < (state.range(0) << 20)) state.SkipWithError("no settings file to read");
        bool on = false;
        for (auto _ : state) {
            params.Load();
            params.SetBoolParam(0, on = !on);
            params.Save();
            if (!params.GetSaveError().IsEmpty()) state.SkipWithError(params.GetSaveError().Buffer());
        }
    }
    zeqsdk_400::KLib_SetConfigDirectory("");
    zeqbench::RemoveFolder(directory);
}
BENCHMARK(BM_UserParamsLoadSaveBlankLines)->Arg(2)->Arg(15)->Unit(benchmark::kMillisecond);

// The smooth-binding export's search: a bridge node per host transform of a 10^5-node tree
// (10 children each), then the nodes of 200 influences found from the root.
void BM_GetZeqNodeFromDagPath(benchmark::State& state) {
    standin::reset();
    ZeqTuloSdkManager manager(ZeqTuloSdkManager::eExport);
    const int count = static_cast<int>(state.range(0));
    std::vector<ZeqTuloNode*> nodes;
    std::vector<TObject> hosts;
    nodes.reserve(static_cast<std::size_t>(count));
    ZeqTuloNode* root = manager.CreateZeqTuloNode("root", nullptr);
    for (int i = 0; i < count; ++i) {
        const int parent = i == 0 ? -1 : (i - 1) / 10;
        const std::string name = "n" + std::to_string(i);
        hosts.push_back(standin::createNode("transform", name, parent < 0 ? TObject() : hosts[static_cast<std::size_t>(parent)]));
        TDagPath path = TDagPath::getAPathTo(hosts.back());
        nodes.push_back(manager.CreateZeqTuloNode(name.c_str(), &path));
        (parent < 0 ? root : nodes[static_cast<std::size_t>(parent)])->AddChild(nodes.back());
    }
    std::vector<TDagPath> influences;
    for (int k = 0; k < 200; ++k) influences.push_back(*nodes[static_cast<std::size_t>((k * 7919) % count)]->GetDagPath());
    for (auto _ : state) {
        if (state.range(1)) {  // through an index built for the lookups
            ZeqTuloNodePathIndex index(root);
            for (const TDagPath& path : influences)
                if (!index.Find(&path)) state.SkipWithError("influence not found");
        } else {
            for (const TDagPath& path : influences)
                if (!GetZeqNodeFromDagPath(root, &path)) state.SkipWithError("influence not found");
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_GetZeqNodeFromDagPath)->ArgsProduct({{1000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The import's correction composed into a top node whose nine curves hold n keys each, 1/30 s
// apart (user keys with slopes, every third automatic): kind 0 a scale of 2, 1 the turn into a Z-up
// host times 2 with the rotation keyed about X alone, 2 the same keyed about all three axes. Only the
// composition is timed.
void BM_ComposeIntoLocal(benchmark::State& state) {
    using namespace zeqsdk_400;
    const int keys = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
    KZeqXMatrix above;
    for (int i = 0; i < 3; ++i) above.mData[i][i] = 2;
    if (kind > 0) {
        above.mData[1][1] = above.mData[2][2] = 0;
        above.mData[1][2] = 2, above.mData[2][1] = -2;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<ZeqTuloSdkManager>(ZeqTuloSdkManager::eImport);
        ZeqTuloNode* node = manager->CreateZeqTuloNode("top", nullptr);
        KZeqTakeNode* take = node->CreateTakeNode("Take 001");
        node->SetCurrentTakeNode("Take 001");
        KFCurve* curves[9] = {take->GetTranslationX(),   take->GetTranslationY(),   take->GetTranslationZ(),
                              take->GetEulerRotationX(), take->GetEulerRotationY(), take->GetEulerRotationZ(),
                              take->GetScaleX(),         take->GetScaleY(),         take->GetScaleZ()};
        for (int c = 0; c < 9; ++c) {
            if (c > 3 && c < 6 && kind == 1) continue;
            KFCurve& curve = *curves[c];
            curve.KeyModifyBegin();
            for (int k = 0; k < keys; ++k) {
                KTime t;
                t.SetSecondDouble(k / 30.0);
                KFCurveKey key;
                key.Set(t, static_cast<float>((k % 7) * 0.5 - (k % 3) + (c > 5 ? 4 : 0)), KFCURVE_INTERPOLATION_CUBIC,
                        k % 3 ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_AUTO, 0.5f, -0.25f, KFCURVE_WEIGHTED_NONE,
                        1 / 3.0f, 1 / 3.0f, 0, 0);
                curve.KeyAdd(t, key);
            }
            curve.KeyModifyEnd();
        }
        state.ResumeTiming();
        ComposeIntoLocal(*node, above);
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_ComposeIntoLocal)->ArgsProduct({{1000, 100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
