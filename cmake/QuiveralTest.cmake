# quiveral_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One small test program per unit, run headless through CTest.
function(quiveral_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test quiveral_testsupport ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=0"
        TIMEOUT 300)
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
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=0"
        TIMEOUT 300)
endfunction()
