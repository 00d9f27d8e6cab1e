#include "PackageFile.h"

#include <algorithm>
#include <vector>

#include "support/PackageDigest.h"
#include "winlib/OwnedHandle.h"

namespace vq {

namespace {

constexpr DWORD kHeadSize = 4096;
constexpr DWORD kChunkSize = 256 * 1024;  // each thread's buffer; a multiple of the digest's block
// A signature table holds a few signatures of some KiB each; a larger "table"
// is no signature of this installer.
constexpr uint64_t kLargestCertificateTable = 16 << 20;

winlib::FileHandle OpenForCheck(const wchar_t* path) {
    return winlib::FileHandle(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Feeds the covered bytes of [begin, end) of the file to `digest`, read in
// chunks into `buffer`. False when a read fails or the file ends early.
bool DigestFileRange(HANDLE file, uint64_t begin, uint64_t end, uint64_t coveredEnd,
                     const std::vector<ByteRange>& excluded, std::vector<uint8_t>& buffer, PackageDigest& digest) {
    for (uint64_t position = begin; position < end;) {
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(buffer.size(), end - position));
        DWORD got = 0;
        if (!ReadPackageBytes(file, position, buffer.data(), want, got) || got != want) return false;
        DigestCovered(digest, buffer.data(), got, position, coveredEnd, excluded);
        position += got;
    }
    return true;
}

// The file offset before which exactly `covered` covered bytes lie.
uint64_t FileOffsetOfCovered(uint64_t covered, const std::vector<ByteRange>& excluded) {
    uint64_t offset = covered;
    for (const ByteRange& range : excluded) {
        if (range.offset < offset) offset += range.size;
    }
    return offset;
}

// The later part of a file's digest, computed on a thread of its own through
// a handle of its own (reads through one handle would wait for each other).
struct LaterPart {
    winlib::FileHandle file;
    uint64_t begin, coveredEnd;  // from begin to the end of the covered bytes
    const std::vector<ByteRange>* excluded;
    PackageDigest digest;
    bool read = false;
};

DWORD WINAPI DigestLaterPart(void* parameter) {
    auto* part = static_cast<LaterPart*>(parameter);
    std::vector<uint8_t> buffer(kChunkSize);
    part->read = DigestFileRange(part->file.Get(), part->begin, part->coveredEnd, part->coveredEnd, *part->excluded,
                                 buffer, part->digest);
    return 0;
}

unsigned ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

}  // namespace

winlib::WideText OwnFilePath() {
    // The name goes in behind room for the longest prefix, "\\?\UNC".
    constexpr DWORD kRoom = 6;
    winlib::WideText buffer(kRoom + MAX_PATH);
    DWORD length = 0;
    for (;;) {
        const DWORD capacity = static_cast<DWORD>(buffer.size()) - kRoom;
        length = GetModuleFileNameW(nullptr, buffer.data() + kRoom, capacity);
        if (length == 0) return winlib::WideText();
        if (length < capacity) break;
        buffer.resize(kRoom + 2 * capacity);
    }
    wchar_t* name = buffer.data() + kRoom;
    const wchar_t* prefix = L"";
    if (length >= MAX_PATH && !(name[0] == L'\\' && name[1] == L'\\' && name[2] == L'?')) {
        // Beyond MAX_PATH only in the "\\?\" form; "\\server\..." becomes "\\?\UNC\server\...".
        prefix = name[0] == L'\\' && name[1] == L'\\' ? L"\\\\?\\UNC" : L"\\\\?\\";
        if (prefix[4] == L'U') ++name;
    }
    const size_t prefixLength = lstrlenW(prefix);
    wchar_t* start = name - prefixLength;
    for (size_t i = 0; i < prefixLength; ++i) start[i] = prefix[i];
    return winlib::WideText(start, buffer.data() + kRoom + length + 1);  // with its NUL
}

bool ImageFileOffset(const volatile void* address, unsigned& fileOffset) {
    const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const uintptr_t rva = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->SizeOfRawData) {
            fileOffset = static_cast<unsigned>(rva - section->VirtualAddress + section->PointerToRawData);
            return true;
        }
    }
    return false;
}

PackageCheck VerifyPackageFile(const wchar_t* path, unsigned stampOffset, unsigned coveredLength,
                               unsigned digestValue) {
    winlib::FileHandle file = OpenForCheck(path);
    if (!file) return PackageCheck::Unreadable;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) return PackageCheck::Unreadable;
    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);

    uint8_t head[kHeadSize];
    DWORD headRead = 0;
    if (!ReadPackageBytes(file.Get(), 0, head, kHeadSize, headRead)) return PackageCheck::Unreadable;
    uint64_t coveredEnd = 0;
    std::vector<ByteRange> excluded;
    if (!CoveredLayout(head, headRead, fileSize, stampOffset, coveredEnd, excluded)) return PackageCheck::Distorted;
    if (coveredEnd != coveredLength) return PackageCheck::Distorted;
    // What the certificate entry frames must be a signature table, record by
    // record: no tail passes merely because the entry names it.
    if (coveredEnd < fileSize) {
        const uint64_t tableSize = fileSize - coveredEnd;
        if (tableSize > kLargestCertificateTable) return PackageCheck::Distorted;
        std::vector<uint8_t> table(static_cast<size_t>(tableSize));
        DWORD got = 0;
        if (!ReadPackageBytes(file.Get(), coveredEnd, table.data(), static_cast<DWORD>(tableSize), got) ||
            got != tableSize) {
            return PackageCheck::Unreadable;
        }
        if (!IsCertificateTable(table.data(), table.size(), coveredEnd)) return PackageCheck::Distorted;
    }

    // With more than one processor the later half (from a block boundary of
    // the covered bytes) is digested on a second thread and joined to the first.
    PackageDigest digest;
    if (coveredEnd > 0) {
        uint64_t coveredBytes = coveredEnd;
        for (const ByteRange& range : excluded) coveredBytes -= range.size;
        const uint64_t firstBlocks = coveredBytes / PackageDigest::kBlockSize / 2;
        const uint64_t split = ProcessorCount() > 1 && firstBlocks > 0
                                   ? FileOffsetOfCovered(firstBlocks * PackageDigest::kBlockSize, excluded)
                                   : coveredEnd;
        LaterPart later{split < coveredEnd ? OpenForCheck(path) : winlib::FileHandle(), split, coveredEnd, &excluded,
                        PackageDigest(), false};
        winlib::Handle worker(later.file ? CreateThread(nullptr, 0, DigestLaterPart, &later, 0, nullptr) : nullptr);
        // Without a second thread, one pass over the whole.
        std::vector<uint8_t> buffer(kChunkSize);
        const bool firstRead =
            DigestFileRange(file.Get(), 0, worker ? split : coveredEnd, coveredEnd, excluded, buffer, digest);
        if (worker) {
            WaitForSingleObject(worker.Get(), INFINITE);
            if (!later.read) return PackageCheck::Unreadable;
            digest.Append(later.digest);
        }
        if (!firstRead) return PackageCheck::Unreadable;
    }
    return digest.Finish() == digestValue ? PackageCheck::Intact : PackageCheck::Distorted;
}

}  // namespace vq
