#include "PackageDigest.h"

#include <cpuid.h>

#include <algorithm>
#include <cstring>

namespace vq {

namespace {

constexpr uint32_t kPoly = 0x82F63B78u;  // CRC-32C, reflected

struct Tables {
    uint32_t t[8][256];
    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (kPoly & (0u - (c & 1u)));
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
        }
    }
};
const Tables& Table() {
    static const Tables tables;
    return tables;
}

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t SoftwareUpdate(uint32_t crc, const uint8_t* p, size_t n) {
    const auto& t = Table().t;
    while (n >= 8) {
        const uint32_t lo = Load32(p) ^ crc;
        const uint32_t hi = Load32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

__attribute__((target("sse4.2"))) uint32_t HardwareUpdate(uint32_t crc, const uint8_t* p, size_t n) {
    while (n >= 4) {
        crc = __builtin_ia32_crc32si(crc, Load32(p));
        p += 4;
        n -= 4;
    }
    while (n--) crc = __builtin_ia32_crc32qi(crc, *p++);
    return crc;
}

// Three whole blocks side by side: three independent dependency chains.
__attribute__((target("sse4.2"))) void HardwareThreeBlocks(const uint8_t* p, size_t blockSize, uint32_t out[3]) {
    uint32_t a = 0xFFFFFFFFu, b = 0xFFFFFFFFu, c = 0xFFFFFFFFu;
    const uint8_t* pa = p;
    const uint8_t* pb = p + blockSize;
    const uint8_t* pc = p + 2 * blockSize;
    for (size_t i = 0; i < blockSize; i += 8) {
        a = __builtin_ia32_crc32si(a, Load32(pa + i));
        b = __builtin_ia32_crc32si(b, Load32(pb + i));
        c = __builtin_ia32_crc32si(c, Load32(pc + i));
        a = __builtin_ia32_crc32si(a, Load32(pa + i + 4));
        b = __builtin_ia32_crc32si(b, Load32(pb + i + 4));
        c = __builtin_ia32_crc32si(c, Load32(pc + i + 4));
    }
    out[0] = ~a;
    out[1] = ~b;
    out[2] = ~c;
}

bool DetectHardware() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (ecx & bit_SSE4_2) != 0;
}

bool gUseHardware = DetectHardware();

uint32_t CrcUpdate(uint32_t crc, const uint8_t* p, size_t n) {
    return gUseHardware ? HardwareUpdate(crc, p, n) : SoftwareUpdate(crc, p, n);
}

uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

uint32_t Crc32c(const uint8_t* data, size_t size) { return ~CrcUpdate(0xFFFFFFFFu, data, size); }

void PackageDigest::UseHardware(bool enabled) { gUseHardware = enabled && DetectHardware(); }
bool PackageDigest::HardwareAvailable() { return DetectHardware(); }

void PackageDigest::FoldBlock(uint32_t blockCrc) {
    uint8_t bytes[4] = {static_cast<uint8_t>(blockCrc), static_cast<uint8_t>(blockCrc >> 8),
                        static_cast<uint8_t>(blockCrc >> 16), static_cast<uint8_t>(blockCrc >> 24)};
    outer_ = CrcUpdate(outer_, bytes, 4);
}

void PackageDigest::Update(const uint8_t* data, size_t size) {
    total_ += size;
    while (size > 0) {
        if (blockFill_ == 0 && gUseHardware && size >= 3 * kBlockSize) {
            uint32_t crcs[3];
            HardwareThreeBlocks(data, kBlockSize, crcs);
            FoldBlock(crcs[0]);
            FoldBlock(crcs[1]);
            FoldBlock(crcs[2]);
            data += 3 * kBlockSize;
            size -= 3 * kBlockSize;
            continue;
        }
        const size_t take = std::min(size, kBlockSize - blockFill_);
        block_ = CrcUpdate(block_, data, take);
        blockFill_ += take;
        data += take;
        size -= take;
        if (blockFill_ == kBlockSize) {
            FoldBlock(~block_);
            block_ = 0xFFFFFFFFu;
            blockFill_ = 0;
        }
    }
}

void PackageDigest::Append(const PackageDigest& later) {
    // A CRC register runs linearly: the register after this digest's block
    // values and then later's equals later's register (started from all ones)
    // with this register's difference from all ones carried through as many
    // zero bytes as later folded.
    const uint64_t laterFolded = 4 * (later.total_ / kBlockSize);
    uint32_t carried = outer_ ^ 0xFFFFFFFFu;
    static const uint8_t zeros[64] = {};  // small: it lies in the file
    for (uint64_t left = laterFolded; left > 0;) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(left, sizeof(zeros)));
        carried = CrcUpdate(carried, zeros, take);
        left -= take;
    }
    outer_ = later.outer_ ^ carried;
    block_ = later.block_;
    blockFill_ = later.blockFill_;
    total_ += later.total_;
}

