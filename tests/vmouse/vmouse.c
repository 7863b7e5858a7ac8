/* vmouse.sys: the virtual mouse, a HID minidriver for tests under Wine.
 *
 * One top-level collection, the mouse's vendor collection (usage page 0xFF12, usage 1), with a
 * feature report of 8 bytes without a report id (9 with the id byte, the length the identity
 * check looks for) and a 31-byte input report with report id 1 (32 bytes). Every feature
 * report and string is answered by the firmware host over the wire (wire.h); the control
 * device \\.\QzVirtualMouse emits input reports. Pending reads sit in a cancel-safe queue and
 * end when the device is removed. Test code only: the product never installs it. */
#include <ddk/wdm.h>

#include "wire.h"

/* What mingw-w64's headers lack or define wrongly for a minidriver (its ddk/hidclass.h has
 * other values for these codes, and there is no hidport.h). */
#define VM_HID_CTL(id) CTL_CODE(FILE_DEVICE_KEYBOARD, (id), METHOD_NEITHER, FILE_ANY_ACCESS)
/* These HID codes are built with METHOD_NEITHER, so their buffers arrive as raw pointers, which is
   why internal_device_control reads UserBuffer and Type3InputBuffer directly. */
#define VM_IOCTL_GET_DEVICE_DESCRIPTOR VM_HID_CTL(0)
#define VM_IOCTL_GET_REPORT_DESCRIPTOR VM_HID_CTL(1)
#define VM_IOCTL_READ_REPORT VM_HID_CTL(2)
#define VM_IOCTL_GET_STRING VM_HID_CTL(4)
#define VM_IOCTL_ACTIVATE_DEVICE VM_HID_CTL(7)
#define VM_IOCTL_DEACTIVATE_DEVICE VM_HID_CTL(8)
#define VM_IOCTL_GET_DEVICE_ATTRIBUTES VM_HID_CTL(9)
/* GET and SET feature share function 100 and differ only in transfer method, which keeps the two
   codes distinct. */
#define VM_IOCTL_GET_FEATURE CTL_CODE(FILE_DEVICE_KEYBOARD, 100, METHOD_OUT_DIRECT, FILE_ANY_ACCESS)
#define VM_IOCTL_SET_FEATURE CTL_CODE(FILE_DEVICE_KEYBOARD, 100, METHOD_IN_DIRECT, FILE_ANY_ACCESS)

/* Passed to HidRegisterMinidriver. The field order and sizes must match what the class driver
   reads. */
typedef struct {
  ULONG Revision;
  PDRIVER_OBJECT DriverObject;
  PUNICODE_STRING RegistryPath;
  ULONG DeviceExtensionSize;
  BOOLEAN DevicesArePolled;
  UCHAR Reserved[3];
} VM_MINIDRIVER_REGISTRATION;

/* This is the class driver's per-device extension as read here. MiniDeviceExtension points to the
   DeviceExtensionSize bytes registered for struct vm_device, and NextDeviceObject receives the
   requests passed down. */
typedef struct {
  PDEVICE_OBJECT PhysicalDeviceObject;
  PDEVICE_OBJECT NextDeviceObject;
  PVOID MiniDeviceExtension;
} VM_DEVICE_EXTENSION;

/* Filled for GET_DEVICE_ATTRIBUTES: Size is the struct's own size and the rest beyond the ids and
   version stays zero. */
typedef struct {
  ULONG Size;
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
  USHORT Reserved[11];
} VM_DEVICE_ATTRIBUTES;

#pragma pack(push, 1)
/* Packing removes padding, so wReportLength follows bReportType directly and bLength is 9. */
typedef struct {
  UCHAR bLength;
  UCHAR bDescriptorType;
  USHORT bcdHID;
  UCHAR bCountry;
  UCHAR bNumDescriptors;
  UCHAR bReportType;
  USHORT wReportLength;
} VM_HID_DESCRIPTOR;
#pragma pack(pop)

/* The feature request packet, read straight from UserBuffer. */
typedef struct {
  PUCHAR reportBuffer;
  ULONG reportBufferLen;
  UCHAR reportId;
} VM_XFER_PACKET;

