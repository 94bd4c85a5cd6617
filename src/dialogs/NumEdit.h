#pragma once
// TNumEdit: an edit for numbers. Focused, it holds the value in fixed notation with the decimal
// comma; unfocused, it paints the value with group separators. Typing is filtered as the module's
// numeric fields have always behaved: digits, "-" toggling the sign, one decimal separator (comma
// or full stop) and at most Decimals decimals. UI thread only.
#include <QLineEdit>
#include <functional>

namespace kapro {

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* owner = nullptr);

    Qt::Alignment Alignment() const { return FAlignment; }
    void setAlignment(Qt::Alignment a); // left, right (default) or centre
    int Decimals() const { return FDecimals; }
    void setDecimals(int decimals);
    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool show);
    double Value() const;
    void setValue(double value);
    double MinValue() const { return FMinValue; }
    void setMinValue(double v) { FMinValue = v; }
    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double v) { FMaxValue = v; }

    // Fired when the focus tries to leave with a value outside [MinValue, MaxValue]; unassigned,
    // the edit beeps. Either way the focus stays.
    std::function<void(TNumEdit*)> OnOutOfRange;

    // The system beep; tests replace it to count refusals.
    static inline std::function<void()> Beep;

signals:
    void entered(); // the edit received the focus
    void exited();  // the focus left with the value in range

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString fixedText(double value) const;
    void rewriteText(double value);
    bool inRange() const;
    // Applies the typing rules to one character; false when the character was handled (inserted
    // in its own way or refused) and must not reach the ordinary edit.
    bool acceptChar(QChar c);
    void refuse();

    Qt::Alignment FAlignment = Qt::AlignRight;
    int FDecimals = 2;
    bool FShowSeparator = true;
    double FMinValue = 0;
    double FMaxValue = 0;
    bool m_selectOnClick = false;
};

} // namespace kapro
