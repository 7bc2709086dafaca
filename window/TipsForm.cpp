/*
 * Builds the two tips pages as HTML from phrase ids and shows them in one shared tool window
 * beside the main window. HintForm creates that window on first use, and a QPointer tracks it so
 * the free functions see null once it is destroyed. ShowTips places the window, loads the page
 * into the HTML view and calls FitPage, which sizes the host widget to the content so the scroll
 * area can scroll. Every resize of the viewport runs FitPage again. Closing frees the view, and
 * the next ShowTips builds a new one.
 */
#include "window/TipsForm.h"

#include "htmlview/HtmlView.h"
#include "language/PhraseSystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QPointer<THintForm> hintForm;

constexpr int kDesignWidth = 315;
constexpr int kDesignHeight = 710;
constexpr int kWidthBeforeCreation = 323;
constexpr int kGap = 8;

// The tips' texts are phrases: the titles plain, the texts HTML fragments.
const std::u16string kHead = u"<html><body style=\"background-color:#FEF7E5; color:#000000; margin:8px;\">"
                             u"<center style=\"margin-top:6px;\"><div><b translate=\"text\">Tipps</b></div></center>"
                             u"<br>";
const std::u16string kBoxStart = u"<div style=\"background-color:#FDEFCF; margin:5px; width:100%;\">";
const std::u16string kTail = u"</body></html>";

// Two decimal digits, so ids from 0 to 99: Id(7) gives translate="id=07".
std::u16string Id(int id) {
    return std::u16string(u"translate=\"id=") + char16_t(u'0' + id / 10) + char16_t(u'0' + id % 10) + u"\"";
}

// The argument continues the opening <b tag, so it starts with attributes or ">": u" " + Id(16) +
// u">" gives <b translate="id=16">.
std::u16string Title(std::u16string_view bold) {
    return u"<div style=\"margin-bottom:2px;\"><b" + std::u16string(bold) + u"</b></div>";
}

// The title phrase is set in bold; the text is an empty div carrying its own phrase id.
std::u16string TipBox(int title, int text) {
    return kBoxStart + Title(u" " + Id(title) + u">") + u"<div " + Id(text) + u"></div></div>";
}

// The tips are the program's own text: a double click selects, it does not
// open the editor (which would not even fit the narrow window).
class TTipsView : public THtmlView {
protected:
    void WordDoubleClicked(QWidget*, TDiv*, int& flags) override { flags |= SuppressEditor; }
};

} // namespace

// Page 2 has one titled box with two texts (17, 18) and an untitled box (19). The other page has
// three tip boxes (7 to 12), an MP3s box whose title adds phrase 13, and an untitled box (15).
std::u16string TipsPageHtml(int page) {
    std::u16string html = kHead;
    if (page == 2) {
        html += kBoxStart + Title(u" " + Id(16) + u">") + u"<div " + Id(17) + u"></div><br><div " + Id(18) +
                u"></div></div>";
        html += u"<br>" + kBoxStart + u"<div " + Id(19) + u"></div></div>";
    } else {
        html += TipBox(7, 8) + u"<br>" + TipBox(9, 10) + u"<br>" + TipBox(11, 12) + u"<br>";
        html += kBoxStart +
                Title(u">MP3s<span style=\"font-size:4pt;\">&nbsp;</span><span>:&nbsp;</span><span " + Id(13) +
                      u"></span>") +
                u"<div " + Id(14) + u"></div></div>";
        html += u"<br>" + kBoxStart + u"<div " + Id(15) + u"></div></div>";
    }
    return html + kTail;
}

// With the main frame at left 1400 and width 400, left becomes 1808. On a 1920-wide screen, 1808 +
// 323 overflows, so left becomes 1920 − 323 = 1597. The top always matches the main frame.
QPoint TipsPlace(const QRect& mainFrame, int tipsWidth, const QRect& screen) {
    int left = mainFrame.left() + mainFrame.width() + kGap;
    if (left + tipsWidth > screen.left() + screen.width()) left = screen.left() + screen.width() - tipsWidth;
    return {left, mainFrame.top()};
}

THintForm::THintForm(QWidget* parent)
    // A tool window of the main window: above it, never above other programs,
    // and it leaves the keyboard where it was when it appears.
    : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("HintForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    resize(kDesignWidth, kDesignHeight);
    setWindowTitle(QString::fromStdU16String(TranslateText(u" Tipps")));
    // Most languages' first page is taller than the window: it scrolls rather than lose its last tips.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    host_ = new QWidget;
    host_->setObjectName(QStringLiteral("PageHost"));
    host_->setAutoFillBackground(true);
    QPalette pal = host_->palette();
    pal.setColor(QPalette::Window, QColor(0xFE, 0xF7, 0xE5));
    host_->setPalette(pal);
    scroll_->setWidget(host_);
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_);
}

THintForm::~THintForm() { FreeView(); }

void THintForm::FreeView() { view_.reset(); }

void THintForm::ShowTips(int page, QWidget* mainWindow) {
    QApplication::processEvents();
    // Any value other than 2 becomes page 1.
    page_ = page == 2 ? 2 : 1;
    if (mainWindow) {
        const QScreen* screen = mainWindow->screen() ? mainWindow->screen() : QApplication::primaryScreen();
        // Without any screen, a huge rectangle stands in, so the right-edge clamp in TipsPlace
        // never applies.
        const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
        move(TipsPlace(mainWindow->frameGeometry(), frameGeometry().width(), screenRect));
    }
    if (!view_) view_ = std::make_unique<TTipsView>();
    view_->LoadHtml(TipsPageHtml(page_));
    // The host gets the viewport's size first, so the view lays out at the visible width.
    host_->resize(scroll_->viewport()->size());
    view_->SetHostForm(host_, true, 0, 0);
    FitPage();
    // Each showing starts at the top of the page.
    scroll_->verticalScrollBar()->setValue(0);
    setWindowTitle(QString::fromStdU16String(TranslateText(u" Tipps")));
    show();
}

void THintForm::FitPage() {
    // The resize below can itself resize the viewport and call FitPage again through the event
    // filter; the flag stops that reentry.
    if (!view_ || fitting_) return;
    fitting_ = true;
    const QSize visible = scroll_->viewport()->size();
    host_->resize(visible);
    view_->Relayout();
    // The second pass runs only for a tall page: with 700 pixels visible and a content height of
    // 950, the host becomes 950 high and the page scrolls by 250.
    if (view_->ContentHeight() > visible.height()) {
        host_->resize(visible.width(), view_->ContentHeight());
        view_->Relayout();
    }
    fitting_ = false;
}

bool THintForm::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on, not consumed.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) FitPage();
    return QWidget::eventFilter(watched, event);
}

void THintForm::closeEvent(QCloseEvent* event) {
    // The view is rebuilt by the next ShowTips.
    FreeView();
    QWidget::closeEvent(event);
}

THintForm* HintForm(QWidget* mainWindow) {
    // Created once; the first caller's main window becomes its parent for good.
    if (!hintForm) hintForm = new THintForm(mainWindow);
    return hintForm;
}

void ShowTips(int page, QWidget* mainWindow) { HintForm(mainWindow)->ShowTips(page, mainWindow); }

bool IsTipsVisible() { return hintForm && hintForm->isVisible(); }

// Uses the frame width, the same measure that TipsPlace is given.
int TipsWidth() { return hintForm ? hintForm->frameGeometry().width() : kWidthBeforeCreation; }

void CloseTips() {
    if (hintForm) hintForm->close();
}
