#pragma once
// Identifiers of the Windows tray program's resources and dialog controls.
// They are fixed: the dialog test driver and the installer's checks include
// this header to find the controls by id. Controls carry the names the
// program's other views give them (edDir, cbxCom, ...) in their identifiers.
// Plain #defines: the resource compiler reads this file too.

// Icons. The program's own icon has the lowest id, so that Explorer shows it.
#define IDI_PROGRAM 1
#define IDI_TRAY_GREY 10
#define IDI_TRAY_YELLOW 11
#define IDI_TRAY_GREEN 12
#define IDI_MENU_DOOR 20      // "Zakończ"
#define IDI_MENU_HELP 21      // "Pomoc" and the dialogs' help buttons
#define IDI_MENU_INFO 22      // "Informacje"
#define IDI_MENU_FROM_SD 23   // "Skopiuj kartę SD na dysk...", "Kopiuj"
#define IDI_MENU_COPY_TO 24   // "Skopiuj dysk do…"
#define IDI_MENU_OPTIONS 25   // "Ustawienia"
#define IDI_BUTTON_REFRESH 30 // "Odśwież"
#define IDI_ABOUT_PICTURE 31  // the about box's drive with a clock

// Dialog templates.
#define IDD_ABOUT 100
#define IDD_OPTIONS 101
#define IDD_COPY_DISK 102
#define IDD_COPY_SD 103
#define IDD_COPY_PROGRESS 104

// The about box ("Informacje"). OKButton ("Zamknij") is IDOK.
#define IDC_ABOUT_Panel1 1001
#define IDC_ABOUT_ProgramIcon 1002
#define IDC_ABOUT_ProductName 1003
#define IDC_ABOUT_Version 1004
#define IDC_ABOUT_Copyright 1005
#define IDC_ABOUT_Comments 1006 // a SysLink control

// The settings dialog ("Ustawienia"). Button1 ("Ok") is IDOK, Button2
// ("Anuluj") IDCANCEL.
#define IDC_OPTIONS_edDir 1101
#define IDC_OPTIONS_cbxCom 1102
#define IDC_OPTIONS_edFreeSpace 1103
#define IDC_OPTIONS_cbxAutoRun 1104
#define IDC_OPTIONS_BitBtn1 1105 // "Pomoc"
#define IDC_OPTIONS_Label1 1106
#define IDC_OPTIONS_spbDir 1107 // "...", disabled
#define IDC_OPTIONS_Label2 1108
#define IDC_OPTIONS_lbError 1109 // red
#define IDC_OPTIONS_Label3 1110
#define IDC_OPTIONS_Label4 1111 // "Wersja ..."

// The copy disk dialog ("Kopiuj dysk"). Button1 ("Ok") is IDOK, Button2
// ("Anuluj") IDCANCEL.
#define IDC_COPYDISK_cbxFiscalDevice 1201
#define IDC_COPYDISK_cbxDisc 1202
#define IDC_COPYDISK_edDo 1203
#define IDC_COPYDISK_BitBtn1 1204 // "Pomoc"
#define IDC_COPYDISK_Label2 1205
#define IDC_COPYDISK_Label3 1206
#define IDC_COPYDISK_Label1 1207
#define IDC_COPYDISK_SpeedButton1 1208 // "..."

// The copy SD card dialog ("Kopiowanie zawartości nośnika do folderu
// archiwizacji"); it has no OK or cancel button, its close box closes it.
#define IDC_COPYSD_cbxDrives 1301
#define IDC_COPYSD_BitBtn1 1302 // "Odśwież"
#define IDC_COPYSD_BitBtn2 1303 // "Kopiuj"
#define IDC_COPYSD_BitBtn3 1304 // "Pomoc"
#define IDC_COPYSD_Label1 1305
#define IDC_COPYSD_lbSize 1306 // red for a message that blocks the copy

// The progress of a copy. Its "Anuluj" is IDCANCEL.
#define IDC_PROGRESS_File 1401
#define IDC_PROGRESS_Bar 1402
#define IDC_PROGRESS_Counts 1403

// Menu commands of the tray menu (the menu is built in code).
#define IDM_Pomoc1 2001
#define IDM_Informacje1 2002
#define IDM_mm_9600 2010 // + tag: 2010..2014
#define IDM_mmCopyDisk 2020
#define IDM_SkopiujkartySDnadysk1 2021
#define IDM_mm_Options 2022
#define IDM_est1 2023
#define IDM_mm_Close 2024
