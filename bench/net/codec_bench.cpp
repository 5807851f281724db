// Wire codec benchmarks. Each benchmark times batches of the codec operation and of its baseline
// alternately in the same loop and reports the codec time per operation plus the ratio
// `x_baseline` (codec time / baseline time), which stays meaningful on a noisy machine:
//   encode+encipher and decipher+decode of 16, 200 and 8000-byte payloads vs memcpy of the bytes;
//   CompressBytes / DecompressBytes of 1 KB and 8 KB vs zlib's own compress2 / uncompress;
//   the cipher alone (EncryptBuffer then CrevasseBuffer of one packet) vs memcpy of its bytes,
//   with the CPU's default loops and with the portable ones forced.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "net/CipherConfig.h"
#include "net/Compress.h"
#include "net/PacketCodec.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
constexpr int kBatch = 64;

std::shared_ptr<const net::CipherConfig> Config() {
    static auto c = std::make_shared<const net::CipherConfig>(net::LoadCipherConfigFile(QB_DEV_CIPHER));
    return c;
}

// Text-like bytes: compressible, but not trivially.
Bytes Payload(std::size_t n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    static const char* words[] = {"player", "score", "table", "chip", "round", "bet", "win", "seat"};
    Bytes b;
    while (b.size() < n) {
        const char* w = words[rng() % 8];
        b.insert(b.end(), w, w + std::strlen(w));
        b.push_back(static_cast<std::uint8_t>(rng() % 10 + '0'));
    }
    b.resize(n);
    return b;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The baseline: kBatch copies of the same bytes, each kept from being optimised away.
void CopyBatch(Bytes& dst, const std::uint8_t* src, std::size_t n) {
    for (int i = 0; i < kBatch; ++i) {
        std::memcpy(dst.data(), src, n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

void Report(benchmark::State& state, double codec, double base) {
    state.counters["x_baseline"] = base > 0 ? codec / base : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBatch * state.range(0));
}

void BM_EncodeEncipher(benchmark::State& state) {
    const Bytes payload = Payload(static_cast<std::size_t>(state.range(0)));
    Bytes dst(payload.size() + 16);
    net::Encrypt tx(Config());
    tx.AcceptPeerKey(0x1234);  // steady state: no first-packet key
    double codec = 0, base = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(net::EncodePacket(tx, 1, 2, payload));
        const auto t1 = Clock::now();
        CopyBatch(dst, payload.data(), payload.size());
        const auto t2 = Clock::now();
        codec += Seconds(t1 - t0);
        base += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    Report(state, codec, base);
}

void BM_DecipherDecode(benchmark::State& state) {
    const Bytes payload = Payload(static_cast<std::size_t>(state.range(0)));
    // One batch of packets as a peer would send them; each timed batch decodes them in order
    // with a fresh receive state keyed like the sender.
    net::Encrypt tx(Config());
    tx.AcceptPeerKey(0x1234);
    std::vector<Bytes> packets;
    for (int i = 0; i < kBatch; ++i) packets.push_back(net::EncodePacket(tx, 1, 2, payload));
    Bytes dst(packets[0].size());
    double codec = 0, base = 0;
    for (auto _ : state) {
        net::Encrypt rx(Config());
        rx.AcceptPeerKey(0x1234);
        const auto t0 = Clock::now();
        for (const auto& p : packets) benchmark::DoNotOptimize(net::DecodePacket(rx, p));
        const auto t1 = Clock::now();
        for (const auto& p : packets) {
            std::memcpy(dst.data(), p.data(), p.size());
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        codec += Seconds(t1 - t0);
        base += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    Report(state, codec, base);
}

// The cipher alone: one steady-state packet enciphered and deciphered in place, against a
// memcpy of the same bytes; with the loops this CPU runs by default, or with the given ones.
void CipherRoundTrip(benchmark::State& state, const net::CipherLoopSet* loops) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Bytes payload = Payload(n);
    Bytes packet(n + 16, 0);
    Bytes dst(n + 16);
    net::Encrypt tx(Config());
    net::Encrypt rx(Config());
    if (loops) {
        tx.UseLoops(*loops);
        rx.UseLoops(*loops);
    }
    tx.AcceptPeerKey(0x1234);
    rx.AcceptPeerKey(0x1234);
    double codec = 0, base = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(packet.data() + 12, payload.data(), n - 12);
            const auto len = tx.EncryptBuffer(packet, static_cast<std::uint16_t>(n));
            rx.CrevasseBuffer(packet, len);
            benchmark::DoNotOptimize(packet.data());
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        CopyBatch(dst, payload.data(), n);
        const auto t2 = Clock::now();
        codec += Seconds(t1 - t0);
        base += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    Report(state, codec, base);
}

void BM_CipherRoundTrip(benchmark::State& state) { CipherRoundTrip(state, nullptr); }
// The portable loops forced: what phones and CPUs without AVX-512 VBMI run.
void BM_CipherRoundTripPortable(benchmark::State& state) { CipherRoundTrip(state, &net::PortableCipherLoops()); }

void BM_CompressBytes(benchmark::State& state) {
    const Bytes payload = Payload(static_cast<std::size_t>(state.range(0)));
    Bytes out(compressBound(static_cast<uLong>(payload.size())));
    double codec = 0, base = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(net::Compress::CompressBytes(payload));
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            uLongf len = static_cast<uLongf>(out.size());
            compress2(out.data(), &len, payload.data(), static_cast<uLong>(payload.size()), Z_DEFAULT_COMPRESSION);
            benchmark::DoNotOptimize(out.data());
        }
        const auto t2 = Clock::now();
        codec += Seconds(t1 - t0);
        base += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    Report(state, codec, base);
}

void BM_DecompressBytes(benchmark::State& state) {
    const Bytes payload = Payload(static_cast<std::size_t>(state.range(0)));
    const Bytes packed = net::Compress::CompressBytes(payload);
    Bytes out(payload.size());
    double codec = 0, base = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(net::Compress::DecompressBytes(packed));
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            uLongf len = static_cast<uLongf>(out.size());
            uncompress(out.data(), &len, packed.data(), static_cast<uLong>(packed.size()));
            benchmark::DoNotOptimize(out.data());
        }
        const auto t2 = Clock::now();
        codec += Seconds(t1 - t0);
        base += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    Report(state, codec, base);
}

}  // namespace

BENCHMARK(BM_EncodeEncipher)->Arg(16)->Arg(200)->Arg(8000)->UseManualTime();
BENCHMARK(BM_DecipherDecode)->Arg(16)->Arg(200)->Arg(8000)->UseManualTime();
BENCHMARK(BM_CipherRoundTrip)->Arg(200)->Arg(8000)->UseManualTime();
BENCHMARK(BM_CipherRoundTripPortable)->Arg(200)->Arg(8000)->UseManualTime();
BENCHMARK(BM_CompressBytes)->Arg(1024)->Arg(8192)->UseManualTime();
BENCHMARK(BM_DecompressBytes)->Arg(1024)->Arg(8192)->UseManualTime();

BENCHMARK_MAIN();
