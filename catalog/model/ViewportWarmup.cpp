/*
 * Records the visible rows and specimen height, and forwards non-empty warm-up requests to a set
 * handler, giving the same margin before and after.
 */
#include "catalog/model/ViewportWarmup.h"

void ViewportWarmup::show(int first, int last, int specimenHeight)
{
    if (specimenHeight > 0)
        m_specimenHeight = specimenHeight;
    m_first = first;
    m_last = last;
}

void ViewportWarmup::request(int first, int last, const QList<SpecimenWarmupRequest>& requests, int margin,
                             int startRow) const
{
    if (m_handler && !requests.isEmpty())
        m_handler(first, last, requests, margin, margin, startRow);
}
