#pragma once

#include <QTextEdit>

/// The message of a dialog, shown exactly as given: what a reader sees, selects, copies (also to
/// the X primary selection) and hears from a screen reader is the text itself, never markup and
/// never with characters added for the layout. Lines wrap where Qt's line breaker allows (after a
/// space, "/" or "-"); only a name wider than the box is broken inside, and never so that the
/// extension of a paragraph's last name stands apart from the rest of that name.
class AlertMessageView final : public QTextEdit {
    Q_OBJECT
public:
    /// Lays `text` out at most `widest` pixels wide, and no wider than the text needs.
    AlertMessageView(const QString& text, int widest, QWidget* parent = nullptr);

    /// The text as it was given.
    QString text() const { return m_text; }
    /// The text of each laid-out line, in order (a blank paragraph is an empty line).
    QStringList lines() const;

protected:
    /// The selection with every character as it is (Qt's plain-text export turns no-break spaces
    /// into spaces); paragraphs are separated by a line feed.
    QMimeData* createMimeDataFromSelection() const override;

private:
    const QString m_text;
};

/// The width at most `widest` pixels at which `text`, wrapped as `AlertMessageView` wraps it in
/// `font`, breaks no paragraph's last extension away from its name; `widest` when no width does.
int wrapWidthKeepingExtensions(const QString& text, const QFont& font, int widest);
