#!/usr/bin/python3
"""A StatusNotifierItem tray host for the end-to-end checks, as KDE Plasma's panel or GNOME's
AppIndicator extension is one: it owns org.kde.StatusNotifierWatcher on the session bus, says
that a host is registered, and writes each item that registers to ITEMS_FILE as
"SERVICE OBJECT_PATH", one per line, so that the checks can click it (Activate) with gdbus.

Usage: sni_host.py ITEMS_FILE   (runs until it is terminated)
"""

import signal
import sys

from gi.repository import Gio, GLib

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_INTERFACE = "org.kde.StatusNotifierWatcher"


class Watcher:
    def __init__(self, items_file):
        self.items_file = items_file
        self.items = []

    def register_item(self, connection, sender, service):
        # An item names either its bus name (its object then sits at the usual path) or its path.
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, "/StatusNotifierItem"
        self.items.append(name + path)
        with open(self.items_file, "a", encoding="utf-8") as items:
            items.write(f"{name} {path}\n")
        connection.emit_signal(None, WATCHER_PATH, WATCHER_INTERFACE, "StatusNotifierItemRegistered",
                               GLib.Variant("(s)", (name + path,)))

    def on_call(self, connection, sender, _path, _interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            self.register_item(connection, sender, parameters.unpack()[0])
        invocation.return_value(None)

    def on_get_property(self, _connection, _sender, _path, _interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None


def main():
    watcher = Watcher(sys.argv[1])
    interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    loop = GLib.MainLoop()

    def on_bus_acquired(connection, _name):
        # Registered before the name is owned, so a client that sees the name finds the object.
        connection.register_object(WATCHER_PATH, interface, watcher.on_call, watcher.on_get_property, None)

    def on_name_lost(_connection, name):
        print(f"sni_host: could not own {name}", file=sys.stderr)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, WATCHER_INTERFACE, Gio.BusNameOwnerFlags.NONE, on_bus_acquired, None,
                     on_name_lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
