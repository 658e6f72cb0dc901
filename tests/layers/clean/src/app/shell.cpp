// The shell itself may include its own headers and call its own functions.
#include "app/shell.h"
#include "app/main_loop.h"

void again(AppState *app) { app_init(app); }
