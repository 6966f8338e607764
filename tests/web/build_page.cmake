# Builds the web page from SOURCE into WORK with Emscripten (EMCMAKE), as scripts/web.sh does.
# Emscripten's tools need acorn, which Debian keeps where only its own Node.js looks by itself.
if(DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} "$ENV{NODE_PATH}:/usr/share/nodejs")
else()
  set(ENV{NODE_PATH} "/usr/share/nodejs")
endif()
# A launcher for the host's compiler means nothing to Emscripten's.
unset(ENV{CMAKE_CXX_COMPILER_LAUNCHER})
unset(ENV{CMAKE_C_COMPILER_LAUNCHER})
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the web page failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --parallel ${cores} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the web page failed (${status})")
endif()
