// The engine naming the settings' record by a declaration of its own instead
// of including it: no include points up, the tie does.
#pragma once

struct Settings;

int engine_speed(const Settings &settings);