uint32_t PackageDigest::Finish() const {
    PackageDigest copy = *this;
    if (copy.blockFill_ > 0) copy.FoldBlock(~copy.block_);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(total_ >> (8 * i));
    copy.outer_ = CrcUpdate(copy.outer_, length, 8);
    return ~copy.outer_;
}

bool CoveredLayout(const uint8_t* head, size_t headSize, uint64_t fileSize, uint64_t stampOffset,
                   uint64_t& coveredEnd, std::vector<ByteRange>& excluded) {
    excluded.clear();
    if (headSize < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
    const uint32_t peOffset = ReadU32(head + 0x3C);
    if (peOffset > headSize || headSize - peOffset < 24) return false;
    if (std::memcmp(head + peOffset, "PE\0\0", 4) != 0) return false;
    const uint64_t optional = peOffset + 24;
    const uint16_t optionalSize = ReadU16(head + peOffset + 20);
    if (optional + 2 > headSize) return false;
    const uint16_t magic = ReadU16(head + optional);
    uint64_t directories;
    uint64_t countField;
    if (magic == 0x10B) {
        directories = optional + 96;
        countField = optional + 92;
    } else if (magic == 0x20B) {
        directories = optional + 112;
        countField = optional + 108;
    } else {
        return false;
    }
    if (directories + 5 * 8 > headSize || directories + 5 * 8 > optional + optionalSize) return false;
    if (ReadU32(head + countField) < 5) return false;
    const uint64_t checksumField = optional + 64;
    const uint64_t certEntry = directories + 4 * 8;
    const uint32_t certOffset = ReadU32(head + certEntry);
    const uint32_t certSize = ReadU32(head + certEntry + 4);

    coveredEnd = fileSize;
    if (certSize != 0 || certOffset != 0) {
        if (certSize == 0 || static_cast<uint64_t>(certOffset) + certSize != fileSize) return false;
        if (certOffset < certEntry + 8) return false;
        coveredEnd = certOffset;
    }
    if (stampOffset + kStampValueOffset + kStampValueSize > coveredEnd) return false;

    excluded.push_back({checksumField, 4});
    excluded.push_back({certEntry, 8});
    excluded.push_back({stampOffset + kStampValueOffset, kStampValueSize});
    std::sort(excluded.begin(), excluded.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < excluded.size(); ++i) {
        if (excluded[i].offset < excluded[i - 1].offset + excluded[i - 1].size) return false;
    }
    return true;
}

bool IsCertificateTable(const uint8_t* table, size_t size, uint64_t offset) {
    constexpr uint32_t kHeader = 8;          // dwLength, wRevision, wCertificateType
    constexpr uint16_t kRevision = 0x0200;   // WIN_CERT_REVISION_2_0
    if (offset % 8 != 0 || size < kHeader) return false;
    for (size_t at = 0; at < size;) {
        if (size - at < kHeader) return false;
        const uint32_t length = ReadU32(table + at);
        const uint16_t revision = ReadU16(table + at + 4);
        const uint16_t type = ReadU16(table + at + 6);
        // X.509, PKCS#7 signed data, reserved, terminal-server stack signed.
        if (revision != kRevision || type < 1 || type > 4) return false;
        if (length <= kHeader || length > size - at) return false;
        const uint64_t next = at + ((static_cast<uint64_t>(length) + 7) & ~uint64_t(7));
        if (next > size) return at + length == size;  // the last record, unpadded, ends the table
        at = static_cast<size_t>(next);
    }
    return true;
}

void DigestCovered(PackageDigest& digest, const uint8_t* data, size_t size, uint64_t position,
                   uint64_t coveredEnd, const std::vector<ByteRange>& excluded) {
    uint64_t end = std::min<uint64_t>(position + size, coveredEnd);
    uint64_t at = position;
    for (const ByteRange& range : excluded) {
        if (at >= end) break;
        if (range.offset + range.size <= at) continue;
        if (range.offset >= end) break;
        if (range.offset > at) digest.Update(data + (at - position), static_cast<size_t>(range.offset - at));
        at = std::min(end, range.offset + range.size);
    }
    if (at < end) digest.Update(data + (at - position), static_cast<size_t>(end - at));
}

}  // namespace vq
