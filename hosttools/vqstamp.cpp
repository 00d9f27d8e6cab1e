// Stamps a linked installer: pads the file to a multiple of 8 bytes (so that a
// later Authenticode signature follows it without padding of its own), finds
// the one integrity stamp record and writes the covered length and digest into
// it. Run on the build machine after linking.
//   vqstamp INSTALLER.exe
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/PackageDigest.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vqstamp INSTALLER.exe\n");
        return 2;
    }
    std::vector<uint8_t> file;
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vqstamp: cannot open %s\n", argv[1]);
            return 1;
        }
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    while (file.size() % 8 != 0) file.push_back(0);

    size_t stampOffset = 0;
    int found = 0;
    for (size_t i = 0; i + sizeof(vq::IntegrityStampRecord) <= file.size(); ++i) {
        if (file[i] == 'V' && std::memcmp(&file[i], vq::kIntegrityStampMagic, sizeof(vq::kIntegrityStampMagic)) == 0) {
            stampOffset = i;
            ++found;
        }
    }
    if (found != 1) {
        std::fprintf(stderr, "vqstamp: %s holds %d stamp records, expected exactly one\n", argv[1], found);
        return 1;
    }

    uint64_t coveredEnd = 0;
    std::vector<vq::ByteRange> excluded;
    if (!vq::CoveredLayout(file.data(), file.size(), file.size(), stampOffset, coveredEnd, excluded)) {
        std::fprintf(stderr, "vqstamp: %s is not an unsigned PE file\n", argv[1]);
        return 1;
    }
    if (coveredEnd != file.size()) {
        std::fprintf(stderr, "vqstamp: %s is already signed; stamp before signing\n", argv[1]);
        return 1;
    }
    vq::PackageDigest digest;
    vq::DigestCovered(digest, file.data(), file.size(), 0, coveredEnd, excluded);
    const uint32_t value[2] = {static_cast<uint32_t>(coveredEnd), digest.Finish()};
    std::memcpy(&file[stampOffset + vq::kStampValueOffset], value, sizeof(value));

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "vqstamp: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("vqstamp: %s: %llu bytes covered, digest %08x\n", argv[1],
                static_cast<unsigned long long>(coveredEnd), value[1]);
    return 0;
}
