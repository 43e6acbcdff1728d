# The watch harness for the peer benchmark: `bench/run-watch-bench.sh` drives it next to
# inotifywait through ../shared/bench/watch-bench.sh.
add_executable(watch_harness watch_harness.cpp)
target_link_libraries(watch_harness PRIVATE pathwarden_watch pathwarden_engine pathwarden_warnings)
set_target_properties(watch_harness PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
