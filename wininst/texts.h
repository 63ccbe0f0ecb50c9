// Every text the installer shows: box captions and box texts, log lines and
// page texts, as format strings in one place. The installer has no message
// file of its own; these are its own words.
#pragma once

// Payload and integrity check.
constexpr const char* TXT_CORRUPT = "Installer is corrupt or truncated";
constexpr const char* TXT_SEEK_SETUP = "Seek on setup";
constexpr const char* TXT_NO_MANIFEST = "Can't find the manifest";
constexpr const char* TXT_BAD_SIGNATURE = "Invalid manifest signature";
constexpr const char* TXT_SHORT_CHECK = "Can't read entire filecheck: %ld";
constexpr const char* TXT_SHORT_DIGEST = "Can't read filecheck: %d";
constexpr const char* TXT_CANT_CREATE_CAPTION = "Can't create file";
constexpr const char* TXT_CANT_WRITE_RETRY = "The file %s cannot be written to -\nclose any other applications that may be using it";
constexpr const char* TXT_CANT_CREATE_ERR = "Can't create file: %s\nError %d";
constexpr const char* TXT_SIZE_MISMATCH = "File size does not match - file %d:%s %ld/%ld";
constexpr const char* TXT_WRITE_ERROR = "Write error on %s";
constexpr const char* TXT_FOLDER_FAILED = "Failed to create folder %s";
constexpr const char* TXT_NOT_A_FOLDER = "Folder %s exists but is not a folder!";

// Variables.
constexpr const char* TXT_BAD_SET = "Bad call to SetVariable: %s";
constexpr const char* TXT_NO_START_MENU = "Unable to determine location of start menu";

// Manifest.
constexpr const char* TXT_UNKNOWN_SECTION = "Unknown line in manifest: %s";
constexpr const char* TXT_BAD_FORMAT = "Invalid manifest format";
constexpr const char* TXT_BAD_RESOURCES = "Bad line in [Resources]";
constexpr const char* TXT_BAD_VARIABLES = "Bad line in [Variables]";
constexpr const char* TXT_BAD_FEATURES = "Bad line in [Features]";
constexpr const char* TXT_BAD_SHORTCUTS = "Bad line in [Shortcuts]";
constexpr const char* TXT_DESC_NO_FEATURE = "Description with no feature name";
constexpr const char* TXT_NO_FEATURE_BEFORE = "missing feature name before %s";
constexpr const char* TXT_FILE_NO_FOLDER = "file in list without preceding folder";
constexpr const char* TXT_DESC_NO_COMPONENT = "Description with no component name";
constexpr const char* TXT_ALT_NO_COMPONENT = "Alternate with no component name";
constexpr const char* TXT_SELECTED_NO_COMPONENT = "Selected with no component name";
constexpr const char* TXT_REQUIRED_NO_COMPONENT = "Required with no component name";
constexpr const char* TXT_JAVA_NO_COMPONENT = "Java with no component name";
constexpr const char* TXT_FEATURE_UNNAMED_COMPONENT = "feature in un-named component";
constexpr const char* TXT_FEATURE_NOT_IN_MANIFEST = "Feature %s not in manifest";
constexpr const char* TXT_NO_FEATURE_LIST = "No feature list in manifest";
constexpr const char* TXT_BAD_REG_STRING = "Bad string registry entry under [Registry]";
constexpr const char* TXT_BAD_REG_DWORD = "Bad DWORD registry entry under [Registry]";
constexpr const char* TXT_BAD_REG = "Bad registry entry under [Registry]";
constexpr const char* TXT_COMPONENT_NOT_IN_MANIFEST = "Component %s not in manifest";
constexpr const char* TXT_NO_COMPONENT_LIST = "No component_list in manifest";

