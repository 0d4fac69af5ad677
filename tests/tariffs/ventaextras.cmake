quiveral_add_test(tst_articulos SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_articulos.cpp LIBS quiveral_ventaextras)
quiveral_add_test(tst_reporteextras SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reporteextras.cpp LIBS quiveral_ventaextras quiveral_tariffs)
