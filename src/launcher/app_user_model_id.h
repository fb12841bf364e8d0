// The process's AppUserModelID (Windows), so that its windows group on the taskbar with the
// shortcut that the kit's MSI installs.
#pragma once

// APP_USER_MODEL_ID from the environment (the environment file sets it), else
// "<Company>.<Name>" from the exe's version resource; nothing without either. Logged under
// "-doLog appUserModelId".
void setProcessAppUserModelId();
