/*
 * Measures what a window draws and returns a sentence for each layout fault found; an empty list
 * or string means none. textFaults() runs a Reader, which first checks the texts one by one
 * against their room and notes the area they cover, and then compares those areas with each other
 * and with the entry fields. The other window checks walk the widgets on their own, each for its
 * own kind of fault, and leave out what is hidden. The folder checks judge a message that may show
 * a folder shortened, first its words and then its fit. No state is kept between calls.
 */
#include "TextFit.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFrame>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <cmath>

namespace
{
// Pixels a text may pass its room by before it shows as cut: anti-aliasing fringe.
constexpr int Slack = 1;

// Gives "QLabel#title", or just "QLabel" for a widget with no object name.
QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return name;
}

QString sizeText(const QRect &r)
{
    return QStringLiteral("%1x%2").arg(r.width()).arg(r.height());
}

// QRect's right and bottom are the last pixels inside, so like is compared with like. In an outer
// rectangle from 0 to 99, an inner one ending at 100 passes and one ending at 101 does not.
bool within(const QRect &inner, const QRect &outer)
{
    return inner.left() >= outer.left() - Slack && inner.right() <= outer.right() + Slack
        && inner.top() >= outer.top() - Slack && inner.bottom() <= outer.bottom() + Slack;
}

// Where a text laid out in room with the given flags puts its line boxes, and the part
// of them its glyphs cover: across, the advance; down, from the first line's highest
// glyph to the last line's lowest.
struct Placed {
    QRect box;
    QRect ink;
};

// Lays the text out with the font's metrics, then works out the first and last baselines from the
// box to narrow its height to the glyphs. The highest and lowest glyphs are taken over the whole
// text, so for several lines the ink may come out a little taller than drawn, never shorter.
Placed place(const QFontMetrics &fm, const QRect &room, int flags, const QString &text)
{
    Placed p;
    p.box = fm.boundingRect(room, flags, text);
    QString flat = text;
    // tightBoundingRect() does not break lines, so the text is measured as one.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The mark of a shortcut is not drawn and must not add to the height.
    if (flags & Qt::TextShowMnemonic)
        flat.remove(QLatin1Char('&'));
    const QRect tight = fm.tightBoundingRect(flat);
    // The first line takes the font's height and each further one a line spacing. With a height of
    // 16 and a spacing of 18, a box 34 high gives (34 - 16) / 18 + 1 = 2 lines. An empty box still
    // counts as one.
    const int lines = qMax(1, qRound(double(p.box.height() - fm.height()) / fm.lineSpacing()) + 1);
    const int firstBaseline = p.box.top() + fm.ascent();
    const int lastBaseline = firstBaseline + (lines - 1) * fm.lineSpacing();
    // `tight` is measured from the baseline, with its top negative for what rises above it, so
    // adding it to a baseline gives the glyphs' place in the room.
    p.ink = QRect(QPoint(p.box.left(), firstBaseline + tight.top()),
        QPoint(p.box.right(), lastBaseline + tight.bottom()));
    return p;
}

// The part of a widget its parents up to the window leave on screen, in its own
// coordinates.
QRect seenOf(const QWidget *w, const QWidget *window)
{
    // Each parent's rectangle is brought into w's coordinates and cut from what is left. A child
    // 40 wide at x 80 in a parent 100 wide sees that parent from -80 to 19, which leaves 0 to 19.
    // The walk ends at the window, or sooner when nothing is left.
    QRect seen = w->rect();
    for (const QWidget *p = w->parentWidget(); p && seen.isValid(); p = p->parentWidget()) {
        seen &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
        if (p == window)
            break;
    }
    return seen;
}

// The part of a label its text is drawn in, read off the label as QLabel's paint takes
// it: the widget less its contents margins (its frame), less its margin on every side,
// less its indent on the sides it is aligned to (an indent of -1 on a framed label is half
// an "x" less the margin). Measured here rather than with the program's own measure of
// it, which the texts are fitted with: a fault there must show.
QRect drawnTextRoom(const QLabel *label)
{
    const int margin = label->margin();
    const QRect room = label->rect()
                           .marginsRemoved(label->contentsMargins())
                           .marginsRemoved(QMargins(margin, margin, margin, margin));
    // On a framed label with an "x" 8 px wide, an unset indent gives 4 px with no margin; a margin
    // of 6 would give -2, which counts as 0.
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0
            ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin
            : 0;
    indent = qMax(0, indent);
    // Swaps left and right for a right-to-left layout, so the indent comes off the side the text
    // really stands at. A centred text loses nothing to it.
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    return room.marginsRemoved(QMargins(align & Qt::AlignLeft ? indent : 0, align & Qt::AlignTop ? indent : 0,
        align & Qt::AlignRight ? indent : 0, align & Qt::AlignBottom ? indent : 0));
}

// Good for one pass: build it, call read() once and take `faults`. A second read() would add the
// same inks again, and with them more faults.
class Reader
{
public:
    Reader(QWidget *window, int sideMargin)
        : m_window(window)
        , m_sideMargin(sideMargin)
    {
    }

    QStringList faults;

    // The two comparisons at the end need the inks of all widgets, so they must come after the
    // loop.
    void read()
    {
        QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
        widgets.prepend(m_window);
        for (QWidget *w : widgets) {
            // isVisibleTo() asks whether a widget would show along with the window, so the window
            // itself may still be hidden. The last condition lets the window through but leaves
            // out other windows that are its children, such as dialogs.
            if (!w->isVisibleTo(m_window) || w->rect().isEmpty() || w->isWindow() != (w == m_window))
                continue;
            if (seenRect(w).isEmpty())
                continue;
            readWidget(w);
        }
        findOverlaps();
        findEntriesTouched();
    }

private:
    // `what` is the text drawn, or "picture" or "information icon" for the inks that are no text;
    // the comparisons tell them apart by these words.
    struct Ink {
        QRect rect; // in window coordinates
        QWidget *owner;
        QString what;
    };

