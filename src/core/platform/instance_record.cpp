#include "platform/instance_record.h"

std::string InstanceRecordName(std::string_view key) {
    std::string name;
    for (char c : key)
        if (c != '|') name += c;
    return name;
}
