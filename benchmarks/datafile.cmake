add_executable(bench_datafile ${CMAKE_CURRENT_LIST_DIR}/bench_datafile.cpp)
target_link_libraries(bench_datafile PRIVATE zedi_driver_data zedi_office benchmark::benchmark_main)
