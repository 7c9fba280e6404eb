# Configures the probe build with Qt put at PROBE and expects EXPECT ("pass" or the path the
# error must name).
set(build ${WORK_DIR}/${PROBE})
file(REMOVE_RECURSE ${build})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/layer_probe -B ${build} -G Ninja
          -DTABLO_SOURCE_DIR=${TABLO_SOURCE_DIR} -DPROBE=${PROBE}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "\n" " " output "${output}")
string(REGEX REPLACE " +" " " output "${output}")
if(EXPECT STREQUAL "pass")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Qt-free build was refused: ${output}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "Qt at ${PROBE} was let through")
elseif(NOT output MATCHES "links Qt \\(${EXPECT}\\)")
  message(FATAL_ERROR "The error does not name ${EXPECT}: ${output}")
endif()
