# Tests of the event source and watching (real inotify on temporary folders).
add_executable(event_source_tests
    EventSourceTestMain.cpp
    MountTableTest.cpp
    RecordBatcherTest.cpp
    TrashInfoTest.cpp
    WatcherTest.cpp
)
target_link_libraries(event_source_tests PRIVATE pathwarden_monitor Qt6::Test GTest::gtest pathwarden_warnings)
gtest_discover_tests(event_source_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
