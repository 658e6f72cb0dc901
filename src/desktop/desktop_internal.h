// The pieces of the desktop module the unit tests reach directly.
#pragma once

#include <dbus/dbus.h>
#include <string>

#include "desktop/desktop.h"

namespace desktop_detail {

// Stores the setting ns/key found at `value` (a variant, any depth of
// variants: Read wraps one more than ReadOne) into *look. False when the
// setting is not one the program follows or has an unexpected type.
bool apply_setting(const char *ns, const char *key, DBusMessageIter *value, DesktopLook *look);

// The bus name for a data directory: the application id and a fixed-length
// digest of the folder's resolved path, so every folder has its own.
std::string instance_name(const char *app_id, const char *data_root);
// The path with links, "." and "..", doubled and trailing slashes resolved;
// a part that does not exist yet is kept as written.
std::string resolved_folder(const char *path);

// The language code a locale variable names ("de_DE.UTF-8@euro" -> "de"),
// empty for "C", "POSIX" and nothing.
std::string language_of(const char *locale);

} // namespace desktop_detail