NTSTATUS NTAPI HidRegisterMinidriver(VM_MINIDRIVER_REGISTRATION* registration);
NTSTATUS NTAPI ZwSetEvent(HANDLE event, LONG* previous);
NTSTATUS NTAPI ZwWaitForSingleObject(HANDLE object, BOOLEAN alertable, LARGE_INTEGER* timeout);

#define VM_VENDOR_ID 0x1234
#define VM_PRODUCT_ID 0x5679
/* Capacity of the ring of reports emitted while no read waited. An emission that finds it full is
   dropped. */
#define VM_QUEUED_INPUTS 64

/* set_feature, get_feature and complete_read depend on these report lengths, and wReportLength is
   taken from sizeof this array, so editing the table changes both. */
static const UCHAR report_descriptor[] = {
    0x06, 0x12,
    0xFF,       /* Usage Page (vendor 0xFF12) */
    0x09, 0x01, /* Usage (1) */
    0xA1, 0x01, /* Collection (Application) */
    0x15, 0x00, /*   Logical Minimum (0) */
    0x26, 0xFF,
    0x00,                       /*   Logical Maximum (255) */
    0x75, 0x08,                 /*   Report Size (8) */
    0x09, 0x02,                 /*   Usage (2) */
    0x95, QZ_FEATURE_BYTES - 1, /* Report Count */
    0xB1, 0x02,                 /*   Feature (Data, Var, Abs): no report id */
    0x85, 0x01,                 /*   Report ID (1) */
    0x09, 0x03,                 /*   Usage (3) */
    0x95, QZ_INPUT_BYTES - 1,   /* Report Count */
    0x81, 0x02,                 /*   Input (Data, Var, Abs) */
    0xC0                        /* End Collection */
};

/* The product string used while no host is mapped. sizeof includes the null, which is returned
   with it. */
static const WCHAR fallback_product[] = L"QZ Virtual Mouse";

/* Per-instance state in the minidriver extension. lock guards reads, removed and the ring. */
struct vm_device {
  KSPIN_LOCK lock;
  LIST_ENTRY reads; /* pending READ_REPORT requests */
  BOOLEAN removed;
  /* A ring: queued_head is the oldest report, and queued_count reports follow it modulo
     VM_QUEUED_INPUTS. */
  UCHAR queued[VM_QUEUED_INPUTS][QZ_INPUT_BYTES]; /* reports emitted while no read waited */
  ULONG queued_head, queued_count;
};

/* The control device and the one device instance it emits to. */
static DEVICE_OBJECT* control_device;
/* The instance that control-device emissions go to. add_device sets it to the newest instance, and
   final removal clears it only if it still points at the removed one. It is guarded by
   active_lock. */
static struct vm_device* active_device;
static KSPIN_LOCK active_lock;
/* The class driver's handlers, saved after registration so the wrap_* functions can forward
   everything not aimed at the control device. */
static PDRIVER_DISPATCH hid_create, hid_close, hid_cleanup, hid_device_control;

/* The wire; opened on first use and kept (only the dispatch thread touches it). */
static HANDLE wire_section, wire_ask, wire_done;
/* Non-null once the section is mapped; the view is kept mapped from then on. */
static QzWireBlock* wire;

static struct vm_device* device_of(DEVICE_OBJECT* device) {
  VM_DEVICE_EXTENSION* ext = device->DeviceExtension;
  return ext->MiniDeviceExtension;
}

static NTSTATUS open_named(HANDLE* handle, const WCHAR* leaf, BOOLEAN section) {
  WCHAR path[96] = L"\\BaseNamedObjects\\";
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;
  ULONG at = 0, i = 0;
  while (path[at]) ++at;
  while (leaf[i] && at + 1 < sizeof(path) / sizeof(path[0])) path[at++] = leaf[i++];
  path[at] = 0;
  RtlInitUnicodeString(&name, path);
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, NULL, NULL);
  return section ? ZwOpenSection(handle, SECTION_MAP_READ | SECTION_MAP_WRITE, &attributes)
                 : ZwOpenEvent(handle, EVENT_ALL_ACCESS, &attributes);
}

