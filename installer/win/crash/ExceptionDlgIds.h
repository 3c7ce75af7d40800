// Control numbers of the crash dialog "ExceptionDlg" (shared by the
// resource script and the dialog's code).
#pragma once

#define IDC_CRASH_INFORM 2700
#define IDC_CRASH_EXIT 2701
#define IDC_CRASH_MESSAGE 2702
#define IDC_CRASH_REPORT 2703
#define IDC_CRASH_COPY 2704
#define IDC_CRASH_EMAIL 2705
#define IDC_CRASH_EMAIL_LABEL 2706
#define IDC_CRASH_COMMENTS 2707
#define IDC_CRASH_COMMENTS_LABEL 2708
