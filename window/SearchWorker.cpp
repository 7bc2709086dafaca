/*
 * Collects what the search thread reports under one mutex: log lines, status lines and the title,
 * each with a changed flag. Take hands the window's thread everything new since the previous call
 * and resets the flags. TSearchWorker runs the search on its own thread, records that thread's id
 * for priority changes and keeps the found count.
 */
#include "window/SearchWorker.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr std::size_t MaxPendingLogLines = 200;
}

void TSampledHost::LogLine(const std::u16string& text) {
    std::lock_guard lock(mutex_);
    log_.push_back(text);
    // The log shows what is going on now; older lines a person could not read anyway.
    while (log_.size() > MaxPendingLogLines) log_.pop_front();
}

void TSampledHost::ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
    // Take passes this flag on, so the window clears its shown log.
    logCleared_ = true;
}

int TSampledHost::StatusLineCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(memo_.size());
}

void TSampledHost::SetStatusLine(int index, const std::u16string& text) {
    if (index < 0) return;
    std::lock_guard lock(mutex_);
    if (static_cast<std::size_t>(index) >= memo_.size()) memo_.resize(static_cast<std::size_t>(index) + 1);
    memo_[static_cast<std::size_t>(index)] = text;
    memoChanged_ = true;
}

void TSampledHost::SetTitle(const std::u16string& title) {
    std::lock_guard lock(mutex_);
    title_ = title;
    titleChanged_ = true;
}

void TSampledHost::ResetMemo(std::vector<std::u16string> lines) {
    std::lock_guard lock(mutex_);
    memo_ = std::move(lines);
    // The changed flag is cleared, so these lines reach the window only with the next
    // SetStatusLine.
    memoChanged_ = false;
}

TSampledHost::TSnapshot TSampledHost::Take() {
    std::lock_guard lock(mutex_);
    TSnapshot s;
    if (memoChanged_) {
        // The memo is copied only when changed, while pending log lines are always drained.
        s.memo = memo_;
        s.memoChanged = true;
        memoChanged_ = false;
    }
    s.newLogLines.assign(log_.begin(), log_.end());
    log_.clear();
    s.logCleared = logCleared_;
    logCleared_ = false;
    if (titleChanged_) {
        s.title = title_;
        s.titleChanged = true;
        titleChanged_ = false;
    }
    return s;
}

TSearchWorker::TSearchWorker(TSearchRun run, const TFileFilter& filter, TSearchState& state, TSampledHost& host,
                             QObject* parent)
    : QThread(parent), filter_(filter), host_(host), search_(std::move(run), filter_, state, host) {}

void TSearchWorker::run() {
    // The kernel thread id is stored for the window's thread, which passes it to the priority
    // change.
    host_.threadId.store(static_cast<long>(::syscall(SYS_gettid)));
    found_ = search_.Execute();
}
