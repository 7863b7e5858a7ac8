// The mouse's command set: one or more exchanges per command, each with a fixed layout.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "device/gmlib.h"

namespace qz::device {

namespace {

void PutAddress(Request& r, int address) {
  r[3] = static_cast<std::uint8_t>(address & 0xFF);
  r[4] = static_cast<std::uint8_t>((address >> 8) & 0xFF);
  r[5] = 0;
}

Request Command(int command, int sub) {
  Request r{};
  r[1] = static_cast<std::uint8_t>(command);
  r[2] = static_cast<std::uint8_t>(sub);
  return r;
}

constexpr int kMemoryCommand = 2;
constexpr int kChunkSubs[5] = {3, 5, 6, 7, 8};  // six data bytes each
constexpr int kLastChunkSub = 9;                // two data bytes
constexpr int kBlockCommitSub = 4;
constexpr int kCommit32Sub = 10;
constexpr int kChunkDelayMs = 1;
constexpr int kMaxBlockCount = 255;
constexpr int kBlockDataBytes = 32;

}  // namespace

std::uint8_t button_mask(const AssignmentSet& applied) {
  std::uint8_t mask = 0;
  for (int k = 0; k < kSlotCount; ++k) {
    if (applied.Code(k) != action::kNotRemapped) mask |= static_cast<std::uint8_t>(1u << k);
  }
  return mask;
}

Result gmlib::send_to_slot(int slot, std::uint8_t* request, std::uint8_t* reply, int delay_ms) {
  if (!valid(slot)) return kOpenFailed;  // no such slot: nothing to open
  const int length = slots_[slot].feature_length.load(std::memory_order_relaxed);
  // Request buffers are 32 bytes; a registered slot's length is always 9.
  if (length > kInputReportSize) return kFailed;
  return transport_.exchange_by_path(device_path(slot), request, reply, length, delay_ms);
}

Result gmlib::command_0_3(int slot, Request& buffer) {
  buffer = Command(0, 3);
  return send_to_slot(slot, buffer.data(), buffer.data(), 1);
}

int gmlib::read_device_info(int slot) {
  if (!valid(slot) || slots_[slot].present.load(std::memory_order_relaxed) != 1) return 0;
  Request request = Command(1, 0);
  Request reply{};
  // Only a completed reply that echoes the command is taken: a failed exchange leaves stale
  // bytes in the reply buffer.
  if (send_to_slot(slot, request.data(), reply.data(), 5) == kOk && reply[1] == 1) {
    slots_[slot].info_byte = reply[2] + 256 * reply[3];
    slots_[slot].info_word = reply[4] + 256 * reply[5];
  }
  return 0;
}

Result gmlib::command_1_2(int slot) {
  Request request = Command(1, 2);
  request[3] = 0;
  request[8] = kMarkerByte;
  Request reply{};
  return send_to_slot(slot, request.data(), reply.data(), 120);
}

Result gmlib::command_1_2_kept(int slot) {
  if (!valid(slot)) return kFailed;
  Request request = Command(1, 2);
  request[8] = kMarkerByte;
  std::lock_guard<DeviceLock> hold(shared_.lock);  // kept_handle_ changes only under it
  return transport_.exchange_fixed_count(
      slots_[slot].kept_handle.get(), request.data(),
      slots_[slot].feature_length.load(std::memory_order_relaxed));
}

Result gmlib::read_memory(int slot, int address, Request& reply) {
  Request request = Command(kMemoryCommand, 0);
  PutAddress(request, address);
  request[6] = 0;
  request[7] = 0;
  request[8] = kMarkerByte;
  return send_to_slot(slot, request.data(), reply.data(), 0);
}

Result gmlib::write_memory_1(int slot, int address, std::uint8_t value) {
  Request buffer = Command(kMemoryCommand, 1);
  PutAddress(buffer, address);
  buffer[6] = value;
  buffer[7] = 0;
  buffer[8] = kMarkerByte;
  return send_to_slot(slot, buffer.data(), buffer.data(), kChunkDelayMs);
}

Result gmlib::write_memory_2(int slot, int address, std::uint8_t first, std::uint8_t second) {
  Request buffer = Command(kMemoryCommand, 2);
  PutAddress(buffer, address);
  buffer[6] = first;
  buffer[7] = second;
  buffer[8] = kMarkerByte;
  return send_to_slot(slot, buffer.data(), buffer.data(), kChunkDelayMs);
}

// Loads `chunks` chunks (1 to 6) of `data` through one buffer; the sixth carries two bytes
// and leaves bytes 5 to 8 as the previous reply left them. 1, or 0 at the first failure.
Result gmlib::write_chunks(int slot, Request& buffer, const std::uint8_t (&data)[32], int chunks,
                           int last_delay_ms) {
  for (int i = 0; i < chunks; ++i) {
    buffer[1] = kMemoryCommand;
    int delay = kChunkDelayMs;
    if (i < 5) {
      buffer[2] = static_cast<std::uint8_t>(kChunkSubs[i]);
      std::memcpy(&buffer[3], &data[6 * i], 6);
    } else {
      buffer[2] = kLastChunkSub;
      buffer[3] = data[30];
      buffer[4] = data[31];
      delay = last_delay_ms;
    }
    if (send_to_slot(slot, buffer.data(), buffer.data(), delay) != kOk) return kFailed;
  }
  return kOk;
}

Result gmlib::write_memory_block(int slot, int address, const std::uint8_t* data, int count) {
  if (count <= 0 || count > kMaxBlockCount || data == nullptr) return kFailed;
  if (count == 1) return write_memory_1(slot, address, data[0]);
  if (count == 2) {
    const Result result = write_memory_2(slot, address, data[0], data[1]);
    clock().sleep_ms(1);
    return result;
  }
  // Chunks always carry six bytes (the last two), so they may run past the caller's
  // `count` bytes: those positions are sent as zeros, never read from the caller.
  std::uint8_t padded[kBlockDataBytes] = {};
  std::memcpy(padded, data, static_cast<std::size_t>(std::min(count, kBlockDataBytes)));
  const int chunks = 1 + (count > 6) + (count > 12) + (count > 18) + (count > 24) + (count > 30);
  Request buffer{};
  if (write_chunks(slot, buffer, padded, chunks, kChunkDelayMs) != kOk) return kFailed;
  buffer[1] = kMemoryCommand;
  buffer[2] = kBlockCommitSub;
  PutAddress(buffer, address);
  buffer[6] = static_cast<std::uint8_t>(count);
  buffer[8] = kMarkerByte;  // byte 7 as the last reply left it
  const int delay = count > 30 ? 10 : count >= 25 ? 9 : 6;
  return send_to_slot(slot, buffer.data(), buffer.data(), delay);
}

Result gmlib::write_memory_32(int slot, int address, std::span<const std::uint8_t, 32> data) {
  std::uint8_t copy[kBlockDataBytes];
  std::memcpy(copy, data.data(), kBlockDataBytes);
  Request buffer{};
  if (write_chunks(slot, buffer, copy, 6, 0) != kOk) return kFailed;
  buffer[1] = kMemoryCommand;
  buffer[2] = kCommit32Sub;
  PutAddress(buffer, address);
  buffer[8] = kMarkerByte;  // bytes 6 and 7 as the last reply left them
  return send_to_slot(slot, buffer.data(), buffer.data(), 6);
}

Result gmlib::read_power_level(int slot, Request& reply) {
  Request request = Command(3, 0);
  return send_to_slot(slot, request.data(), reply.data(), 0);
}

Result gmlib::write_power_level(int slot, int level) {
  Request request = Command(3, 1);
  request[3] = static_cast<std::uint8_t>(level);
  request[4] = static_cast<std::uint8_t>(level ^ 0xFF);  // check byte
  Request reply{};
  return send_to_slot(slot, request.data(), reply.data(), 0);
}

Result gmlib::commit_settings(int slot) {
  std::lock_guard<DeviceLock> hold(shared_.lock);
  Request request = Command(3, 2);
  request[3] = kIdentityByte;
  request[4] = kMarkerByte;
  Request reply{};
  return send_to_slot(slot, request.data(), reply.data(), 100);
}

Result gmlib::set_report_mode(int slot, int mode, int delay_ms) {
  Request request = Command(7, 1);
  request[3] = static_cast<std::uint8_t>(mode);
  Request reply{};
  return send_to_slot(slot, request.data(), reply.data(), delay_ms);
}

Result gmlib::set_button_mask(int slot, std::uint8_t mask) {
  Request request = Command(7, 2);
  request[3] = mask;
  Request reply{};
  return send_to_slot(slot, request.data(), reply.data(), 0);
}

int gmlib::disable_reporting(int slot) {
  if (!valid(slot)) return 0;
  if (slots_[slot].info_word.load(std::memory_order_relaxed) >= kNewInfoWord) {
    std::lock_guard<DeviceLock> hold(shared_.lock);  // kept_handle_ changes only under it
    if (HidDevice* kept = slots_[slot].kept_handle.get()) {
      if (kept->string_descriptor(HidString::kIndexed, kIdentityStringIndex,
                                  kReportingStringBufferBytes)) {
        kept->string_descriptor(HidString::kIndexed, kSecondStringIndex,
                                kReportingStringBufferBytes);
      }
    }
  } else {
    set_report_mode(slot, 0, 0);
  }
  return 0;
}

}  // namespace qz::device
