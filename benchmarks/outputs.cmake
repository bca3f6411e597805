# The Qt outputs: text measured with the real font, and PDF pages written.
add_executable(bench_outputs ${CMAKE_CURRENT_LIST_DIR}/bench_outputs.cpp)
target_link_libraries(bench_outputs PRIVATE reportkit_qt appkit benchmark::benchmark)
