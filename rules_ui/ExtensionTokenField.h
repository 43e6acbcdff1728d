#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QScrollArea;

/// The extension token field: a chip editor keeping an ordered list of texts. A comma or
/// Return ends the token being typed; Backspace in an empty entry removes the last token, and
/// each chip has a button that removes it. A click anywhere else in the field types after the
/// last chip. The program can replace the whole content without being told; every change the
/// user makes is reported with `tokensEdited`. Disabled, the field shows its chips dimmed and
/// their buttons do nothing.
class ExtensionTokenField : public QWidget {
    Q_OBJECT
public:
    explicit ExtensionTokenField(QWidget* parent = nullptr);

    /// Replaces every token, and any text being typed, with `tokens`; not reported.
    void setTokens(const QStringList& tokens);
    /// The tokens in order; text being typed counts as the last token.
    QStringList tokens() const;
    /// The entry in which the user types the next token.
    QLineEdit* entry() const { return m_entry; }
    /// Removes the token at `index` as the user does with its chip's button.
    void removeToken(qsizetype index);

signals:
    /// The user changed the tokens or the text being typed.
    void tokensEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onEntryEdited(const QString& text);
    void onEntryReturnPressed();
    void rebuildChips();
    void placeChips();
    void styleChips();
    void scrollEntryIntoView();

    QStringList m_tokens;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    QList<QWidget*> m_chips;
    QLineEdit* m_entry = nullptr;
};
