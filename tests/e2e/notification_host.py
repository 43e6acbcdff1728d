#!/usr/bin/python3
"""A desktop notification service for the end-to-end checks, as a desktop's notification
daemon is one: it owns org.freedesktop.Notifications on the session bus, says it reads body
markup (as GNOME's and KDE's do, so a sender must escape what it means as text), and writes each
notification to NOTES_FILE as one JSON object per line: app_name, summary, body, urgency.

Usage: notification_host.py NOTES_FILE   (runs until it is terminated)
"""

import json
import signal
import sys

from gi.repository import Gio, GLib

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg name="app_name" type="s" direction="in"/>
      <arg name="replaces_id" type="u" direction="in"/>
      <arg name="app_icon" type="s" direction="in"/>
      <arg name="summary" type="s" direction="in"/>
      <arg name="body" type="s" direction="in"/>
      <arg name="actions" type="as" direction="in"/>
      <arg name="hints" type="a{sv}" direction="in"/>
      <arg name="expire_timeout" type="i" direction="in"/>
      <arg name="id" type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg name="id" type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/Notifications"


class Notifications:
    def __init__(self, notes_file):
        self.notes_file = notes_file
        self.count = 0

    def on_call(self, _connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "body-markup"],)))
        elif method == "Notify":
            app_name, _replaces, _icon, summary, body, _actions, hints, _timeout = parameters.unpack()
            self.count += 1
            with open(self.notes_file, "a", encoding="utf-8") as notes:
                notes.write(json.dumps({"app_name": app_name, "summary": summary, "body": body,
                                        "urgency": hints.get("urgency")}) + "\n")
            invocation.return_value(GLib.Variant("(u)", (self.count,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "tests", "1", "1.2")))
        else:
            invocation.return_value(None)


def main():
    service = Notifications(sys.argv[1])
    node = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML)
    loop = GLib.MainLoop()

    def on_bus(connection, _name):
        connection.register_object(PATH, node.interfaces[0], service.on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                     on_bus, None, lambda *_: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
