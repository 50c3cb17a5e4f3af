// Replays fuzz inputs without a fuzzing engine (GCC builds): every file named on the
// command line, or found in a named folder, is run through the target as it is and with
// a fixed series of byte mutations, so that the seeds' damaged neighbours are covered too.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Replay(const std::filesystem::path& file, int mutations) {
  std::ifstream in(file, std::ios::binary);
  std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Run(seed);
  std::mt19937 rng(static_cast<uint32_t>(seed.size()));
  for (int i = 0; i < mutations && !seed.empty(); ++i) {
    std::string m = seed;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % m.size();
      switch (rng() % 4) {
        case 0: m[at] = static_cast<char>(m[at] ^ (1u << (rng() % 8))); break;
        case 1: m[at] = static_cast<char>(rng()); break;
        case 2: m.resize(at); break;
        default: m[at] = static_cast<char>(rng() % 2 ? 0 : 0xFF); break;
      }
      if (m.empty()) break;
    }
    Run(m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int mutations = 300;
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--mutations=", 0) == 0) {
      mutations = std::stoi(arg.substr(12));
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& e : std::filesystem::directory_iterator(arg))
        if (e.is_regular_file()) inputs.push_back(e.path());
    } else {
      inputs.emplace_back(arg);
    }
  }
  for (const auto& f : inputs) Replay(f, mutations);
  std::printf("replayed %zu inputs, %d mutations each\n", inputs.size(), mutations);
  return 0;
}
