#include "platform/AlertMessageView.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

/// Paragraphs are cut at any break the line breaker allows, and a word wider than the line
/// anywhere in it.
constexpr QTextOption::WrapMode WrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

/// The narrowest width tried when looking for one that keeps an extension whole: below it the
/// box would be a column of letters.
constexpr int NarrowestWidthInCharacters = 24;

void prepare(QTextDocument& document, const QFont& font)
{
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(WrapMode);
    document.setDefaultTextOption(option);
}

/// Where the extension of the last name of `paragraph` begins (its "."), or -1 when it has none.
/// The last name is what follows the last "/" or space; a name that begins with its only "." has
/// no extension.
qsizetype extensionStart(const QString& paragraph)
{
    const qsizetype nameStart = std::max(paragraph.lastIndexOf(u'/'), paragraph.lastIndexOf(u' ')) + 1;
    const qsizetype dot = paragraph.lastIndexOf(u'.');
    return dot > nameStart ? dot : -1;
}

/// Whether a line of `block` begins at or inside the extension of its last name: the break
/// before it would part the extension from the rest of the name.
bool splitsExtension(const QTextBlock& block)
{
    const qsizetype dot = extensionStart(block.text());
    const QTextLayout* layout = block.layout();
    if (dot < 0 || !layout) {
        return false;
    }
    for (int i = 1; i < layout->lineCount(); ++i) {
        if (layout->lineAt(i).textStart() >= dot) {
            return true;
        }
    }
    return false;
}

/// The width of the widest paragraph of `text` on one line.
int naturalWidth(const QString& text, const QFont& font)
{
    QTextDocument document;
    prepare(document, font);
    document.setPlainText(text);
    return static_cast<int>(std::ceil(document.idealWidth())) + 1;
}

bool anyExtensionSplit(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (splitsExtension(block)) {
            return true;
        }
    }
    return false;
}

} // namespace

int wrapWidthKeepingExtensions(const QString& text, const QFont& font, int widest)
{
    QTextDocument document;
    prepare(document, font);
    document.setPlainText(text);
    const int step = std::max(1, QFontMetrics(font).averageCharWidth() / 2);
    const int narrowest = QFontMetrics(font).averageCharWidth() * NarrowestWidthInCharacters;
    for (int width = widest; width >= narrowest; width -= step) {
        document.setTextWidth(width);
        document.documentLayout()->documentSize(); // lays the whole document out
        if (!anyExtensionSplit(document)) {
            return width;
        }
    }
    return widest;
}

AlertMessageView::AlertMessageView(const QString& text, int widest, QWidget* parent)
    : QTextEdit(parent)
    , m_text(text)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    // By mouse, as a message box's label: no caret blinks in an alert.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It reads as the box's text, not as a field: the box's own background shows through.
    viewport()->setAutoFillBackground(false);
    // Out of the Tab order, so the keys go to the box's buttons; a click into it lets Ctrl+C copy
    // what was selected, as a message box's label does.
    setFocusPolicy(Qt::ClickFocus);
    prepare(*document(), font());
    setPlainText(m_text);

    const int width = wrapWidthKeepingExtensions(m_text, font(), std::min(widest, naturalWidth(m_text, font())));
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(width);
    document()->setTextWidth(width);
    setFixedSize(width, static_cast<int>(std::ceil(document()->size().height())));
}

QStringList AlertMessageView::lines() const
{
    document()->documentLayout()->documentSize(); // lays the whole document out
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            lines << QString();
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
        }
    }
    return lines;
}

QMimeData* AlertMessageView::createMimeDataFromSelection() const
{
    QString text = textCursor().selectedText();
    // A triple click selects a paragraph with the break after it: a path pasted into a shell
    // must not bring a line end along.
    if (text.endsWith(QChar::ParagraphSeparator)) {
        text.chop(1);
    }
    auto* const selection = new QMimeData;
    selection->setText(text.replace(QChar::ParagraphSeparator, u'\n'));
    return selection;
}
