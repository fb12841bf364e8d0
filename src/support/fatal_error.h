#pragma once

// Shows the message in the "Error" box, prints it on the console and ends the process with
// exit code -1, from whichever thread calls it. A null message shows and prints nothing. With
// logging on, the message is also the log file's last line.
[[noreturn]] void fatalError(const char* message);

// Whether logging is on ("-doLog"), decided by the caller that knows the options.
void setFatalErrorLogged(int on);
int isFatalErrorLogged();
