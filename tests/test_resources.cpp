// The five embedded images: that each path resolves to an image of the kind
// and size the window, the tab close buttons and the splash screen rely on.

#include "ui_xml_generator_front.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QResource>
#include <QtEndian>
#include <QtTest>

namespace {

const QString window_icon_path = QStringLiteral(":/icons/file_xml-512.ico");
const QString logo_path = QStringLiteral(":/logo/tovrel_logo_2.jpg");

QByteArray resource_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint16 le16(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 le32(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 be16(const QByteArray& bytes, int offset) {
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

quint32 be32(const QByteArray& bytes, int offset) {
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

// The first start-of-frame segment of a JPEG stream: its marker (0xC0 for
// baseline, 0xC2 for progressive, ...) and the segment's payload.
struct JpegFrame {
    int marker = -1;
    QByteArray payload;
};

JpegFrame first_jpeg_frame(const QByteArray& bytes) {
    int pos = 2; // after the start-of-image marker
    while (pos + 4 <= bytes.size() && quint8(bytes.at(pos)) == 0xFF) {
        const int marker = quint8(bytes.at(pos + 1));
        const int length = be16(bytes, pos + 2);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
            return {marker, bytes.mid(pos + 4, length - 2)};
        if (marker == 0xDA) // start of scan: no frame header came before it
            break;
        pos += 2 + length;
    }
    return {};
}

} // namespace

class test_resources : public QObject {
    Q_OBJECT

private slots:
    void images_data();
    void images();
    void close_images_are_opaque_rgba_data();
    void close_images_are_opaque_rgba();
    void close_images_differ_by_state();
    void window_icon_file_holds_one_image_with_mask();
    void logo_is_baseline_colour_jpeg();
    void main_window_form_sets_the_window_icon();
};

void test_resources::images_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("compression");

    // Only the icon shrinks enough for the resource compiler to store it
    // compressed; zlib is pinned so that any Qt build can read it back.
    QTest::newRow("window icon") << window_icon_path << QByteArray("ico") << QSize(224, 256)
                                 << int(QResource::ZlibCompression);
    QTest::newRow("close button") << QStringLiteral(":/icons/close_red_3.png") << QByteArray("png")
                                  << QSize(32, 32) << int(QResource::NoCompression);
    QTest::newRow("close button under the mouse")
        << QStringLiteral(":/icons/close_red_hover.png") << QByteArray("png") << QSize(32, 32)
        << int(QResource::NoCompression);
    QTest::newRow("close button pressed")
        << QStringLiteral(":/icons/close_red_clicked.png") << QByteArray("png") << QSize(32, 32)
        << int(QResource::NoCompression);
    QTest::newRow("splash logo") << logo_path << QByteArray("jpeg") << QSize(476, 476)
                                 << int(QResource::NoCompression);
}

void test_resources::images() {
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(int, compression);

    QVERIFY2(QFile::exists(path), qPrintable(path));
    QCOMPARE(int(QResource(path).compressionAlgorithm()), compression);

    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
}

void test_resources::close_images_are_opaque_rgba_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("normal") << QStringLiteral(":/icons/close_red_3.png");
    QTest::newRow("under the mouse") << QStringLiteral(":/icons/close_red_hover.png");
    QTest::newRow("pressed") << QStringLiteral(":/icons/close_red_clicked.png");
}

void test_resources::close_images_are_opaque_rgba() {
    QFETCH(QString, path);

    // IHDR follows the 8-byte signature: length, type, width, height, depth, colour type.
    const QByteArray bytes = resource_bytes(path);
    QVERIFY(bytes.size() > 33);
    QCOMPARE(bytes.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(be32(bytes, 16), 32u);
    QCOMPARE(be32(bytes, 20), 32u);
    QCOMPARE(int(quint8(bytes.at(24))), 8); // bits per channel
    QCOMPARE(int(quint8(bytes.at(25))), 6); // RGBA

    // A see-through pixel would let the tab's own colour show through the button.
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!image.isNull());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 255)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is not opaque").arg(x).arg(y)));
        }
    }
}

