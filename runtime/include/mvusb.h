/* mvusb.h - the descriptor tables that the USB descriptor compiler writes
   from a .usb file: per device one table with its device descriptor, its
   configurations (each with its interface, endpoint and function
   descriptors) and their sizes, and its string descriptors. */
#ifndef _MVUSB_H_
#define _MVUSB_H_

#ifndef USB_CONST
#define USB_CONST const
#endif

typedef struct
{
	USB_CONST unsigned char *		device,
					* USB_CONST *	configurations,
					* USB_CONST *	strings;
	USB_CONST unsigned short *		conf_sizes;
	unsigned char				conf_cnt, string_cnt;
} USB_descriptor_table;

/* Descriptor types. */
#define USB_DEVICE_DESCRIPTOR		1
#define USB_CONFIGURATION_DESCRIPTOR	2
#define USB_STRING_DESCRIPTOR		3
#define USB_INTERFACE_DESCRIPTOR	4
#define USB_ENDPOINT_DESCRIPTOR		5
#define USB_DFU_FUNCTION_DESCRIPTOR	0x21

#endif
