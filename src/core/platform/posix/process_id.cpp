/*
 * Reports the process's id from getpid, widened to unsigned long.
 */
#include "platform/process_id.h"

#include <unistd.h>

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(::getpid());
}
