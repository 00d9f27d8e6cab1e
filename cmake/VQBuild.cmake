# Build rules shared by the product, its test builds and the tests.
include(ExternalProject)

set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 1251")

# Compiler settings of every target of our own: warnings as errors, texts of
# the sources (UTF-8) stored as Windows-1251, static runtime, ANSI API.
# Small code: the installer's own code is part of its overhead over the
# payload, so it is built for size, unused functions are dropped and symbols
# stripped; the system's printf is used rather than the runtime's own. Data
# gets no section of its own: the compiler would then put every
# zero-initialised object (the checksum tables, 8 KiB) in a data section of
# the file rather than in .bss.
# Sections start on page boundaries in the file, so that Wine maps them from
# the file rather than reading them into private memory at start. An
# installer (COMPACT_LAYOUT) is linked with the usual 512-byte file alignment
# instead, and its stamping tool moves only the resource section, which holds
# the payload, to a page boundary: each small section then pays no page of
# padding (Wine reads those few pages in), and the payload is still mapped.
# Large-address-aware: beside an image that may reach 1.8 GiB the heap, the
# stacks and the DLLs need the addresses above 2 GiB that 64-bit Windows gives
# such a 32-bit program.
# Flags that were measured and gave nothing or next to nothing are left out
# (docs/benchmarks.md).
# Reproducible: the linker writes no time stamps (PE header, export directory),
# and any file name the compiler records (__FILE__, an assertion) is relative
# to the source or build folder, so the same sources give the same bytes
# wherever and whenever they are built.
# Terminal-Server-aware (--tsaware): on a remote desktop server the system
# then gives the programs the real Windows folder, never a per-user one.
# C++20: from C++20 on the runtime no longer declares its strings as extern
# templates, so only the members the code uses are built into it, not the
# runtime's whole std::string and std::wstring with their unwind tables
# (52 KiB less; docs/benchmarks.md). The test driver and the end-to-end test
# programs stay at the project's C++17.
function(vq_target_settings target)
  cmake_parse_arguments(ARG "COMPACT_LAYOUT" "" "" ${ARGN})
  if(ARG_COMPACT_LAYOUT)
    set(alignment 512)
  else()
    set(alignment 4096)
  endif()
  set_target_properties(${target} PROPERTIES CXX_STANDARD 20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -finput-charset=UTF-8 -fexec-charset=CP1251
                         -Os -ffunction-sections
                         -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
  target_compile_definitions(${target} PRIVATE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX __USE_MINGW_ANSI_STDIO=0)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/resources)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--large-address-aware
                      -Wl,--gc-sections -s -Wl,--file-alignment=${alignment} -Wl,--no-insert-timestamp
                      -Wl,--tsaware)
endfunction()

