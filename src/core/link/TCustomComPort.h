#pragma once
// The serial port as the archiver sees it. TComPort (a real device) and test
// doubles derive from it, so that the receive engine runs against a real port
// or an in-memory fake alike.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// Speeds in declaration order; each is the rate in its name, brCustom the
// number in CustomBaudRate.
enum class TBaudRate {
    brCustom,
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000
};
int BaudRateValue(TBaudRate rate, int customBaudRate = 9600);

enum class TSyncMethod { smThreadSync, smWindowSync, smNone };
enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// An error of the serial layer. Its message is "COM Port Error: " followed by
// the text of FCode, then " on " and the port name when there is an OS error code.
class EComPort : public std::runtime_error {
  public:
    EComPort(int code, int osCode, const std::string& portName);
    int FCode;
    int FWinCode; // the OS error code, or -1 when there is none

    static std::string CodeText(int code);
};

class TCustomComPort {
  public:
    using RxCharEvent = std::function<void(TCustomComPort& Sender, int Count)>;
    using HangupEvent = std::function<void(TCustomComPort& Sender)>;

    virtual ~TCustomComPort() = default;

    virtual void Open() = 0;  // does nothing when open
    virtual void Close() = 0; // stops the event thread; does nothing when closed
    virtual bool Connected() const = 0;
    virtual int Read(void* buffer, int count) = 0;         // returns at once with what is waiting
    virtual int Write(const void* buffer, int count) = 0;  // bounded by 100 ms per byte + 1000 ms
    virtual void ClearBuffer(bool input, bool output) = 0; // EComPort 5 when closed
    virtual int InputCount() = 0;

    // Closes and reopens an open port when the name changes.
    virtual void SetPort(const std::string& name) = 0;
    virtual std::string Port() const = 0;
    // Applies the line settings at once when open.
    virtual void SetBaudRate(TBaudRate rate) = 0;
    virtual TBaudRate BaudRate() const = 0;

    // Raised on the event thread with the bytes waiting (never 0); set before Open.
    RxCharEvent OnRxChar;
    // Raised once on the event thread when the device went away (hang-up, error,
    // a read of 0 bytes); the event thread then ends. The owner must not Close the
    // port from inside the handler (Close joins the event thread): it hands the
    // re-check to another thread, which closes the port.
    HangupEvent OnHangup;
};