    // The part of a widget its parents leave on screen, in its own coordinates.
    QRect seenRect(QWidget *w) const { return seenOf(w, m_window); }

    void fault(QWidget *w, const QString &text, const QString &why)
    {
        // One arg() call with all three strings fills them in at once, so a "%1" inside a widget's
        // text is not taken for a place to fill.
        faults << QStringLiteral("%1 \"%2\": %3").arg(nameOf(w), text, why);
    }

    // Checks one text drawn by w into room (w's coordinates) and keeps its ink for the
    // overlap check.
    void checkText(QWidget *w, const QFont &font, const QRect &room, int flags, const QString &text)
    {
        // A blank text needs no room and leaves no ink.
        if (text.trimmed().isEmpty())
            return;
        const QFontMetrics fm(font);
        const Placed p = place(fm, room, flags, text);
        checkPlaced(w, p, room, text);
    }

    // Goes from the inside out: the widget's own room, the part its parents leave on screen, the
    // window's sides. A text that fails one of the first two is reported once and keeps no ink, so
    // it does not come up again as an overlap; one too near the window's side is reported and
    // still kept.
    void checkPlaced(QWidget *w, const Placed &p, const QRect &room, const QString &text)
    {
        // Across, the whole advance must fit; down, just the glyphs. A low label may so cut the
        // empty top of a line box without a fault.
        const QRect across(p.box.left(), p.ink.top(), p.box.width(), p.ink.height());
        if (!within(across, room)) {
            fault(w, text,
                QStringLiteral("needs %1 at (%2,%3), has %4 at (%5,%6)")
                    .arg(sizeText(across))
                    .arg(across.x())
                    .arg(across.y())
                    .arg(sizeText(room))
                    .arg(room.x())
                    .arg(room.y()));
            return;
        }
        // Cut by a parent that is smaller than the widget or that the widget sticks out of.
        // A list that scrolls may show part of its next entry at its foot, as a sign that it
        // goes on; never one cut at its top.
        const QRect seen = seenRect(w);
        // Such an entry must still fit on both sides and at its top. It leaves no ink, so it takes
        // no part in the later comparisons.
        if (!within(across, seen) && inScrollList(w) && across.top() >= seen.top() - Slack
            && across.left() >= seen.left() - Slack && across.right() <= seen.right() + Slack)
            return;
        if (!within(across, seen)) {
            fault(w, text, QStringLiteral("cut by a parent"));
            return;
        }
        const QRect ink(w->mapTo(m_window, across.topLeft()), across.size());
        // In a window 400 wide with a side margin of 8, the ink must lie from 8 to 391.
        if (ink.left() < m_sideMargin || ink.right() > m_window->width() - 1 - m_sideMargin)
            fault(w, text, QStringLiteral("runs within %1 px of the window's side").arg(m_sideMargin));
        m_inks.append({ ink, w, text });
    }

