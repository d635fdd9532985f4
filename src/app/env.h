// How the program reads its environment variables.
#pragma once

// A flag variable is on when set to a non-empty value other than exactly "0" (so "00" is on).
int env_flag_on(const char *name);
// Set at all, even to the empty value.
int env_is_set(const char *name);
// Set to a non-empty value: returns the value, else null.
const char *env_non_empty(const char *name);
