// Stand-in for libFuzzer where the compiler has none (g++): replays the seed
// corpus, then feeds mutated seeds (bit flips, cut and grown files, patched
// counts and offsets) for a bounded time. Built with ASan and UBSan, so a read
// outside an input aborts the run.
//
//   region_file_replay [-max_total_time=N] [-seed=S] DIR...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::vector<uint8_t>& input)
{
    // Exactly sized heap copy: the sanitizer sees the end of the input.
    std::vector<uint8_t> copy(input);
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

std::vector<uint8_t> mutate(const std::vector<uint8_t>& seed, std::mt19937& rng)
{
    std::vector<uint8_t> b = seed;
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 6) {
        case 0:  // flip a bit
            if (!b.empty())
                b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:  // cut
            if (!b.empty())
                b.resize(rng() % b.size());
            break;
        case 2:  // grow with noise
            for (int i = int(rng() % 16); i > 0; --i)
                b.push_back(uint8_t(rng()));
            break;
        case 3:  // an extreme 16-bit count or 32-bit offset somewhere
            if (b.size() >= 4) {
                const size_t at = rng() % (b.size() - 3);
                const uint32_t v = (rng() % 2) ? 0xFFFFFFFFu : uint32_t(rng());
                std::memcpy(&b[at], &v, (rng() % 2) ? 2 : 4);
            }
            break;
        case 4:  // random byte
            if (!b.empty())
                b[rng() % b.size()] = uint8_t(rng());
            break;
        default:  // splice a run of the input over another place
            if (b.size() > 8) {
                const size_t from = rng() % b.size(), to = rng() % b.size();
                const size_t n = std::min(b.size() - std::max(from, to), size_t(1 + rng() % 8));
                std::memmove(&b[to], &b[from], n);
            }
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    unsigned seed = 1;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-max_total_time=", 0) == 0) {
            seconds = std::stod(arg.substr(16));
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = unsigned(std::stoul(arg.substr(6)));
        } else if (arg[0] != '-' && std::filesystem::is_directory(arg)) {
            for (const auto& e : std::filesystem::directory_iterator(arg)) {
                std::ifstream f(e.path(), std::ios::binary);
                corpus.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
            }
        }
    }
    corpus.push_back({});
    for (const auto& input : corpus)
        run(input);
    std::mt19937 rng(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    unsigned long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 256; ++i, ++runs)
            run(mutate(corpus[rng() % corpus.size()], rng));
    }
    std::printf("region_file_replay: %zu seeds, %lu mutated inputs, no fault\n", corpus.size(), runs);
    return 0;
}
