// Writes one stand-in data package: a header whose 16-bit little-endian version
// field sits at byte offset 6, then pseudo-random bytes that do not compress.
//   vqpakgen OUTPUT SIZE_BYTES VERSION SEED
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vqpakgen OUTPUT SIZE_BYTES VERSION SEED\n");
        return 2;
    }
    const unsigned long long size = std::strtoull(argv[2], nullptr, 10);
    const unsigned long version = std::strtoul(argv[3], nullptr, 10);
    uint64_t state = std::strtoull(argv[4], nullptr, 10) * 0x9E3779B97F4A7C15ull + 1;
    if (size < 8 || version > 0xFFFF) {
        std::fprintf(stderr, "vqpakgen: size must be at least 8 and version at most 65535\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> block(1 << 20);
    unsigned long long written = 0;
    bool first = true;
    while (written < size) {
        for (size_t i = 0; i < block.size(); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            for (int k = 0; k < 8; ++k) block[i + k] = static_cast<unsigned char>(state >> (8 * k));
        }
        if (first) {
            const unsigned char header[6] = {'V', 'Q', 'P', 'A', 'K', 1};
            for (int i = 0; i < 6; ++i) block[i] = header[i];
            block[6] = static_cast<unsigned char>(version & 0xFF);
            block[7] = static_cast<unsigned char>(version >> 8);
            first = false;
        }
        const unsigned long long chunk = size - written < block.size() ? size - written : block.size();
        if (std::fwrite(block.data(), 1, chunk, out) != chunk) {
            std::perror(argv[1]);
            std::fclose(out);
            return 1;
        }
        written += chunk;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
