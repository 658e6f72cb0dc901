// The settings' own record.
#pragma once

struct Settings {
    int speed;
};