    // Any scroll area above the widget counts, however many parents lie between.
    static bool inScrollList(const QWidget *w)
    {
        for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<const QAbstractScrollArea *>(p))
                return true;
        return false;
    }

    // A widget of another kind draws no text that is checked here. The line edit inside a spin box
    // or an editable combo box is a child widget of its own, so read() brings it here separately.
    void readWidget(QWidget *w)
    {
        if (auto *label = qobject_cast<QLabel *>(w))
            readLabel(label);
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            readChoice(box, QStyle::SE_CheckBoxContents);
        else if (auto *radio = qobject_cast<QRadioButton *>(w))
            readChoice(radio, QStyle::SE_RadioButtonContents);
        else if (auto *push = qobject_cast<QPushButton *>(w))
            readPushButton(push);
        else if (auto *tool = qobject_cast<QToolButton *>(w))
            readToolButton(tool);
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            readCombo(combo);
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            readLineEdit(edit);
        else if (auto *view = qobject_cast<QAbstractItemView *>(w))
            readItemView(view);
    }

    // A label is read as one of four things, in this order: a picture, an icon known by its tool
    // tip, rich text or plain text. A picture is not checked against its room, but its ink counts
    // for overlaps.
    void readLabel(QLabel *label)
    {
        if (!label->pixmap(Qt::ReturnByValue).isNull()) {
            // A scaled picture fills the contents; any other is counted in the widget's pixels, so
            // one of 64x64 with a pixel ratio of 2 covers 32x32.
            const QSize size = label->hasScaledContents() ? label->contentsRect().size()
                                                          : label->pixmap(Qt::ReturnByValue).size()
                    / label->pixmap(Qt::ReturnByValue).devicePixelRatio();
            const QRect r = QStyle::alignedRect(
                label->layoutDirection(), label->alignment(), size, label->contentsRect());
            m_inks.append(
                { QRect(label->mapTo(m_window, r.topLeft()), r.size()), label, QStringLiteral("picture") });
            return;
        }
        const QString text = label->text();
        if (text.isEmpty()) {
            // The information icons: a picture from the skin and a tool tip.
            if (!label->toolTip().isEmpty()) {
                // An icon has to show whole, with no slack, unlike a text.
                if (seenRect(label) != label->rect())
                    fault(label, QStringLiteral("information icon"), QStringLiteral("cut by a parent"));
                m_inks.append({ QRect(label->mapTo(m_window, QPoint(0, 0)), label->size()), label,
                    QStringLiteral("information icon") });
            }
            return;
        }
        QRect room = drawnTextRoom(label);
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        // A text on a stretched picture keeps clear of the picture's rim.
        if (label->styleSheet().contains(QLatin1String("border-image")))
            room.adjust(2, 0, -2, 0);
        // The same choice QLabel makes: with AutoText the text itself decides whether it is taken
        // as HTML.
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            // A QTextDocument has a margin of its own by default, which would make the text
            // measure larger.
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            // A width of -1 turns wrapping off, so the document takes the width of its longest
            // line.
            doc.setTextWidth(label->wordWrap() ? room.width() : -1);
            const QSize size = doc.size().toSize();
            const QRect box = QStyle::alignedRect(label->layoutDirection(), align, size, room);
            // There is no separate measure of the glyphs here, so the whole box stands for the ink
            // too and must fit in height as well.
            checkPlaced(label, { box, box }, room, doc.toPlainText());
            return;
        }
        int flags = int(align);
        if (label->wordWrap())
            flags |= Qt::TextWordWrap;
        checkText(label, label->font(), room, flags, text);
    }

    // For check boxes and radio buttons: `contents` names the part the style leaves beside the
    // mark. An icon takes its width and 4 px more from the left, so 20 px for one 16 wide.
    void readChoice(QAbstractButton *button, QStyle::SubElement contents)
    {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        QRect room = button->style()->subElementRect(contents, &opt, button);
        if (!opt.icon.isNull())
            room.setLeft(room.left() + opt.iconSize.width() + 4);
        checkText(button, button->font(), room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
            button->text());
    }

    void readPushButton(QPushButton *button)
    {
        QStyleOptionButton opt;
        opt.initFrom(button);
        // Told to the style so that it measures the button in the form it draws.
        opt.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        opt.text = button->text();
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        if (!opt.icon.isNull())
            room.setLeft(room.left() + opt.iconSize.width() + 4);
        checkText(button, button->font(), room, Qt::AlignCenter | Qt::TextShowMnemonic, button->text());
    }

    void readToolButton(QToolButton *button)
    {
        // An icon-only button with no icon goes on, and its text is checked.
        if (button->toolButtonStyle() == Qt::ToolButtonIconOnly && !button->icon().isNull())
            return;
        QRect room = button->rect();
        if (!button->icon().isNull()) {
            // The icon takes room on the side it stands at: its width and 4 px on the left, or its
            // height and 3 px at the top. In the other styles the text has the whole button.
            if (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                room.setLeft(room.left() + button->iconSize().width() + 4);
            else if (button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
                room.setTop(room.top() + button->iconSize().height() + 3);
        }
        checkText(button, button->font(), room, Qt::AlignCenter | Qt::TextShowMnemonic, button->text());
    }

    // Measures all items against the edit field, so an item too long is found without being
    // chosen. Just the current one is on screen, so it alone goes on to the checks against
    // parents, window sides and other texts.
    void readCombo(QComboBox *combo)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.currentText = combo->currentText();
        opt.subControls = QStyle::SC_All;
        const QRect field
            = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        // Each item shows in the field once chosen.
        for (int i = 0; i < combo->count(); ++i) {
            QRect room = field.adjusted(1, 0, -1, 0);
            if (!combo->itemIcon(i).isNull())
                room.setLeft(room.left() + combo->iconSize().width() + 4);
            const QString text = combo->itemText(i);
            if (text.trimmed().isEmpty())
                continue;
            const Placed p = place(combo->fontMetrics(), room, Qt::AlignLeft | Qt::AlignVCenter, text);
            const QRect across(p.box.left(), p.ink.top(), p.box.width(), p.ink.height());
            if (!within(across, room)) {
                fault(combo, text,
                    QStringLiteral("item needs %1, the field has %2").arg(sizeText(across), sizeText(room)));
                // Goes on before checkPlaced(), which would report the same item a second time.
                continue;
            }
            // An editable combo box shows its text in a line edit, which is read as a widget of
            // its own; noting it here as well would count it twice.
            if (i == combo->currentIndex() && !combo->isEditable())
                checkPlaced(combo, p, room, text);
        }
    }

    void readLineEdit(QLineEdit *edit)
    {
        // An empty field shows its placeholder. Otherwise displayText() gives what is on screen,
        // which for a password is the masking characters.
        const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->displayText();
        if (text.isEmpty())
            return;
        QStyleOptionFrame panel;
        panel.initFrom(edit);
        panel.rect = edit->rect();
        // A line edit without a frame gives the style a width of 0, so nothing is taken off for
        // it.
        panel.lineWidth
            = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit) : 0;
        QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &panel, edit);
        // Besides the text margins set on it, a line edit keeps 2 px free on either side of its
        // text.
        room = room.marginsRemoved(edit->textMargins()).adjusted(2, 0, -2, 0);
        const QFontMetrics fm(edit->font());
        // A line edit centres its line box as below, whatever the alignment says across;
        // the selection and the cursor fill the whole line box, so all of it must show.
        const int top = room.y() + (room.height() - fm.height() + 1) / 2;
        const int width = fm.horizontalAdvance(text);
        // A text longer than the field comes out wider than the room and is a fault, though the
        // field itself would scroll.
        const QRect line = QStyle::alignedRect(edit->layoutDirection(),
            (edit->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop, QSize(width, fm.height()),
            QRect(room.x(), top, room.width(), fm.height()));
        checkPlaced(edit, { line, line }, room, text);
    }

    // Asks each item's delegate for the size it needs. The items leave no ink, so they take no
    // part in the overlap checks.
    void readItemView(QAbstractItemView *view)
    {
        const QAbstractItemModel *model = view->model();
        if (!model)
            return;
        const QRect port = view->viewport()->rect();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QString text = index.data().toString();
                const QRect rect = view->visualRect(index);
                // An item scrolled out of the viewport is left out; one partly in view is checked.
                const QRect seen = rect & port;
                if (text.trimmed().isEmpty() || seen.isEmpty())
                    continue;
                QStyleOptionViewItem opt;
                opt.initFrom(view);
                opt.rect = rect;
                opt.widget = view;
                opt.font = view->font();
                opt.fontMetrics = QFontMetrics(opt.font);
                // The delegate counts the icon's size in its hint; a view that sets none gets the
                // style's small icon size.
                opt.decorationSize = view->iconSize().isValid()
                    ? view->iconSize()
                    : QSize(view->style()->pixelMetric(QStyle::PM_SmallIconSize),
                        view->style()->pixelMetric(QStyle::PM_SmallIconSize));
                opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
                const QSize need = view->itemDelegate(index)->sizeHint(opt, index);
                // The width is held against the part in view, but the height against the whole
                // row: a row half scrolled out at the edge is no fault.
                if (need.width() > seen.width() + Slack || need.height() > rect.height() + Slack)
                    fault(view, text,
                        QStringLiteral("item %1 needs %2x%3, has %4")
                            .arg(row)
                            .arg(need.width())
                            .arg(need.height())
                            .arg(sizeText(seen)));
            }
        }
    }

    // A text keeps clear of an entry field it does not belong to: one that reaches its
    // frame reads as part of what is typed.
    void findEntriesTouched()
    {
        // The entry is grown by this much on all sides. For one that starts at x 100, a text whose
        // last pixel is 97 is clear and one that reaches 98 touches it.
        constexpr int Gap = 2;
        QList<QWidget *> entries;
        // A spin box counts as one entry, so the line edit inside it is left out; so is the one
        // inside a combo box, and combo boxes are not entries here.
        for (QWidget *w : m_window->findChildren<QWidget *>())
            if ((qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                    && !qobject_cast<QComboBox *>(w->parentWidget()))
                || qobject_cast<QAbstractSpinBox *>(w))
                if (w->isVisibleTo(m_window) && !seenRect(w).isEmpty())
                    entries << w;
        for (const Ink &ink : qAsConst(m_inks)) {
            if (ink.what == QLatin1String("picture") || ink.what == QLatin1String("information icon"))
                continue;
            for (QWidget *entry : qAsConst(entries)) {
                // The entry's own text, and that of a widget inside it, belongs there.
                if (entry == ink.owner || entry->isAncestorOf(ink.owner))
                    continue;
                const QRect box(entry->mapTo(m_window, QPoint(0, 0)), entry->size());
                if (box.adjusted(-Gap, -Gap, Gap, Gap).intersects(ink.rect))
                    faults << QStringLiteral("%1 \"%2\" touches the entry %3")
                                  .arg(nameOf(ink.owner), ink.what, nameOf(entry));
            }
        }
    }

    // Takes each pair of inks once. Inks of one widget, or of a widget and one that lies inside
    // it, may meet; so may two pictures, but a picture and a text may not.
    void findOverlaps()
    {
        for (int i = 0; i < m_inks.size(); ++i) {
            for (int j = i + 1; j < m_inks.size(); ++j) {
                const Ink &a = m_inks[i];
                const Ink &b = m_inks[j];
                if (a.owner == b.owner || a.owner->isAncestorOf(b.owner) || b.owner->isAncestorOf(a.owner))
                    continue;
                if (a.what == QLatin1String("picture") && b.what == QLatin1String("picture"))
                    continue;
                const QRect both = a.rect & b.rect;
                // Both directions must pass the slack: a shared strip 1 px wide is let off however
                // tall it is, a patch of 2x2 is reported.
                if (both.width() > Slack && both.height() > Slack)
                    faults << QStringLiteral("%1 \"%2\" overlaps %3 \"%4\"")
                                  .arg(nameOf(a.owner), a.what, nameOf(b.owner), b.what);
            }
        }
    }

    QWidget *m_window;
    const int m_sideMargin;
    QVector<Ink> m_inks;
};
} // namespace

