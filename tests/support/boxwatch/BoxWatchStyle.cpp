// A style for end-to-end tests that watches the program's error boxes: loaded through
// QT_STYLE_OVERRIDE=boxwatch with QT_PLUGIN_PATH naming this plugin's folder, it draws as
// Fusion does and appends the text of every message box shown to the file ZEDI_BOX_TEXT_FILE
// names, one box a record ending in a NUL byte; with ZEDI_BOX_FORMAT_FILE set, it appends there
// how each box shows its message: "text" when as the characters it is, "markup" when Qt reads
// it as rich text. The program itself is not changed.
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStylePlugin>
#include <QTextDocument>

namespace {

class BoxWatchStyle : public QProxyStyle {
public:
    BoxWatchStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        // The message of a box is its label of this name (the caption is the window's title).
        auto* label = qobject_cast<QLabel*>(widget);
        if (label == nullptr || label->objectName() != QLatin1String("qt_msgbox_label")) {
            return;
        }
        QFile file(QString::fromLocal8Bit(qgetenv("ZEDI_BOX_TEXT_FILE")));
        if (file.open(QIODevice::Append)) {
            file.write(label->text().toUtf8() + '\0');
        }
        const QByteArray formatPath = qgetenv("ZEDI_BOX_FORMAT_FILE");
        QFile format(QString::fromLocal8Bit(formatPath));
        if (!formatPath.isEmpty() && format.open(QIODevice::Append)) {
            const bool markup =
                label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            format.write(markup ? "markup\n" : "text\n");
        }
    }
    using QProxyStyle::polish;
};

}  // namespace

class BoxWatchStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "boxwatch.json")

public:
    QStyle* create(const QString& key) override {
        return key.compare(QLatin1String("boxwatch"), Qt::CaseInsensitive) == 0 ? new BoxWatchStyle
                                                                                : nullptr;
    }
};

#include "BoxWatchStyle.moc"
