"""Reads the icon pixmaps a StatusNotifierItem host receives and checks each one: square, the
shield as tall as the image (within a pixel or two) and centred. Prints one line per size.

Usage: sni_icon_check.py SERVICE PATH
"""
import sys

from gi.repository import Gio, GLib


def main(service, path):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "IconPixmap")),
                          GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
    pixmaps = reply.unpack()[0]
    sizes = sorted(width for width, height, _ in pixmaps)
    failures = []
    for width, height, data in pixmaps:
        data = bytes(data)
        # ARGB32 in network byte order: alpha first.
        opaque = [(i % width, i // width) for i in range(width * height) if data[4 * i] > 32]
        if not opaque:
            failures.append(f"{width}x{height}: empty")
            continue
        xs = [x for x, _ in opaque]
        ys = [y for _, y in opaque]
        left, right = min(xs), width - 1 - max(xs)
        top, bottom = min(ys), height - 1 - max(ys)
        print(f"{width}x{height}: margins left {left} right {right} top {top} bottom {bottom}")
        if width != height:
            failures.append(f"{width}x{height}: not square")
        if abs(left - right) > 1 or abs(top - bottom) > 1:
            failures.append(f"{width}x{height}: not centred")
        if top + bottom > max(2, height // 8):
            failures.append(f"{width}x{height}: the shield fills {height - top - bottom} of {height} rows")
    for wanted in (16, 22, 24, 32):
        if wanted not in sizes:
            failures.append(f"no {wanted}x{wanted} pixmap among {sizes}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
