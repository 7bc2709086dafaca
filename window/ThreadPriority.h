#pragma once
// Lowering the search thread's priority while the window is in the background,
// and only in ways that can be undone: the I/O class is set to idle (always
// reversible); the nice value goes to 19 only where it may be raised back.
class TThreadPriority {
public:
    // tid: the kernel thread id of the search thread.
    void Lower(long tid);
    void Restore();
    bool Lowered() const { return lowered_; }

private:
    bool lowered_ = false;
    long tid_ = 0;
    int oldIoPrio_ = -1;
    int oldNice_ = 0;
    bool niceChanged_ = false;
};
