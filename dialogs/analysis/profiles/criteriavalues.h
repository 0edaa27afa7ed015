#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers of the profile dialog's cells and edits: reading a shown text, and turning a shown value
// into the profile record's integers. Texts use the program's format (decimal comma).

// The text as a number, or false.
bool CellNumber(std::string_view text, double& value);
// The text as a number, 0 when it is not one.
double CellValue(std::string_view text);
// "%1.*f" with the decimal comma.
std::string DecimalText(double value, int decimals);

// The value truncated toward zero and held within the int32 range (NaN gives 0).
int32_t TruncatedInt(double value);
// a x b held within the int32 range.
int32_t SaturatedProduct(int32_t a, int32_t b);
// The value times 100 truncated toward zero, as the value shows with its decimals: 0,29 gives 29,
// 1,15 gives 115, 1,234 gives 123, -0,25 gives -25 (binary arithmetic alone gives 28 and 114,
// since 0,29 and 1,15 are stored just below themselves).
int32_t TruncatedHundredths(double value);
