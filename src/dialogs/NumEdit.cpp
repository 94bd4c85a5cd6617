/*
 * Keeps a number as the plain text of a line edit and converts it on demand: Value() parses the
 * text and rewriteText() formats it back, so no separate numeric field can drift from what is
 * typed. Key presses pass through acceptChar, which either lets the ordinary edit insert the
 * character or changes the text itself. Gaining the focus normalises and selects the text; losing
 * it checks the range and, on failure, queues the focus back. Without the focus, paintEvent draws
 * a formatted copy and leaves the text alone.
 */
#include "dialogs/NumEdit.h"

#include "dialogs/ErrorHandling.h"
#include "platform/Format.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace kapro {

namespace {
bool isClipboardKey(const QKeyEvent* e) {
    return e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
}
} // namespace

TNumEdit::TNumEdit(QWidget* owner) : QLineEdit(owner) {
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
    rewriteText(0);
}

void TNumEdit::setAlignment(Qt::Alignment a) {
    FAlignment = a & Qt::AlignHorizontal_Mask;
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
    update();
}

// The value is taken from the old text and rounded to the new number of decimals, so digits
// dropped here are gone: "1,27" becomes "1,3" with one decimal, and going back to two gives
// "1,30".
void TNumEdit::setDecimals(int decimals) {
    const double v = Value();
    FDecimals = std::max(0, decimals);
    rewriteText(v);
}

void TNumEdit::setShowSeparator(bool show) {
    FShowSeparator = show;
    update();
}

void TNumEdit::setValue(double value) {
    rewriteText(value);
}

double TNumEdit::Value() const {
    const QString t = text();
    if (t == objectName())
        return 0;
    QString kept;
    bool separatorSeen = false;
    // Only digits and the first decimal separator count, so pasted group separators do no harm:
    // "-1.234,50" is collected as "1234.50", and the leading sign then makes it -1234.5.
    for (QChar c : t) {
        if (c.isDigit()) {
            kept += c;
        } else if (c == kDecimalSeparator && !separatorSeen) {
            kept += u'.';
            separatorSeen = true;
        }
    }
    if (kept.isEmpty() || kept == QStringLiteral("."))
        kept = QStringLiteral("0");
    const double v = kept.toDouble();
    return t.startsWith(u'-') ? -v : v;
}

QString TNumEdit::fixedText(double value) const {
    QString s = QString::number(value, 'f', FDecimals);
    s.replace(u'.', kDecimalSeparator);
    return s;
}

void TNumEdit::rewriteText(double value) {
    setText(fixedText(value));
    if (hasFocus())
        selectAll();
    update();
}

bool TNumEdit::inRange() const {
    // Both limits at 0 mean no limit, so a range of exactly 0 to 0 cannot be expressed.
    if (FMinValue == 0 && FMaxValue == 0)
        return true;
    const double v = Value();
    return FMinValue <= v && v <= FMaxValue;
}

void TNumEdit::refuse() {
    if (Beep)
        Beep();
    else
        QApplication::beep();
}

bool TNumEdit::event(QEvent* e) {
    // The form's shortcuts (Ctrl+Z, Ctrl+G...) win over the edit's own; only the clipboard keys
    // stay with the edit.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (isClipboardKey(key)) {
            e->accept();
            return true;
        }
        // Skipping QLineEdit here leaves the event unaccepted, which lets Qt try the combination
        // as a shortcut first.
        if (key->modifiers() & Qt::ControlModifier)
            return QWidget::event(e);
    }
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
    guarded([&] {
        // Clipboard keys are handled before the character filter, so pasted text is not checked by
        // acceptChar.
        if (isClipboardKey(e) || e->key() == Qt::Key_Backspace) {
            if (e->key() != Qt::Key_Backspace || acceptChar(u'\b'))
                QLineEdit::keyPressEvent(e);
            return;
        }
        const QString t = e->text();
        const bool isKeyOnly = t.isEmpty() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
                               e->key() == Qt::Key_Escape || e->key() == Qt::Key_Tab ||
                               e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Delete;
        if (isKeyOnly) { // navigation and editing keys are not typed characters
            QLineEdit::keyPressEvent(e);
            return;
        }
        if (t.size() == 1 && acceptChar(t[0]))
            QLineEdit::keyPressEvent(e);
        else if (t.size() != 1)
            refuse();
    });
}

