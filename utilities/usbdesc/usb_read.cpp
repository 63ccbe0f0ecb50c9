// Reading a .usb file: one keyword a line, each valid in one block (top
// level, device, configuration, interface, endpoint, function); the table
// below holds every keyword with its block and handler. The keyword is the
// first word (ended by a blank or '=', compared without regard to case); the
// value is the text after '=' up to any further '=', taken unchanged.
// Numbers are C integer constants. Errors are counted and reading goes on;
// the end of the input inside a block ends the device as read so far.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "usbdesc.h"
#include "xalloc.h"

namespace {

// Reading works as a small state machine: usb_read cuts the input into lines, read_line looks up
// each keyword for the current block, and the handler found there stores the value in the newest
// device, configuration, interface, endpoint or function. Handlers that open a block append an
// element before they switch the block, and the END handlers switch back to the enclosing block.
// So a handler can rely on its element being there. A bad value is reported and reading stays in
// step with the block structure.
enum usb_block : uint8_t { B_TOP, B_DEVICE, B_CONFIG, B_INTERFACE, B_ENDPOINT, B_FUNCTION };

struct reader {
  usb_file* file = nullptr;      // what is being read
  usb_block block = B_TOP;       // the block the next keyword belongs to
  const char* keyword = "";      // the keyword being handled, as written
};

// These accessors reach the element being filled as the last of each nested list. back() needs a
// non-empty list, which holds because a block is entered only after its element was appended. The
// references they return must not be kept across an append to the same list, which may move its
// elements.
usb_device& device(reader* r) { return r->file->devices.back(); }
usb_config& config(reader* r) { return device(r).configs.back(); }
usb_interface& interface(reader* r) { return config(r).interfaces.back(); }
usb_endpoint& endpoint(reader* r) { return interface(r).endpoints.back(); }
usb_function& function(reader* r) { return interface(r).functions.back(); }

void bad_argument(reader* r, const char* why) { msg_report(MSG_USB_BAD_ARGUMENT, r->keyword, why); }

// The value without white space around it, for words and numbers.
std::string trimmed(const std::string& v) {
  size_t a = 0, b = v.size();
  while (a < b && isspace(static_cast<unsigned char>(v[a]))) a++;
  while (b > a && isspace(static_cast<unsigned char>(v[b - 1]))) b--;
  return v.substr(a, b - a);
}

// Trims first, so "BULK = In " style spacing and case make no difference to a word value.
bool same_word(const std::string& v, const char* word) { return os_stricmp(trimmed(v).c_str(), word) == 0; }

// A C integer constant from 0 to max; false (and 1236) otherwise.
bool number(reader* r, const std::string& text, long max, long* out) {
  // Base 0 lets strtol take decimal, 0x hexadecimal and leading-zero octal, so "0x4D8" gives 1240
  // and "010" gives 8.
  std::string t = trimmed(text);
  char* end = nullptr;
  // strtol reports overflow only through errno, so it must be cleared before the call.
  errno = 0;
  long v = t.empty() ? 0 : strtol(t.c_str(), &end, 0);
  // The empty test comes first because end is still null in that case. Trailing text such as
  // "12ab" leaves *end non-zero and is refused, and *out is left as it was.
  if (t.empty() || *end != 0 || errno != 0 || v < 0) {
    bad_argument(r, "expected a number");
    return false;
  }
  if (v > max) {
    char why[40];
    snprintf(why, sizeof why, "must be <= %ld", max);
    bad_argument(r, why);
    return false;
  }
  *out = v;
  return true;
}

// "yes" or "no".
bool yes_no(reader* r, const std::string& v, bool* out) {
  // The result says whether the word was understood, not which one it was: both lines return true,
  // the second by negating the false it has just stored.
  if (same_word(v, "yes")) return *out = true;
  if (same_word(v, "no")) return !(*out = false);
  bad_argument(r, "expected \"yes\" or \"no\"");
  return false;
}

// major.minor as major * 256 + minor.
bool version(reader* r, const std::string& v, uint16_t* out) {
  std::string t = trimmed(v);
  size_t dot = t.find('.');
  char *e1 = nullptr, *e2 = nullptr;
  // A missing dot leaves both halves empty, which turns into -1 below and so into the error.
  std::string a = dot == std::string::npos ? "" : t.substr(0, dot), b = dot == std::string::npos ? "" : t.substr(dot + 1);
  long major = a.empty() ? -1 : strtol(a.c_str(), &e1, 0), minor = b.empty() ? -1 : strtol(b.c_str(), &e2, 0);
  // The sign tests stand before the end pointers because an empty half never sets its pointer.
  // Each half has to fit one byte: "2.0" becomes 0x0200, and "1.0x10" becomes 0x0110 because each
  // half may be hexadecimal.
  if (major < 0 || minor < 0 || *e1 || *e2 || major > 255 || minor > 255) {
    bad_argument(r, "expected version number");
    return false;
  }
  *out = static_cast<uint16_t>(major * 256 + minor);
  return true;
}

// The string index of a text in the device's list (added when new; 0 for
// an empty text). A string descriptor holds at most 126 characters, since
// its length byte counts two bytes a character and two more.
uint8_t string_index(reader* r, const std::string& text) {
  // Indexes start at 1 because 0 stands for no string. Sharing is by exact text, case and blanks
  // included: a device whose product and configuration are both named "Composite" stores it once
  // and uses index 1 twice. The limit of 255 keeps the index within its byte. A refused text also
  // yields 0, so the caller stores no string.
  usb_device& d = device(r);
  if (text.empty()) return 0;
  if (text.size() > 126) {
    bad_argument(r, "string longer than 126 characters");
    return 0;
  }
  for (size_t i = 0; i < d.strings.size(); i++)
    if (d.strings[i] == text) return static_cast<uint8_t>(i + 1);
  if (d.strings.size() >= 255) {
    bad_argument(r, "more than 255 strings");
    return 0;
  }
  d.strings.push_back(text);
  return static_cast<uint8_t>(d.strings.size());
}

// CLASS = class[,subclass[,protocol]]
void class_triple(reader* r, const std::string& v, uint8_t* k, uint8_t* sub, uint8_t* proto) {
  if (trimmed(v).empty()) {
    bad_argument(r, "");
    return;
  }
  uint8_t* parts[3] = {k, sub, proto};
  size_t start = 0;
  // Parts that are not given keep their earlier values: "3" sets only the class. A part that fails
  // is reported by number, and the loop still goes on to the next one.
  for (int i = 0; i < 3 && start <= v.size(); i++) {
    size_t comma = v.find(',', start);
    long n;
    if (number(r, v.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 255, &n))
      *parts[i] = static_cast<uint8_t>(n);
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
  // Reached only when a comma follows the third part, as in "1,2,3,4". The first three have been
  // stored by then.
  bad_argument(r, "");
}

// ---- the handlers, one per keyword and block ----

void k_device(reader* r, const std::string& v) {
  // The new device becomes the one that device(r) returns. Its name is later the prefix of the C
  // identifiers that usb_write makes, such as logger_data and logger_table.
  r->file->devices.emplace_back();
  device(r).name = v;
  r->block = B_DEVICE;
}
// This serial is a default for the whole file, and usb_finish gives it to devices that have none
// of their own. An empty value withdraws an earlier default.
void k_top_serial(reader* r, const std::string& v) {
  if (v.size() > 126) return bad_argument(r, "string longer than 126 characters");
  r->file->serial = v;
  r->file->has_serial = !v.empty();
}
void k_usb(reader* r, const std::string& v) { version(r, v, &device(r).usb_version); }
void k_device_class(reader* r, const std::string& v) {
  class_triple(r, v, &device(r).klass, &device(r).subclass, &device(r).protocol);
}
void k_device_packet(reader* r, const std::string& v) {
  long n;
  if (number(r, v, 1024, &n)) device(r).packet_size = static_cast<uint16_t>(n);
}
void k_vid(reader* r, const std::string& v) {
  long n;
  if (number(r, v, 0xFFFF, &n)) device(r).vendor = static_cast<uint16_t>(n);
}
void k_pid(reader* r, const std::string& v) {
  long n;
  if (number(r, v, 0xFFFF, &n)) device(r).product_id = static_cast<uint16_t>(n);
}
void k_release(reader* r, const std::string& v) {
  long n;
  if (number(r, v, 0xFFFF, &n)) device(r).release = static_cast<uint16_t>(n);
}
void k_manufacturer(reader* r, const std::string& v) { device(r).manufacturer = string_index(r, v); }
void k_product(reader* r, const std::string& v) { device(r).product = string_index(r, v); }
void k_serial(reader* r, const std::string& v) { device(r).serial = string_index(r, v); }
void k_config(reader* r, const std::string& v) {
  usb_device& d = device(r);
  d.configs.emplace_back();
  // Taken after the append, so the first configuration of a device gets identifier 1.
  config(r).id = static_cast<uint8_t>(d.configs.size());
  config(r).name_text = v;
  config(r).name = string_index(r, v);
  r->block = B_CONFIG;
}
void k_end_device(reader* r, const std::string&) { r->block = B_TOP; }

// POWER = bus or self, mA (units of 2 mA, rounded up; at most 255 units).
void k_power(reader* r, const std::string& v) {
  // Without a comma substr takes the whole value as the kind, and the current is then reported as
  // missing.
  size_t comma = v.find(',');
  std::string kind = v.substr(0, comma);
  usb_config& c = config(r);
  // The power source is changed before the current is checked, so it stays changed when the
  // current is refused. Bit 0x40 marks self powered, and the other attribute bits are kept.
  if (same_word(kind, "self"))
    c.attributes |= 0x40;
  else if (same_word(kind, "bus"))
    c.attributes &= static_cast<uint8_t>(~0x40);
  else
    return bad_argument(r, "expected \"bus\" or \"self\"");
  std::string ma = comma == std::string::npos ? "" : trimmed(v.substr(comma + 1));
  char* end = nullptr;
  long n = ma.empty() ? 0 : strtol(ma.c_str(), &end, 0);
  if (ma.empty() || *end || n <= 0) return bad_argument(r, "expected current draw in mA > 0");
  if (n > 510) return bad_argument(r, "must be <= 510");
  // Adding 1 before halving rounds up: 100 mA gives 50, 101 mA gives 51, and the highest accepted
  // value, 510, gives 255, which just fits the byte.
  c.power = static_cast<uint8_t>((n + 1) / 2);
}
void k_wakeup(reader* r, const std::string& v) {
  bool yes;
  if (!yes_no(r, v, &yes)) return;
  if (yes)
    config(r).attributes |= 0x20;
  else
    config(r).attributes &= static_cast<uint8_t>(~0x20);
}
void k_interface(reader* r, const std::string& v) {
  usb_device& d = device(r);
  config(r).interfaces.emplace_back();
  // The counter belongs to the device and is not restarted for a new configuration. If the first
  // configuration has interfaces 0 and 1, the second one begins with 2.
  interface(r).id = d.n_interfaces++;
  interface(r).name_text = v;
  interface(r).name = string_index(r, v);
  r->block = B_INTERFACE;
}
void k_end_config(reader* r, const std::string&) { r->block = B_DEVICE; }

void k_endpoint(reader* r, const std::string& v) {
  // A refused number leaves n at 0 without the endpoint 0 message as well. The endpoint is added
  // and its block entered in either case, so the DIR, TYPE and ENDENDPOINT lines that follow are
  // still recognised.
  long n = 0;
  if (number(r, v, 15, &n) && n == 0) msg_report(MSG_USB_ENDPOINT_0);
  interface(r).endpoints.emplace_back();
  endpoint(r).number = static_cast<uint8_t>(n);
  r->block = B_ENDPOINT;
}
void k_interface_class(reader* r, const std::string& v) {
  class_triple(r, v, &interface(r).klass, &interface(r).subclass, &interface(r).protocol);
}
void k_dfu_function(reader* r, const std::string&) {
  interface(r).functions.emplace_back();
  r->block = B_FUNCTION;
}
void k_end_interface(reader* r, const std::string&) { r->block = B_CONFIG; }

// The direction is kept as bit 0x80, apart from the number, and endpoint_descriptor combines the
// two.
void k_dir(reader* r, const std::string& v) {
  if (same_word(v, "in"))
    endpoint(r).direction = 0x80;
  else if (same_word(v, "out"))
    endpoint(r).direction = 0;
  else
    bad_argument(r, "expected \"in\" or \"out\"");
}
void k_type(reader* r, const std::string& v) {
  // The two arrays run in parallel, and "iso" and "isosynchronous" share type 1. A new word needs
  // an entry in both and a higher loop limit.
  static const char* const names[] = {"control", "iso", "isosynchronous", "bulk", "interrupt"};
  static const uint8_t types[] = {0, 1, 1, 2, 3};
  for (int i = 0; i < 5; i++)
    if (same_word(v, names[i])) {
      endpoint(r).type = types[i];
      return;
    }
  bad_argument(r, "");
}
void k_endpoint_packet(reader* r, const std::string& v) {
  long n;
  if (number(r, v, 1024, &n)) endpoint(r).packet_size = static_cast<uint16_t>(n);
}
void k_interval(reader* r, const std::string& v) {
  long n;
  if (number(r, v, 255, &n)) endpoint(r).interval = static_cast<uint8_t>(n);
}
void k_end_endpoint(reader* r, const std::string&) { r->block = B_INTERFACE; }

// Each flag is one bit of the function's attribute byte, and "no" clears it explicitly, so the
// last line for a flag decides. With download, tolerant and detach set the byte is 0x01 + 0x04 +
// 0x08 = 0x0D.
void function_flag(reader* r, const std::string& v, uint8_t bit) {
  bool yes;
  if (!yes_no(r, v, &yes)) return;
  if (yes)
    function(r).attributes |= bit;
  else
    function(r).attributes &= static_cast<uint8_t>(~bit);
}
void k_download(reader* r, const std::string& v) { function_flag(r, v, 0x01); }
void k_upload(reader* r, const std::string& v) { function_flag(r, v, 0x02); }
void k_tolerant(reader* r, const std::string& v) { function_flag(r, v, 0x04); }
void k_detach(reader* r, const std::string& v) { function_flag(r, v, 0x08); }
void k_timeout(reader* r, const std::string& v) {
  long n;
  if (number(r, v, 0xFFFF, &n)) function(r).timeout = static_cast<uint16_t>(n);
}
void k_transfer(reader* r, const std::string& v) {
  long n;
  if (!number(r, v, 0xFFFF, &n)) return;
  // The limit is the packet size the device has at this moment, so the device's PACKETSIZE line
  // has to come before the function for its value to count here.
  if (n > device(r).packet_size) return bad_argument(r, "");
  function(r).transfer = static_cast<uint16_t>(n);
}
void k_function_version(reader* r, const std::string& v) { version(r, v, &function(r).version); }
void k_end_function(reader* r, const std::string&) { r->block = B_INTERFACE; }

struct keyword_row {
  usb_block block;                                    // where it is valid
  const char* name;                                   // as written, any case
  void (*handle)(reader*, const std::string& value);
};

// SERIAL, CLASS and PACKETSIZE each occur in two blocks with different handlers, so the block is
// part of the key. Each pair of block and name occurs once, which makes the order of rows
// unimportant. DEVICE is known only at top level: after a missing ENDDEVICE it is reported as
// unknown.
constexpr keyword_row keywords[] = {
    {B_TOP, "DEVICE", k_device},
    {B_TOP, "SERIAL", k_top_serial},
    {B_DEVICE, "USB", k_usb},
    {B_DEVICE, "CLASS", k_device_class},
    {B_DEVICE, "PACKETSIZE", k_device_packet},
    {B_DEVICE, "VID", k_vid},
    {B_DEVICE, "PID", k_pid},
    {B_DEVICE, "RELEASE", k_release},
    {B_DEVICE, "MANUFACTURER", k_manufacturer},
    {B_DEVICE, "PRODUCT", k_product},
    {B_DEVICE, "SERIAL", k_serial},
    {B_DEVICE, "CONFIG", k_config},
    {B_DEVICE, "ENDDEVICE", k_end_device},
    {B_CONFIG, "POWER", k_power},
    {B_CONFIG, "WAKEUP", k_wakeup},
    {B_CONFIG, "INTERFACE", k_interface},
    {B_CONFIG, "ENDCONFIG", k_end_config},
    {B_INTERFACE, "ENDPOINT", k_endpoint},
    {B_INTERFACE, "CLASS", k_interface_class},
    {B_INTERFACE, "DFU_FUNCTION", k_dfu_function},
    {B_INTERFACE, "ENDINTERFACE", k_end_interface},
    {B_ENDPOINT, "DIR", k_dir},
    {B_ENDPOINT, "TYPE", k_type},
    {B_ENDPOINT, "PACKETSIZE", k_endpoint_packet},
    {B_ENDPOINT, "INTERVAL", k_interval},
    {B_ENDPOINT, "ENDENDPOINT", k_end_endpoint},
    {B_FUNCTION, "DETACH", k_detach},
    {B_FUNCTION, "UPLOAD", k_upload},
    {B_FUNCTION, "DOWNLOAD", k_download},
    {B_FUNCTION, "TOLERANT", k_tolerant},
    {B_FUNCTION, "TIMEOUT", k_timeout},
    {B_FUNCTION, "TRANSFER", k_transfer},
    {B_FUNCTION, "VERSION", k_function_version},
    {B_FUNCTION, "ENDFUNCTION", k_end_function},
};

// One line: skip leading white space, comments and empty lines; split the
// keyword from the value; run the keyword's handler for the current block.
void read_line(reader* r, std::string line) {
  size_t a = 0;
  while (a < line.size() && isspace(static_cast<unsigned char>(line[a]))) a++;
  // A comment is recognised only at the start of a line; a ';' or '#' further on is part of the
  // value.
  if (a == line.size() || line[a] == ';' || line[a] == '#') return;
  size_t k = a;
  while (k < line.size() && line[k] != '=' && line[k] != ' ' && line[k] != '\t') k++;
  std::string keyword = line.substr(a, k - a), value;
  // The search starts where the keyword ended, so "VID = 0x4D8" works and text between the keyword
  // and '=' is ignored. Without '=' the value is empty. "PRODUCT=a=b" gives "a".
  size_t eq = line.find('=', k);
  if (eq != std::string::npos) {
    size_t next = line.find('=', eq + 1);
    value = line.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
  }
  // Borrowed from the local string: it holds only during this call, which covers the handler and
  // its messages.
  r->keyword = keyword.c_str();
  for (const keyword_row& row : keywords)
    if (row.block == r->block && os_stricmp(row.name, keyword.c_str()) == 0) {
      row.handle(r, value);
      return;
    }
  msg_report(MSG_USB_UNKNOWN_KEYWORD, keyword.c_str());
}

}  // namespace

bool usb_read(const char* path, usb_file* out) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file(path, &data, &size)) {
    msg_report(MSG_USB_CANT_OPEN, "USB", path);
    return false;
  }
  reader r;
  r.file = out;
  int line_number = 0;
  // The counter is passed by address, once, and then advanced for each line. It is a local
  // variable, so the position is cleared again before returning.
  msg_set_position(path, &line_number, nullptr, nullptr);
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && data[end] != '\n') end++;
    size_t stop = end;
    // Drops the carriage return of a CRLF line end, which would otherwise become part of a text
    // value.
    if (stop > start && data[stop - 1] == '\r') stop--;
    line_number++;
    read_line(&r, std::string(reinterpret_cast<const char*>(data) + start, stop - start));
    // Steps over the newline. A last line without one is still read, since start then becomes size
    // + 1 and ends the loop.
    start = end + 1;
  }
  msg_set_position(nullptr, nullptr, nullptr, nullptr);
  free(data);
  // True means only that the file could be opened and read. Bad lines show in the message count,
  // which usb_compile compares before and after.
  return true;
}