// Features and the install run.
constexpr const char* TXT_PREREQ_CAPTION = "Prerequisite missing";
constexpr const char* TXT_PREREQ = "The feature:\n   %s\nhas these missing prerequisites:\n%s\nand cannot be installed. Do you want to continue anyway?";
constexpr const char* TXT_PREREQ_END = "Installation terminated - suggest you install the prerequisites\nthen retry this installation";
constexpr const char* TXT_FEATURE_NOT_INSTALLED_CAPTION = "Feature not installed";
constexpr const char* TXT_FEATURE_NOT_INSTALLED = "%s is not installed.\n%s\nDo you want to continue anyway?";
constexpr const char* TXT_PLEASE_INSTALL = "Installation terminated - please install %s\nthen retry this installation";
constexpr const char* TXT_NO_FILES = "no files to copy";
constexpr const char* TXT_LOG_INSTALLING = " Installing %s";
constexpr const char* TXT_LOG_FOLDER = "    Creating folder %s";
constexpr const char* TXT_LOG_FILE = "        Copying file %s";
constexpr const char* TXT_LOG_DRIVER = "        Installing driver %s";
constexpr const char* TXT_LOG_RESOURCES = "Copying resources";
constexpr const char* TXT_LOG_RESOURCE = "    Copying file %s";
constexpr const char* TXT_CANT_OPEN = "Can't open file: %s\n%s";
constexpr const char* TXT_CANT_CREATE = "Can't create file: %s\n%s";
constexpr const char* TXT_SHORT_READ = "short read on %s";

// Registration.
constexpr const char* TXT_REG_WRITE = "Registry write failure %d";
constexpr const char* TXT_PLUGIN_CAPTION = "MPLAB plugin installation";
constexpr const char* TXT_PLUGIN_LOAD = "Failure: Could not load MPLAB plugin: %s";
constexpr const char* TXT_PLUGIN_ENTRY = "Failure: Could not find DLL self-registration entry point";
constexpr const char* TXT_PLUGIN_FAILED = "Registration failed. Error code = %lX";
constexpr const char* TXT_SHORTCUT_FAILED = "Create shortcut failed %d/%d %s %s %s";
constexpr const char* TXT_DRIVER_UNSUPPORTED = "Installing driver %s for %s is not supported on this system";
constexpr const char* TXT_DOWNLOAD_UNSUPPORTED = "Downloading %s is not supported on this system";

// Sub-installers.
constexpr const char* TXT_NO_INSTALLER_CAPTION = "Installer not found";
constexpr const char* TXT_NO_INSTALLER = "No installer for %s was found\n%s\nDo you want to continue anyway?";
constexpr const char* TXT_INSTALL_FAILED_CAPTION = "Install failed";
constexpr const char* TXT_INSTALL_FAILED = "The installation of %s was not successful\n%s\nDo you want to continue anyway?";
constexpr const char* TXT_SUGGEST_INSTALL = "Installation terminated - suggest you install %s\nthen retry this installation";

// Installed manifest and removal.
constexpr const char* TXT_MANIFEST_WRITE = "Can't open manifest for writing";
constexpr const char* TXT_LOG_DELETE = "Deleting file %s";
constexpr const char* TXT_LOG_RMDIR = "Removing folder %s";
constexpr const char* TXT_REMOVE_CAPTION = "Remove installation";
constexpr const char* TXT_LEFT_BEHIND = "These could not be removed:\n%s";

// Start-up.
constexpr const char* TXT_NOT_ADMIN = "This program requires Administrator privileges";
constexpr const char* TXT_NEWER_CAPTION = "Install older version?";
constexpr const char* TXT_NEWER = "A newer version (%s) of %s, is already installed.\nAre you sure you want to install version (%s)?";
constexpr const char* TXT_NO_WINDOW = "This installer has no window in this build: install with --dir=<folder> \"--I agree to the terms of the licence\", repair with the same switches, remove with --remove-silently";
constexpr const char* TXT_ERROR_NUMBER = "Error %d";

// Box captions.
constexpr const char* TXT_FATAL_CAPTION = "Fatal error";
constexpr const char* TXT_ERROR_CAPTION = "Error";
