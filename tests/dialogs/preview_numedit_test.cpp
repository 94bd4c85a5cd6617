// TNumEdit: value from text, the typing rules and the range check on leaving.
#include "dialogs/NumEdit.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using kapro::TNumEdit;

namespace {
// Counts the beeps of the edits under test instead of sounding them. Tests that reuse one edit
// must reset the counter or allow for earlier beeps.
class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Beep is a static hook shared by the edits, and this lambda holds the fixture's address.
        // TearDown has to clear it, or a later beep would write into a destroyed fixture.
        TNumEdit::Beep = [this] { ++beeps; };
    }
    void TearDown() override { TNumEdit::Beep = nullptr; }
    int beeps = 0;
};

// A negative number can't clash with a real caret position, which starts at 0.
constexpr int kAll = -1; // the whole text selected
} // namespace

TEST_F(NumEditTest, ValueKeepsDigitsAndTheFirstDecimalComma) {
    struct Case {
        const char* text;
        double value;
    };
    // Full stops are dropped as thousands marks, so "1.234,5" gives 1234.5. In "1,2,3" the second
    // comma is dropped and its digit kept, giving 1.23. A minus counts in front of the digits but
    // not behind them, so "7-" is 7.
    const Case cases[] = {{"12,50", 12.5}, {"-3,25", -3.25}, {"1.234,5", 1234.5},
                          {"1,2,3", 1.23}, {"", 0},          {"abc", 0},
                          {"-", 0},        {"7-", 7}};
    TNumEdit edit;
    for (const Case& c : cases) {
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(edit.Value(), c.value) << c.text;
    }
    edit.setObjectName(QStringLiteral("NumEdit1"));
    // Text equal to the object name counts as empty. By the digit rule alone the trailing 1 would
    // be read as the value 1.
    edit.setText(QStringLiteral("NumEdit1")); // the design-time text
    EXPECT_DOUBLE_EQ(edit.Value(), 0);
}

TEST_F(NumEditTest, SettingValueOrDecimalsRewritesFixedNotation) {
    TNumEdit edit;
    edit.setValue(1234.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1234,50"));
    // Changing the decimals rewrites the text at once. 1234.5 lies halfway between two whole
    // numbers and goes up to 1235, where rounding half to even would give 1234.
    edit.setDecimals(0);
    EXPECT_EQ(edit.text(), QStringLiteral("1235"));
    edit.setDecimals(3);
    edit.setValue(-0.5);
    EXPECT_EQ(edit.text(), QStringLiteral("-0,500"));
}

TEST_F(NumEditTest, TypingRules) {
    struct Case {
        const char* rule;
        const char* before;
        int decimals;
        int caret; // kAll: whole text selected
        char key;  // '\b' is Backspace
        const char* after;
        int caretAfter;
        bool beep;
    };
    // The text after the caret is what the separator turns into decimals: "12345" with the caret
    // at 1 becomes "1," plus "2345", cut to two digits as "1,23". With the decimals full, 9 typed
    // at caret 3 of "12,34" makes "12,934", and the last digit falls off to leave "12,93". The
    // sign shifts the caret by one, so it stays beside the same digit.
    const Case cases[] = {
        {"digit replaces a whole selection", "0,00", 2, kAll, '5', "5", 1, false},
        {"letter refused", "12", 2, 2, 'a', "12", 2, true},
        {"space refused", "12", 2, 2, ' ', "12", 2, true},
        {"full stop becomes the decimal comma", "5", 2, 1, '.', "5,", 2, false},
        {"separator with one present moves the caret", "12,34", 2, 1, ',', "12,34", 3, false},
        {"separator cuts the text after the caret to Decimals", "12345", 2, 1, ',', "1,23", 2, false},
        {"separator refused without decimals", "12", 0, 2, ',', "12", 2, true},
        {"separator over a whole selection", "12,34", 2, kAll, ',', ",", 1, false},
        {"decimals full, caret at the end: refused", "12,34", 2, 5, '9', "12,34", 5, true},
        {"decimals full, caret at the end: Backspace works", "12,34", 2, 5, '\b', "12,3", 4, false},
        {"decimals full, caret inside: last digit falls off", "12,34", 2, 3, '9', "12,93", 4, false},
        {"decimals full, Backspace inside deletes one", "12,34", 2, 4, '\b', "12,4", 3, false},
        {"minus adds the sign, caret follows the digits", "12", 2, 1, '-', "-12", 2, false},
        {"minus removes the sign", "-12", 2, 2, '-', "12", 1, false},
        {"minus at the start removes the sign", "-12", 2, 0, '-', "12", 0, false},
        {"minus over a whole selection is typed", "12", 2, kAll, '-', "-", 1, false},
        {"nothing in front of the sign", "-12", 2, 0, '5', "-12", 0, true},
        {"digits before the separator are free", "1,00", 2, 1, '2', "12,00", 2, false},
    };
    for (const Case& c : cases) {
        TNumEdit edit;
        // The decimals go in before the text, because setting them rewrites the text: "5" would
        // turn into "5,00" and the case would start from the wrong state.
        edit.setDecimals(c.decimals);
        edit.setText(QString::fromUtf8(c.before));
        if (c.caret == kAll)
            edit.selectAll();
        else
            edit.setCursorPosition(c.caret);
        // Reset after the setup, so that only the key press below can count.
        beeps = 0;
        if (c.key == '\b')
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else
            QTest::keyClick(&edit, c.key);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.after)) << c.rule;
        EXPECT_EQ(edit.cursorPosition(), c.caretAfter) << c.rule;
        EXPECT_EQ(beeps > 0, c.beep) << c.rule;
    }
}

