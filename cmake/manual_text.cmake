# The manual page as plain text, for the Windows zip, where there is no man:
#
#   cmake -DMANDOC=mandoc -DCOL=col -DINPUT=rtetrk.1 -DOUTPUT=rtetrk.txt \
#     -P manual_text.cmake
#
# mandoc lays the page out in ASCII, with bold and underlined words as
# overstrikes (a character, a backspace, the character again); col -bx keeps
# the last character of each and leaves runs of spaces as spaces, not tabs.
# The lines end in CR LF, as Windows' own text files do.

foreach(variable MANDOC COL INPUT OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "manual_text.cmake needs -D${variable}=...")
  endif()
endforeach()

execute_process(
  COMMAND ${MANDOC} -T ascii ${INPUT}
  COMMAND ${COL} -bx
  OUTPUT_VARIABLE text
  RESULTS_VARIABLE results
  ERROR_VARIABLE errors)
foreach(result IN LISTS results)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR
      "${MANDOC} -T ascii ${INPUT} | ${COL} -bx failed (${results}):\n"
      "${errors}")
  endif()
endforeach()
if(text STREQUAL "")
  message(FATAL_ERROR "${MANDOC} -T ascii ${INPUT} printed nothing")
endif()

string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
