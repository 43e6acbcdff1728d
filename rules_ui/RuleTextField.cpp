#include "rules_ui/RuleTextField.h"

#include "core/RuleValidation.h"

#include <QFocusEvent>
#include <QToolTip>
#include <QValidator>

namespace {

/// Drops the characters the rules file cannot hold and refuses edits that type beyond the
/// limit. `QLineEdit` undoes a refused edit but keeps a refused `setText`, which is how text
/// from the program escapes the limit.
class RuleFieldValidator final : public QValidator {
public:
    explicit RuleFieldValidator(RuleTextField& field)
        : QValidator(&field)
        , m_field(field)
    {
    }

    State validate(QString& input, int& position) const override
    {
        qsizetype cursor = position;
        bool refused = false;
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (isFieldBreaker(input[i])) {
                input.remove(i, 1);
                refused = true;
                if (i < cursor) {
                    --cursor;
                }
            }
        }
        // A character that vanished without a word would look like a broken keyboard.
        if (refused) {
            m_field.showRefusal();
        }
        position = static_cast<int>(cursor);
        const qsizetype limit = m_field.typingLimit();
        if (limit >= 0 && input.size() > limit && input.size() > m_field.acceptedLength()) {
            return Invalid;
        }
        return Acceptable;
    }

private:
    RuleTextField& m_field;
};

} // namespace

RuleTextField::RuleTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new RuleFieldValidator(*this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_acceptedLength = text.size(); });
}

void RuleTextField::showRefusal()
{
    QToolTip::showText(mapToGlobal(QPoint(0, height())), refusalText(), this);
}

QString RuleTextField::refusalText()
{
    return QStringLiteral("A rule cannot hold the character \"|\" or a line break.");
}

void RuleTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit focusGained();
}

void RuleTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit focusLost();
}
