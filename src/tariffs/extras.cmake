# The extras log: sales of extras, newest first, and its end marker.
add_library(quiveral_extras STATIC
    ${CMAKE_CURRENT_LIST_DIR}/registroextras.cpp ${CMAKE_CURRENT_LIST_DIR}/registroextras.h
)
target_include_directories(quiveral_extras PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quiveral_extras PUBLIC quiveral_common)
