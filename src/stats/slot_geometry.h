// The shape of a slot for each number of slots per hour, worked out at
// compile time so that the per-piece path divides by nothing but constants.
#pragma once

#include <array>
#include <cstdint>

struct SlotGeometry {
  int32_t slotLength = 0;          // 3600 / slotsPerHour seconds
  int32_t fullMargin = 0;          // 360 / slotsPerHour: a piece this close to a slot is full
  int32_t halfMinutes = 0;         // 30 / slotsPerHour: left half when it starts this early
  std::array<uint8_t, 60> slotInHour{};   // minute * slotsPerHour / 60
  std::array<uint8_t, 6> startMinute{};   // slot k of an hour starts at k * 60 / slotsPerHour
};

constexpr SlotGeometry makeSlotGeometry(int slotsPerHour) {
  SlotGeometry g;
  g.slotLength = 3600 / slotsPerHour;
  g.fullMargin = 360 / slotsPerHour;
  g.halfMinutes = 30 / slotsPerHour;
  for (int m = 0; m < 60; ++m) g.slotInHour[m] = static_cast<uint8_t>(m * slotsPerHour / 60);
  for (int k = 0; k < slotsPerHour; ++k) g.startMinute[k] = static_cast<uint8_t>(k * 60 / slotsPerHour);
  return g;
}

// Indexed by slotsPerHour 1..6 (entry 0 repeats 1).
inline constexpr std::array<SlotGeometry, 7> kSlotGeometry = {
    makeSlotGeometry(1), makeSlotGeometry(1), makeSlotGeometry(2), makeSlotGeometry(3),
    makeSlotGeometry(4), makeSlotGeometry(5), makeSlotGeometry(6)};
