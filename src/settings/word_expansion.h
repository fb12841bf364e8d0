// "$APPDIR", "$HOME", "${NAME}" and "$$" in the words of EXTEND_COMMAND_LINE and
// JDK_JAVA_OPTIONS, so that an installation's settings can name its own directory and the
// user's wherever both lie.
#pragma once

// The word with "$APPDIR" (or "${APPDIR}") as the installation's root, the directory above
// the launcher's; "$HOME" (or "${HOME}") as the user's home (platformGetUserHome);
// "${NAME}" as the environment variable NAME, empty when it is not set, as in a shell; and
// "$$" as one '$'. Any other '$' stays as it is ("$HOMEDIR" too). A malloc'd string (null when out
// of memory) that the caller frees.
char* expandWord(const char* word);
