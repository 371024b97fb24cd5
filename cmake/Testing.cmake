# Sanitized builds (the asan preset: -fsanitize=address in CMAKE_CXX_FLAGS). Every test, and every
# program it starts (ferrum, the program under test, merixcfg), runs with the same sanitizer
# options through its environment, and writes its reports into one folder rather than to stderr:
# a child's stderr may go to a log no one reads, or into output a test only searches. A fixture
# empties the folder before the tests and, after them, fails showing any report found there; a
# test whose own process reports fails by its exit code as well.
# The undefined-behaviour checker ignores log_path and always writes to stderr: a test fails on
# such a line in its output too (its process has stopped there: -fno-sanitize-recover=all).
string(REGEX MATCH "-fsanitize=[^ ]*address" MERIX_SANITIZED "${CMAKE_CXX_FLAGS}")
set(MERIX_SANITIZER_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)
set(MERIX_UBSAN_REPORT "[^ ]+:[0-9]+:[0-9]+: runtime error: ")
if(MERIX_SANITIZED AND MERIX_BUILD_TESTS)
    file(MAKE_DIRECTORY ${MERIX_SANITIZER_REPORTS})
    set(reports_script ${CMAKE_CURRENT_LIST_DIR}/SanitizerReports.cmake)
    add_test(NAME sanitizer_reports_clear
        COMMAND ${CMAKE_COMMAND} -DREPORTS=${MERIX_SANITIZER_REPORTS} -DMODE=clear -P ${reports_script})
    add_test(NAME sanitizer_reports
        COMMAND ${CMAKE_COMMAND} -DREPORTS=${MERIX_SANITIZER_REPORTS} -DMODE=check -P ${reports_script})
    set_tests_properties(sanitizer_reports_clear PROPERTIES FIXTURES_SETUP merix_sanitizer_reports)
    set_tests_properties(sanitizer_reports PROPERTIES FIXTURES_CLEANUP merix_sanitizer_reports)
endif()

# merix_test_environment(OUT NAME [ASAN_OPTIONS option=value...]): the environment entries of the
# tests NAME stands for, with further ASan options for them in a sanitized build (leak checks
# suppressed only inside system libraries: cmake/lsan-suppressions.txt).
function(merix_test_environment out name)
    cmake_parse_arguments(S "" "" "ASAN_OPTIONS" ${ARGN})
    # The user's history and settings stay out of the tests: both folders live in the build tree.
    set(environment ${S_UNPARSED_ARGUMENTS}
        "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state"
        "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
    if(MERIX_SANITIZED)
        set(common "log_path=${MERIX_SANITIZER_REPORTS}/${name}:log_exe_name=1:halt_on_error=1")
        set(extra "")
        foreach(option IN LISTS S_ASAN_OPTIONS)
            string(APPEND extra ":${option}")
        endforeach()
        list(APPEND environment
            "ASAN_OPTIONS=${common}:detect_leaks=1:check_initialization_order=1${extra}"
            "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan-suppressions.txt:print_suppressions=0"
            "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
    endif()
    set(${out} ${environment} PARENT_SCOPE)
endfunction()

# merix_add_gtest(NAME SOURCES src... LIBS lib... [QT] [TIMEOUT s] [LABELS l]
#                 [ASAN_OPTIONS option=value...])
# One GoogleTest executable; every test case becomes a CTest test with a timeout, so a hanging
# case fails instead of blocking the run, and runs on the offscreen Qt platform. QT links the
# Qt test support and its main, which creates the application object before the first test.
# ASAN_OPTIONS: further ASan options for these tests in a sanitized build.
function(merix_add_gtest name)
    cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS;LABELS;ASAN_OPTIONS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    add_executable(${name} ${T_SOURCES})
    if(T_QT)
        target_link_libraries(${name} PRIVATE ${T_LIBS} merix_test_qt_main merix_test_qt
            GTest::gmock GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    endif()
    # Only present values: an empty one would vanish from the list and make the next keyword its
    # value. One label, as the discovered tests' properties cannot carry a list.
    set(properties TIMEOUT ${T_TIMEOUT})
    list(LENGTH T_LABELS label_count)
    if(label_count GREATER 1)
        message(FATAL_ERROR "merix_add_gtest(${name}): one label only")
    elseif(label_count EQUAL 1)
        list(APPEND properties LABELS ${T_LABELS})
    endif()
    if(MERIX_SANITIZED)
        list(APPEND properties FIXTURES_REQUIRED merix_sanitizer_reports
            FAIL_REGULAR_EXPRESSION "${MERIX_UBSAN_REPORT}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES ${properties})
    # The environment is a list, which those properties cannot carry either: a script that ctest
    # reads after the discovered tests sets it on all of them.
    merix_test_environment(environment ${name} "QT_QPA_PLATFORM=offscreen"
        ASAN_OPTIONS ${T_ASAN_OPTIONS})
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${script} "if(${name}_TESTS)\n"
        "    set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# merix_add_benchmark(NAME SOURCES src... LIBS lib...): a Google Benchmark executable (never a test).
function(merix_add_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
    # A benchmark measures through the libraries; it declares no Qt objects of its own.
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# merix_add_fuzzer(NAME SOURCES src... LIBS lib...): a libFuzzer target named fuzz_NAME.
function(merix_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# merix_add_e2e_test(NAME COMMAND cmd... [TIMEOUT s] [ENVIRONMENT var=value...])
# An end-to-end test: CMD runs on a private virtual desktop (scripts/with-display.sh: Xvfb, its
# own session bus and accessibility bus, Qt's accessibility bridge on), with MERIX_BIN naming the
# folder of the built programs, MERIX_SOURCE_DIR the source tree, and tests/e2e (the accessibility
# client helpers) on PYTHONPATH.
# Label e2e, so `ctest -L e2e` runs these alone and `ctest -LE e2e` leaves them out.
set(MERIX_E2E_PYTHON /usr/bin/python3 CACHE FILEPATH
    "Python with pyatspi (Debian's) for the end-to-end tests")
function(merix_add_e2e_test name)
    cmake_parse_arguments(E "" "TIMEOUT" "COMMAND;ENVIRONMENT" ${ARGN})
    if(NOT E_TIMEOUT)
        set(E_TIMEOUT 120)
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display.sh ${E_COMMAND})
    merix_test_environment(environment ${name}
        "MERIX_BIN=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
        "MERIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        "PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/e2e"
        "PYTHONDONTWRITEBYTECODE=1"
        "PYTHONWARNINGS=ignore::DeprecationWarning"  # pyatspi calls getters libatspi deprecates
        ${E_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${E_TIMEOUT} LABELS e2e
        ENVIRONMENT "${environment}")
    if(MERIX_SANITIZED)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED merix_sanitizer_reports
            FAIL_REGULAR_EXPRESSION "${MERIX_UBSAN_REPORT}")
    endif()
endfunction()
