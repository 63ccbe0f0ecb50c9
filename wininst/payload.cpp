// The payload: the installer file is its own program image followed, at a
// multiple of 1024 bytes no lower than 204800, by a header (magic, setup
// length, check length, check start), one gzip stream of records (each a
// 32-bit little-endian length and that many bytes: the manifest, the
// resources, the feature files) and the MD5 digest of the stretch from the
// check start to the end of the stream. Nothing is written into the
// installation before the digest has been checked; every record's length must
// equal the size its manifest line states. The installed copy of the installer
// has no payload and reads the manifest beside it instead.
#include <fcntl.h>
#include <strings.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer.h"
#include "os.h"
#include "texts.h"

struct payload_reader {
  gzFile gz = nullptr;    // on a duplicate of the installer's file
};

namespace {

constexpr uint32_t CHECK_BLOCK = 16384;
constexpr uint32_t COPY_BLOCK = 8192;

int self_fd = -1;
payload_reader* stream = nullptr;
int record_counter = 0;        // records extracted, counted from 0

uint32_t le32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

bool read_at(int fd, uint64_t at, void* buf, size_t n, size_t* got) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd, static_cast<char*>(buf) + done, n - done, (off_t)(at + done));
    if (r <= 0) break;
    done += (size_t)r;
  }
  if (got) *got = done;
  return done == n;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The manifest record: read in blocks, so that a length no stream could hold
// ends as a short stream and not as a huge allocation.
bool read_manifest_record(std::string* text) {
  uint32_t length = 0;
  if (!payload_read_u32(stream, &length)) return false;
  char buf[COPY_BLOCK];
  while (length > 0) {
    uint32_t n = length < COPY_BLOCK ? length : COPY_BLOCK;
    if (!payload_read_bytes(stream, buf, n)) return false;
    text->append(buf, n);
    length -= n;
  }
  return true;
}

void check_status(payload_status st, const payload_info& info) {
  switch (st) {
    case PL_OK: return;
    case PL_SHORT_CHECK: fatal_error(TXT_SHORT_CHECK, info.detail);
    case PL_SHORT_DIGEST: fatal_error(TXT_SHORT_DIGEST, (int)info.detail);
    case PL_SEEK: fatal_error("%s", TXT_SEEK_SETUP);
    default: fatal_error("%s", TXT_CORRUPT);
  }
}

// The installed copy: "manifest" beside the program; a program in a folder
// named resources takes the folder above as the installation folder.
std::string read_installed_manifest() {
  std::string folder = folder_of(S.self_path);
  if (strcasecmp(name_of(folder).c_str(), "resources") == 0) {
    var_set("InstDir", folder_of(folder).c_str());
    S.is_installed_copy = true;
  }
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file((folder + "/manifest").c_str(), &data, &size)) fatal_error("%s", TXT_NO_MANIFEST);
  std::string text(reinterpret_cast<char*>(data), size);
  free(data);
  return text;
}

void make_temp_folder() {
  std::string tmp = plat_make_temp_folder();
  if (tmp.empty()) fatal_error(TXT_FOLDER_FAILED, "mvXXXXXX");
  var_set("TmpDir", tmp.c_str());
  cleanup_add(tmp);
}

}  // namespace

// The magic, built here rather than stored whole, so that the program image
// never holds it at a place the search could take for the header.
void payload_magic(unsigned char out[8]) {
  for (int i = 0; i < 8; i++) out[i] = (unsigned char)(0xA3 - i);
}

std::string payload_signature(int fd, payload_status* st) {
  unsigned char b[16];
  *st = read_at(fd, PAYLOAD_SIGNATURE_AT, b, 16, nullptr) ? PL_OK : PL_SEEK;
  std::string s;
  char hex[3];
  for (unsigned char c : b) {
    snprintf(hex, sizeof hex, "%2.2X", c);
    s += hex;
  }
  return s;
}

payload_status payload_find(int fd, payload_info* info) {
  unsigned char magic[8], h[PAYLOAD_HEADER_SIZE];
  payload_magic(magic);
  for (uint64_t at = PAYLOAD_FIRST_HEADER;; at += PAYLOAD_STEP) {
    if (!read_at(fd, at, h, sizeof h, nullptr)) return PL_NO_HEADER;
    if (memcmp(h, magic, 8) != 0) continue;
    info->header_at = at;
    info->setup_length = le32(h + 8);
    info->check_length = le32(h + 12);
    info->check_start = le32(h + 16);
    return PL_OK;
  }
}

// The digest over [check start, check start + check length), in 16 KB blocks,
// against the 16 bytes that follow. The stretch must hold the header, so that
// no byte of the record stream escapes the check.
payload_status payload_verify(int fd, const payload_info& info) {
  uint64_t end = (uint64_t)info.check_start + info.check_length;
  if (info.check_start > info.header_at || end < info.header_at + PAYLOAD_HEADER_SIZE) return PL_CORRUPT;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  unsigned char buf[CHECK_BLOCK];
  payload_info* detail = const_cast<payload_info*>(&info);
  for (uint64_t at = info.check_start; at < end;) {
    size_t n = end - at < CHECK_BLOCK ? (size_t)(end - at) : CHECK_BLOCK, got = 0;
    if (!read_at(fd, at, buf, n, &got)) {
      EVP_MD_CTX_free(ctx);
      detail->detail = (long)(end - at - got);
      return PL_SHORT_CHECK;
    }
    EVP_DigestUpdate(ctx, buf, n);
    at += n;
  }
  unsigned char digest[EVP_MAX_MD_SIZE], stored[16];
  unsigned int dn = 0;
  EVP_DigestFinal_ex(ctx, digest, &dn);
  EVP_MD_CTX_free(ctx);
  size_t got = 0;
  if (!read_at(fd, end, stored, 16, &got)) {
    detail->detail = (long)got;
    return PL_SHORT_DIGEST;
  }
  return dn == 16 && memcmp(digest, stored, 16) == 0 ? PL_OK : PL_CORRUPT;
}