QStringList textFaults(QWidget *window, int sideMargin)
{
    Reader reader(window, sideMargin);
    reader.read();
    return reader.faults;
}

// Returns an empty string when the icon stands right. The title is taken to be one line starting
// at the left of its room. With a title at x 20 whose text is 60 wide, the text ends at 80: an
// icon at 86 has a gap of 6 and passes, one at 95 has 15 and does not. The gap may be 2 to 12 px,
// and the centres 2 px apart.
QString iconAfterTitleFault(const QWidget *icon, const QWidget *title)
{
    QString text;
    int textLeft = 0;
    if (auto *label = qobject_cast<const QLabel *>(title)) {
        text = label->text();
        // The text starts inside the frame and the margin, not at the widget's edge.
        textLeft = label->contentsRect().left() + label->margin();
    } else if (auto *box = qobject_cast<const QCheckBox *>(title)) {
        text = box->text();
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = text;
        // The text starts after the check mark, at a place the style decides.
        textLeft = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).left();
    }
    const int textEnd = title->x() + textLeft + QFontMetrics(title->font()).horizontalAdvance(text);
    const int gap = icon->x() - textEnd;
    const int offCentre = (icon->y() + icon->height() / 2) - (title->y() + title->height() / 2);
    // x() and y() count from the parent, so the distances above mean something just when both have
    // the same one.
    if (icon->parentWidget() != title->parentWidget())
        return QStringLiteral("icon and title have different parents");
    if (gap < 2 || gap > 12 || qAbs(offCentre) > 2)
        return QStringLiteral("icon %1 px after \"%2\" and %3 px off its line")
            .arg(gap)
            .arg(text)
            .arg(offCentre);
    return QString();
}

