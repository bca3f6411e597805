# A bare Qt process for comparison with whole runs of the program: start, one 100 ms timer, exit.
add_executable(bare_qt_start ${CMAKE_CURRENT_LIST_DIR}/bare_qt_start.cpp)
target_link_libraries(bare_qt_start PRIVATE Qt6::Widgets)
