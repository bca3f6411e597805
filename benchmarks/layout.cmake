# Long values broken into the lines of a box with the real font.
add_executable(bench_layout ${CMAKE_CURRENT_LIST_DIR}/bench_layout.cpp)
target_link_libraries(bench_layout PRIVATE reportkit_qt appkit benchmark::benchmark)
