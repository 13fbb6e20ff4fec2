/*
 * Tests COleDateTime statuses and resets dates to the null date; ResetDateIfInvalid clears both
 * the invalid and the error status.
 */
#include "Kavo/Core/ComHelper.h"

bool ComHelper::IsDateValid(const COleDateTime& date) { return date.GetStatus() == COleDateTime::valid; }

void ComHelper::ResetDate(COleDateTime& date) { date = COleDateTime::Null(); }

void ComHelper::ResetDateIfInvalid(COleDateTime& date) {
    if (date.GetStatus() == COleDateTime::invalid || date.GetStatus() == COleDateTime::error) ResetDate(date);
}
