quiveral_add_test(tst_tarifas SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tarifas.cpp LIBS quiveral_tariffs)
quiveral_add_test(tst_cobro SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cobro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cobro_referencia.cpp ${CMAKE_CURRENT_LIST_DIR}/cobro_referencia.h LIBS quiveral_tariffs)
quiveral_add_test(tst_editortarifas SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_editortarifas.cpp LIBS quiveral_mainwindow)
quiveral_add_xvfb_test(tst_pegadotarifas SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pegadotarifas.cpp LIBS quiveral_mainwindow)
