#pragma once

#include <QLineEdit>

/// A one-line text field for a rule field: "|", CR and LF never get in (refused when typed,
/// dropped when pasted or put in by the program), and typing cannot bring the text beyond a
/// limit in UTF-16 code units, while text the program puts in is never cut.
class RuleTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit RuleTextField(QWidget* parent = nullptr);

    /// The most UTF-16 code units typing can bring the text to; negative for no limit.
    void setTypingLimit(qsizetype limit) { m_typingLimit = limit; }
    qsizetype typingLimit() const { return m_typingLimit; }
    /// The length of the text before the edit being validated.
    qsizetype acceptedLength() const { return m_acceptedLength; }
    /// Shows at the field that a typed or pasted "|", CR or LF was refused.
    void showRefusal();
    /// What the refusal says.
    static QString refusalText();

signals:
    void focusGained();
    void focusLost();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    qsizetype m_typingLimit = -1;
    qsizetype m_acceptedLength = 0;
};
