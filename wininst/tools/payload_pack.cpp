// payload_pack: makes one self-checking installer from the installer program,
// a manifest and the files it names. The output is the program image, zeros
// up to the header (at a multiple of 1024 bytes, no lower than 204800), the
// header (magic, setup length, check length, check start 1024), one gzip
// stream of records (a 32-bit little-endian length and the bytes: the manifest,
// each resource, each feature file in manifest order), the MD5 digest of the
// stretch from byte 1024 to the end of the stream, and the four-byte referral
// tail.
//
//   payload_pack --installer=<program> --manifest=<source> --tree=<folder>
//                [--resources=<folder>] [--referral=<id>] [--level=<0-9>]
//                [--loose] [--keep-sizes] --output=<file>
//
// The manifest source is a manifest without its signature line and without
// sizes: the packer puts the signature (the 16 bytes at offset 23040 of the
// program, in hexadecimal) first, and writes each resource and file line with
// its size (and a file's permission bits in octal). In [Features] a line
// "@tree <folder>" stands for that folder of the tree and every folder below
// it, each with all its files, in name order. A file that cannot be found is
// an error; with --loose its line is kept as written and no record is packed
// (for tests of the installer's own checks), and with --keep-sizes a size
// written in the source is kept even when the file's differs.
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t SIGNATURE_AT = 23040;
constexpr uint64_t FIRST_HEADER = 204800;
constexpr uint32_t CHECK_START = 1024;

struct options {
  std::string installer, manifest, tree, resources, output;
  int level = 6;
  long referral = -1;
  bool loose = false, keep_sizes = false;
};

struct record {
  std::string path;     // the file whose bytes make the record
};

options opt;
std::vector<record> records;   // after the manifest, in stream order
std::string out_manifest;
int errors = 0;

void fail(const char* format, const char* arg) {
  fprintf(stderr, "payload_pack: ");
  fprintf(stderr, format, arg);
  fprintf(stderr, "\n");
  errors++;
}

bool read_whole(const std::string& path, std::string* data) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data->append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool starts_nocase(const std::string& s, const char* p) { return strncasecmp(s.c_str(), p, strlen(p)) == 0; }

// A file line with its size and bits; its bytes become the next record.
void file_line(const std::string& folder, const std::string& line) {
  size_t tab = line.find('\t');
  std::string name = line.substr(0, tab);
  std::string path = opt.tree + "/" + (folder.empty() ? "" : folder + "/") + name;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (opt.loose) { out_manifest += line + "\n"; return; }
    fail("no file %s", path.c_str());
    return;
  }
  std::string size = std::to_string((uint64_t)st.st_size);
  if (opt.keep_sizes && tab != std::string::npos) size = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
  char mode[16];
  snprintf(mode, sizeof mode, "%03o", (unsigned)(st.st_mode & 0777));
  out_manifest += name + "\t" + size + "\t" + mode + "\n";
  records.push_back({path});
}

