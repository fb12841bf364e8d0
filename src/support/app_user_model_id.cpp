#include "support/app_user_model_id.h"

#include <cstdlib>
#include <cstring>

char* defaultAppUserModelId(const char* company, const char* name) {
    size_t companyLength = company ? strlen(company) : 0;
    char* id = (char*)malloc(companyLength + strlen(name) + 2);
    if (!id)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < companyLength; i++) {
        char c = company[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_')
            id[n++] = c;
    }
    if (n > 0)
        id[n++] = '.';
    strcpy(id + n, name);
    return id;
}
