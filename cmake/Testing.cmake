# merix_add_gtest(NAME SOURCES src... LIBS lib... [QT] [TIMEOUT s] [LABELS l])
# One GoogleTest executable; every test case becomes a CTest test with a timeout, so a hanging
# case fails instead of blocking the run, and runs on the offscreen Qt platform. QT links the
# Qt test support and its main, which creates the application object before the first test.
function(merix_add_gtest name)
    cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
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
    # The history of writes and reads goes to the build tree, never to the user's state folder.
    set(properties TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        ENVIRONMENT_MODIFICATION "XDG_STATE_HOME=set:${CMAKE_BINARY_DIR}/test-state")
    list(LENGTH T_LABELS label_count)
    if(label_count GREATER 1)
        message(FATAL_ERROR "merix_add_gtest(${name}): one label only")
    elseif(label_count EQUAL 1)
        list(APPEND properties LABELS ${T_LABELS})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES ${properties})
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
    set(environment
        "MERIX_BIN=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
        "MERIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        "PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/e2e"
        "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state"
        "PYTHONDONTWRITEBYTECODE=1"
        "PYTHONWARNINGS=ignore::DeprecationWarning"  # pyatspi calls getters libatspi deprecates
        ${E_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${E_TIMEOUT} LABELS e2e
        ENVIRONMENT "${environment}")
endfunction()
