/*
 * Runs the dialog that asks for a macro name and leaves the answer in enteredName. Typing passes
 * three gates: the event filter drops refused characters before the entry sees them, the key
 * handlers disable the entry while Shift is down, and the textEdited slot strips spaces and cuts
 * the length. OK stores the text, while Cancel and the close button clear it, so the caller needs
 * to look only at enteredName.
 */
#include "widgets/macro/QuestionDialog.h"
#include "ui_QuestionDialog.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFolder.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace
{
// Compared with the whole string an input method commits, while the list below is compared with
// the text of a single key press.
const QStringList refusedCommits = { QStringLiteral("【"), QStringLiteral("】"), QStringLiteral("-"),
    QStringLiteral("="), QStringLiteral("、"), QStringLiteral("；"), QStringLiteral("’"),
    QStringLiteral("，"), QStringLiteral("。"), QStringLiteral("/"), QStringLiteral("*"), QStringLiteral("·"),
    QStringLiteral("‘") };
const QStringList refusedKeys = { QStringLiteral("-"), QStringLiteral("="), QStringLiteral("["),
    QStringLiteral("]"), QStringLiteral(";"), QStringLiteral("'"), QStringLiteral(","), QStringLiteral("."),
    QStringLiteral("/"), QStringLiteral("`"), QStringLiteral("【"), QStringLiteral("\\"),
    QStringLiteral("；"), QStringLiteral("’"), QStringLiteral("，"), QStringLiteral("。"),
    QStringLiteral("*"), QStringLiteral("+") };
} // namespace

QuestionDialog::QuestionDialog(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::QuestionDialog)
{
    ui->setupUi(this);
    applySkin(ui->Question, ui->label, ui->CloseButton, { ui->NewHong, ui->NewHong_2 });
    setFixedSize(size());
    // Cancel needs this explicit connection because its slot does not follow the
    // on_<object>_<signal> pattern by which setupUi connects the other two buttons.
    connect(ui->NewHong_2, SIGNAL(clicked()), this, SLOT(WindowClosedLan()));
    ui->lineEdit->setStyleSheet(QStringLiteral("QLineEdit{color: %1;}")
                                    .arg(ConfigTable::colorRgb(ConfigTable::SkinColor::LineEdit)));
    ui->lineEdit->setFocus(Qt::ActiveWindowFocusReason);
    // The entry has the focus and gets the keys first, so they must be filtered on it rather than
    // on the dialog.
    ui->lineEdit->installEventFilter(this);
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // Loads the texts now, so that SetQuestionText() has them before any language signal arrives.
    SlotAllLanguage(languageIndex);
    // The entry keeps its size; everything else follows the screen.
    const QFont entryFont = ui->lineEdit->font();
    scaleFontsToScreen();
    ui->lineEdit->setFont(entryFont);
}

QuestionDialog::~QuestionDialog()
{
    delete ui;
}

// Copies a text that SlotAllLanguage() loaded. A later language change reloads the stored texts
// but leaves the label as it is until this is called again.
void QuestionDialog::SetQuestionText(int flag)
{
    ui->label->setText(flag ? inputMacroNameText : selectMacroFirstText);
}

bool QuestionDialog::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == ui->lineEdit) {
        // Returning true ends the event here, so the character never reaches the entry.
        if (event->type() == QEvent::InputMethod
            && refusedCommits.contains(static_cast<QInputMethodEvent *>(event)->commitString()))
            return true;
        if (event->type() == QEvent::KeyPress
            && refusedKeys.contains(static_cast<QKeyEvent *>(event)->text()))
            return true;
    }
    return NoticeDialog::eventFilter(obj, event);
}

void QuestionDialog::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Shift) {
        // A disabled entry takes no typing and loses the focus, which is why the release has to
        // give the focus back as well as enable it.
        ui->lineEdit->setEnabled(false);
        return;
    }
    // Plain widget handling: Escape and Return neither close nor answer.
    QWidget::keyPressEvent(e);
}

void QuestionDialog::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Shift) {
        ui->lineEdit->setEnabled(true);
        ui->lineEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    e->ignore();
}

void QuestionDialog::WindowClosedLan()
{
    enteredName.clear();
    close();
}

void QuestionDialog::on_CloseButton_clicked()
{
    enteredName.clear();
    close();
}

void QuestionDialog::on_NewHong_clicked()
{
    // An empty entry gives an empty name, which the caller sees just as it sees Cancel.
    enteredName = ui->lineEdit->text();
    close();
}

void QuestionDialog::SlotAllLanguage(int index)
{
    selectMacroFirstText
        = languageText(LanguageTables::macro, QStringLiteral("DialogSelectMacroFirst"), index);
    inputMacroNameText = languageText(LanguageTables::macro, QStringLiteral("DialogInputMacroName"), index);
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
    ui->NewHong_2->setText(languageText(LanguageTables::common, QStringLiteral("Cancel"), index));
}

void QuestionDialog::on_lineEdit_textEdited(QString arg1)
{
    // Spaces go only when the text ends in one: pasted "my macro" stays whole, while "my macro "
    // becomes "mymacro". setText() below does not emit textEdited, so this slot does not call
    // itself.
    QString name = arg1;
    // A space typed at the end joins the words: every space goes.
    if (name.endsWith(QLatin1Char(' ')))
        name.remove(QLatin1Char(' '));
    // Cut on whole characters, so a name never ends in half a character.
    ui->lineEdit->setText(MacroFolder::cutToUtf8Bytes(name, MacroFolder::MaxNameBytes));
    // The cursor ends up behind the text even after an edit in the middle.
    ui->lineEdit->end(false);
}