namespace
{
// The Chinese characters of a text, markup and Latin left out.
QString hanOf(const QString &text)
{
    // Goes by whole code points, as a rarer Han character takes two QChars and neither half has a
    // script of its own.
    QString han;
    for (const uint c : text.toUcs4())
        if (QChar::script(c) == QChar::Script_Han)
            han += QString::fromUcs4(&c, 1);
    return han;
}

// The families whose glyphs draw the text in the font, as the widget's painter lays it
// out: a family with no glyph for a character leaves it to a fallback font.
QStringList drawingFamilies(const QString &text, const QFont &font, QPaintDevice *device)
{
    // The layout splits the text into glyph runs by the font that draws them, so a fallback font
    // shows up as a further run. The families come out in the order they first appear, each once.
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns())
        if (!families.contains(run.rawFont().familyName()))
            families << run.rawFont().familyName();
    return families;
}
} // namespace

// Makes two checks per widget, and one widget can fail both: the family its font resolves to must
// be in `families`, and Chinese characters in that font must be drawn by `chineseFamily` alone.
QStringList foreignFontFaults(QWidget *window, const QStringList &families, const QString &chineseFamily)
{
    QStringList faults;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(window) || w->rect().isEmpty() || w->isWindow() != (w == window))
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            text = combo->currentText();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            text = edit->displayText();
        if (text.trimmed().isEmpty())
            continue;
        // QFontInfo tells the font the system matched, while font().family() is the one asked for;
        // the message gives both.
        const QString family = QFontInfo(w->font()).family();
        if (!families.contains(family))
            faults << QStringLiteral("%1 \"%2\": drawn with %3, asked for %4")
                          .arg(nameOf(w), text, family, w->font().family());
        // The font's own family passes for a font whose substitute (Arial's) has no
        // Chinese: its Chinese characters are drawn by whatever font falls back for them.
        // A text with none is looked at with a sample, as a language or a device's name
        // can bring Chinese to any text.
        QString han = hanOf(text);
        if (han.isEmpty())
            han = QStringLiteral("中文");
        // Two families here mean that some characters came from another font, which is a fault
        // even if one of the two is the right one.
        const QStringList drawing = drawingFamilies(han, w->font(), w);
        // The raw font names its family as the font file's lookup spells it, in any case.
        if (drawing.size() != 1 || drawing.first().compare(chineseFamily, Qt::CaseInsensitive) != 0)
            faults << QStringLiteral("%1 \"%2\": Chinese drawn with %3 in %4, not %5")
                          .arg(nameOf(w), text, drawing.join(QStringLiteral(", ")), w->font().family(),
                              chineseFamily);
    }
    return faults;
}

QStringList styleFrameFaults(QWidget *window)
{
    QStringList faults;
    QList<QFrame *> frames = window->findChildren<QFrame *>();
    // findChildren() does not return the window itself, which may be a frame too.
    if (auto *self = qobject_cast<QFrame *>(window))
        frames.prepend(self);
    for (QFrame *frame : frames) {
        // Compares the exact class, as labels and scroll areas are QFrames as well and are not
        // meant here. A subclass without Q_OBJECT has QFrame's meta-object and is checked like a
        // plain frame.
        if (frame->metaObject() != &QFrame::staticMetaObject || !frame->isVisibleTo(window)
            || frame->rect().isEmpty())
            continue;
        // The line shapes are rules drawn on purpose, and a frame of width 0 draws nothing.
        const QFrame::Shape shape = frame->frameShape();
        if (shape == QFrame::NoFrame || shape == QFrame::HLine || shape == QFrame::VLine
            || frame->frameWidth() == 0)
            continue;
        // A child over the whole frame hides its outline.
        bool covered = false;
        // A child's geometry is in the frame's coordinates, so it can be held against the frame's
        // own rectangle. One child must cover all of it; several that do so together do not count.
        for (QWidget *child : frame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            covered = covered || (child->isVisibleTo(window) && child->geometry().contains(frame->rect()));
        if (covered)
            continue;
        const QRect r(frame->mapTo(window, QPoint(0, 0)), frame->size());
        faults << QStringLiteral("%1 at (%2,%3) %4: draws the style's frame")
                      .arg(nameOf(frame))
                      .arg(r.x())
                      .arg(r.y())
                      .arg(sizeText(r));
    }
    return faults;
}

// Holds each horizontal rule against the labels, buttons and combo boxes that share its parent.
// Widgets in other containers are not looked at, even when they lie close on screen.
QStringList ruleFaults(QWidget *window)
{
    // A section's rule stands this far from what is above and below it.
    constexpr int Clearance = 12;
    QStringList faults;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QFrame *rule : window->findChildren<QFrame *>()) {
        if (rule->frameShape() != QFrame::HLine || !rule->isVisibleTo(window)
            || seenOf(rule, window).isEmpty())
            continue;
        const QRect line(rule->mapTo(window, QPoint(0, 0)), rule->size());
        // Grown up and down but not sideways, so a widget past the rule's end is no fault. For a
        // rule 1 px high at y 100 this covers 88 to 112: a label whose last pixel row is 87 is
        // clear, at 88 it crowds the rule.
        const QRect near = line.adjusted(0, -Clearance, 0, Clearance);
        for (QWidget *w : widgets) {
            if (w == rule || !w->isVisibleTo(window) || w->isWindow() || w->isAncestorOf(rule)
                || w->parentWidget() != rule->parentWidget() || seenOf(w, window).isEmpty())
                continue;
            if (!(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)
                    || qobject_cast<QComboBox *>(w)))
                continue;
            // A label with no text, such as one that holds a picture, may stand near.
            if (qobject_cast<QLabel *>(w) && qobject_cast<QLabel *>(w)->text().isEmpty())
                continue;
            const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
            if (r.intersects(near))
                faults << QStringLiteral("%1 at y %2 crowds %3 at y %4..%5 (less than %6 px)")
                              .arg(nameOf(rule))
                              .arg(line.y())
                              .arg(nameOf(w))
                              .arg(r.top())
                              .arg(r.bottom())
                              .arg(Clearance);
        }
    }
    return faults;
}