TEST_F(NumEditTest, ControlLettersOtherThanTheClipboardKeysBeep) {
    TNumEdit edit;
    edit.setText(QStringLiteral("12,00"));
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(beeps, 1);
    // The selection is made by code because Ctrl+A has just been answered with a beep. Cutting
    // then empties the box and leaves the count at 1.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(beeps, 1);
}

TEST_F(NumEditTest, LeavingOutOfRangeKeepsTheFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TNumEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    edit->setMinValue(1);
    edit->setMaxValue(10);
    int outOfRange = 0;
    int exits = 0;
    QObject::connect(edit, &TNumEdit::exited, [&] { ++exits; });
    window.show();
    // Qt gives keyboard focus only to widgets of the active window, so the focus checks below mean
    // nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Step {
        double value;
        bool handler;
        bool stays;
    };
    // With the range 1 to 10, 20 is too high and goes to the handler, 0 is too low and beeps for
    // lack of one, and 10 shows that the upper bound itself is allowed.
    for (const Step s : {Step{20, true, true}, Step{0, false, true}, Step{10, false, false}}) {
        // The explicit std::function gives both branches a common type, since a lambda and nullptr
        // have none. A null handler selects the beep.
        edit->OnOutOfRange =
            s.handler ? std::function<void(TNumEdit*)>([&](TNumEdit*) { ++outOfRange; }) : nullptr;
        edit->setFocus();
        QCoreApplication::processEvents();
        edit->setValue(s.value);
        // Cleared just before the focus moves, so the counts belong to this one attempt to leave.
        beeps = outOfRange = exits = 0;
        other->setFocus();
        // Runs the event loop, so that work queued by the focus change is done before the checks.
        QTest::qWait(20);
        EXPECT_EQ(edit->hasFocus(), s.stays) << s.value;
        EXPECT_EQ(outOfRange, s.stays && s.handler ? 1 : 0) << s.value;
        EXPECT_EQ(beeps, s.stays && !s.handler ? 1 : 0) << s.value;
        EXPECT_EQ(exits, s.stays ? 0 : 1) << s.value;
    }
}

TEST_F(NumEditTest, EnteringRewritesFixedNotationAndSelectsAll) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Created before the edit, this box comes first in the focus chain, so opening the window
    // doesn't already enter the edit.
    auto* other = new QLineEdit(&window);
    auto* edit = new TNumEdit(&window);
    layout->addWidget(other);
    layout->addWidget(edit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setText(QStringLiteral("1.234,5"));
    edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->selectedText(), edit->text());
}
