# Installs the tests' browser driver into WORK from SOURCE's package.json and lockfile, exactly as
# locked (npm ci), without install scripts; puppeteer-core downloads no browser.
foreach(file package.json package-lock.json)
  configure_file(${SOURCE}/${file} ${WORK}/${file} COPYONLY)
endforeach()
set(ENV{PUPPETEER_SKIP_DOWNLOAD} 1)
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts --loglevel=error WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci failed (${status})")
endif()
