// Stamps a linked installer: moves the resource section's raw data to a page
// boundary in the file, pads the file to a multiple of 8 bytes (so that a
// later Authenticode signature follows it without padding of its own), finds
// the one integrity stamp record and writes the covered length and digest into
// it, then sets the PE checksum of the finished file. Before that it enters
// the image's load-configuration structure in the PE data directory, where the
// linker leaves that entry empty (binutils 2.40 does not fill it from
// _load_config_used). Run on the build machine after linking.
//   vqstamp INSTALLER.exe
// A program that carries no integrity stamp (the uninstaller) gets only the
// load-configuration entry and the checksum:
//   vqstamp --load-config PROGRAM.exe
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/PackageDigest.h"
#include "support/SafeLoading.h"

namespace {

uint32_t Read32(const std::vector<uint8_t>& file, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, &file[at], 4);
    return value;
}

void Write32(std::vector<uint8_t>& file, size_t at, uint32_t value) { std::memcpy(&file[at], &value, 4); }

// Where a 32-bit image's headers lie in the file.
struct ImageHeaders {
    size_t nt = 0;            // the PE signature
    size_t optional = 0;      // the optional header
    size_t sectionTable = 0;
    unsigned sections = 0;
};

enum class HeadersFound { Yes, NoPeHeader, Not32Bit, SectionTableOutside };

HeadersFound FindImageHeaders(const std::vector<uint8_t>& file, ImageHeaders& headers) {
    if (file.size() < 0x40) return HeadersFound::NoPeHeader;
    headers.nt = Read32(file, 0x3C);
    if (headers.nt + 24 + 96 + 16 * 8 > file.size() || Read32(file, headers.nt) != 0x00004550) {
        return HeadersFound::NoPeHeader;
    }
    headers.optional = headers.nt + 24;
    if (file[headers.optional] != 0x0B || file[headers.optional + 1] != 0x01) return HeadersFound::Not32Bit;
    headers.sections = file[headers.nt + 6] | (file[headers.nt + 7] << 8);
    headers.sectionTable = headers.optional + (file[headers.nt + 20] | (file[headers.nt + 21] << 8));
    if (headers.sectionTable + 40 * headers.sections > file.size()) return HeadersFound::SectionTableOutside;
    return HeadersFound::Yes;
}

// Finds the load-configuration structure through its locator record (its
// address at the preferred base) and enters it as data directory 10. A file
// without a locator is left as it is unless the locator is `required`. False,
// with the reason printed, when the record or the structure is not where a
// 32-bit image can hold it.
bool EnterLoadConfig(std::vector<uint8_t>& file, const char* name, bool required) {
    ImageHeaders headers;
    const HeadersFound found32 = FindImageHeaders(file, headers);
    if (found32 == HeadersFound::Not32Bit) std::fprintf(stderr, "vqstamp: %s is no 32-bit image\n", name);
    if (found32 != HeadersFound::Yes) return false;
    const size_t optional = headers.optional, sectionTable = headers.sectionTable;
    const unsigned sections = headers.sections;
    if (Read32(file, optional + 92) <= 10) return false;
    // The resources may carry other programs (the installer carries the
    // uninstaller) with locators of their own: those are not this image's.
    size_t resourcesStart = 0, resourcesEnd = 0;
    for (unsigned s = 0; s < sections; ++s) {
        const size_t header = sectionTable + 40 * s;
        if (std::memcmp(&file[header], ".rsrc\0", 6) == 0) {
            resourcesStart = Read32(file, header + 20);
            resourcesEnd = resourcesStart + Read32(file, header + 16);
        }
    }
    const size_t magicSize = sizeof(vq::kLoadConfigLocatorMagic);
    size_t locator = 0;
    int found = 0;
    for (size_t i = 0; i + magicSize + 4 <= file.size(); ++i) {
        if (i >= resourcesStart && i < resourcesEnd) continue;
        if (file[i] == 'V' && std::memcmp(&file[i], vq::kLoadConfigLocatorMagic, magicSize) == 0) {
            locator = i;
            ++found;
        }
    }
    if (found == 0 && required) std::fprintf(stderr, "vqstamp: %s holds no load-configuration locator\n", name);
    if (found == 0) return !required;
    if (found != 1) {
        std::fprintf(stderr, "vqstamp: %s holds %d load-configuration locators\n", name, found);
        return false;
    }
    const uint32_t rva = Read32(file, locator + magicSize) - Read32(file, optional + 28);
    size_t config = 0;
    for (unsigned s = 0; s < sections; ++s) {
        const size_t header = sectionTable + 40 * s;
        const uint32_t start = Read32(file, header + 12), rawSize = Read32(file, header + 16);
        if (rva >= start && rva + vq::kLoadConfigSize <= start + rawSize) {
            config = Read32(file, header + 20) + (rva - start);
        }
    }
    if (config == 0 || config + vq::kLoadConfigSize > file.size() || Read32(file, config) != vq::kLoadConfigSize) {
        std::fprintf(stderr, "vqstamp: %s: the load-configuration structure is not in the file\n", name);
        return false;
    }
    const size_t entry = optional + 96 + 10 * 8;
    if (Read32(file, entry) != 0 && Read32(file, entry) != rva) {
        std::fprintf(stderr, "vqstamp: %s names another load-configuration structure\n", name);
        return false;
    }
    Write32(file, entry, rva);
    Write32(file, entry + 4, vq::kLoadConfigSize);
    return true;
}

