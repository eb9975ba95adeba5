// The numbers of galaxies.scr's resources, shared by its resource script and its dialog's code.
#pragma once

// Windows lists a screen saver under its string 1.
#define IDS_SAVER_NAME 1
// Explorer shows a program's first icon group.
#define IDI_SAVER_ICON 1
#define IDD_SAVER_SETTINGS 100
#define IDC_SAVER_ZOOM 101
#define IDC_SAVER_RATE 102
