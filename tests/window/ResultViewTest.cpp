// The result boxes of a shown window: both boxes show the same rows whatever
// moved them, and the name range widens as wider rows come into view.
#include "ui_MainWindow.h"
#include "window/MainWindow.h"
#include "window/SettingsFile.h"

#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

class ResultViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetSettingsFileForTests(dir.filePath("settings.ini"));
        window = std::make_unique<TMainWindow>();
        window->resize(860, 760);
        window->show();
        window->Form().PageControl->setCurrentWidget(window->Form().ResultSheet);
    }
    void Show(TResultList rows) {
        TResultView& view = window->ResultView();
        view.SetResults(std::move(rows), "/base/", false);
        view.ShowResultList();
        view.SetScrollRange();
        QCoreApplication::processEvents();
    }
    static TResultList Rows(int count, const std::string& name) {
        TResultList rows(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) rows[std::size_t(i)].name = name + std::to_string(i);
        return rows;
    }
    // Both boxes have the same top row, and the shared bar stands on it.
    void ExpectInStep(const char* when) {
        QListView* main = window->ResultView().MainBox();
        QListView* side = window->ResultView().SideBox();
        const int top = main->verticalScrollBar()->value();
        EXPECT_EQ(side->verticalScrollBar()->value(), top) << when;
        EXPECT_EQ(window->Form().ScrollBar->value(), top) << when;
        const QModelIndex last = window->ResultView().Model().index(window->ResultView().Model().rowCount() - 1);
        EXPECT_EQ(main->visualRect(last).top(), side->visualRect(last).top()) << when;
        EXPECT_EQ(main->indexAt(QPoint(30, 2)).row(), side->indexAt(QPoint(5, 2)).row()) << when;
    }
    void Wheel(int notches) {
        QWidget* viewport = window->ResultView().MainBox()->viewport();
        const QPointF at(40, 40);
        QWheelEvent e(at, viewport->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &e);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(ResultViewTest, BoxesShowTheSameRowsWithAHorizontalBar) {
    Show(Rows(9000, std::string(400, 'n') + "/file"));
    QListView* main = window->ResultView().MainBox();
    ASSERT_TRUE(main->horizontalScrollBar()->isVisible()); // long names give it a bar of its own
    ExpectInStep("shown");

    main->setFocus();
    QTest::keyClick(main, Qt::Key_End);
    QCoreApplication::processEvents();
    const QModelIndex last = window->ResultView().Model().index(8999);
    EXPECT_LE(main->visualRect(last).bottom(), main->viewport()->height());
    ExpectInStep("End");

    // One wheel notch up from the bottom moves two rows up, not back to the top.
    const int bottom = main->verticalScrollBar()->value();
    Wheel(1);
    EXPECT_EQ(main->verticalScrollBar()->value(), bottom - 2);
    ExpectInStep("wheel");

    QTest::keyClick(main, Qt::Key_Home);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->verticalScrollBar()->value(), 0);
    ExpectInStep("Home");
    QTest::keyClick(main, Qt::Key_PageDown);
    QTest::keyClick(main, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    EXPECT_GT(main->verticalScrollBar()->value(), 0);
    ExpectInStep("Page Down");

    window->Form().ScrollBar->setValue(4000);
    ExpectInStep("scroll bar");
}

TEST_F(ResultViewTest, NameRangeWidensWhenAWiderRowComesIntoView) {
    // Many names longer in bytes but narrower on screen than one far down the list.
    TResultList rows = Rows(60, std::string(60, 'i'));
    TResultList tail = Rows(300, "x");
    rows.insert(rows.end(), tail.begin(), tail.end());
    rows[250].name = std::string(50, 'W');
    Show(std::move(rows));
    QListView* main = window->ResultView().MainBox();
    const int wide = main->fontMetrics().horizontalAdvance(QString(50, 'W'));
    EXPECT_LT(window->ResultView().Model().WidestName(), wide);

    window->Form().ScrollBar->setValue(240);
    EXPECT_GE(window->ResultView().Model().WidestName(), wide);
    EXPECT_GE(main->horizontalScrollBar()->maximum() + main->viewport()->width(), wide);
    EXPECT_EQ(main->verticalScrollBar()->value(), 240); // widening keeps the top row
}

} // namespace
