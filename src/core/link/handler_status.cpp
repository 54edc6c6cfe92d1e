/*
 * Rethrows the active exception to classify it: EUnsafeName becomes Refused, anything else Failed.
 */
#include "link/handler_status.h"

#include "archive/archive_names.h"
#include "link/link_frame.h"

std::uint8_t StatusForCurrentError() noexcept {
    try {
        throw;
    } catch (const EUnsafeName&) {
        return Status::Refused;
    } catch (...) {
        return Status::Failed;
    }
}
