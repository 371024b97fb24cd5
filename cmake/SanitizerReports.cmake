# cmake -DREPORTS=FOLDER -DMODE=clear|check -P SanitizerReports.cmake
# The sanitized test run's report folder (cmake/Testing.cmake): `clear` empties it before the
# tests; `check` fails, printing each report, when any process wrote one during them.
if(MODE STREQUAL "clear")
    file(REMOVE_RECURSE ${REPORTS})
    file(MAKE_DIRECTORY ${REPORTS})
    return()
endif()
file(GLOB reports ${REPORTS}/*)
if(NOT reports)
    message(STATUS "no sanitizer reports")
    return()
endif()
foreach(report IN LISTS reports)
    file(READ ${report} text)
    message("--- ${report}\n${text}")
endforeach()
list(LENGTH reports count)
message(FATAL_ERROR "${count} sanitizer report(s) in ${REPORTS}: file names are TEST.PROGRAM.PID")
