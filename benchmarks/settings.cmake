add_executable(bench_settings ${CMAKE_CURRENT_LIST_DIR}/bench_settings.cpp)
target_link_libraries(bench_settings PRIVATE zedi_driver_data zedi_office benchmark::benchmark_main)
