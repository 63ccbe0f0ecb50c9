// The USB descriptor compiler: a .usb file describing USB devices in a
// keyword language becomes a C source holding, for each device, one byte
// array with all its descriptors (device, configurations, interfaces,
// endpoints, DFU function descriptors, strings) and the access tables that
// the firmware reaches through mvusb.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct usb_endpoint {
  uint8_t number = 0;          // 1-15
  uint8_t direction = 0;       // 0x80 in, 0 out
  uint8_t type = 0;            // 0 control, 1 isosynchronous, 2 bulk, 3 interrupt
  uint16_t packet_size = 0;    // bytes
  uint8_t interval = 0;        // polling interval
};

// A DFU function descriptor: 9 bytes, type 0x21.
struct usb_function {
  uint8_t attributes = 0;      // 0x01 download, 0x02 upload, 0x04 tolerant, 0x08 detach
  uint16_t timeout = 0;        // detach time-out
  uint16_t transfer = 0;       // transfer size
  uint16_t version = 0;        // major * 256 + minor
};

struct usb_interface {
  uint8_t id = 0;              // 0, 1, ... over the whole device
  uint8_t name = 0;            // string index (0: none)
  std::string name_text;       // its text
  uint8_t klass = 0, subclass = 0, protocol = 0;
  std::vector<usb_endpoint> endpoints;
  std::vector<usb_function> functions;
};

struct usb_config {
  uint8_t id = 0;              // 1, 2, ... per device
  uint8_t name = 0;            // string index (0: none)
  std::string name_text;
  uint8_t attributes = 0x80;   // +0x40 self powered, +0x20 remote wakeup
  uint8_t power = 0;           // units of 2 mA
  uint32_t total = 9;          // length of its descriptors together
  uint32_t offset = 0;         // where it starts in the device's array
  std::vector<usb_interface> interfaces;
};

struct usb_device {
  std::string name;            // the DEVICE value
  uint16_t usb_version = 0;    // major * 256 + minor
  uint8_t klass = 0, subclass = 0, protocol = 0;
  uint16_t packet_size = 64;   // endpoint 0
  uint16_t vendor = 0, product_id = 0, release = 0;
  uint8_t manufacturer = 0, product = 0, serial = 0;   // string indexes (0: none)
  std::vector<usb_config> configs;
  std::vector<std::string> strings;   // each distinct text once; index = position + 1
  uint8_t n_interfaces = 0;    // interfaces so far (the next identifier)
};

struct usb_file {
  std::vector<usb_device> devices;
  std::string serial;          // the top-level SERIAL text
  bool has_serial = false;
};

// Reads a .usb file; errors are reported through the message system.
// False when the file cannot be read.
bool usb_read(const char* path, usb_file* out);
// Gives serial-less devices the top-level serial, and works out lengths
// and offsets.
void usb_finish(usb_file* f);
// The C source for every device.
std::string usb_write(const usb_file& f);
// The whole run: read, and unless errors were counted write the C file
// (through a temporary, renamed into place). False when errors were counted.
bool usb_compile(const char* in, const char* out);
