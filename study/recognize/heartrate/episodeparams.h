#pragma once

#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "study/recognize/events/violatelists.h"

// The episode settings table kept with the preferences: the binary value "EpisodeParams"
// (240 bytes) of section "Preference". The application settings read the raw bytes at start-up;
// these functions turn them into the table the episodes use and store an edited table back.

// True when the table holds each of the built-in event types exactly once, every threshold is in
// 0..100 (the episode set-up dialog's range) and every include flag is 0 or 1. A stored table
// that is not one would silently drop or distort the episodes of some types, so it is not taken.
bool IsValidEpisodeParams(const TViolateTypeTable& table);

// Puts the stored table of `settings` into `table` when the settings hold one that decodes to a
// valid table; true when it did. Otherwise `table` is left as it is (the built-in table at start).
bool ApplyStoredEpisodeParams(const TAppSettings& settings, TViolateTypeTable& table);

// The confirmation of the episode set-up dialog. When `edited` differs from `current` in any of
// its stored bytes: the 240 bytes are written as "EpisodeParams" of section "Preference"
// (created when missing, so that the change is never lost); once they are saved in the settings
// file, `current` becomes `edited` and `settings` keeps the bytes; true. When they are equal
// nothing is written; false. When the section cannot be made or the file cannot be saved, false
// with `current` and `settings` as they were: the caller never takes an unsaved table for stored.
bool StoreEpisodeParams(
    TSettingsStore& store, TAppSettings& settings, TViolateTypeTable& current, const TViolateTypeTable& edited);

// The same for the program: AppSettings(), ViolateTypeTable() and the process settings store.
bool ApplyStoredEpisodeParams();
bool StoreEpisodeParams(const TViolateTypeTable& edited);
