// The tables' parser, with a prototype split over two lines.
#pragma once

int table_plan_parse(const char *text, int length);
