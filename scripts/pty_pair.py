#!/usr/bin/env python3
"""Two linked pseudo terminals, like a null-modem cable: bytes written to one
slave come out of the other. Prints the two slave paths on one line, then
relays until killed. Used by scripts/screenshots.sh to put the printer
simulator (or a single request) on one end and brantovel on the other."""
import os
import pty
import select
import sys
import tty


def main():
    ends = []
    for _ in range(2):
        master, slave = pty.openpty()
        tty.setraw(slave)  # keep the slave open: the master never sees a hang-up
        ends.append((master, slave, os.ttyname(slave)))
    print(ends[0][2], ends[1][2], flush=True)
    a, b = ends[0][0], ends[1][0]
    while True:
        readable, _, _ = select.select([a, b], [], [])
        for fd in readable:
            data = os.read(fd, 4096)
            os.write(b if fd == a else a, data)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