payload_reader* payload_open_stream(int fd, const payload_info& info) {
  int dup_fd = dup(fd);
  if (dup_fd < 0) return nullptr;
  if (lseek(dup_fd, (off_t)(info.header_at + PAYLOAD_HEADER_SIZE), SEEK_SET) < 0) {
    close(dup_fd);
    return nullptr;
  }
  gzFile gz = gzdopen(dup_fd, "rb");
  if (!gz) {
    close(dup_fd);
    return nullptr;
  }
  payload_reader* r = new payload_reader;
  r->gz = gz;
  return r;
}

bool payload_read_bytes(payload_reader* r, void* buf, uint32_t n) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    int got = gzread(r->gz, p, n);
    if (got <= 0) return false;
    p += got;
    n -= (uint32_t)got;
  }
  return true;
}

bool payload_read_u32(payload_reader* r, uint32_t* out) {
  unsigned char b[4];
  if (!payload_read_bytes(r, b, 4)) return false;
  *out = le32(b);
  return true;
}

void payload_close(payload_reader* r) {
  if (!r) return;
  gzclose(r->gz);
  delete r;
}

void close_payload_stream() {
  payload_close(stream);
  stream = nullptr;
}

std::string the_signature() { return S.signature; }

// Start-up: the temporary folder, the payload or the installed manifest, the
// signature line, then the manifest's sections.
void read_payload() {
  make_temp_folder();
  S.self_path = plat_self_path();
  self_fd = open(S.self_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (self_fd < 0) fatal_error("%s", TXT_CORRUPT);
  payload_status st;
  S.signature = payload_signature(self_fd, &st);
  if (st != PL_OK) fatal_error("%s", TXT_SEEK_SETUP);
  payload_info info;
  std::string text;
  if (payload_find(self_fd, &info) == PL_OK) {
    check_status(payload_verify(self_fd, info), info);
    stream = payload_open_stream(self_fd, info);
    if (!stream) fatal_error("%s", TXT_CORRUPT);
    resource setup;
    setup.name = "setup";
    setup.variable = "SETUP";
    setup.source = S.self_path;
    setup.size = info.setup_length;
    setup.mode = 0755;
    S.resources.push_back(setup);
    if (!read_manifest_record(&text)) fatal_error("%s", TXT_CORRUPT);
    var_set_flag("Install", true);
  } else {
    close(self_fd);
    self_fd = -1;
    text = read_installed_manifest();
  }
  size_t eol = text.find_first_of("\r\n");
  if (text.substr(0, eol) != S.signature) fatal_error("%s", TXT_BAD_SIGNATURE);
  manifest_read(eol == std::string::npos ? "" : text.substr(eol));
}

// One record into a new file (written beside it and renamed when complete),
// or dropped when no path is given.
void extract_record(const std::string* path, uint32_t size, uint32_t mode) {
  int fd = -1, error = 0;
  std::string temp;
  if (path) {
    S.installed_files.push_back(*path);
    while ((fd = plat_create_temp_beside(*path, &temp, &error)) < 0) {
      if (error == EACCES && ask_retry(TXT_CANT_CREATE_CAPTION, TXT_CANT_WRITE_RETRY, path->c_str())) continue;
      fatal_error(TXT_CANT_CREATE_ERR, path->c_str(), error);
    }
    cleanup_add(temp);
    progress_add(COPY_BLOCK);
  }
  uint32_t length = 0;
  if (!payload_read_u32(stream, &length)) fatal_error("%s", TXT_CORRUPT);
  if (length != size)
    fatal_error(TXT_SIZE_MISMATCH, record_counter, path ? path->c_str() : "", (long)size, (long)length);
  char buf[COPY_BLOCK];
  while (length > 0) {
    uint32_t n = length < COPY_BLOCK ? length : COPY_BLOCK;
    if (!payload_read_bytes(stream, buf, n)) fatal_error("%s", TXT_CORRUPT);
    if (fd >= 0 && write(fd, buf, n) != (ssize_t)n) fatal_error(TXT_WRITE_ERROR, path->c_str());
    if (fd >= 0) progress_add(n);
    length -= n;
  }
  if (fd >= 0 && !plat_commit_file(fd, temp, *path, mode)) fatal_error(TXT_WRITE_ERROR, path->c_str());
  record_counter++;
}

// The referral tail: the last four bytes of the installer, an id and its
// complement, add a referrer to the ordering address.
void read_referral_tail() {
  if (!var_get("OrderingURL") && !var_is_true("HideOrderingURL"))
    var_set("OrderingURL", "https://www.mor-vel.example/ordering");
  int fd = open(S.self_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  off_t end = lseek(fd, 0, SEEK_END);
  unsigned char b[4];
  bool ok = end >= 4 && read_at(fd, (uint64_t)end - 4, b, 4, nullptr);
  close(fd);
  if (!ok) return;
  uint16_t id = (uint16_t)(b[0] | b[1] << 8), check = (uint16_t)(b[2] | b[3] << 8);
  if (check != (uint16_t)(id ^ 0xFFFF)) return;
  var_set("ReferralID", std::to_string(id).c_str());
  var_set("OrderingURL", var_expand("[OrderingURL]?referrer=[ReferralID]").c_str());
}
