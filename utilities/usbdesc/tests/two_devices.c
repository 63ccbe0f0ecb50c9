#ifndef USB_CONST
#define	USB_CONST	const
#endif


#include	<mvusb.h>

/* This structure is defined in mvusb.h, here for reference only

typedef struct
{
	USB_CONST unsigned char *				device,
							* USB_CONST *	configurations,
							* USB_CONST *	strings;
	USB_CONST unsigned short*				conf_sizes;
	unsigned char							conf_cnt, string_cnt;
}	USB_descriptor_table;
*/

// USB Device "logger"

static USB_CONST unsigned char logger_data[] = {
	18, 1,			// 18 byte device descriptor 
	0x00, 0x02,		// USB version
	0xFF,0x01,0x02,		// class,subclass,protocol
	8,			// max packet size
	0xD8, 0x04,		// Vendor ID: 0x4D8/1240
	0x0C, 0x00,		// Product ID: 0xC/12
	0x02, 0x01,		// Product release: 0x102/258
	1,			// manufacturer: "Quil Instruments"
	2,			// product: "Data Logger"
	3,			// serial: "LOG-42"
	2,			// number of configurations

	// Configuration 1

		9, 2,		// 9 byte configuration descriptor 
		0x39, 0x00,	// total size of conf/interface/endpoint descriptors = 57
		2,		// number of interfaces in this configuration
		1,		// configuration identifier
		2,		// configuration name: "Data Logger"
		0xA0,		// attributes: Wakeup=yes; bus powered
		0x32,		// power=100mA

		// Interface 0
			9, 4,		// 9 byte interface descriptor 
			0,		// interface identifier
			0,		// alternate identifier
			3,		// number of endpoints
			0xFF,0x00,0x00,	// class,subclass,protocol
			4,		// interface name: "Bulk data"
			// Endpoint 1
				7, 5,		// 7 byte endpoint descriptor 
				0x81,		// Endpoint number (in)
				0x02,		// bulk
				0x40, 0x00,	// Max packet size 64
				0,		// Latency/polling interval
			// Endpoint 1
				7, 5,		// 7 byte endpoint descriptor 
				0x01,		// Endpoint number (out)
				0x02,		// bulk
				0x40, 0x00,	// Max packet size 64
				0,		// Latency/polling interval
			// Endpoint 2
				7, 5,		// 7 byte endpoint descriptor 
				0x82,		// Endpoint number (in)
				0x03,		// interrupt
				0x08, 0x00,	// Max packet size 8
				10,		// Latency/polling interval
		// Interface 1
			9, 4,		// 9 byte interface descriptor 
			1,		// interface identifier
			0,		// alternate identifier
			0,		// number of endpoints
			0xFE,0x01,0x01,	// class,subclass,protocol
			5,		// interface name: "Firmware update"

			// Function descriptor
				9, 0x21,	// length and type
			0x0D, 0xE8, 0x03, 0x08, 0x00, 0x01, 0x01, 

	// Configuration 2

		9, 2,		// 9 byte configuration descriptor 
		0x19, 0x00,	// total size of conf/interface/endpoint descriptors = 25
		1,		// number of interfaces in this configuration
		2,		// configuration identifier
		6,		// configuration name: "Low power"
		0xC0,		// attributes: Wakeup=no; self powered
		0x32,		// power=100mA

		// Interface 2
			9, 4,		// 9 byte interface descriptor 
			2,		// interface identifier
			0,		// alternate identifier
			1,		// number of endpoints
			0x00,0x00,0x00,	// class,subclass,protocol
			7,		// interface name: "Status"
			// Endpoint 3
				7, 5,		// 7 byte endpoint descriptor 
				0x83,		// Endpoint number (in)
				0x01,		// isosynchronous
				0xFF, 0x03,	// Max packet size 1023
				1,		// Latency/polling interval
	// string descriptor 0: language ids
	4, 3, 9, 4,
	// string descriptor 1: "Quil Instruments"
	34, 3, 81, 0, 117, 0, 105, 0, 108, 0, 32, 0, 73, 0, 110, 0, 115, 0, 116, 0, 114, 0, 117, 0, 109, 0, 101, 0, 110, 0, 116, 0, 115, 0, 
	// string descriptor 2: "Data Logger"
	24, 3, 68, 0, 97, 0, 116, 0, 97, 0, 32, 0, 76, 0, 111, 0, 103, 0, 103, 0, 101, 0, 114, 0, 
	// string descriptor 3: "LOG-42"
	14, 3, 76, 0, 79, 0, 71, 0, 45, 0, 52, 0, 50, 0, 
	// string descriptor 4: "Bulk data"
	20, 3, 66, 0, 117, 0, 108, 0, 107, 0, 32, 0, 100, 0, 97, 0, 116, 0, 97, 0, 
	// string descriptor 5: "Firmware update"
	32, 3, 70, 0, 105, 0, 114, 0, 109, 0, 119, 0, 97, 0, 114, 0, 101, 0, 32, 0, 117, 0, 112, 0, 100, 0, 97, 0, 116, 0, 101, 0, 
	// string descriptor 6: "Low power"
	20, 3, 76, 0, 111, 0, 119, 0, 32, 0, 112, 0, 111, 0, 119, 0, 101, 0, 114, 0, 
	// string descriptor 7: "Status"
	14, 3, 83, 0, 116, 0, 97, 0, 116, 0, 117, 0, 115, 0, 

};
// sizeof table above should be 262

