#pragma once
// Reopening a port after the settings dialog changed it.
class TCustomComPort;
class TQor_Params;

// The settings menu action after "Ok": closes the port if it is open, gives it
// the name ComPort, sets 9600 baud and opens it, clearing ComPortError; when any
// of this fails ComPortError becomes PortUnavailableError of the port name.
// Returns whether the port is open now (when not, the tray shows its grey
// icon). Must not be called with the settings lock or the link lock held:
// closing the port waits for its event thread.
bool ApplyPortSettings(TQor_Params& aParams, TCustomComPort& aPort);