void test_resources::close_images_differ_by_state() {
    // The style sheet swaps these images on hover and press; identical files
    // would leave the button without any visible reaction.
    const QImage normal(QStringLiteral(":/icons/close_red_3.png"));
    const QImage hover(QStringLiteral(":/icons/close_red_hover.png"));
    const QImage pressed(QStringLiteral(":/icons/close_red_clicked.png"));
    QVERIFY(!normal.isNull() && !hover.isNull() && !pressed.isNull());
    QVERIFY(normal != hover);
    QVERIFY(normal != pressed);
    QVERIFY(hover != pressed);
}

void test_resources::window_icon_file_holds_one_image_with_mask() {
    const QByteArray bytes = resource_bytes(window_icon_path);
    QVERIFY(bytes.size() >= 6 + 16 + 40);

    // Icon directory: reserved 0, type 1 (icon), one entry.
    QCOMPARE(le16(bytes, 0), quint16(0));
    QCOMPARE(le16(bytes, 2), quint16(1));
    QCOMPARE(le16(bytes, 4), quint16(1));

    // Directory entry: width 224, height 256 stored as 0, 32 bits per pixel.
    QCOMPARE(int(quint8(bytes.at(6))), 224);
    QCOMPARE(int(quint8(bytes.at(7))), 0);
    QCOMPARE(le16(bytes, 12), quint16(32));
    const quint32 data_size = le32(bytes, 14);
    const quint32 data_offset = le32(bytes, 18);
    QCOMPARE(quint64(data_offset) + data_size, quint64(bytes.size()));

    // The bitmap header counts the colour image and the mask together: twice the height.
    QCOMPARE(le32(bytes, data_offset), 40u);
    QCOMPARE(le32(bytes, data_offset + 4), 224u);
    QCOMPARE(le32(bytes, data_offset + 8), 512u);
    QCOMPARE(le16(bytes, data_offset + 14), quint16(32));
    QCOMPARE(le32(bytes, data_offset + 16), 0u); // uncompressed

    // 224 x 256 pixels of 4 bytes, then a 1-bit mask whose rows are padded to 32 bits.
    const quint32 colour_bytes = 224 * 256 * 4;
    const quint32 mask_bytes = (224 + 31) / 32 * 4 * 256;
    QCOMPARE(data_size, 40 + colour_bytes + mask_bytes);

    // The alpha channel carries the page's outline: both clear and solid pixels occur.
    const QImage image(window_icon_path);
    QVERIFY(image.hasAlphaChannel());
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    bool transparent = false;
    bool opaque = false;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(argb.pixel(x, y));
            transparent |= alpha == 0;
            opaque |= alpha == 255;
        }
    }
    QVERIFY(transparent);
    QVERIFY(opaque);
}

void test_resources::logo_is_baseline_colour_jpeg() {
    const QByteArray bytes = resource_bytes(logo_path);
    QVERIFY(bytes.startsWith("\xFF\xD8"));

    const JpegFrame frame = first_jpeg_frame(bytes);
    QCOMPARE(frame.marker, 0xC0); // baseline DCT
    QVERIFY(frame.payload.size() >= 6);
    QCOMPARE(int(quint8(frame.payload.at(0))), 8);  // bits per component
    QCOMPARE(be16(frame.payload, 1), quint16(476)); // height
    QCOMPARE(be16(frame.payload, 3), quint16(476)); // width
    QCOMPARE(int(quint8(frame.payload.at(5))), 3);  // components
}

void test_resources::main_window_form_sets_the_window_icon() {
    QMainWindow window;
    Ui_MainWindow form;
    form.setupUi(&window);

    // isNull() alone stays false for a path that does not resolve; the sizes
    // show that the icon file itself was read.
    const QIcon icon = window.windowIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(224, 256)});
    QVERIFY(!icon.pixmap(QSize(224, 256)).isNull());
}

QTEST_MAIN(test_resources)
#include "test_resources.moc"
