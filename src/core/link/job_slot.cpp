/*
 * Keeps at most one job thread per slot and waits on it. Await waits for the job, asking it to
 * stop first when told to, and only then empties the slot. WaitForSlots shares one deadline across
 * several slots.
 */
#include "link/job_slot.h"

#include "common/deadline.h"

#include <stdexcept>

void TJobSlot::Await(bool askToStop) {
    if (!fThr) return;
    if (askToStop) fThr->Terminate();
    if (!fThr->WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kJobWait)))
        throw std::runtime_error("the previous job on this record is still running");
    // Reached only once the job has ended; a job that outlives kJobWait stays in the slot.
    fThr.reset();
}

bool TJobSlot::Running() const {
    return fThr && !fThr->Finished();
}

void TJobSlot::Terminate() {
    if (fThr) fThr->Terminate();
}

bool TJobSlot::WaitFor(std::chrono::milliseconds timeout) {
    return !fThr || fThr->WaitFor(timeout);
}

bool WaitForSlots(std::initializer_list<TJobSlot*> slots, std::chrono::milliseconds timeout) {
    // With max() each slot waits unbounded; otherwise every slot gets only what is left, so 100 ms
    // covers all slots together.
    const bool forever = timeout == std::chrono::milliseconds::max();
    const Deadline deadline(forever ? std::chrono::milliseconds(0) : timeout);
    for (TJobSlot* slot : slots)
        if (!slot->WaitFor(forever ? timeout : deadline.Remaining())) return false;
    return true;
}
