// A window to type into while the program raises its boxes: everything typed is written, whole,
// to the file named by the first argument after every key.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        qCritical("usage: pathwarden_typing_window FILE");
        return 2;
    }
    const QString typedFile = QString::fromLocal8Bit(argv[1]);
    QPlainTextEdit editor;
    editor.setWindowTitle(QStringLiteral("Typing target"));
    editor.resize(500, 200);
    editor.move(40, 400);
    QObject::connect(&editor, &QPlainTextEdit::textChanged, &editor, [&editor, &typedFile] {
        // A new file renamed into place, so a reader never sees half of it.
        const QString partial = typedFile + QStringLiteral(".partial");
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(editor.toPlainText().toUtf8()) < 0) {
            qCritical("cannot write %s", qPrintable(partial));
            return;
        }
        file.close();
        QFile::remove(typedFile);
        if (!QFile::rename(partial, typedFile)) {
            qCritical("cannot write %s", qPrintable(typedFile));
        }
    });
    editor.show();
    return QApplication::exec();
}
