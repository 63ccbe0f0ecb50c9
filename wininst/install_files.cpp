// The work of a run, by its mode: an installation writes the installation
// values, installs every selected feature from the payload stream (folders and
// files, sub-installers, drivers), copies the resources and the installer
// itself into the installation, registers and writes the installed manifest; a
// repair registers again; a removal deletes what the installed manifest lists.
// Every file and folder made is recorded, so that removal can undo it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "installer.h"
#include "os.h"
#include "texts.h"
#include "wininst_msg_numbers.h"

namespace {

constexpr uint32_t COPY_BLOCK = 8192;

// Reads a feature's records and drops them, folder by folder, so that the
// stream stays in order.
void drain_feature(const feature& f) {
  for (const folder_entry& d : f.folders)
    for (const file_entry& e : d.files) extract_record(nullptr, e.size, 0);
}

void install_feature(feature& f) {
  show_progress(-2, TXT_LOG_INSTALLING, f.description.c_str());
  if (!f.installers.empty()) run_sub_installers(f);
  std::string inst = var_get("InstDir");
  for (const folder_entry& d : f.folders) {
    show_progress(-2, TXT_LOG_FOLDER, d.path.c_str());
    std::string folder = (d.path.empty() ? inst : inst + "/" + d.path).substr(0, 2048);
    make_folder_within(inst, folder);
    for (const file_entry& e : d.files) {
      show_progress(-2, TXT_LOG_FILE, e.name.c_str());
      std::string path = folder + "/" + e.name;
      extract_record(&path, e.size, e.mode);
    }
  }
  if (!f.driver_inf.empty()) {
    show_progress(-2, TXT_LOG_DRIVER, f.driver_inf.c_str());
    info_box(TXT_DRIVER_UNSUPPORTED, f.driver_inf.c_str(), f.name.c_str());
  }
}

// One feature of the install run. An installed feature is skipped, but its
// records are still read, or the stream would fall out of step.
void install_or_drain(feature& f) {
  if (f.installed) {
    drain_feature(f);
    return;
  }
  if (f.selected && !feature_check_prerequisites(f)) f.selected = false;
  bool has_content = !f.installers.empty() || !f.folders.empty();
  if (!has_content && f.selected &&
      !ask_yes_no(TXT_FEATURE_NOT_INSTALLED_CAPTION, TXT_FEATURE_NOT_INSTALLED, f.description.c_str(),
                  f.errmess.c_str()))
    fatal_error(TXT_PLEASE_INSTALL, f.description.c_str());
  if (has_content && !f.selected) drain_feature(f);
  else if (has_content) install_feature(f);
}

void copy_resources() {
  show_progress(-2, "%s", TXT_LOG_RESOURCES);
  const char* res = var_get("ResDir") ? var_get("ResDir") : var_get("InstDir");
  std::string folder = std::string(res) + "/resources";
  make_folder_within(res, folder);
  for (resource& r : S.resources) {
    show_progress(-2, TXT_LOG_RESOURCE, r.name.c_str());
    std::string to = folder + "/" + r.name;
    copy_file_progress(r.source, to, r.size, r.mode);
    var_set(r.variable.c_str(), to.c_str());
  }
}

}  // namespace

void progress_add(uint64_t bytes) {
  stop_if_signalled();
  S.progress_count += bytes;
  uint64_t unit = S.progress_unit ? S.progress_unit : 1;
  show_progress((int)((S.progress_count + unit - 1) / unit), nullptr);
}

// The store is not written here: the installation values go in with the
// registration, once every file is in place.
void install_files() {
  install_folder_refuse_protected();
  previous_install_load();
  if (!S.has_components || !S.has_features) fatal_error("%s", TXT_NO_FILES);
  S.progress_count = 0;
  features_select();
  if (S.progress_unit == 0) S.progress_unit = 99;
  for (feature& f : S.features) install_or_drain(f);
  close_payload_stream();
  copy_resources();
}

// Copies the first length bytes of a file, through a temporary beside the
// destination.
void copy_file_progress(const std::string& from, const std::string& to, uint64_t length, uint32_t mode) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fatal_error(TXT_CANT_OPEN, from.c_str(), plat_error_text(errno).c_str());
  std::string temp;
  int error = 0;
  int out = plat_create_temp_beside(to, &temp, &error);
  if (out < 0) fatal_error(TXT_CANT_CREATE, to.c_str(), plat_error_text(error).c_str());
  cleanup_add(temp);
  S.installed_files.push_back(to);
  progress_add(COPY_BLOCK);
  char buf[COPY_BLOCK];
  while (length > 0) {
    size_t n = length < COPY_BLOCK ? (size_t)length : COPY_BLOCK;
    if (read(in, buf, n) != (ssize_t)n) fatal_error(TXT_SHORT_READ, from.c_str());
    if (write(out, buf, n) != (ssize_t)n) fatal_error(TXT_WRITE_ERROR, to.c_str());
    progress_add(n);
    length -= n;
  }
  close(in);
  if (!plat_commit_file(out, temp, to, mode)) fatal_error(TXT_WRITE_ERROR, to.c_str());
}

// Makes a folder and its missing parents, each recorded outermost first.
void make_folder(const std::string& path) {
  if (plat_exists(path)) {
    if (!plat_is_folder(path)) fatal_error(TXT_NOT_A_FOLDER, path.c_str());
    return;
  }
  std::string p = path.substr(0, 4096);
  size_t slash = p.find_last_of('/');
  if (slash != std::string::npos && slash > 0) make_folder(p.substr(0, slash));
  if (!plat_make_one_folder(p)) fatal_error(TXT_FOLDER_FAILED, p.c_str());
  S.installed_folders.push_back(p);
}

// Makes a folder at or below root, after checking that no link or file
// stands in for a folder on the way from root to it.
void make_folder_within(const std::string& root, const std::string& path) {
  if (path_below(root, path) && !path_components_are_folders(root, path, true))
    fatal_error("%s", message_text(MSG_LINK_IN_PATH, path.c_str()).c_str());
  make_folder(path);
}

// The run by its mode: install, else repair, then removal. The store is
// written only once the files are in place, and a run that fails on the way
// puts it back as it was (journal_rollback, on the fatal path).
void run_work() {
  if (var_is_true("Install")) {
    journal_begin();
    install_files();
    apply_configuration();
    write_registration();
    make_shortcuts();
    write_installed_manifest();
    journal_end();
  } else if (var_is_true("Repair")) {
    journal_begin();
    apply_configuration();
    write_registration();
    make_shortcuts();
    journal_end();
    var_remove("ReadQuickstart");
    var_remove("ReadPDFs");
  }
  if (var_is_true("Remove")) {
    remove_files();
    remove_keys();
    var_remove("ReadQuickstart");
    var_remove("ReadPDFs");
  }
}
