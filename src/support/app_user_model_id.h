// The AppUserModelID an application gets when its environment file names none, the same for
// the launcher (on its process) and the kit (on the shortcuts it installs).
#pragma once

// "<Company>.<Name>" as a malloc'd text, the company's characters other than ASCII letters,
// digits, '-' and '_' left out (an ID holds no spaces); the name alone when none is left.
char* defaultAppUserModelId(const char* company, const char* name);
