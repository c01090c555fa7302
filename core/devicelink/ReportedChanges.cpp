/*
 * Remembers which changes reported by the device no read has brought yet. Each report is stored
 * with the id of the first read expected to bring it, and answeredByImage() clears the marks by
 * comparing ids. Three flags tell who rereads changed settings: rereadLeftToReads while a listed
 * read will do, ownRereadOwed and rereadHandedBack once such reads were left behind. Until a mark
 * clears, writeCarriesUnreadChange() tells whether a write would touch on what is unread.
 */
#include "core/devicelink/ReportedChanges.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

quint64 ReportedChanges::readBringingChange(const ReadBook &book)
{
    // With reads 5 and 6 listed this is 5, whose answer is still to come; with none listed it is
    // the id the next ask() gives.
    return book.reads.empty() ? book.nextTicket : book.reads.front().id;
}

bool ReportedChanges::settingsReported(const ReadBook &book, qint64 now, bool readsCount)
{
    settingsChanged(readBringingChange(book));
    rereadByCaller();
    // With a lost read about, its late answer could pass for a listed one's, so the caller is told
    // to reread itself.
    rereadLeftToReads = readsCount && book.lost.empty() && book.currentReads(now) > 0;
    return rereadLeftToReads;
}

void ReportedChanges::partReported(Kind what, const ReadBook &book)
{
    partChanged(what, readBringingChange(book));
}

void ReportedChanges::settingsChanged(quint64 broughtBy)
{
    // Reported again before it was read: only a read that brings the later report brings both.
    changedSettingsBroughtBy = changedSettings ? std::max(changedSettingsBroughtBy, broughtBy) : broughtBy;
    changedSettings = true;
}

void ReportedChanges::partChanged(Kind what, quint64 broughtBy)
{
    quint64 &from = changedPartsBroughtBy[int(what)];
    // Reported for read 5 and again for read 7, the part waits for 7: an answer to 6 leaves it
    // marked.
    from = changedParts[int(what)] ? std::max(from, broughtBy) : broughtBy;
    changedParts[int(what)] = true;
}

void ReportedChanges::answeredByImage(quint64 answered)
{
    if (answered >= changedSettingsBroughtBy) {
        changedSettings = false;
        rereadLeftToReads = ownRereadOwed = rereadHandedBack = false;
    }
    for (int i = 0; i < StateQuestions::KindCount; ++i) {
        // Parts that no image holds stay marked until partAnswered().
        if (StateQuestions::imagePart(Kind(i)) && answered >= changedPartsBroughtBy[i])
            changedParts[i] = false;
    }
}

void ReportedChanges::partAnswered(Kind what)
{
    changedParts[int(what)] = false;
}

bool ReportedChanges::changeUnread() const
{
    return changedSettings
        || std::any_of(std::begin(changedParts), std::end(changedParts), [](bool on) { return on; });
}

bool ReportedChanges::writeCarriesUnreadChange(const std::vector<bool> &set, int shownPart) const
{
    // No byte range is kept for a settings change, so any write counts as carrying it.
    if (changedSettings)
        return true;
    for (int i = 0; i < StateQuestions::KindCount; ++i) {
        if (!changedParts[i])
            continue;
        if (i == shownPart)
            return true;
        // An offset and a length. One byte the write does not set is enough, as it would go out as
        // the image has it.
        const QPair<std::size_t, std::size_t> bytes = StateQuestions::partBytes(Kind(i));
        for (std::size_t at = bytes.first; at < bytes.first + bytes.second; ++at)
            if (!set[at])
                return true;
    }
    return false;
}

bool ReportedChanges::writeCarriesUnreadChange(
    const std::function<void(FlashDataMap &)> &change, int shownPart) const
{
    if (!changeUnread())
        return false;
    std::vector<bool> set(FlashDataMapSize, false);
    FlashDataMap zeros;
    FlashDataMap ones;
    std::memset(&zeros, 0x00, sizeof zeros);
    std::memset(&ones, 0xFF, sizeof ones);
    // Run on all zeros and all ones, a byte the change sets comes out equal in both, and an
    // untouched one stays 0x00 against 0xFF. A byte changed only in some bits differs too and
    // counts as not set. The change runs twice, so it must have no other effects.
    change(zeros);
    change(ones);
    for (std::size_t at = 0; at < FlashDataMapSize; ++at)
        set[at] = zeros.bytes()[at] == ones.bytes()[at];
    return writeCarriesUnreadChange(set, shownPart);
}

void ReportedChanges::rereadByCaller()
{
    rereadLeftToReads = ownRereadOwed = rereadHandedBack = false;
}

bool ReportedChanges::rereadStillNeeded(const ReadBook &book)
{
    if (!changedSettings)
        return false;
    // Once the reads were left behind, the list is not searched: the reread is the caller's.
    if (!ownRereadOwed) {
        for (const ReadTicket &read : book.reads) {
            if (read.id >= changedSettingsBroughtBy) {
                rereadLeftToReads = true;
                return false;
            }
        }
    }
    // changedSettings stays set until an image answers; only the arrangement for the reread is
    // cleared.
    rereadByCaller();
    return true;
}

void ReportedChanges::readsLeft(const std::deque<ReadTicket> &onTheirWay)
{
    if (!rereadLeftToReads)
        return;
    if (changedSettings) {
        for (const ReadTicket &read : onTheirWay) {
            // A read that brings the change is still on its way, so the reread stays left to it.
            if (read.id >= changedSettingsBroughtBy)
                return;
        }
        ownRereadOwed = rereadHandedBack = true;
    }
    rereadLeftToReads = false;
}

bool ReportedChanges::takeRereadHandedBack()
{
    return std::exchange(rereadHandedBack, false);
}

void ReportedChanges::forget()
{
    // The stored ids may stay: with the marks off, the next report overwrites them.
    changedSettings = false;
    std::fill(std::begin(changedParts), std::end(changedParts), false);
    rereadLeftToReads = ownRereadOwed = rereadHandedBack = false;
}
