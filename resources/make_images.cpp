// clang-format off
// Run from the repository root: g++ -fPIC resources/make_images.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_images && /tmp/make_images resources
// clang-format on

// Draws the five embedded images with plain geometry (no fonts), so that the
// output depends only on Qt's rasteriser and image writers, not on the fonts
// of the machine that runs it.

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>

namespace {

bool write_image(const QImage& image, const QString& path, const QByteArray& format,
                 int quality = -1) {
    QImageWriter writer(path, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (writer.write(image))
        return true;
    QTextStream(stderr) << path << ": " << writer.errorString() << '\n';
    return false;
}

// One 224 x 256 page with a folded corner and "XML" on a dark band; the
// transparent surroundings give the icon writer an alpha channel and a mask.
QImage window_icon() {
    QImage image(224, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const QPolygonF page({{20, 8}, {150, 8}, {204, 62}, {204, 248}, {20, 248}});
    painter.setPen(QPen(QColor(110, 118, 128), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(QColor(248, 249, 251));
    painter.drawPolygon(page);

    const QPolygonF fold({{150, 8}, {150, 62}, {204, 62}});
    painter.setBrush(QColor(200, 206, 214));
    painter.drawPolygon(fold);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(33, 52, 84));
    painter.drawRect(QRectF(6, 118, 212, 70));

    // Letters as strokes inside the band: X, M, L, each 40 px high.
    QPainterPath letters;
    const qreal top = 133, bottom = 173;
    letters.moveTo(28, top);
    letters.lineTo(64, bottom);
    letters.moveTo(64, top);
    letters.lineTo(28, bottom);
    letters.moveTo(82, bottom);
    letters.lineTo(82, top);
    letters.lineTo(104, 158);
    letters.lineTo(126, top);
    letters.lineTo(126, bottom);
    letters.moveTo(146, top);
    letters.lineTo(146, bottom);
    letters.lineTo(190, bottom);
    painter.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(letters);
    return image;
}

// A red cross in a rounded square on white; every pixel stays opaque because
// drawing starts from an opaque ground and only opaque colours are blended in.
QImage close_image(const QColor& ink, const QColor& fill) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 2.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(3.5, 3.5, 25, 25), 6, 6);
    painter.setPen(QPen(ink, 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(11, 11), QPointF(21, 21));
    painter.drawLine(QPointF(21, 11), QPointF(11, 21));
    return image;
}

// The organisation's emblem: a ring holding a tick over a bar, on dark teal.
QImage logo() {
    QImage image(476, 476, QImage::Format_RGB32);
    image.fill(QColor(14, 74, 78));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(238, 238);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(226, 240, 238), 18));
    painter.drawEllipse(centre, 170, 170);
    painter.setPen(QPen(QColor(96, 190, 180), 6));
    painter.drawEllipse(centre, 140, 140);

    QPainterPath tick;
    tick.moveTo(160, 236);
    tick.lineTo(218, 294);
    tick.lineTo(324, 170);
    painter.setPen(QPen(QColor(244, 196, 64), 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(226, 240, 238));
    painter.drawRoundedRect(QRectF(168, 326, 140, 16), 8, 8);
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    // The image writers for "ico" and "jpeg" are plugins, found through the
    // application's library paths.
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: make_images <resources directory>\n";
        return 2;
    }
    const QDir root(arguments.at(1));
    if (!root.mkpath("icons") || !root.mkpath("logo")) {
        QTextStream(stderr) << root.path() << ": cannot create icons/ and logo/\n";
        return 1;
    }

    bool written = write_image(window_icon(), root.filePath("icons/file_xml-512.ico"), "ico");
    written &= write_image(close_image(QColor(204, 40, 40), Qt::white),
                           root.filePath("icons/close_red_3.png"), "png");
    written &= write_image(close_image(QColor(255, 22, 22), Qt::white),
                           root.filePath("icons/close_red_hover.png"), "png");
    written &= write_image(close_image(QColor(140, 0, 0), QColor(255, 216, 216)),
                           root.filePath("icons/close_red_clicked.png"), "png");
    written &= write_image(logo(), root.filePath("logo/tovrel_logo_2.jpg"), "jpeg", 90);
    return written ? 0 : 1;
}
