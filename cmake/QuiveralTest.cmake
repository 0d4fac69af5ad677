# How long ctest lets one test program run, in seconds. Only a fault should
# come near it: a test waits for what it needs (a gate program's end, a
# window's answer) as long as this allows, so a busy machine makes a test
# slower, never failing. The test reads it as QUIVERAL_PLAZO_S
# (tests/support/plazo.h) to say what it was waiting for before ctest ends it;
# Qt Test's own watchdog of one test function (5 minutes unless told) gets
# the same time.
set(QUIVERAL_PLAZO_PRUEBA 1500 CACHE STRING "Seconds ctest lets one test program run")
math(EXPR _plazo_ms "${QUIVERAL_PLAZO_PRUEBA} * 1000")
set(QUIVERAL_ENTORNO_PRUEBA
    "LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=0;QUIVERAL_PLAZO_S=${QUIVERAL_PLAZO_PRUEBA};QTEST_FUNCTION_TIMEOUT=${_plazo_ms}")

# The properties every test gets: its environment (plus `extra`) and its time.
function(quiveral_test_properties name extra)
    set(entorno ${QUIVERAL_ENTORNO_PRUEBA})
    if(extra)
        list(APPEND entorno ${extra})
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${entorno}" TIMEOUT ${QUIVERAL_PLAZO_PRUEBA})
endfunction()

# quiveral_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One small test program per unit, run headless through CTest.
function(quiveral_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test quiveral_testsupport ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    quiveral_test_properties(${name} "QT_QPA_PLATFORM=offscreen")
endfunction()

# quiveral_add_xvfb_test(<name> [PANTALLA WxHxD] SOURCES <files...> LIBS <targets...>)
# The same, run on an X screen of its own (tests/support/con_xvfb.sh): for a
# test that needs a real X server (the clipboard, a screen of a given size).
function(quiveral_add_xvfb_test name)
    cmake_parse_arguments(T "" "PANTALLA" "SOURCES;LIBS" ${ARGN})
    if(NOT T_PANTALLA)
        set(T_PANTALLA 1366x768x24)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test quiveral_testsupport ${T_LIBS})
    add_test(NAME ${name}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/support/con_xvfb.sh --pantalla ${T_PANTALLA} $<TARGET_FILE:${name}>)
    quiveral_test_properties(${name} "")
endfunction()
