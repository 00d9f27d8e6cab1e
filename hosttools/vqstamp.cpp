// Stamps a linked installer: pads the file to a multiple of 8 bytes (so that a
// later Authenticode signature follows it without padding of its own), finds
// the one integrity stamp record and writes the covered length and digest into
// it, then sets the PE checksum of the finished file. Run on the build machine
// after linking.
//   vqstamp INSTALLER.exe
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/PackageDigest.h"

namespace {

// The PE checksum as the image loader computes it: the file's 16-bit words
// summed with end-around carry, the checksum field itself counted as zero,
// plus the file's length. The linker's value no longer holds once the stamp
// and the padding are written; with the right one, removing a later signature
// (osslsigncode remove-signature) gives back the stamped file byte for byte.
uint32_t PeChecksum(const std::vector<uint8_t>& file, size_t field) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < file.size(); i += 2) {
        if (i >= field && i < field + 4) continue;
        sum += file[i] | (file[i + 1] << 8);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + static_cast<uint32_t>(file.size());
}

}  // namespace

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
    // Left out of the digest, like everything signing may change.
    uint32_t peHeader = 0;
    std::memcpy(&peHeader, &file[0x3C], sizeof(peHeader));
    const size_t checksumField = peHeader + 24 + 64;
    const uint32_t checksum = PeChecksum(file, checksumField);
    std::memcpy(&file[checksumField], &checksum, sizeof(checksum));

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
