# rtetrk.exe's resources: the version shown in the file's properties, and
# the application manifest, which declares the program long-path aware and
# run with its invoker's rights. Both take the project's version. Included
# by the top-level CMakeLists.txt after the rtetrk target.

# Windows counts versions in four numbers.
set(RTETRK_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND RTETRK_VERSION_NUMBERS 0)
  else()
    list(APPEND RTETRK_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
string(REPLACE ";" "." RTETRK_VERSION_DOTS "${RTETRK_VERSION_NUMBERS}")
string(REPLACE ";" "," RTETRK_VERSION_COMMAS "${RTETRK_VERSION_NUMBERS}")

set(RTETRK_MANIFEST ${PROJECT_BINARY_DIR}/windows/rtetrk.exe.manifest)
set(RTETRK_RC ${PROJECT_BINARY_DIR}/windows/rtetrk.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/rtetrk.exe.manifest.in
               ${RTETRK_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/rtetrk.rc.in ${RTETRK_RC} @ONLY)
target_sources(rtetrk PRIVATE ${RTETRK_RC})
# The resource compiler does not report the manifest as a dependency.
set_source_files_properties(${RTETRK_RC} PROPERTIES
  OBJECT_DEPENDS ${RTETRK_MANIFEST})
