// A loader that refreshes the shell's texts by calling up into it.
#include "app/shell.h"
