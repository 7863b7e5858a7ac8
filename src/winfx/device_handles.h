// Owners of the device link's SetupAPI and HID handles.
#pragma once

#include <windows.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#include "winfx/handles.h"

namespace qz::winfx {

// Owner traits for a SetupAPI device information set: INVALID_HANDLE_VALUE marks no set, and
// closing destroys the list.
struct DevInfoTraits {
  static HDEVINFO Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HDEVINFO h) { ::SetupDiDestroyDeviceInfoList(h); }
};
using UniqueDevInfo = Owned<HDEVINFO, DevInfoTraits>;

// Owner traits for HID preparsed data: null marks none, and closing frees it with
// HidD_FreePreparsedData.
struct PreparsedTraits {
  static PHIDP_PREPARSED_DATA Invalid() { return nullptr; }
  static void Close(PHIDP_PREPARSED_DATA p) { ::HidD_FreePreparsedData(p); }
};
using UniquePreparsed = Owned<PHIDP_PREPARSED_DATA, PreparsedTraits>;

}  // namespace qz::winfx
