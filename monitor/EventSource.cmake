# The inotify event source and watching.
target_sources(pathwarden_monitor PRIVATE
    EventSource.h
    InotifyEventSource.cpp InotifyEventSource.h
    InotifyWorker.cpp InotifyWorker.h
    JoinedPath.h
    MountTable.cpp MountTable.h
    RecordBatcher.cpp RecordBatcher.h
    TrashArrivals.cpp TrashArrivals.h
    TrashInfo.cpp TrashInfo.h
    WatchStatusView.h
    WatchTree.cpp WatchTree.h
    Watcher.cpp Watcher.h
)
target_link_libraries(pathwarden_monitor PUBLIC pathwarden_platform_core Qt6::Core PRIVATE Threads::Threads)
