#pragma once

/* The contract between the program and the libraries it runs with a description of the open
 * study: the analysis plug-ins (".plg" files the user registers), the patient-diary library and
 * the outside viewer of the complexes page. This header is the whole contract; it is plain C, so
 * that a library can be written without the program's sources.
 *
 * Exports of a library, C calling convention, all called on the program's user-interface thread:
 * - `_Register(char* title, int32_t* version)` (plug-ins only): asked once, when the user registers
 *   the file. The program passes 30 zero bytes and a version of 0; the plug-in writes its title
 *   (CP1251, at most 29 bytes and the NUL; only the bytes before the first NUL are taken) and its
 *   interface version. A plug-in is accepted from version 2 on.
 * - `_EntryPoint(const THostInterface* host, TPluginData* data)`: the run, modal to the program.
 *   `host` is the table of the main window's operations that the library may call during the
 *   call; it may be null (then none is available). The library may write a new `Position`;
 *   nothing else it writes is read back.
 * - `_ItemEnabled(TPluginData* data)`: whether the plug-in's menu item may be used now (non-zero:
 *   yes). Optional: a plug-in without it is always enabled while a study is open.
 * The program loads the library for each call and frees it afterwards: a library keeps no state
 * from one call to the next. A C++ exception that leaves an entry is caught; a crash inside a
 * library cannot be caught and ends the program.
 *
 * The block: the caller zero-fills it, then sets the fields it has. Pointers point into the
 * program's memory and hold only during the call, and only until the library edits beats or opens
 * a study through the host table (either replaces the arrays); the library never frees or keeps
 * them. Texts are NUL-terminated, in the Windows Cyrillic code page (CP1251). Samples are indexes
 * at 250 samples per second from the start of the study. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A beat and a rhythm event are the study model's own records (formats/complex.h,
 * formats/violate.h); a library written in C sees them as opaque. A beat is the 84-byte record of
 * formats/complex.h, laid out in memory as it is stored. */
struct TComplex;
struct TViolate;

/* The main window's operations, for a library to call back during `_EntryPoint`. Every function
 * takes `Context` as its first argument. Nothing here re-runs the rhythm analysis or refreshes a
 * page after a beat edit: a library that edits beats ends with `RerunRhythmAnalysis`. */
typedef struct THostInterface
{
    void* Context;
    /* Moves every page to the sample, clamped to the study; 1. */
    int32_t (*SetPosition)(void* context, int32_t position);
    /* Switches the baseline correction to bit 0 of `wanted`; the study's signal-option flags
     * afterwards (bit 0: the correction is in use; the signal may refuse to switch). */
    int32_t (*SetBaselineCorrection)(void* context, int32_t wanted);
    /* Opens the study file `path` (CP1251), after asking to save a modified study; 1 when it
     * opened, 0 when the user kept the study or the open failed (the program reports why). */
    int32_t (*OpenStudy)(void* context, const char* path);
    /* Adds a copy of the beat; 1 when added, 0 for null, a study without beats or a position
     * already inside a beat. */
    int32_t (*AddComplex)(void* context, const struct TComplex* record);
    /* Puts a copy of the beat at the index; 1 when replaced, 0 for null, an index outside the
     * list or a record equal in all its 84 bytes to the beat there. */
    int32_t (*ReplaceComplex)(void* context, int32_t index, const struct TComplex* record);
    /* Deletes the beat at the index; 1 when deleted, 0 for an index outside the list. */
    int32_t (*DeleteComplex)(void* context, int32_t index);
    /* Re-runs the rhythm analysis over the beats and refreshes every page; 1 when it ran, 0 with
     * no study or no beats. */
    int32_t (*RerunRhythmAnalysis)(void* context);
    /* Saves the study when it has unsaved changes. */
    void (*SaveStudy)(void* context);
} THostInterface;

/* A calendar moment as the Windows SYSTEMTIME: day of week 0 = Sunday. */
typedef struct TPluginTime
{
    uint16_t Year;
    uint16_t Month;
    uint16_t DayOfWeek;
    uint16_t Day;
    uint16_t Hour;
    uint16_t Minute;
    uint16_t Second;
    uint16_t Milliseconds;
} TPluginTime;

/* One list of records: an array of pointers to them, sorted by sample position, and its length. */
typedef struct TPluginComplexes
{
    const struct TComplex* const* Items;
    int32_t Count;
} TPluginComplexes;

typedef struct TPluginViolates
{
    const struct TViolate* const* Items;
    int32_t Count;
} TPluginViolates;

enum
{
    PluginTitleSize = 30, /* the buffer `_Register` writes the title into */
    PluginVersionAccepted = 2 /* the lowest interface version accepted */
};

typedef struct TPluginData
{
    char PatientName[260]; /* at most 259 bytes and the NUL */
    char StudyFile[260];
    TPluginTime Start; /* start of the study */
    const int16_t* Samples; /* first sample, channels interleaved, 16 bits each */
    int32_t LeadCount; /* ECG leads: channels less auxiliary channels */
    int32_t SampleCount; /* samples per channel */
    int32_t AdcBits; /* 8..16 */
    int32_t Position; /* the current position; the library may change it */
    int32_t SelectionStart; /* the one selected interval, else -1 */
    int32_t SelectionEnd;
    int32_t PacingType; /* -1 or 0..22 */
    TPluginComplexes Complexes; /* the beats (the complexes page: the beats of one group) */
    TPluginViolates BaseRhythms;
    TPluginViolates SingleEvents;
    TPluginViolates GroupEvents;
    TPluginViolates TachyBradyEvents;
    int32_t ChannelCount; /* channels of the signal, auxiliary ones included */
    void* Study; /* the program's study object; opaque */
    int32_t StudyKind; /* the study-kind flag word of the diary call; else 0 */
    const char* Title; /* the complexes page's viewer: the title of its window; else null */
    int32_t DiaryValue; /* the diary call: 1; else 0 */
} TPluginData;

typedef void (*TPluginRegister)(char* title, int32_t* version);
typedef void (*TPluginEntryPoint)(const THostInterface* host, TPluginData* data);
typedef uint8_t (*TPluginItemEnabled)(TPluginData* data);

/* The exports, for a library to define under these names. */
void _Register(char* title, int32_t* version);
void _EntryPoint(const THostInterface* host, TPluginData* data);
uint8_t _ItemEnabled(TPluginData* data);

#ifdef __cplusplus
}
#endif
