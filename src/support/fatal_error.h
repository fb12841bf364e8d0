#pragma once

// Shows the message in the "Error" box, prints it on the console (standard output, and the
// standard error where that goes elsewhere) and ends the process with exit code -1, from
// whichever thread calls it. A null message shows and prints nothing. With logging on, or with
// the box turned off, the message is also the log file's last line.
[[noreturn]] void fatalError(const char* message);

// Whether logging is on ("-doLog"), decided by the caller that knows the options: every entry
// of a process that may end in fatalError, the launcher's and an embedding host's.
void setFatalErrorLogged(int on);
int isFatalErrorLogged();

// "-noErrorBox": no one may be there to press OK (a run under Xvfb in continuous integration),
// so the message goes to the console and the log file alone and the process ends at once.
void setFatalErrorBoxOff(int off);
