# The widget side of the platform layer: the dialogs seam and opening and launching things with
# the desktop (GIO for desktop entries).
add_library(pathwarden_platform STATIC
    DesktopLauncher.cpp DesktopLauncher.h
    AccessibleWindows.cpp AccessibleWindows.h
    AlertMessageView.cpp AlertMessageView.h
    DialogParent.cpp DialogParent.h
    ListKeys.cpp ListKeys.h
    Dialogs.cpp Dialogs.h
    PlainText.cpp PlainText.h
    RestoreWindow.cpp RestoreWindow.h
    QtDialogs.cpp QtDialogs.h
    QuietWindow.cpp QuietWindow.h
)
pathwarden_layer_headers(pathwarden_platform platform)
target_link_libraries(pathwarden_platform
    PUBLIC pathwarden_platform_core Qt6::Widgets
    PRIVATE PkgConfig::GIO pathwarden_warnings)
# GIO has struct members named `signals`, which Qt's keyword macros would rewrite.
set_source_files_properties(DesktopLauncher.cpp PROPERTIES COMPILE_DEFINITIONS QT_NO_KEYWORDS)
