# The inotify event source and watching: target_sources(pathwarden_monitor ...).
