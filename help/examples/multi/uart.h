/* uart.h - the serial port of multi/: set up and send text. */
void uart_init(void);
void uart_send(const char *text);
