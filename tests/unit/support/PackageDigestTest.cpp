#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "support/PackageDigest.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

uint32_t DigestInChunks(const std::vector<uint8_t>& data, size_t chunk) {
    vq::PackageDigest d;
    for (size_t at = 0; at < data.size(); at += chunk) d.Update(data.data() + at, std::min(chunk, data.size() - at));
    return d.Finish();
}

TEST(Crc32c, KnownCheckValue) {
    const char* text = "123456789";
    EXPECT_EQ(vq::Crc32c(reinterpret_cast<const uint8_t*>(text), 9), 0xE3069283u);
    vq::PackageDigest::UseHardware(false);
    EXPECT_EQ(vq::Crc32c(reinterpret_cast<const uint8_t*>(text), 9), 0xE3069283u);
    vq::PackageDigest::UseHardware(true);
}

TEST(PackageDigest, SameValueWhateverTheChunksAndTheCode) {
    const auto data = RandomBytes(5 * vq::PackageDigest::kBlockSize + 1234, 7);
    const uint32_t reference = DigestInChunks(data, data.size());
    for (size_t chunk : {size_t(1), size_t(7), size_t(4096), size_t(3 * vq::PackageDigest::kBlockSize), size_t(65537)}) {
        EXPECT_EQ(DigestInChunks(data, chunk), reference) << chunk;
    }
    vq::PackageDigest::UseHardware(false);
    EXPECT_EQ(DigestInChunks(data, 1000), reference);
    vq::PackageDigest::UseHardware(true);
}

// Two parts digested apart and joined give the digest of the whole, wherever
// the part boundary lies on a block boundary, with either code.
TEST(PackageDigest, PartsJoinedEqualTheWhole) {
    constexpr size_t kBlock = vq::PackageDigest::kBlockSize;
    const auto data = RandomBytes(7 * kBlock + 1234, 11);
    for (bool hardware : {true, false}) {
        vq::PackageDigest::UseHardware(hardware);
        const uint32_t whole = DigestInChunks(data, data.size());
        for (size_t blocks : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(7)}) {
            vq::PackageDigest first, second;
            first.Update(data.data(), blocks * kBlock);
            ASSERT_TRUE(first.EndsOnBlock());
            second.Update(data.data() + blocks * kBlock, data.size() - blocks * kBlock);
            first.Append(second);
            EXPECT_EQ(first.Finish(), whole) << "split after " << blocks << " blocks, hardware " << hardware;
        }
        // A later part that itself ends on a block boundary, then more bytes.
        vq::PackageDigest first, second;
        first.Update(data.data(), 2 * kBlock);
        second.Update(data.data() + 2 * kBlock, 3 * kBlock);
        first.Append(second);
        first.Update(data.data() + 5 * kBlock, data.size() - 5 * kBlock);
        EXPECT_EQ(first.Finish(), whole) << "joined, then continued";
    }
    vq::PackageDigest::UseHardware(true);
}

TEST(PackageDigest, ChangesWithAnyByteAndWithTheLength) {
    auto data = RandomBytes(100000, 3);
    const uint32_t reference = DigestInChunks(data, 8192);
    for (size_t at : {size_t(0), size_t(16383), size_t(16384), size_t(99999)}) {
        auto changed = data;
        changed[at] ^= 0x01;
        EXPECT_NE(DigestInChunks(changed, 8192), reference) << at;
    }
    auto longer = data;
    longer.push_back(0);
    EXPECT_NE(DigestInChunks(longer, 8192), reference);
    auto shorter = data;
    shorter.pop_back();
    EXPECT_NE(DigestInChunks(shorter, 8192), reference);
}

