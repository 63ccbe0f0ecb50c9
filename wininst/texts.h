// Every text the installer shows: box captions and box texts, log lines and
// page texts, as format strings in one place. The installer has no message
// file of its own; these are its own words.
#pragma once

// Payload and integrity check.
constexpr const char* TXT_CORRUPT = "Installer is corrupt or truncated";
constexpr const char* TXT_SEEK_SETUP = "Seek on setup";
constexpr const char* TXT_NO_MANIFEST = "Can't find the manifest";
// The manifest's first line is its signature: payload_pack writes 16 bytes of the installer
// program there as 32 hexadecimal digits, which ties a manifest to the program it was packed with.
constexpr const char* TXT_BAD_SIGNATURE = "Invalid manifest signature";
// This one takes a long and the next an int; a printf-style call does not convert between them, so
// the argument must have the matching type.
constexpr const char* TXT_SHORT_CHECK = "Can't read entire filecheck: %ld";
// The digest is the 16 bytes of MD5 that payload_pack writes directly after the gzip stream.
constexpr const char* TXT_SHORT_DIGEST = "Can't read filecheck: %d";
constexpr const char* TXT_CANT_CREATE_CAPTION = "Can't create file";
constexpr const char* TXT_CANT_WRITE_RETRY = "The file %s cannot be written to -\nclose any other applications that may be using it";
constexpr const char* TXT_CANT_CREATE_ERR = "Can't create file: %s\nError %d";
// Arguments in order: an int, a string and two longs. payload_pack writes the size found on disk
// into a file line, unless --keep-sizes makes it keep the one in the source.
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
// The brackets here are plain text. Do not pass these messages through var_expand: it would take
// [Resources] for a variable and, with none of that name set, drop it, as "[Nothing]x" becomes
// "x".
constexpr const char* TXT_BAD_RESOURCES = "Bad line in [Resources]";
constexpr const char* TXT_BAD_VARIABLES = "Bad line in [Variables]";
constexpr const char* TXT_BAD_FEATURES = "Bad line in [Features]";
constexpr const char* TXT_BAD_SHORTCUTS = "Bad line in [Shortcuts]";
// Order matters in the manifest: a key line belongs to the name given before it, and this message
// is for one that comes too early.
constexpr const char* TXT_DESC_NO_FEATURE = "Description with no feature name";
constexpr const char* TXT_NO_FEATURE_BEFORE = "missing feature name before %s";
// payload_pack accepts a file line with no folder before it and takes the file from the top of the
// tree.
constexpr const char* TXT_FILE_NO_FOLDER = "file in list without preceding folder";
// The component messages have no placeholder, each spelling out its own key, so a new component
// key needs a new text.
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
// The feature comes first, then the list of prerequisites. The line break after the list is part
// of the text, so a list ending in its own break would leave a blank line.
constexpr const char* TXT_PREREQ = "The feature:\n   %s\nhas these missing prerequisites:\n%s\nand cannot be installed. Do you want to continue anyway?";
constexpr const char* TXT_PREREQ_END = "Installation terminated - suggest you install the prerequisites\nthen retry this installation";
constexpr const char* TXT_FEATURE_NOT_INSTALLED_CAPTION = "Feature not installed";
// The second string gets a line to itself before the question; an empty one leaves that line
// blank.
constexpr const char* TXT_FEATURE_NOT_INSTALLED = "%s is not installed.\n%s\nDo you want to continue anyway?";
constexpr const char* TXT_PLEASE_INSTALL = "Installation terminated - please install %s\nthen retry this installation";
constexpr const char* TXT_NO_FILES = "no files to copy";
// Leading blanks turn the log into an outline: one for what is being installed, four for a folder,
// eight for a file or driver. Keep to these depths when adding a line.
constexpr const char* TXT_LOG_INSTALLING = " Installing %s";
constexpr const char* TXT_LOG_FOLDER = "    Creating folder %s";
constexpr const char* TXT_LOG_FILE = "        Copying file %s";
constexpr const char* TXT_LOG_DRIVER = "        Installing driver %s";
// Resources have no folder level, so their outline starts at the margin and their files stand at
// four blanks.
constexpr const char* TXT_LOG_RESOURCES = "Copying resources";
constexpr const char* TXT_LOG_RESOURCE = "    Copying file %s";
constexpr const char* TXT_CANT_OPEN = "Can't open file: %s\n%s";
// Close to TXT_CANT_CREATE_ERR but not interchangeable with it: that text ends with an int, this
// one with a string.
constexpr const char* TXT_CANT_CREATE = "Can't create file: %s\n%s";
constexpr const char* TXT_SHORT_READ = "short read on %s";

