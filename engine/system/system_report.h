// The start-up report of the platform: engine version, operating system,
// graphics interface level, processor; refuses to run below level 7.
#pragma once

// Logs the report and records the versions and the time-stamp counter's
// facts in the main window record.  Below graphics level 7 it shows a
// message box and ends the process with exit code -1.  Returns 0.
int ReportSystemInfo();
