#pragma once

#include <cstdint>
#include <string>

// Names of the patient-diary event kinds that recorders let the patient mark (codes 101 to 118);
// the receive window turns a recorder's event table into diary marks named by them.

// The text of the code; empty for any code outside 101..118.
std::string DiaryEventText(uint32_t code);