constexpr size_t kPage = 4096;

// Moves the resource section's raw data to a page boundary in the file: the
// image is linked with a file alignment of 512, and Wine maps a section
// straight from the file only when its raw data starts on a page, reading it
// into private memory otherwise; the resources hold the payload. Zeros are
// inserted before the section and the raw-data pointers of it and of the
// sections behind it move by as many bytes. The headers, each section's bytes
// and every address stay as linked. False, with the reason printed, for a file
// whose layout this cannot shift soundly: anything else that names a file
// offset (a symbol table, debug data, a certificate table), a file alignment
// that does not divide a page, sections out of file order.
bool PlaceResourcesOnPage(std::vector<uint8_t>& file, const char* name) {
    const auto refuse = [name](const char* why) {
        std::fprintf(stderr, "vqstamp: %s: cannot place the resources on a page: %s\n", name, why);
        return false;
    };
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return refuse("no MZ header");
    ImageHeaders headers;
    switch (FindImageHeaders(file, headers)) {
        case HeadersFound::Yes:
            break;
        case HeadersFound::NoPeHeader:
            return refuse("no PE header");
        case HeadersFound::Not32Bit:
            return refuse("no 32-bit image");
        case HeadersFound::SectionTableOutside:
            return refuse("the section table lies beyond the file");
    }
    const size_t nt = headers.nt, optional = headers.optional, sectionTable = headers.sectionTable;
    const unsigned sections = headers.sections;
    const uint32_t fileAlignment = Read32(file, optional + 36);
    if (fileAlignment < 512 || kPage % fileAlignment != 0) return refuse("the file alignment does not divide a page");
    if (Read32(file, nt + 12) != 0 || Read32(file, nt + 16) != 0) return refuse("the file holds a symbol table");
    const unsigned directories = Read32(file, optional + 92);
    for (unsigned entry : {4u, 6u}) {  // the certificate table, the debug directory
        if (entry < directories && (Read32(file, optional + 96 + 8 * entry) != 0 ||
                                    Read32(file, optional + 96 + 8 * entry + 4) != 0)) {
            return refuse(entry == 4 ? "the file is signed" : "the file holds debug data");
        }
    }
    size_t resources = 0;
    int found = 0;
    for (unsigned s = 0; s < sections; ++s) {
        if (std::memcmp(&file[sectionTable + 40 * s], ".rsrc\0", 6) == 0) {
            resources = sectionTable + 40 * s;
            ++found;
        }
    }
    if (found != 1) return refuse("the file holds no single resource section");
    const uint32_t start = Read32(file, resources + 20);
    if (start == 0 || start > file.size()) return refuse("the resource section has no raw data in the file");
    const size_t shift = (kPage - start % kPage) % kPage;
    // Every section with raw data lies either wholly before the resources or
    // at or behind them, so that the inserted zeros split no section.
    for (unsigned s = 0; s < sections; ++s) {
        const size_t header = sectionTable + 40 * s;
        const uint32_t raw = Read32(file, header + 20), size = Read32(file, header + 16);
        if (size == 0) continue;
        if (raw % fileAlignment != 0 || uint64_t(raw) + size > file.size()) return refuse("a section lies outside the file");
        if (raw < start && raw + size > start) return refuse("a section overlaps the resources");
        if (raw >= start) Write32(file, header + 20, static_cast<uint32_t>(raw + shift));
    }
    if (Read32(file, optional + 60) > start) return refuse("the headers reach into the resources");
    file.insert(file.begin() + start, shift, 0);
    return true;
}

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

void SetChecksum(std::vector<uint8_t>& file) {
    uint32_t peHeader = 0;
    std::memcpy(&peHeader, &file[0x3C], sizeof(peHeader));
    const size_t checksumField = peHeader + 24 + 64;
    const uint32_t checksum = PeChecksum(file, checksumField);
    std::memcpy(&file[checksumField], &checksum, sizeof(checksum));
}

bool WriteFile(const std::vector<uint8_t>& file, const char* name) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) std::fprintf(stderr, "vqstamp: cannot write %s\n", name);
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const bool loadConfigOnly = argc == 3 && std::strcmp(argv[1], "--load-config") == 0;
    if (argc != 2 && !loadConfigOnly) {
        std::fprintf(stderr, "usage: vqstamp INSTALLER.exe | vqstamp --load-config PROGRAM.exe\n");
        return 2;
    }
    if (loadConfigOnly) argv[1] = argv[2];
    std::vector<uint8_t> file;
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vqstamp: cannot open %s\n", argv[1]);
            return 1;
        }
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!loadConfigOnly && !PlaceResourcesOnPage(file, argv[1])) return 1;
    while (file.size() % 8 != 0) file.push_back(0);
    if (!EnterLoadConfig(file, argv[1], loadConfigOnly)) return 1;
    if (loadConfigOnly) {
        if (file.size() < 0x40) return 1;
        SetChecksum(file);
        if (!WriteFile(file, argv[1])) return 1;
        std::printf("vqstamp: %s: load configuration entered\n", argv[1]);
        return 0;
    }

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
    SetChecksum(file);
    if (!WriteFile(file, argv[1])) return 1;
    std::printf("vqstamp: %s: %llu bytes covered, digest %08x\n", argv[1],
                static_cast<unsigned long long>(coveredEnd), value[1]);
    return 0;
}
