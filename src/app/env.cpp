/*
 * Three tests on std::getenv that part ways on an empty value, which only env_is_set accepts, and
 * on "0", which only env_flag_on rejects.
 */
#include "app/env.h"

#include <cstdlib>
#include <cstring>

int env_flag_on(const char *name)
{
    const char *v = std::getenv(name);
    return v && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

int env_is_set(const char *name)
{
    return std::getenv(name) != nullptr;
}

const char *env_non_empty(const char *name)
{
    const char *v = std::getenv(name);
    return v && v[0] != '\0' ? v : nullptr;
}
