#pragma once
// The one mapping from errors to status bytes: a handler never lets an error
// reach the link; what it raises while it works becomes the status of its reply.
//
//   EUnsafeName (a printer-supplied field would form a name outside the rules) -> 0xFF
//   anything else (files, folders, the settings store, memory)                 -> 0x99
#include <cstdint>

// The status for the exception being handled; call only inside a catch block.
std::uint8_t StatusForCurrentError() noexcept;

// Runs a handler's work, which returns its status, and maps what it raises.
template <class Work> std::uint8_t RunHandlerWork(Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return StatusForCurrentError();
    }
}
