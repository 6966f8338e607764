# Copies the build's CMake files and removes one folder or file the build names, or adds a test
# folder it does not name: the configuration must stop and name it.
# Usage: cmake -DSOURCE=... -DWORK=... -P missing_folder.cmake
# One build folder for all cases, so that the compilers are examined once.
file(REMOVE_RECURSE ${WORK})
foreach(missing tests/engine src/screens src/app/desktop.cmake +tests/unnamed)
  file(REMOVE_RECURSE ${WORK}/source)
  # The CMake files, sources and assets, without builds and history.
  file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/*)
  foreach(entry ${entries})
    if(NOT entry MATCHES "^(build|\\.git)")
      file(COPY ${SOURCE}/${entry} DESTINATION ${WORK}/source)
    endif()
  endforeach()
  if(missing MATCHES "^\\+(.*)")
    set(missing ${CMAKE_MATCH_1})
    file(WRITE ${WORK}/source/${missing}/CMakeLists.txt "add_test(NAME unnamed COMMAND true)\n")
  else()
    file(REMOVE_RECURSE ${WORK}/source/${missing})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
  get_filename_component(name ${missing} NAME)
  string(FIND "${flat}" "${name}" named)
  if(status EQUAL 0 OR named EQUAL -1)
    message(FATAL_ERROR "with ${missing} missing or unnamed the configuration did not stop naming it (status ${status}):\n${out}")
  endif()
  message(STATUS "${missing} missing or unnamed: the configuration stops")
endforeach()
file(REMOVE_RECURSE ${WORK})
