#pragma once
// The image preview: a window beside the main window with the pictures of the
// selected result block as a column of thumbnails, filled in one per loader
// tick, and one picture large on a click.
//
// Pictures are decoded on one worker thread, one at a time: a tick starts the
// next thumbnail and the following ticks wait until it is in, so a block of
// large photos fills in gradually while the windows stay responsive.
#include "engine/Bitmap24.h"

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TPreviewForm;
}

// A label that reports a left click.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label that shows its text cut with "…" where it is wider than the label.
class TElidedLabel : public QLabel {
public:
    TElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

// What the loader learns about one picture file.
struct TPreviewPicture {
    bool loaded = false;
    int32_t width = 0; // before fitting
    int32_t height = 0;
    uint64_t fileSize = 0;
    TBitmap24 bitmap; // fitted
};

// Reads a picture for the preview and fits it into maxWidth x maxHeight. A
// path that is not a regular file of at least one byte is not opened.
TPreviewPicture LoadPreviewPicture(const std::string& path, int32_t maxWidth, int32_t maxHeight);

// "1024 x 768 pixel, 245 kb": the picture's own size and the file's whole kilobytes.
QString PictureSizeText(int32_t width, int32_t height, uint64_t fileSize);

// Whether a file is worth a thumbnail: a regular, non-empty file whose first
// bytes are those of one of the image formats. Reads the header only.
bool LooksLikePicture(const std::string& path);

// Where the large picture goes in the area right of the thumbnail column: shrunk
// to fit the free area (never enlarged) and centred in it.
struct TBigImagePlace {
    QRect rect;
    bool stretch = false;
};
TBigImagePlace BigImagePlace(int columnWidth, int clientWidth, int clientHeight, int pictureWidth, int pictureHeight);

// Where the window first appears: beside the main window (left, else right) so
// that it covers none of the result list, else centred on the main window; kept
// on the screen.
QPoint PreviewPlace(const QRect& main, const QSize& preview, const QRect& screen);

// One thumbnail: the picture and its name, folder and size below it.
class TThumbFrame : public QFrame {
    Q_OBJECT
public:
    static constexpr int DefaultHeight = 150;

    explicit TThumbFrame(const std::string& pendingFile, QWidget* parent = nullptr);

    const std::string& LoadedFile() const { return loadedFile_; }
    const std::string& PendingFile() const { return pendingFile_; }
    // The loader took the file: it is not tried again, whatever the outcome.
    std::string TakePendingFile() { return std::move(pendingFile_); }
    void ShowPicture(const std::string& path, const TPreviewPicture& picture);
    void SetHighlight(bool on);
    bool Highlighted() const { return highlighted_; }

    QWidget* FullPanel() const { return fullPanel_; }
    TClickLabel* Image() const { return image_; }
    QLabel* FnLabel() const { return fnLabel_; }
    QLabel* DirLabel() const { return dirLabel_; }
    QLabel* SizeLabel() const { return sizeLabel_; }

signals:
    void ImageClicked(TThumbFrame* frame);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceLabels();

    QWidget* fullPanel_;
    TClickLabel* image_;
    QLabel* fnLabel_;
    QLabel* dirLabel_;
    QLabel* sizeLabel_;
    std::string loadedFile_;
    std::string pendingFile_;
    bool highlighted_ = false;
};

class TPreviewForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int ColumnWidth = 244;
    static constexpr int SingleImageHeight = 284;
    static constexpr int ThumbSize = 200;

    explicit TPreviewForm(QWidget* mainWindow = nullptr);
    ~TPreviewForm() override;

    Ui::TPreviewForm& Form() { return *ui; }

    // Shows the thumbnails of a block (the image paths in list order) and
    // highlights the selected file's thumbnail once it is loaded. True when
    // this call made the window visible.
    bool ShowBlockPreview(int block, const std::vector<std::string>& paths, const std::string& selected);
    // Closes a visible window; with forget, also drops the thumbnails.
    void HidePreview(bool forget);
    // Scrolls the thumbnail column: a wheel notch of 120 moves 60 pixels.
    void ScrollBy(int wheelDelta);

    int CurrentBlock() const { return currentBlock_; }
    // The picture paths shown for the block, or null when the preview holds another.
    const std::vector<std::string>* BlockPaths(int block) const {
        return block >= 0 && block == currentBlock_ ? &blockPaths_ : nullptr;
    }
    int RememberedClientHeight() const { return rememberedHeight_; }
    const std::vector<TThumbFrame*>& Thumbnails() const { return thumbs_; }
    QTimer& LoaderTimer() { return loaderTimer_; }
    // A picture is being read on the worker.
    bool Loading() const { return loading_; }
    bool ShowsLargeImage() const;
    QSize BigPictureSize() const { return bigPicture_; }

    QSize ClientSize() const;
    void SetClientSize(int width, int height);

    void LoaderTimerTimer();
    void ThumbClick(TThumbFrame* frame);
    void ShowLarge(const std::string& path);
    void BigImageClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DropAll();
    void AddFrame(const std::string& path);
    void BackToThumbnails();
    void FormResize();
    void Visible1Click();
    void View1Click();
    int MenuHeight() const;
    // Runs the work on the decoding thread and hands its result to done on this thread.
    void Decode(std::function<TPreviewPicture()> work, std::function<void(TPreviewPicture&)> done);

    std::unique_ptr<Ui::TPreviewForm> ui;
    QWidget* mainWindow_;
    int currentBlock_ = -1;
    int rememberedHeight_ = 0;
    std::vector<TThumbFrame*> thumbs_;
    std::vector<std::string> blockPaths_; // the current block's, as given
    bool loading_ = false;
    bool placed_ = false;
    // Counts thumbnail rebuilds and large-view requests, so a late result of an
    // earlier one is dropped.
    uint64_t generation_ = 0;
    uint64_t bigRequest_ = 0;
    QSize bigPicture_;
    QTimer loaderTimer_;
    QThreadPool decoder_;
};

// The window, created on first use with the main window as its owner.
TPreviewForm* PreviewForm(QWidget* mainWindow);
// Nothing happens (false) when no picture decoder is available.
bool ShowBlockPreview(QWidget* mainWindow, int block, const std::vector<std::string>& paths,
                      const std::string& selected);
// Does nothing when the window was never created.
void HidePreview(bool forget);
// Counts every hiding, asked for by the program or by the user: a preview
// prepared before a hiding must not come back after it.
uint64_t PreviewHideCount();
bool IsPreviewVisible();
// The picture paths the preview holds for the block, or null.
const std::vector<std::string>* PreviewedPaths(int block);
// What "Abschalten" does before the window hides and forgets: the main window
// switches its preview setting off.
void SetPreviewSwitchOffHandler(std::function<void()> handler);
// Scrolls the preview when it is visible and the point lies strictly inside
// its window; true when it did.
bool ForwardWheelToPreview(const QPoint& globalPos, int wheelDelta);
