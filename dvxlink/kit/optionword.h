#pragma once

#include <cstdint>

// The later-generation recorders' 64-bit recording option word, exchanged with the study set-up,
// and the set-up fields its bit fields carry (TdvxDesktopInfo):
//
//   bits 13-14  pacemaker-channel rate   1 -> 16000, 2 -> 32000, else 8000      word 421
//   bits 16-19  accelerometer range      1 -> 4 g, 2 -> 8 g, else 2 g           byte 409
//   bits 20-23  lead-count code          1..6 -> 1, 2, 3, 4, 8, 12; else 6      byte 410
//   bits 24-26  ECG sample rate          1 -> 2000, 3 -> 4000, else 0           word 373
//   bits 28-30  BP signal sample rate    1..5 -> 500 .. 8000, 0 -> 63, 6-7 -> 0 word 413
//   bits 32-35  gain code                the code itself                        byte 419
//
// Each encoder returns the word with only its own field set (0 for a value it does not know);
// each decoder reads only its own field of a whole word.
namespace DVX {

std::uint64_t PaceRateToOptionBits(int rate);
std::uint64_t AccRangeToOptionBits(int range);
std::uint64_t LeadsToOptionBits(int leads);
std::uint64_t EcgRateToOptionBits(int rate);
std::uint64_t BpRateToOptionBits(int rate);
std::uint64_t GainCodeToOptionBits(int code);

int PaceRateOfOptionBits(std::uint64_t word);
int AccRangeOfOptionBits(std::uint64_t word);
int LeadsOfOptionBits(std::uint64_t word);
int EcgRateOfOptionBits(std::uint64_t word);
int BpRateOfOptionBits(std::uint64_t word);
int GainCodeOfOptionBits(std::uint64_t word);

} // namespace DVX
