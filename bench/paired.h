// Paired timing of our code against a peer library in one benchmark: every iteration
// runs a batch of our calls and a batch of the peer's, in alternating order, so that a
// change of machine load (the machine is shared) hits both sides alike. The counters
// give each side's time per call (ours_ns, peer_ns) and the ratio ours / peer; with
// --benchmark_repetitions the aggregates give the median of the per-repetition ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

struct PairedTimes {
    double ours = 0, peer = 0;  // ns
};

inline void paired_report(benchmark::State& st, const PairedTimes& t, int batch) {
    const double calls = static_cast<double>(st.iterations()) * batch;
    st.counters["ours_ns"] = t.ours / calls;
    st.counters["peer_ns"] = t.peer / calls;
    st.counters["ratio"] = t.peer > 0 ? t.ours / t.peer : 0;
}

// ours() and peer() each make one call; batch calls of each per iteration.
template <class Ours, class Peer>
void paired(benchmark::State& st, int batch, Ours&& ours, Peer&& peer) {
    using clock = std::chrono::steady_clock;
    PairedTimes t;
    const auto run = [batch](auto& fn, double& total) {
        const auto t0 = clock::now();
        for (int i = 0; i < batch; ++i) fn();
        total += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
    };
    bool ours_first = true;
    for (auto _ : st) {
        if (ours_first) {
            run(ours, t.ours);
            run(peer, t.peer);
        } else {
            run(peer, t.peer);
            run(ours, t.ours);
        }
        ours_first = !ours_first;
    }
    paired_report(st, t, batch);
}

// The same with untimed preparations before every call of each side (emptying caches):
// each call is timed on its own, on both sides alike.
template <class OursPrep, class Ours, class PeerPrep, class Peer>
void paired_prepared(benchmark::State& st, int batch, OursPrep&& ours_prep, Ours&& ours,
                     PeerPrep&& peer_prep, Peer&& peer) {
    using clock = std::chrono::steady_clock;
    PairedTimes t;
    const auto run = [batch](auto& prep, auto& fn, double& total) {
        for (int i = 0; i < batch; ++i) {
            prep();
            const auto t0 = clock::now();
            fn();
            total += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
        }
    };
    bool ours_first = true;
    for (auto _ : st) {
        if (ours_first) {
            run(ours_prep, ours, t.ours);
            run(peer_prep, peer, t.peer);
        } else {
            run(peer_prep, peer, t.peer);
            run(ours_prep, ours, t.ours);
        }
        ours_first = !ours_first;
    }
    paired_report(st, t, batch);
}

}  // namespace bench