// A minimal PE32 header: enough for the layout rule.
std::vector<uint8_t> MinimalPe(size_t size) {
    std::vector<uint8_t> pe(size, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    const uint32_t peOffset = 0x80;
    std::memcpy(&pe[0x3C], &peOffset, 4);
    std::memcpy(&pe[peOffset], "PE\0\0", 4);
    const uint16_t optionalSize = 224;
    std::memcpy(&pe[peOffset + 20], &optionalSize, 2);
    const uint16_t magic = 0x10B;
    std::memcpy(&pe[peOffset + 24], &magic, 2);
    const uint32_t directories = 16;
    std::memcpy(&pe[peOffset + 24 + 92], &directories, 4);
    return pe;
}

constexpr uint64_t kChecksum = 0x80 + 24 + 64;
constexpr uint64_t kCertEntry = 0x80 + 24 + 96 + 32;

TEST(CoveredLayout, LeavesOutWhatSigningChangesAndTheStoredValue) {
    auto pe = MinimalPe(4096);
    uint64_t end = 0;
    std::vector<vq::ByteRange> excluded;
    ASSERT_TRUE(vq::CoveredLayout(pe.data(), pe.size(), pe.size(), 1000, end, excluded));
    EXPECT_EQ(end, pe.size());
    ASSERT_EQ(excluded.size(), 3u);
    EXPECT_EQ(excluded[0].offset, kChecksum);
    EXPECT_EQ(excluded[1].offset, kCertEntry);
    EXPECT_EQ(excluded[2].offset, 1000u + vq::kStampValueOffset);

    // Signed: the certificate table ends the file and is left out.
    const uint32_t cert[2] = {4096, 512};
    std::memcpy(&pe[kCertEntry], cert, 8);
    ASSERT_TRUE(vq::CoveredLayout(pe.data(), 4096, 4096 + 512, 1000, end, excluded));
    EXPECT_EQ(end, 4096u);
    // A certificate table that does not end the file is no signature.
    EXPECT_FALSE(vq::CoveredLayout(pe.data(), 4096, 4096 + 513, 1000, end, excluded));
}

// What the certificate entry frames passes only as a table of WIN_CERTIFICATE
// records that ends with the file.
std::vector<uint8_t> Record(uint32_t length, uint16_t revision, uint16_t type, bool padTo8 = true) {
    std::vector<uint8_t> record(length < 8 ? 8 : length, 0xA5);
    std::memcpy(&record[0], &length, 4);
    std::memcpy(&record[4], &revision, 2);
    std::memcpy(&record[6], &type, 2);
    if (padTo8) record.resize((record.size() + 7) & ~size_t(7), 0);
    return record;
}

TEST(CertificateTable, OnlyRecordsThatEndTheFile) {
    using Bytes = std::vector<uint8_t>;
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    auto cut = [](Bytes bytes, size_t count) {
        bytes.resize(bytes.size() - count);
        return bytes;
    };
    const struct {
        const char* what;
        Bytes table;
        uint64_t offset;
        bool accepted;
    } cases[] = {
        {"one signed-data record", Record(1500, 0x0200, 2), 4096, true},
        {"a record of 8-byte length", Record(1504, 0x0200, 2), 4096, true},
        {"two records, the first padded", join({Record(1501, 0x0200, 2), Record(700, 0x0200, 1)}), 4096, true},
        {"the last record unpadded", Record(1501, 0x0200, 2, false), 4096, true},
        {"zeros framed as a table", Bytes(512, 0), 4096, false},
        {"text framed as a table", Bytes(512, 'x'), 4096, false},
        {"no record at all", Bytes(), 4096, false},
        {"a wrong revision", Record(1500, 0x0100, 2), 4096, false},
        {"an unknown type", Record(1500, 0x0200, 9), 4096, false},
        {"a record that is only a header", Record(8, 0x0200, 2), 4096, false},
        {"a record longer than the table", cut(Record(1504, 0x0200, 2), 8), 4096, false},
        {"bytes behind the last record", join({Record(1504, 0x0200, 2), Bytes(16, 0)}), 4096, false},
        {"a record behind the padding", join({Record(1501, 0x0200, 2, false), Record(700, 0x0200, 2)}), 4096,
         false},
        {"a table off the 8-byte boundary", Record(1500, 0x0200, 2), 4100, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vq::IsCertificateTable(c.table.data(), c.table.size(), c.offset), c.accepted) << c.what;
    }
}

TEST(CoveredLayout, RejectsWhatIsNoPeFile) {
    auto pe = MinimalPe(4096);
    uint64_t end = 0;
    std::vector<vq::ByteRange> excluded;
    auto noMz = pe;
    noMz[0] = 'X';
    EXPECT_FALSE(vq::CoveredLayout(noMz.data(), 4096, 4096, 1000, end, excluded));
    auto farHeader = pe;
    const uint32_t far = 0x7FFFFFF0;
    std::memcpy(&farHeader[0x3C], &far, 4);
    EXPECT_FALSE(vq::CoveredLayout(farHeader.data(), 4096, 4096, 1000, end, excluded));
    auto badMagic = pe;
    badMagic[0x80 + 24] = 0x33;
    EXPECT_FALSE(vq::CoveredLayout(badMagic.data(), 4096, 4096, 1000, end, excluded));
    EXPECT_FALSE(vq::CoveredLayout(pe.data(), 4096, 4096, 4090, end, excluded));  // stamp past the end
}

TEST(DigestCovered, SkipsExactlyTheExcludedBytesAcrossChunks) {
    auto pe = MinimalPe(70000);
    auto rnd = RandomBytes(70000 - 1024, 11);
    std::copy(rnd.begin(), rnd.end(), pe.begin() + 1024);
    uint64_t end = 0;
    std::vector<vq::ByteRange> excluded;
    ASSERT_TRUE(vq::CoveredLayout(pe.data(), 4096, pe.size(), 20000, end, excluded));
    auto digestOf = [&](const std::vector<uint8_t>& file, size_t chunk) {
        vq::PackageDigest d;
        for (size_t at = 0; at < file.size(); at += chunk) {
            vq::DigestCovered(d, file.data() + at, std::min(chunk, file.size() - at), at, end, excluded);
        }
        return d.Finish();
    };
    const uint32_t reference = digestOf(pe, pe.size());
    EXPECT_EQ(digestOf(pe, 13), reference);
    EXPECT_EQ(digestOf(pe, 20017), reference);
    for (uint64_t at : {kChecksum, kChecksum + 3, kCertEntry + 7, uint64_t(20000 + 16), uint64_t(20000 + 23)}) {
        auto changed = pe;
        changed[at] ^= 0xFF;
        EXPECT_EQ(digestOf(changed, 4096), reference) << "excluded byte " << at;
    }
    for (uint64_t at : {kChecksum - 1, kChecksum + 4, uint64_t(20000 + 15), uint64_t(20000 + 24), uint64_t(69999)}) {
        auto changed = pe;
        changed[at] ^= 0xFF;
        EXPECT_NE(digestOf(changed, 4096), reference) << "covered byte " << at;
    }
}

}  // namespace
