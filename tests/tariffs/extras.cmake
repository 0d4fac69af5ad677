quiveral_add_test(tst_registroextras SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_registroextras.cpp LIBS quiveral_extras)
