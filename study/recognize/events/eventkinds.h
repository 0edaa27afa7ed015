#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/violate.h"

// The kinds of rhythm events that the navigator gives a row each and the trends a curve each, in
// the order both show them: the event type, the name of the kind (a row's or a curve's caption)
// and the name of one event of it (a hint). UTF-8.
struct TEventKind
{
    std::int16_t Type;
    std::string_view Name;
    std::string_view EventName;
};

inline constexpr std::size_t EventKindCount = 18;

inline constexpr std::array<TEventKind, EventKindCount> EventKinds { {
    { formats::ViolateVentricularExtrasystole, "Желудочковые экстрасистолы", "Желудочковая экстрасистола" },
    { formats::ViolateVentricularCouplet, "Желудочковые куплеты", "Желудочковый куплет" },
    { formats::ViolateVentricularRun, "Пробежки желудочковой тахикардии", "Пробежка желудочковой тахикардии" },
    { formats::ViolateVentricularBigeminy, "Желудочковая бигеминия", "Желудочковая бигеминия" },
    { formats::ViolateVentricularTrigeminy, "Желудочковая тригеминия", "Желудочковая тригеминия" },
    { formats::ViolateVentricularQuadrigeminy, "Желудочковая квадригеминия", "Желудочковая квадригеминия" },
    { formats::ViolateSupraventricularExtrasystole, "Наджелудочковые экстрасистолы", "Наджелудочковая экстрасистола" },
    { formats::ViolateSupraventricularCouplet, "Наджелудочковые куплеты", "Наджелудочковый куплет" },
    { formats::ViolateSupraventricularRun, "Пробежки наджелудочковой тахикардии",
        "Пробежка наджелудочковой тахикардии" },
    { formats::ViolateSupraventricularBigeminy, "Наджелудочковая бигеминия", "Наджелудочковая бигеминия" },
    { formats::ViolateSupraventricularTrigeminy, "Наджелудочковая тригеминия", "Наджелудочковая тригеминия" },
    { formats::ViolateSupraventricularQuadrigeminy, "Наджелудочковая квадригеминия", "Наджелудочковая квадригеминия" },
    { formats::ViolatePause, "Паузы", "Пауза" },
    { formats::ViolateEscape, "Выскальзывающие комплексы", "Выскальзывающий комплекс" },
    { formats::ViolateEctopicRhythm, "Ускоренные эктопические ритмы", "Ускоренный эктопический ритм" },
    { formats::ViolateParasystole, "Парасистолия", "Парасистолия" },
    { formats::ViolateTachycardia, "Эпизоды тахикардии", "Тахикардия" },
    { formats::ViolateBradycardia, "Эпизоды брадикардии", "Брадикардия" },
} };

// The place of an event type in EventKinds; -1 for a type that has none.
constexpr int EventKindOf(int type)
{
    for (std::size_t i = 0; i < EventKinds.size(); ++i)
        if (EventKinds[i].Type == type)
            return static_cast<int>(i);
    return -1;
}
