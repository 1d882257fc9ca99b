# Cross-compiling to WebAssembly (wasm32-wasi) with clang, for the page's
# module: on Debian, the packages clang-14 (or clang), lld, wasi-libc,
# libc++-dev-wasm32 and libclang-rt-dev-wasm32.
#   cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake \
#         -DRTETRK_PAGE_MODULE=ON -DCMAKE_BUILD_TYPE=MinSizeRel
# No exceptions, no run-time type information and no threads: what the
# module does not use costs nothing in it.

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(RTETRK_WASM_TARGET wasm32-wasi)

if(NOT CMAKE_CXX_COMPILER)
  find_program(RTETRK_WASM_CLANG NAMES clang++-14 clang++)
  if(NOT RTETRK_WASM_CLANG)
    message(FATAL_ERROR "clang++ is needed to build for wasm32-wasi")
  endif()
  set(CMAKE_CXX_COMPILER ${RTETRK_WASM_CLANG})
endif()
set(CMAKE_CXX_COMPILER_TARGET ${RTETRK_WASM_TARGET})

# The WASI sysroot: the C library's headers and libraries, and libc++ beside
# them. Debian puts them in /usr (include/wasm32-wasi, lib/wasm32-wasi),
# where clang finds them by itself; the WASI SDK has a sysroot of its own.
if(NOT RTETRK_WASI_SYSROOT)
  foreach(root /usr/share/wasi-sysroot /opt/wasi-sdk/share/wasi-sysroot /usr)
    if(EXISTS ${root}/lib/${RTETRK_WASM_TARGET}/libc.a)
      set(RTETRK_WASI_SYSROOT ${root})
      break()
    endif()
  endforeach()
endif()
set(RTETRK_WASI_SYSROOT ${RTETRK_WASI_SYSROOT} CACHE PATH
    "The WASI sysroot (with lib/wasm32-wasi/libc.a)")
if(RTETRK_WASI_SYSROOT AND NOT RTETRK_WASI_SYSROOT STREQUAL "/usr")
  set(CMAKE_SYSROOT ${RTETRK_WASI_SYSROOT})
endif()

set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Oz -DNDEBUG")
# A reactor: the page calls the module's functions, it has no main. Linked
# with wasm-ld (lld), stripped of its names.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mexec-model=reactor -Wl,--strip-all")

# A test program can't be linked before the module's own link options are
# known; compiling one is test enough.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
