# pathwarden_add_widget_test(<name> SOURCES <file>... LIBS <target>...
#                            [NO_SESSION_BUS] [NO_SOUND_SERVER] [SKIP_RETURN_CODE <code>]
#                            [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value>...])
#
# A QtTest executable run by ctest on Qt's offscreen platform with a private runtime folder of its
# own (0700, as XDG_RUNTIME_DIR must be), so that no test reaches the desktop it runs on.
# NO_SESSION_BUS points the session bus at a socket that does not exist; NO_SOUND_SERVER does the
# same for PulseAudio, so that audio output fails at once instead of playing.
function(pathwarden_add_widget_test name)
    cmake_parse_arguments(PARSE_ARGV 1 widget_test "NO_SESSION_BUS;NO_SOUND_SERVER"
                          "SKIP_RETURN_CODE;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT")
    if(widget_test_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "pathwarden_add_widget_test(${name}): unknown arguments ${widget_test_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT widget_test_TIMEOUT)
        set(widget_test_TIMEOUT 120)
    endif()

    qt_add_executable(${name} ${widget_test_SOURCES})
    target_link_libraries(${name} PRIVATE ${widget_test_LIBS} pathwarden_test_support Qt6::Test pathwarden_warnings)

    set(runtime ${CMAKE_CURRENT_BINARY_DIR}/${name}-runtime)
    file(MAKE_DIRECTORY ${runtime})
    file(CHMOD ${runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(environment QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${runtime})
    if(widget_test_NO_SESSION_BUS)
        list(APPEND environment DBUS_SESSION_BUS_ADDRESS=unix:path=${runtime}/no-bus)
    endif()
    if(widget_test_NO_SOUND_SERVER)
        list(APPEND environment PULSE_SERVER=unix:${runtime}/no-pulse)
    endif()
    list(APPEND environment ${widget_test_ENVIRONMENT})

    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${widget_test_TIMEOUT})
    if(DEFINED widget_test_SKIP_RETURN_CODE)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${widget_test_SKIP_RETURN_CODE})
    endif()
endfunction()
