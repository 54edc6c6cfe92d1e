#pragma once
// The termios settings behind raw_terminal.h, shared with the serial device.
#include <termios.h>

// Raw 8N1 without handshake, HUPCL cleared, reads returning at once.
void SetRawLine(termios& t);
// The speed_t of a line speed; false for a speed without a standard constant.
bool SpeedConstant(int baud, speed_t& out);
