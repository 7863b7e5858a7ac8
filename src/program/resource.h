// Resource and control identifiers of qzmouse.exe: their one home, used by the resource script,
// the code and the end-to-end tests (which read the IDC_ lines of this file).
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_PROPERTY 102
#define IDD_MAGNIFIER 104
#define IDD_QUICKOFFICE 105
#define IDR_MAINFRAME 128
#define IDR_TRAYMENU 129
#define IDI_TRAY_RIGHT 132
#define IDI_TRAY_LEFT 133
#define IDI_TRAY_NORMAL 134
#define IDI_QO_STRIP 143
#define IDI_QO_STRIP_HOT 145
#define IDR_MOUSE_PNG 146
// Renderings of the picture and the Quick Office strip for 150 % and 200 % display scales.
#define IDR_MOUSE_PNG_150 246
#define IDR_MOUSE_PNG_200 346
#define IDR_QO_STRIP_PNG_150 243
#define IDR_QO_STRIP_HOT_PNG_150 245
#define IDR_QO_STRIP_PNG_200 343
#define IDR_QO_STRIP_HOT_PNG_200 345

#define IDC_HOOK 1000
#define IDC_APPLY 1001
#define IDC_OK 1002
#define IDC_CANCEL 1003
#define IDC_BUTTON3 1005
#define IDC_COMBO_B5 1007
#define IDC_COMBO_B4 1008
#define IDC_COMBO_MB 1009
#define IDC_COMBO_RB 1010
#define IDC_LP_PLUS 1011
#define IDC_LP_MINUS 1012
#define IDC_POWER 1013
#define IDC_RESTORE 1015
#define IDC_COMBO_LB 1017
#define IDC_SCROLL_COUNT_MODE 1018
#define IDC_COMBO_B6 1019
#define IDC_SCROLL_COUNT 1021
#define IDC_SCROLL_PAGE_MODE 1022
#define IDC_VERSION 1023
#define IDC_MOUSE_PANEL 1031
#define IDC_LABEL_LB 1032
#define IDC_LABEL_RB 1033
#define IDC_LABEL_MB 1034
#define IDC_LABEL_B4 1035
#define IDC_LABEL_B5 1036
#define IDC_APPLICATION 1037
#define IDC_LABEL_APPLICATION 1038
#define IDC_REMOVE_PROGRAM 1039
// The "Add program" dialog.
#define IDD_ADD_PROGRAM 106
#define IDC_OPEN_PROGRAMS_LABEL 1040
#define IDC_OPEN_PROGRAMS 1041
#define IDC_PROGRAM_NAME_LABEL 1042
#define IDC_PROGRAM_NAME 1043
#define IDC_BROWSE 1044

#define ID_TRAY_EXIT 32771
#define ID_TRAY_PROPERTY 32772
#define IDM_ABOUTBOX 0x0010
