/* check_tables.c - walks the descriptor tables of two_devices.usb, compiled
   by the host C compiler together with the generated C file, and checks
   what USB requires of them: each descriptor's length and type, each
   configuration's total length against its size entry and the
   descriptors it holds, the interface and endpoint counts, the string
   descriptors as UTF-16 of the expected texts, the serial entry, and the
   array ending where the last string ends. */
#include <stdio.h>
#include <string.h>
#include "two_devices.c"

static int failures;

static void expect(int ok, const char *what, const char *device, int at)
{
	if (!ok) {
		printf("FAIL %s: %s at %d\n", device, what, at);
		failures++;
	}
}

static void check_string(const char *device, const unsigned char *d, const char *text)
{
	size_t i, n = strlen(text);
	expect(d[0] == 2 * n + 2 && d[1] == 3, "string descriptor header", device, (int)n);
	for (i = 0; i < n; i++)
		expect(d[2 + 2 * i] == (unsigned char)text[i] && d[3 + 2 * i] == 0, "string character", device, (int)i);
}

static void check_device(const char *name, const USB_descriptor_table *t, size_t size, const char *const *texts,
                         int n_texts, int custom_serial)
{
	const unsigned char *d = t->device;
	int c, k;
	expect(d[0] == 18 && d[1] == 1, "device descriptor header", name, 0);
	expect(d[17] == t->conf_cnt, "configuration count", name, 17);
	expect(d == t->configurations[0] - 18, "first configuration after the device descriptor", name, 0);
	for (c = 0; c < t->conf_cnt; c++) {
		const unsigned char *p = t->configurations[c];
		unsigned total = p[2] | p[3] << 8, at = 9, interfaces = 0, endpoints = 0, want_endpoints = 0;
		expect(p[0] == 9 && p[1] == 2, "configuration header", name, c);
		expect(total == t->conf_sizes[c], "total length equals the size entry", name, c);
		expect(p[5] == c + 1, "configuration identifier", name, c);
		expect((p[7] & 0x80) != 0, "attributes bit 7", name, c);
		while (at < total) {
			const unsigned char *q = p + at;
			if (q[1] == 4) {
				expect(q[0] == 9, "interface length", name, (int)at);
				expect(endpoints == want_endpoints, "endpoint count of the interface before", name, (int)at);
				interfaces++;
				endpoints = 0;
				want_endpoints = q[4];
			} else if (q[1] == 5) {
				expect(q[0] == 7 && (q[2] & 0x0F) != 0, "endpoint length and number", name, (int)at);
				endpoints++;
			} else
				expect(q[1] == 0x21 && q[0] == 9, "DFU function descriptor", name, (int)at);
			at += q[0];
		}
		expect(at == total, "descriptors fill the total exactly", name, c);
		expect(endpoints == want_endpoints, "endpoint count of the last interface", name, c);
		expect(interfaces == p[4], "interface count", name, c);
		if (c + 1 < t->conf_cnt)
			expect(p + total == t->configurations[c + 1], "next configuration follows", name, c);
		else
			expect(p + total == t->strings[0], "language descriptor follows", name, c);
	}
	expect(memcmp(t->strings[0], "\4\3\11\4", 4) == 0, "language descriptor", name, 0);
	for (k = 0; k < n_texts; k++)
		check_string(name, t->strings[k + 1], texts[k]);
	expect(t->string_cnt == n_texts + 1 + custom_serial, "string count", name, 0);
	if (custom_serial)
		expect(t->strings[n_texts + 1] == 0, "custom serial entry", name, 0);
	k = t->strings[n_texts][0];
	expect(t->strings[n_texts] + k == d + size, "array ends after the last string", name, 0);
}

int main(void)
{
	static const char *const logger_texts[] = {"Quil Instruments", "Data Logger", "LOG-42", "Bulk data",
	                                           "Firmware update", "Low power", "Status"};
	static const char *const composite_texts[] = {"Composite", "Control", "Spare", "SN-0001"};
	check_device("logger", &logger_table, sizeof logger_data, logger_texts, 7, 0);
	check_device("composite", &composite_table, sizeof composite_data, composite_texts, 4, 0);
	/* the DFU descriptor's fields */
	{
		const unsigned char *f = logger_table.configurations[0] + 9 + 9 + 3 * 7 + 9;
		static const unsigned char want[9] = {9, 0x21, 0x0D, 0xE8, 0x03, 8, 0, 0x01, 0x01};
		expect(memcmp(f, want, 9) == 0, "DFU function descriptor bytes", "logger", 0);
	}
	return failures != 0;
}
