#include "rules_ui/RuleTextField.h"

#include "core/RuleValidation.h"

#include <QFocusEvent>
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
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (isFieldBreaker(input[i])) {
                input.remove(i, 1);
                if (i < cursor) {
                    --cursor;
                }
            }
        }
        position = static_cast<int>(cursor);
        const qsizetype limit = m_field.typingLimit();
        if (limit >= 0 && input.size() > limit && input.size() > m_field.acceptedLength()) {
            return Invalid;
        }
        return Acceptable;
    }

private:
    const RuleTextField& m_field;
};

} // namespace

RuleTextField::RuleTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new RuleFieldValidator(*this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_acceptedLength = text.size(); });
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
