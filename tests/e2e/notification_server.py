"""A stand-in for a desktop's notification server on the session bus, run
with the system's Python (python3-gi): owns org.freedesktop.Notifications,
writes each Notify call as a JSON line to RECORD, runs COMMAND once it owns
the name, and ends with COMMAND's exit status.

usage: notification_server.py RECORD COMMAND [ARGUMENT...]"""
import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
INTERFACE = f"""<node><interface name="{NAME}">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{{sv}}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
</interface></node>"""


def main():
    record, command = sys.argv[1], sys.argv[2:]
    loop, status = GLib.MainLoop(), [1]

    def called(connection, sender, path, interface, method, parameters, invocation):
        app, _, icon, summary, body, _, hints, timeout = parameters.unpack()
        with open(record, "a") as f:
            f.write(json.dumps({"app": app, "icon": icon, "summary": summary, "body": body,
                                "urgency": hints.get("urgency"), "timeout": timeout}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (1,)))

    def ended(pid, wait_status):
        status[0] = os.waitstatus_to_exitcode(wait_status)
        loop.quit()

    def acquired(connection, name):
        flags = GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD
        pid = GLib.spawn_async(command, flags=flags)[0]
        GLib.child_watch_add(GLib.PRIORITY_DEFAULT, pid, ended)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/org/freedesktop/Notifications", node.interfaces[0], called, None, None)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, acquired, None)
    loop.run()
    sys.exit(status[0])


if __name__ == "__main__":
    main()
