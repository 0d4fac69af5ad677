# Tariff files, tables, currency and the charge of a stay (no widgets).
add_library(quiveral_tariffs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tarifas.cpp ${CMAKE_CURRENT_LIST_DIR}/tarifas.h
    ${CMAKE_CURRENT_LIST_DIR}/cobro.cpp ${CMAKE_CURRENT_LIST_DIR}/cobro.h
)
target_include_directories(quiveral_tariffs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quiveral_tariffs PUBLIC quiveral_common)

# The tariff editor window.
add_library(quiveral_tariffs_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/form6.cpp ${CMAKE_CURRENT_LIST_DIR}/form6.h
)
target_link_libraries(quiveral_tariffs_gui PUBLIC quiveral_tariffs quiveral_common_gui Qt6::Widgets)
