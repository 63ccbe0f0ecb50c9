// Writing the C source of a .usb file: per device one byte array with the
// device descriptor, each configuration with its interfaces, endpoints and
// DFU function descriptors, the language descriptor and the string
// descriptors, then the access tables of mvusb.h. Every text is written
// exactly as the table of fixed texts below gives it.
#include <cstdarg>
#include <cstdio>

#include "usbdesc.h"

namespace {

// Appends printf-style text.
void add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats twice: the first pass only measures, the second writes into the grown string. The
// arguments must not point into out, because resize may move its storage.
void add(std::string& out, const char* format, ...) {
  va_list ap, copy;
  va_start(ap, format);
  // Each vsnprintf call uses up its argument list, so the measuring pass needs its own copy.
  va_copy(copy, ap);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  size_t at = out.size();
  // One extra byte takes the terminating zero that vsnprintf writes; the last resize cuts it off
  // again.
  out.resize(at + static_cast<size_t>(n) + 1);
  vsnprintf(&out[at], static_cast<size_t>(n) + 1, format, ap);
  out.resize(at + static_cast<size_t>(n));
  va_end(ap);
}

// Written once at the top, whatever the number of devices. The #ifndef lets the including source
// choose its own USB_CONST.
const char file_head[] =
    "#ifndef USB_CONST\n#define\tUSB_CONST\tconst\n#endif\n\n\n"
    "#include\t<mvusb.h>\n\n"
    "/* This structure is defined in mvusb.h, here for reference only\n\n"
    "typedef struct\n{\n\tUSB_CONST unsigned char *\t\t\t\tdevice,\n"
    "\t\t\t\t\t\t\t* USB_CONST *\tconfigurations,\n"
    "\t\t\t\t\t\t\t* USB_CONST *\tstrings;\n"
    "\tUSB_CONST unsigned short*\t\t\t\tconf_sizes;\n"
    "\tunsigned char\t\t\t\t\t\t\tconf_cnt, string_cnt;\n"
    "}\tUSB_descriptor_table;\n"
    "*/\n\n";

// The reverse of string_index: index 1 is strings[0], and 0 gives an empty text. The pointer
// belongs to the device's string and is used here only inside the generated comments.
const char* string_text(const usb_device& d, uint8_t index) {
  return index ? d.strings[index - 1].c_str() : "";
}

// The values written here must add up to 18 bytes, the length in the first one and the starting
// offset in usb_finish. Two-byte values go low byte first, so vendor 0x04D8 becomes 0xD8, 0x04.
void device_descriptor(std::string& o, const usb_device& d) {
  add(o, "\t%d, 1,\t\t\t// %d byte device descriptor \n", 18, 18);
  add(o, "\t0x%2.2X, 0x%2.2X,\t\t// USB version\n", d.usb_version & 0xFF, d.usb_version >> 8);
  add(o, "\t0x%2.2X,0x%2.2X,0x%2.2X,\t\t// class,subclass,protocol\n", d.klass, d.subclass, d.protocol);
  add(o, "\t%d,\t\t\t// max packet size\n", d.packet_size);
  add(o, "\t0x%2.2X, 0x%2.2X,\t\t// Vendor ID: 0x%X/%d\n", d.vendor & 0xFF, d.vendor >> 8, d.vendor, d.vendor);
  add(o, "\t0x%2.2X, 0x%2.2X,\t\t// Product ID: 0x%X/%d\n", d.product_id & 0xFF, d.product_id >> 8, d.product_id,
      d.product_id);
  add(o, "\t0x%2.2X, 0x%2.2X,\t\t// Product release: 0x%X/%d\n", d.release & 0xFF, d.release >> 8, d.release,
      d.release);
  add(o, "\t%d,\t\t\t// manufacturer: \"%s\"\n", d.manufacturer, string_text(d, d.manufacturer));
  add(o, "\t%d,\t\t\t// product: \"%s\"\n", d.product, string_text(d, d.product));
  // A device still without a serial after usb_finish gets the index just past its last text: with
  // 4 strings that is 5. access_tables writes a null entry at that same place, so the two have to
  // change together.
  if (d.serial)
    add(o, "\t%d,\t\t\t// serial: \"%s\"\n", d.serial, string_text(d, d.serial));
  else
    add(o, "\t%d,\t\t\t// Custom serial\n", static_cast<int>(d.strings.size()) + 1);
  add(o, "\t%d,\t\t\t// number of configurations\n\n", static_cast<int>(d.configs.size()));
}

void endpoint_descriptor(std::string& o, const usb_endpoint& e) {
  // The leading blanks belong to the texts because the format below puts them directly after "//".
  // The array is indexed by the type codes that k_type stores.
  static const char* const types[] = {" control", " isosynchronous", " bulk", " interrupt"};
  add(o, "\t\t\t// Endpoint %d\n", e.number);
  add(o, "\t\t\t\t%d, 5,\t\t// %d byte endpoint descriptor \n", 7, 7);
  // Number and direction share one byte: endpoint 1 in is 0x81, endpoint 1 out is 0x01.
  add(o, "\t\t\t\t0x%2.2X,\t\t// Endpoint number (%s)\n", e.number | e.direction, e.direction ? "in" : "out");
  add(o, "\t\t\t\t0x%2.2X,\t\t//%s\n", e.type, types[e.type & 3]);
  add(o, "\t\t\t\t0x%2.2X, 0x%2.2X,\t// Max packet size %d\n", e.packet_size & 0xFF, e.packet_size >> 8,
      e.packet_size);
  add(o, "\t\t\t\t%d,\t\t// Latency/polling interval\n", e.interval);
}

void function_descriptor(std::string& o, const usb_function& f) {
  // Seven bytes after the two of length and type make the 9 that usb_finish counts for a function.
  // A timeout of 1000 is 0x03E8 and is written as 0xE8, 0x03.
  const unsigned bytes[7] = {f.attributes,
                             f.timeout & 0xFFu,
                             static_cast<unsigned>(f.timeout >> 8),
                             f.transfer & 0xFFu,
                             static_cast<unsigned>(f.transfer >> 8),
                             f.version & 0xFFu,
                             static_cast<unsigned>(f.version >> 8)};
  add(o, "\n\t\t\t// Function descriptor\n");
  add(o, "\t\t\t\t%d, 0x%X,\t// length and type\n\t\t\t", 9, 0x21);
  for (unsigned b : bytes) add(o, "0x%2.2X, ", b);
  add(o, "\n\n");
}

void interface_descriptor(std::string& o, const usb_device& d, const usb_interface& i) {
  add(o, "\t\t// Interface %d\n", i.id);
  add(o, "\t\t\t%d, 4,\t\t// %d byte interface descriptor \n", 9, 9);
  add(o, "\t\t\t%d,\t\t// interface identifier\n", i.id);
  add(o, "\t\t\t0,\t\t// alternate identifier\n");
  add(o, "\t\t\t%d,\t\t// number of endpoints\n", static_cast<int>(i.endpoints.size()));
  add(o, "\t\t\t0x%2.2X,0x%2.2X,0x%2.2X,\t// class,subclass,protocol\n", i.klass, i.subclass, i.protocol);
  add(o, "\t\t\t%d,\t\t// interface name: \"%s\"\n", i.name, string_text(d, i.name));
  // Endpoints come before functions whatever their order in the input, and their count above is
  // taken from the same list. The 9 bytes of the interface itself, 7 for an endpoint and 9 for a
  // function must match the sums in usb_finish.
  for (const usb_endpoint& e : i.endpoints) endpoint_descriptor(o, e);
  for (const usb_function& f : i.functions) function_descriptor(o, f);
}

void config_descriptor(std::string& o, const usb_device& d, const usb_config& c) {
  add(o, "\t// Configuration %d\n\n", c.id);
  add(o, "\t\t%d, 2,\t\t// %d byte configuration descriptor \n", 9, 9);
  // The total is the one usb_finish stored, covering this descriptor and everything nested in it.
  // Without that call the size would not describe the bytes that follow.
  add(o, "\t\t0x%2.2X, 0x%2.2X,\t// total size of conf/interface/endpoint descriptors = %d\n", c.total & 0xFF,
      (c.total >> 8) & 0xFF, static_cast<int>(c.total));
  add(o, "\t\t%d,\t\t// number of interfaces in this configuration\n", static_cast<int>(c.interfaces.size()));
  add(o, "\t\t%d,\t\t// configuration identifier\n", c.id);
  add(o, "\t\t%d,\t\t// configuration name: \"%s\"\n", c.name, string_text(d, c.name));
  add(o, "\t\t0x%2.2X,\t\t// attributes: ", c.attributes);
  // These two pieces complete the comment line begun above, and the second one ends it.
  add(o, "%s", c.attributes & 0x20 ? "Wakeup=yes; " : "Wakeup=no; ");
  add(o, "%s", c.attributes & 0x40 ? "self powered\n" : "bus powered\n");
  // The byte counts units of 2 mA, so the comment shows the rounded value: an input of 101 mA is
  // stored as 51 and shown as 102.
  add(o, "\t\t0x%2.2X,\t\t// power=%dmA\n\n", c.power, c.power * 2);
  for (const usb_interface& i : c.interfaces) interface_descriptor(o, d, i);
}

void string_descriptors(std::string& o, const usb_device& d) {
  add(o, "\t// string descriptor 0: language ids\n");
  add(o, "\t4, 3, 9, 4,\n");
  for (size_t i = 0; i < d.strings.size(); i++) {
    const std::string& s = d.strings[i];
    add(o, "\t// string descriptor %d: \"%s\"\n", static_cast<int>(i + 1), s.c_str());
    // Two bytes for each character plus the two of the header: "LOG-42" gives 14. The limit of 126
    // characters in the reader keeps this at 254 or less.
    add(o, "\t%d, 3, ", static_cast<int>(2 * s.size() + 2));
    // Each byte of the text becomes a 16-bit character with a zero high byte. The cast keeps bytes
    // above 127 from printing as negative numbers where char is signed.
    for (char c : s) add(o, "%d, 0, ", static_cast<unsigned char>(c));
    add(o, "\n");
  }
}

// The access tables: configurations, their sizes, strings, and the table.
void access_tables(std::string& o, const usb_device& d, uint32_t strings_at) {
  const char* n = d.name.c_str();
  add(o, "\nstatic USB_CONST unsigned char * USB_CONST\t%s_configurations[] =\n{\n", n);
  for (const usb_config& c : d.configs) add(o, "\t%s_data+%u,\n", n, c.offset);
  add(o, "};\n");
  add(o, "\nstatic USB_CONST unsigned short %s_conf_sizes[] =\n{\n", n);
  for (const usb_config& c : d.configs) add(o, "\t%u,\n", c.total);
  add(o, "};\n");
  add(o, "\nstatic USB_CONST unsigned char * USB_CONST\t%s_strings[] =\n{\n", n);
  add(o, "\t%s_data+%u,\n", n, strings_at);
  // Skips the 4 bytes of the language descriptor, then each string by its own length: with
  // strings_at 100 the first text is at 104, and after its 34 bytes the second is at 138.
  uint32_t at = strings_at + 4;
  for (const std::string& s : d.strings) {
    add(o, "\t%s_data+%u,\n", n, at);
    at += static_cast<uint32_t>(2 * s.size() + 2);
  }
  if (!d.serial) add(o, "\t0,\n");
  add(o, "};\n");
  add(o, "USB_CONST USB_descriptor_table\t%s_table =\n{\n", n);
  add(o, "\t%s_data,\n\t%s_configurations,\n\t%s_strings,\n\t%s_conf_sizes,", n, n, n, n);
  add(o, "\t%u, %u,\n};\n", static_cast<unsigned>(d.configs.size()),
      static_cast<unsigned>(d.strings.size() + 1 + (d.serial ? 0 : 1)));
}

}  // namespace

