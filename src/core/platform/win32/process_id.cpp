/*
 * Returns the Windows id of the calling process.
 */
#include "platform/process_id.h"

#include <windows.h>

unsigned long CurrentProcessId() {
    return ::GetCurrentProcessId();
}