// Looks at the four corner pixels of a picture of the window and returns the first light one. A
// window with the system's frame is passed over.
QString lightCornerFault(QWidget *window)
{
    if (!(window->windowFlags() & Qt::FramelessWindowHint))
        return QString();
    const QImage shot = window->grab().toImage();
    // Taken from the picture's size and not the window's, as a picture of a scaled screen has more
    // pixels than the window has units.
    const QPoint corners[] = { { 0, 0 }, { shot.width() - 1, 0 }, { 0, shot.height() - 1 },
        { shot.width() - 1, shot.height() - 1 } };
    for (const QPoint &corner : corners) {
        const QRgb pixel = shot.pixel(corner);
        // A fully transparent pixel shows nothing, whatever its colour. Of the rest, a grey above
        // 100 of 255 counts as light.
        if (qAlpha(pixel) > 0 && qGray(pixel) > 100)
            return QStringLiteral("a light mark at the corner %1,%2 (grey %3)")
                .arg(corner.x())
                .arg(corner.y())
                .arg(qGray(pixel));
    }
    return QString();
}

QStringList edgeFaults(QWidget *dialog, int margin)
{
    QStringList faults;
    // For a dialog of 400x300 and a margin of 10, a control must lie from 10 to 389 across and
    // from 10 to 289 down.
    const QRect inside = dialog->rect().adjusted(margin, margin, -margin, -margin);
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(dialog) || w->isWindow() || w->rect().isEmpty())
            continue;
        const auto *label = qobject_cast<QLabel *>(w);
        // Containers and labels without text may reach the edge. A spin box counts as a whole, so
        // the line edit inside it is not reported as well.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractSpinBox *>(w)
            || (qobject_cast<QLineEdit *>(w) && !w->parentWidget()->inherits("QAbstractSpinBox"))
            || (label && !label->text().isEmpty());
        if (!control)
            continue;
        const QRect r(w->mapTo(dialog, QPoint(0, 0)), w->size());
        if (!inside.contains(r))
            faults << QStringLiteral("%1 at (%2,%3) %4 is within %5 px of the dialog's edge")
                          .arg(nameOf(w))
                          .arg(r.x())
                          .arg(r.y())
                          .arg(sizeText(r))
                          .arg(margin);
    }
    return faults;
}

namespace
{
// The relative luminance that WCAG defines, from 0 for black to 1 for white. The channels are made
// linear before they are weighted, as the stored values are not proportional to light.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
} // namespace

// Reads the colours off a picture of each progress bar, so it judges what the style sheet really
// draws. The most frequent colour in the middle is taken as the bar, and the one that differs most
// from it as the text.
QStringList contrastFaults(QWidget *window)
{
    QStringList faults;
    for (QProgressBar *bar : window->findChildren<QProgressBar *>()) {
        if (!bar->isVisibleTo(window) || !bar->isTextVisible() || bar->text().isEmpty())
            continue;
        const QImage shot = bar->grab().toImage();
        // The middle third across and the middle half down, which leaves out the bar's border and
        // rounded ends.
        const QRect middle(shot.width() / 3, shot.height() / 4, shot.width() / 3, shot.height() / 2);
        // The alpha is set to full for each key, so that pixels of one colour are counted
        // together.
        QHash<QRgb, int> counts;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                ++counts[shot.pixel(x, y) | 0xff000000];
        QRgb ground = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                ground = it.key();
            }
        // Smoothed glyph edges lie between the two colours and give less, so the highest contrast
        // comes from the glyphs' full colour. An area of one colour stays at 1 and is a fault.
        double best = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = qMax(best, contrast(ground, it.key()));
        // 4.5 to 1 is the least WCAG's level AA asks for normal text. White on a grey of 119 gives
        // about 4.48 and is reported.
        if (best < 4.5)
            faults << QStringLiteral("%1 \"%2\": its text stands out from the bar by %3 to 1 only")
                          .arg(nameOf(bar), bar->text())
                          .arg(best, 0, 'f', 1);
    }
    return faults;
}