// Registration.
constexpr const char* TXT_REG_WRITE = "Registry write failure %d";
constexpr const char* TXT_PLUGIN_CAPTION = "MPLAB plugin installation";
constexpr const char* TXT_PLUGIN_LOAD = "Failure: Could not load MPLAB plugin: %s";
constexpr const char* TXT_PLUGIN_ENTRY = "Failure: Could not find DLL self-registration entry point";
// Prints an unsigned long as capital hexadecimal without a prefix, so a code of 255 reads FF. The
// test plug-in reads its result from the environment in decimal.
constexpr const char* TXT_PLUGIN_FAILED = "Registration failed. Error code = %lX";
// Two ints, then three strings. The text does not label them, so a swapped pair would go
// unnoticed.
constexpr const char* TXT_SHORTCUT_FAILED = "Create shortcut failed %d/%d %s %s %s";
constexpr const char* TXT_DRIVER_UNSUPPORTED = "Installing driver %s for %s is not supported on this system";

// Sub-installers.
constexpr const char* TXT_NO_INSTALLER_CAPTION = "Installer not found";
// Same shape as TXT_FEATURE_NOT_INSTALLED: a name, a line supplied by the caller, then the
// question.
constexpr const char* TXT_NO_INSTALLER = "No installer for %s was found\n%s\nDo you want to continue anyway?";
constexpr const char* TXT_INSTALL_FAILED_CAPTION = "Install failed";
constexpr const char* TXT_INSTALL_FAILED = "The installation of %s was not successful\n%s\nDo you want to continue anyway?";
constexpr const char* TXT_SUGGEST_INSTALL = "Installation terminated - suggest you install %s\nthen retry this installation";

// Installed manifest and removal.
constexpr const char* TXT_MANIFEST_WRITE = "Can't open manifest for writing";
// Removal lines stand at the margin; unlike the installation lines they form no outline.
constexpr const char* TXT_LOG_DELETE = "Deleting file %s";
constexpr const char* TXT_LOG_RMDIR = "Removing folder %s";
constexpr const char* TXT_REMOVE_CAPTION = "Remove installation";
constexpr const char* TXT_LEFT_BEHIND = "These could not be removed:\n%s";

// Start-up.
constexpr const char* TXT_NOT_ADMIN = "This program requires Administrator privileges";
constexpr const char* TXT_NEWER_CAPTION = "Install older version?";
// Three strings: the installed version, the product, and the version about to be installed. Newer
// is meant by number, not by spelling: version_compare puts 9.63 above 9.7.
constexpr const char* TXT_NEWER = "A newer version (%s) of %s, is already installed.\nAre you sure you want to install version (%s)?";
// The quotes around the licence switch must stay, since its blanks would otherwise split it into
// several arguments. The switches named here have to change together with those the command line
// accepts.
constexpr const char* TXT_NO_WINDOW = "The installer's window cannot be shown (no display, or a build without it): install with --dir=<folder> \"--I agree to the terms of the licence\", repair with the same switches, remove with --remove-silently";
constexpr const char* TXT_ERROR_NUMBER = "Error %d";