static BOOLEAN wire_ready(void) {
  SIZE_T size = 0;
  PVOID view = NULL;
  if (wire) return TRUE;
  /* Each handle is opened once and kept, so after a partial failure a later call opens only what
     is still missing. A failed open means no host has created that object yet. */
  if (!wire_section && open_named(&wire_section, QZ_WIRE_BLOCK_NAME, TRUE)) return FALSE;
  if (!wire_ask && open_named(&wire_ask, QZ_WIRE_ASK_NAME, FALSE)) return FALSE;
  if (!wire_done && open_named(&wire_done, QZ_WIRE_DONE_NAME, FALSE)) return FALSE;
  /* A zero size maps the whole section and returns its size. */
  if (ZwMapViewOfSection(wire_section, NtCurrentProcess(), &view, 0, 0, NULL, &size, ViewUnmap, 0,
                         PAGE_READWRITE))
    return FALSE;
  wire = view;
  return TRUE;
}

/* Asks the firmware host one question (wire->op, length and data set by the caller) and waits
 * for its answer, at most QZ_WIRE_ANSWER_MS. */
static NTSTATUS wire_ask_host(void) {
  LARGE_INTEGER timeout;
  long sequence;
  /* Questions are refused until a host has mapped the block and while alive is 0. */
  if (!wire_ready() || !wire->alive) return STATUS_DEVICE_NOT_READY;
  /* The host copies asked into answered after answering. ok is cleared before asked is published,
     so an ok left from an earlier answer cannot pass as this one. */
  sequence = wire->asked + 1;
  wire->ok = 0;
  wire->asked = sequence;
  ZwSetEvent(wire_ask, NULL);
  /* A negative value is a relative time in 100 ns units, 10000 per millisecond. If
     QZ_WIRE_ANSWER_MS were 500, each wait would last up to -5,000,000 units, half a second. */
  timeout.QuadPart = -10000LL * QZ_WIRE_ANSWER_MS;
  /* A late answer to an earlier question may have left the event set: wait for ours. */
  while (wire->answered != sequence) {
    /* A stale done signal wakes the loop without a matching sequence, and the next wait restarts
       the full timeout. A timeout or failed wait ends the loop. */
    if (ZwWaitForSingleObject(wire_done, FALSE, &timeout) != STATUS_SUCCESS) break;
  }
  if (wire->answered != sequence) return STATUS_IO_TIMEOUT;
  /* A host answer with ok 0 is reported as not ready, not as a timeout. */
  return wire->ok ? STATUS_SUCCESS : STATUS_DEVICE_NOT_READY;
}

/* Runs with the cancel spin lock held, which is released first. The IRP is then unlinked under
   vm->lock, and if take_read already dequeued it, its reset entry makes this removal a no-op. */
