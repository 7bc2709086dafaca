#pragma once
// Runs a search on its own thread. The engine reports through a host that only
// stores the latest state; the window samples it on a timer, so a fast search
// never floods the event queue and a slow disk never freezes the window.
#include "engine/FileSearch.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What the window shows of a running search; filled by the engine's thread.
class TSampledHost : public ISearchHost {
public:
    void Pump() override {
        if (pumpHook) pumpHook(*this);
    }
    bool ShuttingDown() const override { return shuttingDown.load(); }
    void LogLine(const std::u16string& text) override;
    void ClearLog() override;
    int StatusLineCount() const override;
    void SetStatusLine(int index, const std::u16string& text) override;
    void SetProgressMax(int maximum) override { progressMax.store(maximum); }
    void SetProgress(int position) override { progress.store(position); }
    void SetTitle(const std::u16string& title) override;

    struct TSnapshot {
        std::vector<std::u16string> memo; // only when changed
        bool memoChanged = false;
        std::vector<std::u16string> newLogLines;
        bool logCleared = false;
        std::u16string title;
        bool titleChanged = false;
    };
    // Takes what changed since the last call.
    TSnapshot Take();
    void ResetMemo(std::vector<std::u16string> lines);

    std::atomic<bool> shuttingDown{false};
    std::atomic<int> progress{0};
    std::atomic<int> progressMax{1};
    std::atomic<long> threadId{0};
    // Tests look in on a run from the search thread through this.
    std::function<void(TSampledHost&)> pumpHook;

private:
    mutable std::mutex mutex_;
    std::vector<std::u16string> memo_;
    bool memoChanged_ = false;
    std::deque<std::u16string> log_;
    bool logCleared_ = false;
    std::u16string title_;
    bool titleChanged_ = false;
};

class TSearchWorker : public QThread {
    Q_OBJECT
public:
    TSearchWorker(TSearchRun run, const TFileFilter& filter, TSearchState& state, TSampledHost& host,
                  QObject* parent = nullptr);
    TFileSearch& Search() { return search_; }
    int Found() const { return found_; }

protected:
    void run() override;

private:
    TFileFilter filter_; // the run's own copy: the dialog may change the window's filter meanwhile
    TSampledHost& host_;
    TFileSearch search_;
    int found_ = 0;
};