// Box captions.
constexpr const char* TXT_FATAL_CAPTION = "Fatal error";
constexpr const char* TXT_ERROR_CAPTION = "Error";

// The wizard's pages.
constexpr const char* TXT_VERIFYING = "Verifying installer integrity - please wait";
constexpr const char* TXT_CANCEL_CAPTION = "Cancel setup";
constexpr const char* TXT_CANCEL = "Setup is not complete;\nare you sure you want to quit?";
// The bracketed names are variables for var_expand, not printf fields. This text shows any patch
// level that is set, so PL0 would read as 9.63PL0; the next text is the one without it.
constexpr const char* TXT_WELCOME_INSTALL = "This program will install\n[Description] version [Version][PatchLevel].\nPress Next to continue.";
constexpr const char* TXT_WELCOME_INSTALL_PL0 = "This program will install\n[Description] version [Version].\nPress Next to continue.";
// FullVersion already drops a zero patch level (9.63 with PL2 gives 9.63PL2, with PL0 just 9.63),
// so one text covers both cases.
constexpr const char* TXT_WELCOME_CHOOSE = "This program will repair or remove\n[Description] version [FullVersion].\nSelect an option and press Next to continue.";
constexpr const char* TXT_WELCOME_REMOVE = "This program will remove\n[Description] version [FullVersion].\nSelect an option and press Next to continue.";
constexpr const char* TXT_REPAIR_BUTTON = "Repair the installation";
// In a Windows button text the ampersand underlines the next letter and makes it the keyboard
// shortcut: R here, A in TXT_ACCEPT.
constexpr const char* TXT_REMOVE_BUTTON = "&Remove the installation";
// Filled printf-style with two strings, unlike the welcome texts, which take their values from
// variables.
constexpr const char* TXT_REMOVE_SURE = "Are you sure you want to completely remove\n%s V%s?";
constexpr const char* TXT_NO_LICENCE = "Could not find licence agreement";
constexpr const char* TXT_ACCEPT = "I &accept the terms of the licence agreement";
// Needs a double. required_space_kb counts in kilobytes, so divide in floating point: 1536 /
// 1024.0 prints as 1.5, while an integer quotient would be the wrong type for the field.
constexpr const char* TXT_SPACE_REQUIRED = "Space required: %.1f MB";
// Whole megabytes as an unsigned long, so any fraction is already lost before printing.
constexpr const char* TXT_SPACE_AVAILABLE = "Space available: %lu MB";
constexpr const char* TXT_FOLDER_ONLY = "Please choose the folder to install into, then click Next to complete the installation.";
// The ** explained here must match the mark shown beside the components. TXT_COMPONENTS is the
// same text without that paragraph, so edit both together.
constexpr const char* TXT_COMPONENTS_DOWNLOAD = "Please select components to install, and choose the installation folder, then click Next to complete the installation.\n\nComponents marked with ** will be downloaded from the website.";
constexpr const char* TXT_COMPONENTS = "Please select components to install, and choose the installation folder, then click Next to complete the installation.";
constexpr const char* TXT_BAD_FOLDER_CAPTION = "Bad installation folder";
constexpr const char* TXT_BAD_FOLDER = "Already exists but is not a folder!";
constexpr const char* TXT_NOT_EMPTY_CAPTION = "Folder not empty";
// Meant for a folder with no earlier installation in it; where there is one, the two questions
// below fit instead.
constexpr const char* TXT_NOT_EMPTY = "The folder %s is not empty and holds no earlier installation.\nDo you want to install into it all the same?";
constexpr const char* TXT_PREVIOUS_CAPTION = "Previous Installation";
constexpr const char* TXT_PREVIOUS_REMOVE = "There is a previous installation in that location.\nDo you want to remove it (recommended)?";
// Worded as a follow-up: "Then" makes sense only after TXT_PREVIOUS_REMOVE has been answered with
// no.
constexpr const char* TXT_PREVIOUS_OVERWRITE = "Then is it OK to overwrite the previous installation?";
constexpr const char* TXT_CONFIGURE = "Customize your installation.\n\nChoose the preferred language for error, warning and advisory messages. For command line usage, you may also choose to have the executables added to your environment PATH.";
// The text above without its PATH sentence, for a page that does not offer that choice.
constexpr const char* TXT_CONFIGURE_NO_PATH = "Customize your installation.\n\nChoose the preferred language for error, warning and advisory messages.";
constexpr const char* TXT_LANGUAGE_FRAME = "  Language to use for messages";
constexpr const char* TXT_ADD_PATH = "Add to environment path";
constexpr const char* TXT_COPYING = "Installing files and updating the registry";
constexpr const char* TXT_UNCOPYING = "Uninstalling files and updating the registry";
constexpr const char* TXT_DONE_REMOVE = "[Description] V[Version][PatchLevel] has been successfully uninstalled.";
constexpr const char* TXT_DONE_INSTALL = "Congratulations!\n[Description] version [Version][PatchLevel] has been successfully installed";
// The twin for patch level zero, as with the welcome texts.
constexpr const char* TXT_DONE_INSTALL_PL0 = "Congratulations!\n[Description] version [Version] has been successfully installed";
constexpr const char* TXT_DONE_REPAIR = "[Description] version [FullVersion] has been successfully repaired.";
constexpr const char* TXT_RUN_IDE = "Run TAL-ORA now ?";
constexpr const char* TXT_RUN_JAVA = "TAL-ORA requires Java. Run Java Runtime Environment installer ?";
constexpr const char* TXT_READ_QUICKSTART = "Read quickstart guide now ?";
// Only the start of a question: the document's name and the question mark have to be added, along
// with the blank between.
constexpr const char* TXT_READ_THE = "Would you like to read the";
constexpr const char* TXT_NO_PDF_VARIABLE = "Can't find variable \"%s\" in manifest";
constexpr const char* TXT_PDF_SYNTAX = "Syntax error in value of variable \"%s\"";
constexpr const char* TXT_QUICKSTART_CAPTION = "Quickstart";
constexpr const char* TXT_NO_QUICKSTART = "Could not locate quickstart guide:\n %s";
constexpr const char* TXT_PDF_CAPTION = "Read PDF";
// Takes the document's title and then its path, whereas TXT_NO_QUICKSTART takes the path alone.
constexpr const char* TXT_NO_PDF = "Could not locate the \"%s\":\n %s";

