#include "rules_ui/ExtensionTokenField.h"

#include "rules_ui/RuleTextField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int Gap = 4;
constexpr int MinimumEntryWidth = 60;

/// `from` moved towards `to` by `share` (0 to 1).
QColor blend(const QColor& from, const QColor& to, double share)
{
    const auto mix = [share](int a, int b) { return int(a + (b - a) * share + 0.5); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

/// A chip in the selection colours, or dimmed towards the window when the field is disabled.
/// Style sheets resolve `palette()` in the active colours whatever the state, so the colours
/// are written out.
QString chipStyleSheet(const QPalette& palette, bool enabled)
{
    QColor background = palette.color(QPalette::Active, QPalette::Highlight);
    QColor text = palette.color(QPalette::Active, QPalette::HighlightedText);
    if (!enabled) {
        background = blend(background, palette.color(QPalette::Active, QPalette::Window), 0.6);
        text = blend(text, background, 0.4);
    }
    // The × gets a hover shade of its own: a raised tool button paints its panel in colours
    // that can hide the text colour of the chip.
    const QColor hover = blend(background, text, 0.3);
    return QStringLiteral("#tokenChip { background: %1; border-radius: 9px; }"
                          "QLabel { color: %2; }"
                          "QToolButton { color: %2; background: transparent; border: none; border-radius: 8px;"
                          " padding: 0px 3px; }"
                          "QToolButton:hover { background: %3; }")
        .arg(background.name(), text.name(), hover.name());
}

} // namespace

ExtensionTokenField::ExtensionTokenField(QWidget* parent)
    : QWidget(parent)
{
    m_scroll = new QScrollArea(this);
    // The entry alone takes the focus: a focused scroll area would swallow the typed keys.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("tokenCanvas"));
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);

    // The entry shares the rule fields' refusal of "|", CR and LF, which a token could otherwise carry.
    auto* entry = new RuleTextField(m_canvas);
    entry->setFrame(false);
    m_entry = entry;
    m_entry->setObjectName(QStringLiteral("tokenEntry"));
    m_entry->setAccessibleName(QStringLiteral("Matching File Extension(s)"));
    m_entry->installEventFilter(this);
    connect(m_entry, &QLineEdit::textEdited, this, &ExtensionTokenField::onEntryEdited);
    connect(m_entry, &QLineEdit::returnPressed, this, &ExtensionTokenField::onEntryReturnPressed);
    connect(m_entry, &QLineEdit::cursorPositionChanged, this, &ExtensionTokenField::scrollEntryIntoView);
    // Deliberately no focus proxy: Tab would then stop at the field's own place in the focus
    // chain besides the entry's; the editor puts the entry where it belongs.
}

void ExtensionTokenField::setTokens(const QStringList& tokens)
{
    m_tokens = tokens;
    m_entry->clear();
    rebuildChips();
}

QStringList ExtensionTokenField::tokens() const
{
    QStringList all = m_tokens;
    const QString typed = m_entry->text().trimmed();
    if (!typed.isEmpty()) {
        all.append(typed);
    }
    return all;
}

void ExtensionTokenField::removeToken(qsizetype index)
{
    if (index < 0 || index >= m_tokens.size()) {
        return;
    }
    m_tokens.removeAt(index);
    rebuildChips();
    emit tokensEdited();
}

bool ExtensionTokenField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_entry && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace && m_entry->text().isEmpty() && !m_tokens.isEmpty()) {
            removeToken(m_tokens.size() - 1);
            return true;
        }
    }
    if (watched == m_entry && event->type() == QEvent::FocusIn) {
        scrollEntryIntoView();
    }
    if (watched == m_entry && event->type() == QEvent::FocusOut) {
        // Leaving the field ends the token being typed, as a comma would.
        onEntryReturnPressed();
    }
    return QWidget::eventFilter(watched, event);
}

void ExtensionTokenField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    placeChips();
}

