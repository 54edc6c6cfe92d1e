#pragma once
// The real serial port and the list of ports present.
#include "link/TCustomComPort.h"

#include <memory>
#include <string>
#include <vector>

// A closed TComPort with the link's settings: 8N1, no flow control, DTR and RTS
// inactive, 9600 baud, events handled on its own event thread.
std::unique_ptr<TCustomComPort> CreateComPort();

// Fills `list` with the serial ports present (device paths, in the order of their
// names and numbers); returns whether there is at least one.
bool EnumComPorts(std::vector<std::string>& list);

// Whether the named port is present: among EnumComPorts (letter case ignored) or an
// existing tty device (ptys and links to them count). Empty or blank names are not.
bool IsComPort(const std::string& aPort);
