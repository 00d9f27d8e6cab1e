// The digest that proves the installer's file unchanged since it was built, and
// the rule of which bytes of a PE file it covers. Portable C++: the build's own
// stamping tool on the build machine and the installer share this code.
//
// Covered are all bytes of the file up to the start of an Authenticode
// certificate table at its end (or the whole file when it is unsigned), except
// the PE checksum field, the certificate-table directory entry and the stamp's
// own stored value: exactly the bytes that signing may change plus the value.
//
// The digest is CRC-32C (Castagnoli) over 16 KiB blocks of the covered bytes,
// then CRC-32C over the blocks' values and the covered length. Blocks let three
// of them be computed side by side, which keeps the check near read speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vq {

// The record the build writes into the finished file. The magic lets the
// stamping tool find it; coveredLength and digest are the stored value.
struct IntegrityStampRecord {
    char magic[16];
    uint32_t coveredLength;
    uint32_t digest;
};
constexpr char kIntegrityStampMagic[16] = {'V', 'Q', 'S', 'E', 'T', 'U', 'P', '-',
                                           'S', 'T', 'A', 'M', 'P', '-', '0', '1'};
constexpr size_t kStampValueOffset = 16;  // of the stored value within the record
constexpr size_t kStampValueSize = 8;

class PackageDigest {
public:
    static constexpr size_t kBlockSize = 16 * 1024;

    void Update(const uint8_t* data, size_t size);
    uint32_t Finish() const;

    // Continues this digest with `later`, a digest of the bytes that follow
    // this one's, started afresh: the result is the digest of both runs of
    // bytes as one. This digest must end on a block boundary (its size a
    // multiple of kBlockSize), so that two parts of a file can be digested
    // side by side and joined.
    bool EndsOnBlock() const { return blockFill_ == 0; }
    void Append(const PackageDigest& later);

    // For tests: force the portable table code even where the CPU has CRC32.
    static void UseHardware(bool enabled);
    static bool HardwareAvailable();

private:
    void FoldBlock(uint32_t blockCrc);

    uint32_t outer_ = 0xFFFFFFFFu;
    uint32_t block_ = 0xFFFFFFFFu;
    size_t blockFill_ = 0;
    uint64_t total_ = 0;
};

// Plain CRC-32C of a buffer (init and final complement), for tests.
uint32_t Crc32c(const uint8_t* data, size_t size);

struct ByteRange {
    uint64_t offset;
    uint64_t size;
};

// From the first bytes of a PE file (at least up to the end of its data
// directories) and the file's size: the end of the covered part and the ranges
// inside it to leave out (sorted, not overlapping). `stampOffset` is the file
// offset of the stamp's record. False when the headers are not those of a PE
// file or a certificate table does not end the file.
bool CoveredLayout(const uint8_t* head, size_t headSize, uint64_t fileSize, uint64_t stampOffset,
                   uint64_t& coveredEnd, std::vector<ByteRange>& excluded);

// Whether the `size` bytes at file offset `offset` that the certificate
// directory entry names (up to the end of the file) are a signature table: a
// sequence of one or more WIN_CERTIFICATE records (a 32-bit length that counts
// the record's 8-byte header, revision 0x0200, a documented certificate type),
// the table and each record beginning on an 8-byte boundary, the last record
// ending with the table. Anything else there is damage, not a signature.
bool IsCertificateTable(const uint8_t* table, size_t size, uint64_t offset);

// Feeds the covered bytes of [position, position + size) of the file to `digest`.
void DigestCovered(PackageDigest& digest, const uint8_t* data, size_t size, uint64_t position,
                   uint64_t coveredEnd, const std::vector<ByteRange>& excluded);

}  // namespace vq
