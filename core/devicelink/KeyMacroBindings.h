#pragma once

#include "hidusb/FlashDataMap.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The key page's macro bindings: which keys of the image play a macro, binding one to
// a key, and what the keys do when their macro is deleted, renamed or edited. The page
// keeps its rows and mirrors; these work on the image and the macro files.
class KeyMacroBindings
{
public:
    // The record of the macro's file; ok is false, with an empty record, while input is
    // off or when the file cannot be read.
    static MacroRecord LoadMacroRecord(const QString &name, bool &ok);
    // The repeat mode of the macro's file as the one byte of p2 holds it; once (1) for a
    // file without one.
    static int repeatCount(const QString &name);
    // The image whose keys the window shows: the opened mouse's own once read (or held
    // while it answers), else its model's cache; false with neither, when the keys show
    // the factory functions, which hold no macro.
    static bool shownImage(FlashDataMap *image);
    // The keys bound to the macro (kind 6 with its record) in the image, in the page's
    // order 0, 1, 2, 4, 3, 5, 6 ... 11: what a key holds, not what its row reads.
    static QList<int> keysBoundTo(const FlashDataMap &image, const QString &name);
    // Whether a key of another profile of the bound mouse holds the macro, as far as the
    // window has seen that profile: a rename or delete reaches only the profile on show,
    // and that profile's next read would bring the old file back from its record.
    static bool heldOnAnotherProfile(const QString &name);
    // The keys among `keys` that do not hold in `image` the steps of the macro's file: a
    // save they refused (the mouse away). Nothing when the file cannot be read.
    static std::optional<QList<int>> keysWithoutFileSteps(
        const FlashDataMap &image, const QString &name, const QList<int> &keys);

    // A read of the mouse found key `key` on a macro: a macro with no file gets one from
    // the record (the one place a read writes a macro file), and the macro page hears of it.
    static void keepMacroFile(const FlashDataMap &image, int key, int repeat);
    // Binds the macro's file to `key` (function p1 = key, p2 = its repeat count); false,
    // with nothing written, without a file (none is read behind a link), a key or the
    // device's consent.
    static bool bind(int key, const QString &name, int &repeat);
    // Clears every record of the macro, bound or left behind, and gives each bound key
    // its fallback, all in one write. Returns the bound keys, whose new functions are in
    // `changed`; none when nothing was written (offline the keys keep their macro).
    static QList<int> unbind(const QString &name, int fireInterval, int fireCount, FlashDataMap &changed);
    // Renames the macro in every record that holds it, in one write. Returns the bound
    // keys to relabel; none when no key holds it or the write was refused.
    static QList<int> rename(const QString &name, const QString &newName);
    // The macro editor saved the macro: index 0 sends its steps to each bound key once
    // the file is written, index 1 its repeat count.
    static void macroChanged(const QString &name, int index);
    // Whether the keys fixed for the last save whose wait has ended took its steps, at its
    // end or as the window left the mouse: not when another device was bound meanwhile
    // (the mouse followed to its cable, another mouse paired to the receiver), the mouse
    // took another profile, or it was away and refused them.
    static bool lastStepsSent();
    // Sends the steps and the repeat count of every save still waiting, now: the window
    // leaves the mouse.
    static void sendWaitingSaves();

    // Keeps a macro's name current while the event loop runs, as it does in a save's
    // wait: a rename of the keys' records renames it too.
    class FollowRenames
    {
    public:
        explicit FollowRenames(QString &name);
        ~FollowRenames();
        FollowRenames(const FollowRenames &) = delete;
        FollowRenames &operator=(const FollowRenames &) = delete;

    private:
        QString &m_name;
    };

    // What a key whose macro was deleted takes: its model's key-event default when the
    // default fits a form, else its factory function (rapid fire with the page's last
    // values), with its events cleared.
    static void fallback(int key, const QStringList &keyDefault, int fireInterval, int fireCount,
        KeyFunction &function, KeyEventsRecord &events);
};
