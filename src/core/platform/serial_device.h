#pragma once
// A serial device opened for the link: exclusive, raw 8N1, no flow control,
// DTR and RTS inactive, non-blocking. The port object (TComPort) builds its
// behaviour on top; this layer only speaks to the operating system.
#include <memory>
#include <stdexcept>
#include <string>

// The operation that failed; the port object turns it into its error code.
enum class SerialOp { Open, Read, Write, Purge, InputCount };

// The operation's name in error messages, e.g. "input count".
const char* SerialOpName(SerialOp op);

class SerialDeviceError : public std::runtime_error {
  public:
    SerialDeviceError(SerialOp op, int osError);
    SerialOp Op;
    int OsError; // errno (Windows: GetLastError)
};

// What woke the event thread.
enum class SerialWait { Readable, Stopped, HungUp };

class SerialDevice {
  public:
    // Opens `path` for reading and writing, exclusively: another open of the
    // same device (by this or another process, root included) fails. Throws
    // SerialDeviceError(Open) on any failure, including a path that is not a tty.
    static std::unique_ptr<SerialDevice> OpenExclusive(const std::string& path);
    ~SerialDevice(); // releases the exclusive hold and closes
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Raw 8N1, no handshake, HUPCL cleared, at `baud`. Returns whether the
    // driver took the speed; a refusal keeps the previous speed (the raw mode
    // is applied anyway so that bytes pass unchanged).
    bool ApplyLineSettings(int baud);

    int InputCount();                           // bytes waiting to be read
    int ReadAvailable(void* buffer, int count); // what waits, at most count; never blocks
    // Writes all bytes unless the deadline of 100 ms per byte + 1000 ms passes
    // first; returns the bytes written. A write still waiting for the line when
    // RequestStop is called is aborted: it fails (ECANCELED).
    int Write(const void* buffer, int count);
    void Purge(bool input, bool output);

    // Blocks until bytes wait (when `bytes`), the device hangs up, or
    // RequestStop is called. Level-triggered: bytes still waiting wake it
    // again at once, so a waiter without use for them passes bytes = false.
    SerialWait WaitEvent(bool bytes = true);
    // Ends the current and every later WaitEvent and aborts a waiting Write;
    // callable from any thread.
    void RequestStop();

    // Whether a read found the device gone (end of file or I/O error).
    bool HungUp() const;

    // Whether the device at the end of the read is gone: called when a wait
    // reported bytes but none are counted. A byte read while looking is kept
    // and delivered by the next read.
    bool ProbeHangup();

  private:
    // The open device with what its waits and reads need, defined by each
    // backend: posix/serial_device.cpp (a descriptor and a stop eventfd),
    // win32/serial_device.cpp (an overlapped handle and a stop event).
    struct State;
    explicit SerialDevice(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
