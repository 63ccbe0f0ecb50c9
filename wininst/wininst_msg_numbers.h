// Message numbers the installer reports through the common message system
// (its other texts are in texts.h).
#pragma once

enum : int {
  MSG_FTP_UNSUPPORTED = 1660,       // downloads by ftp are not supported on this system: %s
  MSG_PROXY_AUTH_UNSUPPORTED = 1661,// proxy authentication is not supported on this system: %s
  MSG_SYSTEM_FOLDER = 1662,         // %s is the root, a system folder or the home folder: not an installation folder
  MSG_FOLDER_NOT_EMPTY = 1663,      // %s is not empty and holds no earlier installation (--allow-non-empty)
  MSG_BAD_SHORTCUT_NAME = 1664,     // shortcut name "%s" would leave the shortcut folder
  MSG_INSTALLED_SECTION = 1665,     // [%s] lists what an installation made: not in an installer's manifest
  MSG_LINK_IN_PATH = 1666,          // %s: a link or a file stands where a folder of the installation belongs
  MSG_REMOVE_OUTSIDE = 1667,        // %s lies outside the installation: not removed
  MSG_BAD_SHORTCUT_FOLDER = 1668,   // shortcut folder "%s" would leave the menu's folder
};