QStringList orphanIconFaults(QWidget *window)
{
    QStringList faults;
    for (QLabel *icon : window->findChildren<QLabel *>()) {
        // The information icons: the skin's tips picture with a tool tip.
        if (!icon->text().isEmpty() || icon->toolTip().isEmpty()
            || !icon->styleSheet().contains(QLatin1String("Tips.png")) || !icon->isVisibleTo(window)
            || seenOf(icon, window).isEmpty() || !icon->pixmap(Qt::ReturnByValue).isNull())
            continue;
        // One fitting title among the icon's siblings is enough, so iconAfterTitleFault() is tried
        // on each label and check box with a text, and its empty answer counts as a match.
        bool titled = false;
        for (QWidget *title :
            icon->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (title == icon || !title->isVisibleTo(window))
                continue;
            const auto *label = qobject_cast<QLabel *>(title);
            const auto *box = qobject_cast<QCheckBox *>(title);
            if ((label && !label->text().isEmpty()) || (box && !box->text().isEmpty()))
                titled = titled || iconAfterTitleFault(icon, title).isEmpty();
        }
        if (!titled) {
            const QRect r(icon->mapTo(window, QPoint(0, 0)), icon->size());
            faults << QStringLiteral("%1 at (%2,%3): an information icon with no title before it")
                          .arg(nameOf(icon))
                          .arg(r.x())
                          .arg(r.y());
        }
    }
    return faults;
}

// Opens the list of each combo box for real and looks where it lands, so the window must be on
// screen: isVisible() is asked here, not isVisibleTo(). A disabled or empty box is passed over.
QStringList popupFaults(QWidget *window)
{
    QStringList faults;
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (!combo->isVisible() || !combo->isEnabled() || combo->count() == 0
            || seenOf(combo, window).isEmpty())
            continue;
        combo->showPopup();
        // Lets the list take its final place before it is measured.
        QCoreApplication::processEvents();
        // The view lies inside a popup window of its own, and that window's geometry is in screen
        // coordinates like `boxTop`.
        const QWidget *popup = combo->view()->window();
        const int boxTop = combo->mapToGlobal(QPoint(0, 0)).y();
        // A list with no room below the box on the screen opens above it, as it must.
        const bool roomBelow
            = boxTop + combo->height() + popup->height() <= combo->screen()->availableGeometry().bottom();
        if (popup->isVisible() && popup->geometry().top() < boxTop && roomBelow)
            faults << QStringLiteral("%1: its list opens %2 px above the box, over what stands there")
                          .arg(nameOf(combo))
                          .arg(boxTop - popup->geometry().top());
        // Closed before the next box is tried, so that one list is open at a time.
        combo->hidePopup();
        QCoreApplication::processEvents();
    }
    return faults;
}

// For check boxes without a text of their own, whose words stand in a widget beside them: finds
// that widget, then compares the middle of its first line with the middle of the box.
QStringList besideFaults(QWidget *window)
{
    QStringList faults;
    for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
        if (!box->text().isEmpty() || !box->isVisibleTo(window) || seenOf(box, window).isEmpty())
            continue;
        const QRect b = box->geometry();
        // What stands just right of the box, nearest its line.
        QWidget *beside = nullptr;
        for (QWidget *w :
            box->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A candidate starts between the box's left edge and 40 px past its right one, and
            // shares at least one pixel row with it.
            const QRect l = w->geometry();
            if (w == box || !w->isVisibleTo(window) || l.left() < b.left() || l.left() > b.right() + 40
                || l.top() > b.bottom() || l.bottom() < b.top())
                continue;
            // The one whose centre is nearest in height wins; of two equally near, the first found
            // stays.
            if (!beside
                || qAbs(l.center().y() - b.center().y())
                    < qAbs(beside->geometry().center().y() - b.center().y()))
                beside = w;
        }
        if (beside) {
            const QRect l = beside->geometry();
            // Where its first line of text stands.
            int textMiddle = 0;
            QString text;
            if (auto *label = qobject_cast<QLabel *>(beside)) {
                const QFontMetrics fm(label->font());
                // The size of one line, which alignedRect() then places in the label as its
                // alignment says.
                const QSize size(fm.horizontalAdvance(label->text()), fm.height());
                textMiddle = l.top()
                    + QStyle::alignedRect(
                        label->layoutDirection(), label->alignment(), size, label->contentsRect())
                          .center()
                          .y();
                text = label->text();
            } else if (auto *edit = qobject_cast<QTextEdit *>(beside)) {
                QTextCursor start(edit->document());
                // cursorRect() counts from the viewport, so the viewport's place in the edit and
                // the edit's place in the parent are added to reach the coordinates of the box.
                textMiddle = l.top() + edit->viewport()->y() + edit->cursorRect(start).center().y();
                text = edit->toPlainText();
            }
            // Also ends the check for a neighbour that is neither a label nor a text edit, as
            // `text` stays empty for it.
            if (text.trimmed().isEmpty())
                continue;
            if (qAbs(textMiddle - b.center().y()) > 2)
                faults << QStringLiteral("%1 \"%2\" stands %3 px off the line of its check box %4")
                              .arg(nameOf(beside), text.left(30))
                              .arg(textMiddle - b.center().y())
                              .arg(nameOf(box));
        }
    }
    return faults;
}

