// The settings dialog: the distance and the frame rate, with OK and Cancel.
#include <windows.h>
#include <stdio.h>

#include "saver/windows/resource.h"
#include "saver/windows/settings.h"

// Fills a modal dialog with the kept settings and writes them back when OK is pressed.
// RunSettingsDialog waits in DialogBoxParamA while SettingsProc handles the messages, and between
// messages the entries live only as text in the two edit boxes. On OK both texts must pass their
// checks before either is saved; a refused one keeps the dialog open with the focus on its box.
static INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        SaverOptions options = DefaultSaverOptions();
        LoadSaverSettings(&options);
        char text[32];
        snprintf(text, sizeof text, "%g", (double)options.zoom);
        SetDlgItemTextA(dialog, IDC_SAVER_ZOOM, text);
        snprintf(text, sizeof text, "%d", (int)RateOfPeriod(options.periodMicroseconds));
        SetDlgItemTextA(dialog, IDC_SAVER_RATE, text);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            char zoom[32], rate[32];
            GetDlgItemTextA(dialog, IDC_SAVER_ZOOM, zoom, sizeof zoom);
            GetDlgItemTextA(dialog, IDC_SAVER_RATE, rate, sizeof rate);
            double value;
            if (!ParseSaverNumber(zoom, kSaverZoomLow, kSaverZoomHigh, &value)) {
                MessageBoxA(dialog, "The distance is a number from 3 to 40.", "Galaxies", MB_OK | MB_ICONEXCLAMATION);
                SetFocus(GetDlgItem(dialog, IDC_SAVER_ZOOM));
                return TRUE;
            }
            // The round trip through int refuses fractions: 59.5 becomes 59 and differs, while 60
            // passes. It runs only once the parse has succeeded.
            if (!ParseSaverNumber(rate, kSaverRateLow, kSaverRateHigh, &value) || value != (double)(int)value) {
                MessageBoxA(dialog, "The frame rate is a whole number from 1 to 120.", "Galaxies",
                            MB_OK | MB_ICONEXCLAMATION);
                SetFocus(GetDlgItem(dialog, IDC_SAVER_RATE));
                return TRUE;
            }
            // The typed texts are kept, not the parsed numbers. A failed save is reported, but the
            // dialog still closes.
            if (!SaveSaverSettings(zoom, rate))
                MessageBoxA(dialog, "The settings could not be kept.", "Galaxies", MB_OK | MB_ICONEXCLAMATION);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int RunSettingsDialog(HWND owner) {
    INT_PTR answer = DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_SAVER_SETTINGS), owner, SettingsProc,
                                     0);
    // A dialog that failed to run (-1) gives 1; OK and Cancel both give 0.
    return answer == -1 ? 1 : 0;
}
