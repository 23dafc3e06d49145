// Feeds a fuzz harness every file below the folders (or the files) named on the command
// line, so that the kept corpus and every input that once failed are checked by each
// normal test run without libFuzzer. A harness reports a fault by aborting.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool isInput(const std::filesystem::path &path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name.front() != '.' && name != "README";
}

std::vector<std::filesystem::path> inputsUnder(const std::filesystem::path &where)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_regular_file(where)) {
        inputs.push_back(where);
        return inputs;
    }
    for (const auto &entry : std::filesystem::recursive_directory_iterator(where))
        if (entry.is_regular_file() && isInput(entry.path()))
            inputs.push_back(entry.path());
    return inputs;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::filesystem::exists(argv[i])) {
            std::fprintf(stderr, "replay: %s does not exist\n", argv[i]);
            return 1;
        }
        for (const auto &path : inputsUnder(argv[i])) {
            std::ifstream file(path, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
            std::fprintf(stderr, "replay: %s\n", path.c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
