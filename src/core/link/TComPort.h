#pragma once
// The real serial port and the list of ports present.
#include "link/TCustomComPort.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TComPortSession;

// A serial device of the system (a path such as /dev/ttyUSB0). Open starts an
// event thread that raises OnRxChar while bytes wait and OnHangup once when
// the device goes away.
class TComPort : public TCustomComPort {
  public:
    TComPort();           // closed, Port "COM1", br9600, smThreadSync, tpNormal
    ~TComPort() override; // closes

    void Open() override;
    void Close() override;
    bool Connected() const override;
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    void ClearBuffer(bool input, bool output) override;
    int InputCount() override;

    void SetPort(const std::string& name) override;
    std::string Port() const override;
    void SetBaudRate(TBaudRate rate) override;
    TBaudRate BaudRate() const override;
    void SetCustomBaudRate(int rate); // the speed of brCustom
    int CustomBaudRate() const;

    // Assignable only while closed (EComPort 14). Handlers always run on the
    // event thread here; the priority is raised where the system permits.
    void SetSyncMethod(TSyncMethod method);
    TSyncMethod SyncMethod() const;
    void SetEventThreadPriority(TThreadPriority priority);
    TThreadPriority EventThreadPriority() const;

    // An exception that escaped OnRxChar: it ends the event thread as a
    // hang-up does (OnHangup is raised) and is kept here for the owner.
    std::exception_ptr EventThreadError() const;

  private:
    void EventLoop(const std::shared_ptr<TComPortSession>& session);
    std::shared_ptr<TComPortSession> CurrentSession() const;
    [[noreturn]] void RaiseClosed(int code) const;

    mutable std::mutex mutex_; // guards the fields below, never held while waiting for the event thread
    std::string port_ = "COM1";
    TBaudRate baudRate_ = TBaudRate::br9600;
    int customBaudRate_ = 9600;
    TSyncMethod syncMethod_ = TSyncMethod::smThreadSync;
    TThreadPriority priority_ = TThreadPriority::tpNormal;
    std::shared_ptr<TComPortSession> session_;               // set while open
    std::vector<std::shared_ptr<TComPortSession>> unjoined_; // closed from their own event thread
    std::exception_ptr eventError_;
};

// Orders port paths by name, then by the number that ends them: ttyS2 before
// ttyS10, ttyS* before ttyUSB*.
bool ComPortNameLess(const std::string& a, const std::string& b);

// A closed TComPort with the link's settings: 8N1, no flow control, DTR and RTS
// inactive, 9600 baud, events handled on its own event thread.
std::unique_ptr<TCustomComPort> CreateComPort();

// Fills `list` with the serial ports present (device paths, in the order of their
// names and numbers); returns whether there is at least one.
bool EnumComPorts(std::vector<std::string>& list);

// Whether the named port is present: among EnumComPorts (letter case ignored) or an
// existing tty device (ptys and links to them count). Empty or blank names are not.
bool IsComPort(const std::string& aPort);

// The entry of `ports` that names the port `aPort` - the same text, else the
// same letters in another case; empty when there is none or `aPort` is blank.
std::string FindComPort(const std::vector<std::string>& ports, const std::string& aPort);

// The device path to open for the port `aPort`: the entry of the port list that
// names it (letter case ignored, as IsComPort compares), else `aPort` as it is.
std::string ComPortDevicePath(const std::string& aPort);
