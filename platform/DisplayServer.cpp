#include "platform/DisplayServer.h"

#include <QtGlobal>

namespace {

/// Qt reads "-platform NAME", also written with two dashes.
bool choosesPlatform(const QByteArrayList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform") {
            return true;
        }
    }
    return false;
}

} // namespace

DisplayEnvironment DisplayEnvironment::current()
{
    return {qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM")};
}

QByteArrayList applicationArguments(const QByteArrayList& arguments, const DisplayEnvironment& environment)
{
    const bool waylandWithXWayland = !environment.waylandDisplay.isEmpty() && !environment.display.isEmpty();
    // Qt takes the first argument for the program's name, so an empty list gets nothing either.
    if (!waylandWithXWayland || !environment.qtPlatform.isEmpty() || choosesPlatform(arguments) ||
        arguments.isEmpty()) {
        return arguments;
    }
    return arguments.mid(0, 1) + QByteArrayList{"-platform", "xcb"} + arguments.mid(1);
}