static void NTAPI read_cancelled(DEVICE_OBJECT* device, IRP* irp) {
  struct vm_device* vm = device_of(device);
  KIRQL irql;
  IoReleaseCancelSpinLock(irp->CancelIrql);
  KeAcquireSpinLock(&vm->lock, &irql);
  RemoveEntryList(&irp->Tail.Overlay.ListEntry);
  KeReleaseSpinLock(&vm->lock, irql);
  irp->IoStatus.Status = STATUS_CANCELLED;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

/* Caller holds vm->lock. */
static IRP* take_read(struct vm_device* vm) {
  /* IoSetCancelRoutine returning NULL means the cancel routine owns the IRP. Its entry is reset to
     an empty list so that routine's RemoveEntryList touches nothing else. */
  while (!IsListEmpty(&vm->reads)) {
    LIST_ENTRY* entry = RemoveHeadList(&vm->reads);
    IRP* irp = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
    if (IoSetCancelRoutine(irp, NULL)) return irp;
    InitializeListHead(entry); /* its cancel routine runs and completes it */
  }
  return NULL;
}

static void complete_read(IRP* irp, const UCHAR* report) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  /* A read buffer shorter than QZ_INPUT_BYTES fails with STATUS_BUFFER_TOO_SMALL, and the report
     handed in is lost. */
  if (stack->Parameters.DeviceIoControl.OutputBufferLength < QZ_INPUT_BYTES) {
    irp->IoStatus.Status = STATUS_BUFFER_TOO_SMALL;
    irp->IoStatus.Information = 0;
  } else {
    RtlCopyMemory(irp->UserBuffer, report, QZ_INPUT_BYTES);
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = QZ_INPUT_BYTES;
  }
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

/* Takes one IRP at a time under the lock and completes it after releasing the lock, until no read
   remains. */
static void end_reads(struct vm_device* vm) {
  for (;;) {
    KIRQL irql;
    IRP* irp;
    KeAcquireSpinLock(&vm->lock, &irql);
    irp = take_read(vm);
    KeReleaseSpinLock(&vm->lock, irql);
    if (!irp) return;
    irp->IoStatus.Status = STATUS_DELETE_PENDING;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
  }
}

/* Completes a waiting read with the report, or queues it (dropped when the queue is full). */
static void emit_input(struct vm_device* vm, const UCHAR* report) {
  KIRQL irql;
  IRP* irp;
  KeAcquireSpinLock(&vm->lock, &irql);
  /* The oldest waiting read gets the report first. The report enters the ring only when no read
     waits, and the IRP is completed outside the lock. */
  irp = take_read(vm);
  if (!irp && vm->queued_count < VM_QUEUED_INPUTS) {
    ULONG at = (vm->queued_head + vm->queued_count) % VM_QUEUED_INPUTS;
    RtlCopyMemory(vm->queued[at], report, QZ_INPUT_BYTES);
    ++vm->queued_count;
  }
  KeReleaseSpinLock(&vm->lock, irql);
  if (irp) complete_read(irp, report);
}

static NTSTATUS queue_read(struct vm_device* vm, IRP* irp) {
  UCHAR report[QZ_INPUT_BYTES];
  BOOLEAN have = FALSE;
  KIRQL irql;
  KeAcquireSpinLock(&vm->lock, &irql);
  /* A queued report is served oldest first, and the read completes at once with STATUS_SUCCESS. */
  if (vm->queued_count) {
    RtlCopyMemory(report, vm->queued[vm->queued_head], QZ_INPUT_BYTES);
    vm->queued_head = (vm->queued_head + 1) % VM_QUEUED_INPUTS;
    --vm->queued_count;
    have = TRUE;
  } else {
    /* The cancel routine is set before Cancel is checked. If the IRP was already cancelled and the
       routine can be taken back, the IRP is completed here. If a cancel routine is already
       running, the IRP is still queued under the lock, and that routine waits on vm->lock, then
       unlinks and completes it. */
    IoSetCancelRoutine(irp, read_cancelled);
    if (irp->Cancel && IoSetCancelRoutine(irp, NULL)) {
      KeReleaseSpinLock(&vm->lock, irql);
      irp->IoStatus.Status = STATUS_CANCELLED;
      irp->IoStatus.Information = 0;
      IoCompleteRequest(irp, IO_NO_INCREMENT);
      return STATUS_CANCELLED;
    }
    /* The IRP is marked pending before it becomes reachable through the list, and STATUS_PENDING
       is returned. */
    IoMarkIrpPending(irp);
    InsertTailList(&vm->reads, &irp->Tail.Overlay.ListEntry);
  }
  KeReleaseSpinLock(&vm->lock, irql);
  if (!have) return STATUS_PENDING;
  complete_read(irp, report);
  return STATUS_SUCCESS;
}

/* Feature reports as the HID stack hands them: report id 0, with or without the id byte. */
static NTSTATUS set_feature(VM_XFER_PACKET* packet) {
  const UCHAR* bytes = packet->reportBuffer;
  ULONG length = packet->reportBufferLen;
  if (packet->reportId != 0) return STATUS_INVALID_PARAMETER;
  /* Accepts data with or without the id byte. A buffer of QZ_FEATURE_BYTES has its first byte
     skipped, leaving QZ_FEATURE_BYTES - 1. Any other length fails below as not ready. */
  if (length == QZ_FEATURE_BYTES) ++bytes, --length;
  if (length != QZ_FEATURE_BYTES - 1 || !wire_ready()) return STATUS_DEVICE_NOT_READY;
  wire->op = QZ_WIRE_SET_FEATURE;
  wire->length = QZ_FEATURE_BYTES;
  /* The wire report always starts with id byte 0, so the host sees a full QZ_FEATURE_BYTES report. */
  wire->data[0] = 0;
  RtlCopyMemory(wire->data + 1, bytes, length);
  return wire_ask_host();
}

static NTSTATUS get_feature(VM_XFER_PACKET* packet, ULONG_PTR* information) {
  UCHAR* bytes = packet->reportBuffer;
  ULONG length = packet->reportBufferLen;
  NTSTATUS status;
  /* The buffer length decides the layout. QZ_FEATURE_BYTES or more receives the id byte plus the
     data, exactly one less receives data only, and anything shorter is too small. */
  BOOLEAN with_id = length >= QZ_FEATURE_BYTES;
  if (packet->reportId != 0) return STATUS_INVALID_PARAMETER;
  if (length < QZ_FEATURE_BYTES - 1) return STATUS_BUFFER_TOO_SMALL;
  if (!wire_ready()) return STATUS_DEVICE_NOT_READY;
  wire->op = QZ_WIRE_GET_FEATURE;
  wire->length = QZ_FEATURE_BYTES;
  /* Zeroed first, so bytes the host leaves alone read as 0. */
  RtlZeroMemory(wire->data, QZ_FEATURE_BYTES);
  status = wire_ask_host();
  if (status) return status;
  if (with_id) {
    RtlCopyMemory(bytes, wire->data, QZ_FEATURE_BYTES);
    *information = QZ_FEATURE_BYTES;
  } else {
    RtlCopyMemory(bytes, wire->data + 1, QZ_FEATURE_BYTES - 1);
    *information = QZ_FEATURE_BYTES - 1;
  }
  return STATUS_SUCCESS;
}

/* id comes from Type3InputBuffer. With a live host every id is asked, and any wire failure or
   timeout becomes STATUS_INVALID_PARAMETER. Without a host, only the two product ids get the
   fallback text. */
static NTSTATUS get_string(IRP* irp, ULONG_PTR id, ULONG out) {
  const void* text = fallback_product;
  ULONG bytes = sizeof(fallback_product);
  if (wire_ready() && wire->alive) {
    wire->op = QZ_WIRE_GET_STRING;
    wire->string_id = (long)id;
    wire->length = 0;
    if (wire_ask_host()) return STATUS_INVALID_PARAMETER;
    text = wire->data;
    bytes = (ULONG)wire->length;
    /* The length is clamped so two zero bytes fit after the text, and they are counted. Example:
       the host returns 6 bytes, so the caller receives 8 bytes, text plus terminator. */
    if (bytes > QZ_WIRE_DATA_BYTES - sizeof(WCHAR)) bytes = QZ_WIRE_DATA_BYTES - sizeof(WCHAR);
    wire->data[bytes] = wire->data[bytes + 1] = 0;
    bytes += sizeof(WCHAR);
  } else if ((id & 0xffff) != QZ_STRING_PRODUCT &&
             (id & 0xffff) != QZ_STRING_WINDOWS_BASE + QZ_STRING_PRODUCT) {
    return STATUS_INVALID_PARAMETER;
  }
  /* Nothing is truncated: a buffer smaller than the string with its terminator gets
     STATUS_BUFFER_TOO_SMALL. */
  if (out < bytes) return STATUS_BUFFER_TOO_SMALL;
  RtlCopyMemory(irp->UserBuffer, text, bytes);
  irp->IoStatus.Information = bytes;
  return STATUS_SUCCESS;
}

static NTSTATUS NTAPI internal_device_control(DEVICE_OBJECT* device, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  struct vm_device* vm = device_of(device);
  ULONG out = stack->Parameters.DeviceIoControl.OutputBufferLength;
  NTSTATUS status;
  BOOLEAN removed;
  KIRQL irql;

  irp->IoStatus.Information = 0;
  KeAcquireSpinLock(&vm->lock, &irql);
  /* removed is read once under the lock. After that every class request fails with
     STATUS_DELETE_PENDING until start or cancel-remove clears the flag. */
  removed = vm->removed;
  KeReleaseSpinLock(&vm->lock, irql);
  if (removed) {
    irp->IoStatus.Status = STATUS_DELETE_PENDING;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_DELETE_PENDING;
  }

  switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case VM_IOCTL_GET_DEVICE_DESCRIPTOR: {
      /* With METHOD_NEITHER the descriptor is written straight into UserBuffer. */
      VM_HID_DESCRIPTOR* descriptor = irp->UserBuffer;
      if (out < sizeof(*descriptor)) {
        status = STATUS_BUFFER_TOO_SMALL;
        break;
      }
      RtlZeroMemory(descriptor, sizeof(*descriptor));
      descriptor->bLength = sizeof(*descriptor);
      descriptor->bDescriptorType = 0x21;
      descriptor->bcdHID = 0x0100;
      descriptor->bNumDescriptors = 1;
      descriptor->bReportType = 0x22;
      /* The length comes from sizeof(report_descriptor), so the two cannot disagree. */
      descriptor->wReportLength = sizeof(report_descriptor);
      irp->IoStatus.Information = sizeof(*descriptor);
      status = STATUS_SUCCESS;
      break;
    }
    case VM_IOCTL_GET_REPORT_DESCRIPTOR:
      if (out < sizeof(report_descriptor)) {
        status = STATUS_BUFFER_TOO_SMALL;
        break;
      }
      RtlCopyMemory(irp->UserBuffer, report_descriptor, sizeof(report_descriptor));
      irp->IoStatus.Information = sizeof(report_descriptor);
      status = STATUS_SUCCESS;
      break;
    case VM_IOCTL_GET_DEVICE_ATTRIBUTES: {
      VM_DEVICE_ATTRIBUTES* attributes = irp->UserBuffer;
      if (out < sizeof(*attributes)) {
        status = STATUS_BUFFER_TOO_SMALL;
        break;
      }
      RtlZeroMemory(attributes, sizeof(*attributes));
      attributes->Size = sizeof(*attributes);
      attributes->VendorID = VM_VENDOR_ID;
      attributes->ProductID = VM_PRODUCT_ID;
      attributes->VersionNumber = 0x0100;
      irp->IoStatus.Information = sizeof(*attributes);
      status = STATUS_SUCCESS;
      break;
    }
    case VM_IOCTL_GET_STRING:
      status = get_string(irp, (ULONG_PTR)stack->Parameters.DeviceIoControl.Type3InputBuffer, out);
      break;
    case VM_IOCTL_READ_REPORT:
      /* queue_read completes or pends the IRP itself, so returning here avoids completing it a
         second time below. */
      return queue_read(vm, irp);
    case VM_IOCTL_SET_FEATURE:
      status = set_feature(irp->UserBuffer);
      /* On success Information is the caller's full buffer length, with or without the id byte. */
      if (!status) irp->IoStatus.Information = ((VM_XFER_PACKET*)irp->UserBuffer)->reportBufferLen;
      break;
    case VM_IOCTL_GET_FEATURE:
      status = get_feature(irp->UserBuffer, &irp->IoStatus.Information);
      break;
    case VM_IOCTL_ACTIVATE_DEVICE:
    /* Activation and deactivation need no state here and are simply acknowledged. */
    case VM_IOCTL_DEACTIVATE_DEVICE:
      status = STATUS_SUCCESS;
      break;
    default:
      status = STATUS_NOT_SUPPORTED;
      break;
  }
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

static void set_removed(struct vm_device* vm, BOOLEAN removed) {
  KIRQL irql;
  KeAcquireSpinLock(&vm->lock, &irql);
  vm->removed = removed;
  /* Removal also empties the ring, so a restarted device never delivers reports emitted before
     removal. A start leaves the ring as it is. */
  if (removed) vm->queued_count = 0;
  KeReleaseSpinLock(&vm->lock, irql);
}

static NTSTATUS NTAPI pnp(DEVICE_OBJECT* device, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  VM_DEVICE_EXTENSION* ext = device->DeviceExtension;
  struct vm_device* vm = ext->MiniDeviceExtension;
  KIRQL irql;

  /* Only the state is updated here. Every PnP request, handled or not, is then passed down
     unchanged. */
  switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
      set_removed(vm, FALSE);
      irp->IoStatus.Status = STATUS_SUCCESS;
      break;
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
    case IRP_MN_REMOVE_DEVICE:
      set_removed(vm, TRUE);
      end_reads(vm);
      /* Only final removal forgets active_device, and only while it still points at this instance,
         so a newer instance added meanwhile stays active. */
      if (stack->MinorFunction == IRP_MN_REMOVE_DEVICE) {
        KeAcquireSpinLock(&active_lock, &irql);
        if (active_device == vm) active_device = NULL;
        KeReleaseSpinLock(&active_lock, irql);
      }
      irp->IoStatus.Status = STATUS_SUCCESS;
      break;
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
      irp->IoStatus.Status = STATUS_SUCCESS;
      break;
  }
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(ext->NextDeviceObject, irp);
}

