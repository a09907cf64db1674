#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "photometry/file.h"

namespace {

using namespace oreth::photometry;

void append(std::string& out, const char* format, double v) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, format, v);
    out.append(buf, static_cast<std::size_t>(n));
}

/// Plausible intensities with many distinct digits.
double intensity(std::size_t i) { return 100.0 + static_cast<double>((i * 7919u) % 900000u) / 1000.0; }

/// A full-symmetry IES file of 361 gamma angles and as many C-planes as fill 16 MiB.
std::string big_ies() {
    const std::size_t nv = 361;
    const std::size_t nh = 5200;  // 0 to 360 degrees
    std::string t;
    t.reserve(17u << 20);  // one buffer: no freed growth steps left in the heap
    t += "IES:LM-63-2019\n[TEST] B\n[TESTLAB] B\n[ISSUEDATE] B\n[MANUFAC] B\nTILT=NONE\n";
    t += "1 1000 1 " + std::to_string(nv) + " " + std::to_string(nh) + " 1 2 0.5 0.5 0.1\n1 1 50\n";
    for (std::size_t i = 0; i + 1 < nv; ++i) append(t, i % 10 == 9 ? "%.1f\n" : "%.1f ", 0.5 * static_cast<double>(i));
    t += "180\n";
    for (std::size_t i = 0; i + 1 < nh; ++i)
        append(t, i % 10 == 9 ? "%.6f\n" : "%.6f ", 360.0 * static_cast<double>(i) / static_cast<double>(nh - 1));
    t += "360\n";
    for (std::size_t i = 0; i < nv * nh; ++i) {
        append(t, "%.4f ", intensity(i));
        if (i % 10 == 9) t.back() = '\n';
    }
    return t;
}

/// An Isym 0 EULUMDAT file with 3600 C-planes and as many gamma angles as fill 16 MiB.
std::string big_ldt() {
    const std::size_t mc = 3600;
    const std::size_t ng = 425;
    std::string t;
    t.reserve(17u << 20);
    t += "Oreth bench\n1\n0\n" + std::to_string(mc) + "\n0.1\n" + std::to_string(ng) + "\n0.5\n";
    t += "R\nBench\nB-1\nbench.ldt\n2026\n600\n300\n50\n580\n280\n0\n0\n0\n0\n100\n80\n1\n0\n";
    t += "1\n1\nLED\n1000\n3000\n80\n50\n0.4\n0.5\n0.6\n0.7\n0.75\n0.8\n0.85\n0.9\n0.92\n0.95\n";
    for (std::size_t i = 0; i < mc; ++i) append(t, "%.1f\n", 0.1 * static_cast<double>(i));
    for (std::size_t i = 0; i + 1 < ng; ++i)
        append(t, "%.6f\n", 180.0 * static_cast<double>(i) / static_cast<double>(ng - 1));
    t += "180\n";
    for (std::size_t i = 0; i < mc * ng; ++i) {
        append(t, "%.6f ", intensity(i));
        if (i % 10 == 9) t.back() = '\n';
    }
    return t;
}

std::uint64_t status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string k;
    while (in >> k) {
        if (k == key) {
            std::uint64_t kb = 0;
            in >> kb;
            return kb;
        }
        std::getline(in, k);
    }
    return 0;
}

/// Peak resident memory a parse adds over what the process held before it (the text included),
/// in bytes. Measured in a child process with the peak reset through clear_refs, and with large
/// blocks always mapped afresh, so that memory freed by earlier runs cannot hide the peak.
double extra_peak_bytes(FileFormat format, const std::string& text) {
    int fds[2];
    if (pipe(fds) != 0) return -1.0;
    const pid_t pid = fork();
    if (pid == 0) {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const std::uint64_t before = status_kb("VmRSS:");
        {
            auto r = oreth::photometry::file::parse_file(format, text);
            benchmark::DoNotOptimize(r);
        }
        const double extra = static_cast<double>(status_kb("VmHWM:") - before) * 1024.0;
        const ssize_t n = write(fds[1], &extra, sizeof extra);
        _exit(n == sizeof extra ? 0 : 1);
    }
    double extra = -1.0;
    if (read(fds[0], &extra, sizeof extra) != sizeof extra) extra = -1.0;
    close(fds[0]);
    close(fds[1]);
    waitpid(pid, nullptr, 0);
    return extra;
}

struct Input {
    FileFormat format;
    std::string text;
    double extra_peak = 0.0;
};

Input& ies_input() {
    static Input in{FileFormat::Ies, big_ies()};
    return in;
}

Input& ldt_input() {
    static Input in{FileFormat::Ldt, big_ldt()};
    return in;
}

void run(benchmark::State& state, const Input& in) {
    auto check = oreth::photometry::file::parse_file(in.format, in.text);
    if (!check.ok()) {
        state.SkipWithError(check.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        auto r = oreth::photometry::file::parse_file(in.format, in.text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.text.size()));
    state.counters["text_MiB"] = static_cast<double>(in.text.size()) / (1 << 20);
    state.counters["extra_peak_per_text"] = in.extra_peak / static_cast<double>(in.text.size());
}

void BM_ParseIes16MiB(benchmark::State& state) { run(state, ies_input()); }
BENCHMARK(BM_ParseIes16MiB)->Unit(benchmark::kMillisecond);

void BM_ParseLdt16MiB(benchmark::State& state) { run(state, ldt_input()); }
BENCHMARK(BM_ParseLdt16MiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Peaks first, while no parse has left freed blocks in the heap.
    for (Input* in : {&ies_input(), &ldt_input()}) in->extra_peak = extra_peak_bytes(in->format, in->text);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
