#pragma once

#include <array>
#include <string>
#include <string_view>

// The fixed texts of the blood-pressure part of the program: parameter names, statistic titles,
// the groups and rows of the additional (arterial stiffness and haemodynamic) parameters, the BP
// monitor's result codes, the measurement status texts and the cuff-signal series names. One set
// of constants, read only, shared by the painters, the ABPM code and the dialogs.
//
// Texts are UTF-8, byte for byte as the program has always shown and stored them. Rows that hold
// several fields separate them with "|", and the result-code and status texts end with a closing
// "|": a caller that displays such a text takes it up to its first "|".

// Names of the seven measured and derived parameters, index 0..6: systolic, mean, diastolic,
// pulse pressure, pulse rate, double product, vegetative index.
extern const std::array<std::string_view, 7> kBpParameterNames;

// Titles of the thirty statistics, by statistic kind 0..29 (13 and 14 repeat 4 and 5).
extern const std::array<std::string_view, 30> kBpStatisticTitles;

// Headers of the five groups of additional parameters, group 0..4.
extern const std::array<std::string_view, 5> kBpGroupTitles;

// The 53 additional parameters in display order, each "group|name, unit|short name|decimals",
// e.g. "0|Скорость пульсовой волны (PWV), м/с|PWV|1".
extern const std::array<std::string_view, 53> kBpParameterRows;

// The BP monitor's 31 result codes, each "code|message|" with a three-digit code, first
// "000|Измерение завершено успешно|".
extern const std::array<std::string_view, 31> kBpResultCodes;

// Texts of measurement status 1..4 (index status - 1), each with its closing "|".
extern const std::array<std::string_view, 4> kBpStatusTexts;

// Series names of the two cuff-signal channels: Korotkoff sounds, pulse-wave sensor.
extern const std::array<std::string_view, 2> kBpCuffSeriesNames;

// Shown where a statistic or an additional parameter has no data.
extern const std::string_view kBpNoDataText;

// The parameter name of index 0..6; an empty text for any other index.
std::string_view BpParameterName(int index);

// The text of status 1..4, closing "|" included; an empty text for any other status.
std::string_view BpStatusText(int status);

// The text of a result code: the first row whose leading number (the text before its first "|",
// 0 when that is not a decimal number) equals the code gives everything after that first "|",
// closing "|" included (83 gives "Утечка воздуха в манжете|"); an empty text when no row matches.
std::string BpResultCodeText(int code);
