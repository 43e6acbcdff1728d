# The actions' side effects: alerts, sounds, the screen flash, opening applications, the log
# file and the events list.
target_sources(pathwarden_monitor PRIVATE
    AudioDuration.cpp AudioDuration.h
    AudioSinkSoundPlayer.cpp AudioSinkSoundPlayer.h
    DesktopActionRunner.cpp DesktopActionRunner.h
    EventListModel.cpp EventListModel.h
    EventLogFile.cpp EventLogFile.h
    MatchedEventList.h
    ScreenFlash.cpp ScreenFlash.h
    Sound.cpp Sound.h
    SoundChoice.h
    SoundFile.cpp SoundFile.h
    SoundPlayer.h
    SoundStream.cpp SoundStream.h
)
target_link_libraries(pathwarden_monitor
    PUBLIC pathwarden_platform Qt6::Widgets Qt6::Multimedia
    PRIVATE PkgConfig::SNDFILE)
