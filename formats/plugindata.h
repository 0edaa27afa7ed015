#pragma once

/* What the program hands to the libraries it runs with a description of the open study: the
 * analysis plug-ins, the patient-diary library and the outside viewer of the complexes page. This
 * header is the whole contract; it is plain C, so that a library can be written without the
 * program's sources.
 *
 * Calls: `_EntryPoint(const THostInterface* host, TPluginData* data)`, C calling convention, on the
 * program's user-interface thread, modal to the program. `host` is the table of the main window's
 * operations that a library may call back during the call; it may be null (then none is
 * available). The library may write a new `Position`; nothing else it writes is read back.
 *
 * The block: the caller zero-fills it, then sets the fields it has. Pointers point into the
 * program's memory and are valid only during the call; the library never frees or keeps them.
 * Texts are NUL-terminated, in the Windows Cyrillic code page (CP1251). Samples are indexes at
 * 250 samples per second from the start of the study. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The table of the main window's operations; defined where the main window fills it. */
typedef struct THostInterface THostInterface;

/* A beat and a rhythm event are the study model's own records (formats/complex.h,
 * formats/violate.h); a library written in C sees them as opaque. */
struct TComplex;
struct TViolate;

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
    int32_t StudyKind; /* the study-kind flag word */
    const char* Title; /* the complexes page's viewer: the title of its window; else null */
    int32_t DiaryValue; /* the diary call: 1; else 0 */
} TPluginData;

typedef void (*TPluginEntryPoint)(const THostInterface* host, TPluginData* data);

#ifdef __cplusplus
}
#endif
