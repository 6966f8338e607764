# Configures a fresh build with BUILD_TESTING off while GoogleTest and Google Benchmark cannot be
# found (a REQUIRED search for either would fail, and any search at all is logged and refused),
# then builds the desktop game. Usage: cmake -DSOURCE=... -DWORK=... -P play_build.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
          --debug-find-pkg=GTest,benchmark
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring without the test tools failed:\n${out}")
endif()
# --debug-find-pkg logs every search for the two packages, and CMake warns of the two switches
# that no search read.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
if(flat MATCHES "CMake Debug Log" OR NOT flat MATCHES
   "variables were not used by the project: CMAKE_DISABLE_FIND_PACKAGE_GTest CMAKE_DISABLE_FIND_PACKAGE_benchmark")
  message(FATAL_ERROR "configuring without the test tools looked for them:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target vorlix -j2
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/vorlix)
  message(FATAL_ERROR "building vorlix without the test tools failed:\n${out}")
endif()
# Nothing of the tests is configured: no test list, no test program's build rules.
if(EXISTS ${WORK}/tests OR EXISTS ${WORK}/bench)
  message(FATAL_ERROR "BUILD_TESTING=OFF still configured the tests or the benchmarks")
endif()
message(STATUS "vorlix built without GoogleTest or Google Benchmark")
file(REMOVE_RECURSE ${WORK})
