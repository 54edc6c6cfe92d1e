#!/usr/bin/env python3
"""The Windows tray program's responsiveness under Wine, beside the Qt tray's
figures of tray_bench (run by scripts/bench-windows-tray.sh, which prepares
the virtual display with its tray host, the Wine prefix and the COM port).

1. Start -> icon shown: from starting brantovel.exe under Wine to its icon's
   pixels in the tray host. Reference: a second start while the first runs,
   which loads the same program and ends after its single-instance check,
   before any window of its own (as `brantovel --version` is for the Qt tray).
2. State event -> icon change: command 1 written to the printer's end of the
   cable; the archiver raises its state event while handling it, just before
   its reply. Measured: the reply's last byte and the icon turning yellow,
   both from the request's write; the difference is the hand-over from the
   port's event thread to the window and the notification area's redraw.

The tray strip is read straight from the X server (XGetImage) about every
millisecond.

Usage: windows_tray_bench.py TRAY_EXE DRIVER_EXE PRINTER_END [RUNS]"""
import ctypes
import ctypes.util
import os
import select
import statistics
import subprocess
import sys
import time
import tty

WINE = "/usr/lib/wine/wine64"
STRIP = (640, 0, 160, 24)  # the tray host's strip: x, y, width, height


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)


def icon_state():
    """grey, yellow, green or none, as in tests/windows/gui/gui_common.sh."""
    x, y, w, h = STRIP
    image = x11.XGetImage(display, root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    im = image.contents
    raw = ctypes.string_at(im.data, im.bytes_per_line * h)
    step = im.bits_per_pixel // 8
    yellow = green = dark = 0
    for row in range(h):
        line = raw[row * im.bytes_per_line:row * im.bytes_per_line + w * step]
        for i in range(0, len(line), step):
            b, g, r = line[i], line[i + 1], line[i + 2]
            if r > 170 and g > 140 and b < 110:
                yellow += 1
            elif g > 110 and r < 120 and b < 130 and g - r > 40:
                green += 1
            elif max(r, g, b) < 170 and max(r, g, b) - min(r, g, b) < 30:
                dark += 1
    x11.XFree(im.data)
    x11.XFree(image)
    if yellow >= 12 and yellow > green:
        return "yellow"
    if green >= 12:
        return "green"
    return "grey" if dark >= 12 else "none"


def wait_state(wanted, limit=60.0):
    end = time.monotonic() + limit
    while True:
        state = icon_state()
        if state == wanted if isinstance(wanted, str) else state in wanted:
            return time.monotonic()
        if time.monotonic() > end:
            raise RuntimeError(f"the icon is {state}, not {wanted}, after {limit} s")
        time.sleep(0.001)


def driver(*args):
    return subprocess.run([WINE, DRIVER, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          check=True).stdout.strip()


def one_run(printer_end):
    t0 = time.monotonic()
    tray = subprocess.Popen([WINE, TRAY], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    shown = wait_state("grey") - t0
    time.sleep(0.5)  # let it settle (its port open) before the requests

    t0 = time.monotonic()
    subprocess.run([WINE, TRAY], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    second = time.monotonic() - t0

    fd = os.open(printer_end, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    tty.setraw(fd)
    while select.select([fd], [], [], 0)[0]:
        os.read(fd, 4096)
    t0 = time.monotonic()
    os.write(fd, bytes([0x02, 0x01, 0x00, 0x00, 0x00, 0x03]))
    reply, replied, changed = b"", None, None
    end = t0 + 30
    while (replied is None or changed is None) and time.monotonic() < end:
        if replied is None and select.select([fd], [], [], 0)[0]:
            reply += os.read(fd, 4096)
            size = 5 + (reply[3] | reply[4] << 8) + 1 if len(reply) >= 5 else 0
            if size and reply[-1] == 0x03 and len(reply) in (size, size + 4):  # with its checksum or not
                replied = time.monotonic() - t0
        if changed is None and icon_state() == "yellow":
            changed = time.monotonic() - t0
        time.sleep(0.0005)
    os.close(fd)
    if replied is None or changed is None:
        raise RuntimeError(f"no reply or no yellow icon after command 1 (reply {reply.hex()})")

    driver("tray-click")
    driver("menu-keys", "up", "return")
    tray.wait(timeout=60)
    wait_state("none")
    return shown, second, replied, changed


def main():
    global TRAY, DRIVER
    TRAY, DRIVER, printer_end = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    one_run(printer_end)  # warm the caches
    figures = [one_run(printer_end) for _ in range(runs)]
    ms = lambda values: statistics.median(values) * 1e3
    shown, second, replied, changed = (list(column) for column in zip(*figures))
    print(f"start -> icon shown under Wine: median {ms(shown):.0f} ms, max {max(shown) * 1e3:.0f} ms; "
          f"a refused second start (loaded and ended): median {ms(second):.0f} ms; "
          f"ratio {ms(shown) / ms(second):.2f}")
    hop = [c - r for c, r in zip(changed, replied)]
    print(f"command 1 -> reply's last byte: median {ms(replied):.1f} ms; command 1 -> icon yellow: "
          f"median {ms(changed):.1f} ms, max {max(changed) * 1e3:.1f} ms; "
          f"icon after the reply: median {ms(hop):.1f} ms, max {max(hop) * 1e3:.1f} ms ({runs} runs)")


if __name__ == "__main__":
    main()