// Access tables for this device

static USB_CONST unsigned char * USB_CONST	logger_configurations[] =
{
	logger_data+18,
	logger_data+75,
};

static USB_CONST unsigned short logger_conf_sizes[] =
{
	57,
	25,
};

static USB_CONST unsigned char * USB_CONST	logger_strings[] =
{
	logger_data+100,
	logger_data+104,
	logger_data+138,
	logger_data+162,
	logger_data+176,
	logger_data+196,
	logger_data+228,
	logger_data+248,
};
USB_CONST USB_descriptor_table	logger_table =
{
	logger_data,
	logger_configurations,
	logger_strings,
	logger_conf_sizes,	2, 8,
};
// USB Device "composite"

static USB_CONST unsigned char composite_data[] = {
	18, 1,			// 18 byte device descriptor 
	0x10, 0x01,		// USB version
	0x00,0x00,0x00,		// class,subclass,protocol
	64,			// max packet size
	0x34, 0x12,		// Vendor ID: 0x1234/4660
	0x78, 0x56,		// Product ID: 0x5678/22136
	0x00, 0x00,		// Product release: 0x0/0
	0,			// manufacturer: ""
	1,			// product: "Composite"
	4,			// serial: "SN-0001"
	2,			// number of configurations

	// Configuration 1

		9, 2,		// 9 byte configuration descriptor 
		0x29, 0x00,	// total size of conf/interface/endpoint descriptors = 41
		2,		// number of interfaces in this configuration
		1,		// configuration identifier
		1,		// configuration name: "Composite"
		0x80,		// attributes: Wakeup=no; bus powered
		0xFA,		// power=500mA

		// Interface 0
			9, 4,		// 9 byte interface descriptor 
			0,		// interface identifier
			0,		// alternate identifier
			1,		// number of endpoints
			0x03,0x01,0x01,	// class,subclass,protocol
			1,		// interface name: "Composite"
			// Endpoint 1
				7, 5,		// 7 byte endpoint descriptor 
				0x81,		// Endpoint number (in)
				0x03,		// interrupt
				0x08, 0x00,	// Max packet size 8
				255,		// Latency/polling interval
		// Interface 1
			9, 4,		// 9 byte interface descriptor 
			1,		// interface identifier
			0,		// alternate identifier
			1,		// number of endpoints
			0x02,0x00,0x00,	// class,subclass,protocol
			2,		// interface name: "Control"
			// Endpoint 4
				7, 5,		// 7 byte endpoint descriptor 
				0x04,		// Endpoint number (out)
				0x00,		// control
				0x10, 0x00,	// Max packet size 16
				0,		// Latency/polling interval
	// Configuration 2

		9, 2,		// 9 byte configuration descriptor 
		0x09, 0x00,	// total size of conf/interface/endpoint descriptors = 9
		0,		// number of interfaces in this configuration
		2,		// configuration identifier
		3,		// configuration name: "Spare"
		0x80,		// attributes: Wakeup=no; bus powered
		0x00,		// power=0mA

	// string descriptor 0: language ids
	4, 3, 9, 4,
	// string descriptor 1: "Composite"
	20, 3, 67, 0, 111, 0, 109, 0, 112, 0, 111, 0, 115, 0, 105, 0, 116, 0, 101, 0, 
	// string descriptor 2: "Control"
	16, 3, 67, 0, 111, 0, 110, 0, 116, 0, 114, 0, 111, 0, 108, 0, 
	// string descriptor 3: "Spare"
	12, 3, 83, 0, 112, 0, 97, 0, 114, 0, 101, 0, 
	// string descriptor 4: "SN-0001"
	16, 3, 83, 0, 78, 0, 45, 0, 48, 0, 48, 0, 48, 0, 49, 0, 

};
// sizeof table above should be 136

// Access tables for this device

static USB_CONST unsigned char * USB_CONST	composite_configurations[] =
{
	composite_data+18,
	composite_data+59,
};

static USB_CONST unsigned short composite_conf_sizes[] =
{
	41,
	9,
};

static USB_CONST unsigned char * USB_CONST	composite_strings[] =
{
	composite_data+68,
	composite_data+72,
	composite_data+92,
	composite_data+108,
	composite_data+120,
};
USB_CONST USB_descriptor_table	composite_table =
{
	composite_data,
	composite_configurations,
	composite_strings,
	composite_conf_sizes,	2, 5,
};