# The installer's code, shared by the product and its test builds. The folders
# add their sources to it.
add_library(vqcore STATIC)
vq_target_settings(vqcore)
# Compiled as one unit (a source with options of its own stays apart): the
# files then share one copy of each text and of each inlined runtime helper,
# the compiler inlines across them and the unwind tables carry one common
# entry instead of one a file. File-local names must differ across the
# folders' sources; a clash stops the build.
set_target_properties(vqcore PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
target_include_directories(vqcore PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vqcore PUBLIC ole32 oleaut32 shell32 comdlg32 gdi32 user32 advapi32 shlwapi)

# Sources that a test build may replace with a double: link-time seams.
set(VQ_PRODUCT_SEAMS "" CACHE INTERNAL "")
function(vq_add_product_seam file)
  set(VQ_PRODUCT_SEAMS ${VQ_PRODUCT_SEAMS} ${CMAKE_CURRENT_SOURCE_DIR}/${file} CACHE INTERNAL "")
endfunction()

# Tools of the build machine, built with its own compiler.
ExternalProject_Add(vqhosttools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/hosttools
  BINARY_DIR ${CMAKE_BINARY_DIR}/hosttools
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/hosttools/vqstamp ${CMAKE_BINARY_DIR}/hosttools/vqpakgen)
set(VQ_STAMP_TOOL ${CMAKE_BINARY_DIR}/hosttools/vqstamp)
set(VQ_PAKGEN_TOOL ${CMAKE_BINARY_DIR}/hosttools/vqpakgen)

# The runtime of the Win32 thread model for a program that starts no thread of
# the C++ runtime (the installer has threads of its own, winlib::Thread): its
# static-variable guards and the exception runtime's locks are then the
# system's own, not the POSIX layer the posix model brings (31 KiB of code and
# unwind tables; docs/benchmarks.md). The same compiler, version and headers;
# only the libraries are those built for Win32 threads. -no-pthread keeps the
# POSIX layer out of the link, so that a call into it cannot link unnoticed.
execute_process(COMMAND i686-w64-mingw32-g++-win32 -print-file-name=libstdc++.a
                OUTPUT_VARIABLE VQ_WIN32_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE vq_win32_found)
get_filename_component(VQ_WIN32_RUNTIME_DIR "${VQ_WIN32_RUNTIME}" DIRECTORY)
if(NOT vq_win32_found EQUAL 0 OR NOT EXISTS "${VQ_WIN32_RUNTIME_DIR}/libgcc_eh.a")
  message(FATAL_ERROR "the Win32 thread model runtime (Debian package g++-mingw-w64-i686-win32) is missing")
endif()
function(vq_win32_runtime target)
  target_link_options(${target} PRIVATE -L${VQ_WIN32_RUNTIME_DIR} -no-pthread)
endfunction()

# An installer: the entry point, the given seam sources, the installer's
# resources with the payload, the shared code; stamped (and its resources
# placed on a page) after linking. A test
# build passes doubles among SEAMS, or its own ENTRY in place of VQSetup.cpp.
# KEEP_LINKED names a file that keeps the image as linked, before stamping.
function(vq_add_installer name)
  cmake_parse_arguments(ARG "" "ENTRY;KEEP_LINKED" "SEAMS;SOURCES" ${ARGN})
  if(NOT ARG_ENTRY)
    set(ARG_ENTRY ${PROJECT_SOURCE_DIR}/driver/VQSetup.cpp)
  endif()
  add_executable(${name} WIN32 ${ARG_ENTRY} ${ARG_SEAMS} ${ARG_SOURCES}
                 ${PROJECT_SOURCE_DIR}/resources/VQSetup.rc ${VQ_PAYLOAD_RC})
  vq_target_settings(${name} COMPACT_LAYOUT)
  vq_win32_runtime(${name})
  target_link_libraries(${name} PRIVATE vqcore)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/resources/VQSetup.rc APPEND PROPERTY OBJECT_DEPENDS ${VQ_RESOURCE_FILES})
  set_property(SOURCE ${VQ_PAYLOAD_RC} APPEND PROPERTY OBJECT_DEPENDS ${VQ_PAYLOAD_FILES})
  add_dependencies(${name} vq_payload vqhosttools)
  # A changed stamping tool links and stamps the installer afresh.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${VQ_STAMP_TOOL})
  if(ARG_KEEP_LINKED)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${ARG_KEEP_LINKED} VERBATIM)
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${VQ_STAMP_TOOL} $<TARGET_FILE:${name}>
    VERBATIM)
endfunction()

# With the tests, the check that two builds of these sources give the same
# bytes (tools/check-reproducible.sh). It builds the installer twice, so it
# runs alone.
if(VQ_BUILD_TESTS)
  add_test(NAME build.reproducible
           COMMAND ${PROJECT_SOURCE_DIR}/tools/check-reproducible.sh ${CMAKE_BINARY_DIR}/reproducible)
  set_tests_properties(build.reproducible PROPERTIES RUN_SERIAL TRUE TIMEOUT 900)
endif()
