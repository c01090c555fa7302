#pragma once

#include "core/devicelink/ReadBook.h"
#include "core/devicelink/StateQuestions.h"
#include "hidusb/FlashDataMap.h"

#include <QtGlobal>
#include <deque>
#include <functional>
#include <vector>

// What the mouse said it changed by itself (its own buttons, another computer) and the
// image has not read yet, and the full read whose answer brings each change. Read tickets
// are ReadBook's. The rules it keeps:
// - The mouse answers in the order it reports: the answer to a read on its way at the
//   report comes after it, with the change; with none on its way, the next read asked
//   brings it. A read given up may still answer late with what the mouse held before: that
//   answer is taken in its own, older name and brings no change reported after it.
// - A change reported again before it was read waits for the read that brings the later
//   report, never for an older one.
// - A full image taken in the name of a read that brings a change has read it; a part's
//   change (its stage, rate, lights) is read by the part's own answer too.
// - Until then a write that would send the image's old bytes over the change is refused:
//   every write for a change of the settings; for a part, one that does not set the part
//   whole, or sets it from the part as the window shows it.
// - The re-read of a settings change may be left to the reads on their way that bring it
//   (settingsReported, rereadStillNeeded). Once none of them is on its way any more and
//   the change is still unread (given up as lost, dropped for a mouse away, or answered in
//   an older name), that is undone: the change is owed a re-read of its own, with its
//   wait, for which no read asked meanwhile stands in.
class ReportedChanges
{
public:
    using Kind = StateQuestions::Kind;

    // The first read whose answer brings a change the mouse reports now: the oldest on its
    // way, or the next one asked.
    static quint64 readBringingChange(const ReadBook &book);

    // The mouse reports now that it changed its settings. True when a full read of the
    // image as it stands is on its way, with none given up ahead of it (whose answer may
    // have come and gone unseen, or would be taken in that read's name), and `readsCount`
    // (the reads are the opened mouse's, none held back): that read brings the change, and
    // its re-read is left to it. False: the caller reads it itself (now, or once the re-read
    // throttle has passed), and that covers every change not read yet.
    bool settingsReported(const ReadBook &book, qint64 now, bool readsCount);
    // The mouse reports now that it changed one part of its image.
    void partReported(Kind what, const ReadBook &book);
    // The mouse said it changed its settings, or one part of them. A full image answering
    // read `broughtBy` or a later one brings the change.
    void settingsChanged(quint64 broughtBy);
    void partChanged(Kind what, quint64 broughtBy);
    // A full image answered read `answered`: it brings every change whose read it answers
    // or follows.
    void answeredByImage(quint64 answered);
    // The part's own answer was taken: the mouse holds what the image holds there now.
    void partAnswered(Kind what);

    // Something the mouse said it changed has not been read since.
    bool changeUnread() const;
    // The settings change not read yet: the first read whose answer brings it; 0 for none.
    quint64 unreadSettingsChange() const { return changedSettings ? changedSettingsBroughtBy : 0; }
    // A write that sets the bytes `set` marks sends the rest of the image as it stands:
    // true while the mouse holds a change there that the image has not read yet. A part
    // the write sets whole is the user's from now on, unless the write took its value from
    // that part as shown (`shownPart`, -1 for none).
    bool writeCarriesUnreadChange(const std::vector<bool> &set, int shownPart) const;
    // The same for the bytes `change` sets: those it leaves the same in two images that
    // differ in every byte.
    bool writeCarriesUnreadChange(const std::function<void(FlashDataMap &)> &change, int shownPart) const;

    // The re-read of a settings change put off by the throttle is due: true when it is
    // still the only read that would bring the change (no read that brings it on its way,
    // or the reads left to were lost), and the caller reads it now. False when an image has
    // brought it, or a read that brings it is on its way, which the re-read is then left to.
    bool rereadStillNeeded(const ReadBook &book);
    // The reads on their way now. A settings change whose re-read was left to reads of which
    // none is on its way any more (given up as lost, dropped for a mouse away, or answered
    // in an older name) and that is still unread is owed its own.
    void readsLeft(const std::deque<ReadTicket> &onTheirWay);
    // Once after readsLeft found a change's reads gone: that change is owed its re-read.
    bool takeRereadHandedBack();

    // Nothing the mouse said it changed is owed any more: the image holds it, or the
    // device is another, or let go.
    void forget();

private:
    void rereadByCaller();

    // The image holds what it had before these changes. The mouse reports in the order it
    // makes its reports, so the next full image taken (for a part, also the part's next
    // answer taken) was made after the change and brings it.
    bool changedSettings = false;
    bool changedParts[StateQuestions::KindCount] = {}; // the image's parts only
    // The first read whose answer brings each change.
    quint64 changedSettingsBroughtBy = 0;
    quint64 changedPartsBroughtBy[StateQuestions::KindCount] = {};
    // The settings change's re-read is left to the reads on their way that bring it.
    bool rereadLeftToReads = false;
    // Those reads were lost: the change is owed a re-read of its own.
    bool ownRereadOwed = false;
    // The caller is still to be told (takeRereadHandedBack).
    bool rereadHandedBack = false;
};
