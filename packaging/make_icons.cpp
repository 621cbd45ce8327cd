// Draws the installed icons from the window icon embedded in the program: the
// page (224 x 256) centred on a transparent square and scaled to each size of
// the hicolor theme, one PNG per size.
//     make_icons <output directory> <icon name> <size>...
// writes <output directory>/<size>x<size>/apps/<icon name>.png.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream errors(stderr);
    if (arguments.size() < 4) {
        errors << "usage: make_icons <output directory> <icon name> <size>...\n";
        return 2;
    }
    const QImage page(QStringLiteral(":/icons/file_xml-512.ico"));
    if (page.isNull()) {
        errors << "the embedded window icon cannot be read\n";
        return 1;
    }
    const int side = qMax(page.width(), page.height());
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        painter.drawImage((side - page.width()) / 2, (side - page.height()) / 2, page);
    }

    const QDir output(arguments.at(1));
    for (int index = 3; index < arguments.size(); ++index) {
        bool number = false;
        const int size = arguments.at(index).toInt(&number);
        if (!number || size <= 0) {
            errors << "not a size: " << arguments.at(index) << '\n';
            return 2;
        }
        const QString directory = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = output.filePath(directory + u'/' + arguments.at(2) + ".png");
        const QImage icon =
            square.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32);
        if (!output.mkpath(directory) || !icon.save(path, "PNG")) {
            errors << path << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}
