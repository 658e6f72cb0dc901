// The record reaching up into a subsystem for a type.
#pragma once
#include "core/breath_types.h"
#include "history/history.h"