// True means the caller passes the original key event on. Paths that edit the text themselves
// return false, or the character would go in twice.
bool TNumEdit::acceptChar(QChar c) {
    if (c == u',' || c == u'.')
        c = kDecimalSeparator;
    const bool isSeparator = c == kDecimalSeparator;
    if (!(c.isDigit() && c.unicode() < 128) && c != u'-' && !isSeparator && c != u'\b') {
        refuse();
        return false;
    }
    if (isSeparator && FDecimals == 0) {
        refuse();
        return false;
    }
    QString t = text();
    const bool wholeSelected = !t.isEmpty() && selectedText() == t;
    if (c != u'-' && cursorPosition() == 0 && !hasSelectedText() && t.startsWith(u'-')) {
        refuse(); // nothing goes in front of the sign
        return false;
    }
    if (c == u'-') {
        // With everything selected, the sign replaces the text as an ordinary character instead of
        // toggling.
        if (wholeSelected)
            return true;
        const int caret = cursorPosition();
        // The caret moves with the text: "5" with the caret at 1 becomes "-5" with the caret at 2,
        // and a second "-" undoes both.
        if (t.startsWith(u'-')) {
            setText(t.mid(1));
            setCursorPosition(std::max(0, caret - 1));
        } else {
            setText(u'-' + t);
            setCursorPosition(caret + 1);
        }
        return false;
    }
    const int separatorAt = t.indexOf(kDecimalSeparator);
    if (isSeparator) {
        // A second separator is never inserted; the caret just jumps behind the existing one.
        if (separatorAt >= 0 && !wholeSelected) {
            setCursorPosition(separatorAt + 1);
            return false;
        }
        if (hasSelectedText())
            del();
        t = text();
        const int caret = cursorPosition();
        // Inserted by hand because the key may have been a full stop. What follows the caret is
        // cut to the allowed decimals: "1234" with the caret at 1 and two decimals becomes "1,23".
        setText(t.left(caret) + kDecimalSeparator + t.mid(caret, FDecimals));
        setCursorPosition(caret + 1);
        return false;
    }
    // Decimals full behind the caret: a digit pushes the last one out; at the end only Backspace.
    const int caret = cursorPosition();
    // Example with two decimals: in "1,23" with the caret at 2, typing 9 first shortens the text
    // to "1,2", then the ordinary edit inserts the digit, giving "1,92". setText moves the caret
    // to the end, so it is put back.
    if (separatorAt >= 0 && caret > separatorAt && !hasSelectedText() &&
        t.size() - separatorAt - 1 >= FDecimals) {
        if (caret < t.size()) {
            if (c != u'\b') {
                setText(t.left(t.size() - 1));
                setCursorPosition(caret);
            }
        } else if (c != u'\b') {
            refuse();
            return false;
        }
    }
    return true;
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    guarded([&] {
        rewriteText(Value());
        selectAll();
        // A click places the caret after the focus arrives and drops the selection, so the release
        // of that first click selects everything again.
        m_selectOnClick = e->reason() == Qt::MouseFocusReason;
        emit entered();
    });
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    if (m_selectOnClick) {
        m_selectOnClick = false;
        selectAll();
    }
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    guarded([&] {
        if (inRange()) {
            update();
            emit exited();
            return;
        }
        if (OnOutOfRange)
            OnOutOfRange(this);
        else
            refuse();
        // Taking the focus back inside its own focus-out confuses the focus chain: do it next.
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
    });
}

void TNumEdit::paintEvent(QPaintEvent* e) {
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    // The text keeps its plain form while the copy drawn here has group separators: "1234,50"
    // appears as "1.234,50", whatever the system locale.
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    const double v = Value();
    const QString shown = FShowSeparator
                              ? QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', FDecimals)
                              : fixedText(v);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(r, static_cast<int>(FAlignment | Qt::AlignVCenter), shown);
}

} // namespace kapro
