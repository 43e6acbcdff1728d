# Events per second through classification and matching: `build/bench/core_bench`.
find_package(benchmark REQUIRED)
add_executable(core_bench core_bench.cpp)
target_link_libraries(core_bench PRIVATE pathwarden_core benchmark::benchmark pathwarden_warnings)
