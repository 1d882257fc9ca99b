# The README's pictures: each example in examples/ converted with --draw,
# with the options that show what it is about. With MODE=make they are
# written into doc/pictures/; with MODE=check they are made in WORK_DIR and
# compared with those in doc/pictures/, and a difference fails.
#
#   cmake -DTOOL=rtetrk -DSOURCE_DIR=... -DWORK_DIR=... -DMODE=make|check
#         -P cmake/pictures.cmake
#
# The tool runs in SOURCE_DIR and is given the examples' relative names,
# which head the pictures.

set(pictures
  "route"
  "cut --max-points 16"
  "split --split --max-points 12"
  "detour --simplify --max-points 10")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(stale "")
foreach(picture IN LISTS pictures)
  separate_arguments(arguments UNIX_COMMAND "${picture}")
  list(GET arguments 0 name)
  list(REMOVE_AT arguments 0)
  execute_process(
    COMMAND "${TOOL}" --draw -q ${arguments} "examples/${name}.gdb"
            "${WORK_DIR}/${name}.gdb"
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "rtetrk --draw failed on examples/${name}.gdb "
                        "(${status}):\n${output}")
  endif()
  set(made "${WORK_DIR}/${name}.svg")
  set(committed "${SOURCE_DIR}/doc/pictures/${name}.svg")
  if(MODE STREQUAL "make")
    configure_file("${made}" "${committed}" COPYONLY)
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
                            "${made}" "${committed}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      list(APPEND stale "doc/pictures/${name}.svg")
    endif()
  endif()
endforeach()
if(stale)
  string(REPLACE ";" ", " stale "${stale}")
  message(FATAL_ERROR "${stale}: not what rtetrk --draw makes now of the "
    "examples. Make them again with 'cmake --build BUILD --target pictures' "
    "and commit them.")
endif()
