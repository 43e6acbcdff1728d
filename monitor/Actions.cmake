# The actions' side effects: target_sources(pathwarden_monitor ...).
