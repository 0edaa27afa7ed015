/*
 * Applies recognition events to the results one at a time. New beats are appended without sorting;
 * revisions, removals and list requests restore the order first.
 */
#include "study/recognize/recogfeed.h"

#include "study/recognize/recognize.h"

TRecogFeed::TRecogFeed(TRecognize& results)
    : m_results(results)
{
}

void TRecogFeed::Handle(const TRecogEvent* event, TRecogComplexList* list)
{
    if (event == nullptr)
        return;
    switch (event->Kind) {
    case RecogEventNewComplex:
        if (Restriction && !Restriction(event->Complex.Position))
            return;
        m_results.AppendComplex(event->Complex);
        ++Added;
        // Tests the list, not Added: with five beats already present, the next makes six and the
        // callback stays silent.
        if (m_results.Complexes.Count() == 1 && OnFirstComplex)
            OnFirstComplex();
        return;
    case RecogEventComplexRevised:
        m_results.EnsureSorted();
        m_results.UpdateComplexLike(event->Complex);
        return;
    case RecogEventComplexRemoved:
        m_results.EnsureSorted();
        m_results.DeleteComplexLike(event->Complex);
        return;
    case RecogEventError:
        if (OnError)
            OnError();
        return;
    case RecogEventListRequest:
        if (list == nullptr)
            return;
        m_results.EnsureSorted();
        // Taken after the sort, so the array and count describe the ordered list.
        list->Complexes = m_results.Complexes.Items();
        list->Count = m_results.Complexes.Count();
        return;
    default:
        return;
    }
}
