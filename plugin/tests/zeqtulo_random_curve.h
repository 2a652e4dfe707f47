// Random host curves for the tests that play the module's curves against the host's own evaluation,
// shared so that the export's checks and the round trips through the import draw the same curves.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "standin.h"
#include "tfnanimcurve.h"

// A random host curve on the plug at perSecond frames a second: 2 to 7 keys, on frames or off them,
// heldThirds thirds of them (one unless said) holding the value before; each side of any tangent kind
// (slow and fast among them), a fixed one with a slope and (weighted) a length of its own, shorter
// than its segment.
inline TFnAnimCurve ZeqTuloRandomCurve(std::mt19937& random, bool weighted, int perSecond, const TPlug& plug,
                                       int heldThirds = 1) {
    struct Key {
        double mSeconds, mValue;
        int mIn, mOut;
    };
    const int kFixed = TFnAnimCurve::kTangentFixed;
    std::uniform_int_distribution<int> count(2, 7), kind(0, 8), coin(0, 2);
    std::uniform_real_distribution<double> value(-10, 10), gap(0.02, 0.7), part(0.05, 0.9);
    std::vector<Key> keys;
    double t = std::floor(value(random)) / perSecond;
    for (int n = count(random), k = 0; k < n; ++k) {
        const double v = !keys.empty() && coin(random) < heldThirds ? keys.back().mValue : value(random);
        keys.push_back({t, v, kind(random), kind(random)});
        t += coin(random) == 0 ? std::ceil(gap(random) * perSecond) / perSecond : gap(random);
    }
    TFnAnimCurve host;
    host.create(plug);
    for (const Key& k : keys) host.addKey(TTime(k.mSeconds, TTime::kSeconds), k.mValue, k.mIn, k.mOut);
    host.setIsWeighted(weighted);
    for (unsigned k = 0; k < keys.size(); ++k) {
        host.setTangentsLocked(k, coin(random) != 0);
        for (const bool in : {true, false}) {
            if ((in ? keys[k].mIn : keys[k].mOut) != kFixed) continue;
            const bool segment = in ? k > 0 : k + 1 < keys.size();
            const double span = segment ? std::fabs(keys[in ? k - 1 : k + 1].mSeconds - keys[k].mSeconds) : 1.0;
            standin::setKeyTangent(host.object(), k, in, 3 * value(random), part(random) * span);
        }
    }
    return host;
}
