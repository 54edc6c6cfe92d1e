#pragma once
// The id of this process, as the system's tools show it.
unsigned long CurrentProcessId();