void ExtensionTokenField::mousePressEvent(QMouseEvent* event)
{
    // Presses on the canvas, a chip or its label come up to here; only the entry and a chip's
    // × keep theirs.
    m_entry->setFocus(Qt::MouseFocusReason);
    m_entry->end(false);
    scrollEntryIntoView();
    event->accept();
}

void ExtensionTokenField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        styleChips();
    }
}

void ExtensionTokenField::onEntryEdited(const QString& text)
{
    const qsizetype lastComma = text.lastIndexOf(u',');
    if (lastComma >= 0) {
        // Every piece before the last comma is finished; what follows it is still being typed.
        const QStringList pieces = text.left(lastComma).split(u',');
        for (const QString& piece : pieces) {
            const QString token = piece.trimmed();
            if (!token.isEmpty()) {
                m_tokens.append(token);
            }
        }
        m_entry->setText(text.mid(lastComma + 1).trimmed());
        rebuildChips();
    }
    emit tokensEdited();
}

void ExtensionTokenField::onEntryReturnPressed()
{
    const QString token = m_entry->text().trimmed();
    if (token.isEmpty()) {
        return;
    }
    m_tokens.append(token);
    m_entry->clear();
    rebuildChips();
    emit tokensEdited();
}

void ExtensionTokenField::rebuildChips()
{
    // A chip may be rebuilt from its own button's click, so it goes once that click is over.
    for (QWidget* chip : std::as_const(m_chips)) {
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    QWidget* before = m_entry;
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        auto* chip = new QFrame(m_canvas);
        chip->setObjectName(QStringLiteral("tokenChip"));
        auto* layout = new QHBoxLayout(chip);
        layout->setContentsMargins(8, 1, 2, 1);
        layout->setSpacing(2);
        layout->addWidget(new QLabel(m_tokens[i], chip));
        auto* remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("removeToken"));
        remove->setText(QStringLiteral("×"));
        remove->setAccessibleName(QStringLiteral("Remove extension ") + m_tokens[i]);
        remove->setToolTip(QStringLiteral("Remove extension ") + m_tokens[i]);
        // Reachable by Tab, so a chip can be removed without a mouse.
        remove->setFocusPolicy(Qt::TabFocus);
        // Right after the entry in the Tab order, each after the one before.
        QWidget::setTabOrder(before, remove);
        before = remove;
        connect(remove, &QToolButton::clicked, this, [this, i] { removeToken(i); });
        layout->addWidget(remove);
        chip->show();
        m_chips.append(chip);
    }
    styleChips();
    placeChips();
}

void ExtensionTokenField::styleChips()
{
    const QString styleSheet = chipStyleSheet(palette(), isEnabled());
    for (QWidget* chip : std::as_const(m_chips)) {
        chip->setStyleSheet(styleSheet);
    }
}

void ExtensionTokenField::scrollEntryIntoView()
{
    m_scroll->ensureWidgetVisible(m_entry, 0, Gap);
}

void ExtensionTokenField::placeChips()
{
    // Computed from the field's own width: the viewport has its size only once it is shown.
    const int width = this->width() - 2 * m_scroll->frameWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int x = Gap;
    int y = Gap;
    int lineHeight = m_entry->sizeHint().height();
    for (QWidget* chip : std::as_const(m_chips)) {
        const QSize size = chip->sizeHint();
        if (x > Gap && x + size.width() > width - Gap) {
            x = Gap;
            y += lineHeight + Gap;
        }
        chip->setGeometry(x, y, size.width(), lineHeight);
        x += size.width() + Gap;
    }
    if (x > Gap && x + MinimumEntryWidth > width - Gap) {
        x = Gap;
        y += lineHeight + Gap;
    }
    m_entry->setGeometry(x, y, std::max(MinimumEntryWidth, width - Gap - x), lineHeight);
    m_canvas->resize(width, y + lineHeight + Gap);
    scrollEntryIntoView();
}
