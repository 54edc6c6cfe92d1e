// The parts of the simulator's line that are the same on every system.
#include "sim_transport.h"

#include "link/link_speeds.h"

unsigned SpeedOfIndex(unsigned index) {
    return index < kLinkSpeedCount ? static_cast<unsigned>(BaudRateValue(kLinkSpeeds[index])) : 0;
}