// "@tree folder": the folder and every folder below it, in name order.
void tree_lines(const std::string& folder) {
  std::vector<std::string> files, folders;
  std::error_code ec;
  for (fs::directory_iterator it(opt.tree + "/" + folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (it->is_directory(ec)) folders.push_back(n);
    else if (it->is_regular_file(ec)) files.push_back(n);
  }
  if (ec) { fail("cannot read folder %s", (opt.tree + "/" + folder).c_str()); return; }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  out_manifest += folder + "/\n";
  for (const std::string& f : files) file_line(folder, f);
  for (const std::string& d : folders) tree_lines(folder + "/" + d);
}

const char* const FEATURE_KEYS[] = {"Feature=", "Description=", "Errmess=", "Regkey=", "HKCR=", "Minversion=",
                                    "Maxversion=", "Requires=", "DriverInf=", "DriverDevice=", "Installer=",
                                    "Alternate=", "Arguments="};

void feature_line(std::string* folder, const std::string& line) {
  for (const char* k : FEATURE_KEYS)
    if (starts_nocase(line, k)) { out_manifest += line + "\n"; return; }
  if (starts_nocase(line, "@tree ")) { tree_lines(trim(line.substr(6))); return; }
  if (line.back() == '/' || line.back() == '\\') {
    *folder = line.substr(0, line.size() - 1);
    while (!folder->empty() && (folder->back() == '/' || folder->back() == '\\')) folder->pop_back();
    for (char& c : *folder) if (c == '\\') c = '/';
    out_manifest += line + "\n";
    return;
  }
  file_line(*folder, line);
}

// NAME=file: the file from the resources folder, with its size.
void resource_line(const std::string& line) {
  size_t eq = line.find('=');
  std::string file = eq == std::string::npos ? "" : line.substr(eq + 1, line.find('\t', eq) - eq - 1);
  std::string path = opt.resources + "/" + file;
  struct stat st;
  if (eq == std::string::npos || file.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (opt.loose) { out_manifest += line + "\n"; return; }
    fail("no resource for %s", line.c_str());
    return;
  }
  size_t tab = line.find('\t', eq);
  std::string size = std::to_string((uint64_t)st.st_size);
  if (opt.keep_sizes && tab != std::string::npos) size = line.substr(tab + 1);
  out_manifest += line.substr(0, eq + 1) + file + "\t" + size + "\n";
  records.push_back({path});
}

void read_source(const std::string& text) {
  std::string section, folder;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    std::string line = trim(raw);
    if (line.empty() || line[0] == ';') { out_manifest += line + "\n"; continue; }
    if (line[0] == '[') {
      section = line;
      folder.clear();
      out_manifest += line + "\n";
    } else if (strcasecmp(section.c_str(), "[Resources]") == 0) {
      resource_line(line);
    } else if (strcasecmp(section.c_str(), "[Features]") == 0) {
      feature_line(&folder, line);
    } else {
      out_manifest += raw + "\n";
    }
  }
}

void put_le32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (8 * i));
}

bool gz_record(gzFile gz, const std::string& data) {
  unsigned char len[4];
  put_le32(len, (uint32_t)data.size());
  if (gzwrite(gz, len, 4) != 4) return false;
  return data.empty() || gzwrite(gz, data.data(), (unsigned)data.size()) == (int)data.size();
}

// A file's bytes as one record, streamed in blocks.
bool gz_file_record(gzFile gz, const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char len[4];
  put_le32(len, (uint32_t)size);
  bool ok = size >= 0 && size <= (long)UINT32_MAX && gzwrite(gz, len, 4) == 4;
  char buf[65536];
  size_t n;
  while (ok && (n = fread(buf, 1, sizeof buf, f)) > 0) ok = gzwrite(gz, buf, (unsigned)n) == (int)n;
  fclose(f);
  return ok;
}

bool md5_stretch(FILE* f, uint64_t start, uint64_t end, unsigned char digest[16]) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  fseek(f, (long)start, SEEK_SET);
  char buf[65536];
  uint64_t left = end - start;
  bool ok = true;
  while (ok && left > 0) {
    size_t n = left < sizeof buf ? (size_t)left : sizeof buf;
    ok = fread(buf, 1, n, f) == n;
    EVP_DigestUpdate(ctx, buf, n);
    left -= n;
  }
  unsigned int dn = 0;
  EVP_DigestFinal_ex(ctx, digest, &dn);
  EVP_MD_CTX_free(ctx);
  return ok && dn == 16;
}

