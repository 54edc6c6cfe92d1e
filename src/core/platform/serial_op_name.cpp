/*
 * Names each serial operation for the messages of serial device errors.
 */
#include "platform/serial_device.h"

const char* SerialOpName(SerialOp op) {
    switch (op) {
    case SerialOp::Open:
        return "open";
    case SerialOp::Read:
        return "read";
    case SerialOp::Write:
        return "write";
    case SerialOp::Purge:
        return "purge";
    case SerialOp::InputCount:
        return "input count";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}
