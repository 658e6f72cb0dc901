// The pieces of the dialog chain the transfer files share.
#pragma once

#include <string>

namespace transfer_detail {

enum DialogState {
    DIALOG_RUNNING = 0,
    DIALOG_CHOSEN,
    DIALOG_CANCELLED,
    DIALOG_UNAVAILABLE,
    DIALOG_NOT_LOCAL, // the user chose something that is no local file
};

struct DialogAsk {
    bool save = false;
    bool pick_folder = false; // a folder, not a file (the data's or the backups' new place)
    std::string title;
    std::string folder;      // where the dialog starts
    std::string name;        // proposed file name (save)
    std::string pattern;     // "*.zip" or "*.csv"
    std::string filter_name; // the filter as the dialog lists it, e.g. "Velumo archive (*.zip)"
    std::string parent;      // the window the dialog belongs to ("x11:<id>"), empty when unknown
};

// The chain: the portal, then zenity or kdialog. false when none can start.
bool dialog_start(const DialogAsk &ask);
// DIALOG_RUNNING until the user answered; the chosen path goes to path.
int dialog_poll(std::string *path);
// Closes whatever is open (at shut-down, or the user gave up waiting).
void dialog_abort();
// True once a dialog has been waited for long enough that the user should be
// offered to give up on it (a portal that may never answer).
bool dialog_waiting_long();

// The desktop portal's FileChooser on the session bus.
bool portal_start(const DialogAsk &ask);
int portal_poll(std::string *path);
void portal_abort();

// A path from a file:// URI; empty for anything else.
std::string path_from_file_uri(const std::string &uri);
// The portal's answer (its response code and first URI) as a dialog state,
// with the path of a chosen local file.
int portal_answer(unsigned response, const std::string &uri, std::string *path);

} // namespace transfer_detail
