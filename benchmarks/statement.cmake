# Rendering statements of growing length: the time per row must stay flat.
add_executable(bench_statement ${CMAKE_CURRENT_LIST_DIR}/bench_statement.cpp)
target_link_libraries(bench_statement PRIVATE zedi_reports benchmark::benchmark_main)
