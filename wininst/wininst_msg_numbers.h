// Message numbers the installer reports through the common message system
// (its other texts are in texts.h).
#pragma once

enum : int {
  MSG_FTP_UNSUPPORTED = 1660,       // downloads by ftp are not supported on this system: %s
  MSG_PROXY_AUTH_UNSUPPORTED = 1661,// proxy authentication is not supported on this system: %s
};
