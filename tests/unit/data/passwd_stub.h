// The password database as the data tests see it: the real one, until a test
// names the home folder the current user's entry gives, or takes the entry away.
#pragma once

namespace data_test {

// home: the entry's home folder; nullptr: the user has no entry at all.
void passwd_stub_home(const char *home);
// Back to the real database.
void passwd_stub_off();

} // namespace data_test
