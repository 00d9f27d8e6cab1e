// Where the installer's process finds the DLLs it loads. An installer runs
// with administrator rights, mostly from a download folder that web pages can
// write to; a file dropped there under the name of a system library must
// never run. RestrictDllSearch narrows the search of the whole process to the
// system folder and loads the shell's libraries that are commonly looked up by
// bare name from there by full path. The image's load-configuration record
// (defined beside it) asks the loader to resolve the dependencies of the
// static imports from the system folder too, before any code of ours runs.
// Nothing here decides which DLLs the installer imports: the build does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq {

// The very first step of the entry: before common controls, COM, any window
// or shell call. On a system without SetDefaultDllDirectories the current
// folder still drops out of the search, and the libraries below still come
// from the system folder.
void RestrictDllSearch();

// The record by which the build's stamping tool finds the load-configuration
// structure in the linked file and enters it in the image's data directory,
// where the linker leaves that entry empty.
struct LoadConfigLocator {
    char magic[16];
    const void* config;  // the structure's address at the image's preferred base
};
constexpr char kLoadConfigLocatorMagic[16] = {'V', 'Q', 'S', 'E', 'T', 'U', 'P', '-',
                                              'L', 'O', 'A', 'D', 'C', 'F', 'G', '1'};

// Fields of the 32-bit load-configuration structure that this image sets.
constexpr uint32_t kLoadConfigSize = 64;                 // the classic x86 size: no SafeSEH table fields
constexpr size_t kDependentLoadFlagsOffset = 54;         // a 16-bit field
constexpr uint16_t kDependentLoadFlags = 0x0800;         // LOAD_LIBRARY_SEARCH_SYSTEM32

}  // namespace vq
