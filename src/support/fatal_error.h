#pragma once

// Shows the message in the "Error" box, prints it on the console and ends the process with
// exit code -1, from whichever thread calls it. A null message shows and prints nothing.
[[noreturn]] void fatalError(const char* message);