// Writes the installer into f: image, padding, header, stream, digest, tail.
bool write_installer(FILE* f, const std::string& image) {
  uint64_t header_at = std::max(FIRST_HEADER, (image.size() + 1023) / 1024 * 1024);
  std::string head = image;
  head.resize(header_at, '\0');
  unsigned char h[20];
  for (int i = 0; i < 8; i++) h[i] = (unsigned char)(0xA3 - i);
  put_le32(h + 8, (uint32_t)image.size());
  put_le32(h + 12, 0);
  put_le32(h + 16, CHECK_START);
  head.append(reinterpret_cast<char*>(h), 20);
  if (fwrite(head.data(), 1, head.size(), f) != head.size() || fflush(f) != 0) return false;
  gzFile gz = gzdopen(dup(fileno(f)), ("wb" + std::to_string(opt.level)).c_str());
  bool ok = gz && gz_record(gz, out_manifest);
  for (const record& r : records) ok = ok && gz_file_record(gz, r.path);
  ok = gz && gzclose(gz) == Z_OK && ok;
  fseek(f, 0, SEEK_END);
  uint64_t end = (uint64_t)ftell(f);
  put_le32(h + 12, (uint32_t)(end - CHECK_START));
  fseek(f, (long)header_at + 12, SEEK_SET);
  ok = ok && fwrite(h + 12, 1, 4, f) == 4 && fflush(f) == 0;
  unsigned char digest[16], tail[4] = {0, 0, 0, 0};
  ok = ok && md5_stretch(f, CHECK_START, end, digest);
  if (opt.referral >= 0) {
    uint16_t id = (uint16_t)opt.referral, check = (uint16_t)(id ^ 0xFFFF);
    tail[0] = (unsigned char)id, tail[1] = (unsigned char)(id >> 8);
    tail[2] = (unsigned char)check, tail[3] = (unsigned char)(check >> 8);
  }
  fseek(f, (long)end, SEEK_SET);
  return ok && fwrite(digest, 1, 16, f) == 16 && fwrite(tail, 1, 4, f) == 4;
}

bool option(const char* arg, const char* name, std::string* value) {
  size_t n = strlen(name);
  if (strncmp(arg, name, n) != 0) return false;
  *value = arg + n;
  return true;
}

bool read_options(int argc, char** argv) {
  std::string v;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (option(a, "--installer=", &opt.installer) || option(a, "--manifest=", &opt.manifest) ||
        option(a, "--tree=", &opt.tree) || option(a, "--resources=", &opt.resources) ||
        option(a, "--output=", &opt.output))
      continue;
    if (option(a, "--level=", &v)) opt.level = std::clamp(atoi(v.c_str()), 0, 9);
    else if (option(a, "--referral=", &v)) opt.referral = strtol(v.c_str(), nullptr, 10) & 0xFFFF;
    else if (strcmp(a, "--loose") == 0) opt.loose = true;
    else if (strcmp(a, "--keep-sizes") == 0) opt.keep_sizes = true;
    else { fail("unknown option %s", a); return false; }
  }
  if (opt.resources.empty()) opt.resources = opt.tree + "/resources";
  if (opt.installer.empty() || opt.manifest.empty() || opt.tree.empty() || opt.output.empty()) {
    fail("%s", "usage: payload_pack --installer= --manifest= --tree= [--resources=] --output=");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The options.
  if (!read_options(argc, argv)) return 1;
  // The program image and its signature.
  std::string image, source;
  if (!read_whole(opt.installer, &image) || image.size() < SIGNATURE_AT + 16) {
    fail("cannot read the installer program %s", opt.installer.c_str());
    return 1;
  }
  if (!read_whole(opt.manifest, &source)) {
    fail("cannot read the manifest %s", opt.manifest.c_str());
    return 1;
  }
  char hex[3];
  for (uint32_t i = 0; i < 16; i++) {
    snprintf(hex, sizeof hex, "%2.2X", (unsigned char)image[SIGNATURE_AT + i]);
    out_manifest += hex;
  }
  out_manifest += "\n";
  // The manifest with its sizes, and the list of records.
  read_source(source);
  if (errors) return 1;
  // The installer, written beside its name and renamed when complete.
  std::string temp = opt.output + ".tmp";
  FILE* f = fopen(temp.c_str(), "w+b");
  bool ok = f && write_installer(f, image);
  ok = f && fclose(f) == 0 && ok;
  ok = ok && chmod(temp.c_str(), 0755) == 0 && rename(temp.c_str(), opt.output.c_str()) == 0;
  if (!ok) {
    remove(temp.c_str());
    fail("cannot write %s", opt.output.c_str());
    return 1;
  }
  return 0;
}