// Downloads.
constexpr const char* TXT_URL_SCHEME = "Must start with http:// or ftp://";
constexpr const char* TXT_URL_HOST = "No host part\n";
// This and the next two name the WinINet call that failed, followed by an error number as an int.
constexpr const char* TXT_CONNECT_FAILED = "InternetConnect failed: %d";
constexpr const char* TXT_SEND_FAILED = "HttpSendRequest failed: %d";
constexpr const char* TXT_STATUS_FAILED = "HttpQueryInfo failed: %d";
// Here the server did answer, so the number describes its reply rather than a failed call.
constexpr const char* TXT_SERVER_ERROR = "Server error %d while downloading";
constexpr const char* TXT_DOWNLOAD_CREATE = "Can't create file: %s: %d";
constexpr const char* TXT_DOWNLOADING = "Downloading %s from the website, please wait...";
constexpr const char* TXT_INSTALLING_COMPONENTS = "Installing components - Please wait, this may take several minutes";
constexpr const char* TXT_RATE_BYTES = "\r%s %u bytes/second (%d%% complete)";
// The rate is a double here and in the kilobyte text but an unsigned int in the byte text, so the
// argument type must change with the unit. The order stays name, rate, percentage.
constexpr const char* TXT_RATE_MB = "\r%s %.2f megabytes/second (%d%% complete)";
constexpr const char* TXT_RATE_KB = "\r%s %.2f kilobytes/second (%d%% complete)";
