#pragma once
// The tips window: a small tool window beside the main window that shows one
// of two pages of usage tips, rendered by the HTML view from phrases so they
// appear in the user's language.
#include <QWidget>

#include <memory>
#include <string>

class QScrollArea;
class THtmlView;

class THintForm : public QWidget {
    Q_OBJECT
public:
    explicit THintForm(QWidget* parent = nullptr);
    ~THintForm() override;

    // Page 2 is the page for working with a result; any other value the page for setting up a search.
    void ShowTips(int page, QWidget* mainWindow);
    int Page() const { return page_; }
    THtmlView* View() const { return view_.get(); }
    // The widget the page is built on, inside the scroll area.
    QWidget* PageHost() const { return host_; }
    QScrollArea* ScrollArea() const { return scroll_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FreeView();
    // Lays the page out for the visible width; a page taller than the window scrolls.
    void FitPage();

    QScrollArea* scroll_ = nullptr;
    QWidget* host_ = nullptr;
    std::unique_ptr<THtmlView> view_;
    int page_ = 0;
    bool fitting_ = false;
};

// The HTML of a page: 2 the result page, otherwise the search page.
std::u16string TipsPageHtml(int page);
// Where the window goes: beside the main window, or flush with the screen's right edge.
QPoint TipsPlace(const QRect& mainFrame, int tipsWidth, const QRect& screen);

// The program's tips window, created on first use with the main window as its owner.
THintForm* HintForm(QWidget* mainWindow);
void ShowTips(int page, QWidget* mainWindow);
bool IsTipsVisible();
// The window's width, or 323 before it exists.
int TipsWidth();
void CloseTips();
