/*
 * Starts every slot uninitialised, named "empty" (cut to fit the name buffer).
 */
#include "framework/PresetSlot.h"

#include <cstdio>

PresetSlot::PresetSlot() {
    std::snprintf(name, sizeof name, "%s", "empty");
}
