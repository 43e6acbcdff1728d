# Tests of the actions, run offscreen with a private runtime folder (and so no audio device).
set(PATHWARDEN_ACTIONS_TEST_RUNTIME ${CMAKE_CURRENT_BINARY_DIR}/actions-runtime)
file(MAKE_DIRECTORY ${PATHWARDEN_ACTIONS_TEST_RUNTIME})
file(CHMOD ${PATHWARDEN_ACTIONS_TEST_RUNTIME} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

add_library(pathwarden_sound_fixtures STATIC SoundFixtures.cpp SoundFixtures.h)
target_link_libraries(pathwarden_sound_fixtures
    PUBLIC Qt6::Core PRIVATE PkgConfig::SNDFILE pathwarden_warnings)

foreach(actions_test IN ITEMS ActionsTest EventListModelTest LaunchAppTest SoundTest)
    qt_add_executable(${actions_test} ${actions_test}.cpp)
    target_link_libraries(${actions_test} PRIVATE
        pathwarden_monitor pathwarden_sound_fixtures Qt6::Test pathwarden_warnings)
    add_test(NAME ${actions_test} COMMAND ${actions_test})
    set_tests_properties(${actions_test} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${PATHWARDEN_ACTIONS_TEST_RUNTIME};PULSE_SERVER=unix:${PATHWARDEN_ACTIONS_TEST_RUNTIME}/no-pulse"
        TIMEOUT 120)
endforeach()