static NTSTATUS NTAPI power(DEVICE_OBJECT* device, IRP* irp) {
  VM_DEVICE_EXTENSION* ext = device->DeviceExtension;
  /* The next power IRP is allowed to start before this one is forwarded to the lower driver. */
  PoStartNextPowerIrp(irp);
  IoSkipCurrentIrpStackLocation(irp);
  return PoCallDriver(ext->NextDeviceObject, irp);
}

static NTSTATUS NTAPI pass_down(DEVICE_OBJECT* device, IRP* irp) {
  VM_DEVICE_EXTENSION* ext = device->DeviceExtension;
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(ext->NextDeviceObject, irp);
}

static NTSTATUS complete(IRP* irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

/* Installed before registration. It stays in use only if registration leaves these entries as they
   are, since the saved hid_create and hid_close are read afterwards. */
static NTSTATUS NTAPI create_close(DEVICE_OBJECT* device, IRP* irp) {
  (void)device;
  irp->IoStatus.Information = 0;
  return complete(irp, STATUS_SUCCESS);
}

static NTSTATUS NTAPI add_device(DRIVER_OBJECT* driver, DEVICE_OBJECT* fdo) {
  struct vm_device* vm = device_of(fdo);
  KIRQL irql;
  (void)driver;
  /* The whole state is zeroed first: removed is FALSE and the ring is empty. The lock and read
     list are then set up before the device can receive requests. */
  RtlZeroMemory(vm, sizeof(*vm));
  KeInitializeSpinLock(&vm->lock);
  InitializeListHead(&vm->reads);
  fdo->Flags &= ~DO_DEVICE_INITIALIZING;
  KeAcquireSpinLock(&active_lock, &irql);
  /* The newest instance becomes the emission target. */
  active_device = vm;
  KeReleaseSpinLock(&active_lock, irql);
  return STATUS_SUCCESS;
}

/* hidclass owns the dispatch table after registration: the control device's requests are
 * taken here, everything else goes on to hidclass. */
static NTSTATUS NTAPI wrap_create(DEVICE_OBJECT* device, IRP* irp) {
  /* The control device has no class-driver extension, so its requests must not reach the class
     driver. */
  return device == control_device ? complete(irp, STATUS_SUCCESS) : hid_create(device, irp);
}

static NTSTATUS NTAPI wrap_close(DEVICE_OBJECT* device, IRP* irp) {
  return device == control_device ? complete(irp, STATUS_SUCCESS) : hid_close(device, irp);
}

static NTSTATUS NTAPI wrap_cleanup(DEVICE_OBJECT* device, IRP* irp) {
  /* With no class cleanup handler saved, the request is completed here. */
  if (device == control_device || !hid_cleanup) return complete(irp, STATUS_SUCCESS);
  return hid_cleanup(device, irp);
}

static NTSTATUS NTAPI wrap_device_control(DEVICE_OBJECT* device, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  struct vm_device* vm;
  KIRQL irql;
  if (device != control_device) return hid_device_control(device, irp);
  irp->IoStatus.Information = 0;
  /* Only the emit code with exactly QZ_INPUT_BYTES of input is accepted; anything else fails with
     STATUS_INVALID_PARAMETER. */
  if (stack->Parameters.DeviceIoControl.IoControlCode != QZ_IOCTL_EMIT_INPUT ||
      stack->Parameters.DeviceIoControl.InputBufferLength != QZ_INPUT_BYTES)
    return complete(irp, STATUS_INVALID_PARAMETER);
  KeAcquireSpinLock(&active_lock, &irql);
  vm = active_device;
  KeReleaseSpinLock(&active_lock, irql);
  /* With no active or removed instance, the emission fails, which makes emit() on the host side
     return false. */
  if (!vm || vm->removed) return complete(irp, STATUS_NO_SUCH_DEVICE);
  emit_input(vm, irp->AssociatedIrp.SystemBuffer);
  return complete(irp, STATUS_SUCCESS);
}

static void NTAPI unload(DRIVER_OBJECT* driver) {
  UNICODE_STRING link;
  (void)driver;
  /* Nothing to delete if the control device was never created. */
  if (!control_device) return;
  RtlInitUnicodeString(&link, L"\\DosDevices\\QzVirtualMouse");
  IoDeleteSymbolicLink(&link);
  IoDeleteDevice(control_device);
  control_device = NULL;
}

/* Order matters here. Own handlers are installed first, then registration, then the class driver's
   create, close, cleanup and device-control handlers are saved and wrapped. */
NTSTATUS NTAPI DriverEntry(DRIVER_OBJECT* driver, UNICODE_STRING* registry) {
  VM_MINIDRIVER_REGISTRATION registration;
  UNICODE_STRING name, link;
  NTSTATUS status;

  driver->DriverExtension->AddDevice = add_device;
  driver->DriverUnload = unload;
  driver->MajorFunction[IRP_MJ_PNP] = pnp;
  driver->MajorFunction[IRP_MJ_POWER] = power;
  driver->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = pass_down;
  driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = internal_device_control;
  driver->MajorFunction[IRP_MJ_CREATE] = create_close;
  driver->MajorFunction[IRP_MJ_CLOSE] = create_close;

  RtlZeroMemory(&registration, sizeof(registration));
  registration.Revision = 1;
  registration.DriverObject = driver;
  registration.RegistryPath = registry;
  /* This size is what MiniDeviceExtension points to in device_of. */
  registration.DeviceExtensionSize = sizeof(struct vm_device);
  /* Not polled, so input reaches the stack only through the READ_REPORT IRPs that queue_read
     holds. */
  registration.DevicesArePolled = FALSE;
  status = HidRegisterMinidriver(&registration);
  /* A failed registration returns its status before any control device is created. */
  if (status) return status;

  /* active_lock is set up before the wrappers are installed, and they are what read active_device. */
  KeInitializeSpinLock(&active_lock);
  hid_create = driver->MajorFunction[IRP_MJ_CREATE];
  hid_close = driver->MajorFunction[IRP_MJ_CLOSE];
  hid_cleanup = driver->MajorFunction[IRP_MJ_CLEANUP];
  hid_device_control = driver->MajorFunction[IRP_MJ_DEVICE_CONTROL];
  driver->MajorFunction[IRP_MJ_CREATE] = wrap_create;
  driver->MajorFunction[IRP_MJ_CLOSE] = wrap_close;
  driver->MajorFunction[IRP_MJ_CLEANUP] = wrap_cleanup;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = wrap_device_control;

  RtlInitUnicodeString(&name, L"\\Device\\QzVirtualMouse");
  RtlInitUnicodeString(&link, L"\\DosDevices\\QzVirtualMouse");
  /* Failing to create the control device is ignored: the driver still loads, and the host's emit()
     then fails to open it. */
  if (!IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &control_device)) {
    IoCreateSymbolicLink(&link, &name);
    control_device->Flags &= ~DO_DEVICE_INITIALIZING;
  }
  return STATUS_SUCCESS;
}
