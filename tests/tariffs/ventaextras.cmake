quiveral_add_test(tst_articulos SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_articulos.cpp LIBS quiveral_ventaextras)
quiveral_add_test(tst_reporteextras SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reporteextras.cpp LIBS quiveral_ventaextras quiveral_tariffs)
target_compile_definitions(tst_reporteextras PRIVATE
    QUIVERAL_EXTRAS_GOLDEN="${CMAKE_CURRENT_LIST_DIR}/reporteextras_golden")
