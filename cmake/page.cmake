# The page, rtetrk.html: the converter compiled to WebAssembly and inlined,
# with its script and style, into one HTML file (src/page). The module is
# built by a build of its own of this same source tree, with the toolchain
# file cmake/wasm32-wasi.cmake and RTETRK_PAGE_MODULE; cmake/page_html.cmake
# then puts the page together.
#
# Sets RTETRK_PAGE_FILE to the page's path, or to "" where it can't be
# built: clang with its wasm32-wasi target, the WASI C library, libc++ and
# the compiler's builtins for that target, and wasm-ld are needed (on
# Debian: clang-14 lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32).
# RTETRK_PAGE names a page built before, which then takes its place.

set(RTETRK_PAGE "" CACHE FILEPATH
    "A page (rtetrk.html) built before, used in place of building one")
set(RTETRK_PAGE_FILE "")
set(RTETRK_PAGE_MODULE_FILE "")

if(RTETRK_PAGE)
  if(NOT EXISTS "${RTETRK_PAGE}")
    message(FATAL_ERROR "RTETRK_PAGE names ${RTETRK_PAGE}, which does not "
                        "exist")
  endif()
  set(RTETRK_PAGE_FILE "${RTETRK_PAGE}")
  message(STATUS "The page: ${RTETRK_PAGE_FILE}, built before")
  return()
endif()

# The compiler and its sysroot, as the toolchain file finds them, tried on a
# small reactor: what is missing shows here, not in the middle of the build.
find_program(RTETRK_WASM_CLANG NAMES clang++-14 clang++
             DOC "clang++ that builds the page's WebAssembly module")
set(page_toolchain_found FALSE)
if(RTETRK_WASM_CLANG)
  set(probe_dir ${PROJECT_BINARY_DIR}/page/probe)
  file(WRITE ${probe_dir}/probe.cc
       "#include <string>\n"
       "extern \"C\" __attribute__((export_name(\"probe\"))) int probe(int n) {\n"
       "  return static_cast<int>(std::to_string(n).size());\n"
       "}\n")
  execute_process(
    COMMAND ${RTETRK_WASM_CLANG} --target=wasm32-wasi -fno-exceptions
            -fno-rtti -Oz -mexec-model=reactor ${probe_dir}/probe.cc
            -o ${probe_dir}/probe.wasm
    RESULT_VARIABLE probe_result
    OUTPUT_VARIABLE probe_output
    ERROR_VARIABLE probe_output)
  if(probe_result EQUAL 0)
    set(page_toolchain_found TRUE)
  endif()
endif()

if(NOT page_toolchain_found)
  message(STATUS "The page (rtetrk.html) is not built: no clang that "
                 "builds for wasm32-wasi was found (on Debian: apt-get "
                 "install clang-14 lld wasi-libc libc++-dev-wasm32 "
                 "libclang-rt-dev-wasm32)")
  return()
endif()

include(ExternalProject)
set(page_dir ${PROJECT_BINARY_DIR}/page)
set(RTETRK_PAGE_MODULE_FILE ${page_dir}/module/src/page/rtetrk.wasm)
ExternalProject_Add(rtetrk_page_module
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${page_dir}/module
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/wasm32-wasi.cmake
    -DCMAKE_CXX_COMPILER=${RTETRK_WASM_CLANG}
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DRTETRK_PAGE_MODULE=ON
    -DRTETRK_BUILD_TESTS=OFF
    -DRTETRK_WERROR=${RTETRK_WERROR}
  INSTALL_COMMAND ""
  # Its own build decides what is out of date.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${RTETRK_PAGE_MODULE_FILE})

set(page_sources
  ${PROJECT_SOURCE_DIR}/src/page/page.html
  ${PROJECT_SOURCE_DIR}/src/page/page.css
  ${PROJECT_SOURCE_DIR}/src/page/engine.js
  ${PROJECT_SOURCE_DIR}/src/page/page.js)
set(RTETRK_PAGE_FILE ${page_dir}/rtetrk.html)
add_custom_command(OUTPUT ${RTETRK_PAGE_FILE}
  COMMAND ${CMAKE_COMMAND}
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/src/page/page.html
          -DSTYLE=${PROJECT_SOURCE_DIR}/src/page/page.css
          "-DSCRIPTS=${PROJECT_SOURCE_DIR}/src/page/engine.js$<SEMICOLON>${PROJECT_SOURCE_DIR}/src/page/page.js"
          -DMODULE=${RTETRK_PAGE_MODULE_FILE}
          -DOUTPUT=${RTETRK_PAGE_FILE}
          -P ${PROJECT_SOURCE_DIR}/cmake/page_html.cmake
  DEPENDS ${page_sources} ${RTETRK_PAGE_MODULE_FILE} rtetrk_page_module
          ${PROJECT_SOURCE_DIR}/cmake/page_html.cmake
  COMMENT "Assembling the page, rtetrk.html"
  VERBATIM)
add_custom_target(page ALL DEPENDS ${RTETRK_PAGE_FILE})
message(STATUS "The page: ${RTETRK_PAGE_FILE}")
