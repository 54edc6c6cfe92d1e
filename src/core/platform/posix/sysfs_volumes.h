#pragma once
// The removable volumes of a Linux system as its sysfs tree and mount table
// describe them. SystemVolumes() reads /sys and /proc/self/mountinfo; tests
// give a folder tree and a table of their own.
//
// A mounted file system is a card when its block device, or the disk that
// device is a partition of, is marked removable, or sits on the MMC bus as an
// SD card (a laptop's built-in reader reports its cards as not removable).
// Optical drives (SCSI type 5, major 11) are removable too, but never cards.
#include "platform/volumes.h"

#include <filesystem>
#include <memory>

std::unique_ptr<VolumeSource> MakeSysfsVolumes(std::filesystem::path sysRoot,
                                               std::filesystem::path mountInfo);
