#pragma once
// "Kopiowanie zawartości nośnika do folderu archiwizacji": copies the disk
// folder of an SD card into the archive, over the copy SD card model
// (TCopyFromSDModel). Its list renews itself when a card comes or goes.
#include <windows.h>

class ReportStreamControl;
class TQor_Params;
class VolumeSource;

void ShowCopyFromSDDialog(HWND owner, TQor_Params& aParams, ReportStreamControl& aArch,
                          VolumeSource& aVolumes);
