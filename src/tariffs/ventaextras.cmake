# The extras sale: the price list as articles and the two extras reports
# (no widgets), and the sale window.
add_library(quiveral_ventaextras STATIC
    ${CMAKE_CURRENT_LIST_DIR}/articulos.cpp ${CMAKE_CURRENT_LIST_DIR}/articulos.h
    ${CMAKE_CURRENT_LIST_DIR}/reporteextras.cpp ${CMAKE_CURRENT_LIST_DIR}/reporteextras.h
)
target_include_directories(quiveral_ventaextras PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quiveral_ventaextras PUBLIC quiveral_extras quiveral_common)

add_library(quiveral_ventaextras_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/form4.cpp ${CMAKE_CURRENT_LIST_DIR}/form4.h
)
target_link_libraries(quiveral_ventaextras_gui PUBLIC quiveral_ventaextras quiveral_common_gui Qt6::Widgets)
