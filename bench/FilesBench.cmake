# Loading rules and paths files far larger than the program writes: `build/bench/files_bench`.
find_package(benchmark REQUIRED)
add_executable(files_bench files_bench.cpp)
target_link_libraries(files_bench PRIVATE pathwarden_core pathwarden_test_support benchmark::benchmark pathwarden_warnings)
