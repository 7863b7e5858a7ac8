/* The virtual mouse's wire: what its driver (vmouse.sys) and its firmware host share.
 *
 * The driver answers every feature report and string of the HID stack by asking the firmware
 * host through a shared block and two events, and waits for the answer: the driver runs in
 * Wine's winedevice.exe, an ordinary process, so its dispatch routine may wait, bounded. The
 * firmware host is the portable simulated mouse of the unit tests (tests/fakes/device), served
 * by a thread of a test program (see host.h). A test also talks to the driver's control device
 * to emit input reports.
 *
 * Plain C: the driver is built without the C++ runtime. */
#pragma once

/* Object names as the driver opens them; the host creates "Global\<name>". */
#define QZ_WIRE_BLOCK_NAME L"QzVirtualMouseWire"
#define QZ_WIRE_ASK_NAME L"QzVirtualMouseAsk"
#define QZ_WIRE_DONE_NAME L"QzVirtualMouseDone"

/* What the driver asks. */
#define QZ_WIRE_GET_FEATURE 1
#define QZ_WIRE_SET_FEATURE 2
#define QZ_WIRE_GET_STRING 3

/* String ids of GET_STRING (low word; the high word is the language): Wine asks for 1 to 3,
 * Windows for 14 to 16; any other id is an indexed string. */
#define QZ_STRING_MANUFACTURER 1
#define QZ_STRING_PRODUCT 2
#define QZ_STRING_SERIAL_NUMBER 3
#define QZ_STRING_WINDOWS_BASE 13

#define QZ_WIRE_DATA_BYTES 512
#define QZ_WIRE_ANSWER_MS 2000 /* the driver's bound on one answer */

/* The feature report as the host's simulated mouse takes it: report id 0, then 8 bytes. */
#define QZ_FEATURE_BYTES 9
/* The input report: report id 1, then 31 bytes. */
#define QZ_INPUT_BYTES 32

typedef struct {
  volatile long alive;    /* set by a serving host, cleared when it stops */
  volatile long asked;    /* sequence number of the driver's latest question */
  volatile long answered; /* sequence number the host answered last */
  long op;                /* QZ_WIRE_* */
  long string_id;         /* GET_STRING: the string's id as the HID stack gives it */
  long length;            /* bytes in data: asked, then answered */
  long ok;                /* the host's answer: nonzero for success */
  unsigned char data[QZ_WIRE_DATA_BYTES];
} QzWireBlock;

/* The driver's control device \\.\QzVirtualMouse: METHOD_BUFFERED, FILE_DEVICE_UNKNOWN 0x800.
 * Input: QZ_INPUT_BYTES bytes, one input report to emit (report id first). */
#define QZ_CONTROL_PATH L"\\\\.\\QzVirtualMouse"
#define QZ_IOCTL_EMIT_INPUT ((0x22u << 16) | (0x800u << 2))
