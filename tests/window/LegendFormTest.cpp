// Mark pictures, gradients and the legend window's placement and toggling.
#include "window/LegendForm.h"
#include "language/ui/Gradient.h"
#include "window/MarkPictures.h"

#include <QLabel>
#include <QtTest>

class LegendFormTest : public QObject {
    Q_OBJECT
private slots:
    void markPicturesAreDistinct() {
        QVERIFY(MarkPicture(Mark::Virtual).isNull());
        const Mark marks[] = {Mark::Deleted, Mark::Keep, Mark::KeepProtected, Mark::Delete};
        QList<QImage> images;
        for (Mark m : marks) {
            const QPixmap& pm = MarkPicture(m);
            QCOMPARE(pm.size(), QSize(13, 13));
            QImage img = pm.toImage();
            // The top-left pixel is the transparent colour of the row drawing.
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
            for (const QImage& other : images) QVERIFY(img != other);
            images << img;
        }
    }

    void colorRefIsRedInTheLowByte() {
        QCOMPARE(ColorRefToQColor(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(ColorRefToQColor(0xFF0000), QColor(0, 0, 255));
        QCOMPARE(ColorRefToQColor(16176802), QColor(0xA2, 0xD6, 0xF6));
    }

    void gradientRunsFromTopToBottom() {
        const uint32_t top = 0xFFFFFF, bottom = 16176802; // white to a light blue
        QImage img = VerticalGradientImage(top, bottom, 100);
        QCOMPARE(img.size(), QSize(16, 100));
        QCOMPARE(QColor(img.pixel(0, 0)), QColor(Qt::white));
        QCOMPARE(QColor(img.pixel(15, 99)), ColorRefToQColor(bottom));
        // Each channel moves monotonically, by at most one step per row.
        for (int y = 1; y < 100; ++y) {
            QColor a(img.pixel(0, y - 1)), b(img.pixel(0, y));
            QVERIFY(b.red() <= a.red() && a.red() - b.red() <= 1);
            QVERIFY(b.green() <= a.green() && b.blue() <= a.blue());
            QCOMPARE(img.pixel(0, y), img.pixel(15, y));
        }
        QVERIFY(VerticalGradientImage(top, bottom, 0).isNull());
        QCOMPARE(VerticalGradientImage(top, bottom, 1).size(), QSize(16, 1));
    }

    void legendPlace_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QPoint>("expected");
        const QMargins none, titled(4, 24, 4, 4);
        // The list of each main window starts 200 pixels down, below the buttons,
        // and ends 50 pixels above the window's bottom, above the delete button.
        QTest::newRow("room on the right") << QRect(100, 80, 800, 600) << none << QPoint(908, 280);
        QTest::newRow("room on the left only") << QRect(400, 80, 860, 600) << none << QPoint(192, 280);
        QTest::newRow("no room: list corner")
            << QRect(0, 0, 1280, 800) << none << QPoint(1280 - 24 - 200, 750 - 8 - 100);
        QTest::newRow("low list: kept on screen") << QRect(100, 600, 800, 400) << none << QPoint(908, 700);
        // The desktop's frame and title bar count: at 860 pixels on a 1280 screen
        // there is no room beside, and the title bar must not push the legend onto
        // the delete button.
        QTest::newRow("no room, framed") << QRect(210, 20, 860, 760) << titled
                                         << QPoint(210 + 860 - 24 - 208, 20 + 760 - 50 - 8 - 128);
        QTest::newRow("room on the right, framed") << QRect(0, 20, 860, 760) << titled << QPoint(868, 220);
    }
    void legendPlace() {
        QFETCH(QRect, main);
        QFETCH(QMargins, frame);
        QFETCH(QPoint, expected);
        const QRect list(main.left(), main.top() + 200, main.width(), main.height() - 250);
        const QSize legend(200, 100);
        const QPoint at = LegendPlace(main, list, legend, frame, QRect(0, 0, 1280, 800));
        QCOMPARE(at, expected);
        // Never over the buttons above the list nor the ones below it.
        const QRect outer(at, legend.grownBy(frame));
        QVERIFY(!outer.intersects(QRect(main.left(), main.top(), main.width(), 200)));
        QVERIFY(!outer.intersects(QRect(main.left(), list.bottom() + 1, main.width(), 50)));
    }

    void legendIsAToolWindowOfTheMainWindowAndToggles() {
        QWidget main;
        main.setGeometry(100, 80, 400, 300);
        main.show();
        QVERIFY(!IsLegendVisible());
        ShowLegend(&main);
        QVERIFY(IsLegendVisible());
        TLegendForm* legend = LegendForm(&main);
        QCOMPARE(legend->windowType(), Qt::Tool);
        QVERIFY(!(legend->windowFlags() & Qt::WindowStaysOnTopHint)); // above its own window only
        QCOMPARE(legend->parentWidget(), &main);
        QVERIFY(legend->testAttribute(Qt::WA_ShowWithoutActivating));
        for (const char* name : {"KeepImage", "KeepHandImage", "DeleteImage", "DeletedImage"})
            QVERIFY(!legend->findChild<QLabel*>(name)->pixmap().isNull());

        // Shown again while visible: stays where the user may have moved it.
        legend->move(5, 5);
        ShowLegend(&main);
        QCOMPARE(legend->frameGeometry().topLeft(), QPoint(5, 5));

        ToggleLegend(&main);
        QVERIFY(!IsLegendVisible());
        ToggleLegend(&main);
        QVERIFY(IsLegendVisible());
        HideLegend();
        QVERIFY(!IsLegendVisible());
    }
};

int RunLegendFormTests(int argc, char** argv) {
    LegendFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LegendFormTest.moc"