namespace
{
// A message naming a folder split as it shows: the folder as shown, and its start and end
// around "…" when shortened; a fault when the words or the folder are not there.
struct ShownFolder {
    QString fault;
    QString middle;
    // Both stay empty when the folder is shown whole.
    QString start;
    QString end;
};

// The zero width space: it shows nothing, but a line may break at it.
const QChar Break(0x200B);

// The folder as a label holds it: a zero width space after each separator.
QString withBreaks(const QString &folder)
{
    // Lets a long path without blanks wrap after a separator.
    return QString(folder).replace(QLatin1Char('/'), QStringLiteral("/") + Break);
}

// `text` is the message with "%1" where the folder goes. With "Saved in %1." and "Saved in
// /home/…/logs." shown, the middle is "/home/…/logs", the start "/home/" and the end "/logs".
// `shown` must hold no zero width spaces, as its parts are compared with the plain folder.
ShownFolder shownFolder(const QString &shown, const QString &text, const QString &folder)
{
    ShownFolder parts;
    const int at = text.indexOf(QLatin1String("%1"));
    const QString before = text.left(at);
    const QString after = text.mid(at + 2);
    // The length check keeps the words before and after from sharing characters, as they could in
    // a message shorter than both together.
    if (at < 0 || !shown.startsWith(before) || !shown.endsWith(after)
        || shown.size() < before.size() + after.size()) {
        parts.fault = QStringLiteral("the message's words are not all there: \"%1\"").arg(shown);
        return parts;
    }
    parts.middle = shown.mid(before.size(), shown.size() - before.size() - after.size());
    if (parts.middle == folder)
        return parts;
    const int cut = parts.middle.indexOf(QChar(0x2026));
    parts.start = parts.middle.left(cut);
    parts.end = parts.middle.mid(cut + 1);
    // The start and the end must leave out something of the folder, or the "…" would stand for
    // nothing. An empty start is allowed, an empty end is not.
    if (cut < 0 || !folder.startsWith(parts.start) || !folder.endsWith(parts.end)
        || parts.start.size() + parts.end.size() >= folder.size())
        parts.fault = QStringLiteral("\"%1\" is not the folder %2, whole or shortened in its middle")
                          .arg(parts.middle, folder);
    else if (parts.end.isEmpty())
        parts.fault
            = QStringLiteral("\"%1\" shows nothing of the end of the folder %2").arg(parts.middle, folder);
    return parts;
}
} // namespace

QString asRead(const QString &shown)
{
    return QString(shown).remove(Break);
}

// Judges the words alone, with no label to measure; folderTextFault() checks the fit as well.
QString folderNamedFault(const QString &shown, const QString &text, const QString &folder)
{
    return shownFolder(shown, text, folder).fault;
}

// Checks in turn that the words are there, that the message fits its label, that the last folder
// name is whole if there is room for it, and that no further character would fit. The first fault
// found is returned.
QString folderTextFault(const QLabel *label, const QString &text, const QString &folder)
{
    const ShownFolder parts = shownFolder(asRead(label->text()), text, folder);
    if (!parts.fault.isEmpty())
        return parts.fault;
    const QString &middle = parts.middle;
    const QString &start = parts.start;
    const QString &end = parts.end;
    const QChar ellipsis(0x2026);

    // What the label takes, laid out as it draws its text: in its font, in its room,
    // wrapped where it wraps.
    const QRect room = drawnTextRoom(label);
    const int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()))
        | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    // Measured with the breaks put back in, as the label holds them and wraps at them; without
    // them a long path would measure too wide.
    auto fits = [&](const QString &shownFolder) {
        const QRect box = label->fontMetrics().boundingRect(room, flags, text.arg(withBreaks(shownFolder)));
        return box.width() <= room.width() && box.height() <= room.height();
    };
    // Where not even "…" fits, the message cannot fit whatever is shown of the folder.
    if (!fits(middle) && fits(QString(ellipsis)))
        return QStringLiteral("the message with \"%1\" does not fit its label's %2x%3")
            .arg(middle)
            .arg(room.width())
            .arg(room.height());
    // A folder shown whole that fits can show no more.
    if (middle == folder)
        return QString();
    // For "/home/user/logs", 6 characters at the start and 5 at the end give "/home/…/logs". When
    // the two reach the folder's length, nothing is left to leave out and the folder itself comes
    // back.
    auto shortened = [&](int starts, int ends) {
        return starts + ends >= folder.size() ? folder : folder.left(starts) + ellipsis + folder.right(ends);
    };
    // First the index just past the last name, with any closing separators skipped, so that they
    // are not taken for the start of an empty name.
    int lastName = folder.size();
    while (lastName > 0 && folder.at(lastName - 1) == QLatin1Char('/'))
        --lastName;
    // Now the length of the last name with its separators. "/home/user/logs/" has 16 characters
    // and the separator before "logs" is at 10, which gives 6 for "/logs/". A folder without a
    // separator counts as one name.
    lastName = folder.size() - qMax(0, folder.lastIndexOf(QLatin1Char('/'), lastName - 1));
    // Tried with nothing of the start: the last name goes before any of the folder's beginning.
    if (end.size() < lastName && fits(shortened(0, lastName)))
        return QStringLiteral("\"%1\" cuts the last folder name, though \"%2\" fits")
            .arg(middle, shortened(0, lastName));
    // One character more at either end, a surrogate pair whole.
    const int startStep = folder.at(start.size()).isHighSurrogate() ? 2 : 1;
    // Both positions lie inside the folder, as shownFolder() lets through only a start and an end
    // that are shorter together than the folder.
    const int endStep = folder.at(folder.size() - end.size() - 1).isLowSurrogate() ? 2 : 1;
    // Each end is made longer on its own. When neither fits, the shortening is as small as the
    // label allows.
    for (const QString &longer :
        { shortened(start.size() + startStep, end.size()), shortened(start.size(), end.size() + endStep) })
        if (fits(longer))
            return QStringLiteral("\"%1\" is shortened more than the label needs: \"%2\" fits too")
                .arg(middle, longer);
    return QString();
}
