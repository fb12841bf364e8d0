// The stand-in application's window, for the splash tests.
#pragma once

// When STANDIN_JVM_MAIN_WINDOW is "DELAY:SHOWN" (milliseconds), main creates a hidden
// top-level window of class "StandinHiddenWindow" at once, waits DELAY, shows a visible top-level
// window of class "StandinAppWindow" for SHOWN while pumping its messages, destroys both and
// returns. Without the setting it does nothing.
void standinMainWindow();
