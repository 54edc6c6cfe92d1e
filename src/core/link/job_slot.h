#pragma once
// The slot of one job record: the last job started on it. A new job on a
// record first lets the running one finish (asking the disk key job to stop),
// so that two jobs never work on one record. The slot changes on the port's
// event thread, under the link lock.
#include "archive/TThreadFunc.h"

#include <chrono>
#include <initializer_list>
#include <memory>

class TQor_Params;

class TJobSlot {
  public:
    // How long a handler waits for the previous job on a record before it gives
    // up (status 0x99).
    static constexpr std::chrono::seconds kJobWait{30};

    // Waits for the job in the slot, if any, and empties the slot; throws when
    // it does not end in time.
    void Await(bool askToStop = false);
    // Await, then starts the job of the record's kind on `record` and keeps it.
    template <class Record> void Start(Record& record, TQor_Params& aParams, bool askToStop = false) {
        Await(askToStop);
        fThr = TThreadFunc::Start(record, aParams);
    }
    // Whether the job in the slot still runs.
    bool Running() const;
    // Asks the job in the slot, if any, to stop.
    void Terminate();
    // Waits for the job in the slot, if any; false when it still runs after `timeout`.
    bool WaitFor(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

  private:
    std::shared_ptr<TThreadFunc> fThr;
};

// Waits for the jobs in `slots`, all within `timeout` (milliseconds::max(): for
// as long as they run); false when one still runs after it.
bool WaitForSlots(std::initializer_list<TJobSlot*> slots, std::chrono::milliseconds timeout);