// Has to run after reading and before usb_write, which takes the totals and offsets from here. The
// serial comes first because it can add a string, though strings lie behind the configurations and
// do not move them.
void usb_finish(usb_file* f) {
  for (usb_device& d : f->devices) {
    if (!d.serial && f->has_serial) {
      // An equal text already in the list is reused, otherwise the serial is appended and i then
      // points at it. With 255 other strings there is no room, and the serial index stays 0.
      size_t i = 0;
      while (i < d.strings.size() && d.strings[i] != f->serial) i++;
      if (i == d.strings.size() && d.strings.size() < 255) d.strings.push_back(f->serial);
      if (i < d.strings.size()) d.serial = static_cast<uint8_t>(i + 1);
    }
    // Configurations follow the 18 byte device descriptor without gaps. For two interfaces, one
    // with three endpoints and one with a function, the total is 9 + (9 + 21) + (9 + 9) = 57, so
    // the next configuration starts at 18 + 57 = 75.
    uint32_t at = 18;
    for (usb_config& c : d.configs) {
      c.offset = at;
      c.total = 9;
      for (const usb_interface& i : c.interfaces)
        c.total += 9 + 7 * static_cast<uint32_t>(i.endpoints.size()) + 9 * static_cast<uint32_t>(i.functions.size());
      at += c.total;
    }
  }
}

std::string usb_write(const usb_file& f) {
  std::string o = file_head;
  for (const usb_device& d : f.devices) {
    add(o, "// USB Device \"%s\"\n\n", d.name.c_str());
    add(o, "static USB_CONST unsigned char %s_data[] = {\n", d.name.c_str());
    device_descriptor(o, d);
    // Adds up the same totals as usb_finish did, so it ends at the first byte after the last
    // configuration.
    uint32_t strings_at = 18;
    for (const usb_config& c : d.configs) {
      config_descriptor(o, d, c);
      strings_at += c.total;
    }
    string_descriptors(o, d);
    uint32_t total = strings_at + 4;
    for (const std::string& s : d.strings) total += static_cast<uint32_t>(2 * s.size() + 2);
    add(o, "\n};\n");
    // This size goes only into a comment of the generated file. It is the sum of the parts: 100
    // bytes up to the strings, 4 for the language and 158 for the texts give 262.
    add(o, "// sizeof table above should be %lu\n\n", static_cast<unsigned long>(total));
    add(o, "// Access tables for this device\n");
    access_tables(o, d, strings_at);
  }
  return o;
}
