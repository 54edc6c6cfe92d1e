#pragma once
// Terminals in raw mode: the serial device of the link and the far ends that
// stand in for the printer (the simulator, the tests, the benchmarks) all set
// their lines up here.
#include <string>

// Puts the terminal `fd` into raw 8N1 mode: no echo, no line editing, no
// character translation, no flow control, modem lines ignored, HUPCL cleared,
// and reads that return at once with what is waiting. Throws std::system_error.
void MakeRawTerminal(int fd);

// Sets the terminal's line speed in both directions. Throws
// std::invalid_argument for a speed without a standard setting (14400, 56000,
// ...) and std::system_error when the driver refuses.
void SetTerminalSpeed(int fd, int bitsPerSecond);

// Drops what waits in both directions / waits until the output has left.
void FlushTerminal(int fd);
void DrainTerminal(int fd);

// A new pseudo-terminal pair in raw mode (set through the master, it is what
// whoever opens the slave finds). The master is non-blocking and closed on exec;
// the caller owns and closes it. Throws std::system_error.
struct PseudoTerminal {
    int Master = -1;
    std::string SlavePath;
};
PseudoTerminal OpenRawPseudoTerminal();
